// One unit object against a simulated unit: connect, the load with its
// version gate and steps, the settings cache and its setters, refresh,
// the unit commands and disconnect.
#include "site/SiteFakes.h"

#include "protocol/CommandProcessor.h"
#include "site/model/ServerData.h"
#include "site/comms/UnitProcessorProvider.h"

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

// The site model's part for one unit: its client and mode for the records.
class OneUnitProvider : public IUnitProcessorProvider {
public:
    // Installs itself for as long as it lives and puts null in its place at the end, so the
    // registered pointer does not outlast the object.
    OneUnitProvider() { IUnitProcessorProvider::Install(this); }
    ~OneUnitProvider() override { IUnitProcessorProvider::Install(nullptr); }
    CCommandProcessor* GetCommandProcessor(int index) override
    {
        return unit && index == 0 ? unit->GetCommandProcessor() : nullptr;
    }
    int GetSystemMode(int) override { return unit ? static_cast<int>(unit->GetSystemInfo().mode) : 0; }

    CServerData* unit = nullptr;
};

class ServerData : public SiteFixture {
protected:
    // Starts a complete unit with the extra members and connects a unit object to it.
    void Connect(CServerData& unit, const std::string& extra = "", bool quiet = false,
                 const std::vector<std::string>& switches = {})
    {
        // extra is JSON text that joins the unit's other members, so it is given without braces,
        // and the comma is added only when there is something to join. A failed ASSERT leaves this
        // helper only, not the test.
        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit() + (extra.empty() ? "" : ", " + extra), switches));
        ASSERT_TRUE(unit.Connect(0, false, quiet, 1));
        ASSERT_NE(unit.GetCommandProcessor(), nullptr);
        m_provider.unit = &unit;
    }

    OneUnitProvider m_provider;

    // The codes unit 0 received from the first request of code on.
    std::vector<std::string> CodesFrom(const std::string& code) const
    {
        const std::vector<std::string> codes = m_site.RequestCodes(0);
        const auto first = std::find(codes.begin(), codes.end(), code);
        return {first, codes.end()};
    }
};

