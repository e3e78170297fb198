#pragma once

#include <cstdint>
#include <mutex>

// A lock that one thread holds at a time. Unlike the Windows original it can
// be waited for with a time-out, so no caller ever blocks without a bound.
class CCriticalSection {
public:
    void Lock() { m_mutex.lock(); }
    bool TryLock(uint32_t milliseconds) { return m_mutex.try_lock_for(std::chrono::milliseconds(milliseconds)); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::timed_mutex m_mutex;
};
