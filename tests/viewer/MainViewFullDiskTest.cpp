// A full disk as the operator meets it in the main view, against a site of
// one simulated unit: a history download whose temporary folder fills, a
// movie opened while it is full, a Save History onto a full disk, and an
// unattended session whose save folder fills and empties again. Each ends
// with the loss named in the box, the status line and the program's log;
// the boxes are the real ones, also written to PNG files in the temporary
// folder to be looked at.
#include "ViewerFixture.h"

#include "platform/AppLog.h"
#include "platform/TumbixLog.h"
#include "support/FileFaults.h"
#include "support/LogTexts.h"
#include "support/NoiseJpeg.h"
#include "support_gui/ModalDriver.h"
#include "viewcore/movie/HistoryChunks.h"
#include "viewcore/movie/MWFBuildFile.h"
#include "viewcore/workers/MainViewHistory.h"
#include "viewcore/workers/MainViewSaveHistory.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>
#include <filesystem>

namespace {

// The test site's unit with 61 history images of Gate and Dock, spacing
// apart from 10:00:00 on 2024-03-01, each a JPEG record of the file.
std::string FullDiskUnit(int spacingMs, const std::string& jpeg)
{
    std::string body = SimSite::CompleteUnit();
    body.replace(body.find("\"versions\": {") + 13, 0, "\"7A\": 3, \"7B\": 1, \"41\": 2, ");
    return body + R"(, "historyImages": {"start": "2024-03-01 10:00:00", "count": 61, "spacingMs": )" +
           std::to_string(spacingMs) + R"(, "width": 16, "height": 8, "cameras": [111, 121], "jpegFile": ")" + jpeg +
           "\"}";
}

class MainViewFullDiskTest : public ViewerFixture {
protected:
    void TearDown() override
    {
        InstallAppLog(nullptr);
        m_log.Close();
        if (m_presenter)
            InstallMessageBoxPresenter(m_presenter);
        ViewerFixture::TearDown();
    }

    // A JPEG of noise, which codes to about its width x height x 2 bytes.
    std::string NoiseJpeg(int width, int height)
    {
        const std::string path = m_home.File("noise.jpg");
        EXPECT_TRUE(WriteNoiseJpeg(path, width, height, 11));
        return path;
    }

    // The viewer connected to the unit, the program's log open, and the
    // real message boxes shown: each is read, pictured and answered OK.
    void Connect(int spacingMs, const std::string& jpeg)
    {
        StartViewer();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(m_site.AddUnit(FullDiskUnit(spacingMs, jpeg)));
        ConnectSite("Acme", "Depot");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(m_log.Open());
        InstallAppLog(&m_log);
        m_presenter = InstallMessageBoxPresenter(nullptr);
        m_unit = "Unit 1 (127.0.0.2:" + std::to_string(m_site.Sim(0).Port()) + ")";
    }

    void ExpectBox()
    {
        m_driver.Then([this](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            m_boxTexts.push_back(box->text().toStdString());
            m_boxPictures.push_back(box->grab().toImage());
            box->button(QMessageBox::Ok)->click();
        });
    }

    bool BoxesSeen(int count)
    {
        return WaitUntil([&] { return static_cast<int>(m_boxTexts.size()) >= count; }, 30000);
    }

    void SavePicture(size_t box, const char* name)
    {
        ASSERT_LT(box, m_boxPictures.size());
        EXPECT_TRUE(m_boxPictures[box].save(QDir::temp().filePath(QStringLiteral("kelmview-%1.png").arg(name))));
    }

    bool Logged(const std::string& line) const
    {
        const std::vector<std::string> lines = LogTexts(m_log.Path());
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    bool HistoryEnded()
    {
        return WaitUntil([&] { return !m_view->Core().WorkerExists(EViewWorker::History); }, 60000);
    }

    CTumbixLog m_log{m_home.File("kelmview.log")};
    IMessageBoxPresenter* m_presenter = nullptr;
    CModalDriver m_driver;
    std::vector<std::string> m_boxTexts;
    std::vector<QImage> m_boxPictures;
    std::string m_unit;
};

// A movie opened with room for half of it (true) or none.
class MainViewFullDiskOpenTest : public MainViewFullDiskTest, public testing::WithParamInterface<bool> {
protected:
    const bool m_roomForHalf = GetParam();
};

} // namespace

