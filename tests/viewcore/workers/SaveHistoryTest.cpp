/*
 * Checks how recorded images are saved to files, first through plain rule functions and then
 * through whole downloads from a simulated unit. The rule tests feed fixed values to the functions
 * that expand folder patterns, cut a span into periods and build file names. The download tests
 * share a fixture whose SetUp describes the unit, loads the site and replaces the message box.
 * Such a test starts the history worker, waits until it has ended, and then compares counts,
 * messages and the files on disk. Two tests run the save loop on their own thread with a fake
 * download instead.
 */
#include "FakeViewFrame.h"

#include "codec/MWHeader.h"
#include "codec/WaveletFrame.h"
#include "platform/AppLog.h"
#include "platform/HttpFile.h"
#include "platform/TumbixLog.h"
#include "platform/WholeFile.h"
#include "protocol/AutoTestStatus.h"
#include "site/records/RecordPoliceData.h"
#include "site/sitelist/SiteListData.h"
#include "site/model/SystemData.h"
#include "site/comms/UnitComms.h"
#include "support/FileFaults.h"
#include "support/LogTexts.h"
#include "support/SimSite.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"
#include "support_gui/WaitUntil.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewHistory.h"
#include "viewcore/workers/MainViewSaveHistory.h"
#include "viewcore/workers/SaveHistoryDownload.h"
#include "viewcore/rules/SaveHistoryRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

using namespace SaveHistory;

namespace {

// The date is fixed so that expected file names can be spelled out: it shows up as 20260314.
// Download tests need the day of the simulated images, so they pass this value through OnDay,
// which keeps only its time of day.
CDateTime SaveAt(int hour, int minute, int second)
{
    return CDateTime(2026, 3, 14, hour, minute, second);
}

} // namespace

