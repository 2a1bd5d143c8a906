/*
 * Asks Windows' profile function for a value or a list of key names. The path decides the route:
 * one that converts to the ANSI code page without loss goes to the narrow function, any other to
 * the wide one, whose arguments and answer are converted on the way in and out. Both routes return
 * just the characters Windows counted.
 */
#include "platform/ProfileFunction.h"

#include "platform/WinText_win.h"

#include <QList>

#include <windows.h>

namespace {

// GetPrivateProfileStringA takes the path in the ANSI code page; a path that has no ANSI form
// (a program folder named outside it) goes to the wide function, with the names and the answer
// in the ANSI code page as the narrow function has them.
bool hasAnsiForm(const std::wstring &path, QByteArray &ansi)
{
    BOOL lost = FALSE;
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(),
                                        int(path.size()), nullptr, 0, nullptr, &lost);
    // WC_NO_BEST_FIT_CHARS makes a character with only a lookalike in the code page count as lost;
    // a lookalike would name another file. An empty path gives n = 0 and counts as having no ANSI
    // form.
    if (lost || n <= 0)
        return false;
    ansi.resize(n);
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), int(path.size()),
                          ansi.data(), n, nullptr, &lost);
    return !lost;
}

std::wstring wideOfAnsi(const QByteArray &text)
{
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.constData(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.constData(), int(text.size()), wide.data(), n);
    return wide;
}

QByteArray ansiOfWide(const wchar_t *text, int length)
{
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    QByteArray ansi(n, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, length, ansi.data(), n, nullptr, nullptr);
    return ansi;
}

} // namespace

std::optional<QByteArray> systemProfileString(const QByteArray &path, const char *section, const char *key,
                         const QByteArray &defaultValue, int bufferSize)
{
    // No room for even the closing NUL: the answer is nullopt, not an empty value.
    if (bufferSize <= 0)
        return {};
    const std::wstring widePathName = widePath(path);
    QByteArray ansiPath;
    if (hasAnsiForm(widePathName, ansiPath)) {
        QByteArray buffer(bufferSize, '\0');
        const DWORD n = ::GetPrivateProfileStringA(section, key, defaultValue.constData(),
                                                   buffer.data(), DWORD(bufferSize),
                                                   ansiPath.constData());
        // The length must come from n, since a list of key names has NULs between its entries.
        buffer.truncate(qsizetype(n));
        return buffer;
    }
    std::wstring buffer(size_t(bufferSize), L'\0');
    const std::wstring wideSection = section ? wideOfAnsi(section) : std::wstring();
    const std::wstring wideKey = key ? wideOfAnsi(key) : std::wstring();
    const std::wstring wideDefault = wideOfAnsi(defaultValue);
    // A null section or key must stay null here: it asks for a list of names, which an empty
    // string does not.
    const DWORD n = ::GetPrivateProfileStringW(section ? wideSection.c_str() : nullptr,
                                               key ? wideKey.c_str() : nullptr,
                                               wideDefault.c_str(), buffer.data(),
                                               DWORD(bufferSize), widePathName.c_str());
    return ansiOfWide(buffer.data(), int(n));
}
