// Reply parsers and request frames of the unit configuration commands.
#include "protocol/CommandProcessor.h"
#include "protocol/FieldReader.h"

#include "ReplyBytes.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

// Builds a whole reply with the field writer, checks the parsed values, then parses the same bytes
// cut short. The fields carry no tags, so the writer lines below must stay in exactly the parser's
// order and widths.
TEST(ConfigReplies, CommsConfigInFieldOrder)
{
    const Bytes reply = Frame(0x80, 0, [](CFieldWriter& w) {
        w.WriteCountedText("AUS Eastern");
        w.WriteBcd(4, 1);
        w.WriteBcd(2, 1), w.WriteHex(8, 0xC0A80102), w.WriteHex(8, 0xFFFFFF00);
        w.WriteHex(8, 0xC0A80101);
        w.WriteBcd(4, 1);
        w.WriteBcd(2, 0), w.WriteBcd(4, 2), w.WriteBcd(8, 57600), w.WriteCountedText("ATZ"), w.WriteBcd(2, 3);
        // These four fields take 4 + 4 + 1 + 2 = 11 bytes at the end of the reply, and the last
        // one comes back as the ring-back time of 30. The cuts further down all land inside them.
        w.WriteHex(8, 0x0A000001), w.WriteHex(8, 0x0A000002), w.WriteBcd(2, 1), w.WriteBcd(4, 30);
    });
    std::string zone;
    SEthernetInfo ethernet;
    SModemInfo modems;
    uint32_t gateway = 0;
    ASSERT_TRUE(CCommandProcessor::ParseCommsConfigReply(reply.data(), Length(reply), zone, ethernet, gateway, modems));
    EXPECT_EQ(zone, "AUS Eastern");
    EXPECT_EQ(ethernet.addresses, (std::vector<uint32_t>{0xC0A80102}));
    EXPECT_EQ(gateway, 0xC0A80101u);
    EXPECT_EQ(modems.count, 1);
    EXPECT_EQ(modems.initStrings, (std::vector<std::string>{"ATZ"}));
    EXPECT_EQ(modems.ringbackTimes, (std::vector<uint32_t>{30}));
    // A cut of 1 splits the final two-byte field, 3 also takes the one-byte field before it, and 9
    // leaves two bytes of the first address. None of these may pass as a shorter but valid reply.
    for (int cut = 1; cut < 10; ++cut) {
        SEthernetInfo e;
        SModemInfo m;
        EXPECT_FALSE(CCommandProcessor::ParseCommsConfigReply(reply.data(), Length(reply) - cut, zone, e, gateway, m));
    }
}

// The reply has no record count: a counted name and a four-byte bias follow the status directly.
TEST(ConfigReplies, TimeZoneBiasIsSigned)
{
    // The bias is sent top byte first in two's complement: 0xFFFFFDA8 is 4294966696 unsigned,
    // which is 2^32 - 600, so it must come back as -600.
    const Bytes reply = {0x83, 0, 0x00, 0x03, 'A', 'E', 'T', 0xFF, 0xFF, 0xFD, 0xA8};
    std::vector<std::string> names;
    std::vector<int32_t> biases;
    ASSERT_TRUE(CCommandProcessor::ParseTimeZoneListReply(reply.data(), Length(reply), names, biases));
    EXPECT_EQ(names, (std::vector<std::string>{"AET"}));
    EXPECT_EQ(biases, (std::vector<int32_t>{-600}));
    // Without its last byte the bias has three of its four bytes, and the parser must refuse it
    // rather than return a partial number.
    EXPECT_FALSE(CCommandProcessor::ParseTimeZoneListReply(reply.data(), Length(reply) - 1, names, biases));
}