// The temporary folder fills while the unit sends: the download ends as a
// cut one does, the box names the images kept and the folder, the status
// line says partial, the log has the line, and every image kept is shown.
TEST_F(MainViewFullDiskTest, AHistoryDownloadIntoAFullTemporaryFolderEndsPartialAndSaysWhy)
{
    const std::string jpeg = NoiseJpeg(200, 150);
    ASSERT_NO_FATAL_FAILURE(Connect(40, jpeg));
    const std::string folder = m_home.File("tmp");
    SHistoryRequest request;
    request.Start = CDateTime(2024, 3, 1, 10, 0, 0);
    request.End = CDateTime(2024, 3, 1, 10, 0, 59);
    request.Unit = 0;
    request.Card = request.Channel = request.Camera = 1;
    request.TrackKind = 1;
    request.EveryXth = 10;
    ExpectBox();
    std::string cause;
    {
        const FullTemporaryFolder full(folder, std::filesystem::file_size(jpeg) * 61 * 6 / 10);
        cause = "the movie's temporary folder " + folder + " took no more (" + full.Cause() + ")";
        ASSERT_TRUE(m_view->Core().History().StartRequest(request));
        ASSERT_TRUE(HistoryEnded());
        ASSERT_TRUE(BoxesSeen(1));
    }
    const int kept = m_view->Core().Movie().FrameCount();
    ASSERT_GT(kept, 0) << m_boxTexts[0];
    ASSERT_LT(kept, 61);
    const std::string count = std::to_string(kept);
    EXPECT_EQ(m_boxTexts[0], "The history download from " + m_unit + " stopped after " + count + " of 61 images: " +
                                 cause + ". The " + count + " images kept can be viewed: the movie is partial.");
    EXPECT_TRUE(WaitUntil([&] {
        return m_view->FrameStatus()->text().toStdString() ==
               "Frame " + count + " of 61 (partial: the temporary folder is full)";
    })) << m_view->FrameStatus()->text().toStdString();
    EXPECT_TRUE(Logged(m_unit + ": the history download stopped after " + count + " of 61 images: " + cause));
    for (int n = 1; n <= kept; ++n)
        EXPECT_TRUE(m_view->Core().History().ShowFrame(n)) << n;
    SavePicture(0, "full-history-download");
}

// A movie that the temporary folder cannot hold is opened as far as it
// goes and the box says so, or says that none of it is held; nothing is
// called invalid, and the log has the line.
TEST_P(MainViewFullDiskOpenTest, AMovieTheTemporaryFolderCannotHoldIsOpenedAsFarAsItGoesAndSaysSo)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(m_log.Open());
    InstallAppLog(&m_log);
    m_presenter = InstallMessageBoxPresenter(nullptr);
    const QImage noise = NoiseImage(200, 150, 5);
    const std::string path = m_home.File("clip.mwf");
    {
        CMWFBuildFile movie;
        const ChunkBytes record = JpegPayload(noise);
        for (int second = 0; second < 40; ++second) {
            const ChunkBytes chunk = Chunk(record, second);
            ASSERT_TRUE(movie.AppendFrame(chunk.data(), static_cast<int>(chunk.size())));
        }
        ASSERT_TRUE(movie.WriteFile(path, {}, {}, {}, {}));
    }
    // Each case has a viewer of its own: once the view's movie has a file,
    // it keeps that file, wherever it lies, for the next movie.
    const std::string folder = m_home.File("tmp");
    const size_t room = m_roomForHalf ? std::filesystem::file_size(path) / 2 : 4096;
    ExpectBox();
    std::string cause;
    {
        const FullTemporaryFolder full(folder, room);
        cause = "the movie's temporary folder " + folder + " took no more (" + full.Cause() + ")";
        EXPECT_EQ(m_view->OpenImageFile(path, false), m_roomForHalf);
        ASSERT_TRUE(BoxesSeen(1));
    }
    const int held = m_view->Core().Movie().FrameCount();
    EXPECT_EQ(held > 0, m_roomForHalf);
    EXPECT_LT(held, 40);
    EXPECT_EQ(m_boxTexts,
              std::vector<std::string>{"The movie " + path + " could not be opened whole: " + cause + ". " +
                                       (m_roomForHalf ? "Only its first " + std::to_string(held) + " images are shown."
                                                      : std::string("None of its images can be shown."))});
    EXPECT_TRUE(Logged(m_boxTexts[0]));
    SavePicture(0, m_roomForHalf ? "full-movie-open" : "full-movie-open-none");
}

INSTANTIATE_TEST_SUITE_P(HalfOrNone, MainViewFullDiskOpenTest, testing::Bool());

