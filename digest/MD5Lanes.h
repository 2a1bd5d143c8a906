#pragma once

// The batch pass's vector block transforms, apart from the driver so that only their own sources
// are built for AVX2 and AVX-512. Only plain C++ types cross this line: nothing that a vector
// build could emit as a shared inline copy for the rest of the program to pick up.
#include <cstddef>
#include <cstdint>

namespace MD5Lanes {

// Lanes in one register of 32-bit words, and how many registers a transform interleaves.
constexpr int Avx2Width = 8;
constexpr int Avx2MaxGroups = 3;
constexpr int Avx512Width = 16;
constexpr int Avx512MaxGroups = 3;
constexpr int MaxLanes = Avx512Width * Avx512MaxGroups;
static_assert(Avx2Width * Avx2MaxGroups <= MaxLanes);

// Every lane's working state, word by word, so that a register's lanes of A (B, C, D) load as
// one.
struct alignas(64) States
{
    std::uint32_t word[4][MaxLanes];
};

// Runs blockCount 64-byte blocks through lanes 0 to width * groups - 1 (groups 1 to the
// transform's most), the groups interleaved to hide the latency of each step. Lane i's blocks
// lie one after the other from blocks[i]; lanes may share blocks. Call each only where the
// processor and the system support its instructions (ProcessorFeatures.h).
void transformAvx2(States &states, const std::uint8_t *const *blocks, int groups,
                   std::ptrdiff_t blockCount);
void transformAvx512(States &states, const std::uint8_t *const *blocks, int groups,
                     std::ptrdiff_t blockCount);

} // namespace MD5Lanes
