// Saving, opening and printing through the main view: Save As by the name's
// extension and Open of each kind with the round trip, the movie-or-frame
// question, the two refusals of Open, a save that fails (a folder that may
// not be written, a full disk) reported with nothing left behind, the
// unattended session's save of every image composed, the unattended
// export's "/SaveCT:" save, and printing to a PDF file.
#include "ViewerFixture.h"

#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "shell/KelmViewPrintDialog.h"
#include "platform/AppLog.h"
#include "platform/TumbixLog.h"
#include "platform/WholeFile.h"
#include "site/settings/Registry.h"
#include "support/FileFaults.h"
#include "support/LogTexts.h"
#include "support/ScanJpegs.h"
#include "support_gui/ModalDriver.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "viewcore/movie/HistoryChunks.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/image/JpegScanLimit.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kFieldWidth = 160;
constexpr int kFieldHeight = 120;

// A frame of two wavelet fields of grey level v, at 10:00:second.
ChunkBytes FrameChunk(int second, uint8_t v, const std::string& caption = "%s Yard")
{
    return Chunk(FieldsPayload({{SolidPicture(kFieldWidth, kFieldHeight, v, v, v), kFieldA},
                                {SolidPicture(kFieldWidth, kFieldHeight, v, v, v), kFieldB}}),
                 second, 0, caption);
}

std::vector<ChunkBytes> FilesWriteMovie(const std::string& path, int frames, const std::string& caption = "%s Yard")
{
    std::vector<ChunkBytes> chunks;
    CMWFBuildFile movie;
    for (int i = 0; i < frames; ++i) {
        chunks.push_back(FrameChunk(i, static_cast<uint8_t>(60 + 40 * i), caption));
        EXPECT_TRUE(movie.AppendFrame(chunks.back().data(), static_cast<int>(chunks.back().size())));
    }
    EXPECT_TRUE(movie.WriteFile(path, {}, {}, {}, {}));
    return chunks;
}

