#include "platform/ProcessorCount.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include <windows.h>

int processorCount()
{
    // The processors this process may run on, as on Linux; every group's when it spans several.
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &processMask, &systemMask) &&
        processMask != 0)
        return std::popcount(std::uint64_t(processMask));
    return std::max(1, int(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
}
