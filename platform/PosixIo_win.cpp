// The shared read and write calls over Windows handles behind C run-time descriptors.
#include "platform/PosixIo.h"

#include "platform/WinText_win.h"

#include <algorithm>
#include <climits>

#include <io.h>

qint64 readRetrying(int fd, char *buffer, qint64 size)
{
    DWORD done = 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (!::ReadFile(handle, buffer, DWORD(std::min<qint64>(size, INT_MAX)), &done, nullptr))
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -lastError();
    return qint64(done);
}

qint64 writeRetrying(int fd, const char *data, qint64 size)
{
    DWORD done = 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (!::WriteFile(handle, data, DWORD(std::min<qint64>(size, INT_MAX)), &done, nullptr))
        return -lastError();
    return qint64(done);
}

void ignoreFileSizeSignal()
{
    // Windows has no file-size limit signal.
}
