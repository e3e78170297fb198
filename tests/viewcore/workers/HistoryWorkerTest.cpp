// The history worker against the simulated unit: passes cut at the download
// size, previews, Stop, the "no images" box, one worker at a time, and the
// downloaded movie written and read back.
#include "FakeViewFrame.h"

#include "framework/CommandIds.h"
#include "platform/AppLog.h"
#include "platform/Tick.h"
#include "platform/TumbixLog.h"
#include "protocol/UnitFixture.h"
#include "support/FileFaults.h"
#include "support/LogTexts.h"
#include "support/NoiseJpeg.h"
#include "support_gui/WaitUntil.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewHistory.h"
#include "viewcore/workers/MainViewMessages.h"

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {

// A view core that keeps every "Frame Status" text it was given.
class CStatusCore : public CMainViewCore {
public:
    using CMainViewCore::CMainViewCore;

    std::vector<std::string> Texts()
    {
        std::lock_guard hold(m_lock);
        return m_texts;
    }

protected:
    void OnFrameStatusChanged() override
    {
        std::lock_guard hold(m_lock);
        m_texts.push_back(FrameStatusText());
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

const char* kImages = R"("historyImages": {"start": "2024-03-01 10:00:00", "count": 12, "spacingMs": 40,
                          "width": 32, "height": 24, "fields": 2)";

class HistoryWorker : public UnitFixture {
protected:
    HistoryWorker()
    {
        RegisterMainViewMessages();
        m_messages->On(kMainViewDisplayImage, [this](WPARAM kind, LPARAM) {
            std::lock_guard hold(m_lock);
            m_shown.emplace_back(kind, m_core.Movie().CurrentFrame());
            return LRESULT(0);
        });
        m_history.SetProcessorSource([this](int unit) { return unit == 0 ? &m_processor : nullptr; });
        m_history.SetMessageBox([this](const std::string& text, const std::string& caption) {
            std::lock_guard hold(m_lock);
            m_boxes.push_back(caption + ": " + text);
        });
        m_history.SetPreviewPause(0);
    }

    void StartImages(const std::string& extra = "", std::vector<std::string> args = {})
    {
        StartUnit(std::string(kImages) + extra + R"(}, "versions": {"7A": 3, "41": 2})", std::move(args));
    }

    SHistoryRequest Request(int everyXth = 1, int fromSecond = 0, int toSecond = 59)
    {
        SHistoryRequest request;
        request.Start = CDateTime(2024, 3, 1, 10, 0, fromSecond);
        request.End = CDateTime(2024, 3, 1, 10, 0, toSecond);
        request.Unit = 0;
        request.Card = request.Channel = request.Camera = 1;
        request.TrackKind = 1;
        request.EveryXth = everyXth;
        return request;
    }

    bool Finished()
    {
        return WaitUntil([this] { return !m_core.IsWorkerRunning(EViewWorker::History); }, 20000);
    }

    std::vector<int> Previews()
    {
        std::lock_guard hold(m_lock);
        std::vector<int> frames;
        for (const auto& [kind, frame] : m_shown)
            if (kind == kDisplayHistoryPreview)
                frames.push_back(frame);
        return frames;
    }

    // The movie's frame times, as milliseconds after 10:00:00.
    std::vector<int> FrameTimes()
    {
        std::vector<int> times;
        for (int i = 1; i <= m_core.Movie().FrameCount(); ++i) {
            CDateTime time;
            int milliseconds = 0;
            m_core.Movie().FrameTime(i, time, milliseconds);
            times.push_back(time.GetSecond() * 1000 + milliseconds);
        }
        return times;
    }

    QObject m_window;
    CMessageMap* m_messages = new CMessageMap(&m_window);
    std::unique_ptr<CFakeViewFrame> m_frameOwner = std::make_unique<CFakeViewFrame>();
    CFakeViewFrame& m_frame = *m_frameOwner;
    CStatusCore m_core{&m_window, std::move(m_frameOwner)};
    CMainViewHistory& m_history = m_core.History();
    std::mutex m_lock;
    std::vector<std::pair<WPARAM, int>> m_shown;
    std::vector<std::string> m_boxes;
};

// Writes the view's movie to path and reads the file back into read.
::testing::AssertionResult WrittenAndReadBack(CMainViewMovie& movie, const std::string& path, CMWFBuildFile& read)
{
    if (!movie.Write(path))
        return ::testing::AssertionFailure() << "the movie was not written to " << path;
    std::array<CTransactionList, 3> lists;
    CStringTable2 table;
    if (!read.ReadFile(path, lists[0], lists[1], lists[2], table, nullptr))
        return ::testing::AssertionFailure() << path << " was not read back";
    return ::testing::AssertionSuccess();
}

std::vector<int> WorkerSpaced(int count, int spacing)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i * spacing);
    return values;
}

