// The live worker on the view's display-free half, against a simulated
// unit of five cameras: the cells of nine panes in order with every
// image posted for its cell, a dropped link ending the worker with the
// link-lost message, and a close that does not wait for a view that takes no
// more images. Against a unit whose JPEG camera serves a picture of 1,000
// scans: refused at less processor time per image than an honest picture
// of its size, told once in the log and the status bar, the view going on.
#include "FakeViewFrame.h"

#include "framework/WindowMessage.h"
#include "platform/AppLog.h"
#include "platform/HttpFile.h"
#include "platform/TcpSocket.h"
#include "platform/Tick.h"
#include "platform/TumbixLog.h"
#include "platform/WholeFile.h"
#include "site/model/SystemData.h"
#include "site/comms/UnitComms.h"
#include "support/FakeUnitDirectory.h"
#include "support/LogTexts.h"
#include "support/ScanJpegs.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"
#include "support_gui/WaitUntil.h"
#include "viewcore/image/JpegScanLimit.h"
#include "viewcore/workers/LiveWorker.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <mutex>
#include <optional>
#include <regex>
#include <sys/resource.h>
#include <thread>

#include <string>
#include <vector>

namespace {

class NoRelay : public IUnitComms {
public:
    CCommandProcessor* GetRelayClient() const override { return nullptr; }
    bool SendCgiRequest(int, const std::string&) override { return false; }
    std::unique_ptr<CHttpFile> SendHTTPRequest(int, const std::string&, int*) override { return nullptr; }
};

class SiteFrame : public CFakeViewFrame {
public:
    explicit SiteFrame(CSystemData& system)
        : m_system(system)
    {
    }
    CSystemData* SystemData() const override { return &m_system; }
    void GetSelectedCamera(std::string& name) const override
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        name = m_camera;
    }
    // The camera the single pane shows, whatever the worker selects.
    void ShowCamera(const std::string& name)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_camera = name;
    }
    // From the worker's thread.
    void SetStatusText(const std::string& text) override
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_statusTexts.push_back(text);
    }
    std::vector<std::string> StatusTexts() const
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_statusTexts;
    }

private:
    CSystemData& m_system;
    mutable std::mutex m_lock;
    std::string m_camera = "Entrance";
    std::vector<std::string> m_statusTexts;
};

class LiveWorkerTest : public testing::Test {
protected:
    // The time-outs stay whole (the test main shortens them): the unit
    // encodes its pictures slowly under the sanitizers and a loaded machine,
    // a shortened fetch then times out pass after pass, and nothing here
    // waits one out.
    static void SetUpTestSuite()
    {
        setenv("KELMVIEW_TIMEOUT_PERCENT", "100", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    // The unit's cameras, and how many they are.
    virtual std::string Cameras() const
    {
        // Fewer cameras than nine cells, with the simulator's command versions.
        return R"({"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 0, 0, 0, 1],
               "cameras": [{"name": "Entrance", "file": "cam1.kvl"}, {"name": "Car Park", "file": "cam2.kvl"}]},
              {"settings": [128, 128, 128, 128, 40, 2, 3, 11, 0, 0, 0, 0, 1],
               "cameras": [{"name": "Loading Bay", "file": "cam3.kvl"}, {"name": "Yard", "file": "cam4.kvl"},
                           {"name": "Reception", "file": "cam5.kvl"}]})";
    }
    virtual int CameraCount() const { return 5; }

    void SetUp() override
    {
        const std::string unit = WriteUnitFile(m_home.Path(), R"({"user": "op", "password": "pw", "cards": [
            {"name": "Capture 1", "channels": [)" + Cameras() + "]}]}");
        std::vector<std::string> args = {"--listen", "127.0.0.2:0", "--unit", unit};
        const std::vector<std::string> faults = Faults();
        args.insert(args.end(), faults.begin(), faults.end());
        ASSERT_TRUE(m_sim.Start(args));
        m_directory.units = {IUnitDirectory::Endpoint{0x7F000002, m_sim.Port(), true, false}};
        m_system.SetComms(&m_comms);
        m_system.CreateUnits(1, false, true, 1);
        ASSERT_TRUE(m_system.LoadAll());
        ASSERT_EQ(m_system.GetTotalCameraCount(), CameraCount());
        m_messages = new CMessageMap(&m_window);
        m_messages->On(DisplayImageMessage(), [this](WPARAM kind, LPARAM) -> LRESULT {
            // What the view would compose: the cell and whether it holds a
            // camera's picture. A closing view takes no image.
            if (!m_taking) {
                ++m_untaken;
                return 0;
            }
            if (const CMainViewPicture::CHold hold(m_core.Picture()); hold) {
                m_shown.push_back({kind, m_core.Picture().Cell(), m_core.Picture().First(hold).Camera});
                // Taken: without an image window nothing is composed.
                m_core.ComposeImage(hold, false);
            }
            m_taking = !(m_closeAfterCell && m_shown.size() > 3 && m_shown.back().cell == *m_closeAfterCell);
            return 0;
        });
        m_messages->On(UpdateButtonsMessage(), [this](WPARAM reason, LPARAM) -> LRESULT {
            m_linkLost = m_linkLost || reason == kButtonsLinkLost;
            return 0;
        });
        m_core.FirstUpdate();
    }

    // The simulated unit's --fault switches.
    virtual std::vector<std::string> Faults() const { return {}; }

    void TearDown() override
    {
        m_core.StopAndJoinWorkers();
        m_system.DisconnectAll();
    }

    struct SShown {
        WPARAM kind;
        int cell;
        int camera;
    };

    TempHome m_home;
    UnitSim m_sim;
    FakeUnitDirectory m_directory;
    NoRelay m_comms;
    CSystemData m_system;
    QObject m_window;
    CMessageMap* m_messages = nullptr;
    std::unique_ptr<SiteFrame> m_frameOwner = std::make_unique<SiteFrame>(m_system);
    SiteFrame& m_frame = *m_frameOwner;
    CMainViewCore m_core{&m_window, std::move(m_frameOwner)};
    std::vector<SShown> m_shown;
    bool m_taking = true;
    // The cell after whose image the view takes no more.
    std::optional<int> m_closeAfterCell;
    int m_untaken = 0;
    bool m_linkLost = false;
};

