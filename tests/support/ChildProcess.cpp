/*
 * Runs work in a forked copy of the test process and brings its bytes back through a pipe, so work
 * that kills its process leaves the test running.
 */
#include "support/TestFiles.h"

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

QByteArray inChildProcess(const std::function<QByteArray()> &work)
{
    int fds[2];
    if (::pipe(fds) < 0)
        qFatal("no pipe for a child process");
    const pid_t child = ::fork();
    if (child < 0)
        qFatal("cannot fork a child process");
    if (child == 0) {
        ::close(fds[0]);
        const QByteArray result = work();
        const char *data = result.constData();
        qsizetype left = result.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], data, size_t(left));
            if (n <= 0)
                ::_exit(2);
            data += n;
            left -= n;
        }
        ::_exit(0); // nothing of the test program's own shutdown runs twice
    }
    ::close(fds[1]);
    // The parent's write end must be closed first, or read never sees the end. Reading precedes
    // waitpid because a full pipe blocks the child.
    QByteArray result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The number reported is the raw wait status: on Linux 512 for exit code 2, 9 for SIGKILL.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child ended: " + QByteArray::number(status) + '>';
    return result;
}
