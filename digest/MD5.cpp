#include "digest/MD5.h"

#include "files/InputFile.h"

#include <QtEndian>

#include <bit>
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

// The step operations. F and G are written so that b, the word computed last, enters as late as
// possible: the rest of the sum is ready while b is still being computed. G's two terms never
// share a bit, so they are added instead of or-ed.
inline void FF(quint32 &a, quint32 &b, quint32 &c, quint32 &d, quint32 x, int s, quint32 t)
{
    a += x + t;
    a += ((c ^ d) & b) ^ d;
    a = std::rotl(a, s) + b;
}

inline void GG(quint32 &a, quint32 &b, quint32 &c, quint32 &d, quint32 x, int s, quint32 t)
{
    a += x + t;
    a += ~d & c;
    a += d & b;
    a = std::rotl(a, s) + b;
}

inline void HH(quint32 &a, quint32 &b, quint32 &c, quint32 &d, quint32 x, int s, quint32 t)
{
    a += x + t;
    a += (c ^ d) ^ b;
    a = std::rotl(a, s) + b;
}

inline void II(quint32 &a, quint32 &b, quint32 &c, quint32 &d, quint32 x, int s, quint32 t)
{
    a += x + t;
    a += (~d | b) ^ c;
    a = std::rotl(a, s) + b;
}

// Appends 0x80, zero bytes up to 56 mod 64 and the message length in bits to the last piece,
// which holds n bytes at piece; returns the padded length (a multiple of 64, at most WorkSize).
qsizetype padLastPiece(quint8 *piece, qsizetype n, qint64 byteCount)
{
    piece[n] = 0x80;
    qsizetype p = n + 1;
    while (p % BlockSize != 56)
        piece[p++] = 0;
    qToLittleEndian<quint64>(quint64(byteCount) * 8, piece + p);
    return p + 8;
}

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
    m_state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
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
    InputFile file(InputFilePath, ReadSize);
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
        const qsizetype last = padLastPiece(buffer.get() + whole, filled - whole, byteCount);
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
    hashPieces(work.data(), padLastPiece(work.data(), n, length));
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

    FF(a, b, c, d, x(0), 7, 0xd76aa478);
    FF(d, a, b, c, x(1), 12, 0xe8c7b756);
    FF(c, d, a, b, x(2), 17, 0x242070db);
    FF(b, c, d, a, x(3), 22, 0xc1bdceee);
    FF(a, b, c, d, x(4), 7, 0xf57c0faf);
    FF(d, a, b, c, x(5), 12, 0x4787c62a);
    FF(c, d, a, b, x(6), 17, 0xa8304613);
    FF(b, c, d, a, x(7), 22, 0xfd469501);
    FF(a, b, c, d, x(8), 7, 0x698098d8);
    FF(d, a, b, c, x(9), 12, 0x8b44f7af);
    FF(c, d, a, b, x(10), 17, 0xffff5bb1);
    FF(b, c, d, a, x(11), 22, 0x895cd7be);
    FF(a, b, c, d, x(12), 7, 0x6b901122);
    FF(d, a, b, c, x(13), 12, 0xfd987193);
    FF(c, d, a, b, x(14), 17, 0xa679438e);
    FF(b, c, d, a, x(15), 22, 0x49b40821);

    GG(a, b, c, d, x(1), 5, 0xf61e2562);
    GG(d, a, b, c, x(6), 9, 0xc040b340);
    GG(c, d, a, b, x(11), 14, 0x265e5a51);
    GG(b, c, d, a, x(0), 20, 0xe9b6c7aa);
    GG(a, b, c, d, x(5), 5, 0xd62f105d);
    GG(d, a, b, c, x(10), 9, 0x02441453);
    GG(c, d, a, b, x(15), 14, 0xd8a1e681);
    GG(b, c, d, a, x(4), 20, 0xe7d3fbc8);
    GG(a, b, c, d, x(9), 5, 0x21e1cde6);
    GG(d, a, b, c, x(14), 9, 0xc33707d6);
    GG(c, d, a, b, x(3), 14, 0xf4d50d87);
    GG(b, c, d, a, x(8), 20, 0x455a14ed);
    GG(a, b, c, d, x(13), 5, 0xa9e3e905);
    GG(d, a, b, c, x(2), 9, 0xfcefa3f8);
    GG(c, d, a, b, x(7), 14, 0x676f02d9);
    GG(b, c, d, a, x(12), 20, 0x8d2a4c8a);

    HH(a, b, c, d, x(5), 4, 0xfffa3942);
    HH(d, a, b, c, x(8), 11, 0x8771f681);
    HH(c, d, a, b, x(11), 16, 0x6d9d6122);
    HH(b, c, d, a, x(14), 23, 0xfde5380c);
    HH(a, b, c, d, x(1), 4, 0xa4beea44);
    HH(d, a, b, c, x(4), 11, 0x4bdecfa9);
    HH(c, d, a, b, x(7), 16, 0xf6bb4b60);
    HH(b, c, d, a, x(10), 23, 0xbebfbc70);
    HH(a, b, c, d, x(13), 4, 0x289b7ec6);
    HH(d, a, b, c, x(0), 11, 0xeaa127fa);
    HH(c, d, a, b, x(3), 16, 0xd4ef3085);
    HH(b, c, d, a, x(6), 23, 0x04881d05);
    HH(a, b, c, d, x(9), 4, 0xd9d4d039);
    HH(d, a, b, c, x(12), 11, 0xe6db99e5);
    HH(c, d, a, b, x(15), 16, 0x1fa27cf8);
    HH(b, c, d, a, x(2), 23, 0xc4ac5665);

    II(a, b, c, d, x(0), 6, 0xf4292244);
    II(d, a, b, c, x(7), 10, 0x432aff97);
    II(c, d, a, b, x(14), 15, 0xab9423a7);
    II(b, c, d, a, x(5), 21, 0xfc93a039);
    II(a, b, c, d, x(12), 6, 0x655b59c3);
    II(d, a, b, c, x(3), 10, 0x8f0ccc92);
    II(c, d, a, b, x(10), 15, 0xffeff47d);
    II(b, c, d, a, x(1), 21, 0x85845dd1);
    II(a, b, c, d, x(8), 6, 0x6fa87e4f);
    II(d, a, b, c, x(15), 10, 0xfe2ce6e0);
    II(c, d, a, b, x(6), 15, 0xa3014314);
    II(b, c, d, a, x(13), 21, 0x4e0811a1);
    II(a, b, c, d, x(4), 6, 0xf7537e82);
    II(d, a, b, c, x(11), 10, 0xbd3af235);
    II(c, d, a, b, x(2), 15, 0x2ad7d2bb);
    II(b, c, d, a, x(9), 21, 0xeb86d391);

    // state still holds the saved words.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    m_block = {};
}
