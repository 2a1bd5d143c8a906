#pragma once

#include "digest/MD5.h"

#include <QByteArrayView>

#include <array>

// RFC 1321's MD5 over bytes handed in piece by piece: init(), update() as often as there are
// pieces, final(). A new stream is initialised; after final() it takes init() again.
class MD5Stream
{
public:
    MD5Stream() { init(); }

    void init();
    void update(const quint8 *data, qsizetype size);
    void update(QByteArrayView bytes)
    {
        update(reinterpret_cast<const quint8 *>(bytes.data()), bytes.size());
    }
    // Adds the padding and the length, and gives the digest.
    TMD5Digest final();

    // The block transform alone: blockCount consecutive 64-byte blocks from data into state.
    // The batch pass's one-lane transform, for a file it reads itself.
    static void transform(std::array<quint32, 4> &state, const quint8 *data, qsizetype blockCount);

    // The digest of bytes at once.
    static TMD5Digest of(QByteArrayView bytes);

private:
    static constexpr qsizetype BlockSize = 64;

    std::array<quint32, 4> m_state;
    quint64 m_length;  // bytes so far
    qsizetype m_held;  // bytes of a block not yet whole, at the start of m_block
    std::array<quint8, 2 * BlockSize> m_block; // room for the padding too
};
