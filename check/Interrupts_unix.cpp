/*
 * Takes SIGINT, SIGTERM and SIGHUP on a thread of its own: install() blocks them, and the thread
 * waits for them with sigwait. A signal that comes during a WritingGuard is held in g_held, the
 * first one only, and ends the process when the guard goes. g_mutex orders the two sides.
 */
#include "check/Interrupts.h"

#include <mutex>
#include <thread>

#include <csignal>
#include <unistd.h>

namespace Interrupts {

namespace {

std::mutex g_mutex;
bool g_writing = false;
int g_held = 0;
void (*g_onStop)() = nullptr;

[[noreturn]] void stop(int signal)
{
    if (g_onStop)
        g_onStop();
    ::_exit(128 + signal);
}

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void install(void (*onStop)())
{
    g_onStop = onStop;
    const sigset_t set = stopSignals();
    // Threads started later inherit this mask; one already running could still take the signals
    // itself.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0)
                continue;
            const std::lock_guard lock(g_mutex);
            if (!g_writing)
                stop(signal);
            if (!g_held)
                g_held = signal;
        }
    }).detach();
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
        stop(g_held);
}

} // namespace Interrupts
