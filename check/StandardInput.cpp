#include "check/StandardInput.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

int CommandLineFileSystem::openForReading(const QByteArray &path)
{
    if (!isStandardStream(path))
        return inner().openForReading(path);
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? -errno : fd;
}
