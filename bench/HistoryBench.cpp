// History download and playback, each against its anchor, legs in turns in
// one run: a 25 MB history pass as the program makes it (list, stream,
// parse, movie append, every frame previewed as the default step has it)
// against a minimal client of the same stream (the same list request, the
// same blocks and acknowledgements on a plain blocking socket, each frame
// decoded as it becomes whole, the bytes written to a file a megabyte at a
// time as the movie keeps them), each as the client's processor time on all
// its threads (the simulated unit is a process of its own and gathers the
// file before anything is timed), with the time to the first preview;
// playback at "Full" as the view shows it (the playback worker's decode, the
// composition into the view's cell and the image window's paint on this
// thread), processor time on all threads per shown frame, against a plain
// loop that decodes the same frames' fields into one kept picture; and how
// far "Real" playback strays from the frames' own time stamps. A round runs
// a leg and its anchor, in the order mirrored from the round before, so
// that a drift of the machine's speed falls on both alike; each ratio is the
// median of the rounds' own.
#include "BenchSupport.h"
#include "framework/CommandIds.h"
#include "framework/WindowMessage.h"
#include "codec/MWHeader.h"
#include "platform/TcpSocket.h"
#include "protocol/BuildFile.h"
#include "protocol/FieldWriter.h"
#include "protocol/CommandProcessor.h"
#include "protocol/FrameTiming.h"
#include "codec/BitmapHeaders.h"
#include "codec/WaveletFrame.h"
#include "support/FakeUnitDirectory.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"
#include "viewcore/image/PlacedPicturePaint.h"
#include "viewcore/movie/HistoryChunkCutter.h"
#include "viewcore/movie/HistoryRequest.h"
#include "viewcore/workers/DeferredCell.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewHistory.h"
#include "viewcore/workers/FakeViewFrame.h"
#include "viewcore/workers/MainViewMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kPassBytes = 25ull << 20;
constexpr int kPlayFrames = 250;
// The movie writes the frames it takes a megabyte at a time.
constexpr size_t kWriteSize = 1u << 20;
// A leg's processor time moves by a tenth and more from one round to the
// next on a shared machine: eight rounds of each, in turns.
constexpr int kRounds = 8;
// A pass that decodes every frame takes seconds: four of each.
constexpr int kPassRounds = 4;

double Seconds(Clock::duration took)
{
    return std::chrono::duration<double>(took).count();
}

// What a leg cost over its rounds, and in each.
struct SLeg {
    double cpu = 0;
    double wall = 0;
    int count = 0;              // passes, files or frames
    std::vector<double> rounds; // processor time a pass, file or frame
    void Add(double cpuSeconds, double wallSeconds, int n)
    {
        cpu += cpuSeconds;
        wall += wallSeconds;
        count += n;
        rounds.push_back(n > 0 ? cpuSeconds / n : 0);
    }
    double CpuEach() const { return count ? cpu / count : 0; }
};