TEST_F(HistoryWorker, PassesCutAtTheDownloadSizeGoOnFromTheRestartTime)
{
    // A few frames a file.
    StartImages(R"(, "limitBytes": 2000)");
    ASSERT_TRUE(m_history.StartRequest(Request(5)));
    ASSERT_TRUE(Finished());

    const std::vector<int> times = FrameTimes();
    // Every frame once, in order: each follow-up began 10 ms after the
    // last frame of the pass before.
    EXPECT_EQ(times, WorkerSpaced(12, 40));
    // Each pass ends with the count, with three dots while more follow.
    const std::vector<std::string> texts = m_core.Texts();
    std::vector<int> passEnds;
    for (size_t i = 1; i < texts.size(); ++i)
        if (texts[i] == texts[i - 1]) {
            int f = 0, n = 0;
            char more[4] = {};
            ASSERT_GE(std::sscanf(texts[i].c_str(), "Frame %d of %d%3s", &f, &n, more), 2) << texts[i];
            EXPECT_EQ(f, n);
            EXPECT_EQ(std::string(more), f == 12 ? "" : "...") << texts[i];
            passEnds.push_back(f);
        }
    ASSERT_GE(passEnds.size(), 2u);
    EXPECT_EQ(passEnds.back(), 12);
    // (The unit's frame log may trail its replies a little.)
    ASSERT_TRUE(WaitUntil([&] { return Requests("7A").size() == passEnds.size(); })) << Requests("7A").size();
    // Each follow-up asks from 10 ms after the last frame of the pass before
    // (frame n at (n - 1) x 40 ms), in hundredths.
    for (size_t pass = 1; pass < passEnds.size(); ++pass) {
        char start[32];
        std::snprintf(start, sizeof start, "20240301100000%02d", ((passEnds[pass - 1] - 1) * 40 + 10) / 10);
        EXPECT_NE(RequestBytes("7A", pass).find(start), std::string::npos) << RequestBytes("7A", pass);
    }
    // Every fifth frame was previewed, counting from the first.
    EXPECT_EQ(Previews(), (std::vector<int>{1, 6, 11}));
    EXPECT_TRUE(m_boxes.empty());
    std::lock_guard hold(m_frame.lock);
    ASSERT_FALSE(m_frame.movieStates.empty());
    EXPECT_EQ(m_frame.movieStates.back(), std::make_pair(true, true));
}

TEST_F(HistoryWorker, JpegRecordsArePreviewed)
{
    const std::string jpeg = m_home.File("frame.jpg");
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QString::fromStdString(jpeg), "JPEG"));
    StartImages(R"(, "jpegFile": ")" + jpeg + "\"");
    ASSERT_TRUE(m_history.StartRequest(Request(1)));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_core.Movie().FrameCount(), 12);
    EXPECT_EQ(Previews(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const CMainViewPicture::CHold hold(m_core.Picture());
    ASSERT_TRUE(m_core.Picture().First(hold).Image());
    EXPECT_EQ(m_core.Picture().First(hold).Image()->Width(), 40);
}

TEST_F(HistoryWorker, NoImagesBoxOnlyForPlainRequests)
{
    StartImages();
    // An interval before the first image.
    SHistoryRequest before = Request();
    before.Start = before.End = CDateTime(2024, 3, 1, 9, 0, 0);
    m_history.KeepRequest(before, before.End);
    for (bool report : {true, false}) {
        m_history.DownloadHistory(report);
        EXPECT_EQ(m_core.FrameStatusText(), "No Images");
        EXPECT_EQ(m_core.Movie().FrameCount(), 0);
    }
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"No Images: No images exist for the requested time frame."}));
    EXPECT_TRUE(Previews().empty());
}

