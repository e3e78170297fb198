// Motion and alarm day lists against the simulated unit.
#include "RecordUnit.h"

#include "site/records/MotionData.h"
#include "site/model/TimeData.h"

namespace {

using ListTimes = std::vector<CDateTime>;

// Camera 2 reports five events on 1 March but has three; input 1 has
// alarms on 5 March.
const char* kUnit = R"("motionDays": {"2": [["2024-03-01", 5], ["2024-03-03", 1]]},
    "motionEvents": {"2": [["2024-03-01 12:00:00", "2024-03-01 12:01:00"],
                           ["2024-03-01 09:00:00", "2024-03-01 09:02:00"],
                           ["2024-03-01 10:00:00", "2024-03-01 10:03:00"],
                           ["2024-03-03 08:00:00", "2024-03-03 08:01:00"]]},
    "alarmDays": {"1": [["2024-03-05", 1]]},
    "alarmEvents": {"1": [["2024-03-05 07:00:00", "2024-03-05 07:00:30"]]})";

// Starts the simulated unit with the script above before each test. Asked counts the log lines in
// which the unit received a command code, so a test can tell a list answered from memory from one
// that was fetched again.
class EventTimes : public RecordUnit {
protected:
    void SetUp() override { Start(kUnit); }
    size_t Asked(const std::string& code) const { return Log("RX 1 " + code).size(); }
};

} // namespace

TEST_F(EventTimes, NumbersOutsideTheirRangeAskNothing)
{
    CMotionData motion(0);
    EXPECT_FALSE(motion.SetCamera(0));
    EXPECT_FALSE(motion.SetCamera(7));
    EXPECT_EQ(motion.GetCamera(), -1);
    EXPECT_FALSE(motion.IsEnabled());
    CTimeData alarms(0, CTimeData::kAlarmMode);
    EXPECT_FALSE(alarms.SetNumber(9));
    CTimeData cameras(0, CTimeData::kMotionMode);
    EXPECT_FALSE(cameras.SetNumber(7));
    // Number 1 is accepted in alarm mode further down, so it is the mode that is refused here.
    CTimeData other(0, 2);
    EXPECT_FALSE(other.SetNumber(1));
    // The sum is zero only if neither command was sent.
    EXPECT_EQ(Asked("60") + Asked("56"), 0u);
    EXPECT_FALSE(other.HasDays());

    // Without the site model's client nothing loads.
    CMotionData elsewhere(1);
    EXPECT_FALSE(elsewhere.SetCamera(2));
}

TEST_F(EventTimes, DaysEventsFetchedOnceUnlessForced)
{
    CMotionData motion(0);
    ASSERT_TRUE(motion.SetCamera(2));
    EXPECT_TRUE(motion.IsEnabled());
    ListTimes dates;
    motion.GetDays(dates);
    EXPECT_EQ(dates, (ListTimes{At(1, 0), At(3, 0)}));
    // The time of day is ignored: 14:35 on 1 March finds the entry dated midnight.
    EXPECT_EQ(motion.FindDay(At(1, 14, 35)), 0);

    // The stale entry shows that a day not loaded yet succeeds and empties the list, rather than
    // leaving it alone.
    ListTimes starts = {At(9, 0)}, ends;
    EXPECT_TRUE(motion.GetDayTimes(0, starts, ends));
    EXPECT_TRUE(starts.empty());
    ASSERT_TRUE(motion.LoadDayTimes(0, SomeWindow(), false));
    ASSERT_EQ(m_screens.waits.size(), 1u);
    EXPECT_EQ(m_screens.waits[0].text, "Loading Motion Times for selected day.\r\nPlease Wait...");
    EXPECT_EQ(m_screens.waits[0].caption, "Please Wait");
    EXPECT_EQ(m_screens.open, 0);
    ASSERT_TRUE(motion.GetDayTimes(0, starts, ends));
    // The script holds the 12:00 event first, yet the starts come out in time order. The end
    // checked next shows that ends move together with their starts: 10:00 still goes with 10:03.
    EXPECT_EQ(starts, (ListTimes{At(1, 9), At(1, 10), At(1, 12)}));
    EXPECT_EQ(ends[1], At(1, 10, 3));

    // Reported five, received three: the count is three, so it is loaded.
    EXPECT_TRUE(motion.LoadDayTimes(0, nullptr, false));
    EXPECT_EQ(Asked("61"), 1u);
    EXPECT_TRUE(motion.LoadDayTimes(0, nullptr, true));
    EXPECT_EQ(Asked("61"), 2u);

    CDateTime start, end;
    EXPECT_TRUE(motion.GetEvent(0, 2, start, end));
    EXPECT_EQ(start, At(1, 12));
    // Day 0 has indexes 0 to 2. A refused GetEvent leaves its outputs alone, so start still holds
    // 12:00 from the call before.
    EXPECT_FALSE(motion.GetEvent(0, 3, start, end));
    EXPECT_EQ(start, At(1, 12));
    EXPECT_FALSE(motion.GetEvent(2, 0, start, end));
    EXPECT_FALSE(motion.LoadDayTimes(2, nullptr, true));
    // Unlike GetEvent, a refused GetDayTimes empties the lists it was given.
    EXPECT_FALSE(motion.GetDayTimes(2, starts, ends));
    EXPECT_TRUE(starts.empty());

    // Dates loaded again: the day whose reported count (5) differs from
    // the fetched one (3) drops its events.
    ASSERT_TRUE(motion.LoadDays());
    EXPECT_TRUE(motion.GetDayTimes(0, starts, ends));
    EXPECT_TRUE(starts.empty());
}

TEST_F(EventTimes, AlarmListsUseTheAlarmCommands)
{
    CTimeData alarms(0, CTimeData::kAlarmMode);
    ASSERT_TRUE(alarms.SetNumber(1));
    EXPECT_EQ(alarms.GetNumber(), 1);
    ASSERT_TRUE(alarms.HasDays());
    ASSERT_TRUE(alarms.LoadDayTimes(0, nullptr, false));
    EXPECT_EQ(m_screens.waits.back().text, "Loading Alarm Times for selected day.\r\nPlease Wait...");
    CDateTime start, end;
    ASSERT_TRUE(alarms.GetEvent(0, 0, start, end));
    EXPECT_EQ(end, At(5, 7, 0, 30));
    EXPECT_EQ(Asked("57"), 1u);
    EXPECT_EQ(Asked("61"), 0u);

    // An input the unit does not have.
    CTimeData missing(0, CTimeData::kAlarmMode);
    EXPECT_FALSE(missing.SetNumber(3));
    CTimeData cameraTwo(0, CTimeData::kMotionMode);
    ASSERT_TRUE(cameraTwo.SetNumber(2));
    // The alarm lists above sent no 60, so the one request is the motion list's.
    EXPECT_EQ(Asked("60"), 1u);

    // A failed fetch keeps the count: the next call asks again.
    m_sim.Stop();
    EXPECT_FALSE(cameraTwo.LoadDayTimes(1, nullptr, false));
    // The second call must fail too: had the first one marked the day as loaded, this would return
    // true without asking.
    EXPECT_FALSE(cameraTwo.LoadDayTimes(1, nullptr, false));
}
