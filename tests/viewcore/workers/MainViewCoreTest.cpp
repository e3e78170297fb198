// The main view's display-free half: its workers' start, Stop, the bounded
// disconnect wait, the join before anything is freed and an idle view's
// prompt close; the composition of field images into the composite; the
// time-zone bias and the JPEG quality taken at creation.
#include "FakeViewFrame.h"

#include "platform/Tick.h"
#include "support_gui/WaitUntil.h"
#include "viewcore/workers/KeepAlive.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct SColour {
    uint8_t b, g, r;
    bool operator==(const SColour&) const = default;
};
constexpr SColour kRed{0, 0, 255};
constexpr SColour kGreen{0, 255, 0};
constexpr SColour kBlue{255, 0, 0};
constexpr SColour kBlack{0, 0, 0};
constexpr SColour kWhite{255, 255, 255};

// A 24-bit image whose stored rows (bottom row first) take their colour
// from the function of the row.
template <typename RowColour>
void Fill(CDib& dib, int width, int height, RowColour colourOf)
{
    ASSERT_TRUE(dib.Create(width, height));
    for (int s = 0; s < height; ++s) {
        const SColour c = colourOf(s);
        uint8_t* row = dib.Bits() + size_t(s) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
}

SColour At(const ImagingImage& image, int x, int y)
{
    const QRgb p = image.Picture().pixel(x, y);
    return {uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p))};
}

// A view core over a fake frame with an image area.
class MainViewCoreTest : public testing::Test {
protected:
    void SetArea(SEdges area)
    {
        m_core.m_rcImageArea = area;
        m_core.m_bImageAreaValid = true;
        m_core.m_bNewWindow = true;
    }

    SCompositionResult Compose() { return m_core.ComposeImage(m_core.m_dibField1, m_core.m_dibField2, true); }

    // A still picture: the upper half red, the lower half blue.
    void StillPicture(int width, int height)
    {
        m_core.m_bFieldImage = false;
        Fill(m_core.m_dibField1, width, height, [height](int s) { return s < height / 2 ? kBlue : kRed; });
    }

    QObject m_window;
    std::unique_ptr<CFakeViewFrame> m_frameOwner = std::make_unique<CFakeViewFrame>();
    CFakeViewFrame& m_frame = *m_frameOwner;
    CMainViewCore m_core{&m_window, std::move(m_frameOwner)};
};

} // namespace

TEST_F(MainViewCoreTest, WorkersStartOnceAndEndIdle)
{
    int buttonUpdates = 0;
    auto* messages = new CMessageMap(&m_window);
    messages->On(UpdateButtonsMessage(), [&](WPARAM, LPARAM) -> LRESULT {
        ++buttonUpdates;
        return 0;
    });
    CManualResetEvent release(false);
    EXPECT_FALSE(m_core.StartWorker(EViewWorker::Live)); // no procedure installed
    m_core.SetWorkerProc(EViewWorker::Live, [&](CMainViewCore& view) {
        EXPECT_FALSE(view.m_evLiveIdle.IsSet());
        EXPECT_TRUE(view.m_evLiveRun.IsSet());
        release.Wait(10000);
    });
    m_core.m_evLiveRun.Reset();
    ASSERT_TRUE(m_core.StartWorker(EViewWorker::Live));
    EXPECT_TRUE(m_core.IsWorkerRunning(EViewWorker::Live));
    EXPECT_TRUE(m_core.WorkerExists(EViewWorker::Live));
    EXPECT_FALSE(m_core.StartWorker(EViewWorker::Live));
    EXPECT_TRUE(m_core.ButtonState().liveRunning);
    release.Set();
    ASSERT_TRUE(WaitUntil([&] { return buttonUpdates == 1; }));
    EXPECT_TRUE(m_core.m_evLiveIdle.IsSet());
    m_core.ReapWorkers();
    EXPECT_FALSE(m_core.WorkerExists(EViewWorker::Live));
    EXPECT_FALSE(m_core.IsWorkerRunning(EViewWorker::Live));
    // A worker whose idle event is reset by someone else is not started.
    m_core.m_evHistoryIdle.Reset();
    EXPECT_FALSE(m_core.StartWorker(EViewWorker::History, [](CMainViewCore&) {}));
    m_core.m_evHistoryIdle.Set();
}

