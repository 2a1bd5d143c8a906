/*
 * Blocks the ending signals and has one detached thread take them with sigwait, so the stopping
 * code runs as ordinary code, not inside a signal handler. install fills the shared state and
 * starts watch, which either ends the program through stop or, during a write, leaves the signal
 * in g_held for the guard's destructor to act on. g_mutex orders these two sides.
 */
#include "platform/Interrupts.h"

#include <mutex>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace Interrupts {

namespace {

std::mutex g_mutex;
bool g_writing = false;
int g_held = 0;
void (*g_onStop)() = nullptr;
sigset_t g_signals;

// The waiting thread needs almost no stack; a small one still starts where memory is short.
constexpr size_t WatcherStack = 64 * 1024;

// Both callers hold g_mutex, so g_onStop must not create a WritingGuard: it would deadlock. The
// raised signal stays pending until the unblocking delivers it; _exit is the fallback, with 143
// for SIGTERM (15).
[[noreturn]] void stop(int signal)
{
    if (g_onStop)
        g_onStop();
    // Ends by the signal itself: its default action, unblocked on this thread only.
    struct sigaction action
    {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::_exit(128 + signal);
}

void *watch(void *)
{
    for (;;) {
        int signal = 0;
        if (sigwait(&g_signals, &signal) != 0)
            continue;
        const std::lock_guard lock(g_mutex);
        if (!g_writing)
            stop(signal);
        // The first held signal decides how the program ends; later ones are dropped.
        if (!g_held)
            g_held = signal;
    }
}

} // namespace

int install(void (*onStop)())
{
    g_onStop = onStop;
    sigemptyset(&g_signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current
        {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaddset(&g_signals, signal);
    }
    pthread_sigmask(SIG_BLOCK, &g_signals, nullptr);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, WatcherStack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, watch, nullptr);
    pthread_attr_destroy(&attributes);
    return error;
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