TEST(SaveHistoryRules, PlaceholdersAreReplacedOnceFromTheLeft)
{
    SPlaceholders values;
    // The customer's name itself contains placeholders. They must come out untouched in the first
    // case, which shows that inserted text is not scanned again.
    values.customer = "Acme %%CUST%% %%SITE%%";
    values.site = "North";
    values.session = SessionText(6405, 3, "");
    values.incident = IncidentText(kIncidentOther, 0, "");
    struct SCase {
        const char* pattern;
        const char* expanded;
    };
    // The fourth pattern holds two near misses, a longer word between the signs and a name without
    // its closing signs; both stay as typed. The third has two placeholders with nothing between
    // them, so the closing signs of one must not be taken as the opening of the next.
    const SCase cases[] = {
        {"C:\\KelmView\\%%CUST%%\\%%SITE%%", "C:\\KelmView\\Acme %%CUST%% %%SITE%%\\North"},
        {"%%SESSION%%-%%INCIDENT%%", "Race 3-Incident"},
        {"%%SITE%%%%SITE%%", "NorthNorth"},
        {"%%CUSTOMER%% %%SITE", "%%CUSTOMER%% %%SITE"},
        {"", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ExpandPlaceholders(c.pattern, values), c.expanded) << c.pattern;
}

TEST(SaveHistoryRules, SessionAndIncidentLabels)
{
    // A number of 0 is left out of the label, and an empty text falls back to the general word.
    // The typed text counts only for the "other" codes: with 6405 the word "ignored" does not
    // appear.
    EXPECT_EQ(SessionText(kSessionOther, 0, ""), "Session");
    EXPECT_EQ(SessionText(kSessionOther, 12, "Heat"), "Heat 12");
    EXPECT_EQ(SessionText(6405, 3, "ignored"), "Race 3");
    EXPECT_EQ(SessionText(6403, 0, ""), "Session"); // not offered
    EXPECT_EQ(IncidentText(6453, 0, ""), "Roll Over");
    EXPECT_EQ(IncidentText(kIncidentOther, 1, "Flag"), "Flag 1");
}

TEST(SaveHistoryRules, FormValues)
{
    // Both parts need two digits and minutes stop at 59, so the largest value is 59 * 60 + 59 =
    // 3599. Since 0 is a valid result, a text that cannot be read gives -1.
    EXPECT_EQ(ParseMinutesSeconds("15:00"), 900);
    EXPECT_EQ(ParseMinutesSeconds("00:00"), 0);
    EXPECT_EQ(ParseMinutesSeconds("59:59"), 3599);
    EXPECT_EQ(ParseMinutesSeconds("60:00"), -1);
    EXPECT_EQ(ParseMinutesSeconds("1:00"), -1);
    EXPECT_EQ(StepOfText("50"), 50);
    EXPECT_EQ(StepOfText("7"), kStepWhenNone);
    // The text must match an offered step exactly; even one trailing space leads to the fallback.
    EXPECT_EQ(StepOfText("5 "), kStepWhenNone);
    // An end not after the start lies on the next day.
    EXPECT_EQ(RequestEndOnDay(SaveAt(10, 0, 0), SaveAt(10, 30, 0)), SaveAt(10, 30, 0));
    // Adding 1.0 to a CDateTime moves it by one day. Equal times therefore mean a span of 24
    // hours, not an empty one.
    EXPECT_EQ(RequestEndOnDay(SaveAt(10, 0, 0), SaveAt(10, 0, 0)), SaveAt(10, 0, 0) + 1.0);
    EXPECT_EQ(RequestEndOnDay(SaveAt(10, 0, 0), SaveAt(9, 0, 0)), SaveAt(9, 0, 0) + 1.0);
}

TEST(SaveHistoryRules, NamesFromTheUnitStayInTheirFolder)
{
    // Both kinds of slash are refused, as are control characters, including 0x7F. "." and ".." are
    // refused only as whole names, because there they mean a folder.
    for (const char* bad : {"", ".", "..", "a/b", "..\\x", "tab\there", "new\nline", "del\x7f"})
        EXPECT_FALSE(IsPlainFileNamePart(bad)) << bad;
    // Dots inside a name or three in a row lead nowhere else, so they pass. The byte 0xE9 is above
    // the ASCII range and must not be mistaken for a control character, which a signed char
    // comparison would do.
    for (const char* good : {"Lobby", "Gate 2", "...", "a..b", "Caf\xe9"})
        EXPECT_TRUE(IsPlainFileNamePart(good)) << good;
}

TEST(SaveHistoryRules, PeriodsCoverTheSpan)
{
    // The span is 3599 s, so the fourth period starts at 2700 s with 899 s left. It is still given
    // its full 900 s and ends at 11:00:00, one second after the requested end.
    const std::vector<SPeriod> quarters = CutPeriods(SaveAt(10, 0, 0), SaveAt(10, 59, 59), 900);
    ASSERT_EQ(quarters.size(), 4u);
    EXPECT_EQ(quarters[0].start, SaveAt(10, 0, 0));
    EXPECT_EQ(quarters[3].start.Format("%H:%M:%S"), "10:45:00");
    EXPECT_EQ(quarters[3].end.Format("%H:%M:%S"), "11:00:00");
    // One second is too short for a period, while two seconds are enough for one.
    EXPECT_TRUE(CutPeriods(SaveAt(10, 0, 0), SaveAt(10, 0, 1), 900).empty());
    EXPECT_EQ(CutPeriods(SaveAt(10, 0, 0), SaveAt(10, 0, 2), 900).size(), 1u);
    // A period of 0 s would never end.
    EXPECT_TRUE(CutPeriods(SaveAt(10, 0, 0), SaveAt(11, 0, 0), 0).empty());
    // A day in 1 s periods does not drift.
    const std::vector<SPeriod> seconds = CutPeriods(SaveAt(0, 0, 0), SaveAt(0, 0, 0) + 1.0, 1);
    // The day has 86400 s, but when 86399 periods are cut only one second is left, and that is too
    // short to start another. Adding up fractions of a day would lose or gain a second somewhere
    // along this many steps, which the count and the last end would show.
    ASSERT_EQ(seconds.size(), 86399u);
    EXPECT_EQ(seconds.back().end.Format("%H:%M:%S"), "23:59:59");
}

TEST(SaveHistoryRules, FileNames)
{
    // The date is written once, from the start, and the camera comes first. Police names begin
    // with the date instead and end with the camera. A folder may come with or without its closing
    // slash: neither form yields a double or a missing one.
    EXPECT_EQ(PeriodFileName("/s/North", "Lobby", SaveAt(10, 45, 0), SaveAt(11, 0, 0)),
              "/s/North/Lobby-20260314-104500-110000.mwf");
    EXPECT_EQ(PoliceFileName("/p/", SaveAt(9, 5, 7), SaveAt(9, 6, 0), "Car 1"), "/p/20260314-090507-090600-Car 1.mwf");

    std::set<std::string> present = {"/s/Lobby.mwf", "/s/Lobby_1.mwf"};
    // Captures the set by reference, so the names added further down count as present in the last
    // check too.
    const auto exists = [&](const std::string& path) { return present.count(path) > 0; };
    EXPECT_EQ(AlternateFileName("/s", "Gate", exists), "/s/Gate.mwf");
    EXPECT_EQ(AlternateFileName("/s", "Lobby", exists), "/s/Lobby_2.mwf");
    // Past 99 the counting goes on: nothing present is chosen again.
    for (int n = 2; n <= 120; ++n)
        present.insert("/s/Lobby_" + std::to_string(n) + ".mwf");
    // Lobby and Lobby_1 to Lobby_120 are now taken, so the first free number is 121.
    EXPECT_EQ(AlternateFileName("/s", "Lobby", exists), "/s/Lobby_121.mwf");
}

TEST(SaveHistoryRules, PoliceDurationTexts)
{
    EXPECT_EQ(DurationText(SaveAt(10, 0, 0), SaveAt(10, 0, 45)), "45s");
    // Once hours are shown, the minutes are shown as well, even when they are 0. Leading units
    // that are 0 are left out, and an end before the start counts as no time at all.
    EXPECT_EQ(DurationText(SaveAt(10, 0, 0), SaveAt(11, 0, 5)), "1h 0m 5s");
    EXPECT_EQ(DurationText(SaveAt(10, 0, 0), SaveAt(10, 2, 0)), "2m 0s");
    EXPECT_EQ(DurationText(SaveAt(10, 0, 0), SaveAt(10, 0, 0)), "0s");
    EXPECT_EQ(DurationText(SaveAt(10, 0, 5), SaveAt(10, 0, 0)), "0s");
}

TEST(SaveHistoryRules, PoliceListOrder)
{
    // Rows are inserted as they are read; the list comes out by start, and
    // at equal starts by camera name, whatever the reading order.
    const SOrderKey a{SaveAt(9, 0, 0), "Bravo"}, b{SaveAt(9, 0, 0), "Alpha"}, c{SaveAt(8, 0, 0), "Zulu"},
        d{SaveAt(10, 0, 0), "Alpha"};
    const std::vector<std::vector<SOrderKey>> orders = {{a, b, c, d}, {d, c, b, a}, {b, d, a, c}};
    for (const std::vector<SOrderKey>& order : orders) {
        std::vector<SOrderKey> rows;
        // Each position is worked out against the rows inserted so far, so the list has to be in
        // order after every single insertion, not just at the end.
        for (const SOrderKey& event : order)
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(PoliceInsertPosition(rows, event)), event);
        std::string names;
        for (const SOrderKey& row : rows)
            names += row.camera + " ";
        EXPECT_EQ(names, "Zulu Alpha Bravo Alpha ");
    }
}