TEST_F(MainViewCoreTest, StopStopsOnlyTheFirstRunningWorkerAndEndsARecording)
{
    const auto loop = [](CManualResetEvent CMainViewCore::*run) {
        return [run](CMainViewCore& view) {
            while ((view.*run).IsSet())
                std::this_thread::sleep_for(2ms);
        };
    };
    ASSERT_TRUE(m_core.StartWorker(EViewWorker::History, loop(&CMainViewCore::m_evHistoryRun)));
    ASSERT_TRUE(m_core.StartWorker(EViewWorker::Playback, loop(&CMainViewCore::m_evPlaybackRun)));
    m_core.StartRecording();
    m_core.m_nFrame = 4;
    EXPECT_TRUE(m_core.ButtonState().recording);

    EXPECT_EQ(m_core.StopWorkers(), EViewWorker::History);
    ASSERT_TRUE(WaitUntil([&] { return !m_core.IsWorkerRunning(EViewWorker::History); }));
    EXPECT_TRUE(m_core.IsWorkerRunning(EViewWorker::Playback));
    EXPECT_EQ(m_core.FrameStatusText(), "Frame 4 of 4");
    EXPECT_TRUE(m_core.m_evNotRecording.IsSet());

    m_core.SetFrameStatusText("kept");
    EXPECT_EQ(m_core.StopWorkers(), EViewWorker::Playback);
    EXPECT_EQ(m_core.FrameStatusText(), "kept"); // no recording to end
    ASSERT_TRUE(WaitUntil([&] { return !m_core.IsWorkerRunning(EViewWorker::Playback); }));
    EXPECT_EQ(m_core.StopWorkers(), std::nullopt);
}

TEST_F(MainViewCoreTest, DisconnectWaitIsBoundedAndTheWorkerIsJoinedLater)
{
    CManualResetEvent release(false);
    m_core.KeepAlive().Start();
    ASSERT_TRUE(m_core.StartWorker(EViewWorker::History, [&](CMainViewCore&) { release.Wait(30000); }));
    m_core.CancelWorkers(false);
    EXPECT_FALSE(m_core.m_evHistoryRun.IsSet());
    EXPECT_TRUE(m_core.KeepAlive().IsRunning());
    const uint32_t start = GetTickCount();
    EXPECT_FALSE(m_core.WaitForWorkers(CMainViewCore::kDisconnectWait));
    EXPECT_LT(TicksSince(start), 5000u);
    EXPECT_TRUE(m_core.WorkerExists(EViewWorker::History));

    release.Set();
    EXPECT_TRUE(m_core.WaitForWorkers(CMainViewCore::kDisconnectWait));
    ASSERT_TRUE(WaitUntil([&] {
        m_core.ReapWorkers();
        return !m_core.WorkerExists(EViewWorker::History);
    }));
    EXPECT_TRUE(m_core.StartWorker(EViewWorker::History, [](CMainViewCore&) {}));
}

