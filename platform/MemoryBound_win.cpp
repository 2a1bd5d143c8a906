#include "platform/MemoryBound.h"

#include <algorithm>

#include <windows.h>

qint64 availableMemory()
{
    // What the machine has free, and what is left of the process's own address space.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return -1;
    return qint64(std::min(status.ullAvailPhys + status.ullAvailPageFile / 2, status.ullAvailVirtual));
}

ListTooLarge::ListTooLarge(const QByteArray &path, qint64 bound)
    : m_what(path + ": too large for the memory available: its rows would take more than " +
             QByteArray::number((bound + (1 << 20) - 1) >> 20) + " MiB")
{}