TEST_F(ServerData, LoadFillsTheCacheFromTheUnit)
{
    CServerData unit;
    Connect(unit);
    ASSERT_TRUE(unit.Load());
    EXPECT_EQ(m_warnings, 0);

    EXPECT_EQ(unit.GetCardCount(), 2);
    // Cards count from 1: 0 and 3 lie outside the two cards and give 0 channels, not an error.
    EXPECT_EQ(unit.GetChannelCount(0), 0);
    EXPECT_EQ(unit.GetChannelCount(1), 2);
    EXPECT_EQ(unit.GetChannelCount(2), 1);
    EXPECT_EQ(unit.GetChannelCount(3), 0);
    EXPECT_EQ(unit.GetCameraCount(1, 1), 2);
    EXPECT_EQ(unit.GetMaxCameraCount(1, 1), 2);
    EXPECT_EQ(unit.GetMaxCameraCount(1, 3), 0);
    EXPECT_EQ(unit.GetBrightness(1, 1, 2), 128);
    // Camera 7 and, below, card 3 do not exist, yet the getters answer with a plausible value.
    // Such a value is no proof that the camera is there; the counts tell that.
    EXPECT_EQ(unit.GetBrightness(1, 1, 7), 128);
    EXPECT_EQ(unit.GetQuality(1, 1), 60);
    EXPECT_EQ(unit.GetQuality(2, 1), 40);
    EXPECT_EQ(unit.GetQuality(3, 1), 45);
    EXPECT_EQ(unit.GetVideoMode(1, 1), 1);
    EXPECT_EQ(unit.GetHardwareFieldDrop(1, 1), 11);
    EXPECT_EQ(unit.GetTransmitSize(), 2);
    int rate = 0, duration = 0;
    bool seconds = false;
    EXPECT_TRUE(unit.GetCaptureSettings(1, 1, rate, seconds, duration));
    EXPECT_EQ(rate, 5);
    EXPECT_TRUE(seconds);
    EXPECT_EQ(duration, 20);

    std::string text;
    EXPECT_TRUE(unit.GetCameraName(1, 1, 1, text));
    EXPECT_EQ(text, "Gate");
    EXPECT_TRUE(unit.GetCameraNameByNumber(121, text));
    EXPECT_EQ(text, "Dock");
    // Captions come as the unit keeps them, never formatted.
    EXPECT_TRUE(unit.GetCameraCaption(1, 1, 1, text));
    EXPECT_EQ(text, "%s at 100% %d");
    EXPECT_TRUE(unit.GetCameraImageFile(2, 1, 1, text));
    EXPECT_EQ(text, "/live/c4.kvi");
    // The channel has two cameras. For the third the result is false and text is emptied, so the
    // string from the call before cannot be taken for its name.
    EXPECT_FALSE(unit.GetCameraName(1, 1, 3, text));
    EXPECT_EQ(text, "");

    std::vector<std::string> texts, ids;
    EXPECT_TRUE(unit.GetTimeZoneList(texts, ids));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Eastern Standard Time (GMT -5:00)", "Newfoundland Standard Time (GMT -3:30)",
                         "Cen. Australia Standard Time (GMT +9:30)", "AUS Eastern Standard Time (GMT +10:00)"}));
    EXPECT_TRUE(unit.GetTimeZone(text));
    EXPECT_EQ(text, "AUS Eastern Standard Time");
    EXPECT_EQ(unit.GetGatewayAddress(), 0x0A000001u);
    SEthernetInfo ethernet;
    EXPECT_TRUE(unit.GetEthernetInfo(&ethernet));
    EXPECT_EQ(ethernet.addresses, (std::vector<uint32_t>{0x0A000005}));
    EXPECT_FALSE(unit.GetEthernetInfo(nullptr));

    EXPECT_EQ(unit.GetInputCount(1), 3);
    EXPECT_EQ(unit.GetInputCount(3), 0);
    EXPECT_TRUE(unit.IsInputEnabled(1, 1));
    // Being counted is not being enabled: card 1 has three inputs, and only the first is on.
    EXPECT_FALSE(unit.IsInputEnabled(1, 2));
    EXPECT_FALSE(unit.IsInputEnabled(1, 3));
    EXPECT_TRUE(unit.GetInputName(2, 2, text));
    EXPECT_EQ(text, "Window");

    ASSERT_NE(unit.GetHistoryDates(), nullptr);
    EXPECT_EQ(unit.GetHistoryDates()->size(), 2u);
    EXPECT_EQ(unit.GetSystemInfo().registerCount, 2u);
    CServerData::COSVersion os{};
    unit.GetOSVersion(os);
    EXPECT_EQ(os[3], 2000);
    EXPECT_EQ(unit.GetAutoPortData(), nullptr);
    EXPECT_EQ(unit.GetAutoDeviceData(), nullptr);
    EXPECT_FALSE(unit.HasAutomation());
    // An exact comparison works because m_now is the clock the unit object reads, and it moves
    // only when a test sets it.
    EXPECT_EQ(unit.GetLastLoad(), m_now);
}

// One zone: the minutes east of UTC given to the unit, and the hours and minutes expected back.
// Both parts carry the sign, so -210 is -3 hours and -30 minutes: (-3 * 60 - 30) * 60 = -12600
// seconds.
struct ClockCase {
    int utcOffset;
    int hours;
    int minutes;
};

TEST_F(ServerData, ClockAndZoneOffsetsEastAndWestOfUtc)
{
    for (const ClockCase& c : {ClockCase{600, 10, 0}, ClockCase{-300, -5, 0}, ClockCase{-210, -3, -30},
                               ClockCase{570, 9, 30}, ClockCase{0, 0, 0}}) {
        // Adding 1000 keeps the minus sign out of the folder names: 600 gives zone1600 and -300
        // gives zone700.
        const std::string folder = m_home.File("zone" + std::to_string(c.utcOffset + 1000));
        std::filesystem::create_directories(folder);
        SimSite site(folder);
        ASSERT_TRUE(site.AddUnit(SimSite::CompleteUnit() + ", \"utcOffset\": " + std::to_string(c.utcOffset)));
        CServerData unit;
        ASSERT_TRUE(unit.Connect(0, false, false, 1));
        m_provider.unit = &unit;
        ASSERT_TRUE(unit.Load());
        const CDateTimeSpan zone = unit.GetTimeZoneOffset();
        EXPECT_EQ(zone.GetTotalSeconds(), (c.hours * 60 + c.minutes) * 60) << c.utcOffset;
        CDateTimeSpan clock;
        // The difference is the same in each zone. If the zone got into it, the case of 600
        // minutes would be off by 36000 seconds.
        EXPECT_TRUE(unit.GetClockOffset(clock));
        EXPECT_EQ(clock.GetTotalSeconds(), 30); // the PC is 30 s ahead of the unit's clock
        unit.Disconnect();
        // unit ends with this pass of the loop, so the provider must let go of it first.
        m_provider.unit = nullptr;
    }
}

