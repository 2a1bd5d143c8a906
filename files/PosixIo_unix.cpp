#include "files/PosixIo.h"

#include <cerrno>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

int openWithoutWaiting(const char *path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -errno;
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

qint64 readRetrying(int fd, char *buffer, qint64 size)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, size_t(size));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
}

qint64 writeRetrying(int fd, const char *data, qint64 size)
{
    ssize_t n;
    do {
        n = ::write(fd, data, size_t(size));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
