/*
 * Supplies a wrapping millisecond tick, elapsed time and sleep from the standard library.
 */
#include "platform/Tick.h"

#include <chrono>
#include <thread>

uint32_t GetTickCount()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t TicksSince(uint32_t start)
{
    // From 0xFFFFFFF0 to 0x10 gives 32 across the wrap.
    return GetTickCount() - start;
}

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
