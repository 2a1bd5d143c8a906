#include "platform/Interrupts.h"

#include <cerrno>
#include <mutex>

#include <windows.h>

// On Windows the console's Ctrl-C, Ctrl-Break and close events take the place of the signals.
// The system calls the handler on a thread of its own; the program then ends with the status
// Windows gives a program that Ctrl-C ended (STATUS_CONTROL_C_EXIT). A Ctrl-C that the parent
// set to be ignored never reaches the handler, so it stays ignored.
namespace Interrupts {

namespace {

constexpr UINT ControlCExit = 0xC000013Au;

std::mutex g_mutex;
bool g_writing = false;
bool g_held = false;
void (*g_onStop)() = nullptr;

[[noreturn]] void stop()
{
    if (g_onStop)
        g_onStop();
    ::ExitProcess(ControlCExit);
}

BOOL WINAPI onControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    {
        const std::lock_guard lock(g_mutex);
        if (!g_writing)
            stop();
        g_held = true;
    }
    // Returning from a close event would end the process at once, half-way through the list:
    // wait here until the writer is done, which then ends the program.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        ::Sleep(INFINITE);
    return TRUE;
}

} // namespace

int install(void (*onStop)())
{
    g_onStop = onStop;
    return ::SetConsoleCtrlHandler(onControl, TRUE) ? 0 : EAGAIN;
}

WritingGuard::WritingGuard()
{
    const std::lock_guard lock(g_mutex);
    g_writing = true;
}

WritingGuard::~WritingGuard()
{
    const std::lock_guard lock(g_mutex);
    g_writing = false;
    if (g_held)
        stop();
}

} // namespace Interrupts