// The worker keeps writing the field images and sending them to the view
// while the view is destroyed; it is cancelled and joined before any member
// goes (under the sanitizers a late write would be a use after free).
TEST(MainViewCoreLifetime, DestroyingTheViewWhileAWorkerRunsJoinsItFirst)
{
    QObject window;
    CMainViewCore* core = new CMainViewCore(&window, std::make_unique<CFakeViewFrame>());
    core->m_rcImageArea = {0, 0, 200, 100};
    core->m_bImageAreaValid = true;
    std::atomic<int> composed{0};
    auto* messages = new CMessageMap(&window);
    messages->On(DisplayImageMessage(), [&](WPARAM, LPARAM) -> LRESULT {
        if (!core || core->IsClosing())
            return 0;
        if (core->m_semImage.Lock(CMainViewCore::kImageLockWait)) {
            if (core->ComposeImage(core->m_dibField1, core->m_dibField2, true).composed)
                ++composed;
            core->m_semImage.Unlock();
        }
        return 0;
    });
    std::atomic<bool> finished{false};
    ASSERT_TRUE(core->StartWorker(EViewWorker::Playback, [&](CMainViewCore& view) {
        while (view.m_evPlaybackRun.IsSet()) {
            if (view.m_semImage.Lock(CMainViewCore::kImageLockWait)) {
                view.m_dibField1.Create(64, 48);
                view.m_semImage.Unlock();
            }
            view.SendToView(DisplayImageMessage(), kDisplayMovieFrame);
        }
        // After the cancel the worker still uses the view for a while.
        std::this_thread::sleep_for(100ms);
        view.m_bufLive.Append("end", 3);
        view.m_extraData.Clear();
        finished = true;
    }));
    ASSERT_TRUE(WaitUntil([&] { return composed.load() >= 3; }));
    delete core;
    core = nullptr;
    EXPECT_TRUE(finished.load());
}

// A view that is not connected closes at once: its keep-alive worker and
// its uploader's thread pause on their run events, which the close resets,
// so they end without finishing a pause (250 ms and 50 ms slices before).
// Six views closed one after the other make the difference plain.
TEST(MainViewCoreLifetime, AnIdleViewEndsItsKeepAliveAndUploaderAtOnce)
{
    QObject window;
    std::vector<std::unique_ptr<CMainViewCore>> cores;
    for (int i = 0; i < 6; ++i) {
        cores.push_back(std::make_unique<CMainViewCore>(&window, std::make_unique<CFakeViewFrame>()));
        cores.back()->FirstUpdate();
        ASSERT_TRUE(cores.back()->KeepAlive().IsRunning());
    }
    // Every thread is in its pause.
    std::this_thread::sleep_for(30ms);
    const uint32_t start = GetTickCount();
    cores.clear();
    EXPECT_LT(TicksSince(start), 500u);
}

TEST_F(MainViewCoreTest, StillPictureKeepsItsRowsAndFlips)
{
    SetArea({0, 0, 400, 300});
    StillPicture(400, 300);
    SCompositionResult result = Compose();
    ASSERT_TRUE(result.composed);
    EXPECT_TRUE(result.placeWindows);
    EXPECT_TRUE(result.attachImage);
    EXPECT_TRUE(result.firstImage);
    ASSERT_TRUE(m_core.m_hImage);
    EXPECT_EQ(m_core.m_hImage->Width(), 400);
    EXPECT_EQ(m_core.m_hImage->Height(), 300);
    EXPECT_EQ(At(*m_core.m_hImage, 10, 0), kRed);
    EXPECT_EQ(At(*m_core.m_hImage, 10, 299), kBlue);
    EXPECT_TRUE(m_core.m_bImageShown);

    // Same geometry again: the composite stays attached as it is.
    m_frame.flip = true;
    result = Compose();
    EXPECT_FALSE(result.attachImage);
    EXPECT_FALSE(result.firstImage);
    EXPECT_EQ(At(*m_core.m_hImage, 10, 0), kBlue);
    EXPECT_EQ(At(*m_core.m_hImage, 10, 299), kRed);
}

TEST_F(MainViewCoreTest, TopRowsAreLeftOut)
{
    SetArea({0, 0, 400, 300});
    m_core.m_bFieldImage = false;
    Fill(m_core.m_dibField1, 400, 320, [](int s) { return s < 20 ? kGreen : kRed; });
    m_core.m_dibField1.TopRows = 20;
    ASSERT_TRUE(Compose().composed);
    for (int y = 0; y < 300; y += 7)
        EXPECT_EQ(At(*m_core.m_hImage, 200, y), kRed) << y;
}

