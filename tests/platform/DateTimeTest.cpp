/*
 * Builds dates from their parts and checks that the same parts come back with the right weekday
 * and day number, and that dates off the calendar leave the object invalid.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

TEST(DateTime, SplitsWhatItWasBuiltFrom)
{
    struct Case {
        int y, mo, d, h, mi, s, dayOfWeek;
    };
    // Weekdays run from 1 for Sunday to 7 for Saturday: 1 January 1970, a Thursday, gives 5.
    for (const Case c : {Case{1899, 12, 30, 0, 0, 0, 7}, Case{2000, 2, 29, 23, 59, 59, 3},
                         Case{2026, 12, 15, 7, 0, 13, 3}, Case{1970, 1, 1, 12, 30, 0, 5}}) {
        CDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(t.IsValid());
        EXPECT_EQ(t.GetYear(), c.y);
        EXPECT_EQ(t.GetMonth(), c.mo);
        EXPECT_EQ(t.GetDay(), c.d);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.mi);
        EXPECT_EQ(t.GetSecond(), c.s);
        EXPECT_EQ(t.GetDayOfWeek(), c.dayOfWeek);
    }
    // Whole days count from midnight on 1899-12-30 and the time is the fraction: 1 + 12/24 = 1.5.
    EXPECT_DOUBLE_EQ(CDateTime(1899, 12, 31, 12, 0, 0).GetDays(), 1.5);
}

TEST(DateTime, ImpossibleDatesAreInvalid)
{
    for (auto [y, mo, d] :
         {std::tuple{2023, 13, 1}, std::tuple{2023, 1, 0}, std::tuple{2023, 2, 29}, std::tuple{2024, 4, 31}}) {
        CDateTime t;
        EXPECT_EQ(t.SetDate(y, mo, d), 1);
        EXPECT_EQ(t.GetStatus(), CDateTime::invalid);
        EXPECT_EQ(t.Format("%Y"), "");
    }
}
