// Communication settings, time zones, recording schedules and the system
// description against the simulated unit.
#include "UnitFixture.h"

namespace {

using UnitConfig = UnitFixture;

// Gives the same list for the same count, so a test can call it once to write and again for the
// expected value. The fields wrap at different lengths, which makes a lost or misplaced record
// show up in the comparison: record 25 gets the number 5 (25 % 10), spans of 1:05 (25 % 24) and
// 23:25 (25 % 60), and the single value 4 (25 % 7).
std::vector<STimedHistoryRecord> TimedRecords(size_t count)
{
    std::vector<STimedHistoryRecord> records;
    for (size_t i = 0; i < count; ++i)
        records.push_back({static_cast<int>(i % 10),
                           CDateTimeSpan(0, static_cast<int>(i % 24), 5, 0),
                           CDateTimeSpan(0, 23, static_cast<int>(i % 60), 0),
                           {static_cast<uint32_t>(i % 7)}});
    return records;
}

std::vector<SAlarmRecord> AlarmRecords(size_t count)
{
    std::vector<SAlarmRecord> records;
    for (size_t i = 0; i < count; ++i) {
        SAlarmRecord record;
        record.enabled = i % 2 == 0;
        // Counting from 10 keeps the name at four characters for up to 90 records (Al10 to Al99).
        // The write test below relies on equal record sizes when it works out frame lengths.
        record.name = "Al" + std::to_string(10 + i);
        record.card = 1;
        record.input = static_cast<int>(i + 1);
        record.active = 1;
        record.preStore = CDateTimeSpan(0, 0, 1, 30);
        record.minimumTime = CDateTimeSpan(0, 0, 2, 0);
        record.maximumTime = CDateTimeSpan(0, 1, 0, 0);
        record.postStore = CDateTimeSpan(0, 0, 0, 45);
        record.dialBack = 1;
        record.videoOutCamera = 2;
        record.cameras = {static_cast<uint32_t>(i + 1)};
        records.push_back(record);
    }
    return records;
}

} // namespace

TEST_F(UnitConfig, CommsConfigAndTimeZoneReadBack)
{
    StartUnit(R"("comms": {"timeZone": "AUS Eastern", "gateway": "10.0.0.1",
        "ethernet": [{"address": "10.0.0.5", "mask": "255.255.255.0"}],
        "modems": [{"port": 2, "speed": 115200, "init": "ATZ", "local": "192.168.9.1", "remote": "192.168.9.2"}]})");
    std::string zone;
    SEthernetInfo ethernet;
    SModemInfo modems;
    uint32_t gateway = 0;
    ASSERT_TRUE(m_processor.GetCommsConfig(zone, ethernet, gateway, modems));
    EXPECT_EQ(zone, "AUS Eastern");
    EXPECT_EQ(ethernet.addresses, (std::vector<uint32_t>{0x0A000005}));
    EXPECT_EQ(gateway, 0x0A000001u);
    EXPECT_EQ(modems.portSpeeds, (std::vector<uint32_t>{115200}));

    // A modem initialisation text is cut to its 999 bytes.
    modems.initStrings[0].assign(1200, 'A');
    ethernet.count = 2; // the second interface is not in the lists: sent as 0
    ASSERT_TRUE(m_processor.SetCommsConfig(ethernet, 0x0A0000FE, modems));
    ASSERT_TRUE(m_processor.SetTimeZone(""));
    // An empty zone is still sent, as the code and two zero bytes. This looks at the first request
    // with code 82, so the later zone changes do not disturb it.
    EXPECT_EQ(RequestBytes("82"), "820000");
    ASSERT_TRUE(m_processor.SetTimeZone("Tokyo"));
    ASSERT_TRUE(m_processor.GetCommsConfig(zone, ethernet, gateway, modems));
    EXPECT_EQ(zone, "Tokyo");
    // The count decides how many interfaces are written, not the length of the address list, which
    // is why the missing second address comes back as 0.
    EXPECT_EQ(ethernet.count, 2);
    EXPECT_EQ(ethernet.addresses, (std::vector<uint32_t>{0x0A000005, 0}));
    EXPECT_EQ(gateway, 0x0A0000FEu);
    EXPECT_EQ(modems.initStrings[0], std::string(999, 'A'));
    // A zone name of 10000 characters, one more than four decimal digits can count, is refused,
    // whereas an over-long modem text is shortened and sent.
    EXPECT_FALSE(m_processor.SetTimeZone(std::string(10000, 'z')));
}

