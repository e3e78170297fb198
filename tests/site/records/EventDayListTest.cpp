// The day-list merge and the on-demand fetch that the motion, alarm and
// police records share, with a fetch of the test's own.
#include "RecordFakes.h"

#include "site/records/EventDay.h"
#include "site/records/EventDayList.h"
#include "support/TestTimes.h"

#include <gtest/gtest.h>

namespace {

using Times = std::vector<CDateTime>;

class TestDays : public CEventDayList<SEventDay> {
public:
    using CEventDayList::DayFetch;
    using CEventDayList::FetchDay;
    using CEventDayList::MergeDays;

    int Count(int index) const
    {
        int count = -1;
        ReadDay(index, [&](const SEventDay& day) {
            count = day.count;
            return true;
        });
        return count;
    }
    size_t Events(int index) const
    {
        size_t events = 0;
        ReadDay(index, [&](const SEventDay& day) {
            events = day.starts.size();
            return true;
        });
        return events;
    }
};

// A fetch that hands out the given events, or fails after putting them in.
TestDays::DayFetch Fetch(int& calls, Times events, bool ok = true)
{
    return [&calls, events, ok](const CDateTime& day, SEventDay& fetched) {
        ++calls;
        for (const CDateTime& e : events)
            if (day == CDateTime(e.GetYear(), e.GetMonth(), e.GetDay(), 0, 0, 0)) {
                fetched.starts.push_back(e);
                fetched.ends.push_back(e + 60 * CDateTime::kSecond);
            }
        return ok;
    };
}

} // namespace

TEST(EventDayList, DatesMergeInOrderAndAChangedCountDropsTheEvents)
{
    TestDays days;
    Times dates;
    EXPECT_TRUE(days.GetDays(dates));
    EXPECT_TRUE(dates.empty());
    EXPECT_FALSE(days.HasDays());

    days.MergeDays({At(2, 0), At(4, 0)}, {2, 1});
    int calls = 0;
    ASSERT_TRUE(days.FetchDay(0, nullptr, false, "wait", Fetch(calls, {At(2, 8), At(2, 9)})));
    ASSERT_TRUE(days.FetchDay(1, nullptr, false, "wait", Fetch(calls, {At(4, 8)})));

    // Day 2 keeps its count and events, day 4 changes count, 1 and 3 are new,
    // and a date no longer reported stays.
    days.MergeDays({At(1, 0), At(2, 0), At(3, 0), At(4, 0)}, {7, 2, 1, 5});
    EXPECT_TRUE(days.GetDays(dates));
    EXPECT_EQ(dates, (Times{At(1, 0), At(2, 0), At(3, 0), At(4, 0)}));
    EXPECT_EQ(days.Events(1), 2u);
    EXPECT_EQ(days.Count(3), 5);
    EXPECT_EQ(days.Events(3), 0u);
    days.MergeDays({At(5, 0)}, {1});
    EXPECT_EQ(days.FindDay(At(4, 14, 35)), 3);
    EXPECT_EQ(days.FindDay(At(6, 0)), -1);
    CDateTime invalid;
    invalid.SetStatus(CDateTime::invalid);
    EXPECT_EQ(days.FindDay(invalid), -1);
    EXPECT_TRUE(days.HasDays());
}

TEST(EventDayList, AFetchCountsWhatCameAndAFailureKeepsTheCount)
{
    FakeScreens screens;
    TestDays days;
    days.MergeDays({At(2, 0)}, {5});
    int calls = 0;
    EXPECT_FALSE(days.FetchDay(1, nullptr, false, "wait", Fetch(calls, {})));
    EXPECT_FALSE(days.FetchDay(-1, nullptr, false, "wait", Fetch(calls, {})));
    EXPECT_EQ(calls, 0);

    // Five reported, three sent: the count becomes three, and the next call
    // without force asks nothing.
    const Times three = {At(2, 8), At(2, 9), At(2, 10)};
    EXPECT_TRUE(days.FetchDay(0, SomeWindow(), false, "Loading", Fetch(calls, three)));
    EXPECT_EQ(days.Count(0), 3);
    ASSERT_EQ(screens.waits.size(), 1u);
    EXPECT_EQ(screens.waits[0].parent, SomeWindow());
    EXPECT_EQ(screens.waits[0].text, "Loading");
    EXPECT_EQ(screens.waits[0].caption, "Please Wait");
    EXPECT_EQ(screens.open, 0);
    EXPECT_TRUE(days.FetchDay(0, nullptr, false, "Loading", Fetch(calls, three)));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(screens.waits.size(), 1u);

    // Forced, failing: the count stays, the events are gone, and the next
    // call asks again; the dialog was closed either way.
    EXPECT_FALSE(days.FetchDay(0, nullptr, true, "Loading", Fetch(calls, three, false)));
    EXPECT_EQ(days.Count(0), 3);
    EXPECT_EQ(days.Events(0), 0u);
    EXPECT_EQ(screens.open, 0);
    EXPECT_TRUE(days.FetchDay(0, nullptr, false, "Loading", Fetch(calls, three)));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(days.Events(0), 3u);
}
