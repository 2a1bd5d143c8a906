#include "check/StandardInput.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

int duplicateOfStandardInput()
{
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? -errno : fd;
}

} // namespace

int CommandLineFileSystem::openForReading(const QByteArray &path)
{
    return isStandardStream(path) ? duplicateOfStandardInput() : m_posix.openForReading(path);
}

int CommandLineFileSystem::openAwaitingWriter(const QByteArray &path)
{
    return isStandardStream(path) ? duplicateOfStandardInput() : m_posix.openAwaitingWriter(path);
}