TEST_F(MainViewCoreTest, TwoFieldsInterlaceWithTheUpperFieldFirst)
{
    // Fields of 400 x 150 fill an area of 400 x 300 without scaling.
    SetArea({0, 0, 400, 300});
    Fill(m_core.m_dibField1, 400, 150, [](int) { return kRed; });
    Fill(m_core.m_dibField2, 400, 150, [](int) { return kGreen; });
    ASSERT_TRUE(Compose().composed);
    EXPECT_EQ(At(*m_core.m_hImage, 5, 0), kRed);
    EXPECT_EQ(At(*m_core.m_hImage, 5, 1), kGreen);
    EXPECT_EQ(At(*m_core.m_hImage, 5, 298), kRed);
    EXPECT_EQ(At(*m_core.m_hImage, 5, 299), kGreen);

    m_core.m_dibField1.FirstField = false;
    ASSERT_TRUE(Compose().composed);
    EXPECT_EQ(At(*m_core.m_hImage, 5, 0), kGreen);
    EXPECT_EQ(At(*m_core.m_hImage, 5, 1), kRed);

    // Interlacing off: the first field alone, stretched.
    m_frame.interlace = false;
    m_core.m_dibField1.FirstField = true;
    ASSERT_TRUE(Compose().composed);
    EXPECT_EQ(At(*m_core.m_hImage, 5, 0), kRed);
    EXPECT_EQ(At(*m_core.m_hImage, 5, 1), kRed);
}

TEST_F(MainViewCoreTest, CaptionBandUnderThePicture)
{
    SetArea({0, 0, 720, 600});
    m_core.m_bFieldImage = false;
    Fill(m_core.m_dibField1, 720, 570, [](int) { return kRed; });
    m_core.m_dibField1.Caption = "Gate 17/08/2006 10:20:30";
    ASSERT_TRUE(Compose().composed);
    EXPECT_EQ(m_core.m_strLastCaption, "Gate 17/08/2006 10:20:30");
    // 30 band rows under 570 picture rows; the band is white behind the text.
    EXPECT_EQ(At(*m_core.m_hImage, 2, 569), kRed);
    EXPECT_EQ(At(*m_core.m_hImage, 2, 570), kWhite);
    EXPECT_EQ(At(*m_core.m_hImage, 2, 599), kWhite);
}

TEST_F(MainViewCoreTest, LayoutCellsArePlacedAndTheRestStays)
{
    SetArea({0, 0, 400, 300});
    m_core.m_nViewMode = 33103;
    m_core.m_nCell = 3;
    StillPicture(400, 300);
    ASSERT_TRUE(Compose().composed);
    EXPECT_EQ(At(*m_core.m_hImage, 300, 170), kRed);
    EXPECT_EQ(At(*m_core.m_hImage, 300, 290), kBlue);
    for (const auto& [x, y] : {std::pair{100, 75}, {300, 75}, {100, 225}, {199, 149}})
        EXPECT_EQ(At(*m_core.m_hImage, x, y), kBlack) << x << "," << y;

    // The next cell leaves cell 3 as it was: only its own cell is to be
    // painted again, in the display's 32-bit composite.
    m_core.m_nCell = 0;
    Fill(m_core.m_dibField1, 400, 300, [](int) { return kGreen; });
    const SCompositionResult result = Compose();
    EXPECT_FALSE(result.placeWindows);
    EXPECT_FALSE(result.attachImage);
    EXPECT_EQ(result.changed, QRect(0, 0, 200, 150));
    EXPECT_EQ(m_core.m_hImage->BitsPerPixel(), 32);
    EXPECT_EQ(At(*m_core.m_hImage, 100, 75), kGreen);
    EXPECT_EQ(At(*m_core.m_hImage, 300, 170), kRed);

    // A changed layout clears the composite.
    m_core.m_bLayoutChanged = true;
    EXPECT_TRUE(Compose().placeWindows);
    EXPECT_EQ(At(*m_core.m_hImage, 300, 170), kBlack);
    EXPECT_FALSE(m_core.m_bLayoutChanged);

    // A cell beyond the layout is not placed.
    m_core.m_nCell = 10000;
    Fill(m_core.m_dibField1, 400, 300, [](int) { return kBlue; });
    EXPECT_TRUE(Compose().composed);
    EXPECT_EQ(At(*m_core.m_hImage, 100, 75), kGreen);
}

