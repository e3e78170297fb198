// The AVI export through the main view: the current movie and a batch of
// movie files played into AVI files on the playback worker, read back by
// FFmpeg's reader; the size limit's numbered files; Stop cancelling with
// nothing of the unfinished file left; the "No Movie To Save" warnings.
#include "ViewerFixture.h"

#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "support/RandomBytes.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "viewcore/movie/HistoryChunks.h"
#include "viewcore/avi/AVIFile.h"
#include "viewer/SaveAVIFileDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;

namespace {

struct MovieInfo {
    int width = 0;
    int height = 0;
    AVRational rate{0, 1};
    std::vector<int64_t> positions; // frame numbers at the stream's rate
};

MovieInfo ReadAvi(const std::string& path)
{
    MovieInfo info;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return info;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVStream* stream = format->streams[0];
        info.width = stream->codecpar->width;
        info.height = stream->codecpar->height;
        info.rate = stream->avg_frame_rate;
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->size > 0)
                info.positions.push_back(av_rescale_q(packet->pts, stream->time_base, av_inv_q(info.rate)));
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return info;
}

// A movie of two-field frames, 2 s apart from 10:00:start; noisy frames
// compress badly, so that a few of them pass a megabyte.
void WriteMovie(const std::string& path, int frames, int start, int width, int height, bool noisy)
{
    CMWFBuildFile movie;
    for (int i = 0; i < frames; ++i) {
        SRgbImage picture = SolidPicture(width, height, uint8_t(50 + 30 * i), 90, 120);
        if (noisy) {
            const std::vector<uint8_t> noise = RandomBytes(picture.pixels.size(), uint32_t(i + 1));
            picture.pixels.assign(noise.begin(), noise.end());
        }
        const ChunkBytes chunk = Chunk(FieldsPayload({{picture, kFieldA}, {picture, kFieldB}}), start + 2 * i);
        ASSERT_TRUE(movie.AppendFrame(chunk.data(), static_cast<int>(chunk.size())));
    }
    ASSERT_TRUE(movie.WriteFile(path, {}, {}, {}, {}));
}

class MainViewAVIExportTest : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        StartViewer();
        if (HasFatalFailure())
            return;
        m_view->SetAVICodecChooser([](const std::vector<SAVICodec>&) { return std::optional<std::string>("mjpeg"); });
    }

    std::string PathOf(const std::string& name) const { return (fs::path(m_home.Path()) / name).string(); }

    // Runs the command with the dialog filled in: the AVI name, the
    // maximum size, and the files (none: the current movie).
    void Export(const std::string& name, const std::string& maxSizeMB, const std::vector<std::string>& files = {})
    {
        m_view->SetAVIDialogHook([=](CSaveAVIFileDlg& dialog) {
            dialog.SetFileName(name);
            dialog.MaxSizeEdit()->setText(QString::fromStdString(maxSizeMB));
            if (!files.empty()) {
                dialog.FilesRadio()->setChecked(true);
                dialog.AddFiles(files);
            }
            QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
        });
        m_frame->Router().Execute(ID_FILE_SAVE_AVI);
    }

    bool ExportEnded()
    {
        return WaitUntil(
            [&] {
                return !m_view->Core().AVIExport().Active() && !m_view->Core().IsWorkerRunning(EViewWorker::Playback);
            },
            kLoadWait);
    }

    CScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(MainViewAVIExportTest, CurrentMovieReadsBackWithItsFramesSizeAndRate)
{
    ASSERT_FALSE(HasFatalFailure());
    WriteMovie(PathOf("five.mwf"), 5, 0, 160, 120, false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("five.mwf"), false));
    const std::string avi = PathOf("five.avi");
    Export(avi, "0");
    ASSERT_TRUE(ExportEnded());
    EXPECT_TRUE(m_boxes.Shown().empty());
    const MovieInfo info = ReadAvi(avi);
    EXPECT_EQ(info.width, 160);
    EXPECT_EQ(info.height, 240);
    EXPECT_EQ(av_q2d(info.rate), 25.0);
    // Frames 2 s apart, placed by their times at 25 frames per second.
    EXPECT_EQ(info.positions, (std::vector<int64_t>{0, 50, 100, 150, 200}));
    // The command is available again and the movie may be played.
    EXPECT_TRUE(m_frame->Router().State(ID_FILE_SAVE_AVI).enabled);
}

