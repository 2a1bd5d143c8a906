#include "platform/WinText_win.h"

#include "platform/PathText.h"
#include "platform/SystemError.h"

#include <cerrno>

std::wstring widePath(const QByteArray &path)
{
    if (path.isEmpty())
        return {};
    const UINT codePage = isUtf8(path) ? CP_UTF8 : CP_ACP;
    const int n = ::MultiByteToWideChar(codePage, 0, path.constData(), int(path.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, path.constData(), int(path.size()), wide.data(), n);
    return extendedPath(wide);
}

std::wstring extendedPath(const std::wstring &path)
{
    constexpr size_t Limit = MAX_PATH - 12;
    if (path.size() < Limit || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0)
        return path;
    const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n)
        return path;
    full.resize(got);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

QByteArray pathOfWide(const wchar_t *name, int length, bool *ok)
{
    // WC_ERR_INVALID_CHARS fails on a lone surrogate instead of putting U+FFFD in its place.
    const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, length, nullptr, 0,
                                        nullptr, nullptr);
    if (ok)
        *ok = n > 0 || length == 0;
    if (n <= 0) {
        const int lossy =
            ::WideCharToMultiByte(CP_UTF8, 0, name, length, nullptr, 0, nullptr, nullptr);
        QByteArray bytes(lossy, '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, name, length, bytes.data(), lossy, nullptr, nullptr);
        return bytes;
    }
    QByteArray bytes(n, '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, length, bytes.data(), n, nullptr,
                          nullptr);
    return bytes;
}

int errorOfWindows(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: // the folder's absence tells "Invalid filename", as on Linux
        return ENOENT;
    // ERROR_INVALID_NAME (a name with a character that no Windows name may hold, such as "
    // or |) keeps Windows' own number and words: no file can have such a name.
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOTDIR; // the folder is missing: "Invalid filename"
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return EOPNOTSUPP;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return WindowsErrorBase + int(error);
    }
}
