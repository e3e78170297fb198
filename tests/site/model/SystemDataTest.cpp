// The site model over a site of simulated units: connecting and loading
// every unit, the site's cameras, hidden cameras and the camera limit, the
// all-units operations and the per-unit operations with bad indexes.
#include "site/SiteFakes.h"

#include "platform/RegistryStore.h"
#include "protocol/CommandProcessor.h"

#include "site/model/CameraCaption.h"
#include "site/records/IndividualAccContData.h"
#include "site/records/IndividualRegData.h"
#include "site/records/RecordPoliceData.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"
#include "support/PollUntil.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

class SystemData : public SiteFixture {
protected:
    // Three complete units; the middle one without names of its own.
    void StartSite()
    {
        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North")));
        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Middle") + R"(, "rawReplies": {"14": ["14000000"]})"));
        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("South") + R"(, "utcOffset": -300)"));
        m_system.SetComms(&m_comms);
        ASSERT_TRUE(m_system.CreateUnits(3, false, false, 1));
    }

    // The requests of unit from the load on, each run of one code as one entry.
    std::vector<std::string> LoadOrder(size_t unit) const
    {
        const std::vector<std::string> codes = m_site.RequestCodes(unit);
        auto at = std::find(codes.begin(), codes.end(), "88");
        std::vector<std::string> runs;
        for (; at != codes.end(); ++at)
            if (runs.empty() || runs.back() != *at)
                runs.push_back(*at);
        return runs;
    }

    FakeSiteFrame m_frame;
    FakeUnitComms m_comms;
    CSystemData m_system;
};

TEST_F(SystemData, ConnectsAndLoadsASiteInOrder)
{
    StartSite();
    for (int u = 0; u < 3; ++u)
        ASSERT_NE(m_system.GetCommandProcessor(u), nullptr);
    ASSERT_TRUE(m_system.LoadAll());

    // Card 1 with two channels, card 2 with one: per channel the channel's
    // and the cameras' settings; a further channel and a further card answer
    // that they do not exist. Then history days, police days of the four
    // cameras, alarm recording, triggers, the two alarm inputs' days, names,
    // comms, zones, history recording, clock; register 1's settings, days
    // and newest day, register 2's settings; six motion lists; controller
    // 1's settings, cards, days and newest day, controllers 2 to 6 (which
    // the unit lacks); and the inputs and outputs, whose version is asked
    // before its first use.
    const std::vector<std::string> expected = {"88", "10", "12", "10", "12", "10", "12", "10", "78", "90", "86",
                                               "59", "56", "14", "80", "83", "84", "48", "49", "35", "30", "31",
                                               "35", "60", "68", "69", "6A", "6B", "68", "03", "5B"};
    for (size_t u = 0; u < 3; ++u)
        EXPECT_EQ(LoadOrder(u), expected) << "unit " << u;

    std::vector<std::string> names;
    std::vector<uint32_t> codes;
    EXPECT_TRUE(m_system.GetCameraList(names, codes));
    EXPECT_EQ(names, (std::vector<std::string>{"Gate", "Camera 2", "Dock", "Office", "Camera 5", "Camera 6", "Camera 7",
                                               "Camera 8", "Gate", "Camera 10", "Dock", "Office"}));
    EXPECT_EQ(codes[0], CameraCode(0, 1, 1, 1));
    EXPECT_EQ(codes[7], (1u << 16) | 211u);
    EXPECT_EQ(codes[11], (2u << 16) | 211u);
    EXPECT_EQ(m_system.GetTotalCameraCount(), 12);

    int unit = -1, card = -1, channel = -1, camera = -1;
    EXPECT_TRUE(m_system.FindCamera("Dock", unit, card, channel, camera));
    EXPECT_EQ(std::vector<int>({unit, card, channel, camera}), std::vector<int>({0, 1, 2, 1}));
    EXPECT_TRUE(m_system.FindCamera("Camera 7", unit, card, channel, camera));
    EXPECT_EQ(std::vector<int>({unit, card, channel, camera}), std::vector<int>({1, 1, 2, 1}));
    EXPECT_FALSE(m_system.FindCamera("dock", unit, card, channel, camera));
    EXPECT_EQ(std::vector<int>({unit, card, channel, camera}), std::vector<int>({0, 1, 2, 0}));

    std::string text;
    EXPECT_TRUE(m_system.GetCameraCaption(0, 1, 1, 1, text));
    EXPECT_EQ(FillCameraCaption(text, "North"), "North at 100% %d");
    EXPECT_FALSE(m_system.GetCameraCaption(1, 1, 1, 2, text));
    EXPECT_EQ(text, "%s Camera 8");
    EXPECT_FALSE(m_system.GetCameraName(1, 1, 2, 3, text));
    EXPECT_EQ(text, "Camera 123");

    EXPECT_EQ(m_system.GetTimeZoneOffset().GetTotalHours(), 10);
    EXPECT_EQ(m_system.GetCardCount(2), 2);
    EXPECT_EQ(m_system.GetSystemType(0), 3);
    EXPECT_EQ(m_system.GetRegisterCount(1), 2);
    EXPECT_FALSE(m_system.IsWindowsCE(0));

    ASSERT_NE(m_system.GetRegister(2, 1), nullptr);
    EXPECT_TRUE(m_system.IsRegisterEnabled(2, 1));
    EXPECT_FALSE(m_system.IsRegisterEnabled(2, 2));
    EXPECT_EQ(m_system.GetRegister(2, 3), nullptr);
    EXPECT_EQ(m_system.GetRegister(2, 1)->GetDayCount(), 1);
    EXPECT_TRUE(m_system.IsAccessControllerEnabled(0, 1));
    EXPECT_EQ(m_system.GetAccessController(0, 2), nullptr);
    EXPECT_NE(m_system.GetMotionData(1, 6), nullptr);
    EXPECT_EQ(m_system.GetMotionData(1, 0), nullptr);
    EXPECT_EQ(m_system.GetMotionData(1, 7), nullptr);
    EXPECT_NE(m_system.GetAlarmTimeData(1, 2), nullptr);
    EXPECT_EQ(m_system.GetAlarmTimeData(1, 3), nullptr);
    CRecordPoliceData* police = m_system.FindPoliceData(0, 1, 1, 1);
    ASSERT_NE(police, nullptr);
    EXPECT_TRUE(police->HasDays());
    EXPECT_EQ(m_system.FindPoliceData(0, 3, 1, 1), nullptr);

    m_system.DisconnectAll();
    for (size_t u = 0; u < 3; ++u) {
        EXPECT_EQ(m_system.GetCommandProcessor(static_cast<int>(u)), nullptr);
        EXPECT_EQ(m_site.RequestCodes(u).back(), "04") << "unit " << u;
    }
}