// ---- the downloads against the simulated unit --------------------------------------------

namespace {

// Answers every call with null or false, so no request in these tests can succeed by way of a
// relay.
class SaveNoRelay : public IUnitComms {
public:
    CCommandProcessor* GetRelayClient() const override { return nullptr; }
    bool SendCgiRequest(int, const std::string&) override { return false; }
    std::unique_ptr<CHttpFile> SendHTTPRequest(int, const std::string&, int*) override { return nullptr; }
};

// Hands the fixture's own site to the view core. It keeps a reference only, so the CSystemData
// must outlive the frame; the fixture declares it before the core for that reason.
class SaveSiteFrame : public CFakeViewFrame {
public:
    explicit SaveSiteFrame(CSystemData& system)
        : m_system(system)
    {
    }
    CSystemData* SystemData() const override { return &m_system; }

private:
    CSystemData& m_system;
};

// A frame chunk as a unit sends it.
std::vector<uint8_t> SaveFrameChunk(const CDateTime& time)
{
    SRgbImage picture;
    picture.width = 16;
    picture.height = 8;
    picture.pixels.assign(16 * 8 * 3, 90);
    const std::vector<uint8_t> frame = EncodeWaveletFrame(picture, 100);
    SMWHeader header;
    header.type = 1;
    // The header states the length of the encoded frame, not of the 16 * 8 * 3 = 384 picture
    // bytes, so the picture has to be encoded before the header is filled in.
    header.dataLength = static_cast<uint32_t>(frame.size());
    header.year = time.GetYear();
    header.month = time.GetMonth();
    header.day = time.GetDay();
    header.hour = time.GetHour();
    header.minute = time.GetMinute();
    header.second = time.GetSecond();
    header.caption = "C";
    // Sized for the header, the caption and one byte more. WriteMWHeader gets this size as its
    // limit, and the frame is appended only afterwards so that it follows the header directly.
    std::vector<uint8_t> chunk(kMWHeaderPrefix + header.caption.size() + 1);
    WriteMWHeader(chunk.data(), static_cast<int>(chunk.size()), &header);
    chunk.insert(chunk.end(), frame.begin(), frame.end());
    return chunk;
}

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    // With an error code the iterator does not throw when the folder cannot be opened. A folder
    // that was never made then gives an empty set, the same as an empty folder.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// The captions of a movie file's frames, each once.
std::set<std::string> FrameCaptions(const std::string& path, int& frames)
{
    CMWFBuildFile movie;
    CTransactionList lists[3];
    CStringTable2 table;
    std::set<std::string> captions;
    // Stays -1 when the movie cannot be read, which tells a broken or missing file from a good one
    // with 0 frames; the returned set is empty in both cases.
    frames = -1;
    if (!movie.ReadFile(path, lists[0], lists[1], lists[2], table, nullptr))
        return captions;
    frames = movie.GetFrameCount();
    // Frames are numbered from 1. One whose header cannot be read adds no caption but is still
    // part of the count.
    for (int n = 1; n <= frames; ++n) {
        SMWHeader header;
        if (const uint8_t* chunk = movie.GetFrame(n);
            chunk && ReadMWHeader(chunk, movie.GetFrameLength(n), &header) > 0)
            captions.insert(header.caption);
    }
    return captions;
}

// The complete simulated unit of the test site ("Gate" is card 1, channel
// 1, camera 1; "Dock" card 1, channel 2, camera 1; "Office" card 2), in
// police mode with one event on "Gate" on 2024-03-01 from 10:00 to 10:05,
// holding an image a minute from 10:00 to 11:00 for Gate and Dock only.
std::string HistoryUnit()
{
    std::string body = SimSite::CompleteUnit();
    // The searched text is 13 characters long, so the new entries land right behind the opening
    // brace. They end in a comma because other entries follow them. The search depends on
    // CompleteUnit spelling this text with the same spacing.
    body.replace(body.find("\"versions\": {") + 13, 0, "\"7A\": 3, \"7B\": 1, \"41\": 2, ");
    // The description is left open at its end, and each added piece starts with a comma, so that
    // m_unitExtra can be appended in the same way. 61 images at 60000 ms run from 10:00 to 11:00
    // with both ends included. The code 111 stands for card 1, channel 1, camera 1, and it comes
    // back in the caption as "Cam 111".
    return body + R"(, "historyImages": {"start": "2024-03-01 10:00:00", "count": 61, "spacingMs": 60000,
                      "width": 16, "height": 8, "caption": "Cam %c", "cameras": [111, 121]})";
}

