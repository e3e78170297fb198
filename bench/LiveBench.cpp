// Live images from a simulated unit of twelve cameras over loopback, through
// the client's own live worker, decoder and composition, in 1, 4, 9 and 12
// panes: the frames per second the client shows, against the rate of
// decoding the same frames alone measured in the same run, and the client's
// processor time per frame split into fetch, decode, compose and paint.
// Then the still-image path: the same picture as JPEG through libjpeg-turbo
// against the wavelet fields, time per frame and bytes per frame at the
// qualities the simulated unit uses.
#include "codec/TestImages.h"
#include "codec/WaveletFrame.h"
#include "framework/WindowMessage.h"
#include "platform/HttpFile.h"
#include "platform/TcpSocket.h"
#include "protocol/CommandProcessor.h"
#include "site/SystemData.h"
#include "site/UnitComms.h"
#include "support/SimSite.h"
#include "support/TempHome.h"
#include "viewcore/LiveWorker.h"
#include "viewcore/MainViewCore.h"
#include "viewcore/MainViewMessages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <jpeglib.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kCameras = 12;
constexpr double kSecondsPerLayout = 4.0;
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
    explicit BenchFrame(CSystemData& system) : m_system(system) {}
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
                    R"({"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 0, 0, 0, 1], "cameras": [)" + cameras +
                    "]}";
    }
    std::string unit = SimSite::CompleteUnit("Bench");
    unit.replace(unit.find(R"("versions": {)"), 13, R"("versions": {"41": 2, )");
    const size_t cards = unit.find(R"("cards": [)");
    const size_t io = unit.find(R"("io":)");
    unit.replace(cards, io - cards, R"("cards": [{"name": "Cap1", "channels": [)" + channels + "]}],\n    ");
    return unit;
}

struct SLayoutFigures {
    double shown = 0;          // live images shown per second
    double workerCpu = 0;      // seconds on the worker's thread (fetch and decode)
    double composeCpu = 0;
    double paintCpu = 0;
    int images = 0;
};

// Runs the live worker for a while in one layout, composing and painting
// every image posted on this (the interface) thread.
SLayoutFigures RunLayout(CMainViewCore& view, BenchFrame& frame, QObject& window, unsigned mode)
{
    SLayoutFigures figures;
    frame.mode = mode;
    QImage canvas(1024, 768, QImage::Format_RGB32);
    auto* messages = new CMessageMap(&window);
    messages->On(DisplayImageMessage(), [&](WPARAM kind, LPARAM) -> LRESULT {
        if (!view.m_semImage.Lock(CMainViewCore::kImageLockWait))
            return 0;
        const double c0 = ThreadSeconds();
        const SCompositionResult result = view.ComposeImage(view.m_dibField1, view.m_dibField2, true);
        const double c1 = ThreadSeconds();
        view.m_semImage.Unlock();
        if (result.composed && view.m_hImage) {
            QPainter painter(&canvas);
            view.m_hImage->SetDeviceRect(canvas.rect());
            view.m_hImage->Paint(painter);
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
        CLiveWorker(core, {}).Run();
    });
    if (!view.StartWorker(EViewWorker::Live))
        return figures;
    const double warm = WallSeconds() + 0.5;
    while (WallSeconds() < warm)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    figures.images = 0;
    figures.composeCpu = figures.paintCpu = 0;
    const double workerStart = started ? ThreadSeconds(worker) : 0;
    const double start = WallSeconds();
    const double end = start + kSecondsPerLayout;
    while (WallSeconds() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double took = WallSeconds() - start;
    const int counted = figures.images;
    figures.workerCpu = started ? ThreadSeconds(worker) - workerStart : 0;
    view.m_evLiveRun.Reset();
    while (!view.m_evLiveIdle.IsSet())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    view.ReapWorkers();
    delete messages;
    figures.images = counted;
    figures.shown = counted / took;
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

double DecodeOnly(CMainViewCore& view, const std::vector<std::vector<uint8_t>>& files, int rounds, double& cpu)
{
    SLiveUnitInfo unit;
    int decoded = 0;
    const double c0 = ThreadSeconds();
    const double start = WallSeconds();
    for (int r = 0; r < rounds; ++r)
        for (const std::vector<uint8_t>& file : files) {
            SMWHeader first, second;
            decoded += view.DecodeLiveFile(unit, first, second, file.data(), file.size());
        }
    cpu = (ThreadSeconds() - c0) / decoded;
    return decoded / (WallSeconds() - start);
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

void StillAgainstWavelet(CMainViewCore& view)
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
    const double waveletDecode = SecondsPer(rounds, [&] {
        SMWHeader h1, h2;
        view.DecodeLiveFile(unit, h1, h2, wavelet.data(), wavelet.size());
    });
    std::vector<uint8_t> pixels;
    const double jpegDecode = SecondsPer(rounds, [&] { DecodeJpeg(jpeg, pixels); });
    const double stillDecode = SecondsPer(rounds, [&] {
        SMWHeader h1, h2;
        view.DecodeLiveFile(unit, h1, h2, still.data(), still.size());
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
    view.m_rcImageArea = SEdges{0, 0, 1024, 768};
    view.m_bImageAreaValid = true;
    view.m_bNewWindow = true;

    // The unit encodes its loop of twelve pictures a camera once, on first
    // request: all of them before anything is measured.
    FetchFrames(system, 12 * kCameras);
    const double fetchStart = WallSeconds();
    const double fetchCpuStart = ThreadSeconds();
    const std::vector<std::vector<uint8_t>> files = FetchFrames(system, 2 * kCameras);
    const double fetchCpu = (ThreadSeconds() - fetchCpuStart) / double(files.size());
    std::printf("fetch only: %.2f ms a file (wall), %.3f ms processor time (%zu files)\n",
                (WallSeconds() - fetchStart) * 1e3 / double(files.size()), fetchCpu * 1e3, files.size());
    double decodeCpu = 0;
    DecodeOnly(view, files, 1, decodeCpu); // warm
    const double decodeRate = DecodeOnly(view, files, 4, decodeCpu);
    size_t bytes = 0;
    for (const auto& f : files)
        bytes += f.size();
    std::printf("decode only: %.1f frames/s (%.2f ms a frame; %zu bytes a frame on average)\n", decodeRate,
                decodeCpu * 1e3, files.empty() ? 0 : bytes / files.size());

    for (const auto& [mode, panes] : {std::pair{33102u, 1}, {33103u, 4}, {33104u, 9}, {33105u, 12}}) {
        const SLayoutFigures f = RunLayout(view, frame, window, mode);
        if (f.images == 0) {
            std::printf("%2d panes: no image shown\n", panes);
            continue;
        }
        // The worker's thread does the fetch and the decode; they are split
        // by what each costs alone.
        const double worker = f.workerCpu / f.images;
        const double fetch = worker * fetchCpu / (fetchCpu + decodeCpu);
        std::printf("%2d panes: %.1f frames/s shown, %.2f of decode-only; processor time per frame: worker %.2f ms "
                    "(fetch %.2f, decode %.2f), compose %.2f ms, paint %.2f ms\n",
                    panes, f.shown, f.shown / decodeRate, worker * 1e3, fetch * 1e3, (worker - fetch) * 1e3,
                    f.composeCpu / f.images * 1e3, f.paintCpu / f.images * 1e3);
    }
    StillAgainstWavelet(view);
    view.StopAndJoinWorkers();
    system.DisconnectAll();
    return 0;
}