// Save History onto a full disk: the box lists every file not written with
// its path and cause beside the downloads, the status line counts them, and
// the log has each. The disk is a small tmpfs, filled: this test needs root
// to mount it.
TEST_F(MainViewFullDiskTest, SaveHistoryOntoAFullDiskListsEveryFileNotWritten)
{
    ASSERT_NO_FATAL_FAILURE(Connect(60000, NoiseJpeg(32, 24)));
    SSaveHistoryRequest request;
    request.Start = CDateTime(2024, 3, 1, 10, 0, 0);
    request.End = CDateTime(2024, 3, 1, 10, 29, 59);
    request.FileDurationSec = 900;
    request.Directory = m_home.File("saved");
    request.EveryXth = 5;
    request.Cameras = {"Gate"};
    SmallTmpfs disk(request.Directory, 1 << 20);
    KV_NEED_TMPFS(disk);
    ASSERT_TRUE(disk.Fill());
    ExpectBox();
    ASSERT_TRUE(m_view->Core().SaveHistory().StartSave(request));
    ASSERT_TRUE(HistoryEnded());
    ASSERT_TRUE(BoxesSeen(1));
    EXPECT_EQ(m_view->Core().SaveHistory().LastUnwritten(), 2);
    std::string expected =
        "History files saved: 0. Downloads that failed: 0. Files that could not be written: 2.\nFolder: " +
        request.Directory + "\n\nFiles not written:";
    for (const auto& [from, to] : {std::pair{"10:00:00", "10:15:00"}, std::pair{"10:15:00", "10:30:00"}}) {
        std::string name = std::string("Gate-20240301-") + from + "-" + to + ".mwf";
        std::erase(name, ':');
        const std::string file = request.Directory + "/" + name;
        const std::string line = file + " (Gate, 01/03/2024 " + from + " to " + to + ", 16 images): cannot write " +
                                 file + ": No space left on device";
        expected += "\n- " + line;
        EXPECT_TRUE(Logged("The history file " + line + ".")) << line;
    }
    EXPECT_EQ(m_boxTexts[0], expected);
    EXPECT_TRUE(WaitUntil([&] { return m_view->FrameStatus()->text() == "Saved: 0, failed: 0, not written: 2"; }))
        << m_view->FrameStatus()->text().toStdString();
    SavePicture(0, "full-save-history");
}

// An unattended session whose save folder fills: the picture saved before
// stays whole, each save that fails is logged (the log counts the
// repeats), and the first save after room came back is logged as the
// recovery. The folder is a small tmpfs: this test needs root to mount it.
TEST_F(MainViewFullDiskTest, AnUnattendedSaveThatCannotBeWrittenIsLoggedAndSoIsItsRecovery)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(m_log.Open());
    InstallAppLog(&m_log);
    SmallTmpfs disk(m_home.File("station"), 1 << 20);
    KV_NEED_TMPFS(disk);
    // The session shows a movie's frames of these grey levels in turn.
    const uint8_t levels[] = {60, 200, 200, 200, 120};
    const std::string clip = m_home.File("clip.mwf");
    {
        CMWFBuildFile movie;
        for (size_t i = 0; i < std::size(levels); ++i) {
            const SRgbImage picture = SolidPicture(160, 120, levels[i], levels[i], levels[i]);
            const ChunkBytes chunk = Chunk(FieldsPayload({{picture, kFieldA}, {picture, kFieldB}}), int(i));
            ASSERT_TRUE(movie.AppendFrame(chunk.data(), static_cast<int>(chunk.size())));
        }
        ASSERT_TRUE(movie.WriteFile(clip, {}, {}, {}, {}));
    }
    const std::string path = disk.Path() + "/last.jpg";
    // An unattended session of its own (the view does not connect it).
    SUnattendedOptions options;
    options.customer = "Acme";
    options.save = path;
    m_view->Session().Start(options);
    const auto savedGrey = [&] {
        const QImage saved(QString::fromStdString(path));
        return saved.isNull() ? -1 : qGray(saved.pixel(saved.width() / 2, saved.height() / 2));
    };
    ASSERT_TRUE(m_view->OpenImageFile(clip, true));
    EXPECT_NEAR(savedGrey(), 60, 4);
    ASSERT_TRUE(disk.Fill());
    for (int frame = 2; frame <= 4; ++frame)
        ASSERT_TRUE(m_view->Core().History().ShowFrame(frame));
    // The picture saved before stays whole, and no temporary is left.
    EXPECT_NEAR(savedGrey(), 60, 4);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".filler", "last.jpg"}));
    disk.Free();
    ASSERT_TRUE(m_view->Core().History().ShowFrame(5));
    EXPECT_NEAR(savedGrey(), 120, 4);
    InstallAppLog(nullptr);
    m_log.Close();

    std::vector<std::string> lines = LogTexts(m_log.Path());
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("The unattended save to " + path + " failed: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "(the line before came 2 more times)");
    EXPECT_EQ(lines[2].rfind("The unattended save to " + path + " works again, after 3 saves that failed since ", 0),
              0u)
        << lines[2];
}