// Joins a simulated unit, a loaded site and a view core, with its files under a temporary home.
// Tests go through m_save for real downloads or through FakeLoop for the loop alone, and find the
// outcome in m_messages or m_targets.
class SaveHistoryDownloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The unit has to be described before LoadAll reads the site from it. Derived fixtures
        // fill m_unitExtra in their constructors because those run before SetUp.
        ASSERT_TRUE(m_site.AddUnit(HistoryUnit() + m_unitExtra));
        m_system.SetComms(&m_comms);
        m_system.CreateUnits(1, false, true, 1);
        ASSERT_TRUE(m_system.LoadAll());
        m_history.SetPreviewPause(0);
        // Keeps the text instead of showing a window that would wait for someone to close it. The
        // lock is needed because the callback may run on the worker's thread; tests take it too
        // when they read or clear the list.
        m_save.SetMessageBox([this](const std::string& text, const std::string&) {
            std::lock_guard hold(m_lock);
            m_messages.push_back(text);
        });
    }

    void TearDown() override
    {
        // Workers have to end before the units are disconnected under them. It also cannot be left
        // to the destructors: m_messages and m_lock are declared after m_core and so are destroyed
        // before it, while the message callback still uses them.
        m_core.StopAndJoinWorkers();
        m_system.DisconnectAll();
    }

    // A loop whose downloads each bring one frame at the start of their
    // span, with a stop request after the given download count.
    CSaveHistoryDownload FakeLoop(int stopAfter = -1)
    {
        return CSaveHistoryDownload(m_core.RunEvent(EViewWorker::History), m_core.Site(), m_core.Movie(),
                                    m_core.StatusLine(),
                                    [this, stopAfter](const SDownloadTarget& target) {
                                        m_targets.push_back(target);
                                        const std::vector<uint8_t> chunk = SaveFrameChunk(target.Start);
                                        m_core.Movie().AddImage(chunk.data(), static_cast<int>(chunk.size()), nullptr);
                                        // The stop comes from within the download, which still
                                        // finishes normally, so its own file is saved. The default
                                        // of -1 never equals the count, and the loop then runs to
                                        // its end.
                                        if (static_cast<int>(m_targets.size()) == stopAfter)
                                            m_core.RunEvent(EViewWorker::History).Reset();
                                        return SHistoryDownloadResult{false, 1, 1};
                                    },
                                    {});
    }

    // Also creates the target folder, so a test can put files into it or mount a disk over it
    // before the save starts.
    SSaveHistoryRequest Request(const CDateTime& start, const CDateTime& end, int period,
                                std::vector<std::string> cameras)
    {
        SSaveHistoryRequest request;
        request.Start = start;
        request.End = end;
        request.FileDurationSec = period;
        request.Directory = m_home.File("saved");
        request.EveryXth = 5;
        request.Cameras = std::move(cameras);
        std::filesystem::create_directories(request.Directory);
        return request;
    }

    // Has to be called after each start and before any result is read, because the worker fills in
    // the results. A worker still running at the limit gives false, which fails the test instead
    // of hanging it.
    bool WorkerEnded()
    {
        // The worker sends its previews to the view: the interface thread
        // pumps meanwhile.
        return WaitUntil([&] { return !m_core.WorkerExists(EViewWorker::History); }, 60000);
    }

    // The unit's own record of the event's download, fetched afresh.
    CDateTime UnitDownloadTime()
    {
        CRecordPoliceData* police = m_system.FindPoliceData(0, 1, 1, 1);
        CDateTime start, end, downloaded;
        std::vector<uint32_t> codes;
        // The day's events have to be loaded before event 0 can be read from them, so the order of
        // these conditions matters. If a step fails, the date -1.0 is returned in place of a
        // download time.
        if (!police || !police->LoadDayEvents(0, nullptr, true) ||
            !police->GetEvent(0, 0, start, end, codes, downloaded))
            return CDateTime(-1.0);
        return downloaded;
    }

    std::string m_unitExtra; // description members the unit gets beside HistoryUnit's
    // The order of these members counts: the site needs the home's path, the core needs the window
    // and the system, and the two references need the core. Destruction runs the other way round,
    // so the core is gone before the things it refers to.
    TempHome m_home;
    SimSite m_site{m_home.Path()};
    SaveNoRelay m_comms;
    CSystemData m_system;
    QObject m_window;
    CMainViewCore m_core{&m_window, std::make_unique<SaveSiteFrame>(m_system)};
    CMainViewHistory& m_history = m_core.History();
    CMainViewSaveHistory& m_save = m_core.SaveHistory();
    std::vector<SDownloadTarget> m_targets;
    std::mutex m_lock;
    std::vector<std::string> m_messages;
};

} // namespace

