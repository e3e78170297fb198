#pragma once

#include <cstdint>

// The time the connection manager's waits are measured in: the reconnect
// delay, the pause before answering a call and the bound of a dial. Tests
// install a clock of their own.
class ICommsClock {
public:
    virtual ~ICommsClock() = default;
    virtual uint32_t Now() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The system's tick count and sleep.
class CSystemClock : public ICommsClock {
public:
    uint32_t Now() override;
    void Sleep(uint32_t milliseconds) override;
};
