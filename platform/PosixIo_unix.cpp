#include "platform/PosixIo.h"

#include <cerrno>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

// Every open of the program: close-on-exec, and repeated when a signal cuts it short.
int openAt(int folderFd, const char *path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::openat(folderFd, path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
}

int openWaiting(const char *path, int flags, mode_t mode)
{
    return openAt(AT_FDCWD, path, flags, mode);
}

int openNonBlocking(const char *path, int flags, mode_t mode)
{
    return openAt(AT_FDCWD, path, flags | O_NONBLOCK, mode);
}

int openWithoutWaiting(const char *path, int flags, mode_t mode)
{
    const int fd = openNonBlocking(path, flags, mode);
    if (fd < 0)
        return fd;
    // F_SETFL sets only the status flags (append, non-blocking, ...), and those are the ones
    // passed to open: no F_GETFL needed to learn them.
    if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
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
