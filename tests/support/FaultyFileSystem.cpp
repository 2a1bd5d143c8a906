#include "support/FaultyFileSystem.h"

#include <QtGlobal>

#include <csignal>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

void FaultyFileSystem::killProcess()
{
#ifdef Q_OS_WIN
    ::TerminateProcess(::GetCurrentProcess(), 128 + 9); // as a kill ends a process
#else
    ::kill(::getpid(), SIGKILL);
#endif
    std::abort(); // not reached
}
