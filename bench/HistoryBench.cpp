// History download and playback, each against its anchor, legs in turns in
// one run: a 25 MB history pass (list, stream, parse, movie append;
// previews off) against the same list request and a GetFile of the same
// bytes, each as the client's processor time on all its threads (the
// simulated unit is a process of its own and gathers the file before
// anything is timed), with the time to the first preview; playback at
// "Full" (processor time on all threads per shown frame) against a plain
// loop that decodes the same frames' fields into one kept picture; and how
// far "Real" playback strays from the frames' own time stamps.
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
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kPassBytes = 25ull << 20;
constexpr int kPlayFrames = 250;
// A leg's processor time moves by a tenth and more from one round to the
// next on a shared machine: eight rounds of each, in turns.
constexpr int kRounds = 8;

double Seconds(Clock::duration took)
{
    return std::chrono::duration<double>(took).count();
}

// What a leg cost over its rounds.
struct SLeg {
    double cpu = 0;
    double wall = 0;
    int count = 0; // passes, files or frames
    void Add(double cpuSeconds, double wallSeconds, int n)
    {
        cpu += cpuSeconds;
        wall += wallSeconds;
        count += n;
    }
    double CpuEach() const { return count ? cpu / count : 0; }
};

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
    CMainViewHistory& history = core.History();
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
        SHistoryRequest request = history.Request();
        request.Unit = 0;
        request.Card = request.Channel = request.Camera = 1;
        request.Start = CDateTime(2024, 3, 1, 10, 0, 0);
        request.End = CDateTime(2024, 3, 1, 12, 0, 0);
        // Previews off: only the first frame is decoded.
        request.EveryXth = 1 << 30;
        history.KeepRequest(request, request.End);
        CCommandProcessor::SHistoryFile file;
        if (!processor.GetHistoryImageList(1, 1, 1, history.Request().Start, 0, history.RequestEndTime(), 0, 0, file))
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

// One pass into the movie: false when frames are missing.
bool Pass(SBench& b, SLeg& leg, double& firstPreviewMs)
{
    b.core.sawPreview = false;
    const double cpu = ProcessSeconds();
    const auto start = Clock::now();
    b.history.DownloadHistory(true);
    leg.Add(ProcessSeconds() - cpu, Seconds(Clock::now() - start), 1);
    firstPreviewMs = b.core.sawPreview ? Seconds(b.core.firstPreview - start) * 1000 : -1;
    return b.core.Movie().FrameCount() == static_cast<int>(b.images);
}

// The same list request and a GetFile of the same bytes into a kept buffer.
bool GetFileOfThePass(SBench& b, CBuildFile& buffer, SLeg& leg)
{
    const double cpu = ProcessSeconds();
    const auto start = Clock::now();
    CCommandProcessor::SHistoryFile file;
    const bool ok = b.processor.GetHistoryImageList(1, 1, 1, b.history.Request().Start, 0, b.history.RequestEndTime(),
                                                    0, 0, file) &&
                    b.processor.GetFile(file.fileName, buffer, nullptr, false, nullptr) &&
                    buffer.Length() == b.fileSize;
    leg.Add(ProcessSeconds() - cpu, Seconds(Clock::now() - start), 1);
    return ok;
}

// Plays the movie from frame 1 at the rate until count frames were shown,
// the interface thread waiting in its event loop as the program's does; the
// wall time of each shown frame, and the processor time of all threads.
std::vector<std::pair<int, Clock::time_point>> Play(SBench& b, int rate, int count, double& cpu)
{
    std::vector<std::pair<int, Clock::time_point>> shown;
    QEventLoop loop;
    b.messages->On(kMainViewDisplayImage, [&](WPARAM, LPARAM) {
        shown.emplace_back(b.core.Movie().CurrentFrame(), Clock::now());
        if (static_cast<int>(shown.size()) >= count)
            loop.quit();
        return LRESULT(0);
    });
    // A playback that ended by itself ends the wait too.
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, &loop, [&] {
        if (!b.history.IsPlaying())
            loop.quit();
    });
    ended.start(50);
    b.core.Movie().SetCurrentFrame(0);
    const double start = ProcessSeconds();
    b.history.OnMovieCommand(ID_MOVIE_PLAY, static_cast<WPARAM>(static_cast<intptr_t>(rate)), 0);
    loop.exec();
    cpu = ProcessSeconds() - start;
    b.core.StopWorkers();
    while (b.history.IsPlaying())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    b.core.ReapWorkers();
    b.messages->On(kMainViewDisplayImage, [](WPARAM, LPARAM) { return LRESULT(0); });
    return shown;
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

// The movie's first frames as chunks of their own.
std::vector<std::vector<uint8_t>> Chunks(SBench& b, int frames)
{
    std::vector<std::vector<uint8_t>> chunks;
    for (int i = 1; i <= frames; ++i)
        if (std::vector<uint8_t> chunk; b.core.Movie().CopyFrame(i, chunk))
            chunks.push_back(std::move(chunk));
    return chunks;
}