// Replies that come in pieces (headers split across reads) or all frames of
// an exchange in one write load the same site as whole replies one by one.
TEST_F(SystemData, RepliesInPiecesOrJoinedLoadTheSameSite)
{
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Plain")));
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Pieces"), {"--fault", "split=5"}));
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Joined"), {"--fault", "join"}));
    m_system.SetComms(&m_comms);
    ASSERT_TRUE(m_system.CreateUnits(3, false, true, 1));
    ASSERT_TRUE(m_system.LoadAll());
    EXPECT_EQ(m_system.GetTotalCameraCount(), 12);
    ASSERT_GT(LoadOrder(0).size(), 20u);
    for (size_t u = 1; u < 3; ++u)
        EXPECT_EQ(LoadOrder(u), LoadOrder(0)) << "unit " << u;
    for (int u = 1; u < 3; ++u) {
        for (int camera = 1; camera <= 4; ++camera) {
            std::string name;
            std::string expected;
            m_system.GetCameraName(0, 1, 1, camera, expected);
            m_system.GetCameraName(u, 1, 1, camera, name);
            EXPECT_EQ(name, expected) << "unit " << u << " camera " << camera;
        }
    }
}

TEST_F(SystemData, HiddenCamerasAndTheCameraLimit)
{
    ASSERT_TRUE(CRegistry().WriteHiddenCameras("Acme", "Depot", {112}));
    StartSite();
    ASSERT_TRUE(m_system.LoadAll());
    std::vector<std::string> names;
    std::vector<uint32_t> codes;
    m_system.GetCameraList(names, codes);
    // Camera 2 of card 1, channel 1 is hidden on every unit.
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(m_system.GetTotalCameraCount(), 9);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CameraCode(1, 1, 1, 2)), 0);
    EXPECT_EQ(names[1], "Dock");
    EXPECT_EQ(names[3], "Camera 4");
    // Finding walks hidden cameras too.
    int unit = 0, card = 0, channel = 0, camera = 0;
    EXPECT_TRUE(m_system.FindCamera("Camera 2", unit, card, channel, camera));
    EXPECT_EQ(camera, 2);

    m_frame.limit = 1;
    m_system.GetCameraList(names, codes);
    EXPECT_EQ(names.size(), 9u); // the only channel with two cameras lost the hidden one already
    ASSERT_TRUE(CRegistry().WriteHiddenCameras("Acme", "Depot", {}));
    ASSERT_TRUE(m_system.LoadAll());
    m_system.GetCameraList(names, codes);
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(m_system.GetTotalCameraCount(), 9);

    // A user who may edit the configuration sees every camera, hidden or over the limit.
    ASSERT_TRUE(CRegistry().WriteHiddenCameras("Acme", "Depot", {112}));
    m_frame.rights = 1 | kRightEditConfiguration;
    ASSERT_TRUE(m_system.LoadAll());
    EXPECT_TRUE(m_system.GetHiddenCameras().empty());
    EXPECT_EQ(m_system.GetTotalCameraCount(), 12);
}

