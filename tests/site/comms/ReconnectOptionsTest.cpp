// The command line's reconnect options, as the connection manager and the
// unattended session read them.
#include "site/comms/ReconnectOptions.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Seconds times 1000 gives the wait: 2147483 becomes 2147483000, but 2147484 would pass INT_MAX
// and is held there. The negative numbers give 60000. Numbers too long for an int are clamped to
// INT_MAX or INT_MIN instead of wrapping. Text without a number still counts as given, with 0
// seconds, unlike an empty option.
TEST(ReconnectOptionsTest, ReconnectTimeGivesTheManagersWait)
{
    struct Case {
        const char* option;
        bool given;
        int seconds;
        uint32_t delay;
    };
    for (const Case& c : {
             Case{"", false, 0, 0},
             Case{"5", true, 5, 5000},
             Case{" \t7s", true, 7, 7000}, // blanks before, text after the number
             Case{"0", true, 0, 0},
             Case{"abc", true, 0, 0},
             Case{"-2", true, -2, 60000},
             Case{"2147483", true, 2147483, 2147483000u},
             Case{"2147484", true, 2147484, uint32_t(INT_MAX)},
             Case{"99999999999999999999", true, INT_MAX, uint32_t(INT_MAX)},
             Case{"-99999999999999999999", true, INT_MIN, 60000},
         }) {
        SCOPED_TRACE(c.option);
        const SReconnectTime time = ParseReconnectTime(c.option);
        EXPECT_EQ(time.given, c.given);
        EXPECT_EQ(time.seconds, c.seconds);
        EXPECT_EQ(time.ManagerDelayMs(), c.delay);
    }
}

TEST(ReconnectOptionsTest, ReconnectAsksForANumberOtherThanZero)
{
    struct Case {
        const char* option;
        bool reconnect;
    };
    // Text without a number reads as 0 and means no, while -1 means yes. A number too long for an
    // int must not turn into 0.
    for (const Case& c : {Case{"", false}, Case{"0", false}, Case{"no", false}, Case{" 00", false}, Case{"1", true},
                          Case{"-1", true}, Case{" 3x", true}, Case{"99999999999", true}}) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(ParseReconnect(c.option), c.reconnect);
    }
}

} // namespace
