#pragma once

#include <QtEndian>
#include <QtGlobal>

#include <array>
#include <cstring>

// What RFC 1321 puts around the block transform: the four words the state starts from, and the
// bytes added after the message. One copy serves MD5Stream and the batch pass, so they cannot
// drift apart, as the step table serves every transform.
//
// Not for the AVX2 file: built for AVX2, an inline copy made there could stand in for these.
namespace MD5Padding {

// State words A, B, C, D before the first block.
inline constexpr std::array<quint32, 4> InitialState = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                        0x10325476};

// Appends 0x80, zero bytes up to 56 mod 64 and the message length in bits, least significant
// byte first, to the last piece, which holds n bytes at piece; byteCount is the length of the
// whole message. Returns the padded length: a multiple of 64, at most n + 72, so piece needs
// room for n rounded down to a multiple of 64 plus two blocks.
inline qsizetype padLastPiece(quint8 *piece, qsizetype n, quint64 byteCount)
{
    const qsizetype padded = (n + 8) / 64 * 64 + 64;
    piece[n] = 0x80;
    std::memset(piece + n + 1, 0, size_t(padded - 8 - n - 1));
    qToLittleEndian<quint64>(byteCount * 8, piece + padded - 8);
    return padded;
}

} // namespace MD5Padding
