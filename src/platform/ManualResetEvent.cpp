/*
 * Guards a flag with a mutex and wakes waiters on either change, since waits for set and for reset
 * share one condition variable.
 */
#include "platform/ManualResetEvent.h"

#include <chrono>

CManualResetEvent::CManualResetEvent(bool initiallySet)
    : m_set(initiallySet)
{
}

void CManualResetEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    // Notified after the lock is released, so a woken thread need not block on it.
    m_changed.notify_all();
}

void CManualResetEvent::Reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = false;
    }
    m_changed.notify_all();
}

bool CManualResetEvent::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool CManualResetEvent::Wait(uint32_t milliseconds) const
{
    std::unique_lock lock(m_mutex);
    // The flag is tested before sleeping, so a time of 0 just reads it.
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_set; });
}

bool CManualResetEvent::WaitReset(uint32_t milliseconds) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !m_set; });
}
