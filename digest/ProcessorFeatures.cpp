/*
 * Decides once per process which vector extensions may be used. detect() asks CPUID whether the
 * processor has them and XCR0 whether the system saves their registers; features() caches the
 * answer for both public queries. Processors other than x86 report neither extension.
 */
#include "digest/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>

namespace {

struct Features
{
    bool avx2 = false;
    bool avx512 = false;
};

#if defined(__x86_64__) || defined(__i386__)

// XCR0, the state components the system saves; only valid once CPUID says OSXSAVE.
std::uint64_t enabledState()
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    // ECX selects the register, 0 for XCR0; the result comes back split over EDX and EAX.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t(high) << 32) | low;
}

Features detect()
{
    Features features;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return features;
    constexpr unsigned OsXsave = 1u << 27;
    constexpr unsigned Avx = 1u << 28;
    // This test must come before enabledState(): without OSXSAVE, xgetbv raises an invalid-opcode
    // fault.
    if ((ecx & OsXsave) == 0 || (ecx & Avx) == 0)
        return features;
    const std::uint64_t state = enabledState();
    constexpr std::uint64_t SseAndYmm = 0x6;          // XMM and the upper halves of YMM
    constexpr std::uint64_t OpmaskAndZmm = 0x7u << 5; // k0-k7, ZMM0-15's upper halves, ZMM16-31
    if ((state & SseAndYmm) != SseAndYmm)
        return features;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return features;
    constexpr unsigned Avx2 = 1u << 5;
    constexpr unsigned Avx512F = 1u << 16;
    constexpr unsigned Avx512VL = 1u << 31;
    features.avx2 = (ebx & Avx2) != 0;
    // A state of 0xE7 passes both masks; 0x07 has no bits of 0xE0, so AVX2 may be reported but
    // AVX-512 is not.
    features.avx512 =
        (ebx & Avx512F) != 0 && (ebx & Avx512VL) != 0 && (state & OpmaskAndZmm) == OpmaskAndZmm;
    return features;
}

#else

Features detect()
{
    return {};
}

#endif

const Features &features()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const Features detected = detect();
    return detected;
}

} // namespace

bool ProcessorFeatures::hasAvx2()
{
    return features().avx2;
}

bool ProcessorFeatures::hasAvx512()
{
    return features().avx512;
}
