// Live images from a simulated unit of twelve cameras over loopback, through
// the client's own live path (the live worker's fetch and decode, the hand
// over, the composition and the painting of the changed cell, every thread
// of the client) in 1, 4, 9 and 12 panes: the client's processor time per
// shown frame against a plain decode of the same frames into a kept buffer
// on one thread, measured in the same run; the viewer's decode path against
// that plain decode; the resident memory while the panes run. Then the
// still-image path: the same picture as JPEG through libjpeg-turbo alone and
// through the client. The last line is the lower of the ratios at 4 and 12
// panes (plain decode time per frame over the client's time per shown
// frame). KV_LIVE_SECONDS sets the seconds per layout (4 by default).
#include "codec/TestImages.h"
#include "codec/WaveletFrame.h"
#include "framework/WindowMessage.h"
#include "platform/HttpFile.h"
#include "platform/TcpSocket.h"
#include "protocol/CommandProcessor.h"
#include "site/model/SystemData.h"
#include "site/comms/UnitComms.h"
#include "support/SimSite.h"
#include "support/TempHome.h"
#include "viewcore/workers/LiveDecoder.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/workers/LiveSession.h"
#include "viewcore/workers/LiveWorker.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewMessages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <pthread.h>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCameras = 12;
constexpr int kLiveQuality = 40; // the simulated unit's
constexpr int kJpegQuality = 75;

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time of another thread so far.
double ThreadSeconds(pthread_t thread)
{
    clockid_t clock{};
    timespec t{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time of every thread of the client so far (the simulated
// unit is a process of its own).
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ResidentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

std::string TwelveCameraUnit()
{
    std::string channels;
    int n = 0;
    for (int channel = 1; channel <= 6; ++channel) {
        std::string cameras;
        for (int camera = 1; camera <= 2; ++camera, ++n)
            cameras += std::string(camera > 1 ? ", " : "") + R"({"name": "Camera )" + std::to_string(n + 1) +
                       R"(", "caption": "%s", "file": "cam)" + std::to_string(n + 1) + R"(.kvl"})";
        channels += std::string(channel > 1 ? ", " : "") +
                    R"({"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 0, 0, 0, 1], "cameras": [)" + cameras + "]}";
    }
    std::string unit = SimSite::CompleteUnit("Bench");
    unit.replace(unit.find(R"("versions": {)"), 13, R"("versions": {"41": 2, )");
    const size_t cards = unit.find(R"("cards": [)");
    const size_t io = unit.find(R"("io":)");
    unit.replace(cards, io - cards, R"("cards": [{"name": "Cap1", "channels": [)" + channels + "]}],\n    ");
    return unit;
}

struct SLayoutFigures {
    double shown = 0;      // live images shown per second
    double processCpu = 0; // seconds on all the client's threads
    double workerCpu = 0;  // seconds on the worker's thread (fetch and decode)
    double composeCpu = 0;
    double paintCpu = 0;
    double wall = 0;
    double residentStart = 0; // MB
    double residentEnd = 0;
    int images = 0;
};

// Runs the live worker for a while in one layout, composing every image
// posted on this (the interface) thread and painting what changed, as the
// image window does.
SLayoutFigures RunLayout(CMainViewCore& view, BenchFrame& frame, QObject& window, unsigned mode, double seconds)
{
    SLayoutFigures figures;
    frame.mode = mode;
    QImage canvas(1024, 768, QImage::Format_RGB32);
    auto* messages = new CMessageMap(&window);
    messages->On(DisplayImageMessage(), [&](WPARAM kind, LPARAM) -> LRESULT {
        SCompositionResult result;
        double c0 = 0, c1 = 0;
        {
            const CMainViewPicture::CHold hold(view.Picture());
            if (!hold)
                return 0;
            c0 = ThreadSeconds();
            result = view.ComposeImage(hold, true);
            c1 = ThreadSeconds();
        }
        if (result.composed && view.Picture().Composite()) {
            const QImage& picture = view.Picture().Composite()->Picture();
            const QRect changed = result.attachImage || result.placeWindows ? picture.rect() : result.changed;
            QPainter painter(&canvas);
            painter.drawImage(changed.topLeft(), picture, changed);
        }
        const double c2 = ThreadSeconds();
        if (kind == kDisplayLiveImage) {
            figures.composeCpu += c1 - c0;
            figures.paintCpu += c2 - c1;
            ++figures.images;
        }
        return 0;
    });
    std::atomic<bool> started{false};
    pthread_t worker{};
    view.SetWorkerProc(EViewWorker::Live, [&](CMainViewCore& core) {
        worker = pthread_self();
        started = true;
        CLiveWorker(core.LiveSession(), {}).Run();
    });
    if (!view.StartWorker(EViewWorker::Live))
        return figures;
    const double warm = WallSeconds() + 0.5;
    while (WallSeconds() < warm)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    figures.images = 0;
    figures.composeCpu = figures.paintCpu = 0;
    figures.residentStart = ResidentMB();
    const double workerStart = started ? ThreadSeconds(worker) : 0;
    const double processStart = ProcessSeconds();
    const double start = WallSeconds();
    // The interface thread waits in its event loop as the program's does.
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    figures.wall = WallSeconds() - start;
    figures.processCpu = ProcessSeconds() - processStart;
    const int counted = figures.images;
    figures.workerCpu = started ? ThreadSeconds(worker) - workerStart : 0;
    figures.residentEnd = ResidentMB();
    view.RunEvent(EViewWorker::Live).Reset();
    while (view.IsWorkerRunning(EViewWorker::Live))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    view.ReapWorkers();
    delete messages;
    figures.images = counted;
    figures.shown = counted / figures.wall;
    return figures;
}

