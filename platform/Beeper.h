#pragma once

// The system's warning sound; it plays without blocking.
class Beeper
{
public:
    virtual ~Beeper() = default;
    virtual void warningBeep() = 0;
};

class SystemBeeper final : public Beeper
{
public:
    void warningBeep() override;
};
