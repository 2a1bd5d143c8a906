/*
 * Computes an MD5 digest from data that arrives in pieces. update() first completes the block
 * begun in m_block, then hashes whole blocks in place and keeps the rest; final() pads that rest
 * and writes out the state. Between calls m_held stays below 64, so m_block begins with an
 * unfinished block or none. transform() holds no stream state and works on whatever state the
 * caller passes.
 */
#include "digest/MD5Stream.h"

#include "digest/MD5Padding.h"
#include "digest/MD5StepFunctions.h"
#include "digest/MD5Steps.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

void MD5Stream::init()
{
    m_state = MD5Padding::InitialState;
    m_length = 0;
    m_held = 0;
}

void MD5Stream::update(const quint8 *data, qsizetype size)
{
    if (size <= 0)
        return;
    m_length += quint64(size);
    if (m_held > 0) {
        // With 10 bytes held and 150 arriving, 54 complete the block; of the 96 left, one whole
        // block is hashed in place and 32 are held.
        const qsizetype taken = std::min(size, BlockSize - m_held);
        std::memcpy(m_block.data() + m_held, data, size_t(taken));
        m_held += taken;
        data += taken;
        size -= taken;
        if (m_held < BlockSize)
            return;
        transform(m_state, m_block.data(), 1);
        m_held = 0;
    }
    // Whole blocks straight from the caller's bytes; only the rest is copied.
    const qsizetype whole = size / BlockSize;
    if (whole > 0)
        transform(m_state, data, whole);
    m_held = size - whole * BlockSize;
    if (m_held > 0)
        std::memcpy(m_block.data(), data + whole * BlockSize, size_t(m_held));
}

TMD5Digest MD5Stream::final()
{
    // Padding can spill into a second block, which is why m_block has room for two and the block
    // count is computed.
    const qsizetype padded = MD5Padding::padLastPiece(m_block.data(), m_held, m_length);
    transform(m_state, m_block.data(), padded / BlockSize);
    TMD5Digest digest;
    for (int word = 0; word < 4; ++word)
        qToLittleEndian<quint32>(m_state[size_t(word)], digest.data() + 4 * word);
    return digest;
}

void MD5Stream::transform(std::array<quint32, 4> &state, const quint8 *data, qsizetype blockCount)
{
    // The state stays in registers from block to block.
    quint32 a = state[0];
    quint32 b = state[1];
    quint32 c = state[2];
    quint32 d = state[3];
    for (qsizetype n = 0; n < blockCount; ++n, data += BlockSize) {
        // The lambda copies the data pointer, so it is made anew for each block after data has
        // advanced.
        const auto x = [data](int k) { return qFromLittleEndian<quint32>(data + 4 * k); };
        const quint32 savedA = a;
        const quint32 savedB = b;
        const quint32 savedC = c;
        const quint32 savedD = d;

        QUORVID_MD5_STEPS(QUORVID_PORTABLE_STEP)

        a += savedA;
        b += savedB;
        c += savedC;
        d += savedD;
    }
    state = {a, b, c, d};
}

TMD5Digest MD5Stream::of(QByteArrayView bytes)
{
    MD5Stream stream;
    stream.update(bytes);
    return stream.final();
}
