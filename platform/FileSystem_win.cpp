#include "platform/FileSystem.h"

#include "platform/Paths.h"
#include "platform/WinText_win.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <io.h>

// The file system through Windows' wide-character calls: path bytes are UTF-8 (or, when they are
// no valid UTF-8, the ANSI code page), so no name passes through the ANSI code page on its way
// out, and names come back as UTF-8. Descriptors are C run-time descriptors over Windows
// handles; errors are errno values or WindowsErrorBase + Windows' code. Files are opened sharing
// read, write and delete access, as the program never locks a file against others. A temporary
// replaces its target through ReplaceFileW, which keeps the target's security and streams (its
// attributes are put back too); an unnamed file cannot be made. A file's device and node are
// its volume's serial number and its file index.

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int resultOf(BOOL ok)
{
    return ok ? 0 : -lastError();
}

// A handle as a C run-time descriptor, which then owns it.
int descriptorOf(HANDLE handle, int flags)
{
    if (handle == INVALID_HANDLE_VALUE)
        return -lastError();
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return -EMFILE;
    }
    return fd;
}

int open(const QByteArray &path, DWORD access, DWORD disposition, int flags)
{
    if (path.isEmpty())
        return -ENOENT;
    const std::wstring name = widePath(path);
    return descriptorOf(::CreateFileW(name.c_str(), access, ShareAll, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr),
                        flags);
}

bool isFolderHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

void fill(FileSystem::Status &status, const BY_HANDLE_FILE_INFORMATION &info)
{
    status.folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    status.regular = !status.folder;
    status.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    status.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    status.links = unsigned(info.nNumberOfLinks);
    status.group = 0;
    status.device = info.dwVolumeSerialNumber;
    status.node = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// The status of an open handle: a file or folder on a disk, or a device, pipe or console.
int statusOf(HANDLE handle, FileSystem::Status &status)
{
    status = FileSystem::Status{};
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        status.characterDevice = type == FILE_TYPE_CHAR;
        DWORD mode = 0;
        status.terminal = status.characterDevice && ::GetConsoleMode(handle, &mode);
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info))
        return -lastError();
    fill(status, info);
    return 0;
}

std::wstring folderName(const QByteArray &folder)
{
    return folder.isEmpty() ? std::wstring(L".") : widePath(folder);
}

} // namespace

int NativeFileSystem::openForReading(const QByteArray &path)
{
    const int fd = open(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY);
    if (fd != -EACCES || !isFolder(path))
        return fd;
    // A folder opens as on Linux, and reading it fails with EISDIR.
    const std::wstring name = widePath(path);
    return descriptorOf(::CreateFileW(name.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                        _O_RDONLY);
}

int NativeFileSystem::openInput(const QByteArray &path)
{
    // For the digest: others keep read, write and delete access while it reads, and Windows
    // reads ahead once the file is marked sequential.
    if (path.isEmpty())
        return -ENOENT;
    const std::wstring name = widePath(path);
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, ShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED &&
        isFolder(path))
        return openForReading(path); // a folder, which its status tells
    return descriptorOf(handle, _O_RDONLY);
}

int NativeFileSystem::openFolder(const QByteArray &)
{
    return -EOPNOTSUPP; // Windows opens a path whole in one call
}

int NativeFileSystem::openInputIn(int, const QByteArray &)
{
    return -EOPNOTSUPP;
}

void NativeFileSystem::adviseSequential(int)
{
    // openInput marked the file sequential already.
}

