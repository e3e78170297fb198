#include "platform/Timeouts.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The percentage is read once, on first use, so it is set before any test.
const bool g_percentSet = setenv("KELMVIEW_TIMEOUT_PERCENT", "10", 1) == 0;

} // namespace

TEST(Timeouts, ScaledByThePercentageButNeverBelowTheFloor)
{
    ASSERT_TRUE(g_percentSet);
    struct Case {
        uint32_t milliseconds, scaled;
    };
    // 400 ms is the floor; a shorter wait keeps its own length.
    for (const Case c : {Case{30000, 3000}, Case{5000, 500}, Case{3000, 400}, Case{1000, 400}, Case{400, 400},
                         Case{150, 150}, Case{5, 5}, Case{0, 0}, Case{UINT32_MAX, 429496729}})
        EXPECT_EQ(ScaledTimeout(c.milliseconds), c.scaled) << c.milliseconds;
}