// The frames of a movie file as they stand.
std::vector<ChunkBytes> ReadMovie(const std::string& path)
{
    CMWFBuildFile movie;
    CTransactionList lists[3];
    CStringTable2 table;
    movie.ReadFile(path, lists[0], lists[1], lists[2], table, nullptr);
    std::vector<ChunkBytes> frames;
    for (int i = 1; i <= movie.GetFrameCount(); ++i) {
        const uint8_t* chunk = movie.GetFrame(i);
        frames.emplace_back(chunk, chunk + movie.GetFrameLength(i));
        // The link to the next chunk (ten BCD digits) is the file's own.
        std::fill_n(frames.back().begin(), 5, uint8_t(0));
    }
    return frames;
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MainViewFilesTest : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        m_folder = (fs::path(m_home.Path()) / "files").string();
        fs::create_directories(m_folder);
        StartViewer();
        if (HasFatalFailure())
            return;
        m_view->SetFileChooser([this](bool, const std::string&) -> std::optional<std::string> {
            if (m_chosen.empty())
                return std::nullopt;
            return m_chosen;
        });
    }

    // The held image becomes a blank cell, shown as the live worker shows one.
    void ShowBlankCell()
    {
        ASSERT_TRUE(m_view->Core().Picture().DeliverEmptyCell(33102, 0, m_run));
        ComposeAgain();
    }

    std::string PathOf(const std::string& name) const { return (fs::path(m_folder) / name).string(); }

    bool SaveAs(const std::string& name)
    {
        m_chosen = PathOf(name);
        return m_view->OnFileSaveAs();
    }

    // Prints the view through its print dialog to a PDF file; the page
    // rendered, null when nothing was printed.
    QImage PrintedPage(const std::string& name)
    {
        const std::string pdf = PathOf(name + ".pdf");
        m_view->SetPrintDialogHook([&](CKelmViewPrintDialog& dialog) {
            dialog.PrintToFileBox()->setChecked(true);
            dialog.OutputFileEdit()->setText(QString::fromStdString(pdf));
            QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
        });
        PostWindowMessage(m_view, RegisterWindowMessage(kMainFrameOnFilePrint), 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
        EXPECT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")));
        const std::string png = PathOf(name);
        QProcess render;
        render.start(QStringLiteral("pdftoppm"),
                     {"-r", "50", "-png", "-singlefile", QString::fromStdString(pdf), QString::fromStdString(png)});
        EXPECT_TRUE(render.waitForFinished(30000));
        return QImage(QString::fromStdString(png + ".png"));
    }

    // The bounding box of the page's dark pixels.
    static QRect DarkBox(const QImage& page, int below = 128)
    {
        QRect box;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < below)
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    std::string m_folder;
    std::string m_chosen;
    CScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(MainViewFilesTest, EachKindSavedAndOpenedAgain)
{
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(m_view->CanSave());
    EXPECT_FALSE(m_view->CanPrint());
    const std::vector<ChunkBytes> frames = FilesWriteMovie(PathOf("three.mwf"), 3);
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("three.mwf"), false));
    EXPECT_EQ(m_view->Core().Movie().FrameCount(), 3);
    EXPECT_EQ(m_view->Core().FrameStatusText(), "Frame 1 of 3");
    EXPECT_TRUE(m_view->CanSave());
    EXPECT_TRUE(m_view->CanPrint());

    // Yes keeps the movie, No the shown frame alone; Cancel writes nothing.
    m_boxes.Answer(IDYES);
    m_boxes.Answer(IDNO);
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(SaveAs("copy.mwf"));
    ASSERT_TRUE(SaveAs("frame.mwf"));
    EXPECT_FALSE(SaveAs("none.mwf"));
    ASSERT_EQ(m_boxes.Shown().size(), 3u);
    EXPECT_EQ(m_boxes.Shown()[0].textId, unsigned(IDS_SAVE_MOVIE_QUESTION));
    EXPECT_EQ(ReadMovie(PathOf("copy.mwf")), frames);
    EXPECT_EQ(ReadMovie(PathOf("frame.mwf")), std::vector<ChunkBytes>{frames[0]});
    EXPECT_FALSE(fs::exists(PathOf("none.mwf")));

    // The extension decides the format, whatever its case.
    ImageHandle composed = m_view->Core().CreateSaveImage();
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->Width(), kFieldWidth);
    ASSERT_TRUE(SaveAs("frame.JPEG"));
    ASSERT_TRUE(SaveAs("frame.bmp"));
    EXPECT_EQ(QImageReader(QString::fromStdString(PathOf("frame.JPEG"))).format(), "jpeg");
    EXPECT_EQ(QImageReader(QString::fromStdString(PathOf("frame.bmp"))).format(), "bmp");
    EXPECT_EQ(m_boxes.Shown().size(), 3u);

    // Opened again: the bitmap holds the composed picture exactly, the JPEG
    // closely; the movie comes back whole, and one frame as a still image.
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("frame.bmp"), false));
    ASSERT_TRUE(m_view->Core().Picture().Composite());
    EXPECT_EQ(m_view->Core().Picture().Composite()->Picture().convertToFormat(QImage::Format_RGB32),
              composed->Picture().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(m_view->Core().Movie().FrameCount(), 0);
    EXPECT_FALSE(m_view->CanSave());
    EXPECT_TRUE(m_view->CanPrint());
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("frame.JPEG"), false));
    ASSERT_EQ(m_view->Core().Picture().Composite()->Picture().size(), composed->Picture().size());
    const QPoint middle(kFieldWidth / 2, composed->Height() / 3);
    EXPECT_NEAR(qGray(m_view->Core().Picture().Composite()->Picture().pixel(middle)),
                qGray(composed->Picture().pixel(middle)), 6);

    ASSERT_TRUE(m_view->OpenImageFile(PathOf("copy.mwf"), false));
    EXPECT_EQ(m_view->Core().Movie().FrameCount(), 3);
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("frame.mwf"), false));
    EXPECT_EQ(m_view->Core().Movie().FrameCount(), 0);
    EXPECT_EQ(m_view->Core().FrameStatusText(), "");
    EXPECT_TRUE(m_view->CanSave());

    // A still frame is saved as a one-frame movie without the question.
    ASSERT_TRUE(SaveAs("again.mwf"));
    EXPECT_EQ(m_boxes.Shown().size(), 3u);
    EXPECT_EQ(ReadMovie(PathOf("again.mwf")), std::vector<ChunkBytes>{frames[0]});
}