TEST_F(ServerData, ClockUnknownWithoutTheUnitsTime)
{
    CServerData unit;
    Connect(unit, R"("rawReplies": {"49": ["4901"]})");
    ASSERT_TRUE(unit.Load());
    // Starts other than zero, so that the check below shows the failed call setting the span to
    // zero. The zone is known all the same: it does not depend on the clock offset.
    CDateTimeSpan clock(0, 1, 0, 0);
    EXPECT_FALSE(unit.GetClockOffset(clock));
    EXPECT_EQ(clock.GetTotalSeconds(), 0);
    EXPECT_EQ(unit.GetTimeZoneOffset().GetTotalHours(), 10);
    // Moves the PC's clock only, so the 30 seconds from the start become 90. RefreshClockOffset
    // brings the value by itself, without another Load.
    m_now = m_now + 60 * CDateTime::kSecond;
    EXPECT_TRUE(unit.RefreshClockOffset());
    EXPECT_TRUE(unit.GetClockOffset(clock));
    EXPECT_EQ(clock.GetTotalSeconds(), 90);
}

TEST_F(ServerData, VersionGateRefusesWithOneMessage)
{
    CServerData unit;
    Connect(unit, R"("versions": {"05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "7A": 4})");
    EXPECT_FALSE(unit.Load());
    EXPECT_EQ(m_warnings, 1);
    EXPECT_NE(m_lastWarning.find("Please update the KelmView software"), std::string::npos);
    // Request 88 is not sent at all, so the gate stops the load before that step.
    EXPECT_EQ(CountOf(0, "88"), 0u);
    EXPECT_FALSE(unit.Load());
    EXPECT_EQ(m_warnings, 2); // once per load

    // A second object on the same unit, connected with the quiet flag: its Load fails just the
    // same but adds no warning.
    CServerData quiet;
    ASSERT_TRUE(quiet.Connect(0, false, true, 1));
    EXPECT_FALSE(quiet.Load());
    EXPECT_EQ(m_warnings, 2);
}

TEST_F(ServerData, VersionGateTellsWhichUnitAndWhichWayItDiffers)
{
    // versions goes into the unit's description, where null takes a command away. advice must be
    // found in the warning and problem in the text of GetProblem. The two advices differ, so a
    // warning left over from the first case cannot satisfy the second.
    struct SCase {
        const char* name;
        const char* versions;
        const char* advice;
        const char* problem;
    };
    const SCase cases[] = {
        {"a version above the highest known", R"("05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "7A": 4)",
         "update the KelmView software", "newer"},
        {"a required command missing", R"("05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "10": null)",
         "update the unit's software", "too old"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A site of its own, whose directory is the one in force meanwhile.
        const std::string folder = m_home.File(c.problem[0] == 'n' ? "newer" : "older");
        std::filesystem::create_directories(folder);
        SimSite site(folder);
        ASSERT_TRUE(site.AddUnit(SimSite::CompleteUnit() + R"(, "versions": {)" + c.versions + "}"));
        CServerData unit;
        ASSERT_TRUE(unit.Connect(0, false, false, 1));
        m_provider.unit = &unit;
        EXPECT_FALSE(unit.Load());
        EXPECT_NE(m_lastWarning.find(c.advice), std::string::npos) << m_lastWarning;
        // The message counts units from 1, so index 0 appears as Unit 1. The port is read from the
        // site's directory, as the text must name the endpoint really used.
        const IUnitDirectory::Endpoint& endpoint = site.Directory().units[0];
        EXPECT_NE(m_lastWarning.find("Unit 1 (127.0.0.2:" + std::to_string(endpoint.port) + ")"), std::string::npos)
            << m_lastWarning;
        EXPECT_NE(unit.GetProblem().find(c.problem), std::string::npos) << unit.GetProblem();
        m_provider.unit = nullptr;
    }
}

