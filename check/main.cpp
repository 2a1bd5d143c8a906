#include "check/Check.h"
#include "check/Create.h"
#include "platform/CommandLine.h"
#include "platform/Interrupts.h"
#include "check/Options.h"
#include "check/Progress.h"
#include "platform/MemoryBound.h"
#include "platform/PosixIo.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace {

// Runs before a signal ends the program.
void onStop()
{
    removeUnfinishedList();
    flushBeforeStop(clearProgressLine);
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
    const QList<QByteArray> arguments = commandLineArguments(argc, argv);
    std::vector<const char *> pointers;
    for (const QByteArray &argument : arguments)
        pointers.push_back(argument.constData());
    const Options options = parseOptions(int(pointers.size()), pointers.data());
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