// Save As through its own dialog: a name typed without an extension takes
// the chosen file type's, and only a movie's name asks about the movie.
TEST_F(MainViewFilesTest, TheChosenFileTypeGivesATypedNameItsExtension)
{
    ASSERT_FALSE(HasFatalFailure());
    FilesWriteMovie(PathOf("three.mwf"), 3);
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("three.mwf"), false));
    m_view->SetFileChooser(nullptr);
    // The dialog opens in the folder last used.
    CRegistry().WriteLastDirectory(m_folder);
    const struct {
        const char* filter;
        const char* typed;
        const char* written;
        const char* format; // QImageReader's, or "mwf"
    } cases[] = {{"JPEG Files (*.jpg *.jpeg)", "shot", "shot.jpg", "jpeg"},
                 {"Bitmap File (*.bmp)", "still", "still.bmp", "bmp"},
                 {"Wavelet Image or Movie (*.mwf)", "clip", "clip.mwf", "mwf"},
                 {"All Image Files (*.bmp *.jpg *.jpeg *.mwf)", "any", "any.mwf", "mwf"},
                 {"Bitmap File (*.bmp)", "typed.jpeg", "typed.jpeg", "jpeg"}};
    CModalDriver driver;
    int grabbed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        driver.Then([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            ASSERT_TRUE(files->nameFilters().contains(QString::fromLatin1(c.filter)));
            files->selectNameFilter(QString::fromLatin1(c.filter));
            // The name typed as the operator types it, then Return.
            files->selectFile(QString::fromLatin1(c.typed));
            if (grabbed++ == 0)
                files->grab().save(QDir::temp().filePath(QStringLiteral("save-as-jpeg-chosen.png")));
            static_cast<QDialog*>(files)->accept();
        });
        const size_t asked = m_boxes.Shown().size();
        const bool movie = std::string(c.format) == "mwf";
        if (movie)
            m_boxes.Answer(IDYES);
        ASSERT_TRUE(m_view->OnFileSaveAs());
        EXPECT_EQ(driver.Handled(), grabbed);
        ASSERT_TRUE(fs::exists(PathOf(c.written))) << c.written;
        if (movie) {
            EXPECT_EQ(ReadMovie(PathOf(c.written)).size(), 3u);
            ASSERT_EQ(m_boxes.Shown().size(), asked + 1);
            EXPECT_EQ(m_boxes.Shown().back().textId, unsigned(IDS_SAVE_MOVIE_QUESTION));
        } else {
            EXPECT_EQ(QImageReader(QString::fromStdString(PathOf(c.written))).format(), c.format);
            EXPECT_EQ(m_boxes.Shown().size(), asked) << "no question about a movie for a picture";
        }
    }
    EXPECT_EQ(FolderNames(m_folder),
              (std::vector<std::string>{"any.mwf", "clip.mwf", "shot.jpg", "still.bmp", "three.mwf", "typed.jpeg"}));
}

TEST_F(MainViewFilesTest, CaptionBandAndFieldsOfTheSavedImage)
{
    ASSERT_FALSE(HasFatalFailure());
    FilesWriteMovie(PathOf("one.mwf"), 1);
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("one.mwf"), false));
    // Two fields without their 24 top rows, interlaced or one stretched to
    // frame height; a 15-row band each, doubled.
    ImageHandle image = m_view->Core().CreateSaveImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Height(), 2 * (kFieldHeight - 24) + 30);
    const QImage picture = image->Picture().convertToFormat(QImage::Format_RGB32);
    EXPECT_NEAR(qGray(picture.pixel(5, 5)), 60, 4);
    EXPECT_EQ(picture.pixel(2, image->Height() - 2), qRgb(255, 255, 255));
    EXPECT_EQ(m_view->Core().Picture().TimePrinted().Format("%H:%M:%S"), "10:00:00");
    EXPECT_NE(First().Caption.find("Yard"), std::string::npos);
}

