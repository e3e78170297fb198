// History download and playback, each against its anchor in the same run:
// a 25 MB history pass (list, stream, parse, movie append; previews off)
// against the same list request and a GetFile of the same bytes, with the
// time to the first preview; playback at "Full" against a plain loop that
// decodes the same frames' fields into one kept picture; and how far "Real"
// playback strays from the frames' own time stamps.
#include "BenchSupport.h"
#include "framework/CommandIds.h"
#include "framework/WindowMessage.h"
#include "platform/TcpSocket.h"
#include "protocol/BuildFile.h"
#include "protocol/CommandProcessor.h"
#include "protocol/FrameTiming.h"
#include "codec/BitmapHeaders.h"
#include "codec/WaveletFrame.h"
#include "support/FakeUnitDirectory.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewHistory.h"
#include "viewcore/workers/FakeViewFrame.h"
#include "viewcore/workers/MainViewMessages.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kPassBytes = 25ull << 20;
constexpr int kPlayFrames = 250;

double Seconds(Clock::duration took)
{
    return std::chrono::duration<double>(took).count();
}

// Notes when the first preview's status text comes.
class CBenchCore : public CMainViewCore {
public:
    using CMainViewCore::CMainViewCore;
    Clock::time_point firstPreview;
    bool sawPreview = false;

protected:
    void OnFrameStatusChanged() override
    {
        if (!sawPreview && FrameStatusText().rfind("Frame 1 of", 0) == 0) {
            sawPreview = true;
            firstPreview = Clock::now();
        }
    }
};

struct SBench {
    TempHome home;
    UnitSim sim;
    FakeUnitDirectory directory;
    CCommandProcessor processor;
    QObject window;
    CMessageMap* messages = new CMessageMap(&window);
    CBenchCore core{&window, std::make_unique<CFakeViewFrame>()};
    CMainViewHistory history{core};
    std::string fileName;
    uint64_t fileSize = 0;
    unsigned images = 0;

    bool Start(unsigned count)
    {
        const std::string unit = WriteUnitFile(
            home.Path(), R"({"versions": {"41": 2, "7A": 3}, "historyImages": {"start": "2024-03-01 10:00:00",
                "count": )" + std::to_string(count) +
                             R"(, "spacingMs": 40, "width": 352, "height": 288, "quality": 60, "fields": 2}})");
        sim.Stop();
        if (!sim.Start({"--listen", "127.0.0.2:0", "--unit", unit}))
            return false;
        directory.userName = "username";
        directory.password = "quibbler";
        directory.units = {IUnitDirectory::Endpoint{0x7F000002, sim.Port(), true, false}};
        processor.Disconnect();
        processor.SetServerIndex(0);
        if (!processor.Connect(false, false, false, nullptr))
            return false;
        history.SetProcessorSource([this](int) { return &processor; });
        history.SetPreviewPause(0);
        history.m_request.Unit = 0;
        history.m_request.Card = history.m_request.Channel = history.m_request.Camera = 1;
        history.m_request.Start = CDateTime(2024, 3, 1, 10, 0, 0);
        history.m_request.End = history.m_timeRequestEnd = CDateTime(2024, 3, 1, 12, 0, 0);
        // Previews off: only the first frame is decoded.
        history.m_request.EveryXth = 1 << 30;
        CCommandProcessor::SHistoryFile file;
        if (!processor.GetHistoryImageList(1, 1, 1, history.m_request.Start, 0, history.m_timeRequestEnd, 0, 0, file))
            return false;
        fileName = file.fileName;
        fileSize = file.fileSize;
        images = file.imageCount;
        return true;
    }
};

std::unique_ptr<SBench> g_bench;

