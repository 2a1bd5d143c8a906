#pragma once

// The batch pass's vector block transform, apart from the driver so that only its own source is
// built for AVX2. Only plain C++ types cross this line: nothing that an AVX2 build could emit as
// a shared inline copy for the rest of the program to pick up.
#include <cstddef>
#include <cstdint>

namespace MD5Lanes {

constexpr int GroupWidth = 8; // lanes in one AVX2 register of 32-bit words
constexpr int MaxGroups = 3;
constexpr int MaxLanes = GroupWidth * MaxGroups;

// Every lane's working state, word by word, so that eight lanes' A (B, C, D) load as one register.
struct alignas(32) States
{
    std::uint32_t word[4][MaxLanes];
};

// Runs blockCount 64-byte blocks through lanes 0 to GroupWidth * groups - 1 (groups 1 to
// MaxGroups), the groups interleaved to hide the latency of each step. Lane i's blocks lie one
// after the other from blocks[i]; lanes may share blocks. Call it only where the processor has
// AVX2.
void transformAvx2(States &states, const std::uint8_t *const *blocks, int groups,
                   std::ptrdiff_t blockCount);

} // namespace MD5Lanes