TEST_F(SaveHistoryDownloadTest, OneFilePerCameraAndPeriodWithItsOwnImages)
{
    const CDateTime day(2024, 3, 1, 0, 0, 0);
    // One camera name is unknown and one belongs to a card without images, so that neither may
    // stop the cameras named after it.
    const SSaveHistoryRequest request = Request(OnDay(day, SaveAt(10, 0, 0)), OnDay(day, SaveAt(10, 59, 59)), 900,
                                                {"Gate", "Nowhere", "Dock", "Office"});
    ASSERT_TRUE(m_save.StartSave(request));
    ASSERT_TRUE(WorkerEnded());
    // Office holds no history: its files are written, without a frame.
    EXPECT_EQ(m_save.LastResult(), 8);
    std::set<std::string> expected;
    for (const char* camera : {"Gate", "Dock", "Office"})
        for (const char* span : {"100000-101500", "101500-103000", "103000-104500", "104500-110000"})
            expected.insert(std::string(camera) + "-20240301-" + span + ".mwf");
    EXPECT_EQ(FilesIn(request.Directory), expected);
    // Each file holds its camera's images of its period, every 5th
    // previewed but all kept.
    int frames = 0;
    EXPECT_EQ(FrameCaptions(request.Directory + "/Dock-20240301-101500-103000.mwf", frames),
              std::set<std::string>{"Cam 121"});
    // A quarter of an hour with an image a minute has up to 16 images when both ends are counted.
    // If only the previewed ones were kept, about 3 would be found.
    EXPECT_GE(frames, 15);
    EXPECT_EQ(FrameCaptions(request.Directory + "/Gate-20240301-104500-110000.mwf", frames),
              std::set<std::string>{"Cam 111"});
    EXPECT_GE(frames, 15);
    EXPECT_TRUE(FrameCaptions(request.Directory + "/Office-20240301-100000-101500.mwf", frames).empty());
    EXPECT_EQ(frames, 0);
    // The unknown camera is told of and asks the unit for nothing; the end
    // says how many files went where.
    std::lock_guard hold(m_lock);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages[0].find("\"Nowhere\" is not known"), std::string::npos);
    EXPECT_EQ(m_messages[1], "History files saved: 8.\nFolder: " + request.Directory);
    // The kept request covers the whole span again.
    EXPECT_EQ(m_history.Request().Start, request.Start);
    EXPECT_EQ(m_history.RequestEndTime(), request.End);
}

namespace {

// The unit is killed in its second history stream, after its first block.
class SaveHistoryUnitKilledTest : public SaveHistoryDownloadTest {
protected:
    // Small blocks make the first one carry some of the period's 16 images but not all of them, so
    // that there is a partial download to keep.
    SaveHistoryUnitKilledTest() { m_unitExtra = R"(, "blockSize": 600, "killInStream": 2, "killAfterBlocks": 1)"; }
};

// The unit is killed in its first history stream, after its first block.
class PoliceUnitKilledTest : public SaveHistoryDownloadTest {
protected:
    PoliceUnitKilledTest() { m_unitExtra = R"(, "blockSize": 600, "killInStream": 1, "killAfterBlocks": 1)"; }
};

} // namespace

// A unit killed while it sends the second period: the first period is
// saved, what arrived of the second is kept under a name that says it is
// partial, the periods never fetched get no file, and one message tells of
// every failed download, counted apart from the saved files.
TEST_F(SaveHistoryUnitKilledTest, FailedDownloadsAreToldAndNeverSavedAsWhole)
{
    const CDateTime day(2024, 3, 1, 0, 0, 0);
    // 10:00:00 to 10:44:59 gives three periods, and with two cameras six downloads. The first is
    // saved; the second breaks off and the four after it find no unit, which makes five failures.
    const SSaveHistoryRequest request =
        Request(OnDay(day, SaveAt(10, 0, 0)), OnDay(day, SaveAt(10, 44, 59)), 900, {"Gate", "Dock"});
    // The port is known only once the simulator runs, so the name expected in the messages is put
    // together here.
    const std::string unit = "Unit 1 (127.0.0.2:" + std::to_string(m_site.Sim(0).Port()) + ")";
    ASSERT_TRUE(m_save.StartSave(request));
    ASSERT_TRUE(WorkerEnded());
    EXPECT_EQ(m_save.LastResult(), 1);
    EXPECT_EQ(m_save.LastFailed(), 5);
    const std::string partial = "Gate-20240301-101500-103000-partial.mwf";
    EXPECT_EQ(FilesIn(request.Directory), (std::set<std::string>{"Gate-20240301-100000-101500.mwf", partial}));
    int frames = 0;
    EXPECT_EQ(FrameCaptions(request.Directory + "/Gate-20240301-100000-101500.mwf", frames),
              std::set<std::string>{"Cam 111"});
    EXPECT_EQ(frames, 16); // both ends of the period
    EXPECT_EQ(FrameCaptions(request.Directory + "/" + partial, frames), std::set<std::string>{"Cam 111"});
    EXPECT_GE(frames, 1);
    EXPECT_LT(frames, 16);

    // The number of images comes from reading the partial file back, so the message has to agree
    // with what is really on disk.
    std::string expected = "History files saved: 1. Downloads that failed: 5.\nFolder: " + request.Directory +
                           "\n\n- Gate, 01/03/2024 10:15:00 to 10:30:00, from " + unit + ": " + std::to_string(frames) +
                           " of 16 images arrived, kept as \"" + partial + "\"";
    // Downloads go camera by camera and, within a camera, by time: the last period of Gate is
    // listed before the first of Dock.
    for (const char* period : {"Gate, 01/03/2024 10:30:00 to 10:45:00", "Dock, 01/03/2024 10:00:00 to 10:15:00",
                               "Dock, 01/03/2024 10:15:00 to 10:30:00", "Dock, 01/03/2024 10:30:00 to 10:45:00"})
        expected += "\n- " + std::string(period) + ", from " + unit + ": nothing arrived, no file was written";
    std::lock_guard hold(m_lock);
    EXPECT_EQ(m_messages, std::vector<std::string>{expected});
    EXPECT_EQ(m_core.FrameStatusText(), "Saved: 1, failed: 5");
}

