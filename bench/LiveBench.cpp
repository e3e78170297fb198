// Live images from a simulated unit of twelve cameras sending 720 x 576 JPEG
// stills (each camera its own photograph, in 4 KB blocks each acknowledged
// before the next is sent, as a unit sends them), through the client's own
// live path (the live worker's fetch and decode, the hand over, the
// composition and the painting of the changed cell) in 1, 4, 9 and 12
// panes: the client's processor time on all its threads per live image it
// fetched, against two anchors of the cameras the layout shows. One is
// libjpeg-turbo's decode of the same pictures into a kept buffer (on one
// thread); the other a minimal client of the same stills: plain blocking
// socket calls doing the same fetch and acknowledgements, libjpeg-turbo's
// decode at the scale the client decodes that layout's cells at, and a copy
// of the decoded rows into a cell of the layout's size. The simulated unit is a process of its own and reads its
// pictures before anything is timed. The legs are interleaved: each round
// runs every layout in turn, half of each anchor right before it and half
// right after, so that a change of the machine's speed falls on the layout
// and its anchors alike; each ratio is the median of the rounds' own, so
// that a burst of load on one leg of a round does not decide it. One line per layout (its costs summed over the
// rounds), then the ratios. KV_LIVE_SECONDS sets the seconds per layout (10 by default, in seven rounds), KV_LIVE_PANES
// one layout to run alone.
#include "BenchSupport.h"
#include "LiveStills.h"
#include "framework/WindowMessage.h"
#include "platform/HttpFile.h"
#include "protocol/CommandProcessor.h"
#include "site/comms/UnitComms.h"
#include "site/model/SystemData.h"
#include "support/SimSite.h"
#include "support/TempHome.h"
#include "protocol/FieldWriter.h"
#include "viewcore/image/CompositionGeometry.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/image/StillPictureDecoder.h"
#include "viewcore/workers/DeferredCell.h"
#include "viewcore/workers/LiveDecoder.h"
#include "viewcore/workers/LiveSession.h"
#include "viewcore/workers/LiveWorker.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewMessages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLoopFrames = 12; // the simulated unit's pictures a camera
constexpr int kRounds = 7;
constexpr size_t kStillHead = 64;
constexpr size_t kBlockHead = 15; // code, status, BCD6 number, BCD10 position, BCD10 length
constexpr SEdges kImageArea{0, 0, 1024, 768};

// The processor time of another thread so far.
double WorkerSeconds(pthread_t thread)
{
    clockid_t clock{};
    return pthread_getcpuclockid(thread, &clock) == 0 ? ClockSeconds(clock) : 0;
}

double ResidentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

class NoRelay : public IUnitComms {
public:
    CCommandProcessor* GetRelayClient() const override { return nullptr; }
    bool SendCgiRequest(int, const std::string&) override { return false; }
    std::unique_ptr<CHttpFile> SendHTTPRequest(int, const std::string&, int*) override { return nullptr; }
};