TEST_F(MainViewFilesTest, OpenRefusesMissingAndEmptyFiles)
{
    ASSERT_FALSE(HasFatalFailure());
    std::ofstream(PathOf("empty.mwf")).close();
    struct Case {
        const char* name;
        unsigned box;
    } cases[] = {{"empty.mwf", IDS_INVALID_FILE_CONTENTS},
                 {"missing.mwf", IDS_CANNOT_OPEN_FILE},
                 {"missing.jpg", IDS_CANNOT_OPEN_FILE}};
    for (const Case& c : cases) {
        const size_t before = m_boxes.Shown().size();
        EXPECT_FALSE(m_view->OpenImageFile(PathOf(c.name), false)) << c.name;
        ASSERT_EQ(m_boxes.Shown().size(), before + 1) << c.name;
        EXPECT_EQ(m_boxes.Shown().back().textId, c.box) << c.name;
        // In a batch nothing is asked.
        EXPECT_FALSE(m_view->OpenImageFile(PathOf(c.name), true)) << c.name;
        EXPECT_EQ(m_boxes.Shown().size(), before + 1) << c.name;
    }
}

// A JPEG file of 1,000 scans that hold only end-of-band runs took Qt's
// reader over 5 s and 190 MB: it is refused before it is decoded, with why,
// in a box (in a batch the status bar) and in the log.
TEST_F(MainViewFilesTest, OpenRefusesAJpegOfManyScansWithWhy)
{
    ASSERT_FALSE(HasFatalFailure());
    const std::string path = PathOf("scans.jpg");
    ASSERT_TRUE(WriteWholeFileAtomically(path, EobScanJpeg(4096, 4096, 1000), 0600));
    CTumbixLog log;
    ASSERT_TRUE(log.Open());
    InstallAppLog(&log);
    const size_t before = m_boxes.Shown().size();
    EXPECT_FALSE(m_view->OpenImageFile(path, false));
    EXPECT_FALSE(m_view->OpenImageFile(path, true));
    InstallAppLog(nullptr);
    log.Close();
    const std::string told = "The file " + path + " was refused: " + TooManyJpegScansText() + ".";
    ASSERT_EQ(m_boxes.Shown().size(), before + 1);
    EXPECT_EQ(m_boxes.Shown().back().text.toStdString(), told);
    // The log folds the batch's repeat.
    EXPECT_EQ(LogTexts(log.Path()), (std::vector<std::string>{told, "(the line before came 1 more time)"}));
}

TEST_F(MainViewFilesTest, FailedSaveIsReportedAndLeavesNoFile)
{
    ASSERT_FALSE(HasFatalFailure());
    FilesWriteMovie(PathOf("two.mwf"), 2);
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("two.mwf"), false));
    const std::string locked = PathOf("locked");
    const std::string full = PathOf("full");
    fs::create_directories(locked);
    fs::create_directories(full);
    // Less room than the movie itself needs: flat pictures code to a few bytes.
    const auto room = static_cast<rlim_t>(fs::file_size(PathOf("two.mwf")) / 2);
    for (const char* name : {"x.mwf", "x.jpg", "x.bmp"}) {
        m_boxes.Answer(IDYES);
        {
            ReadOnlyFolder readOnly(locked);
            EXPECT_FALSE(SaveAs(std::string("locked/") + name)) << name;
        }
        m_boxes.Answer(IDYES);
        {
            FileSizeLimit limit(room);
            EXPECT_FALSE(SaveAs(std::string("full/") + name)) << name;
        }
    }
    EXPECT_TRUE(FolderNames(locked).empty());
    EXPECT_TRUE(FolderNames(full).empty());
    int reports = 0;
    for (const SMessageBox& box : m_boxes.Shown())
        if (box.text.startsWith(QStringLiteral("The file ")) &&
            box.text.contains(QStringLiteral("could not be saved: ")))
            ++reports;
    EXPECT_EQ(reports, 6);
}