TEST_F(UnitConfig, CommsConfigCutShortFailsWithEverythingCleared)
{
    StartUnit(R"("rawReplies": {"80": ["8000000341455400020100"]})");
    // The outputs start with values of their own, so the checks below prove that a failed read
    // clears them and does not just leave them alone.
    std::string zone = "x";
    SEthernetInfo ethernet;
    ethernet.count = 3;
    SModemInfo modems;
    uint32_t gateway = 9;
    EXPECT_FALSE(m_processor.GetCommsConfig(zone, ethernet, gateway, modems));
    EXPECT_TRUE(zone.empty());
    EXPECT_EQ(ethernet.count, 0);
    EXPECT_TRUE(ethernet.enabled.empty());
    EXPECT_EQ(gateway, 0u);
}

TEST_F(UnitConfig, TimeZoneListOverSeveralFramesAndByVersion)
{
    // Three zones over two frames make the reader join a list whose parts arrive separately, in
    // the order given. The biases are signed: -600 for AET, 300 for EST.
    StartUnit(R"("replyFrames": 2, "timeZones": [["AET", -600], ["GMT", 0], ["EST", 300]])");
    std::vector<std::string> names;
    std::vector<int32_t> biases;
    ASSERT_TRUE(m_processor.GetTimeZoneList(names, biases));
    EXPECT_EQ(names, (std::vector<std::string>{"AET", "GMT", "EST"}));
    EXPECT_EQ(biases, (std::vector<int32_t>{-600, 0, 300}));
    // The processor lets go of the first unit before that unit is stopped and replaced. Both units
    // log to the same file, so the request count at the end covers the two of them.
    m_processor.Disconnect();
    m_sim.Stop();
    // With version 0 for this command the call fails without sending a frame, and it still empties
    // the names left from the first read.
    StartUnit(R"("versions": {"83": 0})");
    EXPECT_FALSE(m_processor.GetTimeZoneList(names, biases));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(Requests("83").size(), 1u); // only the first unit was asked
}

TEST_F(UnitConfig, ThousandTimedRecordsWrittenInTwoFramesReadBackEqual)
{
    // The reply is split into three frames while the request takes two, so reading back cannot
    // depend on how the list was divided for writing.
    StartUnit(R"("replyFrames": 3, "versions": {"84": 2, "85": 2})");
    std::vector<STriggeredHistoryRecord> triggered = {
        {1, 3, 1, CDateTimeSpan(0, 0, 1, 0), CDateTimeSpan(0, 1, 2, 3), CDateTimeSpan(0, 0, 0, 30), {1, 2}}};
    ASSERT_TRUE(m_processor.SetHistoryRecording(25, TimedRecords(1000), triggered));
    ASSERT_EQ(Requests("85").size(), 2u);
    // The second byte tells whether more frames follow: 01 on the first of the two, 00 on the
    // last.
    EXPECT_EQ(RequestBytes("85", 0).substr(0, 4), "8501");
    EXPECT_EQ(RequestBytes("85", 1).substr(0, 4), "8500");
    uint32_t duration = 0;
    std::vector<STimedHistoryRecord> timed;
    std::vector<STriggeredHistoryRecord> readTriggered;
    ASSERT_TRUE(m_processor.GetHistoryRecording(duration, timed, readTriggered));
    EXPECT_EQ(duration, 25u);
    EXPECT_EQ(timed, TimedRecords(1000));
    EXPECT_EQ(readTriggered, triggered);
}

TEST_F(UnitConfig, ALostAcknowledgementStartsTheWriteAgainFromItsFirstFrame)
{
    // The acknowledgement of the second frame is spoilt: the unit has taken
    // both frames, and must not keep them twice.
    StartUnit(R"("versions": {"84": 1, "85": 1})", {"--fault", "wrong-code=3"});
    // The third number is 0 here, where the version 2 test above has 1. A value that is not
    // carried can only compare equal if it matches what the reader fills in.
    std::vector<STriggeredHistoryRecord> triggered = {
        {2, 1, 0, CDateTimeSpan(0, 0, 0, 5), CDateTimeSpan(0, 0, 1, 0), CDateTimeSpan(0, 0, 0, 5), {0}}};
    ASSERT_TRUE(m_processor.SetHistoryRecording(10, TimedRecords(1000), triggered));
    // Two frames, the second with a spoilt acknowledgement, then both frames again. The request at
    // index 2 starts with 8501, which shows that the repeat goes back to the first frame and does
    // not resend the second alone.
    EXPECT_EQ(Requests("85").size(), 4u);
    EXPECT_EQ(RequestBytes("85", 2).substr(0, 4), "8501");
    uint32_t duration = 0;
    std::vector<STimedHistoryRecord> timed;
    std::vector<STriggeredHistoryRecord> readTriggered;
    ASSERT_TRUE(m_processor.GetHistoryRecording(duration, timed, readTriggered));
    // A unit that kept the first attempt as well would report 2000 records here.
    EXPECT_EQ(timed.size(), 1000u);
    // Version 1 carries no active level.
    EXPECT_EQ(readTriggered, triggered);
}

