#include "files/InputFile.h"

#include "files/PosixIo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OpenedInput openInputFile(const QByteArray &path, qint64 readSize, FolderOpener *folders)
{
    OpenedInput opened;
    // An empty path names no file; a zero byte would cut the path short and name another.
    if (path.isEmpty() || path.contains('\0')) {
        opened.fault = InputFault::Missing;
        opened.systemError = ENOENT;
        return opened;
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. Only regular files are read,
    // and it changes nothing for them, so it stays set: no fcntl calls to clear it. O_NOCTTY: a
    // terminal never becomes ours.
    constexpr int Flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    const int fd = folders ? folders->open(path, Flags) : openNonBlocking(path.constData(), Flags);
    if (fd < 0) {
        const bool missing = fd == -ENOENT || fd == -ENOTDIR;
        opened.fault = missing ? InputFault::Missing : InputFault::Unreadable;
        opened.systemError = -fd;
        return opened;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        opened.fault = InputFault::Unreadable;
        opened.systemError = errno;
        ::close(fd);
        return opened;
    }
    if (!S_ISREG(info.st_mode)) {
        opened.fault = InputFault::NotRegular;
        ::close(fd);
        return opened;
    }
    // Read-ahead advice pays only for a file that takes more than one read; the size is a hint
    // (the file may grow), so reading still goes on to the end.
    if (info.st_size > readSize)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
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
        ::close(m_fd);
}

qsizetype InputFile::readFully(unsigned char *buffer, qsizetype size)
{
    const qint64 n = ::readFully(m_fd, buffer, size);
    return n < 0 ? -1 : n;
}