TEST_F(SystemData, CommitReloadAndRefreshAcrossTheSite)
{
    StartSite();
    ASSERT_TRUE(m_system.LoadAll());
    EXPECT_TRUE(m_system.CommitToFlash());
    EXPECT_TRUE(m_system.ReloadData());
    for (size_t u = 0; u < 3; ++u) {
        EXPECT_EQ(CountOf(u, "05"), 1u);
        EXPECT_EQ(CountOf(u, "06"), 1u);
    }
    m_now = m_now + 100 * CDateTime::kSecond;
    EXPECT_TRUE(m_system.RefreshAll(900));
    EXPECT_EQ(CountOf(2, "78"), 1u);
    m_now = m_now + 900 * CDateTime::kSecond;
    EXPECT_TRUE(m_system.RefreshAll(900));
    EXPECT_EQ(CountOf(2, "78"), 2u);
    // The enabled register's newest transactions, the alarm and motion days again.
    EXPECT_EQ(CountOf(2, "33"), 1u);
    EXPECT_EQ(CountOf(2, "56"), 4u);
    EXPECT_EQ(CountOf(2, "60"), 12u);
    EXPECT_TRUE(m_system.SetTimeZone(-1, "Eastern Standard Time"));
    std::string zone;
    EXPECT_TRUE(m_system.GetTimeZone(2, zone));
    EXPECT_EQ(zone, "Eastern Standard Time");
    EXPECT_TRUE(m_system.ResetServers());
    for (size_t u = 0; u < 3; ++u)
        EXPECT_EQ(CountOf(u, "09"), 1u);
}

TEST_F(SystemData, FailedUnitsFailTheSiteOperations)
{
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North")));
    m_site.AddDeadUnit();
    ASSERT_TRUE(m_system.CreateUnits(2, false, true, 1));
    EXPECT_EQ(m_system.GetUnitCount(), 2);
    EXPECT_NE(m_system.GetCommandProcessor(0), nullptr);
    EXPECT_EQ(m_system.GetCommandProcessor(1), nullptr);
    EXPECT_FALSE(m_system.LoadAll());
    EXPECT_FALSE(m_system.CommitToFlash());
    EXPECT_FALSE(m_system.ReloadData());
    EXPECT_EQ(CountOf(0, "05"), 1u); // the others are still asked
    EXPECT_FALSE(m_system.SetTransmitSize(1));
    EXPECT_EQ(m_warnings, 0);
}

