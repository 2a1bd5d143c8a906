#include "check/Check.h"
#include "check/Create.h"
#include "check/Options.h"
#include "check/Progress.h"
#include "check/ShownName.h"
#include "check/Wildcards.h"
#include "platform/CommandLine.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Interrupts.h"
#include "platform/MemoryBound.h"
#include "platform/PosixIo.h"
#include "platform/SystemError.h"

#include <cstdio>
#include <exception>
#include <new>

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
    Console::write(Console::Stream::Error, "quorvid-check: " + text + '\n');
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything is written: a file-size limit fails the write ("File too large", leaving
    // the old list), it does not end the program.
    ignoreFileSizeSignal();
    if (const int error = Interrupts::install(onStop)) {
        say(QByteArrayLiteral("cannot start a thread: ") + systemErrorText(error).toLocal8Bit());
        return 2;
    }
    useBinaryStandardStreams();
    const ProgramArguments arguments(argc, argv);
    Options options = parseOptions(arguments.all());
    if (options.usageError) {
        if (!options.error.isEmpty())
            say(options.error.toUtf8());
        Console::write(Console::Stream::Error, "Try 'quorvid-check --help' for more.\n");
        return 2;
    }
    try {
        QByteArray failed;
        QString why;
        options.operands = expandedOperands(options.operands, systemFileSystem(), failed, why);
        if (!failed.isEmpty()) {
            say(shownPath(failed) + ": " + why.toUtf8());
            return 2;
        }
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
