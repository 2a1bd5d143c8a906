#include "check/Check.h"
#include "check/Interrupts.h"
#include "check/Options.h"
#include "check/Progress.h"
#include "files/MemoryBound.h"
#include "files/PosixIo.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include <poll.h>
#include <unistd.h>

namespace {

bool writableNow(int fd)
{
    pollfd poll{fd, POLLOUT, 0};
    return ::poll(&poll, 1, 0) == 1 && (poll.revents & POLLOUT);
}

// Runs before a signal ends the program. Waits for nothing: a writer blocked on a full pipe or
// an unread terminal holds stdout's lock, so the results are flushed only when nobody holds it
// and they go out at once; a stopped terminal keeps the progress line.
void onStop()
{
    if (writableNow(STDERR_FILENO))
        clearProgressLine();
    if (ftrylockfile(stdout) == 0) {
        if (writableNow(STDOUT_FILENO))
            fflush_unlocked(stdout);
        funlockfile(stdout);
    }
}

void say(const QByteArray &text)
{
    clearProgressLine();
    std::fflush(stdout);
    const QByteArray line = "quorvid-check: " + text + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything is written: a file-size limit fails the write ("File too large", leaving
    // the old list), it does not end the program.
    ignoreFileSizeSignal();
    if (const int error = Interrupts::install(onStop)) {
        say(QByteArrayLiteral("cannot start a thread: ") + std::strerror(error));
        return 2;
    }
    const Options options = parseOptions(argc - 1, argv + 1);
    if (options.usageError) {
        if (!options.error.isEmpty())
            say(options.error.toLocal8Bit());
        std::fputs("Try 'quorvid-check --help' for more.\n", stderr);
        return 2;
    }
    try {
        return runCheck(options);
    } catch (const ListTooLarge &e) {
        // Refused before the memory ran out, which its text says.
        say(e.what());
    } catch (const std::bad_alloc &) {
        say("out of memory");
    } catch (const std::exception &e) {
        // A thread that could not start, or any other shortage: said, never an abort.
        say(e.what());
    }
    return 2;
}