int NativeFileSystem::pathStatus(const QByteArray &path, Status &status)
{
    const std::wstring name = folderName(path);
    const HANDLE handle = ::CreateFileW(name.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -lastError();
    const int rc = statusOf(handle, status);
    ::CloseHandle(handle);
    return rc;
}

int NativeFileSystem::makeFolders(const QByteArray &folder)
{
    if (folder.isEmpty() || isFolder(folder))
        return 0;
    const qsizetype parent = nameStart(folder.endsWith('/') || folder.endsWith('\\')
                                           ? folder.chopped(1)
                                           : folder);
    if (parent > 0) {
        if (const int rc = makeFolders(folder.left(parent - 1)); rc < 0)
            return rc;
    }
    const std::wstring name = widePath(folder);
    if (!::CreateDirectoryW(name.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return -lastError();
    return isFolder(folder) ? 0 : -ENOTDIR;
}

int NativeFileSystem::listFolder(const QByteArray &folder, std::vector<FolderEntry> &entries,
                                  EntryDetail detail)
{
    entries.clear();
    std::wstring prefix = folderName(folder);
    if (prefix.back() != L'\\' && prefix.back() != L'/' && prefix.back() != L':')
        prefix += L'\\';
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((prefix + L'*').c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -lastError();
    do {
        const std::wstring wide(found.cFileName);
        if (wide == L"." || wide == L"..")
            continue;
        FolderEntry &added = entries.emplace_back();
        bool ok = false;
        added.name = pathOfWide(wide.data(), int(wide.size()), &ok);
        // A name with a lone UTF-16 surrogate has no UTF-8 form: it is listed, but as a name
        // that cannot be used, never as another file's.
        if (!ok) {
            added.statusError = EILSEQ;
            continue;
        }
        if (detail == EntryDetail::WithOwnStatus &&
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
             found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)) {
            // Other reparse points (placeholders of files kept online, deduplicated files)
            // are the files they stand for.
            added.status.symbolicLink = true;
            continue;
        }
        if (detail != EntryDetail::NamesOnly) {
            const std::wstring full = prefix + wide;
            const HANDLE handle = ::CreateFileW(full.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                added.statusError = lastError();
            } else {
                if (const int rc = statusOf(handle, added.status); rc < 0)
                    added.statusError = -rc;
                ::CloseHandle(handle);
            }
        }
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : -errorOfWindows(error);
}

int NativeFileSystem::openAwaitingWriter(const QByteArray &path)
{
    return openForReading(path); // opening a pipe's name waits for nothing on Windows either way
}

int NativeFileSystem::openExistingForWriting(const QByteArray &path)
{
    // Reading too, so that the file's information can be asked for.
    return open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, _O_RDWR);
}

int NativeFileSystem::createNew(const QByteArray &path, unsigned)
{
    // The new file takes the rights that its folder hands down, as every new file does.
    return open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, _O_RDWR);
}

int NativeFileSystem::createUnnamed(const QByteArray &, unsigned)
{
    return -EOPNOTSUPP;
}

int NativeFileSystem::openNoLink(const QByteArray &path)
{
    if (path.isEmpty())
        return -ENOENT;
    const std::wstring name = widePath(path);
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, ShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -lastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        ::CloseHandle(handle);
        return -ELOOP;
    }
    return descriptorOf(handle, _O_RDONLY);
}

int NativeFileSystem::linkUnnamed(int, const QByteArray &)
{
    return -EOPNOTSUPP;
}

qint64 NativeFileSystem::read(int fd, char *buffer, qint64 size)
{
    DWORD done = 0;
    const DWORD asked = DWORD(std::min<qint64>(size, INT_MAX));
    if (!::ReadFile(handleOf(fd), buffer, asked, &done, nullptr)) {
        // The writer of a pipe has gone: the end of the input.
        if (::GetLastError() == ERROR_BROKEN_PIPE)
            return 0;
        const int error = lastError();
        return isFolderHandle(handleOf(fd)) ? -EISDIR : -error;
    }
    return qint64(done);
}

qint64 NativeFileSystem::write(int fd, const char *data, qint64 size)
{
    DWORD done = 0;
    const DWORD asked = DWORD(std::min<qint64>(size, INT_MAX));
    if (!::WriteFile(handleOf(fd), data, asked, &done, nullptr))
        return -lastError();
    return qint64(done);
}

qint64 NativeFileSystem::writeAt(int fd, const char *data, qint64 size, qint64 offset)
{
    // A write at an offset moves a synchronous handle's position: it is put back afterwards.
    const HANDLE handle = handleOf(fd);
    LARGE_INTEGER here{};
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &here, FILE_CURRENT))
        return -lastError();
    OVERLAPPED at{};
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD done = 0;
    const BOOL ok = ::WriteFile(handle, data, DWORD(std::min<qint64>(size, INT_MAX)), &done, &at);
    const int error = ok ? 0 : lastError();
    ::SetFilePointerEx(handle, here, nullptr, FILE_BEGIN);
    return ok ? qint64(done) : -error;
}

int NativeFileSystem::status(int fd, Status &status)
{
    return statusOf(handleOf(fd), status);
}

