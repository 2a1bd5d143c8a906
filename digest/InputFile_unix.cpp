#include "InputFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const QByteArray &path)
{
    // A zero byte would cut the path short and name another file.
    if (path.contains('\0'))
        return;
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; only regular files are read.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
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
        const ssize_t n = ::read(m_fd, buffer + filled, size_t(size - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}