// A unit killed while it sends the file: the frames that arrived stay and
// are called partial, and the operator is told which unit failed and how
// far the download got.
TEST_F(HistoryWorker, AUnitKilledMidStreamLeavesAPartialMovieAndSaysSo)
{
    // The unit sends three small blocks and then nothing more.
    StartUnit(std::string(kImages) + R"(}, "versions": {"7A": 3, "41": 2}, "blockSize": 1000, "streamStallAfter": 3)");
    const std::string unit = "Unit 1 (127.0.0.2:" + std::to_string(m_sim.Port()) + ")";
    ASSERT_TRUE(m_history.StartRequest(Request()));
    // The movie answers under its own lock while the worker appends.
    ASSERT_TRUE(WaitUntil([this] { return m_core.Movie().FrameCount() >= 1; }, 10000));
    m_sim.Kill();
    ASSERT_TRUE(Finished());
    const int kept = m_core.Movie().FrameCount();
    ASSERT_GE(kept, 1);
    ASSERT_LT(kept, 12);
    EXPECT_EQ(m_core.FrameStatusText(), "Frame " + std::to_string(kept) + " of 12 (partial: the download failed)");
    CDateTime time;
    int milliseconds = 0;
    m_core.Movie().FrameTime(kept, time, milliseconds);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{
                           "Download Failed: The history download from " + unit + " failed after " +
                           std::to_string(kept) + " of 12 images (the last of " + time.Format("%d/%m/%Y %H:%M:%S") +
                           "). The images that arrived can be viewed: the movie is partial. " + unit +
                           " closed the link during the transfer of /history/request.kvh "
                           "(command 0x41)."}));
    // What arrived can be viewed.
    EXPECT_TRUE(m_history.ShowFrame(kept));
}

// A unit that is gone before it sends anything: the download failed, which
// is not an interval without images.
TEST_F(HistoryWorker, AUnitDeadBeforeTheListIsAFailureNotAnEmptyInterval)
{
    StartImages();
    const std::string unit = "Unit 1 (127.0.0.2:" + std::to_string(m_sim.Port()) + ")";
    m_sim.Kill();
    m_history.KeepRequest(Request(), Request().End);
    for (bool report : {true, false}) {
        m_history.DownloadHistory(report);
        EXPECT_EQ(m_core.FrameStatusText(), "Download Failed");
        EXPECT_EQ(m_core.Movie().FrameCount(), 0);
    }
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Download Failed: The history download from " + unit +
                                                 " failed before any image arrived. " + unit +
                                                 " closed its link before it answered command 0x7A."}));
}