// The live files of the cameras, fetched as the worker does.
std::vector<std::vector<uint8_t>> FetchFrames(CSystemData& system, int count)
{
    std::vector<std::vector<uint8_t>> files;
    CManualResetEvent run(true);
    for (int i = 0; i < count; ++i) {
        CBuildFile file;
        bool lost = false;
        const std::string path = "/home/ftp/kelm/live/cam" + std::to_string(i % kCameras + 1) + ".kvl";
        if (system.GetCommandProcessor(0)->GetFile(path, file, &run, true, &lost) && file.Length() > 0)
            files.emplace_back(file.Data(), file.Data() + file.Length());
    }
    return files;
}

// The plain decode: each field of each file into one picture kept across
// calls, on this thread; processor seconds per file.
double PlainDecode(const std::vector<std::vector<uint8_t>>& files, int rounds)
{
    static SRgbImage picture;
    int decoded = 0;
    const double c0 = ThreadSeconds();
    for (int r = 0; r < rounds; ++r)
        for (const std::vector<uint8_t>& file : files) {
            const std::optional<SLiveFields> fields = SplitLiveFile(file.data(), file.size());
            if (!fields || !DecodeWaveletField(file.data(), fields->firstLength, picture))
                continue;
            if (fields->secondLength)
                DecodeWaveletField(file.data() + fields->firstLength, fields->secondLength, picture);
            ++decoded;
        }
    return decoded ? (ThreadSeconds() - c0) / decoded : 0;
}

// The viewer's decode path: the live session's decoder into one kept frame.
double ViewerDecode(CLiveDecoder& decoder, SPictureFrame& frame, const std::vector<std::vector<uint8_t>>& files,
                    int rounds)
{
    SLiveUnitInfo unit;
    int decoded = 0;
    const double c0 = ThreadSeconds();
    for (int r = 0; r < rounds; ++r)
        for (const std::vector<uint8_t>& file : files) {
            SMWHeader first, second;
            decoded += decoder.Decode(unit, true, file.data(), file.size(), first, second, frame);
        }
    return decoded ? (ThreadSeconds() - c0) / decoded : 0;
}

std::vector<uint8_t> JpegOf(const SRgbImage& image, int quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + size_t(info.next_scanline) * image.RowBytes());
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

