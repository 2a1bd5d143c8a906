/*
 * Carries out file system calls through POSIX and reports failure as -errno in the return value,
 * so callers need not look at errno. The opening, reading and writing calls go through the
 * retrying helpers of PosixIo.h; the others turn their result with resultOf() or test it in place.
 */
#include "files/FileSystem.h"

#include "files/PosixIo.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int resultOf(int rc)
{
    // Nothing may run between the system call and this, or errno could already hold another error.
    return rc < 0 ? -errno : rc;
}

} // namespace

int PosixFileSystem::openForReading(const QByteArray &path)
{
    return openWithoutWaiting(path.constData(), O_RDONLY);
}

int PosixFileSystem::openExistingForWriting(const QByteArray &path)
{
    // Without O_CREAT and O_TRUNC a missing file is an error and an existing one keeps its
    // content.
    return openWithoutWaiting(path.constData(), O_WRONLY);
}

int PosixFileSystem::createNew(const QByteArray &path)
{
    // 0666 lets the umask decide, as for any new file.
    return openWithoutWaiting(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
}

qint64 PosixFileSystem::read(int fd, char *buffer, qint64 size)
{
    return readRetrying(fd, buffer, size);
}

qint64 PosixFileSystem::write(int fd, const char *data, qint64 size)
{
    return writeRetrying(fd, data, size);
}

int PosixFileSystem::status(int fd, Status &status)
{
    struct stat st;
    if (::fstat(fd, &st) < 0)
        return -errno;
    status.regular = S_ISREG(st.st_mode);
    // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100644
    // becomes 0644.
    status.mode = st.st_mode & 07777;
    return 0;
}

int PosixFileSystem::setMode(int fd, unsigned mode)
{
    // The umask does not apply to fchmod, so the mode is set exactly as given, unlike in
    // createNew().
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
    // An existing target is replaced in one step. Both paths must be on the same file system, or
    // the call fails with EXDEV.
    return resultOf(::rename(from.constData(), to.constData()));
}

int PosixFileSystem::remove(const QByteArray &path)
{
    // unlink removes a symbolic link itself, not the file it points to.
    return resultOf(::unlink(path.constData()));
}

bool PosixFileSystem::isFolder(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.isEmpty() ? "." : path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QByteArray PosixFileSystem::resolveLinks(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved) == nullptr)
        return path;
    return QByteArray(resolved);
}