// An event whose download the unit cut short is neither saved nor marked
// downloaded: it is fetched again next time.
TEST_F(PoliceUnitKilledTest, AFailedEventDownloadIsNeitherSavedNorMarked)
{
    SPoliceHistoryRequest event;
    event.Unit = 0;
    event.Card = event.Channel = event.Camera = 1;
    event.Start = CDateTime(2024, 3, 1, 10, 0, 0);
    event.End = CDateTime(2024, 3, 1, 10, 5, 0);
    ASSERT_TRUE(m_save.StartPolice({event}));
    ASSERT_TRUE(WorkerEnded());
    // Images did reach the movie in memory, so the missing file below comes from the failed
    // download and not from having nothing to write.
    EXPECT_GE(m_core.Movie().FrameCount(), 1) << "the unit was killed after images arrived";
    EXPECT_EQ(m_save.LastResult(), 0);
    EXPECT_EQ(m_save.LastFailed(), 1);
    EXPECT_TRUE(FilesIn(CSaveHistoryDownload::PoliceFolder()).empty());
}

// Save History onto a full disk: each file that could not be written is
// counted apart, listed with its path and cause in the one message, and
// logged, and none is left half written. The disk is a small tmpfs, filled:
// this test needs root to mount it.
TEST_F(SaveHistoryDownloadTest, FilesThatCannotBeWrittenAreCountedListedAndLogged)
{
    const CDateTime day(2024, 3, 1, 0, 0, 0);
    // Two periods for two cameras, so four files are tried and all four have to turn up as not
    // written.
    const SSaveHistoryRequest request =
        Request(OnDay(day, SaveAt(10, 0, 0)), OnDay(day, SaveAt(10, 29, 59)), 900, {"Gate", "Dock"});
    // The disk is mounted over the folder that Request has just made, so only the saved files meet
    // the lack of space.
    SmallTmpfs disk(request.Directory, 1 << 20);
    KV_NEED_TMPFS(disk);
    ASSERT_TRUE(disk.Fill());
    // Lies in the temporary home, outside the full disk; otherwise the log lines checked below
    // could not be written either.
    CTumbixLog log(m_home.File("kelmview.log"));
    ASSERT_TRUE(log.Open());
    InstallAppLog(&log);
    ASSERT_TRUE(m_save.StartSave(request));
    ASSERT_TRUE(WorkerEnded());
    // The log is a local object, so it is taken out of use before it is closed and only after the
    // worker has ended, as the worker writes to it.
    InstallAppLog(nullptr);
    log.Close();

    EXPECT_EQ(m_save.LastResult(), 0);
    EXPECT_EQ(m_save.LastFailed(), 0);
    EXPECT_EQ(m_save.LastUnwritten(), 4);
    // Only the file that fills the disk is left: no part of a history file may stay behind, under
    // any name.
    EXPECT_EQ(FilesIn(request.Directory), std::set<std::string>{".filler"});
    std::vector<std::string> lines;
    for (const char* camera : {"Gate", "Dock"})
        for (const auto& [from, to] : {std::pair{"10:00:00", "10:15:00"}, std::pair{"10:15:00", "10:30:00"}}) {
            // The message shows times with colons and the file name has none. The name is built
            // with them and stripped, for example to Gate-20240301-100000-101500.mwf.
            std::string name = std::string(camera) + "-20240301-" + from + "-" + to + ".mwf";
            std::erase(name, ':');
            const std::string path = request.Directory + "/" + name;
            lines.push_back(path + " (" + camera + ", 01/03/2024 " + from + " to " + to + ", " +
                            "16 images): cannot write " + path + ": No space left on device");
        }
    std::string expected =
        "History files saved: 0. Downloads that failed: 0. Files that could not be written: 4.\nFolder: " +
        request.Directory + "\n\nFiles not written:";
    for (const std::string& line : lines)
        expected += "\n- " + line;
    {
        // Held only within these braces. The second save below calls the message box again, and
        // that would wait forever for a lock still held by this thread.
        std::lock_guard hold(m_lock);
        EXPECT_EQ(m_messages, std::vector<std::string>{expected});
    }
    EXPECT_EQ(m_core.FrameStatusText(), "Saved: 0, failed: 0, not written: 4");
    const std::vector<std::string> logged = LogTexts(log.Path());
    for (const std::string& line : lines)
        EXPECT_NE(std::find(logged.begin(), logged.end(), "The history file " + line + "."), logged.end()) << line;

    // With room again, the same request writes every file.
    disk.Free();
    {
        std::lock_guard hold(m_lock);
        m_messages.clear();
    }
    ASSERT_TRUE(m_save.StartSave(request));
    ASSERT_TRUE(WorkerEnded());
    // All counts start again with each save: the four failures of the first run must not appear in
    // the second run's result or message.
    EXPECT_EQ(m_save.LastResult(), 4);
    EXPECT_EQ(m_save.LastUnwritten(), 0);
    EXPECT_EQ(FilesIn(request.Directory).size(), 4u);
    std::lock_guard hold(m_lock);
    EXPECT_EQ(m_messages, std::vector<std::string>{"History files saved: 4.\nFolder: " + request.Directory});
}

