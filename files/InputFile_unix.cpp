#include "files/InputFile.h"

#include "files/PosixIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const QByteArray &path, qint64 readSize)
{
    // A zero byte would cut the path short and name another file.
    if (path.contains('\0'))
        return;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. Only regular files are read,
    // and it changes nothing for them, so it stays set: no fcntl calls to clear it.
    const int fd = openNonBlocking(path.constData(), O_RDONLY | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    // Read-ahead advice pays only for a file that takes more than one read; the size is a hint
    // (the file may grow), so reading still goes on to the end.
    if (info.st_size > readSize)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_fd = fd;
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qsizetype InputFile::readFully(unsigned char *buffer, qsizetype size)
{
    qsizetype filled = 0;
    while (filled < size) {
        const qint64 n =
            readRetrying(m_fd, reinterpret_cast<char *>(buffer) + filled, size - filled);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}