TEST_F(MainViewFilesTest, UnattendedExportSavesEachImageUnderItsSaveCTName)
{
    ASSERT_FALSE(HasFatalFailure());
    FilesWriteMovie(PathOf("clip.mwf"), 2);
    SUnattendedOptions session;
    session.customer = "Acme";
    m_view->Session().Start(session);
    SImageSaveOptions options = m_view->Core().UnattendedExport().Options();
    options.scaleWidth = 80;
    options.scaleHeight = 60;
    options.saveCT = PathOf("cam%d_%s.bmp");
    m_view->Core().UnattendedExport().SetOptions(options);
    // A batch open leaves a line of the movie it replaces where the
    // diagnostic folder is.
    fs::create_directories(fs::path(m_home.Path()) / "Tumbix");
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("clip.mwf"), true));
    m_view->Core().History().ShowFrame(2);
    const std::vector<std::string> names = FolderNames(m_folder);
    EXPECT_EQ(names, (std::vector<std::string>{"cam0_20240301100000.bmp", "cam0_20240301100001.bmp", "clip.mwf"}));
    EXPECT_TRUE(m_boxes.Shown().empty());
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("clip.mwf"), true));
    std::ifstream trace(m_home.File("Tumbix/TumbLog.txt"));
    const std::string lines((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    EXPECT_EQ(lines, "Completed file Images = 0\nCompleted file Images = 2\n");
}

TEST_F(MainViewFilesTest, AnUnattendedSessionSavesEachComposedImageToItsSaveName)
{
    ASSERT_FALSE(HasFatalFailure());
    FilesWriteMovie(PathOf("clip.mwf"), 2);
    SUnattendedOptions options;
    options.customer = "Acme";
    options.save = PathOf("last.jpg");
    m_view->Session().Start(options);
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("clip.mwf"), true));
    const auto savedGrey = [&] {
        const QImage saved(QString::fromStdString(PathOf("last.jpg")));
        return saved.isNull() ? -1 : qGray(saved.pixel(saved.width() / 2, saved.height() / 2));
    };
    // Each image replaces the one before: the file shows the frame shown.
    EXPECT_NEAR(savedGrey(), 60, 4);
    ASSERT_TRUE(m_view->Core().History().ShowFrame(2));
    EXPECT_NEAR(savedGrey(), 100, 4);
    EXPECT_EQ(QImageReader(QString::fromStdString(PathOf("last.jpg"))).format(), "jpeg");

    // A blank cell leaves the last picture saved.
    ASSERT_NO_FATAL_FAILURE(ShowBlankCell());
    EXPECT_NEAR(savedGrey(), 100, 4);

    // A movie name gets the frame alone; no box is shown for any save.
    m_view->Session().SetSaveName(PathOf("last.mwf"));
    ASSERT_TRUE(m_view->Core().History().ShowFrame(1));
    EXPECT_EQ(ReadMovie(PathOf("last.mwf")).size(), 1u);
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(MainViewFilesTest, PrintsOnePageScaledToFit)
{
    ASSERT_FALSE(HasFatalFailure());
    // A blank cell alone is nothing to print.
    ShowPicture(160, 120, qRgb(0, 0, 0));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(m_view->CanPrint());
    ASSERT_NO_FATAL_FAILURE(ShowBlankCell());
    EXPECT_FALSE(m_view->CanPrint());
    EXPECT_FALSE(m_frame->Router().State(ID_FILE_PRINT).enabled);

    FilesWriteMovie(PathOf("plain.mwf"), 1, "");
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("plain.mwf"), false));
    const QImage page = PrintedPage("page");
    ASSERT_FALSE(page.isNull());

    // The picture's bounding box: its aspect kept, filling the printable
    // width (the page is narrower than the picture is tall), centred.
    const QRect box = DarkBox(page);
    ASSERT_FALSE(box.isEmpty());
    const double ratio = double(kFieldWidth) / double(2 * (kFieldHeight - 24));
    EXPECT_NEAR(double(box.width()) / double(box.height()), ratio, 0.03);
    EXPECT_GT(box.width(), page.width() * 8 / 10);
    EXPECT_NEAR(box.left(), page.width() - 1 - box.right(), 3);
}

