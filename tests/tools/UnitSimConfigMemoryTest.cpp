// The simulated unit's configuration as the configuration pages write it:
// what the reads answer after a write, commit and reload with its flash
// memory, and the event lines the writes leave in the frame log.
#include "protocol/CommandProcessor.h"
#include "protocol/UnitFixture.h"
#include "support/SimSite.h"

#include <gtest/gtest.h>

namespace {

// Adds a matching pair of helpers to the unit fixture: Write changes settings through several
// separate commands, and Read gathers the same settings back through others, so a test can compare
// whole states around a reload.
class UnitSimConfigMemory : public UnitFixture {
protected:
    struct SRead {
        std::string zone;
        SEthernetInfo ethernet;
        uint32_t gateway = 0;
        int rate = 0;
        std::string name;
    };

    // The checks here are EXPECT and not ASSERT because a function that returns a value cannot use
    // gtest's fatal checks. After a failed query the remaining fields keep their defaults and the
    // caller's comparisons fail as well.
    SRead Read()
    {
        SRead read;
        SModemInfo modems;
        EXPECT_TRUE(m_processor.GetCommsConfig(read.zone, read.ethernet, read.gateway, modems));
        SImageSettings settings;
        bool noCard = false, noChannel = false;
        EXPECT_TRUE(m_processor.GetImageSettings(1, 1, settings, noCard, noChannel));
        read.rate = settings.value[kCaptureRate];
        CStringTable3 names, captions, files;
        EXPECT_TRUE(m_processor.GetCameraNames(0, 0, 0, names, captions, files));
        GetTableString3(names, 1, 1, 1, read.name);
        return read;
    }

    // Writes what the three pages send for this zone, address and rate.
    void Write(const std::string& zone, uint32_t address, int rate, const std::string& name)
    {
        SEthernetInfo ethernet;
        // One interface, so each list below holds exactly one entry; the modem block keeps to the
        // same rule.
        ethernet.count = 1;
        ethernet.enabled = {true};
        ethernet.addresses = {address};
        ethernet.netMasks = {0xFFFFFF00};
        SModemInfo modems;
        modems.count = 1;
        modems.enabled = {true};
        modems.commsPorts = {101};
        modems.portSpeeds = {57600};
        modems.initStrings = {"AT&F"};
        modems.answerRings = {3};
        modems.localAddresses = {0x0A000001};
        modems.remoteAddresses = {0x0A000002};
        modems.ringbackEnabled = {true};
        modems.ringbackTimes = {45};
        // A failed ASSERT leaves only this helper, not the test that called it, so the later
        // writes are skipped while the test goes on to its own checks.
        ASSERT_TRUE(m_processor.SetTimeZone(zone));
        ASSERT_TRUE(m_processor.SetCommsConfig(ethernet, 0x0A000001, modems));
        // The selector 0x1000 on card 1, channel 1 is the setting that Read finds under
        // kCaptureRate; the event line prints it in hex as "selector 1000".
        ASSERT_TRUE(m_processor.SetImageSetting(1, 1, 0x1000, rate));
        CStringTable3 names, captions;
        SetTableString3(names, 1, 1, 1, name);
        SetTableString3(captions, 1, 1, 1, "%s " + name);
        ASSERT_TRUE(m_processor.SetCameraNames(true, 0, 0, 0, names, captions));
    }
};

} // namespace

