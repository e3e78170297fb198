#pragma once

#include <cstdint>

// SIGTERM and SIGINT ask every loop of the program to wind down, and so does
// the end of the process that started it; waits are short slices that look
// at the flag.
void InstallStopHandlers();
bool StopRequested();
// Sleeps the time, or less when a stop is asked for; false after a stop.
bool SleepUnlessStopped(uint32_t milliseconds);

// The slice every blocking wait of the program is cut into.
constexpr uint32_t kWaitSliceMs = 50;
