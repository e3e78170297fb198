#pragma once

#include <cstdint>

// Millisecond tick count from a monotonic clock. It wraps like a 32-bit
// counter, so elapsed times are computed as unsigned differences.
uint32_t GetTickCount();

// Milliseconds elapsed since a tick taken with GetTickCount.
uint32_t TicksSince(uint32_t start);

void Sleep(uint32_t milliseconds);