TEST_F(MainViewCoreTest, TelemetryPanelStaysInsideItsCell)
{
    SetArea({0, 0, 400, 300});
    m_core.m_nViewMode = 33104;
    m_core.m_nCell = 4; // the middle cell, (133, 100) to (266, 200)
    m_core.m_bFieldImage = false;
    Fill(m_core.m_dibField1, 400, 300, [](int) { return kBlack; });
    m_core.m_extraData.Telemetry = STelemetryData{};
    ASSERT_TRUE(Compose().composed);
    int white = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool inCell = x >= 133 && x < 266 && y >= 100 && y < 200;
            if (At(*m_core.m_hImage, x, y) != kBlack) {
                EXPECT_TRUE(inCell) << x << "," << y;
                ++white;
            }
        }
    EXPECT_GT(white, 100);
}

TEST_F(MainViewCoreTest, NothingIsComposedUntilTheAreaHasASize)
{
    StillPicture(400, 300);
    EXPECT_FALSE(Compose().composed); // no area saved yet
    SetArea({0, 0, 0, 0});
    EXPECT_FALSE(Compose().composed);
    EXPECT_FALSE(m_core.m_hImage);
    EXPECT_TRUE(m_core.m_bNewWindow);
    SetArea({0, 0, 400, 300});
    EXPECT_FALSE(m_core.ComposeImage(m_core.m_dibField1, m_core.m_dibField2, false).composed); // no window
    EXPECT_TRUE(Compose().composed);
    CDib empty;
    EXPECT_FALSE(m_core.ComposeImage(empty, m_core.m_dibField2, true).composed);
}

TEST_F(MainViewCoreTest, TextLinesReachThePanel)
{
    SetArea({0, 0, 800, 300});
    StillPicture(400, 300);
    m_core.m_dibField1.ShowTextLines = true;
    m_core.m_dibField1.SetTextLines({"SALE 1", "TOTAL 9.99"});
    const SCompositionResult result = Compose();
    ASSERT_TRUE(result.composed);
    EXPECT_TRUE(result.showTextPanel);
    EXPECT_TRUE(result.hasText);
    EXPECT_EQ(result.text, "SALE 1\r\nTOTAL 9.99");
    EXPECT_EQ(result.geometry.picture, (SEdges{0, 0, 400, 300}));
    EXPECT_EQ(result.geometry.textLeft, 406);
}

TEST(MainViewCoreCreation, TimeZoneBiasAndJpegQuality)
{
    EXPECT_EQ(TimeZoneBias(std::nullopt).GetTotalSeconds(), 0);
    EXPECT_EQ(TimeZoneBias(36000).GetTotalSeconds(), -36000);
    EXPECT_EQ(TimeZoneBias(-18000).GetTotalSeconds(), 18000);

    QObject window;
    auto frame = std::make_unique<CFakeViewFrame>();
    frame->saveOptions.jpegQuality = 0;
    {
        CMainViewCore core(&window, std::move(frame));
        EXPECT_EQ(ImagingImage::JpegQuality(), 75);
        EXPECT_FALSE(core.m_bScale);
    }
    frame = std::make_unique<CFakeViewFrame>();
    frame->saveOptions.jpegQuality = 40;
    frame->saveOptions.scaleWidth = 320;
    frame->saveOptions.scaleHeight = 240;
    CMainViewCore core(&window, std::move(frame));
    EXPECT_EQ(ImagingImage::JpegQuality(), 40);
    EXPECT_TRUE(core.m_bScale);
    ImagingImage::SetJpegQuality(0);
}