// The main frame as the view's core sees it: the connected site and the
// layout chosen.
class BenchFrame : public IMainViewFrame {
public:
    explicit BenchFrame(CSystemData& system)
        : m_system(system)
    {
    }
    bool IsConnected() const override { return true; }
    uint32_t Rights() const override { return 15; }
    unsigned DisplayMode() const override { return mode.load(); }
    bool Interlace() const override { return true; }
    bool FlipVideo() const override { return false; }
    int MinimumTextSize() const override { return 12; }
    int MinimumTextWindowWidth() const override { return 0; }
    int LocalHistorySize() const override { return 1000; }
    int DownloadHistorySize() const override { return 25; }
    std::string ReconnectOption() const override { return {}; }
    std::string MaxConnTimeOption() const override { return {}; }
    SImageSaveOptions ImageSaveOptions() const override { return {}; }
    SFtpOptions FtpOptions() const override { return {}; }
    CSystemData* SystemData() const override { return &m_system; }
    CComms* Comms() const override { return nullptr; }
    void GetSelectedCamera(std::string& name) const override { name = "Camera 1"; }
    void SelectCamera(const std::string&) override {}
    bool FindAndSelectCamera(const std::string&) override { return false; }
    void DisconnectSite() override {}
    void SetConnectedState(unsigned) override {}
    void SetDisplayMode(unsigned m) override { mode = m; }
    void SetImageState(bool, int) override {}
    void SetCameraLayoutState(bool, int) override {}
    void SetMovieState(bool, bool) override {}
    void SetImageSettingsAvailable(bool) override {}
    void SetConnectionText(const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void BeginProgress(const std::string&) override {}
    void SetProgress(int, int) override {}
    void SetProgressText(const std::string&) override {}
    void EndProgress() override {}

    std::atomic<unsigned> mode{33102};

private:
    CSystemData& m_system;
};

// What one layout cost over all its rounds.
struct SLayoutFigures {
    int panes = 0;
    unsigned mode = 0;
    int images = 0;        // live images fetched (and shown)
    double processCpu = 0; // seconds on all the client's threads
    double workerCpu = 0;  // seconds on the worker's thread (fetch and decode)
    double composeCpu = 0;
    double paintCpu = 0;
    double wall = 0;
    double anchorCpu = 0; // libjpeg-turbo's seconds for anchorPictures
    int anchorPictures = 0;
    double minimalCpu = 0; // the minimal client's seconds for minimalImages
    int minimalImages = 0;
    double residentEnd = 0; // MB
    // Each round's ratios: an anchor's processor time an image over the
    // client's, 0 for a round with nothing shown.
    std::vector<double> decodeRatios;
    std::vector<double> minimalRatios;

    double Ratio() const { return Median(decodeRatios); }
    double MinimalRatio() const { return Median(minimalRatios); }

