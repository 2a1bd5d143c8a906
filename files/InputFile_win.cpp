#include "files/InputFile.h"

#include "files/PosixIo.h"
#include "files/WinText_win.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>

OpenedInput openInputFile(const QByteArray &path, qint64 readSize, FolderOpener *folders)
{
    Q_UNUSED(readSize); // Windows reads ahead on its own once the file is marked sequential
    Q_UNUSED(folders);  // Windows looks a name up in one call
    OpenedInput opened;
    if (path.isEmpty() || path.contains('\0')) {
        opened.fault = InputFault::Missing;
        opened.systemError = ENOENT;
        return opened;
    }
    const std::wstring name = widePath(path);
    // Others keep read, write and delete access while the digest reads.
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = lastError();
        // Windows refuses to open a folder as a file with "access denied".
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            opened.fault = InputFault::NotRegular;
            return opened;
        }
        const bool missing = error == ENOENT || error == ENOTDIR;
        opened.fault = missing ? InputFault::Missing : InputFault::Unreadable;
        opened.systemError = error;
        return opened;
    }
    // A device, pipe or console is never read.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        opened.fault = InputFault::NotRegular;
        return opened;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        opened.fault = InputFault::Unreadable;
        opened.systemError = EMFILE;
        return opened;
    }
    opened.fd = fd;
    return opened;
}

qint64 readFully(int fd, unsigned char *buffer, qint64 size)
{
    qint64 filled = 0;
    while (filled < size) {
        const qint64 n = readRetrying(fd, reinterpret_cast<char *>(buffer) + filled, size - filled);
        if (n < 0)
            return n;
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}

InputFile::InputFile(const QByteArray &path, qint64 readSize)
    : m_fd(openInputFile(path, readSize).fd)
{}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::_close(m_fd);
}

qsizetype InputFile::readFully(unsigned char *buffer, qsizetype size)
{
    const qint64 n = ::readFully(m_fd, buffer, size);
    return n < 0 ? -1 : n;
}