TEST_F(SaveHistoryDownloadTest, ShortSpansAndEmptyPeriodsDownloadNothing)
{
    // Spans of one second and periods of 0 s yield no period, so the loop ends before it asks for
    // a download.
    EXPECT_EQ(FakeLoop().SaveHistoryLoop(Request(SaveAt(10, 0, 0), SaveAt(10, 0, 1), 900, {"Gate"})), 0);
    EXPECT_EQ(FakeLoop().SaveHistoryLoop(Request(SaveAt(10, 0, 0), SaveAt(11, 0, 0), 0, {"Gate"})), 0);
    EXPECT_TRUE(m_targets.empty());
    EXPECT_EQ(FakeLoop().SaveHistoryLoop(Request(SaveAt(10, 0, 0), SaveAt(10, 0, 2), 900, {"Gate"})), 1);
    ASSERT_EQ(m_targets.size(), 1u);
    EXPECT_EQ(m_targets[0].CameraCode, 111);
    EXPECT_EQ(m_targets[0].EveryXth, 5);
    // The span is only two seconds, but the download asks for the whole period of 900 s and so
    // ends at 10:15:00.
    EXPECT_EQ(m_targets[0].End.Format("%H:%M:%S"), "10:15:00");
}

TEST_F(SaveHistoryDownloadTest, AlternateNamesCountOnAndStopEndsTheLoop)
{
    // Three periods for two cameras would be six downloads, of which the stop lets two happen.
    // With an alternate name neither camera nor time is part of the file name, so each file needs
    // a number to be told from the others.
    SSaveHistoryRequest request = Request(SaveAt(10, 0, 0), SaveAt(10, 3, 0), 60, {"Gate", "Dock"});
    request.AltName = "Lobby";
    WriteWholeFileAtomically(request.Directory + "/Lobby.mwf", "first", 0644);
    WriteWholeFileAtomically(request.Directory + "/Lobby_1.mwf", "second", 0644);
    // The result is 2 because the download during which the stop came is still saved, as Lobby_3.
    EXPECT_EQ(FakeLoop(2).SaveHistoryLoop(request), 2);
    EXPECT_EQ(FilesIn(request.Directory),
              (std::set<std::string>{"Lobby.mwf", "Lobby_1.mwf", "Lobby_2.mwf", "Lobby_3.mwf"}));
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(request.Directory + "/Lobby.mwf", kept));
    EXPECT_EQ(kept, "first");
    // Stopped during the second period: no further period or camera.
    EXPECT_EQ(m_targets.size(), 2u);
}

