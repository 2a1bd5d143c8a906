// Built with -mavx512f -mavx512vl. Everything here has internal linkage, and only headers without
// inline functions are included, so no AVX-512 code can stand in for a shared copy used
// elsewhere.
#include "digest/MD5Lanes.h"
#include "digest/MD5Steps.h"

#include <immintrin.h>

namespace {

using Vec = __m512i;

#define QUORVID_INLINE inline __attribute__((always_inline))

QUORVID_INLINE Vec add(Vec x, Vec y)
{
    return _mm512_add_epi32(x, y);
}

// Each round function is one ternary-logic instruction; its table is the function applied to the
// columns 0xF0 (b), 0xCC (c) and 0xAA (d).
QUORVID_INLINE Vec F(Vec b, Vec c, Vec d)
{
    return _mm512_ternarylogic_epi32(b, c, d, 0xCA); // (b & c) | (~b & d)
}

QUORVID_INLINE Vec G(Vec b, Vec c, Vec d)
{
    return _mm512_ternarylogic_epi32(b, c, d, 0xE4); // (b & d) | (c & ~d)
}

QUORVID_INLINE Vec H(Vec b, Vec c, Vec d)
{
    return _mm512_ternarylogic_epi32(b, c, d, 0x96); // b ^ c ^ d
}

QUORVID_INLINE Vec I(Vec b, Vec c, Vec d)
{
    return _mm512_ternarylogic_epi32(b, c, d, 0x39); // c ^ (b | ~d)
}

template <int S> QUORVID_INLINE Vec rotl(Vec v)
{
    return _mm512_rol_epi32(v, S);
}

struct Words
{
    Vec a, b, c, d;
};

template <int Groups, typename Body> QUORVID_INLINE void eachGroup(Body body)
{
    static_assert(Groups >= 1 && Groups <= MD5Lanes::Avx512MaxGroups);
    body(0);
    if constexpr (Groups > 1)
        body(1);
    if constexpr (Groups > 2)
        body(2);
}

// The block at offset of sixteen lanes, turned so that x[k] holds word k of lanes 0 to 15: a
// 16 x 16 transpose of 32-bit words, in four steps of doubling width.
QUORVID_INLINE void loadBlock(Vec *x, const std::uint8_t *const *lane, std::ptrdiff_t offset)
{
    Vec r[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        r[i] = _mm512_loadu_si512(lane[i] + offset);
    // Pairs of rows: in every 128-bit chunk j, words 4j and 4j + 1 (lo) or 4j + 2 and 4j + 3 (hi)
    // of rows 2i and 2i + 1.
    Vec t[16];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm512_unpacklo_epi32(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm512_unpackhi_epi32(r[2 * i], r[2 * i + 1]);
    }
    // Quads of rows: u[4q + m] holds word 4j + m of rows 4q to 4q + 3 in chunk j.
    Vec u[16];
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        const Vec *p = t + 4 * q;
        u[4 * q + 0] = _mm512_unpacklo_epi64(p[0], p[2]);
        u[4 * q + 1] = _mm512_unpackhi_epi64(p[0], p[2]);
        u[4 * q + 2] = _mm512_unpacklo_epi64(p[1], p[3]);
        u[4 * q + 3] = _mm512_unpackhi_epi64(p[1], p[3]);
    }
    // A 4 x 4 transpose of 128-bit chunks among u[m], u[4 + m], u[8 + m] and u[12 + m] gives
    // words m, 4 + m, 8 + m and 12 + m of all sixteen rows.
#pragma GCC unroll 4
    for (int m = 0; m < 4; ++m) {
        const Vec v0 = _mm512_shuffle_i32x4(u[m], u[4 + m], 0x44);
        const Vec v1 = _mm512_shuffle_i32x4(u[m], u[4 + m], 0xEE);
        const Vec v2 = _mm512_shuffle_i32x4(u[8 + m], u[12 + m], 0x44);
        const Vec v3 = _mm512_shuffle_i32x4(u[8 + m], u[12 + m], 0xEE);
        x[m] = _mm512_shuffle_i32x4(v0, v2, 0x88);
        x[4 + m] = _mm512_shuffle_i32x4(v0, v2, 0xDD);
        x[8 + m] = _mm512_shuffle_i32x4(v1, v3, 0x88);
        x[12 + m] = _mm512_shuffle_i32x4(v1, v3, 0xDD);
    }
}

// a + (x + t) is ready before b; the round function, which waits for b, comes last.
#define QUORVID_VECTOR_STEP(FUNCTION, a, b, c, d, k, s, t)                                         \
    eachGroup<Groups>([&](int g) __attribute__((always_inline)) {                                  \
        Vec sum = add(w[g].a, add(x[g][k], _mm512_set1_epi32(int(t))));                            \
        sum = add(sum, FUNCTION(w[g].b, w[g].c, w[g].d));                                          \
        w[g].a = add(rotl<s>(sum), w[g].b);                                                        \
    });

template <int Groups>
void transformGroups(MD5Lanes::States &states, const std::uint8_t *const *blocks,
                     std::ptrdiff_t blockCount)
{
    constexpr int W = MD5Lanes::Avx512Width;
    const auto state = [&states](int word, int g) { return &states.word[word][W * g]; };

    Words w[Groups];
    eachGroup<Groups>([&](int g) __attribute__((always_inline)) {
        w[g] = {_mm512_load_si512(state(0, g)), _mm512_load_si512(state(1, g)),
                _mm512_load_si512(state(2, g)), _mm512_load_si512(state(3, g))};
    });
    for (std::ptrdiff_t n = 0; n < blockCount; ++n) {
        const std::ptrdiff_t offset = 64 * n;
        Vec x[Groups][16];
        Words saved[Groups];
        eachGroup<Groups>([&](int g) __attribute__((always_inline)) {
            loadBlock(x[g], blocks + W * g, offset);
            saved[g] = w[g];
        });

        QUORVID_MD5_STEPS(QUORVID_VECTOR_STEP)

        eachGroup<Groups>([&](int g) __attribute__((always_inline)) {
            w[g] = {add(w[g].a, saved[g].a), add(w[g].b, saved[g].b), add(w[g].c, saved[g].c),
                    add(w[g].d, saved[g].d)};
        });
    }
    eachGroup<Groups>([&](int g) __attribute__((always_inline)) {
        _mm512_store_si512(state(0, g), w[g].a);
        _mm512_store_si512(state(1, g), w[g].b);
        _mm512_store_si512(state(2, g), w[g].c);
        _mm512_store_si512(state(3, g), w[g].d);
    });
}

} // namespace

void MD5Lanes::transformAvx512(States &states, const std::uint8_t *const *blocks, int groups,
                               std::ptrdiff_t blockCount)
{
    switch (groups) {
    case 1:
        transformGroups<1>(states, blocks, blockCount);
        break;
    case 2:
        transformGroups<2>(states, blocks, blockCount);
        break;
    case 3:
        transformGroups<3>(states, blocks, blockCount);
        break;

    default:
        break;
    }
}