// A unit whose load fails says why: the unit's own part when it broke a
// bound of the protocol, else which step of the load got nothing.
TEST_F(SystemData, AFailedLoadKeepsItsReasonAndTheLimitsReachEveryClient)
{
    {
        CRegistryStore store;
        ASSERT_TRUE(store.CreateKey({"Preferences"}));
        ASSERT_TRUE(store.WriteNumber({"Preferences"}, "DownloadLimit", 5000000));
        ASSERT_TRUE(store.Commit());
    }
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North"), {"--fault", "endless-more=78"}));
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("South") + R"(, "rawReplies": {"78": ["7801"]})"));
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("East")));
    // The motion days (0x60) are a step that goes on without them; the link
    // their reply cost fails a later step, which names their reason.
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("West"), {"--fault", "endless-more=60"}));
    m_system.SetComms(&m_comms);
    ASSERT_TRUE(m_system.CreateUnits(4, false, true, 1));
    for (int u = 0; u < 4; ++u)
        ASSERT_EQ(m_system.GetCommandProcessor(u)->DownloadLimit(), 5000000u) << u;
    EXPECT_FALSE(m_system.LoadAll());
    EXPECT_EQ(m_system.GetUnitProblem(0), "The unit did not end its reply to command 0x78 within 3 s; the command was "
                                          "stopped and, as the unit went on sending, its link closed.");
    EXPECT_EQ(m_system.GetUnitProblem(1), "Its configuration could not be loaded: its history dates did not come.");
    EXPECT_EQ(m_system.GetUnitProblem(2), "");
    EXPECT_EQ(m_system.GetUnitProblem(3), "The unit did not end its reply to command 0x60 within 3 s; the command was "
                                          "stopped and, as the unit went on sending, its link closed.");
}

// Units that take the connection and never answer, refuse it, or refuse the
// log-on, between units that answer: the site is ready once the slowest has
// given up, not after each in turn, and the good units load as they would
// alone. The units work side by side; each keeps its own reason.
TEST_F(SystemData, StalledAndRefusingUnitsLeaveTheOthersLoaded)
{
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North")));
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Hung"), {"--fault", "stall"}));
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Middle") + R"(, "rawReplies": {"14": ["14000000"]})"));
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Shut"), {"--fault", "refuse-log-on"}));
    m_site.AddDeadUnit();
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Hung too"), {"--fault", "stall"}));
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("South") + R"(, "utcOffset": -300)"));
    m_system.SetComms(&m_comms);

    // One stalled unit alone: its give-up time.
    const auto alone = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_system.CreateUnits(2, false, false, 1));
    const auto giveUp = std::chrono::steady_clock::now() - alone;
    EXPECT_EQ(m_system.GetUnitProblem(1), "The unit did not answer.");

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_system.CreateUnits(7, false, false, 1));
    // In turn the two stalled units would take twice as long.
    EXPECT_LT(std::chrono::steady_clock::now() - start, giveUp * 3 / 2);
    const std::vector<std::string> problems = {"",
                                               "The unit did not answer.",
                                               "",
                                               "The unit refused the log-on (user name or password).",
                                               "The unit refused the connection.",
                                               "The unit did not answer.",
                                               ""};
    for (int u = 0; u < 7; ++u) {
        EXPECT_EQ(m_system.GetUnitProblem(u), problems[static_cast<size_t>(u)]) << "unit " << u;
        EXPECT_EQ(m_system.GetCommandProcessor(u) != nullptr, problems[static_cast<size_t>(u)].empty()) << u;
    }
    EXPECT_TRUE(m_system.UnitRefusedLogOn(3));

    EXPECT_FALSE(m_system.LoadAll());
    const std::vector<std::string> expected = {"88", "10", "12", "10", "12", "10", "12", "10", "78", "90", "86",
                                               "59", "56", "14", "80", "83", "84", "48", "49", "35", "30", "31",
                                               "35", "60", "68", "69", "6A", "6B", "68", "03", "5B"};
    for (size_t u : {0u, 2u, 6u})
        EXPECT_EQ(LoadOrder(u), expected) << "unit " << u;
    std::vector<std::string> names;
    std::vector<uint32_t> codes;
    m_system.GetCameraList(names, codes);
    EXPECT_EQ(names, (std::vector<std::string>{"Gate", "Camera 2", "Dock", "Office", "Camera 5", "Camera 6", "Camera 7",
                                               "Camera 8", "Gate", "Camera 10", "Dock", "Office"}));
    EXPECT_EQ(codes[4], CameraCode(2, 1, 1, 1));
    EXPECT_EQ(codes[11], CameraCode(6, 2, 1, 1));
    EXPECT_EQ(m_system.GetTimeZoneOffset().GetTotalHours(), 10);
    EXPECT_EQ(m_warnings, 0);
}