    static double PerImageRatio(double anchor, int anchorImages, double client, int clientImages)
    {
        return anchorImages > 0 && clientImages > 0 && client > 0 ? (anchor / anchorImages) / (client / clientImages)
                                                                  : 0;
    }
};

// Runs the live worker for a while in one layout, composing every image
// posted on this (the interface) thread and painting what changed, as the
// image window does (the cell drawn straight into the window's surface,
// where the window shows the composite whole); adds what it cost to the
// figures.
void RunLayout(CMainViewCore& view, BenchFrame& frame, QObject& window, double seconds, SLayoutFigures& figures)
{
    frame.mode = figures.mode;
    QImage canvas(kImageArea.Width(), kImageArea.Height(), QImage::Format_RGB32);
    QRect imageWindow; // its place in the area, from the last composition
    int images = 0;
    double composeCpu = 0, paintCpu = 0;
    auto* messages = new CMessageMap(&window);
    messages->On(DisplayImageMessage(), [&](WPARAM kind, LPARAM) -> LRESULT {
        SCompositionResult result;
        double c0 = 0, c1 = 0;
        {
            const CMainViewPicture::CHold hold(view.Picture());
            if (!hold)
                return 0;
            c0 = ThreadSeconds();
            // As the image window, placed at the picture's place in the
            // area: where it shows the composite whole, the cell is drawn
            // straight into the surface.
            const ImagingImage* shown = view.Picture().Composite();
            result =
                view.ComposeImage(hold, true, shown && QSize(shown->Width(), shown->Height()) == imageWindow.size());
            if (result.deferred) {
                CDeferredCell cell(view.Picture(), hold);
                QPainter painter(&canvas);
                painter.translate(imageWindow.topLeft());
                result.painted = DrawDeferredCellInPlace(painter, QRect(QPoint(), imageWindow.size()), cell);
            }
            c1 = ThreadSeconds();
        }
        if (result.composed)
            imageWindow = QRect(result.geometry.picture.left, result.geometry.picture.top,
                                result.geometry.picture.Width(), result.geometry.picture.Height());
        if (result.composed && !result.painted && view.Picture().Composite()) {
            const QImage& picture = view.Picture().Composite()->Picture();
            const QRect changed = result.attachImage || result.placeWindows ? picture.rect() : result.changed;
            QPainter painter(&canvas);
            painter.translate(imageWindow.topLeft());
            painter.drawImage(changed.topLeft(), picture, changed);
        }
        const double c2 = ThreadSeconds();
        if (kind == kDisplayLiveImage) {
            composeCpu += c1 - c0;
            paintCpu += c2 - c1;
            ++images;
        }
        return 0;
    });
    std::atomic<bool> started{false};
    pthread_t worker{};
    view.SetLiveProc([&](CLiveSession& session, const SLiveStartOptions& options) {
        worker = pthread_self();
        started = true;
        CLiveWorker(session, options).Run();
    });
    if (!view.StartLive()) {
        delete messages;
        return;
    }
    // The layout's first images make its composite and connect: not timed.
    const double warm = WallSeconds() + 0.5;
    while (WallSeconds() < warm)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    images = 0;
    composeCpu = paintCpu = 0;
    const double workerStart = started ? WorkerSeconds(worker) : 0;
    const double processStart = ProcessSeconds();
    const double start = WallSeconds();
    // The interface thread waits in its event loop as the program's does.
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    figures.wall += WallSeconds() - start;
    figures.processCpu += ProcessSeconds() - processStart;
    figures.workerCpu += started ? WorkerSeconds(worker) - workerStart : 0;
    figures.images += images;
    figures.composeCpu += composeCpu;
    figures.paintCpu += paintCpu;
    figures.residentEnd = ResidentMB();
    view.RunEvent(EViewWorker::Live).Reset();
    while (view.IsWorkerRunning(EViewWorker::Live))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    view.ReapWorkers();
    delete messages;
}

// Every picture of every camera's loop, fetched as the worker does.
std::vector<std::vector<uint8_t>> FetchFiles(CSystemData& system)
{
    std::vector<std::vector<uint8_t>> files;
    CManualResetEvent run(true);
    for (int i = 0; i < kCameras * kLoopFrames; ++i) {
        CBuildFile file;
        bool lost = false;
        const std::string path = "/home/ftp/kelm/live/cam" + std::to_string(i % kCameras + 1) + ".kvl";
        if (system.GetCommandProcessor(0)->GetFile(path, file, &run, true, &lost) && file.Length() > 0)
            files.emplace_back(file.Data(), file.Data() + file.Length());
    }
    return files;
}

// The JPEG picture inside a still-image file: its length is at byte 8.
std::vector<uint8_t> StillPicture(const std::vector<uint8_t>& file)
{
    if (file.size() < kStillHead)
        return {};
    const uint32_t length =
        uint32_t(file[8]) | uint32_t(file[9]) << 8 | uint32_t(file[10]) << 16 | uint32_t(file[11]) << 24;
    if (length > file.size() - kStillHead)
        return {};
    return {file.begin() + kStillHead, file.begin() + long(kStillHead + length)};
}

// The pictures from first to end (all of them by default) decoded by
// libjpeg-turbo, as many as there are, those of the first cameras cameras
// (the ones a layout of that many cells shows) in turn: processor seconds.
double AnchorDecode(const std::vector<std::vector<uint8_t>>& pictures, int cameras = kCameras, size_t first = 0,
                    size_t end = SIZE_MAX)
{
    static std::vector<uint8_t> pixels;
    const double start = ThreadSeconds();
    for (size_t i = first; i < std::min(end, pictures.size()); ++i) {
        const std::vector<uint8_t>& picture = pictures[i / kCameras * kCameras + i % size_t(cameras)];
        DecodeJpeg(picture.data(), picture.size(), 1, pixels);
    }
    return ThreadSeconds() - start;
}

// The minimal client's fetch of a live image: the request, then each
// block's data into file and its acknowledgement; false when the stream
// broke off.
bool MinimalFetch(int fd, const std::string& path, std::vector<uint8_t>& file, SMinimalReader& reader)
{
    std::vector<uint8_t> request = {0x42};
    CFieldWriter(request).WriteCountedText(path);
    const std::vector<uint8_t> frame = KVFrame(request);
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
        return false;
    file.clear();
    for (;;) {
        size_t total = 0;
        while ((total = reader.WholeFrame()) == 0)
            if (!reader.Read(fd))
                return false;
        const uint8_t* payload = reader.Front() + 8;
        if (total == SIZE_MAX || total < 8 + kBlockHead || payload[0] != 0x42)
            return false;
        const size_t length = std::min<size_t>(FromBcd(payload + 10, 10), total - 8 - kBlockHead);
        file.insert(file.end(), payload + kBlockHead, payload + kBlockHead + length);
        const bool last = payload[1] == 0;
        const std::vector<uint8_t> ack = KVFrame({0x41, payload[2], payload[3], payload[4]});
        reader.begin += total;
        if (last)
            return true;
        if (::send(fd, ack.data(), ack.size(), MSG_NOSIGNAL) != ssize_t(ack.size()))
            return false;
    }
}

// A layout's cell as the client composes a still into it, and the scale it
// decodes such a still at.
struct SCellOfLayout {
    int width = 0;
    int height = 0;
    int reduction = 1;
};

SCellOfLayout CellOfLayout(unsigned mode)
{
    SCompositionInput in;
    in.imageWidth = kPictureWidth;
    in.imageHeight = kPictureHeight;
    in.viewMode = static_cast<int>(mode);
    in.captionLines = 1;
    in.fieldImage = false;
    in.area = kImageArea;
    const SCompositionGeometry g = ComputeComposition(in);
    return {g.cellWidth, g.cellHeight,
            CStillPictureDecoder::Reduction(kPictureWidth, kPictureHeight, false, {g.cellWidth, CellPictureRows(g)})};
}

// The minimal client's images of one layout: the still of each camera the
// layout shows fetched in turn, decoded at the layout's scale into a kept buffer and its rows
// copied into a kept cell of 32-bit pixels. Processor seconds; images
// counts the images shown (0 on a failure).
double MinimalLayout(int fd, SMinimalReader& reader, const SCellOfLayout& cell, int cameras, int count, int& images)
{
    static std::vector<uint8_t> file, pixels;
    static std::vector<uint32_t> target;
    target.resize(size_t(cell.width) * size_t(cell.height));
    images = 0;
    const double start = ThreadSeconds();
    for (int n = 0; n < count; ++n) {
        const std::string path = "/home/ftp/kelm/live/cam" + std::to_string(n % cameras + 1) + ".kvl";
        if (!MinimalFetch(fd, path, file, reader) || file.size() < kStillHead)
            return 0;
        const int width = DecodeJpeg(file.data() + kStillHead, file.size() - kStillHead, cell.reduction, pixels);
        const size_t rowBytes = size_t(width) * 3;
        const int columns = std::min(cell.width, width);
        const int rows = std::min(cell.height, width > 0 ? int(pixels.size() / rowBytes) : 0);
        for (int y = 0; y < rows; ++y) {
            const uint8_t* in = pixels.data() + size_t(y) * rowBytes;
            uint32_t* out = target.data() + size_t(y) * size_t(cell.width);
            for (int x = 0; x < columns; ++x, in += 3)
                out[x] = 0xFF000000u | uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
        }
        ++images;
    }
    return ThreadSeconds() - start;
}

// The client's live decoder alone (into one kept frame): processor seconds.
double ClientDecode(CLiveDecoder& decoder, SPictureFrame& frame, const std::vector<std::vector<uint8_t>>& files)
{
    SLiveUnitInfo unit;
    const double start = ThreadSeconds();
    for (const std::vector<uint8_t>& file : files) {
        SMWHeader first, second;
        decoder.Decode(unit, true, file.data(), file.size(), first, second, frame);
    }
    return ThreadSeconds() - start;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    TempHome home;
    SimSite site(home.Path());
    std::vector<std::string> photographs;
    if (!StartTwelveCameraUnit(site, home.Path(), photographs))
        return 1;
    NoRelay comms;
    CSystemData system;
    system.SetComms(&comms);
    system.CreateUnits(1, false, true, 1);
    if (!system.LoadAll() || system.GetTotalCameraCount() != kCameras) {
        std::fprintf(stderr, "the site did not load (%d cameras)\n", system.GetTotalCameraCount());
        return 1;
    }
    QObject window;
    auto frameOwner = std::make_unique<BenchFrame>(system);
    BenchFrame& frame = *frameOwner;
    CMainViewCore view(&window, std::move(frameOwner));
    view.FirstUpdate();
    view.Picture().SetImageArea(kImageArea);
    view.Picture().ImageWindowMade();

    // The unit encodes each camera's loop of pictures on first request: all
    // of them before anything is timed. The second fetch is the one kept.
    FetchFiles(system);
    const double fetchCpuStart = ThreadSeconds();
    const std::vector<std::vector<uint8_t>> files = FetchFiles(system);
    const double fetchCpu = ThreadSeconds() - fetchCpuStart;
    std::vector<std::vector<uint8_t>> pictures;
    size_t bytes = 0;
    for (const std::vector<uint8_t>& file : files) {
        pictures.push_back(StillPicture(file));
        bytes += file.size();
    }
    if (files.size() != size_t(kCameras * kLoopFrames) ||
        std::any_of(pictures.begin(), pictures.end(), [](const auto& p) { return p.empty(); })) {
        std::fprintf(stderr, "the unit's still images did not all come (%zu)\n", files.size());
        return 1;
    }
    const double count = double(files.size());
    std::printf(
        "%zu still images of 720 x 576 photographs, %zu bytes on average; fetch only %.3f ms processor time a file\n",
        files.size(), bytes / files.size(), fetchCpu * 1e3 / count);

    // The client's decoder against libjpeg-turbo alone, in turns.
    CLiveDecoder decoder;
    SPictureFrame kept;
    AnchorDecode(pictures); // warm
    ClientDecode(decoder, kept, files);
    double anchor = 0, client = 0;
    for (int turn = 0; turn < 4; ++turn) {
        anchor += AnchorDecode(pictures);
        client += ClientDecode(decoder, kept, files);
    }
    std::printf("decode only: libjpeg-turbo %.3f ms a picture, the client's live decoder %.3f ms (%.2f of its rate)\n",
                anchor * 1e3 / (4 * count), client * 1e3 / (4 * count), client > 0 ? anchor / client : 0);

    const char* secondsText = std::getenv("KV_LIVE_SECONDS");
    const double seconds = secondsText ? std::max(1.0, std::atof(secondsText)) : 10.0;
    std::array<SLayoutFigures, 4> layouts{};
    layouts[0].panes = 1, layouts[0].mode = 33102;
    layouts[1].panes = 4, layouts[1].mode = 33103;
    layouts[2].panes = 9, layouts[2].mode = 33104;
    layouts[3].panes = 12, layouts[3].mode = 33105;
    // The minimal client's own connection to the unit.
    const IUnitDirectory::Endpoint& endpoint = site.Directory().units[0];
    const int minimal = MinimalLogOn(endpoint.address, endpoint.port, "op", "pw");
    if (minimal < 0) {
        std::fprintf(stderr, "the minimal client did not log on\n");
        return 1;
    }
    SMinimalReader reader;
    // KV_LIVE_PANES=1 (or 4, 9, 12) runs that layout alone, for a profile.
    const char* panesText = std::getenv("KV_LIVE_PANES");
    const int onlyPanes = panesText ? std::atoi(panesText) : 0;
    for (int round = 0; round < kRounds; ++round)
        for (SLayoutFigures& f : layouts) {
            if (onlyPanes > 0 && f.panes != onlyPanes)
                continue;
            // Half of each anchor right before the layout and half right
            // after it, in the mirrored order: the machine's speed moves
            // within a round, and so the anchors' time is centred on the
            // layout's.
            const SCellOfLayout cell = CellOfLayout(f.mode);
            const size_t half = pictures.size() / 2;
            int shownBefore = 0, shownAfter = 0;
            double decodeCpu = AnchorDecode(pictures, f.panes, 0, half);
            double minimalCpu = MinimalLayout(minimal, reader, cell, f.panes, int(half), shownBefore);
            const double processBefore = f.processCpu;
            const int imagesBefore = f.images;
            RunLayout(view, frame, window, seconds / kRounds, f);
            const double process = f.processCpu - processBefore;
            const int images = f.images - imagesBefore;
            minimalCpu += MinimalLayout(minimal, reader, cell, f.panes, int(pictures.size() - half), shownAfter);
            decodeCpu += AnchorDecode(pictures, f.panes, half);
            const int shown = shownBefore > 0 && shownAfter > 0 ? shownBefore + shownAfter : 0;
            f.anchorCpu += decodeCpu;
            f.anchorPictures += int(pictures.size());
            f.minimalCpu += shown > 0 ? minimalCpu : 0;
            f.minimalImages += shown;
            f.decodeRatios.push_back(SLayoutFigures::PerImageRatio(decodeCpu, int(pictures.size()), process, images));
            f.minimalRatios.push_back(SLayoutFigures::PerImageRatio(minimalCpu, shown, process, images));
        }
    view.StopAndJoinWorkers();
    system.DisconnectAll();
    ::close(minimal);

    double lowest = -1;
    for (const SLayoutFigures& f : layouts) {
        if (onlyPanes > 0 && f.panes != onlyPanes)
            continue;
        if (f.images == 0) {
            std::printf("%2d panes: no image shown\n", f.panes);
        } else {
            const double per = f.processCpu / f.images;
            const double worker = f.workerCpu / f.images;
            std::printf("%2d panes: %.0f images/s at %.0f %% of a core; processor time per image %.3f ms (worker "
                        "%.3f, compose %.3f, paint %.3f, other threads %.3f), libjpeg-turbo %.3f ms; resident %.1f "
                        "MB\n",
                        f.panes, f.images / f.wall, 100 * f.processCpu / f.wall, per * 1e3, worker * 1e3,
                        f.composeCpu / f.images * 1e3, f.paintCpu / f.images * 1e3,
                        (per - worker - (f.composeCpu + f.paintCpu) / f.images) * 1e3,
                        f.anchorCpu / f.anchorPictures * 1e3, f.residentEnd);
        }
        lowest = lowest < 0 ? f.Ratio() : std::min(lowest, f.Ratio());
    }
    for (const SLayoutFigures& f : layouts)
        if (onlyPanes == 0 || f.panes == onlyPanes)
            std::printf("live %d panes / decode-only ratio %.3f (%s)\n", f.panes, f.Ratio(),
                        Spread(f.decodeRatios, 3).c_str());
    for (const SLayoutFigures& f : layouts)
        if (f.panes > 1 && (onlyPanes == 0 || f.panes == onlyPanes))
            std::printf("live %d panes / minimal client ratio %.3f (%s; minimal client %.3f ms an image at 1/%d)\n",
                        f.panes, f.MinimalRatio(), Spread(f.minimalRatios, 3).c_str(),
                        f.minimalImages > 0 ? f.minimalCpu / f.minimalImages * 1e3 : 0, CellOfLayout(f.mode).reduction);
    std::printf("live / decode-only ratio %.3f\n", std::max(lowest, 0.0));
    return 0;
}