TEST_F(MainViewAVIExportTest, FilesSplitAtTheSizeLimitAndStopLeavesNoPartialFile)
{
    ASSERT_FALSE(HasFatalFailure());
    WriteMovie(PathOf("a.mwf"), 3, 0, 720, 288, true);
    WriteMovie(PathOf("b.mwf"), 2, 10, 720, 288, true);
    ASSERT_FALSE(HasFatalFailure());
    const std::string avi = PathOf("batch.avi");
    Export(avi, "1", {PathOf("b.mwf"), PathOf("a.mwf")});
    ASSERT_TRUE(ExportEnded());
    EXPECT_TRUE(m_boxes.Shown().empty());
    ASSERT_TRUE(fs::exists(PathOf("batch_2.avi")));
    size_t frames = 0;
    for (int n = 1; n <= 5; ++n) {
        const std::string file = CAVIFile::NumberedName(avi, n);
        if (!fs::exists(file))
            continue;
        const MovieInfo info = ReadAvi(file);
        EXPECT_EQ(info.width, 720) << file;
        EXPECT_EQ(info.height, 576) << file;
        frames += info.positions.size();
    }
    EXPECT_EQ(frames, 5u);

    // Stop pressed as the first frame goes in: the file being written goes.
    const std::string cancelled = PathOf("cancelled.avi");
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("a.mwf"), false));
    m_view->SetAVICodecChooser([this](const std::vector<SAVICodec>&) {
        m_view->OnStop();
        return std::optional<std::string>("mjpeg");
    });
    Export(cancelled, "0");
    ASSERT_TRUE(ExportEnded());
    EXPECT_EQ(m_view->Core().AVIExport().ImagesWritten(), 1);
    for (const auto& entry : fs::directory_iterator(m_home.Path()))
        EXPECT_EQ(entry.path().filename().string().find("cancelled"), std::string::npos) << entry.path();
}

// The compressor's choice, asked when no chooser is installed: its window
// is wide enough for its title "Video Compression" beside the title bar's
// icon and buttons, which cut it short before; Cancel exports nothing.
TEST_F(MainViewAVIExportTest, TheCompressorChoiceShowsItsTitleWhole)
{
    WriteMovie(PathOf("a.mwf"), 2, 0, 160, 120, false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("a.mwf"), false));
    m_view->SetAVICodecChooser({});
    QPointer<QInputDialog> asked;
    int width = 0, titleWidth = 0;
    QStringList offered;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog || asked)
            return;
        asked = dialog;
        width = dialog->width();
        titleWidth = dialog->fontMetrics().horizontalAdvance(dialog->windowTitle());
        offered = dialog->comboBoxItems();
        EXPECT_EQ(dialog->windowTitle(), "Video Compression");
        EXPECT_TRUE(dialog->grab().save(QDir::temp().filePath("kelmview-video-compression.png")));
        dialog->reject();
    });
    watch.start();
    Export(PathOf("chosen.avi"), "0");
    ASSERT_TRUE(WaitUntil([&] { return !asked.isNull() || width > 0; }));
    ASSERT_TRUE(ExportEnded());
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_GE(width, titleWidth + 8 * QFontMetrics(QApplication::font()).height()) << "title " << titleWidth;
    EXPECT_FALSE(fs::exists(PathOf("chosen.avi")));
}

TEST_F(MainViewAVIExportTest, NoMovieToSave)
{
    ASSERT_FALSE(HasFatalFailure());
    WriteMovie(PathOf("one.mwf"), 1, 0, 160, 120, false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("one.mwf"), false));
    Export(PathOf("x.avi"), "0");
    ASSERT_TRUE(WaitUntil([&] { return m_boxes.Shown().size() == 1; }));
    EXPECT_EQ(m_boxes.Shown()[0].textId, unsigned(IDS_NO_MOVIE_TO_SAVE));
    EXPECT_EQ(m_boxes.Shown()[0].captionId, unsigned(IDS_NO_MOVIE_TO_SAVE_CAPTION));
    EXPECT_FALSE(m_view->Core().AVIExport().Active());
    EXPECT_FALSE(fs::exists(PathOf("x.avi")));
}
