/*
 * POSIX side of the argument and stream handling: argv's bytes pass through undecoded, and a
 * stop's flush skips whatever could block.
 */
#include "platform/CommandLine.h"

#include <cerrno>

#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

bool writableNow(int fd)
{
    pollfd poll{fd, POLLOUT, 0};
    // The timeout of 0 makes poll answer at once; an error or hang-up without POLLOUT counts as
    // not writable.
    return ::poll(&poll, 1, 0) == 1 && (poll.revents & POLLOUT);
}

} // namespace

void flushBeforeStop(void (*clearLine)())
{
    // A stopped terminal keeps the progress line.
    if (writableNow(STDERR_FILENO))
        clearLine();
    if (ftrylockfile(stdout) == 0) {
        if (writableNow(STDOUT_FILENO))
            fflush_unlocked(stdout);
        funlockfile(stdout);
    }
}

int duplicateOfStandardInput()
{
    // The copy shares its file offset with descriptor 0, so reading through one moves the other.
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? -errno : fd;
}

QList<QByteArray> ProgramArguments::systemArguments(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

QByteArray ProgramArguments::qtArgumentOf(const QByteArray &argument)
{
    return argument;
}

void useBinaryStandardStreams()
{
    // POSIX streams carry bytes as they are.
}