// A file size no download can take: the box tells the unit's part.
TEST_F(HistoryWorker, AFileSizeTheClientCannotTakeIsToldInTheFailureBox)
{
    const struct {
        const char* fault;
        const char* told;
    } cases[] = {
        {"announce-size=garbled",
         " named its history file with a file size that is not a decimal number; the file was not fetched."},
        {"announce-size=3000000000", " announced /history/request.kvh with 3000000000 bytes, more than a download "
                                     "can hold (2147483647); the file was not fetched."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        StartImages("", {"--fault", c.fault});
        const std::string unit = "Unit 1 (127.0.0.2:" + std::to_string(m_sim.Port()) + ")";
        m_boxes.clear();
        m_history.KeepRequest(Request(), Request().End);
        m_history.DownloadHistory(true);
        EXPECT_EQ(m_core.FrameStatusText(), "Download Failed");
        EXPECT_EQ(m_core.Movie().FrameCount(), 0);
        EXPECT_EQ(m_boxes, (std::vector<std::string>{"Download Failed: The history download from " + unit +
                                                     " failed before any image arrived. " + unit + c.told}));
        m_processor.Disconnect();
        m_sim.Stop();
    }
}

// A history download of 61 JPEG records of noise, width x height each,
// into a temporary folder with room for about share of them: the
// download ends as a cut one does, with the frames kept whole, each one
// shown again, and the box, the status line and the log tell how many were
// kept and why.
class HistoryFullFolder : public HistoryWorker {
protected:
    void DownloadIntoAFullFolder(int width, int height, double share, bool beyondOneWrite)
    {
        const std::string jpeg = m_home.File("noise.jpg");
        ASSERT_TRUE(WriteNoiseJpeg(jpeg, width, height, 7));
        const auto movieBytes = static_cast<double>(std::filesystem::file_size(jpeg) * 61);
        // The movie goes to its file a megabyte at a time: beyond one such
        // write the folder fills during the download, else at its end.
        ASSERT_EQ(movieBytes > 1.2 * (1 << 20), beyondOneWrite) << movieBytes;
        StartImages(R"(, "count": 61, "jpegFile": ")" + jpeg + "\"");
        const std::string unit = "Unit 1 (127.0.0.2:" + std::to_string(m_sim.Port()) + ")";
        CTumbixLog log(m_home.File("kelmview.log"));
        ASSERT_TRUE(log.Open());
        InstallAppLog(&log);
        const std::string folder = m_home.File("tmp");
        std::string cause;
        {
            const FullTemporaryFolder full(folder, static_cast<size_t>(movieBytes * share));
            cause = "the movie's temporary folder " + folder + " took no more (" + full.Cause() + ")";
            ASSERT_TRUE(m_history.StartRequest(Request()));
            ASSERT_TRUE(Finished());
        }
        InstallAppLog(nullptr);
        log.Close();

        CMainViewMovie& movie = m_core.Movie();
        const int kept = movie.FrameCount();
        ASSERT_GT(kept, 0);
        ASSERT_LT(kept, 61);
        const std::string counts = std::to_string(kept) + " of 61 images";
        EXPECT_EQ(m_core.FrameStatusText(),
                  "Frame " + std::to_string(kept) + " of 61 (partial: the temporary folder is full)");
        EXPECT_EQ(m_boxes,
                  (std::vector<std::string>{"Download Failed: The history download from " + unit + " stopped after " +
                                            counts + ": " + cause + ". The " + std::to_string(kept) +
                                            " images kept can be viewed: the movie is partial."}));
        const std::vector<std::string> lines = LogTexts(log.Path());
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            unit + ": the history download stopped after " + counts + ": " + cause),
                  lines.end());
        // Every frame kept is whole: it decodes and is shown, in order, and
        // the movie saves and reads back with them all.
        for (int n = 1; n <= kept; ++n) {
            EXPECT_TRUE(m_history.ShowFrame(n)) << n;
            CDateTime time;
            int milliseconds = 0;
            movie.FrameTime(n, time, milliseconds);
            EXPECT_EQ(time.GetSecond() * 1000 + milliseconds, (n - 1) * 40) << n;
        }
        EXPECT_EQ(movie.FrameCount(), kept);
        CMWFBuildFile read;
        ASSERT_TRUE(WrittenAndReadBack(movie, m_home.File("kept.mwf"), read));
        EXPECT_EQ(read.GetFrameCount(), kept);
    }
};

TEST_F(HistoryFullFolder, FillingDuringTheDownloadEndsItAsPartialAndSaysWhy)
{
    DownloadIntoAFullFolder(200, 150, 0.6, true);
}

TEST_F(HistoryFullFolder, FillingWithTheLastFramesHeldBackEndsItAsPartialAndSaysWhy)
{
    DownloadIntoAFullFolder(80, 60, 0.5, false);
}

