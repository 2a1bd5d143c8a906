#include "platform/ParentConsole.h"

#include <QString>

#include <string>

#include <windows.h>

namespace {

bool goesSomewhere(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console of the program that started this one, once asked for; nothing when there is none.
HANDLE starterConsole()
{
    static const HANDLE screen = [] {
        // Refused as well when the program is attached to a console already (as Wine attaches a
        // window program to its starter's): that console is taken all the same.
        if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED)
            return INVALID_HANDLE_VALUE;
        return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    }();
    return screen;
}

} // namespace

void writeForStarter(StarterStream stream, QByteArrayView text)
{
    const DWORD which = stream == StarterStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE handle = ::GetStdHandle(which);
    if (!goesSomewhere(handle))
        handle = starterConsole();
    if (!goesSomewhere(handle))
        return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 whatever its code page.
        const std::wstring wide = QString::fromUtf8(text).toStdWString();
        DWORD written = 0;
        ::WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    // A file or a pipe gets Windows' line ends.
    const QByteArray lines = text.toByteArray().replace("\n", "\r\n");
    DWORD written = 0;
    ::WriteFile(handle, lines.constData(), DWORD(lines.size()), &written, nullptr);
}
