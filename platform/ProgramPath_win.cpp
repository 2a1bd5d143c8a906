#include "platform/ProgramPath.h"

#include "platform/PathText.h"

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

QByteArray absolutePath(const QByteArray &path)
{
    if (path.isEmpty())
        return path;
    // A drive and a path from its root, or a share: Windows' full path of it.
    const std::wstring name = textOfPath(path).toStdWString();
    const DWORD n = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD written = ::GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
    if (written == 0 || written >= n)
        return path;
    full.resize(written);
    return pathFromText(QString::fromStdWString(full));
}