// What a unit breaks ended the download without a reason, or not at all:
// blocks paced under the read time-out kept it for as long as the unit sent
// them; a repeated block number and a list reply that cannot be read failed
// with nothing said. Empty blocks end it at the first, single bytes once the
// stream falls below its rate, and the box and the log name the unit, the
// file or command, and the cause.
TEST_F(HistoryWorker, WhatTheUnitBreaksEndsTheDownloadNamedInTheBoxAndTheLog)
{
    const std::string rate = " s, less than the 1024 bytes a second a transfer must keep; the transfer was stopped.";
    const struct {
        const char* unit;
        std::vector<std::string> faults;
        std::string told; // after the unit's name; for the rate, its start
    } cases[] = {
        {"",
         {"--fault", "empty-blocks", "--fault", "block-pace=200"},
         " sent an empty block (block 1) before the end of /history/request.kvh (command 0x41); the transfer was "
         "stopped."},
        {R"(, "blockSize": 1)", {"--fault", "block-pace=100"}, " sent "},
        {R"(, "blockSize": 100)",
         {"--fault", "repeat-block=3"},
         " sent block 2 of /history/request.kvh (command 0x41) where block 3 was due; the transfer was stopped."},
        {R"(, "rawReplies": {"7A": ["7A00FFFF"]})", {}, " sent a reply to command 0x7A that could not be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        StartUnit(std::string(kImages) + R"(}, "versions": {"7A": 3, "41": 2})" + c.unit, c.faults);
        const std::string unit = "Unit 1 (127.0.0.2:" + std::to_string(m_sim.Port()) + ")";
        CTumbixLog log(m_home.File("kelmview.log"));
        ASSERT_TRUE(log.Open());
        InstallAppLog(&log);
        m_boxes.clear();
        m_history.KeepRequest(Request(), Request().End);
        const uint32_t start = GetTickCount();
        m_history.DownloadHistory(true);
        EXPECT_LT(TicksSince(start), 3000u);
        InstallAppLog(nullptr);
        log.Close();
        EXPECT_TRUE(m_core.FrameStatusText().find("ailed") != std::string::npos) << m_core.FrameStatusText();
        ASSERT_EQ(m_boxes.size(), 1u);
        const std::string& box = m_boxes[0];
        EXPECT_TRUE(box.starts_with("Download Failed: The history download from " + unit + " failed ")) << box;
        if (c.told == " sent ") {
            EXPECT_NE(box.find(". " + unit + " sent "), std::string::npos) << box;
            EXPECT_TRUE(box.ends_with(rate)) << box;
        } else {
            EXPECT_TRUE(box.ends_with(". " + unit + c.told)) << box;
        }
        // The log tells it after the unit, with the same cause.
        const std::vector<std::string> lines = LogTexts(log.Path());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with(unit + ": the history download failed ")) << lines[0];
        const size_t cause = box.find(". " + unit + " sent ");
        ASSERT_NE(cause, std::string::npos) << box;
        EXPECT_TRUE(lines[0].ends_with(box.substr(cause))) << lines[0];
        std::remove(log.Path().c_str());
        m_processor.Disconnect();
        m_sim.Stop();
    }
}

TEST_F(HistoryWorker, StopKeepsTheFramesAndASecondRequestWaits)
{
    // The unit stops sending after three small blocks.
    StartImages(R"(, "count": 40)", {});
    m_sim.Stop();
    StartUnit(std::string(kImages) + R"(}, "versions": {"7A": 3, "41": 2}, "blockSize": 1000, "streamStallAfter": 4)");
    ASSERT_TRUE(m_history.StartRequest(Request()));
    EXPECT_FALSE(m_history.StartRequest(Request(5))) << "one worker, one movie";
    EXPECT_EQ(m_history.Request().EveryXth, 1);
    // The movie is the worker's until it ends; the status line is shared.
    ASSERT_TRUE(WaitUntil([this] { return m_core.FrameStatusText().rfind("Frame ", 0) == 0; }, 10000));
    m_core.StopWorkers();
    ASSERT_TRUE(Finished());
    const int kept = m_core.Movie().FrameCount();
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, 12);
    EXPECT_EQ(m_core.FrameStatusText(), "Frame " + std::to_string(kept) + " of " + std::to_string(kept));
}