// A unit whose live images come as empty blocks, one every 0.2 s.
class LiveWorkerEmptyBlocks : public LiveWorkerTest {
protected:
    std::vector<std::string> Faults() const override
    {
        return {"--fault", "empty-blocks", "--fault", "block-pace=200"};
    }
};

// A unit of two JPEG cameras: "Hostile" serves a 4096 x 4096 picture of
// 1,000 scans that hold only end-of-band runs (libjpeg took 5.6 s for it),
// "Honest" one of that size in libjpeg's usual ten scans.
class LiveJpegScansTest : public LiveWorkerTest {
protected:
    std::string Cameras() const override
    {
        return R"({"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 0, 0, 0, 1],
                   "cameras": [{"name": "Hostile", "file": "cam1.kvl", "live": "jpeg", "jpegFile": ")" +
               m_hostile + R"("}, {"name": "Honest", "file": "cam2.kvl", "live": "jpeg", "jpegFile": ")" + m_honest +
               R"("}]})";
    }
    int CameraCount() const override { return 2; }

    void SetUp() override
    {
        ASSERT_TRUE(WriteWholeFileAtomically(m_hostile, EobScanJpeg(4096, 4096, 1000), 0600));
        ASSERT_TRUE(WriteWholeFileAtomically(m_honest, HonestJpeg(4096, 4096, true), 0600));
        LiveWorkerTest::SetUp();
    }

    // The processor time of this program (all its threads; the unit is a
    // process of its own) per live image, over at least images images of
    // the camera from the worker's start.
    double SecondsPerImage(const std::string& camera, size_t images)
    {
        m_frame.ShowCamera(camera);
        m_shown.clear();
        const double start = ProcessSeconds();
        EXPECT_TRUE(m_core.StartLive());
        EXPECT_TRUE(WaitUntil([&] { return m_shown.size() >= images; }, 60000));
        m_core.StopWorkers();
        EXPECT_TRUE(WaitUntil([&] { return !m_core.IsWorkerRunning(EViewWorker::Live); }, 30000));
        return (ProcessSeconds() - start) / double(std::max<size_t>(m_shown.size(), 1));
    }

    static double ProcessSeconds()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

    const std::string m_hostile = m_home.File("hostile.jpg");
    const std::string m_honest = m_home.File("honest.jpg");
};

} // namespace