int NativeFileSystem::setMode(int, unsigned)
{
    return 0; // ReplaceFileW keeps the target's attributes
}

int NativeFileSystem::setGroup(int, unsigned)
{
    return 0;
}

int NativeFileSystem::allocate(int fd, qint64 size)
{
    FILE_ALLOCATION_INFO info;
    info.AllocationSize.QuadPart = size;
    return resultOf(::SetFileInformationByHandle(handleOf(fd), FileAllocationInfo, &info, sizeof info));
}

int NativeFileSystem::truncate(int fd, qint64 size)
{
    FILE_END_OF_FILE_INFO info;
    info.EndOfFile.QuadPart = size;
    return resultOf(::SetFileInformationByHandle(handleOf(fd), FileEndOfFileInfo, &info, sizeof info));
}

int NativeFileSystem::sync(int fd)
{
    // A folder's entries cannot be flushed on Windows, whose file systems journal them.
    if (isFolderHandle(handleOf(fd)))
        return 0;
    return resultOf(::FlushFileBuffers(handleOf(fd)));
}

int NativeFileSystem::close(int fd)
{
    return ::_close(fd) == 0 ? 0 : -EBADF;
}

int NativeFileSystem::tryLock(int fd)
{
    // Windows' locks keep others from the bytes they cover: the lock takes one byte far past any
    // end, so that it stands for the file and bars nobody's reads or writes. It goes with the
    // handle.
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    if (::LockFileEx(handleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &at))
        return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? -EWOULDBLOCK
                                                                      : -errorOfWindows(error);
}

int NativeFileSystem::rename(const QByteArray &from, const QByteArray &to)
{
    const std::wstring source = widePath(from);
    const std::wstring target = widePath(to);
    // ReplaceFileW keeps what the target was besides its bytes (security, streams); a target
    // that does not exist yet is simply moved into place. Its attributes are put back by hand
    // too, since not every implementation carries them over.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (::ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                       nullptr, nullptr)) {
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            ::GetFileAttributesW(target.c_str()) != attributes)
            ::SetFileAttributesW(target.c_str(), attributes);
        return 0;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND)
        return -errorOfWindows(error);
    return resultOf(::MoveFileExW(source.c_str(), target.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

int NativeFileSystem::remove(const QByteArray &path)
{
    const std::wstring name = widePath(path);
    return resultOf(::DeleteFileW(name.c_str()));
}

bool NativeFileSystem::isFolder(const QByteArray &path)
{
    const std::wstring name = folderName(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int NativeFileSystem::folderWritable(const QByteArray &folder)
{
    // Access lists decide, and the one true answer is to try: a file that goes when closed.
    QByteArray probe = folder;
    if (!probe.isEmpty() && nameStart(probe) != probe.size())
        probe += '\\';
    probe += ".quorvid-probe-" + QByteArray::number(quint64(::GetCurrentProcessId())) + '-' +
             QByteArray::number(quint64(::GetTickCount64()));
    const std::wstring name = widePath(probe);
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_WRITE, ShareAll, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -lastError();
    ::CloseHandle(handle);
    return 0;
}

QByteArray NativeFileSystem::resolveLinks(const QByteArray &path)
{
    const std::wstring name = widePath(path);
    const HANDLE handle = ::CreateFileW(name.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return path;
    wchar_t buffer[32768];
    const DWORD n = ::GetFinalPathNameByHandleW(handle, buffer, DWORD(std::size(buffer)),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(handle);
    if (n == 0 || n >= std::size(buffer))
        return path;
    std::wstring resolved(buffer, n);
    // Without a link on the way the path stays as the user gave it.
    if (resolved.rfind(L"\\\\?\\UNC\\", 0) == 0)
        resolved = L"\\\\" + resolved.substr(8);
    else if (resolved.rfind(L"\\\\?\\", 0) == 0)
        resolved = resolved.substr(4);
    bool ok = false;
    const QByteArray bytes = pathOfWide(resolved.data(), int(resolved.size()), &ok);
    if (!ok)
        return path;
    return bytes.compare(path, Qt::CaseInsensitive) == 0 ? path : bytes;
}

// Windows keeps no owner that a replace could lose: ReplaceFileW carries the target's security
// over to the new file.
bool FileSystem::Status::ownedByUser() const
{
    return true;
}

FileSystem &systemFileSystem()
{
    static NativeFileSystem fs;
    return fs;
}
