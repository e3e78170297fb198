// Alarm and motion days and events against the simulated unit.
#include "UnitFixture.h"
#include "support/TestTimes.h"

namespace {

using UnitEvents = UnitFixture;

} // namespace

TEST_F(UnitEvents, DaysOfEveryFrameAreReadAndMerged)
{
    // The second of March comes twice and out of order, with counts 4 and 1. The reader must sort
    // the days and add the counts, giving 3 for the first and 5 for the second.
    StartUnit(R"("replyFrames": 3, "motionDays": {"2": [["2024-03-02", 4], ["2024-03-01", 3], ["2024-03-02", 1]]},
                 "alarmDays": {"1": [["2024-03-05", 2]]})");
    std::vector<CDateTime> dates;
    std::vector<uint32_t> counts;
    ASSERT_TRUE(m_processor.GetMotionDays(2, dates, counts));
    EXPECT_EQ(dates, (std::vector<CDateTime>{At(1, 0, 0), At(2, 0, 0)}));
    EXPECT_EQ(counts, (std::vector<uint32_t>{3, 5}));
    // The frames of the last reply did not stay behind for this one.
    ASSERT_TRUE(m_processor.GetAlarmDays(1, dates, counts));
    EXPECT_EQ(dates, (std::vector<CDateTime>{At(5, 0, 0)}));
}

TEST_F(UnitEvents, StatusFourEndsAlarmDaysAtOnceButNotMotionDays)
{
    // Only the motion request has a canned reply. The alarm request asks for 7, which the
    // description does not mention, and the simulator answers that by itself.
    StartUnit(R"("rawReplies": {"60": ["6004"]})");
    std::vector<CDateTime> dates = {At(1, 0, 0)};
    std::vector<uint32_t> counts = {1};
    EXPECT_FALSE(m_processor.GetAlarmDays(7, dates, counts));
    EXPECT_TRUE(dates.empty());
    EXPECT_EQ(Requests("56").size(), 1u);
    EXPECT_FALSE(m_processor.GetMotionDays(1, dates, counts));
    // The same status is treated as a failed attempt here, so the request goes out three times
    // before the call gives up.
    EXPECT_EQ(Requests("60").size(), 3u);
}

TEST_F(UnitEvents, DaysWithALyingCountFail)
{
    StartUnit(R"("rawReplies": {"56": ["56000000502024030100"]})");
    std::vector<CDateTime> dates;
    std::vector<uint32_t> counts;
    // The vectors are passed in empty, so this checks that no partly read day is handed out along
    // with the failure.
    EXPECT_FALSE(m_processor.GetAlarmDays(1, dates, counts));
    EXPECT_TRUE(dates.empty());
    EXPECT_TRUE(counts.empty());
}

TEST_F(UnitEvents, EventsOfADayAreMergedInStartOrder)
{
    StartUnit(R"("replyFrames": 2, "motionEvents": {"3": [
        ["2024-03-01 12:00:00", "2024-03-01 12:01:00"], ["2024-03-01 09:00:00", "2024-03-01 09:02:00"],
        ["2024-03-02 08:00:00", "2024-03-02 08:01:00"], ["2024-03-01 10:00:00", "2024-03-01 10:03:00"]]})");
    // The lists already hold an event at 11:00. The call adds to them and sorts the whole, unlike
    // the day lists above, which are replaced.
    std::vector<CDateTime> starts = {At(1, 11, 0)}, ends = {At(1, 11, 30)};
    ASSERT_TRUE(m_processor.GetMotionTimesForDay(3, At(1, 0, 0), starts, ends));
    EXPECT_EQ(starts, (std::vector<CDateTime>{At(1, 9, 0), At(1, 10, 0), At(1, 11, 0), At(1, 12, 0)}));
    // The end times must move together with their starts: index 1 is the 10:00 event, which
    // arrived last.
    EXPECT_EQ(ends[1], At(1, 10, 3));
    // The code, then 3 as 03, then the day as the digits 20240301.
    EXPECT_EQ(RequestBytes("61"), "6103202403"
                                  "01");
}

TEST_F(UnitEvents, AFailedEventRequestLeavesTheListsAlone)
{
    StartUnit(R"("rawReplies": {"57": ["5708000001", "570000000220240301"]})");
    // A failure must not cost the caller events gathered earlier, so this one entry has to
    // survive. The day requests do the opposite and clear their lists.
    std::vector<CDateTime> starts = {At(1, 11, 0)}, ends = {At(1, 11, 30)};
    EXPECT_FALSE(m_processor.GetAlarmTimesForDay(1, At(1, 0, 0), starts, ends));
    EXPECT_EQ(starts, (std::vector<CDateTime>{At(1, 11, 0)}));
    EXPECT_EQ(ends.size(), 1u);
}