TEST_F(LiveJpegScansTest, AManyScanPictureIsRefusedCheaperThanAnHonestOneIsShownAndTheViewGoesOn)
{
    CTumbixLog log;
    ASSERT_TRUE(log.Open());
    InstallAppLog(&log);
    const double honest = SecondsPerImage("Honest", 5);
    for (const SShown& shown : m_shown)
        EXPECT_EQ(shown.kind, kDisplayLiveImage);
    const double hostile = SecondsPerImage("Hostile", 20);
    InstallAppLog(nullptr);
    log.Close();
    std::printf("processor time per live image: honest %.1f ms, 1,000 scans %.1f ms\n", honest * 1000, hostile * 1000);
    EXPECT_LT(hostile, honest);
    // Every pass shows the cell empty and goes on to the next image.
    EXPECT_GE(m_shown.size(), 20u);
    for (const SShown& shown : m_shown)
        EXPECT_EQ(shown.kind, kDisplayEmptyCell);
    EXPECT_FALSE(m_linkLost);
    // Told once, with the camera and the unit, though refused every pass.
    const std::string told = "The live image of camera \"Hostile\" from " + IUnitDirectory::DescribeUnit(0) +
                             " was refused: " + TooManyJpegScansText() + ".";
    EXPECT_EQ(LogTexts(log.Path()), std::vector<std::string>{told});
    EXPECT_EQ(m_frame.StatusTexts(), std::vector<std::string>{told});
}

TEST_F(LiveWorkerTest, NineCellsArePostedInOrderWithTheirCameras)
{
    m_frame.displayMode = 33104;
    ASSERT_TRUE(m_core.StartLive());
    ASSERT_TRUE(WaitUntil([&] { return m_shown.size() >= 27; }, 30000));
    m_core.StopWorkers();
    ASSERT_TRUE(WaitUntil([&] { return !m_core.IsWorkerRunning(EViewWorker::Live); }, 30000));
    ASSERT_GE(m_shown.size(), 27u);
    // Cells 0 to 4 show the cameras, the other four are empty. A fetch that
    // fails (the sanitizer build is slow) leaves its camera's cell empty for
    // that pass, so each camera need only show once in three passes.
    bool cameraShown[5] = {};
    for (size_t i = 0; i < 27; ++i) {
        const SShown& shown = m_shown[i];
        EXPECT_EQ(shown.cell, int(i % 9)) << i;
        if (shown.kind == kDisplayLiveImage) {
            EXPECT_LT(shown.cell, 5) << i;
            EXPECT_NE(shown.camera, 0) << i;
            if (shown.cell < 5)
                cameraShown[shown.cell] = true;
        } else {
            EXPECT_EQ(shown.kind, kDisplayEmptyCell) << i;
            EXPECT_EQ(shown.camera, 0) << i;
        }
    }
    for (int cell = 0; cell < 5; ++cell)
        EXPECT_TRUE(cameraShown[cell]) << cell;
    EXPECT_FALSE(m_linkLost);
    EXPECT_FALSE(m_core.ImageWindowLive());
}

TEST_F(LiveWorkerTest, ADroppedLinkEndsTheWorkerWithTheLinkLostMessage)
{
    ASSERT_TRUE(m_core.StartLive());
    ASSERT_TRUE(WaitUntil([&] { return m_shown.size() >= 2; }, 30000));
    m_sim.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !m_core.IsWorkerRunning(EViewWorker::Live); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return m_linkLost; }, 30000));
    for (const SShown& shown : m_shown)
        EXPECT_EQ(shown.cell, 0);
}

// A unit that loses its power while four cells are shown: the fetches that
// fail until the link is found lost leave every cell as it was, with the
// picture the unit sent last, not blank.
TEST_F(LiveWorkerTest, AUnitThatLosesItsPowerLeavesEveryCellItsLastPicture)
{
    m_frame.displayMode = 33103;
    ASSERT_TRUE(m_core.StartLive());
    ASSERT_TRUE(WaitUntil([&] { return m_shown.size() >= 8; }, 30000));
    const size_t before = m_shown.size();
    m_sim.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !m_core.IsWorkerRunning(EViewWorker::Live); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return m_linkLost; }, 30000));
    // After it only the pictures that came before it, if any.
    for (size_t i = before; i < m_shown.size(); ++i) {
        EXPECT_EQ(m_shown[i].kind, kDisplayLiveImage) << m_shown[i].cell;
        EXPECT_NE(m_shown[i].camera, 0) << m_shown[i].cell;
    }
}

