#pragma once

#include <chrono>
#include <thread>

// The display-free tests' way to wait for another thread: checks the
// condition every few milliseconds until it holds; false when it still does
// not after the time-out. (Screen tests use WaitUntil, which also handles
// the interface's events.)
template <typename Condition>
bool PollUntil(Condition condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
