/*
 * Keeps a count under one mutex: Lock sleeps on the condition variable until the count is positive
 * and takes one, and Unlock adds counts and wakes the waiters.
 */
#include "platform/Semaphore.h"

#include <algorithm>
#include <chrono>

CSemaphore::CSemaphore(int initialCount, int maximumCount)
    : m_maximum(std::max(1, maximumCount))
{
    // The count never leaves 0..maximum, from the start on.
    m_count = std::clamp(initialCount, 0, m_maximum);
}

bool CSemaphore::Lock(uint32_t milliseconds)
{
    std::unique_lock lock(m_mutex);
    if (!m_released.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_count > 0; }))
        return false;
    --m_count;
    return true;
}

void CSemaphore::Unlock(int count)
{
    {
        std::lock_guard lock(m_mutex);
        m_count = std::min(m_maximum, m_count + count);
    }
    // Several counts may have come back; waiters that find none left sleep on.
    m_released.notify_all();
}

int CSemaphore::Available() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}
