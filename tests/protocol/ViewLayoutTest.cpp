/*
 * Checks with tables of cases how layouts and view command numbers map to camera counts, and how
 * the signed milliseconds between two times are worked out.
 */
#include "protocol/FrameTiming.h"
#include "protocol/ViewLayout.h"

#include "platform/DateTime.h"

#include <gtest/gtest.h>

TEST(ViewLayout, CamerasPerLayout)
{
    struct Case {
        int layout;
        int cameras;
    };
    // CamerasPerLayout takes a layout (0 to 3) or a command number (33102 to 33105) and gives the
    // same counts for both; the neighbours 4, -1 and 33106 fall back to one camera.
    for (const Case c : {Case{0, 1}, Case{1, 4}, Case{2, 9}, Case{3, 12}, Case{4, 1}, Case{-1, 1}, Case{33102, 1},
                         Case{33103, 4}, Case{33104, 9}, Case{33105, 12}, Case{33106, 1}})
        EXPECT_EQ(CamerasPerLayout(c.layout), c.cameras) << c.layout;
}

TEST(ViewLayout, LayoutFromCommand)
{
    struct Case {
        int command;
        int layout;
    };
    for (const Case c :
         {Case{33103, 1}, Case{33104, 2}, Case{33105, 3}, Case{33102, 0}, Case{33106, 0}, Case{1, 0}, Case{0, 0}})
        EXPECT_EQ(LayoutFromCommand(c.command), c.layout) << c.command;
    for (const int command : {kViewCommandFourPanes, kViewCommandNinePanes, kViewCommandTwelvePanes})
        EXPECT_EQ(CamerasPerLayout(LayoutFromCommand(command)), CamerasPerLayout(command));
}

TEST(FrameTiming, MillisecondsBetween)
{
    const CDateTime t(2026, 3, 14, 15, 9, 26);
    struct Case {
        int ms1;
        double seconds;
        int ms2;
        int expected;
    };
    // The expected value is seconds * 1000 + ms2 - ms1: {900, 2, 100} gives 2000 + 100 - 900 =
    // 1200, and {100, -2, 900} gives -2000 + 900 - 100 = -1200.
    for (const Case c : {Case{900, 2, 100, 1200}, Case{0, 0, 0, 0}, Case{100, 0, 900, 800}, Case{500, 1, 500, 1000},
                         Case{100, -2, 900, -1200}, Case{900, -1, 100, -1800}, Case{0, -1, 0, -1000},
                         Case{0, 86400, 0, 86400000}, Case{999, 3600, 0, 3599001}}) {
        const CDateTime t2 = t + c.seconds * CDateTime::kSecond;
        EXPECT_EQ(MillisecondsBetween(t, c.ms1, t2, c.ms2), c.expected) << c.seconds << "s";
    }
    // Across midnight, built from separate dates rather than by adding.
    EXPECT_EQ(MillisecondsBetween(CDateTime(2025, 12, 31, 23, 59, 59), 0, CDateTime(2026, 1, 1, 0, 0, 1), 250), 2250);
    EXPECT_EQ(MillisecondsBetween(CDateTime(2026, 1, 1, 0, 0, 1), 250, CDateTime(2025, 12, 31, 23, 59, 59), 0), -2250);
}