bool DecodeJpeg(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& pixels)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    pixels.resize(size_t(info.output_width) * info.output_height * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * info.output_components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The still-image container around a JPEG, as the simulated unit sends it.
std::vector<uint8_t> StillFile(const std::vector<uint8_t>& jpeg)
{
    std::vector<uint8_t> file(64, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(0, 0xB5DA4301u);
    put32(4, 64);
    put32(8, uint32_t(jpeg.size()));
    file[42] = 2;
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    return file;
}

template <typename Work>
double SecondsPer(int rounds, Work work)
{
    const double start = ThreadSeconds();
    for (int i = 0; i < rounds; ++i)
        work();
    return (ThreadSeconds() - start) / rounds;
}

void StillAgainstWavelet()
{
    const SRgbImage frame = TestPicture(720, 576);
    // The unit's fields: the frame's even and odd rows.
    SRgbImage fieldA{720, 288, {}}, fieldB{720, 288, {}};
    for (int y = 0; y < 576; ++y) {
        SRgbImage& field = y % 2 ? fieldB : fieldA;
        field.pixels.insert(field.pixels.end(), frame.pixels.begin() + y * 2160, frame.pixels.begin() + (y + 1) * 2160);
    }
    SFieldInfo a, b;
    b.letter = kFieldB;
    std::vector<uint8_t> wavelet = EncodeWaveletField(fieldA, kLiveQuality, a);
    const std::vector<uint8_t> second = EncodeWaveletField(fieldB, kLiveQuality, b);
    wavelet.insert(wavelet.end(), second.begin(), second.end());
    const std::vector<uint8_t> jpeg = JpegOf(frame, kJpegQuality);
    const std::vector<uint8_t> still = StillFile(jpeg);

    const int rounds = 60;
    SLiveUnitInfo unit;
    CLiveDecoder decoder;
    SPictureFrame kept;
    const double waveletDecode = SecondsPer(rounds, [&] {
        SMWHeader h1, h2;
        decoder.Decode(unit, true, wavelet.data(), wavelet.size(), h1, h2, kept);
    });
    std::vector<uint8_t> pixels;
    const double jpegDecode = SecondsPer(rounds, [&] { DecodeJpeg(jpeg, pixels); });
    const double stillDecode = SecondsPer(rounds, [&] {
        SMWHeader h1, h2;
        decoder.Decode(unit, true, still.data(), still.size(), h1, h2, kept);
    });
    std::printf("720 x 576 frame: wavelet fields (quality %d) %zu bytes, %.2f ms to decode in the client; "
                "JPEG (quality %d) %zu bytes, %.2f ms through libjpeg-turbo alone, %.2f ms as the client's still "
                "image\n",
                kLiveQuality, wavelet.size(), waveletDecode * 1e3, kJpegQuality, jpeg.size(), jpegDecode * 1e3,
                stillDecode * 1e3);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    TempHome home;
    SimSite site(home.Path());
    if (!site.AddUnit(TwelveCameraUnit())) {
        std::fprintf(stderr, "the simulated unit did not start\n");
        return 1;
    }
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
    view.Picture().SetImageArea(SEdges{0, 0, 1024, 768});
    view.Picture().ImageWindowMade();

    // The unit encodes its loop of twelve pictures a camera once, on first
    // request: all of them before anything is measured.
    FetchFrames(system, 12 * kCameras);
    const double fetchStart = WallSeconds();
    const double fetchCpuStart = ThreadSeconds();
    const std::vector<std::vector<uint8_t>> files = FetchFrames(system, 2 * kCameras);
    const double fetchCpu = (ThreadSeconds() - fetchCpuStart) / double(std::max<size_t>(files.size(), 1));
    std::printf("fetch only: %.2f ms a file (wall), %.3f ms processor time (%zu files)\n",
                (WallSeconds() - fetchStart) * 1e3 / double(files.size()), fetchCpu * 1e3, files.size());
    CLiveDecoder decoder;
    SPictureFrame kept;
    PlainDecode(files, 1); // warm
    ViewerDecode(decoder, kept, files, 1);
    // In turns, so that the machine's load falls on both alike.
    double plain = 0;
    double viewer = 0;
    for (int turn = 0; turn < 8; ++turn) {
        plain += PlainDecode(files, 1) / 8;
        viewer += ViewerDecode(decoder, kept, files, 1) / 8;
    }
    size_t bytes = 0;
    for (const auto& f : files)
        bytes += f.size();
    std::printf("plain decode into a kept buffer: %.2f ms a frame (%zu bytes a frame on average)\n", plain * 1e3,
                files.empty() ? 0 : bytes / files.size());
    std::printf("viewer decode path: %.2f ms a frame, %.2f of the plain decode's rate\n", viewer * 1e3,
                viewer > 0 ? plain / viewer : 0);

    const char* secondsText = std::getenv("KV_LIVE_SECONDS");
    const double seconds = secondsText ? std::max(1.0, std::atof(secondsText)) : 4.0;
    double lowest = -1;
    for (const auto& [mode, panes] : {std::pair{33102u, 1}, {33103u, 4}, {33104u, 9}, {33105u, 12}}) {
        // The anchor again right before the layout: the machine's load moves.
        const double anchor = PlainDecode(files, 2);
        const SLayoutFigures f = RunLayout(view, frame, window, mode, seconds);
        if (f.images == 0) {
            std::printf("%2d panes: no image shown\n", panes);
            if (panes == 4 || panes == 12)
                lowest = 0;
            continue;
        }
        const double perFrame = f.processCpu / f.images;
        const double worker = f.workerCpu / f.images;
        const double ratio = anchor / perFrame;
        std::printf("%2d panes: %.1f frames/s shown at %.0f %% of a core (one core: %.0f frames/s); processor "
                    "time per shown frame %.2f ms (worker %.2f, compose %.2f, paint %.2f, other threads %.2f), "
                    "plain decode %.2f ms / that %.2f; resident %.1f MB -> %.1f MB over %.0f s\n",
                    panes, f.shown, 100 * f.processCpu / f.wall, 1 / perFrame, perFrame * 1e3, worker * 1e3,
                    f.composeCpu / f.images * 1e3, f.paintCpu / f.images * 1e3,
                    (perFrame - worker - (f.composeCpu + f.paintCpu) / f.images) * 1e3, anchor * 1e3, ratio,
                    f.residentStart, f.residentEnd, f.wall);
        if (panes == 4 || panes == 12)
            lowest = lowest < 0 ? ratio : std::min(lowest, ratio);
    }
    StillAgainstWavelet();
    view.StopAndJoinWorkers();
    system.DisconnectAll();
    std::printf("live / decode-only ratio %.2f\n", std::max(lowest, 0.0));
    return 0;
}
