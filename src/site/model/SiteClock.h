#pragma once

#include "platform/DateTime.h"

#include <functional>

// The clock the site model reads the current (PC) time from: the machine's
// local time, unless a test installs its own. An empty function restores the
// machine's clock.
CDateTime SiteClockNow();
void InstallSiteClock(std::function<CDateTime()> clock);