TEST_F(UnitSimConfigMemory, WritesShowAtOnceAndOnlyCommittedOnesSurviveAReload)
{
    StartUnit(SimSite::CompleteUnit("North"));
    // Taken before any write, this is the state that a reload without a commit has to bring back.
    const SRead described = Read();
    EXPECT_EQ(described.zone, "AUS Eastern Standard Time");
    EXPECT_EQ(described.name, "Gate");

    Write("Tokyo Standard Time", 0x0A000009, 25, "Lane");
    SRead read = Read();
    EXPECT_EQ(read.zone, "Tokyo Standard Time");
    EXPECT_EQ(read.ethernet.addresses, std::vector<uint32_t>{0x0A000009});
    EXPECT_EQ(read.rate, 25);
    EXPECT_EQ(read.name, "Lane");

    // Set after the writes and before the reload, so that the reload would have a chance to undo
    // it.
    const CDateTime clock(2025, 6, 1, 8, 30, 0);
    ASSERT_TRUE(m_processor.SetUnitTime(clock));
    // Nothing has been committed yet, so this drops all that Write changed.
    ASSERT_TRUE(m_processor.ReloadData());
    read = Read();
    EXPECT_EQ(read.zone, described.zone);
    EXPECT_EQ(read.ethernet, described.ethernet);
    EXPECT_EQ(read.gateway, described.gateway);
    EXPECT_EQ(read.rate, described.rate);
    EXPECT_EQ(read.name, "Gate");
    // The clock is no configuration: a reload leaves it.
    CDateTime unitTime;
    ASSERT_TRUE(m_processor.GetUnitTime(true, unitTime));
    EXPECT_EQ(unitTime.Format("%Y-%m-%d %H:%M"), "2025-06-01 08:30");

    // The same values as before; the only difference is the commit ahead of the reload.
    Write("Tokyo Standard Time", 0x0A000009, 25, "Lane");
    ASSERT_TRUE(m_processor.CommitToFlash());
    ASSERT_TRUE(m_processor.ReloadData());
    read = Read();
    EXPECT_EQ(read.zone, "Tokyo Standard Time");
    EXPECT_EQ(read.rate, 25);
    EXPECT_EQ(read.name, "Lane");

    // Reads the log anew at each call, so it sees the lines written up to that moment.
    const auto events = [&](const std::string& prefix) { return FrameLogLines(LogPath(), "EV 1 " + prefix); };
    // Write ran twice and so left two lines of its kind, as against one commit, two reloads and
    // one clock setting below.
    ASSERT_EQ(events("comms").size(), 2u);
    EXPECT_EQ(events("comms")[0], "EV 1 comms eth0 on 10.0.0.9/255.255.255.0; gateway 10.0.0.1; modem1 on port 101 "
                                  "57600 \"AT&F\" rings 3 10.0.0.1 10.0.0.2 ringback on 45;");
    EXPECT_EQ(events("time zone")[0], "EV 1 time zone \"Tokyo Standard Time\"");
    EXPECT_EQ(events("image setting")[0], "EV 1 image setting card 1 channel 1 selector 1000 = 25");
    EXPECT_EQ(events("camera names")[0], "EV 1 camera names: 1/1/1 \"Lane\" \"%s Lane\"");
    EXPECT_EQ(events("unit time"), std::vector<std::string>{"EV 1 unit time 2025-06-01 08:30:00"});
    EXPECT_EQ(events("commit").size(), 1u);
    EXPECT_EQ(events("reload").size(), 2u);
}

TEST_F(UnitSimConfigMemory, RefusedWritesChangeNothingAndLeaveNoEvent)
{
    // The added text starts with a comma because it continues the unit's description with one more
    // key. The fixed replies carry 01 after the code, which the client takes as a refusal.
    StartUnit(SimSite::CompleteUnit("North") + R"(, "rawReplies": {"81": ["8101"], "82": ["8201"]})");
    SEthernetInfo ethernet;
    ethernet.count = 0;
    EXPECT_FALSE(m_processor.SetCommsConfig(ethernet, 0, SModemInfo()));
    EXPECT_FALSE(m_processor.SetTimeZone("Tokyo Standard Time"));
    std::string zone;
    uint32_t gateway = 0;
    SModemInfo modems;
    // The count was set to 0 above and goes in as an output here, so the 1 expected below can only
    // come from the unit's answer.
    ASSERT_TRUE(m_processor.GetCommsConfig(zone, ethernet, gateway, modems));
    EXPECT_EQ(zone, "AUS Eastern Standard Time");
    EXPECT_EQ(ethernet.count, 1);
    EXPECT_TRUE(FrameLogLines(LogPath(), "EV 1 comms").empty());
    EXPECT_TRUE(FrameLogLines(LogPath(), "EV 1 time zone").empty());
}
