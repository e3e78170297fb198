#include "protocol/FrameTiming.h"

#include "platform/DateTime.h"

#include <cmath>

int MillisecondsBetween(const CDateTime& t1, int ms1, const CDateTime& t2, int ms2)
{
    // Both stamps hold whole seconds, so the day difference is rounded to the
    // nearest second: truncating it would lose a second to rounding error,
    // the more so for an earlier second stamp.
    const long long seconds = std::llround((t2 - t1) * 86400.0);
    return static_cast<int>(seconds * 1000 + ms2 - ms1);
}