// The plain decode of the chunks' fields into one kept picture, called on
// this thread (the codec may take threads of its own for a large picture:
// all are counted): false when one does not decode.
bool DecodeOnly(const std::vector<std::vector<uint8_t>>& chunks, SLeg& leg)
{
    static SRgbImage picture;
    std::vector<std::pair<const uint8_t*, size_t>> fields;
    const double cpu = ProcessSeconds();
    const auto start = Clock::now();
    for (const std::vector<uint8_t>& chunk : chunks) {
        if (!SplitFields(chunk, fields))
            return false;
        for (const auto& [field, size] : fields)
            if (!DecodeWaveletField(field, size, picture))
                return false;
    }
    leg.Add(ProcessSeconds() - cpu, Seconds(Clock::now() - start), static_cast<int>(chunks.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    RegisterMainViewMessages();
    // Starting the unit gathers the file for the pass's request, which it
    // keeps for the same request again.
    SBench& b = Bench();
    if (b.fileSize == 0) {
        std::fprintf(stderr, "no history file\n");
        return 1;
    }
    CBuildFile buffer;
    double firstPreviewMs = 0;
    SLeg pass, getFile, warm;
    // A first pass and GetFile untimed: the link's and the buffers' first use.
    if (!Pass(b, warm, firstPreviewMs) || !GetFileOfThePass(b, buffer, warm)) {
        std::fprintf(stderr, "the history pass or its GetFile failed\n");
        return 1;
    }
    for (int round = 0; round < kRounds; ++round)
        if (!Pass(b, pass, firstPreviewMs) || !GetFileOfThePass(b, buffer, getFile)) {
            std::fprintf(stderr, "the history pass or its GetFile failed\n");
            return 1;
        }

    const int frames = std::min(kPlayFrames, b.core.Movie().FrameCount());
    const std::vector<std::vector<uint8_t>> chunks = Chunks(b, frames);
    SLeg full, decode;
    if (static_cast<int>(chunks.size()) != frames || !DecodeOnly(chunks, warm)) {
        std::fprintf(stderr, "the movie's frames do not decode\n");
        return 1;
    }
    // A first playback untimed too, as the decode's: its worker's and its
    // pictures' first use.
    {
        double cpu = 0;
        if (Play(b, 0, frames, cpu).size() < 2) {
            std::fprintf(stderr, "nothing played\n");
            return 1;
        }
    }
    for (int round = 0; round < kRounds; ++round) {
        double cpu = 0;
        const auto shown = Play(b, 0, frames, cpu);
        if (shown.size() < 2 || !DecodeOnly(chunks, decode)) {
            std::fprintf(stderr, "nothing played\n");
            return 1;
        }
        full.Add(cpu, Seconds(shown.back().second - shown.front().second), static_cast<int>(shown.size()));
    }

    double cpu = 0;
    const auto shown = Play(b, -1, frames, cpu);
    double meanError = 0, worstError = 0;
    if (shown.size() >= 2) {
        CDateTime firstTime;
        int firstMs = 0;
        b.core.Movie().FrameTime(shown.front().first, firstTime, firstMs);
        for (const auto& [frame, at] : shown) {
            CDateTime time;
            int ms = 0;
            b.core.Movie().FrameTime(frame, time, ms);
            const double expected = MillisecondsBetween(firstTime, firstMs, time, ms);
            const double error = std::fabs(Seconds(at - shown.front().second) * 1000 - expected);
            meanError += error / static_cast<double>(shown.size());
            worstError = std::max(worstError, error);
        }
    }

    const double megabytes = static_cast<double>(b.fileSize) / 1e6;
    std::printf("history pass of %.1f MB, %u frames: %.1f ms processor time, %.1f ms wall (%.0f MB/s); first preview "
                "after %.1f ms\n",
                megabytes, b.images, pass.CpuEach() * 1e3, pass.wall / pass.count * 1e3,
                megabytes * pass.count / pass.wall, firstPreviewMs);
    std::printf("GetFile of the same bytes (with the list request): %.1f ms processor time, %.1f ms wall (%.0f MB/s)\n",
                getFile.CpuEach() * 1e3, getFile.wall / getFile.count * 1e3, megabytes * getFile.count / getFile.wall);
    std::printf(
        "playback at Full: %.3f ms processor time a shown frame (%.0f frames/s); decode only: %.3f ms a frame\n",
        full.CpuEach() * 1e3, full.count / full.wall, decode.CpuEach() * 1e3);
    std::printf("playback at Real: timing error mean %.2f ms, worst %.2f ms\n", meanError, worstError);
    std::printf("history pass / GetFile CPU ratio %.3f\n", pass.cpu > 0 ? getFile.CpuEach() / pass.CpuEach() : 0.0);
    std::printf("playback / decode-only CPU ratio %.3f\n", full.cpu > 0 ? decode.CpuEach() / full.CpuEach() : 0.0);
    // The simulated unit stops with it.
    g_bench.reset();
    return 0;
}
