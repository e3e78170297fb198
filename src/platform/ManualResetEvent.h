#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// An event that stays set until it is reset; every waiter sees it.
class CManualResetEvent {
public:
    explicit CManualResetEvent(bool initiallySet = false);

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits up to the given time for the event; true when it is set.
    bool Wait(uint32_t milliseconds) const;
    // Waits up to the given time for the event to be reset; true when it is.
    // A worker whose run event this is pauses with it and wakes at its stop.
    bool WaitReset(uint32_t milliseconds) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set;
};

// Whether work given this run event may go on: it has none, or it is set.
inline bool Running(const CManualResetEvent* runEvent)
{
    return !runEvent || runEvent->IsSet();
}
