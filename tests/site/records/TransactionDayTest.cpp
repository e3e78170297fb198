// The merge of the newest transactions with their positions, the text
// splitting and the minimum duration, without a unit.
#include "site/records/TransactionDay.h"
#include "support/TestTimes.h"

#include <gtest/gtest.h>

namespace {

using DayTimes = std::vector<CDateTime>;
using DayPositions = std::vector<uint32_t>;

SDaysTimes Day(int day, const DayTimes& starts)
{
    SDaysTimes record;
    record.day = At(day, 0);
    for (const CDateTime& start : starts)
        record.Insert(start, start + 60 * CDateTime::kSecond, 0);
    return record;
}

DayTimes Starts(const SDaysTimes& day)
{
    return day.starts;
}

} // namespace

TEST(TransactionMerge, IntoAnEmptyListAndOntoTheNewestDay)
{
    std::vector<SDaysTimes> days;
    DayPositions positions = {77};
    EXPECT_EQ(MergeNewTransactions(days, {At(1, 8), At(1, 9), At(2, 7)}, {At(1, 8, 1), At(1, 9, 1), At(2, 7, 1)},
                                   {1, 2, 3}, positions),
              3);
    EXPECT_EQ(positions, (DayPositions{0, 1, 65536}));
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[1].day, At(2, 0));
    EXPECT_EQ(days[0].values, (std::vector<uint32_t>{1, 2}));

    // Nothing new: no position; the same again: passed over.
    EXPECT_EQ(MergeNewTransactions(days, {}, {}, {}, positions), 0);
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(MergeNewTransactions(days, {At(2, 7)}, {At(2, 7, 1)}, {3}, positions), 0);
    EXPECT_EQ(days[1].starts.size(), 1u);
}

TEST(TransactionMerge, NewDaysGoBetweenAndBeforeKnownDaysAndMoveTheListedPositions)
{
    // Days 1 and 5 known; a day-5 transaction, then one of a new day 3
    // (which moves day 5 and its listed entry), then one of a new day 0 at
    // the front, then one within day 1 before its known one.
    std::vector<SDaysTimes> days = {Day(1, {At(1, 10)}), Day(5, {At(5, 10)})};
    DayPositions positions;
    EXPECT_EQ(MergeNewTransactions(days, {At(5, 11), At(3, 9), CDateTime(2024, 2, 29, 23, 0, 0), At(1, 9)},
                                   {At(5, 12), At(3, 10), CDateTime(2024, 2, 29, 23, 1, 0), At(1, 9, 30)},
                                   {7, 8, 9, 10}, positions),
              4);
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[0].day, CDateTime(2024, 2, 29, 0, 0, 0));
    EXPECT_EQ(days[2].day, At(3, 0));
    EXPECT_EQ(Starts(days[1]), (DayTimes{At(1, 9), At(1, 10)}));
    EXPECT_EQ(Starts(days[3]), (DayTimes{At(5, 10), At(5, 11)}));
    // Where each stands now: day 29 Feb index 0, day 1 index 0, day 3 index
    // 0, day 5 index 1.
    EXPECT_EQ(positions, (DayPositions{0, 65536, 2 * 65536, 3 * 65536 + 1}));
    EXPECT_EQ(days[1].ends[0], At(1, 9, 30));
    EXPECT_EQ(days[1].values, (std::vector<uint32_t>{10, 0}));
}

TEST(TransactionMerge, ATransactionWithinADayMovesTheListedOnesBehindIt)
{
    std::vector<SDaysTimes> days = {Day(1, {At(1, 8)})};
    DayPositions positions;
    EXPECT_EQ(MergeNewTransactions(days, {At(1, 12), At(1, 10), At(1, 9)}, {}, {}, positions), 3);
    EXPECT_EQ(Starts(days[0]), (DayTimes{At(1, 8), At(1, 9), At(1, 10), At(1, 12)}));
    EXPECT_EQ(positions, (DayPositions{1, 2, 3}));
    // An end that did not come is the start.
    EXPECT_EQ(days[0].ends[3], At(1, 12));
}

TEST(TransactionText, SplitsAtLineFeeds)
{
    using TextLines = std::vector<std::string>;
    const struct {
        std::string text;
        TextLines lines;
    } cases[] = {
        {"a\nb\n\n", {"a", "b"}}, {"one line", {"one line"}}, {"", {}}, {"\n\n", {}}, {"a\r\n\nb", {"a\r", "", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTransactionText(c.text), c.lines) << c.text;
}

TEST(TransactionText, EndsAreWidenedToTheMinimumDuration)
{
    const struct {
        CDateTime end;
        int minimum;
        CDateTime shown;
    } cases[] = {
        {At(1, 10, 0, 5), 15, At(1, 10, 0, 15)},  {At(1, 10, 0, 20), 15, At(1, 10, 0, 20)},
        {At(1, 10, 0, 15), 15, At(1, 10, 0, 15)}, {At(1, 9, 59, 0), 15, At(1, 10, 0, 15)},
        {At(1, 10, 0, 0), 1, At(1, 10, 0, 1)},    {At(1, 10, 0, 2), 1, At(1, 10, 0, 2)},
    };
    for (const auto& c : cases) {
        const CDateTime shown = WidenedEnd(At(1, 10), c.end, c.minimum);
        EXPECT_EQ(shown.Format("%H:%M:%S"), c.shown.Format("%H:%M:%S")) << c.end.Format("%H:%M:%S");
        // Exactly that second: a frame taken at the widened end lies within it.
        EXPECT_EQ(shown, c.shown) << c.end.Format("%H:%M:%S");
    }
}