SBench& Bench()
{
    if (!g_bench) {
        g_bench = std::make_unique<SBench>();
        SBench* b = g_bench.get();
        // A count that fills one pass: the frames' size from a short list.
        if (b->Start(20) && b->images > 0) {
            const uint64_t perFrame = b->fileSize / b->images;
            // Just under the download size, so that the pass is the whole file.
            b->Start(static_cast<unsigned>(kPassBytes * 95 / 100 / perFrame));
        }
    }
    return *g_bench;
}

RatePair g_rates;
double g_framesPerSecond = 0;
double g_firstPreviewMs = 0;
double g_fullRate = 0;
double g_decodeRate = 0;
double g_realMeanError = 0;
double g_realWorstError = 0;

void BM_HistoryPass(benchmark::State& state)
{
    SBench& b = Bench();
    if (b.fileSize == 0) {
        state.SkipWithError("no history file");
        return;
    }
    for (auto _ : state) {
        b.core.sawPreview = false;
        const auto start = Clock::now();
        b.history.DownloadHistory(true);
        const double took = Seconds(Clock::now() - start);
        if (b.core.Movie().FrameCount() != static_cast<int>(b.images)) {
            state.SkipWithError("frames missing");
            return;
        }
        g_rates.Record("history pass", b.fileSize, took);
        g_framesPerSecond = b.images / took;
        g_firstPreviewMs = b.core.sawPreview ? Seconds(b.core.firstPreview - start) * 1000 : -1;
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(b.fileSize));
    }
    state.counters["frames"] = b.images;
}

void BM_GetFileOfThePass(benchmark::State& state)
{
    SBench& b = Bench();
    CBuildFile buffer;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The unit builds the file for the list request, in both legs.
        CCommandProcessor::SHistoryFile file;
        if (!b.processor.GetHistoryImageList(1, 1, 1, b.history.m_request.Start, 0, b.history.m_timeRequestEnd, 0, 0,
                                             file) ||
            !b.processor.GetFile(file.fileName, buffer, nullptr, false, nullptr) || buffer.Length() != b.fileSize) {
            state.SkipWithError("transfer failed");
            return;
        }
        g_rates.Record("GetFile", b.fileSize, Seconds(Clock::now() - start));
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(b.fileSize));
    }
}

// Plays the movie from frame 1 at the rate until count frames were shown;
// the wall time of each shown frame.
std::vector<std::pair<int, Clock::time_point>> Play(SBench& b, int rate, int count)
{
    std::vector<std::pair<int, Clock::time_point>> shown;
    b.messages->On(kMainViewDisplayImage, [&](WPARAM, LPARAM) {
        shown.emplace_back(b.core.Movie().CurrentFrame(), Clock::now());
        return LRESULT(0);
    });
    b.core.Movie().SetCurrentFrame(0);
    b.history.OnMovieCommand(ID_MOVIE_PLAY, static_cast<WPARAM>(static_cast<intptr_t>(rate)), 0);
    while (static_cast<int>(shown.size()) < count && b.history.IsPlaying())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    b.core.StopWorkers();
    while (b.history.IsPlaying())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    b.core.ReapWorkers();
    b.messages->On(kMainViewDisplayImage, [](WPARAM, LPARAM) { return LRESULT(0); });
    return shown;
}

void BM_PlaybackFull(benchmark::State& state)
{
    SBench& b = Bench();
    const int frames = std::min(kPlayFrames, b.core.Movie().FrameCount());
    for (auto _ : state) {
        const auto shown = Play(b, 0, frames);
        if (shown.size() < 2) {
            state.SkipWithError("nothing played");
            return;
        }
        g_fullRate = (shown.size() - 1) / Seconds(shown.back().second - shown.front().second);
    }
}

