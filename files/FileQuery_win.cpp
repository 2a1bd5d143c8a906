/*
 * Answers the same questions through Windows handles and find calls. statusOf() opens a path and
 * reads its kind, size and identity from the handle; pathStatus() calls it directly and
 * regularFilesIn() calls it for each candidate the search returns. Both listing functions build
 * their search pattern with folderPattern(), and an empty path or folder stands for ".".
 */
#include "files/FileQuery.h"

#include "files/WinText_win.h"

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens what a path names, file or folder, for its information only.
HANDLE openForInformation(const std::wstring &name)
{
    // Access 0 asks for attributes without reading or writing, and CreateFileW opens a folder only
    // with FILE_FLAG_BACKUP_SEMANTICS.
    return ::CreateFileW(name.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<PathStatus> statusOf(const std::wstring &name, int &error)
{
    const HANDLE handle = openForInformation(name);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastError();
        return std::nullopt;
    }
    PathStatus status;
    BY_HANDLE_FILE_INFORMATION info;
    // Something that is not on disk, such as a console or pipe, has no file information to ask
    // for; it is no error and keeps the kind Other.
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    const bool known = disk && ::GetFileInformationByHandle(handle, &info);
    // The error is taken before CloseHandle, which could replace the thread's last error.
    error = disk && !known ? lastError() : 0;
    ::CloseHandle(handle);
    if (error)
        return std::nullopt;
    if (known) {
        status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathStatus::Folder
                                                                         : PathStatus::Regular;
        // Size and index come as two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
        status.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
        status.identity = {quint64(info.dwVolumeSerialNumber),
                           (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
    return status;
}

std::wstring folderPattern(const QByteArray &folder)
{
    std::wstring pattern = folder.isEmpty() ? std::wstring(L".") : widePath(folder);
    // "C:" gets no backslash, because "C:" means the drive's current folder and "C:\" its root.
    // The pattern is never empty here for an empty folder, so back() has a character to look at.
    if (pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':')
        pattern += L'\\';
    return pattern;
}

} // namespace

std::optional<PathStatus> pathStatus(const QByteArray &path, int &error)
{
    return statusOf(path.isEmpty() ? std::wstring(L".") : widePath(path), error);
}

std::vector<FolderEntry> regularFilesIn(const QByteArray &folder, int &error)
{
    std::vector<FolderEntry> entries;
    const std::wstring prefix = folderPattern(folder);
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((prefix + L'*').c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // No match at all, as in an empty drive root, is an empty list and not a failure.
        error = ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : lastError();
        return entries;
    }
    do {
        // This also drops "." and "..". In a do-while, continue still runs the condition, so the
        // search moves on to the next name.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        int statusError = 0;
        // The search data describes a link itself; opening the name follows it and also gives the
        // identity. A file that cannot be opened is left out without setting error.
        const auto status = statusOf(prefix + found.cFileName, statusError);
        if (!status || status->kind != PathStatus::Regular)
            continue;
        bool ok = false;
        QByteArray name = pathOfWide(found.cFileName, int(wcslen(found.cFileName)), &ok);
        entries.push_back({std::move(name), status->identity, ok});
    } while (::FindNextFileW(search, &found));
    // The loop ends both at the last name and on a failure, and the last error tells them apart;
    // it must be read before FindClose.
    error = ::GetLastError() == ERROR_NO_MORE_FILES ? 0 : lastError();
    ::FindClose(search);
    return entries;
}

int namesWithoutText(const QByteArray &folder)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folderPattern(folder) + L'*').c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        bool ok = false;
        // The converted text is dropped, as just the ok flag matters here. Folders are counted
        // too.
        pathOfWide(found.cFileName, int(wcslen(found.cFileName)), &ok);
        if (!ok)
            ++count;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return count;
}
