/*
 * Runs the dialog that settles how an AVI file is written and from which movies. The constructor
 * builds the widgets and ends in OnInitDialog, which loads the stored settings into members and
 * fields. While the dialog is open, edits stay in the widgets; accept checks them, copies them to
 * the members the getters return and stores them. The movie list works separately: AddFiles and
 * the remove handlers change m_movies at once and then call FillFileList, so a list row and a
 * vector index mean the same movie.
 */
#include "viewer/SaveAVIFileDlg.h"

#include "controls/TumbixListCtrl.h"
#include "framework/FileDialogFilter.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "platform/DataRoot.h"
#include "site/settings/Registry.h"
#include "viewcore/movie/MWFBuildFile.h"
#include "viewcore/movie/RegisterTransaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

// Both limits serve twice: they clamp what the settings store returns and bound what accept takes
// from the fields.
constexpr int kMaxLines = 200;
constexpr int kMaxSizeMB = 4000;

// Built from whole calendar fields, so fractions of a second are dropped. The system locale
// decides the order and separators of both parts.
QString LocaleTime(const CDateTime& time)
{
    const QDateTime value(QDate(time.GetYear(), time.GetMonth(), time.GetDay()),
                          QTime(time.GetHour(), time.GetMinute(), time.GetSecond()));
    const QLocale locale = QLocale::system();
    return locale.toString(value.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(value.time(), QLocale::ShortFormat);
}

} // namespace

