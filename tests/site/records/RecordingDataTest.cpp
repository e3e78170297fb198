// Sorted insertion and look-ups of the recording records and trigger lists.
#include "site/records/AlarmRecordData.h"
#include "site/records/HistoryRecordData.h"
#include "site/records/TimedRecordingData.h"
#include "site/records/TriggerData.h"

#include <gtest/gtest.h>

TEST(HistoryRecordData, TimedRecordsOrderByDayThenStart)
{
    CHistoryRecordData data;
    EXPECT_EQ(data.AddTimedRecordFields(2, 8, 0, 9, 0, {1}), 0);
    EXPECT_EQ(data.AddTimedRecordFields(1, 9, 0, 10, 0, {2}), 0);
    // Adding returns the index of the new record: day 2 at 07:00 goes after day 1 and before day 2
    // at 08:00, hence 1.
    EXPECT_EQ(data.AddTimedRecordFields(2, 7, 0, 8, 0, {3}), 1);
    int day = -1;
    CDateTimeSpan start, end;
    // Filled beforehand to show that the old cameras are replaced, not added to.
    std::vector<uint32_t> cameras = {9, 9};
    ASSERT_TRUE(data.GetTimedRecord(2, day, start, end, cameras));
    EXPECT_EQ(day, 2);
    EXPECT_EQ(start, CDateTimeSpan(0, 8, 0, 0));
    EXPECT_EQ(cameras, (std::vector<uint32_t>{1}));
    EXPECT_FALSE(data.GetTimedRecord(3, day, start, end, cameras));
    EXPECT_FALSE(data.GetTimedRecord(-1, day, start, end, cameras));
    // The failed look-ups left the day as it was.
    EXPECT_EQ(day, 2);

    // Equal keys keep the order they were added in.
    EXPECT_EQ(data.AddTriggeredRecordFields(1, 3, 1, 0, 10, 0, 1, 0, 0, 5, {1}), 0);
    // Only the first two values form the key. The third is lower than in the record before, yet
    // this one is still placed after it.
    EXPECT_EQ(data.AddTriggeredRecordFields(1, 3, 0, 0, 20, 0, 1, 0, 0, 5, {2}), 1);
    EXPECT_EQ(data.AddTriggeredRecordFields(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, {3}), 0);
    EXPECT_EQ(data.TriggeredRecords()[2].cameras, (std::vector<uint32_t>{2}));
    data.RemoveAll();
    EXPECT_TRUE(data.TimedRecords().empty());
    EXPECT_TRUE(data.TriggeredRecords().empty());
}

TEST(AlarmRecordData, RecordsOrderByCardThenInput)
{
    CAlarmRecordData data;
    data.AddRecordFields(true, "b", 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {1});
    data.AddRecordFields(true, "a", 1, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {1});
    // Card 1, input 5 is already taken by "a", so the equal key goes behind it at 1 and "b" moves
    // to 2. The differing numbers would reveal swapped fields: 1 and 2 become the pre-store time,
    // 6, 7 and 8 the maximum time.
    EXPECT_EQ(data.AddRecordFields(false, "c", 1, 5, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 4, {0}), 1);
    SAlarmRecord record;
    ASSERT_TRUE(data.GetRecord(1, record));
    EXPECT_EQ(record.name, "c");
    EXPECT_EQ(record.preStore, CDateTimeSpan(0, 0, 1, 2));
    EXPECT_EQ(record.maximumTime, CDateTimeSpan(0, 6, 7, 8));
    EXPECT_EQ(record.videoOutCamera, 4);
    EXPECT_FALSE(data.GetRecord(3, record));
    EXPECT_FALSE(data.GetRecord(-1, record));
    EXPECT_EQ(record.name, "c");
}

TEST(TimedRecordingData, OrderCopyAndDelete)
{
    CTimedRecordingData data;
    const CDateTime base(2024, 1, 1, 0, 0, 0);
    // Dates count in days, so an hour is 1/24: at(12) is base plus 0.5.
    auto at = [&](int hour) { return base + hour / 24.0; };
    data.AddRecord(2, at(10), at(11), true, false, false, false);
    data.AddRecord(1, at(12), at(13), false, true, false, false);
    data.AddRecord(2, at(8), at(9), false, false, true, false);
    // The list holds day 1 at 12:00, then day 2 at 08:00 and 10:00. The equal 08:00 record goes
    // after the first one, at 2, and pushes 10:00 to 3.
    EXPECT_EQ(data.AddRecord(2, at(8), at(9), false, false, false, true), 2);
    CTimedRecordingData::STimeRecord record;
    ASSERT_TRUE(data.GetRecord(3, record));
    EXPECT_TRUE(record.cameras[0]);
    int day = 0;
    CDateTime start, end;
    bool cameras[4];
    ASSERT_TRUE(data.GetRecordOleTimes(0, day, start, end, cameras));
    EXPECT_EQ(day, 1);
    EXPECT_EQ(start, at(12));

    CTimedRecordingData copy;
    // Gives the copy a record of its own, so the comparison shows that CopyFrom replaces the
    // contents.
    copy.AddRecord(0, at(1), at(2), true, true, true, true);
    copy.CopyFrom(data);
    EXPECT_EQ(copy.Records(), data.Records());
    EXPECT_TRUE(copy.DeleteRecord(0));
    // Three records remain after the deletion, so 3 is just past the end.
    EXPECT_FALSE(copy.DeleteRecord(3));
    EXPECT_EQ(copy.Records().size(), 3u);
}

TEST(TriggerData, OrderCountsAndCopies)
{
    CTriggerData data;
    for (int input : {3, 1, 3}) {
        CTriggerData::STriggerRecord record;
        record.input = input;
        record.enabled = input == 1;
        // The number of records already held marks the order of adding: inputs 3, 1, 3 get
        // durations 0, 1, 2.
        record.duration = static_cast<int>(data.Records().size());
        data.AddRecord(record);
    }
    EXPECT_EQ(data.Records()[0].input, 1);
    EXPECT_EQ(data.Records()[1].duration, 0);
    // Durations 0 and 2 at indexes 1 and 2 show that equal inputs keep the order they were added
    // in.
    EXPECT_EQ(data.Records()[2].duration, 2);
    EXPECT_TRUE(data.IsRecordEnabled(0));
    EXPECT_FALSE(data.IsRecordEnabled(1));
    // An index past the end counts as not enabled.
    EXPECT_FALSE(data.IsRecordEnabled(4));
    EXPECT_EQ(data.GetAlarmInputCount(), 3);

    CTriggerData copy;
    copy.CopyFrom(data);
    EXPECT_EQ(copy.Records(), data.Records());
    EXPECT_TRUE(copy.DeleteRecord(1));
    EXPECT_FALSE(copy.DeleteRecord(2));
    EXPECT_FALSE(copy.Load(nullptr));
    // The failed load also emptied the two records that were left.
    EXPECT_TRUE(copy.Records().empty());
    EXPECT_EQ(CTriggerData().GetAlarmInputCount(), 0);
}