TEST_F(SaveHistoryDownloadTest, PoliceEventsAreMarkedOnlyOnceTheirFileIsWhole)
{
    CRecordPoliceData* police = m_system.FindPoliceData(0, 1, 1, 1);
    ASSERT_NE(police, nullptr);
    ASSERT_TRUE(police->LoadDayEvents(0, nullptr, false));
    // The unit must not show a download time yet; otherwise the check after the successful save
    // would prove nothing.
    ASSERT_FALSE(UnitDownloadTime().IsValid());
    SPoliceHistoryRequest event;
    event.Unit = 0;
    event.Card = event.Channel = event.Camera = 1;
    event.Start = CDateTime(2024, 3, 1, 10, 0, 0);
    event.End = CDateTime(2024, 3, 1, 10, 5, 0);

    // The folder cannot be made: a file stands in its place.
    const std::string folder = CSaveHistoryDownload::PoliceFolder();
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
    // A plain file with the folder's name makes creating the folder fail, even for root, whom
    // missing permissions would not stop.
    ASSERT_TRUE(WriteWholeFileAtomically(folder, "in the way", 0644));
    // An empty list is refused and starts no worker, so the real request can be started right
    // after it.
    EXPECT_FALSE(m_save.StartPolice({}));
    ASSERT_TRUE(m_save.StartPolice({event}));
    ASSERT_TRUE(WorkerEnded());
    EXPECT_EQ(m_save.LastResult(), 0);
    // The images did arrive, but without a file on disk the unit must not be told that the event
    // was downloaded.
    EXPECT_FALSE(UnitDownloadTime().IsValid());
    {
        // The file not written is told, with its path and cause.
        std::lock_guard hold(m_lock);
        EXPECT_EQ(m_messages, std::vector<std::string>{"Police files saved: 0. Files that could not be written: 1.\n\n"
                                                       "Files not written:\n- " +
                                                       folder +
                                                       "/20240301-100000-100500-Gate.mwf (Gate, 01/03/2024 "
                                                       "10:00:00 to 10:05:00): its folder cannot be made"});
        m_messages.clear();
    }

    // Once the folder can be made, the file is written and the unit told.
    std::filesystem::remove(folder);
    ASSERT_TRUE(m_save.StartPolice({event}));
    ASSERT_TRUE(WorkerEnded());
    EXPECT_EQ(m_save.LastResult(), 1);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"20240301-100000-100500-Gate.mwf"}));
    int frames = 0;
    EXPECT_EQ(FrameCaptions(folder + "/20240301-100000-100500-Gate.mwf", frames), std::set<std::string>{"Cam 111"});
    // From 10:00 to 10:05 the unit holds six images with both ends counted; five or more are
    // accepted.
    EXPECT_GE(frames, 5);
    EXPECT_TRUE(UnitDownloadTime().IsValid());
    EXPECT_EQ(m_history.SaveEveryXth(), CSaveHistoryDownload::kPolicePreviewStep);
    std::lock_guard hold(m_lock);
    // A police save that fully succeeds stays silent, unlike Save History, which reports its count
    // each time.
    EXPECT_TRUE(m_messages.empty());
}

namespace {

// The auto-test window's lines, from any thread.
class CStatusLines : public CAutoTestStatus {
public:
    void AddLine(bool, bool error, const std::string& text) override
    {
        std::lock_guard hold(m_lock);
        m_lines.push_back((error ? "ERROR " : "") + text);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard hold(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

} // namespace

TEST_F(SaveHistoryDownloadTest, AutoTestImageIsTheUnitsOneNearestItsTimeSavedAsJpeg)
{
    CStatusLines status;
    CAutoTestStatus::Install(&status);
    CSiteListData sites;
    ASSERT_TRUE(sites.AddSite());
    ASSERT_TRUE(sites.SetCustomer("Acme"));
    ASSERT_TRUE(sites.SetSite("Depot"));
    m_core.AutoTest().Begin(&sites, {0});
    const std::string day = m_home.File("day");
    std::filesystem::create_directories(day);
    m_core.AutoTest().SetFolder(day);
    // Between the images of 10:20 and 10:21, nearer the first.
    m_core.AutoTest().SetOptions(true, false, CDateTime(2024, 3, 1, 10, 20, 25));
    int length = 0;
    // Starts the worker and waits for it to end. That makes it valid for the worker to hold
    // references to locals here, and length is complete when the caller reads it.
    const auto fetch = [&](int card, int channel) {
        return m_core.StartWorker(EViewWorker::History, [&, card, channel](CMainViewCore& core) {
            m_history.DownloadAutoTestImage(0, card, channel, 1);
            length = core.Movie().FrameLength(1);
        }) && WorkerEnded();
    };
    ASSERT_TRUE(fetch(1, 1)); // Gate
    // Copied at once, because the next fetches write to the same variable.
    const int gateLength = length;
    ASSERT_TRUE(fetch(2, 1)); // Office holds no history
    // Without the day's folder the name would lead to the top folder.
    m_core.AutoTest().SetFolder("");
    ASSERT_TRUE(fetch(1, 2)); // Dock
    // The status object is local to this test, so it is taken out again before it goes out of
    // scope.
    CAutoTestStatus::Install(nullptr);

    EXPECT_GT(gateLength, 0);
    EXPECT_EQ(status.Lines(),
              (std::vector<std::string>{
                  "Image saved for camera 'Gate' (Size = " + std::to_string(gateLength) + " bytes)",
                  "ERROR Could not save image for camera 'Office'", "ERROR Could not save image for camera 'Dock'"}));
    const std::string name = "Acme - Depot - Gate - 20240301 - 102000.jpg";
    EXPECT_EQ(FilesIn(day), std::set<std::string>{name});
    const ImageHandle saved = ImagingImage::Load(day + "/" + name);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Width(), 16);
    EXPECT_FALSE(std::filesystem::exists("/Acme - Depot - Dock - 20240301 - 102000.jpg"));
    // One request a camera, each for the one image, and no list asked for.
    std::map<std::string, int> codes;
    // The simulated unit logs each request it receives. The third word of such a line is the
    // request's code, which is all that is counted here.
    for (const std::string& line : FrameLogLines(m_site.LogPath(0), "RX ")) {
        std::istringstream words(line);
        std::string kind, connection, code;
        words >> kind >> connection >> code;
        ++codes[code];
    }
    // Gate, Office and Dock are each asked for once, even though only the image of Gate ends up as
    // a file.
    EXPECT_EQ(codes["7B"], 3);
    EXPECT_EQ(codes["7A"], 0);
}