// Units that hang while connected: the site is left once the slowest one
// has given up its log-off, not after each one's attempts in turn.
TEST_F(SystemData, DisconnectWaitsForTheSlowestFrozenUnitOnly)
{
    for (const char* name : {"North", "Frozen", "Frozen too"})
        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit(name)));
    m_system.SetComms(&m_comms);
    const auto disconnect = [&] {
        const auto start = std::chrono::steady_clock::now();
        m_system.DisconnectAll();
        return std::chrono::steady_clock::now() - start;
    };

    // One frozen unit: its give-up time.
    ASSERT_TRUE(m_system.CreateUnits(2, false, true, 1));
    m_site.Sim(1).Freeze();
    const auto giveUp = disconnect();
    m_site.Sim(1).Thaw();

    ASSERT_TRUE(m_system.CreateUnits(3, false, true, 1));
    for (size_t u : {1u, 2u})
        m_site.Sim(u).Freeze();
    // In turn the two frozen units would take twice as long.
    EXPECT_LT(disconnect(), giveUp * 3 / 2);
    for (int u = 0; u < 3; ++u)
        EXPECT_EQ(m_system.GetCommandProcessor(u), nullptr) << "unit " << u;
    // The unit that answers was logged off.
    EXPECT_EQ(FrameLogLines(m_site.LogPath(0), "RX 2 04").size(), 1u);
    for (size_t u : {1u, 2u})
        m_site.Sim(u).Thaw();
}

// A cancel ends the connects of every unit under way at once, and those to
// come fail at once, until the connect is allowed again.
TEST_F(SystemData, CancelStopsEveryUnitsConnectAtOnce)
{
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North")));
    for (int u = 0; u < 3; ++u)
        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Hung"), {"--fault", "stall"}));
    m_system.SetComms(&m_comms);
    std::chrono::steady_clock::time_point cancelled;
    std::jthread connect([&] { m_system.CreateUnits(4, false, true, 1); });
    // Every stalled unit has taken its connection: their log-ons are waiting.
    ASSERT_TRUE(PollUntil([&] {
        for (size_t u = 1; u < 4; ++u)
            if (FrameLogLines(m_site.LogPath(u), "EV").empty())
                return false;
        return true;
    }));
    cancelled = std::chrono::steady_clock::now();
    m_system.CancelConnect();
    connect.join();
    // Far below one stalled unit's give-up time (7.5 s at these time-outs).
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::milliseconds(1500));
    for (int u = 1; u < 4; ++u)
        EXPECT_EQ(m_system.GetUnitProblem(u), "The connection was cancelled.") << "unit " << u;

    m_system.AllowConnect();
    ASSERT_TRUE(m_system.CreateUnits(1, false, true, 1));
    EXPECT_NE(m_system.GetCommandProcessor(0), nullptr);
}

