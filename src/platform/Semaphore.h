#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A counting semaphore whose waits are bounded by a time-out.
class CSemaphore {
public:
    explicit CSemaphore(int initialCount = 1, int maximumCount = 1);

    // Takes one count, waiting up to the given time (0: do not wait).
    bool Lock(uint32_t milliseconds);
    // Gives back counts; never beyond the maximum.
    void Unlock(int count = 1);
    int Available() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    int m_count;
    int m_maximum;
};