// The fields of a frame chunk: the data behind the chunk header and its
// bitmap headers, split at the second field's mark.
bool SplitFields(const std::vector<uint8_t>& chunk, std::vector<std::pair<const uint8_t*, size_t>>& fields)
{
    SMWHeader header;
    const int headerLength = ReadMWHeader(chunk.data(), static_cast<int>(chunk.size()), &header);
    if (headerLength == 0 || header.dataLength < kFrameHeadersSize ||
        header.dataLength > chunk.size() - size_t(headerLength))
        return false;
    const uint8_t* data = chunk.data() + headerLength + kFrameHeadersSize;
    const size_t size = header.dataLength - kFrameHeadersSize;
    fields.clear();
    for (size_t w = 8; w + 8 <= size; w += 4)
        if (std::memcmp(data + w, "\xFF\xFF\xFF\xFF\x00\x00\x00\x41", 8) == 0) {
            fields = {{data, w}, {data + w, size - w}};
            return true;
        }
    fields = {{data, size}};
    return true;
}

void BM_DecodeOnly(benchmark::State& state)
{
    SBench& b = Bench();
    const int frames = std::min(kPlayFrames, b.core.Movie().FrameCount());
    std::vector<std::vector<uint8_t>> chunks;
    for (int i = 1; i <= frames; ++i) {
        std::vector<uint8_t> chunk;
        if (!b.core.Movie().CopyFrame(i, chunk)) {
            state.SkipWithError("no frame");
            return;
        }
        chunks.push_back(std::move(chunk));
    }
    SRgbImage picture;
    std::vector<std::pair<const uint8_t*, size_t>> fields;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const std::vector<uint8_t>& chunk : chunks) {
            if (!SplitFields(chunk, fields)) {
                state.SkipWithError("no fields");
                return;
            }
            for (const auto& [field, size] : fields)
                if (!DecodeWaveletField(field, size, picture)) {
                    state.SkipWithError("decode failed");
                    return;
                }
            benchmark::DoNotOptimize(picture.pixels.data());
        }
        g_decodeRate = frames / Seconds(Clock::now() - start);
    }
}

void BM_PlaybackReal(benchmark::State& state)
{
    SBench& b = Bench();
    const int frames = std::min(kPlayFrames, b.core.Movie().FrameCount());
    for (auto _ : state) {
        const auto shown = Play(b, -1, frames);
        if (shown.size() < 2) {
            state.SkipWithError("nothing played");
            return;
        }
        CDateTime firstTime;
        int firstMs = 0;
        b.core.Movie().FrameTime(shown.front().first, firstTime, firstMs);
        double sum = 0, worst = 0;
        for (const auto& [frame, at] : shown) {
            CDateTime time;
            int ms = 0;
            b.core.Movie().FrameTime(frame, time, ms);
            const double expected = MillisecondsBetween(firstTime, firstMs, time, ms);
            const double actual = Seconds(at - shown.front().second) * 1000;
            const double error = std::fabs(actual - expected);
            sum += error;
            worst = std::max(worst, error);
        }
        g_realMeanError = sum / shown.size();
        g_realWorstError = worst;
        state.counters["shown"] = static_cast<double>(shown.size());
    }
}

BENCHMARK(BM_HistoryPass)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetFileOfThePass)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlaybackFull)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DecodeOnly)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlaybackReal)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    RegisterMainViewMessages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_rates.Print("history pass", "GetFile");
    std::printf("history pass: %.0f frames/s, first preview after %.1f ms\n", g_framesPerSecond, g_firstPreviewMs);
    std::printf("playback at Real: timing error mean %.2f ms, worst %.2f ms\n", g_realMeanError, g_realWorstError);
    if (g_decodeRate > 0)
        std::printf("playback at Full: %.1f frames/s, decode only: %.1f frames/s\n", g_fullRate, g_decodeRate);
    std::printf("history pass / GetFile ratio %.3f\n", g_rates.Ratio("history pass", "GetFile"));
    std::printf("playback / decode-only ratio %.3f\n", g_decodeRate > 0 ? g_fullRate / g_decodeRate : 0.0);
    // The simulated unit stops with it.
    g_bench.reset();
    benchmark::Shutdown();
    return 0;
}
