// The simulator's own unit as the demo meets it: a recent week of history,
// alarm, motion and transaction days on it, a drive, a clock that runs on
// from a time set, and the command versions every described unit shares.
#include "support/PollUntil.h"

#include "UnitFixture.h"

#include <algorithm>

namespace {

// Starts the built-in unit before each test and offers helpers that turn "days back" into dates
// and count times within a day. Expected dates are worked out from the machine's clock, because
// the simulated history is laid out relative to today.
class DefaultUnit : public UnitFixture {
protected:
    // A fatal failure inside a helper only leaves that helper. The wrapper passes it on, so SetUp
    // fails and the test body does not run without a unit.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartBuiltInUnit()); }

    // Midnight of the machine's date, days back.
    static CDateTime Day(int back)
    {
        const CDateTime now = CDateTime::GetCurrentTime();
        // A CDateTime counts in days, so subtracting a whole number moves the date and keeps
        // midnight. Day(0) is today.
        return CDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0) - static_cast<double>(back);
    }

    // Every date lies on one of the last seven days.
    static void ExpectInTheLastWeek(const std::vector<CDateTime>& dates, const char* what)
    {
        // An empty list would pass the loop below without a single check, so it is refused first.
        EXPECT_FALSE(dates.empty()) << what;
        for (const CDateTime& date : dates)
            EXPECT_TRUE(date >= Day(7) && date < Day(0)) << what << " " << date.Format("%Y-%m-%d");
    }

    // How many of the times fall on the day.
    static uint32_t OnTheDay(const std::vector<CDateTime>& times, const CDateTime& day)
    {
        // The day is a half-open range: its own midnight counts, the next one does not.
        return static_cast<uint32_t>(std::count_if(
            times.begin(), times.end(), [&](const CDateTime& time) { return time >= day && time < day + 1.0; }));
    }
};

// Checks the list of recorded days first, then samples images near the start, middle and end of
// each past day, and finally asks for a time that has not come yet.
TEST_F(DefaultUnit, EveryDayOfTheLastWeekHoldsImagesFromEightToSix)
{
    std::vector<CDateTime> days;
    ASSERT_TRUE(m_processor.GetHistoryDays(1, 1, 1, days));
    std::vector<CDateTime> expected;
    // Counting down from 7 to 0 gives the dates in rising order, eight in all, since today is
    // listed too.
    for (int back = 7; back >= 0; --back)
        expected.push_back(Day(back));
    EXPECT_EQ(days, expected);

    // One frame a second, on any camera (a few at a time: the sanitizer
    // build encodes them slowly).
    const int cameras[][3] = {{1, 1, 1}, {2, 2, 4}};
    for (int back = 1; back <= 7; ++back)
        for (double hour : {8.0, 12.5, 17.99}) {
            // Odd days back use the second camera and even ones the first, so both are covered
            // without doubling the requests.
            const auto& camera = cameras[back % 2];
            // Hours become fractions of a day; 17.99 h is 17:59:24, just before recording ends at
            // six.
            const CDateTime start = Day(back) + hour / 24;
            CCommandProcessor::SHistoryFile file;
            // Both ends of the range count: images at 0, 1 and 2 seconds make three.
            ASSERT_TRUE(m_processor.GetHistoryImageList(camera[0], camera[1], camera[2], start, 0,
                                                        start + 2 * CDateTime::kSecond, 0, 0, file));
            EXPECT_EQ(file.imageCount, 3u) << back << " days back, " << hour << " h";
        }
    CCommandProcessor::SHistoryFile one;
    ASSERT_TRUE(m_processor.GetHistoryImage(1, 2, 1, Day(3) + 0.5, 400, one));
    EXPECT_EQ(one.imageCount, 1u);
    // Nothing is recorded ahead of the unit's clock.
    const CDateTime later = CDateTime::GetCurrentTime() + 1.0 / 24;
    CCommandProcessor::SHistoryFile none;
    // The return value is left unchecked because only the number of images matters here. The range
    // covers ten seconds that would hold images if they were in the past.
    m_processor.GetHistoryImageList(1, 1, 1, later, 0, later + 9 * CDateTime::kSecond, 0, 0, none);
    EXPECT_EQ(none.imageCount, 0u);
}