// The reply does not state its own version, so the caller passes it in. The test parses a version
// 1 body, then wraps the same lists in the extra fields of version 5, and finally reads those
// bytes under the wrong versions.
TEST(ConfigReplies, SystemInfoLayoutFollowsTheVersion)
{
    // Writes the part that versions 1 and 5 share. Version 1 consists of nothing else, while
    // version 5 has fields both before and after it.
    auto lists = [](CFieldWriter& w) {
        w.WriteBcd(2, 1);                          // one card
        w.WriteBcd(2, 4), w.WriteBytes("Cap1", 4); // its name
        // Two channels, then the camera count of each: channel 1 has 4 and channel 2 has 2.
        w.WriteBcd(2, 2), w.WriteBcd(2, 4), w.WriteBcd(2, 2);
        w.WriteBcd(2, 0); // no second list
    };
    const Bytes one = Frame(0x88, 0, lists);
    SSystemInfo info;
    ASSERT_TRUE(CCommandProcessor::ParseSystemInfoReply(one.data(), Length(one), 1, info));
    EXPECT_EQ(info.cardCount, 1);
    // Cards are numbered from 1, so the first card's name and channel count are found at index 1.
    EXPECT_EQ(info.cardNames[1], "Cap1");
    EXPECT_EQ(info.channelCounts[1], 2u);
    int cameras = 0;
    // The table is keyed by card and then channel, so card 1, channel 2 gives the second camera
    // count, 2.
    EXPECT_TRUE(GetTableValue2(info.cameraCounts, 1, 2, cameras));
    EXPECT_EQ(cameras, 2);

    const Bytes five = Frame(0x88, 0, [&](CFieldWriter& w) {
        w.WriteBcd(4, 7), w.WriteBcd(4, 3); // type and mode, no sub-system type
        lists(w);
        w.WriteBcd(4, 2), w.WriteBcd(4, 1), w.WriteBcd(4, 0);
        // The last value here is a hex field, because 0xABCDEF has digits that a decimal field
        // cannot carry.
        w.WriteBcd(4, 2), w.WriteBcd(6, 5), w.WriteBcd(6, 0), w.WriteBcd(6, 1234), w.WriteHex(6, 0xABCDEF);
        w.WriteBcd(4, 3), w.WriteBcd(4, 1), w.WriteBcd(4, 99);
        // The package date is sent as year, month and day only, so it is expected back at
        // midnight. The leap day shows that a real 29 February is accepted.
        w.WriteBcd(4, 2024), w.WriteBcd(2, 2), w.WriteBcd(2, 29);
        w.WriteDateTime(CDateTime(2024, 3, 1, 12, 0, 0));
    });
    ASSERT_TRUE(CCommandProcessor::ParseSystemInfoReply(five.data(), Length(five), 5, info));
    EXPECT_EQ(info.systemType, 7u);
    EXPECT_EQ(info.mode, 3u);
    EXPECT_EQ(info.subSystemType, 0u);
    EXPECT_EQ(info.registerCount, 2u);
    EXPECT_EQ(info.osType, 2u);
    EXPECT_EQ(info.osExtra, 0xABCDEFu);
    EXPECT_EQ(info.softwareBuild, 99u);
    EXPECT_EQ(info.packageDate, CDateTime(2024, 2, 29, 0, 0, 0));
    EXPECT_EQ(info.updateTime, CDateTime(2024, 3, 1, 12, 0, 0));
    // The same bytes read as version 6 lack a field; as version 4, have too many.
    EXPECT_FALSE(CCommandProcessor::ParseSystemInfoReply(five.data(), Length(five), 6, info));
    EXPECT_FALSE(CCommandProcessor::ParseSystemInfoReply(five.data(), Length(five), 4, info));
    // One byte less leaves six of the seven bytes of the closing update time.
    EXPECT_FALSE(CCommandProcessor::ParseSystemInfoReply(five.data(), Length(five) - 1, 5, info));
}

// Records of two kinds follow each other after the duration, each led by its type: 1 for timed, 2
// for triggered. The parser sorts them into two lists, and the version passed in decides how long
// a triggered record is.
TEST(ConfigReplies, HistoryRecordingRecordsByTypeAndVersion)
{
    const Bytes reply = Frame(0x84, 0, [](CFieldWriter& w) {
        w.WriteBcd(6, 15);
        // Type 1, day 9, from 0:00 to 23:59. With the camera count and one four-digit camera
        // number on the next line, the record takes nine bytes.
        w.WriteBcd(2, 1), w.WriteBcd(2, 9), w.WriteBcd(2, 0), w.WriteBcd(2, 0), w.WriteBcd(2, 23), w.WriteBcd(2, 59);
        w.WriteBcd(2, 1), w.WriteBcd(4, 0);
        w.WriteBcd(2, 2), w.WriteBcd(2, 1), w.WriteBcd(2, 3); // version 1: no active level
        w.WriteBcd(2, 0), w.WriteBcd(2, 10), w.WriteBcd(2, 0), w.WriteBcd(2, 1), w.WriteBcd(2, 0);
        w.WriteBcd(2, 0), w.WriteBcd(2, 20), w.WriteBcd(2, 2), w.WriteBcd(4, 1), w.WriteBcd(4, 2);
    });
    uint32_t duration = 0;
    std::vector<STimedHistoryRecord> timed;
    std::vector<STriggeredHistoryRecord> triggered;
    ASSERT_TRUE(
        CCommandProcessor::ParseHistoryRecordingReply(reply.data(), Length(reply), 1, duration, timed, triggered));
    EXPECT_EQ(duration, 15u);
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_EQ(timed[0].day, 9);
    EXPECT_EQ(timed[0].end, CDateTimeSpan(0, 23, 59, 0));
    EXPECT_EQ(timed[0].cameras, (std::vector<uint32_t>{0}));
    ASSERT_EQ(triggered.size(), 1u);
    // Version 1 sends no active level, so the field must read 0.
    EXPECT_EQ(triggered[0].active, 0);
    EXPECT_EQ(triggered[0].preStore, CDateTimeSpan(0, 0, 0, 10));
    EXPECT_EQ(triggered[0].minimumTime, CDateTimeSpan(0, 0, 1, 0));
    EXPECT_EQ(triggered[0].cameras, (std::vector<uint32_t>{1, 2}));
    // Read as version 2, the record has one byte too few.
    EXPECT_FALSE(
        CCommandProcessor::ParseHistoryRecordingReply(reply.data(), Length(reply), 2, duration, timed, triggered));

    // A reply that ends right after the six-digit duration is valid and holds no records. With
    // four bytes the duration itself is cut.
    const Bytes header = {0x84, 0, 0x00, 0x00, 0x05};
    EXPECT_TRUE(CCommandProcessor::ParseHistoryRecordingReply(header.data(), 5, 1, duration, timed, triggered));
    EXPECT_FALSE(CCommandProcessor::ParseHistoryRecordingReply(header.data(), 4, 1, duration, timed, triggered));
    // A type other than 1 or 2 fails the whole reply. Records carry no length of their own, so
    // there would be no way to find where the next one starts.
    const Bytes typeThree = {0x84, 0, 0x00, 0x00, 0x05, 0x03};
    EXPECT_FALSE(CCommandProcessor::ParseHistoryRecordingReply(typeThree.data(), 6, 1, duration, timed, triggered));
}

