#include "platform/SystemError.h"

#include <QString>

#include <cstring>

#include <windows.h>

QString systemErrorText(int errorCode)
{
    if (errorCode < WindowsErrorBase)
        return QString::fromLocal8Bit(std::strerror(errorCode));
    wchar_t *text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, DWORD(errorCode - WindowsErrorBase), 0,
                                     reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString message = n ? QString::fromWCharArray(text, int(n)).trimmed()
                        : QStringLiteral("Windows error %1").arg(errorCode - WindowsErrorBase);
    ::LocalFree(text);
    return message;
}
