#pragma once

#include <QtGlobal>

#include <bit>

// RFC 1321's four step operations on one lane, a = b + ((a + f(b, c, d) + x + t) <<< s), for the
// portable transform, MD5Stream's, which the batch pass's one lane shares. F and G are written so
// that b, the word computed last, enters as late as possible: the rest of the sum is ready while
// b is still being computed. G's two terms never share a bit, so they are added instead of or-ed.
//
// Not for the AVX2 file: built for AVX2, an inline copy made there could stand in for these.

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

// Expands one line of QUORVID_MD5_STEPS (digest/MD5Steps.h) into its step operation; x(k) is
// the block's word k.
#define QUORVID_PORTABLE_STEP(FUNCTION, a, b, c, d, k, s, t)                                       \
    FUNCTION##FUNCTION(a, b, c, d, x(k), s, t);