// Takes a record through the frame builder and back through the reply parser, so both sides must
// agree on every field that the record's comparison covers.
TEST(ConfigReplies, AlarmRecordingRecordsMustBeTypeTwoAndWhole)
{
    SAlarmRecord record;
    record.enabled = true;
    record.name = "Door";
    record.card = 1;
    record.input = 2;
    record.maximumTime = CDateTimeSpan(0, 1, 0, 0);
    record.videoOutCamera = 3;
    record.cameras = {1, 4};
    // The write frame carries the records as the reply does, behind a
    // count instead of the first-frame flag.
    Bytes frame = CCommandProcessor::BuildAlarmRecordingFrames({record}).at(0);
    // Code, status and a four-digit count of one record; the record itself starts at index 4.
    Bytes reply = {0x86, 0, 0x00, 0x01};
    // The first two bytes of the frame are its code and flag, which the reply replaces with its
    // own header.
    reply.insert(reply.end(), frame.begin() + 2, frame.end());
    std::vector<SAlarmRecord> records;
    ASSERT_TRUE(CCommandProcessor::ParseAlarmRecordingReply(reply.data(), Length(reply), records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], record);
    EXPECT_FALSE(CCommandProcessor::ParseAlarmRecordingReply(reply.data(), Length(reply) - 1, records));
    // Index 4 is the type byte of the first record. With 1 in place of 2 the record must be
    // refused although its length is still right.
    reply[4] = 0x01;
    EXPECT_FALSE(CCommandProcessor::ParseAlarmRecordingReply(reply.data(), Length(reply), records));
}

// A timed record with one camera takes 9 bytes and each frame starts with 5 bytes of its own. The
// first frame holds 877 records, 5 + 877 * 9 = 7898 bytes, and the second holds the remaining 123.
TEST(ConfigRequests, ThousandTimedRecordsTravelInTwoFrames)
{
    std::vector<STimedHistoryRecord> timed(1000, STimedHistoryRecord{1, {}, {}, {1}});
    const auto frames = CCommandProcessor::BuildHistoryRecordingFrames(30, 2, timed, {});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 7898u);
    // Byte 1 is 1 in the first of the two frames and 0 in the second.
    EXPECT_EQ(frames[0][1], 1);
    EXPECT_EQ(frames[1][1], 0);
    EXPECT_EQ(frames[1].size(), 5u + 123 * 9);
    // Empty lists still give one frame, so the duration can be sent on its own.
    EXPECT_EQ(CCommandProcessor::BuildHistoryRecordingFrames(30, 2, {}, {}).size(), 1u);
    // A camera list the count field cannot carry is refused.
    timed[0].cameras.assign(100, 1);
    // The count has two digits and ends at 99, so 100 cameras do not fit. One such record empties
    // the whole result, and the caller gets no partial set of frames.
    EXPECT_TRUE(CCommandProcessor::BuildHistoryRecordingFrames(30, 2, timed, {}).empty());
}

// Each record takes 28 bytes here. All ten would need only 2 + 10 * 28 = 282 bytes, so the split
// after eight is not a matter of the 512-byte limit.
TEST(ConfigRequests, TenAlarmRecordsTravelInFramesOfEightAndTwo)
{
    SAlarmRecord record;
    record.name = "Abcd";
    record.cameras = {1};
    std::vector<SAlarmRecord> records(10, record);
    const auto frames = CCommandProcessor::BuildAlarmRecordingFrames(records);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 2u + 8 * 28);
    EXPECT_EQ(frames[1].size(), 2u + 2 * 28);
    EXPECT_EQ(frames[0][1], 1);
    EXPECT_EQ(frames[1][1], 0);
    // A name that would overflow the unit's 512-byte frame is refused.
    records[3].name.assign(400, 'x');
    // The long name brings the first frame to 2 + 8 * 28 - 4 + 400 = 622 bytes. The record would
    // fit in a frame by itself, but the builder gives up on the whole set instead of regrouping
    // it.
    EXPECT_TRUE(CCommandProcessor::BuildAlarmRecordingFrames(records).empty());
}