TEST_F(ServerData, RefusedRequiredCommandFailsTheLoadThere)
{
    CServerData unit;
    Connect(unit, R"("rawReplies": {"14": ["1401"]})");
    EXPECT_FALSE(unit.Load());
    // 86 went out, so the load had passed the gate and reached that step before it gave up. No
    // warning appears, as a refused command is not a version difference.
    EXPECT_GT(CountOf(0, "86"), 0u);
    EXPECT_EQ(CountOf(0, "80"), 0u); // the steps behind names do not run
    EXPECT_EQ(m_warnings, 0);
}

TEST_F(ServerData, UnitWithoutHistoryDaysFailsAtThatStep)
{
    CServerData unit;
    // The null takes 78 away from the unit, so the request is not even sent. Together with the
    // next test this shows the order of the steps: 10, then 78, then 86. The dates stay null and
    // do not become an empty list.
    Connect(unit, R"("versions": {"78": null})");
    EXPECT_FALSE(unit.Load());
    EXPECT_EQ(CountOf(0, "78"), 0u);
    EXPECT_EQ(CountOf(0, "86"), 0u);
    EXPECT_EQ(unit.GetHistoryDates(), nullptr);
}

TEST_F(ServerData, ImageSettingsWalkGivesUpOnAChannel)
{
    CServerData unit;
    Connect(unit, R"("rawReplies": {"10": ["1001"]})");
    EXPECT_FALSE(unit.Load());
    // Three tries of the channel, each exchange with its three attempts.
    EXPECT_EQ(CountOf(0, "10"), 9u);
    EXPECT_EQ(CountOf(0, "78"), 0u);
}

TEST_F(ServerData, SecondLoadWhileLoadingIsRefused)
{
    CServerData unit;
    // The delay slows the unit's answers, so that the first load is still running when the loop
    // below looks for it. The loop waits for IsLoading, so the second Load cannot come before the
    // first.
    Connect(unit, "", false, {"--fault", "delay=20"});
    std::atomic<bool> first{false};
    std::thread loader([&] { first = unit.Load(); });
    while (!unit.IsLoading())
        std::this_thread::yield();
    const size_t before = CountOf(0, "88");
    EXPECT_FALSE(unit.Load());
    // Joined before first is read. The Load at the end then succeeds, so neither the finished load
    // nor the refused one leaves the object marked as loading.
    loader.join();
    EXPECT_TRUE(first);
    EXPECT_LE(before, 1u);
    EXPECT_EQ(CountOf(0, "88"), 1u); // no second load ran
    EXPECT_TRUE(unit.Load());
}