TEST_F(HistoryWorker, DownloadedMovieWrittenAndReadBackFrameForFrame)
{
    StartImages();
    ASSERT_TRUE(m_history.StartRequest(Request(4)));
    ASSERT_TRUE(Finished());
    CMainViewMovie& movie = m_core.Movie();
    ASSERT_EQ(movie.FrameCount(), 12);
    CMWFBuildFile read;
    ASSERT_TRUE(WrittenAndReadBack(movie, m_home.File("history.mwf"), read));
    ASSERT_EQ(read.GetFrameCount(), 12);
    for (int i = 1; i <= 12; ++i) {
        std::vector<uint8_t> original;
        ASSERT_TRUE(movie.CopyFrame(i, original));
        const uint8_t* again = read.GetFrame(i);
        ASSERT_TRUE(again);
        EXPECT_EQ(std::vector<uint8_t>(again, again + read.GetFrameLength(i)), original) << i;
    }
    // And each decodes as it did.
    SMWHeader header;
    EXPECT_TRUE(m_history.DecodeHistoryImage(header, read.GetFrame(12), read.GetFrameLength(12)));
    EXPECT_EQ(header.milliseconds, 440 % 1000);
}

} // namespace

namespace {

TEST_F(HistoryWorker, PlaybackOnItsWorkerShowsTheJumpTargets)
{
    StartImages();
    ASSERT_TRUE(m_history.StartRequest(Request(12)));
    ASSERT_TRUE(Finished());
    ASSERT_EQ(m_core.Movie().FrameCount(), 12);
    const auto movieFrames = [this] {
        std::lock_guard hold(m_lock);
        std::vector<int> frames;
        for (const auto& [kind, frame] : m_shown)
            if (kind == kDisplayMovieFrame)
                frames.push_back(frame);
        return frames;
    };
    // A second between frames: only the jumps move on within it.
    m_history.OnMovieCommand(ID_MOVIE_PLAY, 1000, 0);
    ASSERT_TRUE(m_history.IsPlaying());
    ASSERT_TRUE(WaitUntil([&] { return movieFrames().size() == 1; }));
    m_history.OnMovieCommand(ID_MOVIE_LAST, 1000, 0);
    ASSERT_TRUE(WaitUntil([&] { return movieFrames().size() == 2; }));
    m_history.OnMovieCommand(ID_MOVIE_BACK, 1000, 0);
    ASSERT_TRUE(WaitUntil([&] { return movieFrames().size() == 3; }));
    m_history.OnMovieCommand(ID_MOVIE_FIRST, 1000, 0);
    ASSERT_TRUE(WaitUntil([&] { return movieFrames().size() == 4; }));
    m_core.StopWorkers();
    ASSERT_TRUE(WaitUntil([this] { return !m_history.IsPlaying(); }));
    // After the last frame the movie starts again at frame 1.
    EXPECT_EQ(movieFrames(), (std::vector<int>{1, 12, 11, 1}));
    EXPECT_EQ(m_core.FrameStatusText(), "Frame 1 of 12");
}

} // namespace

// The simulated unit keeps the file it gathered: the same request again is
// served those bytes (a benchmark's passes time the client, not the unit),
// another request gathers its own.
TEST_F(HistoryWorker, TheUnitServesARequestAskedAgainTheFileItGathered)
{
    StartImages();
    const CDateTime start(2024, 3, 1, 10, 0, 0);
    const CDateTime end(2024, 3, 1, 10, 0, 59);
    CCommandProcessor::SHistoryFile first, again, other;
    ASSERT_TRUE(m_processor.GetHistoryImageList(1, 1, 1, start, 0, end, 0, 0, first));
    ASSERT_TRUE(m_processor.GetHistoryImageList(1, 1, 1, start, 0, end, 0, 0, again));
    ASSERT_TRUE(m_processor.GetHistoryImageList(1, 1, 1, start, 0, end, 0, 80, other));
    EXPECT_EQ(first.imageCount, 12u);
    EXPECT_EQ(again.imageCount, 12u);
    EXPECT_EQ(again.fileSize, first.fileSize);
    EXPECT_EQ(other.imageCount, 6u);
    CBuildFile file;
    ASSERT_TRUE(m_processor.GetFile(other.fileName, file, nullptr, false, nullptr));
    EXPECT_EQ(file.Length(), other.fileSize);
    std::vector<std::string> gathered;
    for (const std::string& line : FrameLogLines(LogPath(), "EV"))
        if (line.find("history file of") != std::string::npos)
            gathered.push_back(line.substr(line.find("history file of")));
    EXPECT_EQ(gathered,
              (std::vector<std::string>{"history file of 12 images", "history file of 12 images, as gathered before",
                                        "history file of 6 images"}));
}
