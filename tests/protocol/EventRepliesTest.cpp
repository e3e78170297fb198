// Day and event record readers of the alarm and motion commands.
#include "protocol/CommandProcessor.h"
#include "protocol/EventRecords.h"

#include "ReplyBytes.h"
#include "support/TestTimes.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

namespace {

// Builds a day-count reply for days in March 2024: five bytes of header, then six per record (year
// 2, month 1, day 1, count 2). extraCount raises the stated number of records without adding any.
Bytes DayCounts(uint8_t status, std::vector<std::pair<int, int>> days, int extraCount = 0)
{
    return Frame(0x60, status, [&](CFieldWriter& w) {
        w.WriteByte(0);
        w.WriteBcd(4, days.size() + static_cast<size_t>(extraCount));
        for (auto [day, count] : days)
            w.WriteBcd(4, 2024), w.WriteBcd(2, 3), w.WriteBcd(2, static_cast<uint64_t>(day)),
                w.WriteBcd(4, static_cast<uint64_t>(count));
    });
}

// Builds an event reply with the same five-byte header and 14 bytes per record, a start and an end
// of seven bytes each.
Bytes Events(std::vector<std::pair<CDateTime, CDateTime>> events)
{
    return Frame(0x61, 0, [&](CFieldWriter& w) {
        w.WriteByte(0);
        w.WriteBcd(4, events.size());
        for (auto& [start, end] : events)
            w.WriteDateTime(start), w.WriteDateTime(end);
    });
}

} // namespace

// Day 2 arrives twice, before and after day 1. The parser sorts the dates and adds up the repeated
// one, 4 + 5 = 9.
TEST(EventReplies, DayCountsAreOrderedAndSummedPerDate)
{
    const Bytes reply = DayCounts(0, {{2, 4}, {1, 3}, {2, 5}});
    std::vector<CDateTime> dates;
    std::vector<uint32_t> counts;
    ASSERT_TRUE(CCommandProcessor::ParseDayCountsReply(reply.data(), Length(reply), dates, counts));
    EXPECT_EQ(dates, (std::vector<CDateTime>{At(1, 0), At(2, 0)}));
    EXPECT_EQ(counts, (std::vector<uint32_t>{3, 9}));

    // Offset 5 is the first record; with five of its six bytes the reader reports 0 bytes used.
    EXPECT_EQ(ParseDayCountRecord(reply.data() + 5, 5, dates, counts), 0u);
    // A count larger than the records, or a record cut short.
    const Bytes lying = DayCounts(0, {{1, 1}}, 1000);
    // The header claims 1001 records and only one follows, so the count must not be believed.
    EXPECT_FALSE(CCommandProcessor::ParseDayCountsReply(lying.data(), Length(lying), dates, counts));
    EXPECT_FALSE(CCommandProcessor::ParseDayCountsReply(reply.data(), Length(reply) - 1, dates, counts));
}

TEST(EventReplies, EventsComeInStartOrderAndEqualStartsKeepTheirArrival)
{
    const Bytes reply = Events({{At(1, 9, 0), At(1, 9, 5)}, {At(1, 8, 0), At(1, 8, 1)}});
    std::vector<CDateTime> starts, ends;
    ASSERT_TRUE(CCommandProcessor::ParseEventTimesReply(reply.data(), Length(reply), starts, ends));
    EXPECT_EQ(starts, (std::vector<CDateTime>{At(1, 8, 0), At(1, 9, 0)}));
    // The ends are moved together with their starts, so index i still describes one event in both
    // lists.
    EXPECT_EQ(ends, (std::vector<CDateTime>{At(1, 8, 1), At(1, 9, 5)}));

    int position = 5;
    // 13 bytes are one short of a record. Nothing is consumed, and position is set to -1 because
    // no event was inserted.
    EXPECT_EQ(ParseEventTimeRecord(reply.data() + 5, 13, starts, ends, position), 0u);
    EXPECT_EQ(position, -1);

    // e1 and e2 of equal start, read and merged into a list that holds an
    // event with that start, go before it in the order they arrived.
    const Bytes equal = Events({{At(1, 10, 0), At(1, 10, 1)}, {At(1, 10, 0), At(1, 10, 2)}});
    std::vector<CDateTime> newStarts, newEnds;
    ASSERT_TRUE(CCommandProcessor::ParseEventTimesReply(equal.data(), Length(equal), newStarts, newEnds));
    std::vector<CDateTime> held = {At(1, 10, 0)}, heldEnds = {At(1, 10, 9)};
    CCommandProcessor::MergeEventTimes(newStarts, newEnds, held, heldEnds);
    // The held event, ending at 10:09, comes last even though all three start at 10:00.
    EXPECT_EQ(heldEnds, (std::vector<CDateTime>{At(1, 10, 1), At(1, 10, 2), At(1, 10, 9)}));
    std::vector<CDateTime> empty, emptyEnds;
    CCommandProcessor::MergeEventTimes(newStarts, newEnds, empty, emptyEnds);
    EXPECT_EQ(emptyEnds, (std::vector<CDateTime>{At(1, 10, 1), At(1, 10, 2)}));
}
