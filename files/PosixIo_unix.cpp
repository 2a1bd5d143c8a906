#include "files/PosixIo.h"

#include <cerrno>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Every open of the program: close-on-exec, and repeated when a signal cuts it short.
int openRetrying(int folderFd, const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::openat(folderFd, path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
}

} // namespace

int openWaiting(const char *path, int flags, mode_t mode)
{
    return openRetrying(AT_FDCWD, path, flags, mode);
}

int openNonBlocking(const char *path, int flags, mode_t mode)
{
    return openRetrying(AT_FDCWD, path, flags | O_NONBLOCK, mode);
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

FolderOpener::~FolderOpener()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

void FolderOpener::release()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
}

int FolderOpener::open(const QByteArray &path, int flags)
{
    const qsizetype slash = path.lastIndexOf('/');
    // No folder, or no name after it (a path ending in "/" names the folder itself).
    if (slash < 0 || slash + 1 == path.size())
        return openRetrying(AT_FDCWD, path.constData(), flags);

    const QByteArrayView folder(path.constData(), slash + 1);
    if (folder == QByteArrayView(m_folder)) {
        ++m_run;
    } else {
        if (m_folderFd >= 0)
            ::close(m_folderFd);
        m_folderFd = -1;
        m_folder = folder.toByteArray();
        m_run = 1;
    }
    // A descriptor of the folder pays from the third path in a row on.
    if (m_folderFd < 0 && m_run == 3) {
        const int fd = openRetrying(AT_FDCWD, m_folder.constData(), O_PATH | O_DIRECTORY);
        if (fd >= 0)
            m_folderFd = fd;
    }
    if (m_folderFd < 0)
        return openRetrying(AT_FDCWD, path.constData(), flags);
    return openRetrying(m_folderFd, path.constData() + slash + 1, flags);
}
