#include "digest/MD5.h"

#include "digest/MD5Padding.h"
#include "digest/MD5StepFunctions.h"
#include "digest/MD5Steps.h"

#include "files/FileSystem.h"
#include "files/InputFile.h"

#include <QtEndian>

#include <cstring>
#include <memory>

namespace {

constexpr qsizetype BlockSize = 64;
constexpr qsizetype PieceSize = 4096;
// One piece plus room for the added bytes of a last piece of up to 4095 bytes.
constexpr qsizetype WorkSize = PieceSize + BlockSize;
// read() calls of one piece each cost about a tenth of the hashing time; 64 KiB per call costs
// almost nothing. Much larger buffers measured slower: the copy no longer stays in the cache.
constexpr qsizetype PiecesPerRead = 16;
constexpr qsizetype ReadSize = PiecesPerRead * PieceSize;

} // namespace

TMD5::TMD5(QObject *owner) : QObject(owner) {}

TMD5::~TMD5() = default;

bool TMD5::ComputeDigest()
{
    if (!OutputDigest)
        return false;

    switch (InputType) {
    case SourceFile:
        initialise();
        if (!filePass())
            return false;
        break;
    case SourceByteArray:
        if (InputLength < 0 || (!InputArray && InputLength > 0))
            return false;
        initialise();
        memoryPass(InputArray, InputLength);
        break;
    case SourceString: {
        // Over a (shared, so free) copy and its full length, zero bytes included.
        const QByteArray copy = InputString;
        initialise();
        memoryPass(reinterpret_cast<const quint8 *>(copy.constData()), copy.size());
        break;
    }
    default:
        return false;
    }

    store();
    return true;
}

void TMD5::initialise()
{
    m_state = MD5Padding::InitialState;
    m_refA = &m_state[0];
    m_refB = &m_state[1];
    m_refC = &m_state[2];
    m_refD = &m_state[3];
}

void TMD5::store()
{
    quint8 *out = OutputDigest->data();
    qToLittleEndian(*m_refA, out);
    qToLittleEndian(*m_refB, out + 4);
    qToLittleEndian(*m_refC, out + 8);
    qToLittleEndian(*m_refD, out + 12);
}

bool TMD5::filePass()
{
    InputFile file(Files ? *Files : systemFileSystem(), InputFilePath, ReadSize);
    if (!file.isOpen())
        return false;

    // One buffer for the whole pass: whole pieces are hashed where they were read, and the last
    // piece, which is shorter than a piece, always has a block of room after it for its padding.
    const std::unique_ptr<quint8[]> buffer(new quint8[ReadSize + BlockSize]);
    qint64 byteCount = 0;
    for (;;) {
        const qsizetype filled = file.readFully(buffer.get(), ReadSize);
        if (filled < 0)
            return false;
        byteCount += filled;
        if (filled == ReadSize) {
            hashPieces(buffer.get(), filled);
            continue;
        }
        const qsizetype whole = filled / PieceSize * PieceSize;
        const qsizetype last =
            MD5Padding::padLastPiece(buffer.get() + whole, filled - whole, quint64(byteCount));
        hashPieces(buffer.get(), whole + last);
        return true;
    }
}

void TMD5::memoryPass(const quint8 *input, qsizetype length)
{
    // Whole pieces straight from the input; only the last, short piece is staged and padded.
    const qsizetype whole = length / PieceSize * PieceSize;
    if (whole > 0)
        hashPieces(input, whole);

    std::array<quint8, WorkSize> work;
    const qsizetype n = length - whole;
    if (n > 0)
        std::memcpy(work.data(), input + whole, size_t(n));
    hashPieces(work.data(), MD5Padding::padLastPiece(work.data(), n, quint64(length)));
}

void TMD5::hashPieces(const quint8 *data, qsizetype length)
{
    // The working state stays in registers from block to block and goes back through the
    // references when the run of blocks ends; a round trip through memory for every block would
    // sit on the critical path.
    std::array<quint32, 4> state = {*m_refA, *m_refB, *m_refC, *m_refD};
    for (qsizetype offset = 0; offset < length; offset += BlockSize) {
        std::memcpy(m_block.data(), data + offset, BlockSize);
        transform(state);
    }
    *m_refA = state[0];
    *m_refB = state[1];
    *m_refC = state[2];
    *m_refD = state[3];
}

Q_ALWAYS_INLINE void TMD5::transform(std::array<quint32, 4> &state)
{
    m_saved = state;

    quint32 a = state[0];
    quint32 b = state[1];
    quint32 c = state[2];
    quint32 d = state[3];
    const quint8 *block = m_block.data();
    const auto x = [block](int k) { return qFromLittleEndian<quint32>(block + 4 * k); };

    QUORVID_MD5_STEPS(QUORVID_PORTABLE_STEP)

    // state still holds the saved words.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    m_block = {};
}