TEST_F(SystemData, BadIndexesAnswerTheirDefaults)
{
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North")));
    m_site.AddDeadUnit();
    ASSERT_TRUE(m_system.CreateUnits(2, false, true, 1));
    ASSERT_FALSE(m_system.LoadAll());
    // Unit 1 failed; -1 and 2 are outside the site.
    for (int unit : {-1, 2}) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(m_system.GetCardCount(unit), 0);
        EXPECT_EQ(m_system.GetChannelCount(unit, 1), 0);
        EXPECT_EQ(m_system.GetMaxCameraCount(unit, 1, 1), 0);
        EXPECT_EQ(m_system.GetCameraCount(unit, 1, 1), -1);
        EXPECT_EQ(m_system.GetQuality(unit, 1, 1), -1);
        EXPECT_EQ(m_system.GetVideoMode(unit, 1, 1), -1);
        EXPECT_EQ(m_system.GetBrightness(unit, 1, 1, 1), -1);
        EXPECT_EQ(m_system.GetHue(unit, 1, 1, 1), -1);
        EXPECT_EQ(m_system.GetHardwareFieldDrop(unit, 1, 1), -1);
        EXPECT_FALSE(m_system.SetBrightness(unit, 1, 1, 1, 5));
        EXPECT_FALSE(m_system.SetCameraCount(unit, 1, 1, 2));
        EXPECT_FALSE(m_system.OpenSettingsProcessor(unit));
        EXPECT_EQ(m_system.GetGatewayAddress(unit), 0u);
        EXPECT_EQ(m_system.GetCommandProcessor(unit), nullptr);
        EXPECT_EQ(m_system.GetHistoryDates(unit, 0), nullptr);
        EXPECT_EQ(m_system.GetHistoryRecordData(unit), nullptr);
        EXPECT_EQ(m_system.GetAlarmRecordData(unit), nullptr);
        EXPECT_FALSE(m_system.SaveHistoryRecording(unit));
        EXPECT_EQ(m_system.GetSystemMode(unit), 0);
        EXPECT_EQ(m_system.GetRegisterCount(unit), 0);
        EXPECT_FALSE(m_system.IsInputEnabled(unit, 1, 1));
        EXPECT_EQ(m_system.GetInputCount(unit, 1), 0);
        EXPECT_FALSE(m_system.ReloadSystemInfo(unit));
        std::string text = "kept";
        EXPECT_FALSE(m_system.GetInputName(unit, 1, 1, text));
        EXPECT_EQ(text, "kept");
        EXPECT_FALSE(m_system.GetTimeZone(unit, text));
        EXPECT_EQ(text, "");
        EXPECT_FALSE(m_system.SetTimeZone(unit, "x"));
        bool cycling = true;
        int dwell = 9, camera = 9;
        m_system.GetVideoOutSettings(unit, cycling, dwell, camera);
        EXPECT_EQ(std::vector<int>({cycling, dwell, camera}), std::vector<int>({0, 0, 0}));
        CServerData::COSVersion os = {7, 7, 7, 7, 7};
        m_system.GetOSVersion(unit, os);
        EXPECT_EQ(os[0], 7);
        CDateTimeSpan offset(0, 1, 0, 0);
        EXPECT_FALSE(m_system.GetClockOffset(unit, offset));
        EXPECT_EQ(offset.GetTotalHours(), 1);
        EXPECT_FALSE(m_system.GetCameraName(unit, 1, 2, 3, text));
        EXPECT_EQ(text, "Camera 123");
        EXPECT_FALSE(m_system.GetCameraNameByNumber(unit, 214, text));
        EXPECT_EQ(text, "Camera 214");
    }
    // The unit that did not connect answers from its empty cache.
    EXPECT_EQ(m_system.GetCardCount(1), 0);
    EXPECT_EQ(m_system.GetCameraCount(1, 1, 1), 0);
    EXPECT_EQ(m_system.GetQuality(1, 1, 1), 45);
    EXPECT_EQ(m_system.GetBrightness(1, 1, 1, 1), 128);
    EXPECT_EQ(m_system.GetRegisterCount(1), 6);
    EXPECT_FALSE(m_system.CommitToFlash());
    std::string text;
    EXPECT_FALSE(m_system.GetCameraCaption(1, 1, 1, 2, text));
    EXPECT_EQ(text, "%s Camera 8");
    CDateTimeSpan offset;
    EXPECT_FALSE(m_system.GetClockOffset(1, offset));
    EXPECT_FALSE(m_system.RefreshClockOffset(1));
    EXPECT_TRUE(m_system.GetClockOffset(0, offset));
    EXPECT_EQ(m_system.GetAutoPortData(0), nullptr);
    EXPECT_EQ(m_system.GetAutoDeviceData(0), nullptr);
    EXPECT_FALSE(m_system.HasAutomation(0));
}

TEST_F(SystemData, SiteWithoutUnits)
{
    EXPECT_TRUE(m_system.CreateUnits(0, false, false, 1));
    EXPECT_TRUE(m_system.CommitToFlash());
    EXPECT_TRUE(m_system.ReloadData());
    EXPECT_TRUE(m_system.SetTransmitSize(2));
    EXPECT_TRUE(m_system.RefreshAll(0));
    EXPECT_TRUE(m_system.LoadAll());
    EXPECT_TRUE(m_system.ResetServers());
    EXPECT_FALSE(m_system.SetTimeZone(-1, "x"));
    EXPECT_EQ(m_system.GetTimeZoneOffset().GetTotalSeconds(), 0);
    std::vector<std::string> names = {"x"};
    std::vector<uint32_t> codes = {1};
    EXPECT_TRUE(m_system.GetCameraList(names, codes));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(m_system.GetCameraCount(0, 1, 1), -1);
    EXPECT_FALSE(m_system.SetComms(nullptr));
}

} // namespace
