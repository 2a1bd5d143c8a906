#pragma once

// Ctrl-C (SIGINT), SIGTERM and SIGHUP end the program at once with status 128 + the signal,
// except while a list is being written: then the signal waits until the list is whole (or
// refused), so no half-written list or temporary is ever left. Before ending, onStop runs (it
// may only write to descriptors and flush stdout).
namespace Interrupts {

// Call before any other thread starts; every thread then inherits the blocked signals, and one
// thread of its own waits for them.
void install(void (*onStop)());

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