TEST_F(ServerData, SettersKeepOnlyWhatTheUnitTook)
{
    // Declared before unit, so it is destroyed after the object that uses it.
    FakeUnitComms comms;
    CServerData unit;
    ASSERT_TRUE(unit.SetComms(&comms));
    EXPECT_FALSE(unit.SetComms(nullptr));
    // The canned replies make the unit refuse these commands. A setter that sends one returns
    // false, and the getter after it must still give the value from the load; storing first and
    // sending afterwards would break that.
    Connect(unit, R"("rawReplies": {"11": ["1101"], "13": ["1301"], "15": ["1501"], "81": ["8101"], "82": ["8201"]})");
    ASSERT_TRUE(unit.Load());
    std::string text;

    EXPECT_FALSE(unit.SetCameraName(1, 1, 1, "Front", true));
    EXPECT_TRUE(unit.GetCameraName(1, 1, 1, text));
    EXPECT_EQ(text, "Gate");
    EXPECT_FALSE(unit.SetCameraCaption(1, 1, 1, "Front %s", true));
    EXPECT_TRUE(unit.GetCameraCaption(1, 1, 1, text));
    EXPECT_EQ(text, "%s at 100% %d");
    // Kept without sending, inside the unit's cameras only.
    EXPECT_TRUE(unit.SetCameraName(1, 1, 2, "Yard", false));
    EXPECT_TRUE(unit.GetCameraName(1, 1, 2, text));
    EXPECT_EQ(text, "Yard");
    EXPECT_FALSE(unit.SetCameraName(1, 1, 5, "None", false));

    EXPECT_FALSE(unit.SetCameraCount(1, 1, 4));
    EXPECT_EQ(unit.GetCameraCount(1, 1), 2);
    EXPECT_FALSE(unit.SetFieldDrops(1, 1, 3, 4));
    EXPECT_EQ(unit.GetHardwareFieldDrop(1, 1), 11);
    EXPECT_FALSE(unit.SetCaptureSettings(1, 1, 9, false, 30));
    int rate = 0, duration = 0;
    bool seconds = false;
    // The result is not looked at; what counts is that the refused 9 and false have not replaced
    // the loaded rate and unit of time.
    unit.GetCaptureSettings(1, 1, rate, seconds, duration);
    EXPECT_EQ(rate, 5);
    EXPECT_TRUE(seconds);
    EXPECT_FALSE(unit.SetQuality(1, 1, 80));
    EXPECT_EQ(unit.GetQuality(1, 1), 60);
    EXPECT_FALSE(unit.SetBrightness(1, 1, 1, 90));
    EXPECT_EQ(unit.GetBrightness(1, 1, 1), 128);
    // Outside the unit's cameras brightness goes to the cgi, which has no connection.
    EXPECT_FALSE(unit.SetBrightness(1, 1, 6, 90));
    EXPECT_EQ(comms.httpRequests, 1);
    // Contrast does not fall back to the cgi as brightness does: the request count stays at 1.
    EXPECT_FALSE(unit.SetContrast(1, 1, 6, 90));
    EXPECT_EQ(comms.httpRequests, 1);

    EXPECT_FALSE(unit.SetTimeZone("Eastern Standard Time"));
    EXPECT_TRUE(unit.GetTimeZone(text));
    EXPECT_EQ(text, "AUS Eastern Standard Time");
    EXPECT_FALSE(unit.SetGatewayAddress(0x0A0000FE, true));
    EXPECT_EQ(unit.GetGatewayAddress(), 0x0A000001u);
    // With false nothing is sent, so the refusal that met the call before plays no part and the
    // object takes the new value.
    EXPECT_TRUE(unit.SetGatewayAddress(0x0A0000FE, false));
    EXPECT_EQ(unit.GetGatewayAddress(), 0x0A0000FEu);
    SEthernetInfo ethernet;
    ethernet.count = 1;
    EXPECT_FALSE(unit.SetEthernetInfo(&ethernet, true));
    SEthernetInfo kept;
    unit.GetEthernetInfo(&kept);
    EXPECT_EQ(kept.addresses, (std::vector<uint32_t>{0x0A000005}));
    EXPECT_FALSE(unit.SetEthernetInfo(nullptr, false));
}

TEST_F(ServerData, SettersSendAndKeep)
{
    FakeUnitComms comms;
    CServerData unit;
    unit.SetComms(&comms);
    Connect(unit);
    ASSERT_TRUE(unit.Load());
    std::string text;
    EXPECT_TRUE(unit.SetCameraCaption(1, 1, 2, "Back %s", true));
    EXPECT_TRUE(unit.GetCameraCaption(1, 1, 2, text));
    EXPECT_EQ(text, "Back %s");
    EXPECT_TRUE(unit.SetCameraName(1, 2, 1, "Quay", true));
    // No camera: only what is stored goes out.
    EXPECT_TRUE(unit.SetCameraName(-1, -1, -1, "", true));
    // One for the caption, one for the camera name and one for the call without a camera, so
    // captions and names share command 15.
    EXPECT_EQ(CountOf(0, "15"), 3u);
    EXPECT_TRUE(unit.SetQuality(1, 1, 80));
    EXPECT_EQ(unit.GetQuality(1, 1), 80);
    EXPECT_TRUE(unit.SetHue(1, 1, 1, 100));
    EXPECT_EQ(unit.GetHue(1, 1, 1), 100);
    EXPECT_TRUE(unit.SetCameraCount(1, 1, 1));
    EXPECT_EQ(unit.GetCameraCount(1, 1), 1);
    EXPECT_TRUE(unit.SetTimeZone("Eastern Standard Time"));
    EXPECT_TRUE(unit.GetTimeZone(text));
    EXPECT_EQ(text, "Eastern Standard Time");
    EXPECT_TRUE(unit.SetTransmitSize(3));
    EXPECT_EQ(unit.GetTransmitSize(), 3);

    // A reload reads back what the unit took.
    ASSERT_TRUE(unit.Load());
    EXPECT_TRUE(unit.GetCameraName(1, 2, 1, text));
    EXPECT_EQ(text, "Quay");
    EXPECT_EQ(unit.GetQuality(1, 1), 80);
}

