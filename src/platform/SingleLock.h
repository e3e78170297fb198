#pragma once

#include "platform/CriticalSection.h"

#include <atomic>
#include <cstdint>

// One lock object over a critical section. Shared by all the threads that use
// it, so its acquired flag tells any of them whether somebody holds the lock.
class CSingleLock {
public:
    explicit CSingleLock(CCriticalSection& section)
        : m_section(section)
    {
    }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    ~CSingleLock() { Unlock(); }

    // Waits up to the given time; true when the lock was taken.
    bool Lock(uint32_t milliseconds)
    {
        if (!m_section.TryLock(milliseconds))
            return false;
        m_acquired = true;
        return true;
    }
    // Gives the lock back; does nothing when it is not held, since unlocking
    // a free section is undefined.
    void Unlock()
    {
        if (m_acquired.exchange(false))
            m_section.Unlock();
    }
    bool IsLocked() const { return m_acquired; }

private:
    CCriticalSection& m_section;
    std::atomic<bool> m_acquired{false};
};
