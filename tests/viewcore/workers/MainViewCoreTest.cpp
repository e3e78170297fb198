// The main view's display-free half: its workers' start, Stop, the bounded
// disconnect wait, the join before anything is freed and an idle view's
// prompt close; the composition of field images into the composite; the
// time-zone bias and the JPEG quality taken at creation.
#include "FakeViewFrame.h"

#include "platform/Tick.h"
#include "support_gui/WaitUntil.h"
#include "site/model/CameraCaption.h"
#include "site/model/SystemData.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/workers/DeferredCell.h"
#include "viewcore/workers/KeepAlive.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewMessages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <memory>
#include <optional>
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

SColour CoreAt(const ImagingImage& image, int x, int y)
{
    const QRgb p = image.Picture().pixel(x, y);
    return {uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p))};
}

// A view core over a fake frame with an image area; its pictures are handed
// to the view's picture as the live session hands them.
class MainViewCoreTest : public testing::Test {
protected:
    void SetArea(SEdges area)
    {
        Picture().SetImageArea(area);
        Picture().ImageWindowMade();
    }

    CMainViewPicture& Picture() { return m_core.Picture(); }

    // m_next shown in the layout and cell; m_next then holds the buffers of
    // the picture shown before.
    void Show(int viewMode = 33102, int cell = 0)
    {
        m_next.viewMode = viewMode;
        m_next.cell = cell;
        ASSERT_TRUE(Picture().DeliverLiveFrame(m_next, m_run));
    }

    SCompositionResult Compose(bool haveWindow = true)
    {
        const CMainViewPicture::CHold hold(Picture());
        return m_core.ComposeImage(hold, haveWindow);
    }

    const ImagingImage& Composite() { return *Picture().Composite(); }

    // A still picture: the upper half red, the lower half blue.
    void StillPicture(int width, int height)
    {
        m_next.fieldImage = false;
        Fill(m_next.first, width, height, [height](int s) { return s < height / 2 ? kBlue : kRed; });
    }

    // Two fields of one colour each.
    void Fields(int width, int height, bool firstIsFirstField)
    {
        m_next.fieldImage = true;
        Fill(m_next.first, width, height, [](int) { return kRed; });
        Fill(m_next.second, width, height, [](int) { return kGreen; });
        m_next.first.FirstField = firstIsFirstField;
    }

    QObject m_window;
    std::unique_ptr<CFakeViewFrame> m_frameOwner = std::make_unique<CFakeViewFrame>();
    CFakeViewFrame& m_frame = *m_frameOwner;
    CMainViewCore m_core{&m_window, std::move(m_frameOwner)};
    SPictureFrame m_next;
    CManualResetEvent m_run{true};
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
    EXPECT_FALSE(m_core.StartWorker(EViewWorker::Live, nullptr)); // no procedure
    m_core.SetLiveProc([&](CLiveSession& session, const SLiveStartOptions&) {
        EXPECT_TRUE(m_core.IsWorkerRunning(EViewWorker::Live));
        EXPECT_TRUE(session.RunEvent().IsSet());
        release.Wait(10000);
    });
    m_core.RunEvent(EViewWorker::Live).Reset();
    ASSERT_TRUE(m_core.StartLive());
    EXPECT_TRUE(m_core.IsWorkerRunning(EViewWorker::Live));
    EXPECT_TRUE(m_core.WorkerExists(EViewWorker::Live));
    EXPECT_FALSE(m_core.StartLive());
    EXPECT_FALSE(m_core.StartWorker(EViewWorker::Live, [](CMainViewCore&) {}));
    EXPECT_TRUE(m_core.ButtonState().liveRunning);
    release.Set();
    ASSERT_TRUE(WaitUntil([&] { return buttonUpdates == 1; }));
    EXPECT_FALSE(m_core.IsWorkerRunning(EViewWorker::Live));
    m_core.ReapWorkers();
    EXPECT_FALSE(m_core.WorkerExists(EViewWorker::Live));
}

