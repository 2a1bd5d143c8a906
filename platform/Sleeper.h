#pragma once

// Blocks the calling thread; start-up holds the splash this way.
class Sleeper
{
public:
    virtual ~Sleeper() = default;
    virtual void sleep(unsigned milliseconds) = 0;
};

class ThreadSleeper final : public Sleeper
{
public:
    void sleep(unsigned milliseconds) override;
};