// For each kind of event the day list gives a count per date, and the times fetched for one of
// those dates must add up to it. The first date is used for alarms and access control, the last
// for motion.
TEST_F(DefaultUnit, AlarmMotionAndTransactionDaysFallOnTheLastWeek)
{
    std::vector<CDateTime> dates, starts, ends;
    std::vector<uint32_t> counts, values;
    ASSERT_TRUE(m_processor.GetAlarmDays(1, dates, counts));
    ExpectInTheLastWeek(dates, "alarm days");
    ASSERT_TRUE(m_processor.GetAlarmTimesForDay(1, dates.front(), starts, ends));
    EXPECT_EQ(OnTheDay(starts, dates.front()), counts.front());
    ASSERT_TRUE(m_processor.GetMotionDays(1, dates, counts));
    ExpectInTheLastWeek(dates, "motion days");
    // Emptied so that alarm starts cannot be counted as motion starts.
    starts.clear();
    ASSERT_TRUE(m_processor.GetMotionTimesForDay(1, dates.back(), starts, ends));
    EXPECT_EQ(OnTheDay(starts, dates.back()), counts.back());

    ASSERT_TRUE(m_processor.GetRegisterDays(1, dates, counts));
    ExpectInTheLastWeek(dates, "register days");
    EXPECT_EQ(dates.size(), 7u);
    ASSERT_TRUE(m_processor.GetAccessControlDays(1, dates, counts));
    ExpectInTheLastWeek(dates, "access-control days");
    starts.clear();
    ASSERT_TRUE(m_processor.GetAccessControlTimesForDay(1, dates.front(), starts, ends, values));
    EXPECT_EQ(OnTheDay(starts, dates.front()), counts.front());
}

// The set time lies in the past, so a clock that ignored it and kept the machine's time would fail
// the upper bound below.
TEST_F(DefaultUnit, TheClockRunsOnFromATimeSetAndTheDriveAnswers)
{
    const CDateTime set(2025, 1, 2, 3, 4, 5);
    ASSERT_TRUE(m_processor.SetUnitTime(set));
    CDateTime clock;
    // Polls until the clock has moved strictly past the set time, which shows that it runs and
    // does not just return what was stored.
    EXPECT_TRUE(PollUntil([&] { return m_processor.GetUnitTime(true, clock) && clock > set; }))
        << clock.Format("%Y-%m-%d %H:%M:%S");
    EXPECT_LT(clock, set + 10 * CDateTime::kSecond);

    std::vector<uint32_t> drives;
    std::vector<uint64_t> sizes, frees, fourths, entries;
    ASSERT_TRUE(m_processor.GetDriveInfo(drives, sizes, frees, fourths, entries));
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_GT(sizes[0], frees[0]);
    EXPECT_GT(frees[0], 50u);
    EXPECT_GT(entries[0], 20u);
}

// A second simulator is started from an empty description, and its command versions are compared
// with those of the built-in unit.
TEST_F(DefaultUnit, AUnitDescribedWithoutVersionsReportsTheBuiltInOnes)
{
    EXPECT_EQ(m_processor.CheckCompatibility(), CCommandProcessor::ECompatibility::Compatible);
    UnitSim described;
    ASSERT_TRUE(described.Start({"--listen", "127.0.0.2:0", "--unit", WriteUnitFile(m_home.Path(), "{}")}));
    // Port 0 lets the system choose a free port, so the real one can be filled in only after
    // Start. The entry must be in the directory before the processor connects by index.
    m_directory.units.push_back(IUnitDirectory::Endpoint{0x7F000002, described.Port(), true, false});
    m_directory.userName = "username";
    m_directory.password = "quibbler";
    CCommandProcessor processor;
    processor.SetServerIndex(1);
    ASSERT_TRUE(processor.Connect(false, false, false, nullptr));
    EXPECT_EQ(processor.CheckCompatibility(), CCommandProcessor::ECompatibility::Compatible);
    // Runs through every value a one-byte command code can take, so a version missing on one side
    // shows up as well.
    for (uint32_t code = 0; code < 256; ++code)
        EXPECT_EQ(processor.GetCommandVersion(code), m_processor.GetCommandVersion(code)) << std::hex << code;
}

} // namespace
