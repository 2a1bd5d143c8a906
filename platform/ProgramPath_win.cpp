#include "platform/ProgramPath.h"

#include "files/PathText.h"

#include <QString>

#include <windows.h>

QByteArray programFilePath()
{
    // The wide function, so that a folder named outside the ANSI code page comes back whole.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return pathFromText(QString::fromWCharArray(buffer.data(), int(n)));
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2); // cut short: ask again with more room
    }
}