TEST_F(ServerData, RefreshFollowsTheClock)
{
    CServerData unit;
    Connect(unit);
    ASSERT_TRUE(unit.Load());
    const CDateTime loaded = m_now;
    EXPECT_EQ(CountOf(0, "78"), 1u);
    // An age of exactly 900 seconds is still fresh: the count of 78 stays at 1 here and becomes 2
    // at 901. Both calls return true, so the result does not tell whether anything was fetched.
    m_now = loaded + 900 * CDateTime::kSecond;
    EXPECT_TRUE(unit.Refresh(900));
    EXPECT_EQ(CountOf(0, "78"), 1u);
    m_now = loaded + 901 * CDateTime::kSecond;
    EXPECT_TRUE(unit.Refresh(900));
    EXPECT_EQ(CountOf(0, "78"), 2u);
    EXPECT_EQ(unit.GetLastLoad(), m_now);
    // No time has passed since the last refresh, and an age of 0 is not above a limit of 0. The
    // count still rises, so 0 asks for a refresh whatever the age.
    EXPECT_TRUE(unit.Refresh(0));
    EXPECT_EQ(CountOf(0, "78"), 3u);
    ASSERT_NE(unit.GetHistoryDates(), nullptr);
    // After three fetches there are still 2 days: a refresh replaces the list and does not add to
    // it.
    EXPECT_EQ(unit.GetHistoryDates()->size(), 2u);
}

TEST_F(ServerData, UnitCommandsNeedAConnection)
{
    CServerData unit;
    // Before Connect these calls must return false and not reach for a client that is not there; a
    // unit index of -1 marks that state.
    EXPECT_FALSE(unit.CommitToFlash());
    EXPECT_FALSE(unit.ReloadData());
    EXPECT_FALSE(unit.ResetServer());
    EXPECT_FALSE(unit.Load());
    EXPECT_FALSE(unit.SaveHistoryRecording());
    EXPECT_FALSE(unit.OpenSettingsProcessor());
    EXPECT_EQ(unit.GetUnitIndex(), -1);

    Connect(unit, R"("versions": {"09": null})");
    EXPECT_TRUE(unit.CommitToFlash());
    EXPECT_TRUE(unit.ReloadData());
    // The unit lacks command 09, so the object refuses by itself and sends nothing, connected or
    // not.
    EXPECT_FALSE(unit.ResetServer());
    EXPECT_EQ(CountOf(0, "09"), 0u);
    EXPECT_GT(CountOf(0, "05"), 0u);
    EXPECT_GT(CountOf(0, "06"), 0u);
}

TEST_F(ServerData, SettingsClientAndDisconnect)
{
    CServerData unit;
    Connect(unit);
    ASSERT_TRUE(unit.Load());
    // The settings client is a second link to the same unit, open beside the main one.
    ASSERT_TRUE(unit.OpenSettingsProcessor());
    EXPECT_TRUE(unit.SetBrightness(1, 1, 1, 99));
    EXPECT_EQ(unit.GetBrightness(1, 1, 1), 99);
    unit.Disconnect();
    EXPECT_EQ(unit.GetCommandProcessor(), nullptr);
    EXPECT_EQ(CountOf(0, "04"), 2u); // both clients logged off
    std::string text;
    // Disconnect drops the loaded data along with the clients, so a name from the load can no
    // longer be read.
    EXPECT_FALSE(unit.GetCameraName(1, 1, 1, text));
    EXPECT_FALSE(unit.CommitToFlash());
}

} // namespace
