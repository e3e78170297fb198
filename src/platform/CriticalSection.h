#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A lock that one thread holds at a time. Unlike the Windows original it can
// be waited for with a time-out, so no caller ever blocks without a bound.
// Built from a mutex and a condition rather than std::timed_mutex, whose
// timed wait (pthread_mutex_clocklock) ThreadSanitizer does not see: it
// would take every section for unlocked and report races under it.
class CCriticalSection {
public:
    void Lock()
    {
        std::unique_lock state(m_state);
        m_free.wait(state, [this] { return !m_held; });
        m_held = true;
    }
    bool TryLock(uint32_t milliseconds)
    {
        std::unique_lock state(m_state);
        // A free section is taken without reading the clock, which a timed
        // wait does before it looks: most takes find the section free.
        if (m_held && !m_free.wait_for(state, std::chrono::milliseconds(milliseconds), [this] { return !m_held; }))
            return false;
        m_held = true;
        return true;
    }
    void Unlock()
    {
        {
            std::lock_guard state(m_state);
            m_held = false;
        }
        m_free.notify_one();
    }

private:
    std::mutex m_state;
    std::condition_variable m_free;
    bool m_held = false; // under m_state
};
