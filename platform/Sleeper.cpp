/*
 * Leaves the wait to the standard library, which may overrun but not cut it short.
 */
#include "platform/Sleeper.h"

#include <chrono>
#include <thread>

void ThreadSleeper::sleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