TEST_F(UnitConfig, TenAlarmRecordsWrittenInTwoFramesReadBackEqual)
{
    // The fault number counts the unit's reply frames. Connecting uses up the first, so 2 is the
    // acknowledgement of the first alarm frame.
    StartUnit(R"("replyFrames": 2)", {"--fault", "wrong-code=2"});
    ASSERT_TRUE(m_processor.SetAlarmRecording(AlarmRecords(10)));
    // The first frame's acknowledgement was spoilt: three frames in all.
    ASSERT_EQ(Requests("87").size(), 3u);
    // Two bytes of header and 28 bytes for each record: eight records make 226 bytes and the
    // remaining two make 58. Index 0 is the attempt that was spoilt, so the complete write is at 1
    // and 2. The length comes from its own log field because the logged bytes stop at 32.
    EXPECT_EQ(RequestLength("87", 1), 2u + 8 * 28);
    EXPECT_EQ(RequestLength("87", 2), 2u + 2 * 28);
    std::vector<SAlarmRecord> records;
    ASSERT_TRUE(m_processor.GetAlarmRecording(records));
    EXPECT_EQ(records, AlarmRecords(10));
    // An empty list is one frame of header only, and empties the unit's.
    ASSERT_TRUE(m_processor.SetAlarmRecording({}));
    ASSERT_TRUE(m_processor.GetAlarmRecording(records));
    EXPECT_TRUE(records.empty());
}

TEST_F(UnitConfig, RecordingRepliesThatLieFail)
{
    StartUnit(R"("rawReplies": {"84": ["840800001001"], "86": ["8600000502"]})");
    uint32_t duration = 7;
    // The lists start with one element so that emptying them on failure can be seen.
    std::vector<STimedHistoryRecord> timed(1);
    std::vector<STriggeredHistoryRecord> triggered(1);
    EXPECT_FALSE(m_processor.GetHistoryRecording(duration, timed, triggered));
    EXPECT_TRUE(timed.empty());
    EXPECT_TRUE(triggered.empty());
    std::vector<SAlarmRecord> records(1);
    EXPECT_FALSE(m_processor.GetAlarmRecording(records));
    EXPECT_TRUE(records.empty());
}

TEST_F(UnitConfig, SystemInfoByVersion)
{
    // The three versions straddle the limits checked below: 1 has none of the optional fields, 5
    // has all of them but the subsystem type, and 6 has that too. A field the version does not
    // carry must read as 0.
    for (int version : {1, 5, 6}) {
        m_sim.Stop();
        StartUnit(R"("cards": [{"name": "Cap1", "channels": [{"cameras": [{}, {}]}, {"cameras": [{}]}]}],
                     "systemInfo": {"systemType": 4, "subSystemType": 2, "mode": 3, "registers": 2,
                                    "os": [2, 6, 0, 1234, 11259375], "software": [3, 1, 9]},
                     "versions": {"88": )" +
                  std::to_string(version) + "}");
        SSystemInfo info;
        ASSERT_TRUE(m_processor.GetSystemInfo(info)) << version;
        EXPECT_EQ(info.cardCount, 1);
        // Cards and channels are numbered from 1 and used directly as indexes, so the first card
        // is at 1.
        EXPECT_EQ(info.cardNames[1], "Cap1");
        EXPECT_EQ(info.channelCounts[1], 2u);
        int cameras = 0;
        EXPECT_TRUE(GetTableValue2(info.cameraCounts, 1, 1, cameras));
        EXPECT_EQ(cameras, 2);
        EXPECT_EQ(info.mode, version >= 2 ? 3u : 0u);
        EXPECT_EQ(info.subSystemType, version >= 6 ? 2u : 0u);
        EXPECT_EQ(info.osType, version >= 4 ? 2u : 0u);
        // The description gives this number in decimal: 11259375 is 0xABCDEF.
        EXPECT_EQ(info.osExtra, version >= 4 ? 0xABCDEFu : 0u);
        EXPECT_EQ(info.softwareBuild, version >= 5 ? 9u : 0u);
        m_processor.Disconnect();
    }
}
