// The main view's File commands: Save and Save As by the name's extension
// (a movie, one frame as a movie, a bitmap or a JPEG file of the held frame),
// and Open of movies and image files.
#include "viewer/MainView.h"
#include "protocol/ViewLayout.h"

#include "framework/CommandIds.h"
#include "framework/FileDialogFilter.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "platform/AppLog.h"
#include "platform/DataRoot.h"
#include "shell/MainFrame.h"
#include "site/settings/Registry.h"
#include "viewcore/image/ImagingImage.h"
#include "viewer/IGearWnd.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string LowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The folder of a chosen file, without trailing separators.
std::string FolderOf(const std::string& path)
{
    std::string folder = std::filesystem::path(path).parent_path().string();
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

std::string InitialName()
{
    CRegistry registry;
    std::string folder;
    if (registry.ReadLastDirectory(folder) && !folder.empty())
        return folder + "/Untitled";
    return MapWindowsPath("C:\\KelmView\\Untitled");
}

bool IsJpegExtension(const std::string& ext)
{
    return ext == "jpg" || ext == "jpeg";
}

// The kind of file an extension names, as Save writes it: "mwf" a movie,
// "jpg" and "jpeg" a JPEG file, any other a bitmap ("bmp", "" one of
// its own).
std::string KindOfExtension(const std::string& ext)
{
    return ext == "mwf" || ext == "bmp" ? ext : IsJpegExtension(ext) ? "jpg" : std::string();
}

// The view's file dialog: a name typed without an extension takes the one
// of the file type chosen ("JPEG Files" gives ".jpg"), a movie's where the
// type names more than one kind or every file. Set as the name is accepted,
// so that the overwrite question asks about the file that will be written.
class CImageFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        setDefaultSuffix(FromCore(SuffixOfFilter(ToCore(selectedNameFilter()))));
        QFileDialog::accept();
    }

private:
    // "JPEG Files (*.jpg *.jpeg)" gives "jpg".
    static std::string SuffixOfFilter(const std::string& filter)
    {
        const size_t open = filter.rfind('(');
        std::string suffix;
        if (open == std::string::npos || filter.empty() || filter.back() != ')')
            return "mwf";
        std::istringstream patterns(filter.substr(open + 1, filter.size() - open - 2));
        for (std::string pattern; patterns >> pattern;) {
            const std::string kind = pattern.starts_with("*.") ? KindOfExtension(LowerExtension(pattern)) : "";
            if (kind.empty() || (!suffix.empty() && kind != KindOfExtension(suffix)))
                return "mwf";
            if (suffix.empty())
                suffix = pattern.substr(2);
        }
        return suffix.empty() ? "mwf" : suffix;
    }
};

