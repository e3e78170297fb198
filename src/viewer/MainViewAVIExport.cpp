// The main view's "Save AVI &File..." command: the export dialog's choices,
// then the playback worker plays the current movie or the chosen movie
// files one after the other while every frame is written to the AVI file.
// Stop cancels the export.
#include "viewer/MainView.h"

#include "codec/MWHeader.h"
#include "framework/CommandIds.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "platform/DataRoot.h"
#include "viewcore/avi/AVIFile.h"
#include "viewcore/image/LiveImageFile.h"
#include "viewer/SaveAVIFileDlg.h"

#include <QComboBox>
#include <QInputDialog>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace {

// Sent by the playback worker, which waits: lParam the name of the next
// movie file of the export; the result 1 when it was opened.
constexpr const char* kOpenExportFile = "KelmViewMainViewOpenExportFile";

} // namespace

void CMainView::BuildAVIExportCommand()
{
    Commands().On(
        ID_FILE_SAVE_AVI, [this] { OnSaveAVIFile(); },
        [this](CCmdUI& state) { state.Enable(!m_core->AVIExport().Active()); });
    Messages().On(kOpenExportFile, [this](WPARAM, LPARAM name) {
        return LRESULT(OpenImageFile(*reinterpret_cast<const std::string*>(name), true) ? 1 : 0);
    });
    m_core->History().SetFileOpener([this](const std::string& path) {
        return m_core->SendToView(RegisterWindowMessage(kOpenExportFile), 0, reinterpret_cast<LPARAM>(&path)) != 0;
    });
}

std::optional<std::string> CMainView::ChooseAVICodec(const std::vector<SAVICodec>& codecs)
{
    if (m_codecChooser)
        return m_codecChooser(codecs);
    if (codecs.empty())
        return std::nullopt;
    QStringList items;
    for (const SAVICodec& codec : codecs)
        items << QString::fromStdString(codec.Description + " (" + codec.Name + ")");
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Video Compression"));
    dialog.setLabelText(QStringLiteral("Compressor:"));
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // Sized to the list alone, the window cut its own title short beside the
    // icon and buttons of its title bar; the dialog's layout keeps to its
    // fields' sizes, so the list is given the width.
    if (auto* list = dialog.findChild<QComboBox*>())
        list->setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) +
                              10 * dialog.fontMetrics().height());
    const qsizetype index = dialog.exec() == QDialog::Accepted ? items.indexOf(dialog.textValue()) : -1;
    if (index < 0)
        return std::nullopt;
    return codecs[size_t(index)].Name;
}

void CMainView::OnSaveAVIFile()
{
    CAVIExport& avi = m_core->AVIExport();
    if (avi.Active() || m_core->IsWorkerRunning(EViewWorker::Playback))
        return;
    avi.CloseTelemetryFile();
    CSaveAVIFileDlg dialog(this);
    if (m_aviDialogHook)
        m_aviDialogHook(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SAVIExportSettings settings;
    settings.fileName = dialog.FileName();
    settings.altText = dialog.UseAltText();
    settings.altTextValue = dialog.AltText();
    settings.lines = dialog.AdditionalLines();
    settings.maxSizeMB = dialog.MaxFileSizeMB();
    settings.timeAveraging = dialog.TimeAveraging();
    avi.SetSettings(settings);

    if (dialog.Source() == CSaveAVIFileDlg::kFiles) {
        std::vector<std::string> files;
        std::vector<unsigned> images;
        dialog.GetFiles(files, images);
        const int total = static_cast<int>(std::accumulate(images.begin(), images.end(), 0u));
        avi.SetFiles(std::move(files), std::move(images));
        const std::vector<std::string>& chosen = avi.Files();
        if (chosen.empty()) {
            ShowMessageBox(this, IDS_NO_MOVIE_TO_SAVE, IDS_NO_MOVIE_SELECTED_CAPTION, MessageButtons::Ok,
                           MessageIcon::Warning);
            return;
        }
        if (!OpenImageFile(chosen.front(), true))
            return;
        StartAVIExport(total, ProcessingFileText(1, static_cast<int>(chosen.size()), 0, total));
        return;
    }
    avi.SetFiles({}, {});
    if (m_core->Movie().FrameCount() <= 1) {
        ShowMessageBox(this, IDS_NO_MOVIE_TO_SAVE, IDS_NO_MOVIE_TO_SAVE_CAPTION, MessageButtons::Ok,
                       MessageIcon::Warning);
        return;
    }
    if (settings.fileName.empty())
        return;
    StartAVIExport(m_core->Movie().FrameCount(), LoadString(IDS_PROCESSING));
}

void CMainView::StartAVIExport(int totalImages, const std::string& text)
{
    m_core->Frame().SetMovieState(false, false);
    m_core->Frame().BeginProgress(text);
    m_core->Frame().SetProgress(totalImages, 0);

    CMainViewMovie& movie = m_core->Movie();
    CAVIExport& avi = m_core->AVIExport();
    int framePeriodMs = 1000;
    const int count = movie.FrameCount();
    if (avi.Settings().timeAveraging && count > 1) {
        SMWHeader first;
        SMWHeader last;
        std::vector<uint8_t> firstChunk;
        std::vector<uint8_t> lastChunk;
        if (movie.CopyFrame(1, firstChunk) && movie.CopyFrame(count, lastChunk) &&
            ReadMWHeader(firstChunk.data(), static_cast<int>(firstChunk.size()), &first) != 0 &&
            ReadMWHeader(lastChunk.data(), static_cast<int>(lastChunk.size()), &last) != 0) {
            const int64_t seconds = std::llround((HeaderTime(last) - HeaderTime(first)) * 86400.0);
            framePeriodMs = static_cast<int>(seconds * 1000 / count);
        }
    }
    avi.Begin(totalImages, framePeriodMs, true);
    // The telemetry rows go beside the movie only where that folder is.
    const std::string telemetry = MapWindowsPath("C:\\Tumbix\\Telem.csv");
    if (std::filesystem::is_directory(std::filesystem::path(telemetry).parent_path()))
        avi.OpenTelemetryFile(telemetry);
    movie.SetCurrentFrame(0);
    m_core->History().OnMovieCommand(ID_MOVIE_PLAY, 0, 0);
    UpdateButtons();
}
