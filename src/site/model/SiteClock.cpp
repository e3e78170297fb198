/*
 * Keeps one replaceable clock behind a mutex; a read copies it under the lock and calls it
 * afterwards, so a clock may install another.
 */
#include "site/model/SiteClock.h"

#include <mutex>

namespace {
std::mutex g_clockMutex;
std::function<CDateTime()> g_clock;
} // namespace

CDateTime SiteClockNow()
{
    std::function<CDateTime()> clock;
    {
        std::lock_guard lock(g_clockMutex);
        clock = g_clock;
    }
    return clock ? clock() : CDateTime::GetCurrentTime();
}

void InstallSiteClock(std::function<CDateTime()> clock)
{
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}
