/*
 * Gives Windows' text for codes from WindowsErrorBase upwards, with the base taken off again:
 * 0x10005 asks for Windows error 5.
 */
#include "platform/SystemError.h"

#include <windows.h>

std::optional<QString> nativeErrorText(int errorCode)
{
    if (errorCode < WindowsErrorBase)
        return std::nullopt;
    const DWORD code = DWORD(errorCode - WindowsErrorBase);
    wchar_t *text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // System texts end in a line break, which trimmed() removes. On failure text is still null,
    // which LocalFree accepts.
    QString message = n ? QString::fromWCharArray(text, int(n)).trimmed()
                        : QStringLiteral("Windows error %1").arg(code);
    ::LocalFree(text);
    return message;
}
