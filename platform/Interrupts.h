#pragma once

// Ctrl-C (SIGINT), SIGTERM and SIGHUP end the program at once, by that very signal (so that a
// shell sees it and stops its loop), except while a list is being written: then the signal waits
// until the list is whole (or refused), so no half-written list or temporary is ever left. A
// signal that was ignored when the program started (nohup, "cmd &" in a script) stays ignored.
// Before the end, onStop runs on the thread that waits for the signals; it must not wait for any
// lock that another thread may hold while it blocks (a write to a full pipe holds stdout's).
namespace Interrupts {

// Call before any other thread starts; every thread then inherits the blocked signals, and one
// thread of its own waits for them. Returns 0, or the errno of a thread that could not start.
int install(void (*onStop)());

// While a WritingGuard lives, a signal is held back; when it goes, a held signal ends the program.
class WritingGuard
{
public:
    WritingGuard();
    ~WritingGuard();
    WritingGuard(const WritingGuard &) = delete;
    WritingGuard &operator=(const WritingGuard &) = delete;
};

} // namespace Interrupts