// An opened JPEG or bitmap holds no movie frame: it prints (and previews)
// as it is shown, not as a blank page, while Print is enabled for it.
TEST_F(MainViewFilesTest, AnOpenedPictureFilePrintsAndPreviewsAsShown)
{
    ASSERT_FALSE(HasFatalFailure());
    QImage dark(300, 150, QImage::Format_RGB32);
    dark.fill(qRgb(20, 20, 20));
    ASSERT_TRUE(dark.save(QString::fromStdString(PathOf("dark.bmp"))));
    ASSERT_TRUE(dark.save(QString::fromStdString(PathOf("dark.jpg"))));
    for (const char* name : {"dark.bmp", "dark.jpg"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_view->OpenImageFile(PathOf(name), false));
        EXPECT_TRUE(m_view->CanPrint());
        EXPECT_TRUE(m_frame->Router().State(ID_FILE_PRINT).enabled);
        const QImage page = PrintedPage(std::string(name) + "-page");
        ASSERT_FALSE(page.isNull());
        const QRect box = DarkBox(page, 60);
        ASSERT_FALSE(box.isEmpty()) << "a blank page";
        EXPECT_NEAR(double(box.width()) / double(box.height()), 2.0, 0.05);
        EXPECT_GT(box.width(), page.width() * 8 / 10);
    }

    // The preview shows the same page: its picture is on it.
    CModalDriver driver;
    int darkPixels = 0;
    driver.Then([&](QWidget* dialog) {
        QTest::qWait(200);
        const QImage shown = dialog->grab().toImage();
        shown.save(QDir::temp().filePath(QStringLiteral("print-preview-jpeg.png")));
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                darkPixels += qGray(shown.pixel(x, y)) < 40;
        static_cast<QDialog*>(dialog)->reject();
    });
    PostWindowMessage(m_view, RegisterWindowMessage(kMainFrameOnFilePrintPreview), 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return driver.Handled() == 1; }));
    EXPECT_GT(darkPixels, 1000);
}

// A picture opened while the movie plays ends the playback: the picture
// stays on screen and the movie buttons, with no movie left, are off.
TEST_F(MainViewFilesTest, OpeningAPictureDuringPlaybackStopsItAndTurnsTheMovieButtonsOff)
{
    ASSERT_FALSE(HasFatalFailure());
    FilesWriteMovie(PathOf("long.mwf"), 30);
    QImage dark(300, 150, QImage::Format_RGB32);
    dark.fill(qRgb(20, 20, 20));
    ASSERT_TRUE(dark.save(QString::fromStdString(PathOf("dark.jpg"))));
    ASSERT_TRUE(m_view->OpenImageFile(PathOf("long.mwf"), false));
    CMoviePlayback& playback = m_view->Core().History().Playback();
    playback.OnMovieCommand(ID_MOVIE_PLAY, 5, 0);
    ASSERT_TRUE(WaitUntil([&] { return playback.IsPlaying() && m_view->Core().Movie().CurrentFrame() >= 2; }));

    m_chosen = PathOf("dark.jpg");
    m_view->OnFileOpen();
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_EQ(m_view->Core().Movie().FrameCount(), 0);
    QTest::qWait(300);
    for (unsigned id : {ID_MOVIE_PLAY, ID_MOVIE_FORWARD, ID_MOVIE_FIRST, ID_MOVIE_LAST})
        EXPECT_FALSE(m_frame->Router().State(id).enabled) << id;
    ASSERT_NE(m_view->Core().Picture().Composite(), nullptr);
    EXPECT_EQ(m_view->Core().Picture().Composite()->Width(), 300);
    EXPECT_NEAR(qGray(m_view->Core().Picture().Composite()->Picture().pixel(150, 75)), 20, 6);
}
