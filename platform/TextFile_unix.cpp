/*
 * Carries out the file operations as thin POSIX calls that report failure in their return value,
 * as a negative errno. The three ways of opening share openNow, so a descriptor comes back
 * blocking and marked to close on exec; read, write and sync repeat a call that a signal broke
 * off. isFolder and resolveLinks stand apart: they answer a failure with false or with the path
 * unchanged.
 */
#include "TextFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int resultOf(int rc)
{
    return rc < 0 ? -errno : rc;
}

// Opens without waiting for the other end of a FIFO, then lets reads and writes block as usual.
int openNow(const QByteArray &path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        // Opening a FIFO for writing that nobody reads fails here at once with ENXIO.
        fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -errno;
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
        // close may overwrite errno, so the cause is kept first.
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

} // namespace

int PosixFileSystem::openForReading(const QByteArray &path)
{
    return openNow(path, O_RDONLY);
}

int PosixFileSystem::openExistingForWriting(const QByteArray &path)
{
    return openNow(path, O_WRONLY);
}

int PosixFileSystem::createNew(const QByteArray &path)
{
    // 0666 lets the umask decide, as for any new file.
    return openNow(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
}

qint64 PosixFileSystem::read(int fd, char *buffer, qint64 size)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, size_t(size));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
}

// May write fewer bytes than asked; the count goes back as it is, and the caller has to pass on
// the rest.
qint64 PosixFileSystem::write(int fd, const char *data, qint64 size)
{
    ssize_t n;
    do {
        n = ::write(fd, data, size_t(size));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
}

int PosixFileSystem::status(int fd, Status &status)
{
    struct stat st;
    if (::fstat(fd, &st) < 0)
        return -errno;
    status.regular = S_ISREG(st.st_mode);
    // Keeps the permission, set-user-ID, set-group-ID and sticky bits, and drops the file type.
    status.mode = st.st_mode & 07777;
    return 0;
}

int PosixFileSystem::setMode(int fd, unsigned mode)
{
    return resultOf(::fchmod(fd, mode_t(mode)));
}

int PosixFileSystem::sync(int fd)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc < 0 && errno == EINTR);
    return resultOf(rc);
}

int PosixFileSystem::close(int fd)
{
    // Linux releases the descriptor even when close reports EINTR; retrying could close another.
    return resultOf(::close(fd));
}

int PosixFileSystem::rename(const QByteArray &from, const QByteArray &to)
{
    return resultOf(::rename(from.constData(), to.constData()));
}

int PosixFileSystem::remove(const QByteArray &path)
{
    return resultOf(::unlink(path.constData()));
}

bool PosixFileSystem::isFolder(const QByteArray &path)
{
    struct stat st;
    // An empty path stands for the current folder. stat follows links, so a link to a folder
    // counts as one.
    return ::stat(path.isEmpty() ? "." : path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QByteArray PosixFileSystem::resolveLinks(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved) == nullptr)
        return path;
    return QByteArray(resolved);
}