// A file dialog of the view's filter; none when cancelled.
std::optional<std::string> ChooseWithDialog(QWidget* owner, bool save, const std::string& initial)
{
    CImageFileDialog dialog(owner, QString(), PathText(initial));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(FileDialogFilters(LoadString(IDS_IMAGE_FILE_FILTER)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return PathBytes(dialog.selectedFiles().front());
}

} // namespace

void CMainView::BuildFileCommands()
{
    Commands().On(ID_FILE_SAVE, [this] { OnFileSave(); });
    Commands().On(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    Commands().On(ID_FILE_OPEN, [this] { OnFileOpen(); });
}

bool CMainView::CanSave() const
{
    return m_core->Picture().HoldsFrame();
}

std::optional<std::string> CMainView::ChooseFile(bool save)
{
    const std::string initial = InitialName();
    return m_fileChooser ? m_fileChooser(save, initial) : ChooseWithDialog(this, save, initial);
}

bool CMainView::OnFileSave()
{
    return OnFileSaveAs();
}

void CMainView::ReportSaveFailure(const std::string& path, const std::string& reason, bool unattended)
{
    const std::string text = "The file " + path + " could not be saved: " + reason;
    // An unattended save has nobody to press OK, nor to read the status bar.
    if (unattended) {
        m_core->Frame().SetStatusText(text);
        m_unattendedSaves.Failed(path, reason);
    } else {
        ShowMessageBox(this, FromCore(text), QString(), MessageButtons::Ok, MessageIcon::Warning);
    }
}

bool CMainView::WriteSaveImage(const std::string& path, const ImagingImage* image, bool unattended)
{
    if (!image)
        return false;
    const std::string ext = LowerExtension(path);
    const ImageFileFormat format = IsJpegExtension(ext) ? ImageFileFormat::Jpeg : ImageFileFormat::Bmp;
    std::string error;
    if (image->Save(path, format, &error)) {
        if (unattended)
            m_unattendedSaves.Saved(path);
        return true;
    }
    ReportSaveFailure(path, error, unattended);
    return false;
}

bool CMainView::WriteSingleFrame(const std::string& path, const std::vector<uint8_t>* frame, bool unattended)
{
    std::string error = "the image held is not a movie frame";
    const bool saved = frame && m_core->Movie().WriteFrame(path, *frame, &error);
    if (!saved)
        ReportSaveFailure(path, error, unattended);
    else if (unattended)
        m_unattendedSaves.Saved(path);
    return saved;
}

CMainView::SHeldSave CMainView::TakeHeldSave(const CMainViewPicture::CHold& hold, const std::string& path)
{
    SHeldSave held;
    held.path = path;
    if (m_core->Picture().First(hold).Blank)
        return held;
    if (LowerExtension(path) != "mwf")
        held.image = m_core->CreateSaveImage(hold);
    else if (std::vector<uint8_t> frame; m_core->Picture().HeldFrameChunk(hold, frame))
        held.frame = std::move(frame);
    return held;
}

bool CMainView::WriteHeldSave(const SHeldSave& held)
{
    if (LowerExtension(held.path) != "mwf")
        return WriteSaveImage(held.path, held.image.get(), true);
    return WriteSingleFrame(held.path, held.frame.empty() ? nullptr : &held.frame, true);
}

bool CMainView::OnFileSaveAs()
{
    const bool unattended = m_session.SavesUnattended();
    std::string path;
    // The operator's own saves go on the recent-file list.
    const auto saved = [&](bool done) {
        if (done && !unattended)
            m_mainFrame.AddToRecentFileList(path);
        return done;
    };
    if (unattended) {
        path = m_session.SaveName();
    } else {
        const std::optional<std::string> chosen = ChooseFile(true);
        if (!chosen)
            return false;
        path = *chosen;
        CRegistry().WriteLastDirectory(FolderOf(path));
    }

    if (LowerExtension(path) != "mwf") {
        ImageHandle image = m_core->CreateSaveImage();
        return saved(WriteSaveImage(path, image.get(), unattended));
    }

    bool whole = false;
    if (m_core->Movie().FrameCount() >= 1 && !unattended) {
        const int answer =
            ShowMessageBox(this, IDS_SAVE_MOVIE_QUESTION, 0, MessageButtons::YesNoCancel, MessageIcon::Question);
        if (answer == IDCANCEL)
            return false;
        whole = answer == IDYES;
    }
    if (!whole) {
        std::vector<uint8_t> frame;
        bool held = false;
        if (const CMainViewPicture::CHold hold(m_core->Picture()); hold)
            held = m_core->Picture().HeldFrameChunk(hold, frame);
        return saved(WriteSingleFrame(path, held ? &frame : nullptr, unattended));
    }
    std::string error;
    if (m_core->Movie().Write(path, &error))
        return saved(true);
    ReportSaveFailure(path, error, unattended);
    return false;
}

void CMainView::OnFileOpen()
{
    const std::optional<std::string> chosen = ChooseFile(false);
    if (!chosen)
        return;
    CRegistry().WriteLastDirectory(FolderOf(*chosen));
    if (OpenImageFile(*chosen, false))
        m_mainFrame.AddToRecentFileList(*chosen);
}

bool CMainView::OpenImageFile(const std::string& path, bool batch)
{
    // A movie playing on would step through frames the file replaces (an
    // AVI export's own opens come from its worker and go on).
    if (!batch)
        m_core->History().Playback().StopPlaying();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_core->Frame().SetMovieState(false, false);
    m_core->SetFrameStatusText(std::string());
    if (batch) {
        // A batch run's trace of the movie it leaves; written only where the
        // diagnostic folder is.
        std::ofstream trace(MapWindowsPath("C:\\Tumbix\\TumbLog.txt"), std::ios::app);
        if (trace)
            trace << "Completed file Images = " << m_core->Movie().FrameCount() << "\n";
    }

    CMainViewPicture& picture = m_core->Picture();
    CMainViewMovie& movie = m_core->Movie();
    picture.ForgetHeldFrame();
    movie.Clear();
    m_core->Frame().BeginProgress(LoadString(IDS_LOADING_FILE) + std::filesystem::path(path).filename().string());

    const auto finish = [this](bool result) {
        if (m_core->Movie().FrameCount() > 1)
            m_core->Frame().SetMovieState(true, true);
        m_core->Frame().EndProgress();
        UpdateButtons();
        QApplication::restoreOverrideCursor();
        return result;
    };
    const auto refuse = [&](unsigned textId) {
        if (!batch)
            ShowMessageBox(this, textId, 0, MessageButtons::Ok, MessageIcon::None);
        return finish(false);
    };

    if (LowerExtension(path) != "mwf") {
        std::string refusal;
        ImageHandle image = ImagingImage::Load(path, &refusal);
        if (!image && !refusal.empty()) {
            const std::string text = "The file " + path + " was refused: " + refusal + ".";
            WriteAppLog(text);
            if (batch)
                m_core->Frame().SetStatusText(text);
            else
                ShowMessageBox(this, FromCore(text), QString(), MessageButtons::Ok, MessageIcon::Warning);
            return finish(false);
        }
        // The picture shown before stays only while nothing replaces it.
        if (!image)
            return refuse(IDS_CANNOT_OPEN_FILE);
        picture.SetComposite(std::move(image));
        m_bBlankShown = false;
        ShowLoadedImage();
        m_core->Frame().SetImageState(true, 100);
        picture.SetZoom(100);
        return finish(true);
    }

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return refuse(IDS_CANNOT_OPEN_FILE);
    ::close(fd);
    std::string held;
    movie.Read(path, &held);
    if (!held.empty()) {
        // The file may well be whole: this machine had no room to hold it.
        const std::string text =
            "The movie " + path + " could not be opened whole: " + held + ". " +
            (movie.FrameCount() > 0 ? "Only its first " + std::to_string(movie.FrameCount()) + " images are shown."
                                    : std::string("None of its images can be shown."));
        WriteAppLog(text);
        if (!batch)
            ShowMessageBox(this, FromCore(text), QString(), MessageButtons::Ok, MessageIcon::Warning);
        if (movie.FrameCount() < 1)
            return finish(false);
    }
    if (movie.FrameCount() < 1 || !m_core->History().ShowFrame(1))
        return refuse(IDS_INVALID_FILE_CONTENTS);
    picture.MarkLayoutChanged();
    m_core->Frame().SetImageState(true, 100);
    picture.SetZoom(100);
    if (movie.FrameCount() < 2) {
        // One frame stays as a still image.
        movie.ClearFrames();
        m_core->Frame().SetMovieState(false, false);
        m_core->SetFrameStatusText(std::string());
    } else {
        m_core->Frame().SetMovieState(true, true);
    }
    return finish(true);
}

void CMainView::ShowLoadedImage()
{
    CMainViewPicture& picture = m_core->Picture();
    const ImagingImage* image = picture.Composite();
    if (!m_pImageWnd || !image)
        return;
    m_pImageWnd->SetPanes(1, kViewCommandSinglePane);
    const SEdges area = picture.ImageArea().value_or(SEdges{});
    int width = area.Width();
    int height = area.Height();
    const double imageRatio = double(image->Width()) / double(image->Height());
    if (width > 0 && height > 0 && std::abs(double(width) / double(height) - imageRatio) > 0.005) {
        if (double(width) / double(height) > imageRatio)
            width = static_cast<int>(std::ceil(height * imageRatio));
        else
            height = static_cast<int>(std::ceil(width / imageRatio));
    }
    const int left = area.left + (area.Width() - width) / 2;
    const int top = area.top + (area.Height() - height) / 2;
    m_pImageWnd->setGeometry(left, top, width, height);
    m_pImageWnd->SetImage(image);
    // The next composed picture starts its composite afresh.
    picture.MarkLayoutChanged();
    m_pImageWnd->update();
}