// A site model the frame gets after the view's first update is taken by
// whichever thread asks first: the live worker and the interface thread ask
// at once, and both get it.
TEST_F(MainViewCoreTest, ASiteModelMadeAfterTheFirstUpdateReachesEveryThread)
{
    m_core.FirstUpdate();
    CSystemData system;
    CManualResetEvent asking(false);
    std::atomic<CSystemData*> seenByWorker{nullptr};
    ASSERT_TRUE(m_core.StartWorker(EViewWorker::Live, [&](CMainViewCore& view) {
        asking.Set();
        CSystemData* seen = nullptr;
        while (!seen && view.RunEvent(EViewWorker::Live).IsSet())
            seen = view.System();
        seenByWorker = seen;
    }));
    ASSERT_TRUE(asking.Wait(10000));
    m_frame.site = &system;
    EXPECT_EQ(m_core.System(), &system);
    ASSERT_TRUE(WaitUntil([&] { return !m_core.IsWorkerRunning(EViewWorker::Live); }));
    EXPECT_EQ(seenByWorker.load(), &system);
    m_core.ReapWorkers();
    m_frame.site = nullptr;
}

TEST_F(MainViewCoreTest, StopStopsOnlyTheFirstRunningWorkerAndEndsARecording)
{
    const auto loop = [](EViewWorker kind) {
        return [kind](CMainViewCore& view) {
            while (view.RunEvent(kind).IsSet())
                std::this_thread::sleep_for(2ms);
        };
    };
    ASSERT_TRUE(m_core.StartWorker(EViewWorker::History, loop(EViewWorker::History)));
    ASSERT_TRUE(m_core.StartWorker(EViewWorker::Playback, loop(EViewWorker::Playback)));
    m_core.StartRecording();
    m_core.Movie().SetCurrentFrame(4);
    EXPECT_TRUE(m_core.ButtonState().recording);

    EXPECT_EQ(m_core.StopWorkers(), EViewWorker::History);
    ASSERT_TRUE(WaitUntil([&] { return !m_core.IsWorkerRunning(EViewWorker::History); }));
    EXPECT_TRUE(m_core.IsWorkerRunning(EViewWorker::Playback));
    EXPECT_EQ(m_core.FrameStatusText(), "Frame 4 of 4");
    EXPECT_FALSE(m_core.IsRecording());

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
    EXPECT_FALSE(m_core.RunEvent(EViewWorker::History).IsSet());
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
    core->Picture().SetImageArea({0, 0, 200, 100});
    std::atomic<int> composed{0};
    auto* messages = new CMessageMap(&window);
    messages->On(DisplayImageMessage(), [&](WPARAM, LPARAM) -> LRESULT {
        if (!core || core->IsClosing())
            return 0;
        const CMainViewPicture::CHold hold(core->Picture());
        if (hold && core->ComposeImage(hold, true).composed)
            ++composed;
        return 0;
    });
    std::atomic<bool> finished{false};
    ASSERT_TRUE(core->StartWorker(EViewWorker::Playback, [&](CMainViewCore& view) {
        SPictureFrame frame;
        while (view.RunEvent(EViewWorker::Playback).IsSet()) {
            frame.first.Create(64, 48);
            view.Picture().DeliverMovieFrame(frame);
            view.SendToView(DisplayImageMessage(), kDisplayMovieFrame);
        }
        // After the cancel the worker still uses the view for a while.
        std::this_thread::sleep_for(100ms);
        view.Movie().SetCurrentFrame(0);
        view.Picture().DeliverMovieFrame(frame);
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
    Show();
    SCompositionResult result = Compose();
    ASSERT_TRUE(result.composed);
    EXPECT_TRUE(result.placeWindows);
    EXPECT_TRUE(result.attachImage);
    EXPECT_TRUE(result.firstImage);
    ASSERT_TRUE(Picture().Composite());
    EXPECT_EQ(Composite().Width(), 400);
    EXPECT_EQ(Composite().Height(), 300);
    EXPECT_EQ(CoreAt(Composite(), 10, 0), kRed);
    EXPECT_EQ(CoreAt(Composite(), 10, 299), kBlue);
    EXPECT_TRUE(Picture().ImageShown());

    // Same geometry again: the composite stays attached as it is.
    m_frame.flip = true;
    result = Compose();
    EXPECT_FALSE(result.attachImage);
    EXPECT_FALSE(result.firstImage);
    EXPECT_EQ(CoreAt(Composite(), 10, 0), kBlue);
    EXPECT_EQ(CoreAt(Composite(), 10, 299), kRed);
}

TEST_F(MainViewCoreTest, TopRowsAreLeftOut)
{
    SetArea({0, 0, 400, 300});
    m_next.fieldImage = false;
    Fill(m_next.first, 400, 320, [](int s) { return s < 20 ? kGreen : kRed; });
    m_next.first.TopRows = 20;
    Show();
    ASSERT_TRUE(Compose().composed);
    for (int y = 0; y < 300; y += 7)
        EXPECT_EQ(CoreAt(Composite(), 200, y), kRed) << y;
}

TEST_F(MainViewCoreTest, TwoFieldsInterlaceWithTheUpperFieldFirst)
{
    // Fields of 400 x 150 fill an area of 400 x 300 without scaling.
    SetArea({0, 0, 400, 300});
    Fields(400, 150, true);
    Show();
    ASSERT_TRUE(Compose().composed);
    EXPECT_EQ(CoreAt(Composite(), 5, 0), kRed);
    EXPECT_EQ(CoreAt(Composite(), 5, 1), kGreen);
    EXPECT_EQ(CoreAt(Composite(), 5, 298), kRed);
    EXPECT_EQ(CoreAt(Composite(), 5, 299), kGreen);

    Fields(400, 150, false);
    Show();
    ASSERT_TRUE(Compose().composed);
    EXPECT_EQ(CoreAt(Composite(), 5, 0), kGreen);
    EXPECT_EQ(CoreAt(Composite(), 5, 1), kRed);

    // Interlacing off: the first field alone, stretched.
    m_frame.interlace = false;
    Fields(400, 150, true);
    Show();
    ASSERT_TRUE(Compose().composed);
    EXPECT_EQ(CoreAt(Composite(), 5, 0), kRed);
    EXPECT_EQ(CoreAt(Composite(), 5, 1), kRed);
}

TEST_F(MainViewCoreTest, CaptionBandUnderThePicture)
{
    SetArea({0, 0, 720, 600});
    m_next.fieldImage = false;
    Fill(m_next.first, 720, 570, [](int) { return kRed; });
    m_next.first.Caption = "Gate 17/08/2006 10:20:30";
    Show();
    ASSERT_TRUE(Compose().composed);
    EXPECT_EQ(Picture().LastCaption(), "Gate 17/08/2006 10:20:30");
    // 30 band rows under 570 picture rows; the band is white behind the text.
    EXPECT_EQ(CoreAt(Composite(), 2, 569), kRed);
    EXPECT_EQ(CoreAt(Composite(), 2, 570), kWhite);
    EXPECT_EQ(CoreAt(Composite(), 2, 599), kWhite);
}

TEST_F(MainViewCoreTest, LayoutCellsArePlacedAndTheRestStays)
{
    SetArea({0, 0, 400, 300});
    StillPicture(400, 300);
    Show(33103, 3);
    ASSERT_TRUE(Compose().composed);
    EXPECT_EQ(CoreAt(Composite(), 300, 170), kRed);
    EXPECT_EQ(CoreAt(Composite(), 300, 290), kBlue);
    for (const auto& [x, y] : {std::pair{100, 75}, {300, 75}, {100, 225}, {199, 149}})
        EXPECT_EQ(CoreAt(Composite(), x, y), kBlack) << x << "," << y;

    // The next cell leaves cell 3 as it was: only its own cell is to be
    // painted again, in the display's 32-bit composite.
    m_next.fieldImage = false;
    Fill(m_next.first, 400, 300, [](int) { return kGreen; });
    Show(33103, 0);
    const SCompositionResult result = Compose();
    EXPECT_FALSE(result.placeWindows);
    EXPECT_FALSE(result.attachImage);
    EXPECT_EQ(result.changed, QRect(0, 0, 200, 150));
    EXPECT_EQ(Composite().BitsPerPixel(), 32);
    EXPECT_EQ(CoreAt(Composite(), 100, 75), kGreen);
    EXPECT_EQ(CoreAt(Composite(), 300, 170), kRed);

    // A changed layout clears the composite.
    Picture().MarkLayoutChanged();
    EXPECT_TRUE(Compose().placeWindows);
    EXPECT_EQ(CoreAt(Composite(), 300, 170), kBlack);
    EXPECT_FALSE(Picture().LayoutChanged());

    // A cell beyond the layout is not placed.
    m_next.fieldImage = false;
    Fill(m_next.first, 400, 300, [](int) { return kBlue; });
    Show(33103, 10000);
    EXPECT_TRUE(Compose().composed);
    EXPECT_EQ(CoreAt(Composite(), 100, 75), kGreen);
}

TEST_F(MainViewCoreTest, TelemetryPanelStaysInsideItsCell)
{
    SetArea({0, 0, 400, 300});
    m_next.fieldImage = false;
    Fill(m_next.first, 400, 300, [](int) { return kBlack; });
    m_next.extra.Telemetry = STelemetryData{};
    Show(33104, 4); // the middle cell, (133, 100) to (266, 200)
    ASSERT_TRUE(Compose().composed);
    int white = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool inCell = x >= 133 && x < 266 && y >= 100 && y < 200;
            if (CoreAt(Composite(), x, y) != kBlack) {
                EXPECT_TRUE(inCell) << x << "," << y;
                ++white;
            }
        }
    EXPECT_GT(white, 100);
}

// Where the window shows the composite whole, a cell of several is drawn
// straight into the window's surface at its place and into the composite
// as it goes: both hold what composing it into the composite gives (its
// caption and telemetry panel too), and the rest of the surface stays.
// Where the surface does not take it (clipped), the cell is placed into the
// composite when the hold ends.
TEST_F(MainViewCoreTest, ACellOfSeveralIsDrawnIntoTheWindowAndTheCompositeAlike)
{
    QObject otherWindow;
    CMainViewCore other(&otherWindow, std::make_unique<CFakeViewFrame>());
    for (CMainViewCore* core : {&m_core, &other}) {
        core->Picture().SetImageArea({0, 0, 400, 300});
        core->Picture().ImageWindowMade();
    }
    QImage surface(400, 300, QImage::Format_RGB32);
    const auto show = [&](CMainViewCore& core, int cell, int seed, std::optional<QRect> clip) {
        SPictureFrame frame;
        frame.fieldImage = false;
        Fill(frame.first, 400, 300, [seed](int s) { return SColour{uint8_t(s * 3 + seed), uint8_t(s * 7), 90}; });
        frame.first.Caption = "Camera " + std::to_string(cell + 1);
        frame.extra.Telemetry = STelemetryData{};
        frame.viewMode = 33103;
        frame.cell = cell;
        EXPECT_TRUE(core.Picture().DeliverLiveFrame(frame, m_run));
        const CMainViewPicture::CHold hold(core.Picture());
        SCompositionResult result = core.ComposeImage(hold, true, clip.has_value());
        if (result.deferred) {
            CDeferredCell deferred(core.Picture(), hold);
            QPainter painter(&surface);
            painter.setClipRect(*clip);
            result.painted = DrawDeferredCellInPlace(painter, surface.rect(), deferred);
        }
        return result;
    };
    const auto picture = [](CMainViewCore& core) {
        return core.Picture().Composite()->Picture().convertToFormat(QImage::Format_RGB32);
    };
    // The first picture lays the composite out, which the window then shows.
    EXPECT_FALSE(show(m_core, 3, 10, surface.rect()).deferred);
    show(other, 3, 10, std::nullopt);
    surface = picture(m_core);

    const SCompositionResult drawn = show(m_core, 1, 20, surface.rect());
    EXPECT_TRUE(drawn.deferred);
    EXPECT_TRUE(drawn.painted);
    EXPECT_EQ(drawn.changed, show(other, 1, 20, std::nullopt).changed);
    EXPECT_FALSE(m_core.Picture().CompositeBehind());
    EXPECT_TRUE(picture(m_core) == picture(other));
    EXPECT_TRUE(surface == picture(other));

    const SCompositionResult clipped = show(m_core, 2, 30, QRect(0, 0, 100, 100));
    EXPECT_TRUE(clipped.deferred);
    EXPECT_FALSE(clipped.painted);
    show(other, 2, 30, std::nullopt);
    EXPECT_TRUE(picture(m_core) == picture(other));
    EXPECT_FALSE(surface == picture(other));
}

TEST_F(MainViewCoreTest, NothingIsComposedUntilTheAreaHasASize)
{
    EXPECT_FALSE(Compose().composed); // no picture yet
    StillPicture(400, 300);
    Show();
    EXPECT_FALSE(Compose().composed); // no area saved yet
    SetArea({0, 0, 0, 0});
    EXPECT_FALSE(Compose().composed);
    EXPECT_FALSE(Picture().Composite());
    SetArea({0, 0, 400, 300});
    EXPECT_FALSE(Compose(false).composed); // no window
    const SCompositionResult result = Compose();
    EXPECT_TRUE(result.composed);
    // The window made at the first try is placed at the first picture.
    EXPECT_TRUE(result.placeWindows);
    // A hold that is not had composes nothing.
    CMainViewPicture other;
    const CMainViewPicture::CHold foreign(other);
    EXPECT_FALSE(m_core.ComposeImage(foreign, true).composed);
}

TEST_F(MainViewCoreTest, TextLinesReachThePanel)
{
    SetArea({0, 0, 800, 300});
    StillPicture(400, 300);
    m_next.first.ShowTextLines = true;
    m_next.first.SetTextLines({"SALE 1", "TOTAL 9.99"});
    Show();
    const SCompositionResult result = Compose();
    ASSERT_TRUE(result.composed);
    EXPECT_TRUE(result.showTextPanel);
    EXPECT_TRUE(result.hasText);
    EXPECT_EQ(result.text, "SALE 1\r\nTOTAL 9.99");
    EXPECT_EQ(result.geometry.picture, (SEdges{0, 0, 400, 300}));
    EXPECT_EQ(result.geometry.textLeft, 406);
}

// The frame held for saving changes hands under the image lock; what the
// Save commands ask (HoldsFrame) is a value published with it, so the
// interface thread asks while the live worker delivers (under
// ThreadSanitizer the length read of the buffer being exchanged raced).
TEST_F(MainViewCoreTest, TheHeldFrameIsAskedForWhileLiveFramesArrive)
{
    EXPECT_FALSE(Picture().HoldsFrame());
    std::atomic<bool> asking{false};
    std::atomic<bool> done{false};
    std::jthread live([&] {
        while (!asking.load())
            std::this_thread::yield();
        SPictureFrame frame;
        for (int i = 0; i < 300; ++i) {
            frame.first.Create(16, 8);
            frame.chunk1.Clear();
            frame.chunk1.Append("frame", 5);
            Picture().DeliverLiveFrame(frame, m_run);
            Picture().WakeDelivery();
        }
        done = true;
    });
    asking = true;
    while (!done.load()) {
        Picture().HoldsFrame();
        std::this_thread::yield();
    }
    live.join();
    EXPECT_TRUE(Picture().HoldsFrame());
    Picture().ForgetHeldFrame();
    EXPECT_FALSE(Picture().HoldsFrame());
}

// What a live picture shows is what its saved image shows: the caption is
// made afresh from the caption's format and the time, in the one format.
TEST_F(MainViewCoreTest, TheSavedImageCarriesTheShownCaptionAndItsTransactions)
{
    SetArea({0, 0, 400, 300});
    Fill(m_next.first, 400, 150, [](int) { return kRed; });
    m_next.first.Time = CDateTime(2006, 8, 17, 10, 20, 30);
    m_next.first.CaptionFormat = "Gate %s";
    m_next.first.Caption = CameraCaptionAt("Gate %s", m_next.first.Time);
    m_next.chunk1.Append("frame", 5);
    Show();
    ASSERT_TRUE(Compose().composed);
    const std::string shown = Picture().LastCaption();
    SRegisterTransaction sale;
    sale.start = CDateTime(2006, 8, 17, 10, 20, 0);
    sale.end = CDateTime(2006, 8, 17, 10, 21, 0);
    sale.texts = {"SALE 1"};
    m_core.Movie().SetTransactionList(0, {sale});
    {
        const CMainViewPicture::CHold hold(Picture());
        ASSERT_TRUE(m_core.CreateSaveImage(hold));
        EXPECT_EQ(Picture().First(hold).Caption, shown + "\x01\nSALE 1");
    }
    EXPECT_EQ(Picture().TimePrinted(), CDateTime(2006, 8, 17, 10, 20, 30));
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
        EXPECT_FALSE(core.UnattendedExport().Scales());
    }
    frame = std::make_unique<CFakeViewFrame>();
    frame->saveOptions.jpegQuality = 40;
    frame->saveOptions.scaleWidth = 320;
    frame->saveOptions.scaleHeight = 240;
    CMainViewCore core(&window, std::move(frame));
    EXPECT_EQ(ImagingImage::JpegQuality(), 40);
    EXPECT_TRUE(core.UnattendedExport().Scales());
    ImagingImage::SetJpegQuality(0);
}