// A unit that hangs while its images come: the image it owes is logged once
// its read time-out has passed, and only once however many fetches fail
// after it; its next image is logged too.
TEST_F(LiveWorkerTest, AUnitThatHangsIsLoggedOnceOverdueAndAgainWhenItsImagesCome)
{
    CTumbixLog log;
    ASSERT_TRUE(log.Open());
    InstallAppLog(&log);
    const auto lines = [&](const std::string& part) {
        const std::vector<std::string> texts = LogTexts(log.Path());
        return std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& text) { return text.find(part) != std::string::npos; });
    };
    const auto emptyCells = [&] {
        return std::count_if(m_shown.begin(), m_shown.end(),
                             [](const SShown& shown) { return shown.kind == kDisplayEmptyCell; });
    };
    ASSERT_TRUE(m_core.StartLive());
    ASSERT_TRUE(WaitUntil([&] { return m_shown.size() >= 2; }, 30000));
    m_sim.Freeze();
    ASSERT_TRUE(WaitUntil([&] { return lines("overdue") > 0; }, 60000));
    // A further fetch fails, and is not logged again.
    const auto failed = emptyCells();
    ASSERT_TRUE(WaitUntil([&] { return emptyCells() > failed; }, 60000));
    m_sim.Thaw();
    ASSERT_TRUE(WaitUntil([&] { return lines("come again") > 0; }, 60000));
    m_core.StopAndJoinWorkers();
    InstallAppLog(nullptr);
    log.Close();

    // The fetch that ran out names its own cause as well, once: the
    // fetches of the hang after it are not logged again.
    std::vector<std::string> texts = LogTexts(log.Path());
    EXPECT_LE(std::erase_if(
                  texts, [](const std::string& text) { return text.find(" sent nothing for ") != std::string::npos; }),
              1u);
    ASSERT_EQ(texts.size(), 2u) << testing::PrintToString(texts);
    EXPECT_TRUE(std::regex_match(texts[0], std::regex(R"(Unit 1 \(127\.0\.0\.2:\d+\): the live image of Entrance )"
                                                      R"(is overdue: none came within its read time-out of 5 s\.)")))
        << texts[0];
    EXPECT_TRUE(std::regex_match(texts[1], std::regex(R"(Unit 1 \(127\.0\.0\.2:\d+\): live images come again, )"
                                                      R"(after \d+(\.\d)? s without one\.)")))
        << texts[1];
    EXPECT_FALSE(m_linkLost);
}

// A closing view takes no more images, so the worker's wait for the last one
// to be taken would run its full second: the close ends it at once.
TEST_F(LiveWorkerTest, ClosingWhileTheViewTakesNoMoreImagesEndsTheWorkerAtOnce)
{
    // The view stops taking after cell 4, the last camera's: cells 5 and 6
    // are empty, so after posting cell 5 the worker fetches nothing (a fetch
    // stopped midway waits for the unit's answer to its abort) and goes
    // straight to waiting for cell 5 to be taken.
    m_frame.displayMode = 33104;
    m_closeAfterCell = 4;
    ASSERT_TRUE(m_core.StartLive());
    ASSERT_TRUE(WaitUntil([&] { return m_untaken >= 1; }, 30000));
    // The worker has its empty cell 6 ready and waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const uint32_t start = GetTickCount();
    m_core.StopAndJoinWorkers();
    EXPECT_LT(TicksSince(start), 500u);
    EXPECT_TRUE(!m_core.IsWorkerRunning(EViewWorker::Live));
}

// Before, each image was held as long as the unit sent its empty blocks and
// then failed without a word: now the first ends it, and the unit, the file
// and the cause reach the status line and the log.
TEST_F(LiveWorkerEmptyBlocks, AnEmptyBlockEndsTheImageNamingTheCauseOnScreenAndInTheLog)
{
    CTumbixLog log(m_home.File("kelmview.log"));
    ASSERT_TRUE(log.Open());
    InstallAppLog(&log);
    const std::string told = "Unit 1 (127.0.0.2:" + std::to_string(m_sim.Port()) +
                             ") sent an empty block (block 1) before the end of /home/ftp/kelm/live/cam1.kvl "
                             "(command 0x42); the transfer was stopped.";
    const uint32_t start = GetTickCount();
    ASSERT_TRUE(m_core.StartLive());
    EXPECT_TRUE(WaitUntil([&] { return m_core.FrameStatusText() == told; }, 5000)) << m_core.FrameStatusText();
    EXPECT_LT(TicksSince(start), 2000u);
    EXPECT_TRUE(WaitUntil([&] { return m_shown.size() >= 2; }, 5000));
    m_core.StopAndJoinWorkers();
    InstallAppLog(nullptr);
    log.Close();
    for (const SShown& shown : m_shown)
        EXPECT_EQ(shown.kind, kDisplayEmptyCell);
    const std::vector<std::string> lines = LogTexts(log.Path());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], told);
}
