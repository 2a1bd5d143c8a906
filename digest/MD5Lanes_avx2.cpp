// Built with -mavx2. Everything here has internal linkage, and only headers without inline
// functions are included, so no AVX2 code can stand in for a shared copy used elsewhere.
#include "digest/MD5Lanes.h"
#include "digest/MD5Steps.h"

#include <immintrin.h>

namespace {

using Vec = __m256i;

#define QUORVID_INLINE inline __attribute__((always_inline))

QUORVID_INLINE Vec add(Vec x, Vec y)
{
    return _mm256_add_epi32(x, y);
}

// The round functions. G's two terms never share a bit, so they are added: one more operation,
// but the term without b starts before b is ready, and that measured faster.
QUORVID_INLINE Vec F(Vec b, Vec c, Vec d)
{
    return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
}

QUORVID_INLINE Vec G(Vec b, Vec c, Vec d)
{
    return add(_mm256_andnot_si256(d, c), _mm256_and_si256(d, b));
}

QUORVID_INLINE Vec H(Vec b, Vec c, Vec d)
{
    return _mm256_xor_si256(_mm256_xor_si256(b, c), d);
}

QUORVID_INLINE Vec I(Vec b, Vec c, Vec d)
{
    return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
}

// AVX2 has no rotate; a rotate by 16 is one byte shuffle instead of two shifts and an or.
template <int S> QUORVID_INLINE Vec rotl(Vec v)
{
    if constexpr (S == 16) {
        const Vec halves = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2,
                                            3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
        return _mm256_shuffle_epi8(v, halves);
    } else {
        return _mm256_or_si256(_mm256_slli_epi32(v, S), _mm256_srli_epi32(v, 32 - S));
    }
}

struct Words
{
    Vec a, b, c, d;
};

// Calls body(g) for every group, written out so that the groups' steps interleave.
template <int Groups, typename Body> QUORVID_INLINE void eachGroup(Body body)
{
    static_assert(Groups >= 1 && Groups <= 3);
    body(0);
    if constexpr (Groups > 1)
        body(1);
    if constexpr (Groups > 2)
        body(2);
}

QUORVID_INLINE Vec loadPair(const std::uint8_t *low, const std::uint8_t *high)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(low));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Message words 4q to 4q + 3 of eight lanes' blocks, turned so that x[4q + j] holds word 4q + j
// of lanes 0 to 7. Each row holds four words of lane l and of lane l + 4; a 4 x 4 transpose in
// each 128-bit half then puts lanes 0 to 3 low and 4 to 7 high.
QUORVID_INLINE void loadQuad(Vec *x, const std::uint8_t *const *lane, std::ptrdiff_t offset)
{
    const Vec r0 = loadPair(lane[0] + offset, lane[4] + offset);
    const Vec r1 = loadPair(lane[1] + offset, lane[5] + offset);
    const Vec r2 = loadPair(lane[2] + offset, lane[6] + offset);
    const Vec r3 = loadPair(lane[3] + offset, lane[7] + offset);
    const Vec t0 = _mm256_unpacklo_epi32(r0, r1);
    const Vec t1 = _mm256_unpackhi_epi32(r0, r1);
    const Vec t2 = _mm256_unpacklo_epi32(r2, r3);
    const Vec t3 = _mm256_unpackhi_epi32(r2, r3);
    x[0] = _mm256_unpacklo_epi64(t0, t2);
    x[1] = _mm256_unpackhi_epi64(t0, t2);
    x[2] = _mm256_unpacklo_epi64(t1, t3);
    x[3] = _mm256_unpackhi_epi64(t1, t3);
}

// a + (x + t) is ready before b; the round function, which waits for b, comes last.
#define QUORVID_VECTOR_STEP(FUNCTION, a, b, c, d, k, s, t)                                         \
    eachGroup<Groups>([&](int g) __attribute__((always_inline)) {                                  \
        Vec sum = add(w[g].a, add(x[g][k], _mm256_set1_epi32(int(t))));                            \
        sum = add(sum, FUNCTION(w[g].b, w[g].c, w[g].d));                                          \
        w[g].a = add(rotl<s>(sum), w[g].b);                                                        \
    });

template <int Groups>
void transformGroups(MD5Lanes::States &states, const std::uint8_t *const *blocks,
                     std::ptrdiff_t blockCount)
{
    constexpr int W = MD5Lanes::Avx2Width;
    const auto state = [&states](int word, int g) {
        return reinterpret_cast<Vec *>(&states.word[word][W * g]);
    };

    // The state stays in memory between blocks: the words it had when the block began would
    // otherwise hold a register each through the block, and there are too few.
    for (std::ptrdiff_t n = 0; n < blockCount; ++n) {
        const std::ptrdiff_t offset = 64 * n;
        Vec x[Groups][16];
        Words w[Groups];
        eachGroup<Groups>([&](int g) __attribute__((always_inline)) {
            for (int q = 0; q < 4; ++q)
                loadQuad(&x[g][4 * q], blocks + W * g, offset + 16 * q);
            w[g] = {_mm256_load_si256(state(0, g)), _mm256_load_si256(state(1, g)),
                    _mm256_load_si256(state(2, g)), _mm256_load_si256(state(3, g))};
        });

        QUORVID_MD5_STEPS(QUORVID_VECTOR_STEP)

        eachGroup<Groups>([&](int g) __attribute__((always_inline)) {
            _mm256_store_si256(state(0, g), add(w[g].a, _mm256_load_si256(state(0, g))));
            _mm256_store_si256(state(1, g), add(w[g].b, _mm256_load_si256(state(1, g))));
            _mm256_store_si256(state(2, g), add(w[g].c, _mm256_load_si256(state(2, g))));
            _mm256_store_si256(state(3, g), add(w[g].d, _mm256_load_si256(state(3, g))));
        });
    }
}

} // namespace

void MD5Lanes::transformAvx2(States &states, const std::uint8_t *const *blocks, int groups,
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