// Every widget gets the dialog as its parent, so Qt deletes them with it and the raw member
// pointers need no cleanup.
CSaveAVIFileDlg::CSaveAVIFileDlg(QWidget* parent)
    : QDialog(parent)
    , m_name(new QLineEdit(this))
    , m_useAlt(new QCheckBox(QStringLiteral("Alternate Text:"), this))
    , m_alt(new QLineEdit(this))
    , m_lines(new QLineEdit(this))
    , m_maxSize(new QLineEdit(this))
    , m_averaging(new QCheckBox(QStringLiteral("Use Time Averaging:"), this))
    , m_current(new QRadioButton(QStringLiteral("Current Movie"), this))
    , m_files(new QRadioButton(QStringLiteral("Files"), this))
    , m_list(new CTumbixListCtrl(this))
{
    setWindowTitle(QStringLiteral("Save AVI File"));
    setObjectName(QStringLiteral("saveAviFileDialog"));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    auto* add = new QPushButton(QStringLiteral("Add File"), this);
    auto* remove = new QPushButton(QStringLiteral("Remove File"), this);
    auto* removeAll = new QPushButton(QStringLiteral("Remove All Files"), this);
    browse->setObjectName(QStringLiteral("browse"));
    add->setObjectName(QStringLiteral("addFile"));
    remove->setObjectName(QStringLiteral("removeFile"));
    removeAll->setObjectName(QStringLiteral("removeAllFiles"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Made after the fields, "..." would come last but the list on Tab.
    setTabOrder(m_name, browse);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("AVI File Name:"), this), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(m_useAlt, 1, 0);
    grid->addWidget(m_alt, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Additional Lines:"), this), 2, 0);
    grid->addWidget(m_lines, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Max AVI File Size:"), this), 3, 0);
    grid->addWidget(m_maxSize, 3, 1);
    auto* note = new QLabel(QStringLiteral("Size in MB (0 = No Maximum, 650 = CD (70 Min CD), 2200 = 2 files per DVD, "
                                           "4000 = Max file size )"),
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, 4, 0, 1, 3);
    grid->addWidget(m_averaging, 5, 0, 1, 2);
    auto* sources = new QHBoxLayout;
    sources->addWidget(m_current);
    sources->addWidget(m_files);
    sources->addStretch();
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(add);
    fileButtons->addWidget(remove);
    fileButtons->addWidget(removeAll);
    fileButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(sources);
    layout->addWidget(m_list, 1);
    layout->addLayout(fileButtons);
    layout->addWidget(buttons);
    resize(640, 480);

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAddFile(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemoveFile(); });
    connect(removeAll, &QPushButton::clicked, this, [this] { OnRemoveAllFiles(); });
    connect(m_useAlt, &QCheckBox::toggled, this, [this] { OnAlternateText(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });

    auto* messages = new CMessageMap(this);
    // The option ids are still 0 when this handler is installed, since OnInitDialog assigns them
    // afterwards. The lambda captures the dialog and reads the ids when a message arrives, so it
    // compares against the assigned values.
    messages->On(CTumbixListCtrl::PopupMenuItemMessage(), [this](WPARAM command, LPARAM) {
        const int id = static_cast<int>(command);
        if (id == m_addOption)
            OnAddFile();
        else if (id == m_removeOption)
            OnRemoveFile();
        else if (id == m_removeAllOption)
            OnRemoveAllFiles();
        return LRESULT(0);
    });
    // Has to come last: it fills the fields, activates the finished layout and adds the list's
    // columns and menu options.
    OnInitDialog();
}

void CSaveAVIFileDlg::OnInitDialog()
{
    CRegistry registry;
    registry.ReadAVIFileName(m_fileName);
    m_additionalLines = 0;
    registry.ReadAVISettings(m_altText, m_bUseAltText, m_bTimeAveraging, m_additionalLines);
    // A stored value outside the range is pulled to the nearest limit, so 500 lines become 200 and
    // -3 becomes 0. The field then starts with a number that ReadNumber accepts.
    m_additionalLines = std::clamp(m_additionalLines, 0, kMaxLines);
    registry.ReadAVIMaxFileSize(m_maxFileSizeMB);
    m_maxFileSizeMB = std::clamp(m_maxFileSizeMB, 0, kMaxSizeMB);

    m_name->setText(PathText(m_fileName));
    m_useAlt->setChecked(m_bUseAltText);
    m_alt->setText(FromCore(m_altText));
    m_lines->setText(QString::number(m_additionalLines));
    m_maxSize->setText(QString::number(m_maxFileSizeMB));
    m_averaging->setChecked(m_bTimeAveraging);
    // The source is not among the stored settings, so each new dialog starts on the current movie.
    m_current->setChecked(true);
    // Called directly because setChecked emits toggled only on a change: a box that starts
    // unchecked and stays so would leave the alternate text field enabled.
    OnAlternateText();

    // The columns take their shares of the list's width as laid out.
    layout()->activate();
    // The second list gives the shares in percent: half the width for the name, 20 for each time
    // and 10 for the image count.
    m_list->SetColumns({QStringLiteral("File Name"), QStringLiteral("Start Time"), QStringLiteral("End Time"),
                        QStringLiteral("Images")},
                       {50, 20, 20, 10});
    m_list->SetDrawOption1(true);
    m_list->SetDrawOption2(true);
    m_addOption = m_list->AddPopupMenuOption(QStringLiteral("&Add File"), true, true);
    m_removeOption = m_list->AddPopupMenuOption(QStringLiteral("&Remove File"), true, false);
    m_removeAllOption = m_list->AddPopupMenuOption(QStringLiteral("Remove All &Files"), true, false);
}

// Fills two parallel vectors, where the same index means the same movie, in order of start time.
// Earlier contents are dropped, and both come back empty when no file is listed.
void CSaveAVIFileDlg::GetFiles(std::vector<std::string>& names, std::vector<unsigned>& imageCounts) const
{
    names.clear();
    imageCounts.clear();
    for (const SMovie& movie : m_movies) {
        names.push_back(movie.name);
        imageCounts.push_back(movie.images);
    }
}

void CSaveAVIFileDlg::OnBrowse()
{
    const std::string current = PathBytes(m_name->text());
    QFileDialog dialog(this, QString(), PathText(current.empty() ? MapWindowsPath("C:\\KelmView\\Untitled") : current));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("avi"));
    dialog.setNameFilters(FileDialogFilters(LoadString(IDS_AVI_FILTER)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // OK asks before an existing file is overwritten.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The choice only goes into the name field. m_fileName keeps its old value until accept, so
    // Cancel in the main dialog discards it.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetFileName(PathBytes(dialog.selectedFiles().front()));
}

void CSaveAVIFileDlg::SetFileName(const std::string& path)
{
    m_name->setText(PathText(path));
}

void CSaveAVIFileDlg::OnAddFile()
{
    CRegistry registry;
    std::string folder;
    // The read has to stand first in the condition, because it fills the folder that the second
    // test examines. If it fails or yields an empty folder, the dialog starts at the default path.
    const std::string start = registry.ReadAVIMWFDirectory(folder) && !folder.empty()
                                  ? folder + "/Untitled"
                                  : MapWindowsPath("C:\\KelmView\\Untitled");
    QFileDialog dialog(this, QString(), PathText(start));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDefaultSuffix(QStringLiteral("mwf"));
    dialog.setNameFilters(FileDialogFilters(LoadString(IDS_MWF_FILTER)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Keeps this dialog to picking: Qt's own file dialog then offers no renaming, deleting or
    // creating of folders.
    dialog.setOption(QFileDialog::ReadOnly);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::vector<std::string> paths;
    for (const QString& path : dialog.selectedFiles())
        paths.push_back(PathBytes(path));
    AddFiles(paths);
}

// Adds each regular file that is not yet listed and can be scanned, and skips the others without a
// message. Settings and list are updated once, after the loop.
void CSaveAVIFileDlg::AddFiles(const std::vector<std::string>& paths)
{
    std::string lastFolder;
    for (const std::string& path : paths) {
        if (path.empty() || !std::filesystem::is_regular_file(path))
            continue;
        // Noted before the duplicate and scan checks, so the folder is remembered even when its
        // file adds nothing to the list.
        lastFolder = std::filesystem::path(path).parent_path().string();
        if (std::any_of(m_movies.begin(), m_movies.end(), [&](const SMovie& m) { return m.name == path; }))
            continue;
        SMovie movie;
        movie.name = path;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool scanned = ScanMovieFile(path, movie.start, movie.end, movie.images);
        // Override cursors form a stack, so each set needs its own restore. It stands before the
        // scanned test so that a skipped file does not leave the wait cursor behind.
        QApplication::restoreOverrideCursor();
        if (!scanned)
            continue;
        // Finds the first movie that starts later and inserts before it, which keeps the vector
        // sorted. With movies at 10:00 and 12:00, one at 11:00 goes between them. The comparison
        // is strict, so a movie with an equal start goes after those already there.
        const auto later =
            std::find_if(m_movies.begin(), m_movies.end(), [&](const SMovie& m) { return movie.start < m.start; });
        m_movies.insert(later, movie);
    }
    // Still empty when no path named an existing regular file; the stored folder then stays as it
    // was.
    if (!lastFolder.empty())
        CRegistry().WriteAVIMWFDirectory(lastFolder);
    FillFileList();
}

// Reads the movie into local lists and a string table that are discarded on return; only the frame
// data is used. The three results are written only on success, so on false the caller's values are
// unchanged.
bool CSaveAVIFileDlg::ScanMovieFile(const std::string& path, CDateTime& start, CDateTime& end, unsigned& images)
{
    CMWFBuildFile movie;
    CTransactionList lists[3];
    CStringTable2 table;
    const std::string caption = LoadString(IDS_SCANNING_FILE) + " " + std::filesystem::path(path).filename().string();
    movie.ReadFile(path, lists[0], lists[1], lists[2], table, caption.c_str());
    if (movie.GetFrameCount() < 1)
        return false;
    int milliseconds = 0;
    // Frames are numbered from 1, so the last one has the number of the frame count. A movie with
    // a single frame gets the same start and end. The millisecond parts are not passed on.
    movie.GetFrameTime(1, start, milliseconds);
    movie.GetFrameTime(movie.GetFrameCount(), end, milliseconds);
    images = static_cast<unsigned>(movie.GetFrameCount());
    return true;
}

// The marked row is used directly as an index into m_movies, which holds because FillFileList adds
// the rows in vector order. The range check covers a list with nothing marked, where the row is
// -1.
void CSaveAVIFileDlg::OnRemoveFile()
{
    const int row = m_list->MarkedItem();
    if (row < 0 || row >= static_cast<int>(m_movies.size()))
        return;
    m_movies.erase(m_movies.begin() + row);
    FillFileList();
}

void CSaveAVIFileDlg::OnRemoveAllFiles()
{
    m_movies.clear();
    FillFileList();
}

void CSaveAVIFileDlg::OnAlternateText()
{
    m_alt->setEnabled(m_useAlt->isChecked());
}

void CSaveAVIFileDlg::FillFileList()
{
    m_list->DeleteAllItems();
    // Rows may have moved since the mark was set, so it is cleared; otherwise a following removal
    // could take a different movie than the one the operator marked.
    m_list->SetMarkedItem(-1);
    for (const SMovie& movie : m_movies) {
        const int row = m_list->InsertItem(m_list->GetItemCount(), PathText(movie.name));
        m_list->SetItemText(row, 1, LocaleTime(movie.start));
        m_list->SetItemText(row, 2, LocaleTime(movie.end));
        m_list->SetItemText(row, 3, QString::number(movie.images));
    }
}

// Both limits are allowed values. Empty text or text such as "12a" fails the conversion and gives
// 0, so value may be used only when the result is true. On failure the field is focused and
// selected for retyping.
bool CSaveAVIFileDlg::ReadNumber(QLineEdit* field, int lowest, int highest, int& value)
{
    bool ok = false;
    value = field->text().trimmed().toInt(&ok);
    if (ok && value >= lowest && value <= highest)
        return true;
    ShowMessageBox(this, QStringLiteral("Please enter an integer between %1 and %2.").arg(lowest).arg(highest),
                   QString(), MessageButtons::Ok, MessageIcon::Warning);
    field->setFocus();
    field->selectAll();
    return false;
}

// Everything is checked before a member changes, so an early return leaves the dialog open with
// its earlier values intact.
void CSaveAVIFileDlg::accept()
{
    int lines = 0;
    int size = 0;
    // The second field is read only if the first one passes, so the operator sees one message at a
    // time.
    if (!ReadNumber(m_lines, 0, kMaxLines, lines) || !ReadNumber(m_maxSize, 0, kMaxSizeMB, size))
        return;
    const std::string name = PathBytes(m_name->text().trimmed());
    // OK without a name counts as Cancel: the dialog closes as rejected and nothing is stored.
    if (name.empty()) {
        reject();
        return;
    }
    if (std::filesystem::exists(name)) {
        // Any answer but Yes returns to the open dialog, where another name can be entered. On Yes
        // the old file is deleted here, before the dialog closes.
        if (ShowMessageBox(this, QStringLiteral("The AVI file already exists. Overwrite the file?"),
                           QStringLiteral("Overwrite File"), MessageButtons::YesNo, MessageIcon::Question) != IDYES)
            return;
        std::error_code ignored;
        std::filesystem::remove(name, ignored);
    }
    m_fileName = name;
    m_bUseAltText = m_useAlt->isChecked();
    m_altText = ToCore(m_alt->text());
    m_additionalLines = lines;
    m_maxFileSizeMB = size;
    m_bTimeAveraging = m_averaging->isChecked();
    m_source = m_files->isChecked() ? kFiles : kCurrentMovie;

    CRegistry registry;
    registry.WriteAVIFileName(m_fileName);
    registry.WriteAVISettings(m_altText, m_bUseAltText, m_bTimeAveraging, m_additionalLines);
    registry.WriteAVIMaxFileSize(m_maxFileSizeMB);
    // The base class closes the dialog, so it is called after the members are set and stored; the
    // caller can read them as soon as the dialog returns.
    QDialog::accept();
}
