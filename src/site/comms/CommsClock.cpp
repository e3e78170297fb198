/*
 * Takes time and sleep directly from the platform's tick functions.
 */
#include "site/comms/CommsClock.h"

#include "platform/Tick.h"

uint32_t CSystemClock::Now()
{
    return GetTickCount();
}

void CSystemClock::Sleep(uint32_t milliseconds)
{
    ::Sleep(milliseconds);
}