// The anchor's processor time an item over the leg's in each round.
std::vector<double> RoundRatios(const SLeg& anchor, const SLeg& leg)
{
    std::vector<double> ratios;
    for (size_t r = 0; r < anchor.rounds.size() && r < leg.rounds.size(); ++r)
        ratios.push_back(leg.rounds[r] > 0 ? anchor.rounds[r] / leg.rounds[r] : 0);
    return ratios;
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
    CMainViewHistory& history = core.History();
    std::string fileName;
    uint64_t fileSize = 0;
    unsigned images = 0;
    // The minimal client's connection to the same unit.
    int minimal = -1;

    ~SBench()
    {
        if (minimal >= 0)
            ::close(minimal);
    }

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
        if (minimal >= 0)
            ::close(minimal);
        minimal = MinimalLogOn(0x7F000002, sim.Port(), "username", "quibbler");
        if (minimal < 0 || !processor.Connect(false, false, false, nullptr))
            return false;
        history.SetProcessorSource([this](int) { return &processor; });
        // The pause after each preview only waits: it costs no processor
        // time, and would make a pass last minutes.
        history.SetPreviewPause(0);
        SHistoryRequest request = history.Request();
        request.Unit = 0;
        request.Card = request.Channel = request.Camera = 1;
        request.Start = CDateTime(2024, 3, 1, 10, 0, 0);
        request.End = CDateTime(2024, 3, 1, 12, 0, 0);
        // Every frame previewed, as the request form's default step has it.
        request.EveryXth = 1;
        history.KeepRequest(request, request.End);
        // The view's image area, which the previews and playback compose into.
        core.Picture().SetImageArea(SEdges{0, 0, 1024, 768});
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

// The fields of a frame chunk: the data behind the chunk header and its
// bitmap headers, split at the second field's mark.
bool SplitFields(const uint8_t* chunk, size_t length, std::vector<std::pair<const uint8_t*, size_t>>& fields)
{
    SMWHeader header;
    const int headerLength = ReadMWHeader(chunk, static_cast<int>(length), &header);
    if (headerLength == 0 || header.dataLength < kFrameHeadersSize || header.dataLength > length - size_t(headerLength))
        return false;
    const uint8_t* data = chunk + headerLength + kFrameHeadersSize;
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

// The plain decode of a chunk's fields into one kept picture, on this
// thread (the codec may take threads of its own for a large picture: all
// are counted).
bool DecodeChunk(const uint8_t* chunk, size_t length, SRgbImage& picture,
                 std::vector<std::pair<const uint8_t*, size_t>>& fields)
{
    if (!SplitFields(chunk, length, fields))
        return false;
    for (const auto& [field, size] : fields)
        if (!DecodeWaveletField(field, size, picture))
            return false;
    return true;
}

// The minimal client's kept state: its reads, the file's bytes, the decoded
// picture and the file the bytes are written to.
struct SMinimalPass {
    SMinimalReader reader;
    std::vector<uint8_t> file;
    SRgbImage picture;
    std::vector<std::pair<const uint8_t*, size_t>> fields;
    int kept = -1;

    ~SMinimalPass()
    {
        if (kept >= 0)
            ::close(kept);
    }
};

// The pass's list request by hand, its replies read to the one that names
// the file: false when the unit did not answer it.
bool MinimalList(SBench& b, SMinimalReader& reader)
{
    const SHistoryRequest& r = b.history.Request();
    std::vector<uint8_t> request = {0x7A};
    CFieldWriter writer(request);
    for (const int part : {1, r.Card, r.Channel, r.Camera})
        writer.WriteBcd(4, static_cast<uint64_t>(part));
    writer.WriteDateTimeHundredths(r.Start, 0);
    writer.WriteDateTimeHundredths(b.history.RequestEndTime(), 0);
    writer.WriteBcd(8, static_cast<uint64_t>(RequestInterval(r)));
    writer.WriteBcd(6, 25);
    const std::vector<uint8_t> frame = KVFrame(request);
    if (::send(b.minimal, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
        return false;
    for (;;) {
        for (size_t total; (total = reader.WholeFrame()) != 0; reader.begin += total) {
            const uint8_t* payload = reader.Front() + 8;
            if (total == SIZE_MAX || total < 10 || payload[0] != 0x7A)
                return false;
            // Status 8 tells the images found so far.
            if (payload[1] != 8) {
                reader.begin += total;
                return payload[1] == 0;
            }
        }
        if (!reader.Read(b.minimal))
            return false;
    }
}

// The minimal client's pass: the list, then the stream, every chunk decoded
// once it is whole, the bytes written behind each other.
bool MinimalPass(SBench& b, SMinimalPass& m, SLeg& leg)
{
    const double cpu = ProcessSeconds();
    const auto start = Clock::now();
    size_t cut = 0, written = 0;
    unsigned frames = 0;
    const auto taken = [&](size_t size, bool last) {
        // The chunks that are whole, each header read once enough of what
        // follows it arrived.
        while (size > cut + (last ? 0 : CHistoryChunkCutter::kMargin)) {
            SMWHeader header;
            const size_t available = size - cut;
            if (ReadMWHeader(m.file.data() + cut, static_cast<int>(std::min<size_t>(available, kMWHeaderMaxLength)),
                             &header) == 0) {
                if (!last && available < size_t(kMWHeaderMaxLength))
                    break;
                return false;
            }
            if (header.link <= cut || size < header.link) {
                if (last)
                    return false;
                break;
            }
            if (!DecodeChunk(m.file.data() + cut, header.headerLength + header.dataLength, m.picture, m.fields))
                return false;
            cut = static_cast<size_t>(header.link);
            ++frames;
        }
        while (size - written >= kWriteSize || (last && size > written)) {
            const size_t length = std::min(size - written, kWriteSize);
            if (::pwrite(m.kept, m.file.data() + written, length, static_cast<off_t>(written)) != ssize_t(length))
                return false;
            written += length;
        }
        return true;
    };
    const bool ok = MinimalList(b, m.reader) &&
                    MinimalGetFile(b.minimal, b.fileName, m.file, m.reader, taken) == b.fileSize &&
                    frames == b.images && ::ftruncate(m.kept, static_cast<off_t>(written)) == 0;
    leg.Add(ProcessSeconds() - cpu, Seconds(Clock::now() - start), 1);
    return ok;
}

// What the main view does with each frame shown: draws its single cell
// straight into the window's backing store, which shows the composite whole,
// as its widget does; otherwise (the first frame) composes it into its cell
// of the composite, then paints the window's changed part (black where the
// composite leaves the window uncovered, the composite at 100 %).
void ShowAsTheView(SBench& b, QImage& window)
{
    SCompositionResult result;
    {
        const CMainViewPicture::CHold hold(b.core.Picture());
        if (!hold)
            return;
        // A single cell the window shows whole is drawn straight into it.
        const ImagingImage* shown = b.core.Picture().Composite();
        result = b.core.ComposeImage(hold, true, shown && QSize(shown->Width(), shown->Height()) == window.size());
        if (result.deferred) {
            CDeferredCell cell(b.core.Picture(), hold);
            QPainter painter(&window);
            result.painted = DrawDeferredCellInPlace(painter, window.rect(), cell);
        }
    }
    const ImagingImage* image = b.core.Picture().Composite();
    if (!result.composed || result.painted || !image)
        return;
    const QImage& picture = image->Picture();
    if (window.size() != picture.size())
        window = QImage(picture.size(), QImage::Format_RGB32);
    // A pixel more on each side, as the window asks for its update.
    const QRect update = result.attachImage || result.placeWindows
                             ? window.rect()
                             : result.changed.adjusted(-1, -1, 1, 1).intersected(window.rect());
    // The window has the composite's size.
    const QRect placed = window.rect();
    QPainter painter(&window);
    painter.setClipRect(update);
    PaintPlacedPicture(painter, window.rect(), QRectF(placed), picture);
}

// Plays the movie from frame 1 at the rate until count frames were shown,
// the interface thread waiting in its event loop and showing each frame as
// the program's does; the wall time of each shown frame, and the processor
// time of all threads.
std::vector<std::pair<int, Clock::time_point>> Play(SBench& b, int rate, int count, double& cpu)
{
    std::vector<std::pair<int, Clock::time_point>> shown;
    QEventLoop loop;
    QImage window;
    b.messages->On(kMainViewDisplayImage, [&](WPARAM, LPARAM) {
        ShowAsTheView(b, window);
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

// The movie's first frames as chunks of their own.
std::vector<std::vector<uint8_t>> Chunks(SBench& b, int frames)
{
    std::vector<std::vector<uint8_t>> chunks;
    for (int i = 1; i <= frames; ++i)
        if (std::vector<uint8_t> chunk; b.core.Movie().CopyFrame(i, chunk))
            chunks.push_back(std::move(chunk));
    return chunks;
}

// The plain decode of the chunks' fields into one kept picture: false when
// one does not decode.
bool DecodeOnly(const std::vector<std::vector<uint8_t>>& chunks, SLeg& leg)
{
    static SRgbImage picture;
    std::vector<std::pair<const uint8_t*, size_t>> fields;
    const double cpu = ProcessSeconds();
    const auto start = Clock::now();
    for (const std::vector<uint8_t>& chunk : chunks)
        if (!DecodeChunk(chunk.data(), chunk.size(), picture, fields))
            return false;
    leg.Add(ProcessSeconds() - cpu, Seconds(Clock::now() - start), static_cast<int>(chunks.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The image window's paint draws with Qt's raster painter.
    QGuiApplication application(argc, argv);
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    RegisterMainViewMessages();
    // Starting the unit gathers the file for the pass's request, which it
    // keeps for the same request again.
    SBench& b = Bench();
    if (b.fileSize == 0) {
        std::fprintf(stderr, "no history file\n");
        return 1;
    }
    SMinimalPass minimal;
    minimal.file.resize(b.fileSize);
    minimal.kept = ::open(b.home.File("minimal.bin").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    double firstPreviewMs = 0;
    SLeg pass, plain, warm;
    // A first pass of each untimed: the link's and the buffers' first use.
    if (minimal.kept < 0 || !Pass(b, warm, firstPreviewMs) || !MinimalPass(b, minimal, warm)) {
        std::fprintf(stderr, "the history pass or the minimal client's failed\n");
        return 1;
    }
    for (int round = 0; round < kPassRounds; ++round) {
        const bool ok = round % 2 == 0 ? Pass(b, pass, firstPreviewMs) && MinimalPass(b, minimal, plain)
                                       : MinimalPass(b, minimal, plain) && Pass(b, pass, firstPreviewMs);
        if (!ok) {
            std::fprintf(stderr, "the history pass or the minimal client's failed\n");
            return 1;
        }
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
        const bool decodeFirst = round % 2 == 1;
        if (decodeFirst && !DecodeOnly(chunks, decode)) {
            std::fprintf(stderr, "the movie's frames do not decode\n");
            return 1;
        }
        const auto shown = Play(b, 0, frames, cpu);
        if (shown.size() < 2 || (!decodeFirst && !DecodeOnly(chunks, decode))) {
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
    std::printf("minimal client of the same stream: %.1f ms processor time, %.1f ms wall (%.0f MB/s)\n",
                plain.CpuEach() * 1e3, plain.wall / plain.count * 1e3, megabytes * plain.count / plain.wall);
    std::printf("playback at Full, composed and painted: %.3f ms processor time a shown frame (%.0f frames/s); decode "
                "only: %.3f ms a frame\n",
                full.CpuEach() * 1e3, full.count / full.wall, decode.CpuEach() * 1e3);
    std::printf("playback at Real: timing error mean %.2f ms, worst %.2f ms\n", meanError, worstError);
    const std::vector<double> passRatios = RoundRatios(plain, pass);
    const std::vector<double> playRatios = RoundRatios(decode, full);
    std::printf("history pass / minimal client CPU ratio %.3f (%s)\n", Median(passRatios),
                Spread(passRatios, 3).c_str());
    std::printf("playback / decode-only CPU ratio %.3f (%s)\n", Median(playRatios), Spread(playRatios, 3).c_str());
    // The simulated unit stops with it.
    g_bench.reset();
    return 0;
}
