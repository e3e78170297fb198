/*
 * Shows the general settings and stores those the user changed. OnInitDialog fills the controls
 * from the registry while m_initialising mutes change tracking; afterwards each edit sets the flag
 * of its group through Changed, and OnApply writes the flagged groups and passes some of them on
 * to the frame. The recent site list files are kept in a vector whose first entry is the file in
 * use, and the combo box mirrors it index by index, so every change to the vector is followed by
 * FillFiles.
 */
#include "shell/PreferencesGeneral.h"

#include "controls/ChooseDirDlg.h"
#include "controls/DirectoryTree.h"
#include "framework/FileDialogFilter.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "platform/DataRoot.h"
#include "shell/FrameServices.h"
#include "site/sitelist/SiteListData.h"
#include "site/settings/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Upper limit of all three number fields: both history sizes in MB and the window width.
constexpr int kMaximumSize = 2000;
constexpr size_t kMaximumFiles = 10;
// The most characters of a site list path the page widens for.
constexpr int kWidestPath = 80;
// The entry taken when the stored text size is none of the list's ("12").
constexpr int kDefaultTextSizeEntry = 7;
// The entries are looked up by their text, and kDefaultTextSizeEntry is a position in this table,
// so inserting a size before "12" means moving that index too.
const char* const kTextSizes[] = {"5",  "6",  "7",  "8",  "9",  "10", "11", "12", "14",
                                  "16", "18", "20", "22", "24", "26", "28", "36"};

// A number that only the arrows change: the field itself takes no typing.
class CSpinEdit : public QSpinBox {
public:
    explicit CSpinEdit(QWidget* parent)
        : QSpinBox(parent)
    {
        setRange(0, kMaximumSize);
        // Only the inner line edit is made read-only; the same setting on the spin box itself
        // would stop the arrows as well.
        lineEdit()->setReadOnly(true);
    }
};

// A site list file as the program opens it: names stored in the Windows
// program's form ("C:\KelmView\SiteList.DAT") live under the data root.
QString ShownPath(const std::string& path)
{
    // Also used for comparing files, so a stored Windows name and the path it maps to count as one
    // file.
    return PathText(MapWindowsPath(path));
}

} // namespace

// Only a reference to the frame is kept, so the frame must outlive the page. The values are not
// read here but in OnInitDialog.
CPreferencesGeneral::CPreferencesGeneral(IFrameServices& frame, QWidget* parent)
    : CPropertyPage(QStringLiteral("General"), parent)
    , m_frame(frame)
    , m_files(new QComboBox(this))
    , m_browseFile(new QPushButton(QStringLiteral("..."), this))
    , m_localSize(new CSpinEdit(this))
    , m_downloadSize(new CSpinEdit(this))
    , m_textSizes(new QComboBox(this))
    , m_sample(new QPlainTextEdit(this))
    , m_windowWidth(new CSpinEdit(this))
    , m_checkPing(new QCheckBox(QStringLiteral("Check PING Response Time"), this))
    , m_sortCameras(new QCheckBox(QStringLiteral("Sort Camera Names"), this))
    , m_updateFolder(new QLineEdit(this))
    , m_browseFolder(new QPushButton(QStringLiteral("..."), this))
{
    for (const char* size : kTextSizes)
        m_textSizes->addItem(QString::fromLatin1(size));
    m_sample->setReadOnly(true);
    m_sample->setFixedHeight(60);
    m_browseFile->setFixedWidth(32);
    m_browseFolder->setFixedWidth(32);
    // Makes the size hint follow the longest entry, which FillFiles relies on when it sets the
    // minimum width.
    m_files->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Site List file:"), this));
    fileRow->addWidget(m_files, 1);
    fileRow->addWidget(m_browseFile);
    layout->addLayout(fileRow);

    auto* sizes = new QGroupBox(QStringLiteral("Maximum History File Size"), this);
    auto* sizesForm = new QFormLayout(sizes);
    sizesForm->addRow(QStringLiteral("Local Files (MB):"), m_localSize);
    sizesForm->addRow(QStringLiteral("Download Segments (MB):"), m_downloadSize);
    layout->addWidget(sizes);

    auto* overlay = new QGroupBox(QStringLiteral("Text Overlay"), this);
    auto* overlayForm = new QFormLayout(overlay);
    overlayForm->addRow(QStringLiteral("Minimum Text Size:"), m_textSizes);
    overlayForm->addRow(QStringLiteral("Sample:"), m_sample);
    overlayForm->addRow(QStringLiteral("Minimum Window Width:"), m_windowWidth);
    layout->addWidget(overlay);

    layout->addWidget(m_checkPing);
    layout->addWidget(m_sortCameras);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Software update location:"), this));
    folderRow->addWidget(m_updateFolder, 1);
    folderRow->addWidget(m_browseFolder);
    layout->addLayout(folderRow);
    layout->addStretch(1);

    connect(m_browseFile, &QPushButton::clicked, this, &CPreferencesGeneral::OnBrowseSiteListFile);
    // The activated signal comes from a user's choice only, so FillFiles can reset the index
    // without starting OnSiteListFileChange again. The value, toggle and text signals used below
    // also fire when code sets a control, which is why they go through Changed.
    connect(m_files, &QComboBox::activated, this, &CPreferencesGeneral::OnSiteListFileChange);
    // Both sizes share one flag because they are stored by a single call.
    connect(m_localSize, &QSpinBox::valueChanged, this, [this] { Changed(m_historySizesChanged); });
    connect(m_downloadSize, &QSpinBox::valueChanged, this, [this] { Changed(m_historySizesChanged); });
    connect(m_windowWidth, &QSpinBox::valueChanged, this, [this] { Changed(m_textOverlayChanged); });
    connect(m_textSizes, &QComboBox::activated, this, [this](int index) {
        // The sample follows the choice at once, while the stored size waits for OnApply.
        SetSampleFont(m_textSizes->itemText(index).toInt());
        Changed(m_textOverlayChanged);
    });
    connect(m_checkPing, &QCheckBox::toggled, this, [this] { Changed(m_checkPingChanged); });
    connect(m_sortCameras, &QCheckBox::toggled, this, [this] { Changed(m_sortCamerasChanged); });
    connect(m_updateFolder, &QLineEdit::textChanged, this, [this] { Changed(m_updateFolderChanged); });
    connect(m_browseFolder, &QPushButton::clicked, this, &CPreferencesGeneral::OnBrowseUpdateFolder);
}

// Takes the group's flag by reference, so one function serves all the handlers. During
// OnInitDialog it does nothing, otherwise just opening the page would mark it as modified.
void CPreferencesGeneral::Changed(bool& flag)
{
    if (m_initialising)
        return;
    flag = true;
    SetModified();
}

void CPreferencesGeneral::OnInitDialog()
{
    // Must be set before the first control is filled and cleared only after the last one.
    m_initialising = true;
    CRegistry registry;
    registry.ReadSiteListFiles(m_siteListFiles);
    FillFiles();

    int local = 0, download = 0;
    registry.ReadHistorySizes(local, download);
    // A stored value outside the range is shown at its limit, 5000 as 2000. The registry keeps the
    // old number until one of the two sizes is changed and applied, since both are then written.
    m_localSize->setValue(std::clamp(local, 0, kMaximumSize));
    m_downloadSize->setValue(std::clamp(download, 0, kMaximumSize));

    int textSize = 0;
    registry.ReadMinimumTextSize(textSize);
    int entry = m_textSizes->findText(QString::number(textSize));
    // A stored size missing from the list, such as 13, is replaced by entry 7, "12", and written
    // back at once without waiting for OnApply. The second choice, the last entry, only matters if
    // the list were shorter than that.
    if (entry < 0) {
        entry = m_textSizes->count() > kDefaultTextSizeEntry ? kDefaultTextSizeEntry : m_textSizes->count() - 1;
        textSize = m_textSizes->itemText(entry).toInt();
        registry.WriteMinimumTextSize(textSize);
    }
    m_textSizes->setCurrentIndex(entry);
    // Setting the index from code does not send activated, so the sample has to be updated here.
    SetSampleFont(textSize);

    int width = 0;
    registry.ReadMinimumTextWindowWidth(width);
    m_windowWidth->setValue(std::clamp(width, 0, kMaximumSize));

    bool checkPing = false, sortCameras = false;
    registry.ReadCheckPing(checkPing);
    registry.ReadSortCameras(sortCameras);
    m_checkPing->setChecked(checkPing);
    m_sortCameras->setChecked(sortCameras);
    std::string folder;
    registry.ReadSoftwareUpdateDir(folder);
    m_updateFolder->setText(PathText(folder));
    m_initialising = false;
}

void CPreferencesGeneral::SetSampleFont(int size)
{
    m_sampleFont = QFont(QStringLiteral("Courier New"));
    // If Courier New is not installed, the hint asks for another fixed-width font.
    m_sampleFont.setStyleHint(QFont::Monospace);
    m_sampleFont.setFixedPitch(true);
    m_sampleFont.setWeight(QFont::Normal);
    // Qt accepts only pixel sizes above zero, and text that is no number converts to 0, hence the
    // lower bound of 1.
    m_sampleFont.setPixelSize(std::max(size, 1));
    m_sample->setFont(m_sampleFont);
    m_sample->setPlainText(QStringLiteral("Sample Text"));
}

// Rebuilds the box from the vector in the same order, so a combo index can be used directly as a
// vector index.
void CPreferencesGeneral::FillFiles()
{
    m_files->clear();
    for (const std::string& path : m_siteListFiles) {
        const QString shown = ShownPath(path);
        m_files->addItem(shown);
        // The tooltip carries the full path for entries wider than the box.
        m_files->setItemData(m_files->count() - 1, shown, Qt::ToolTipRole);
    }
    // The front entry is the file in use; with no files nothing is selected.
    m_files->setCurrentIndex(m_siteListFiles.empty() ? -1 : 0);
    // The box is as wide as its longest path (up to a point: the page widens
    // with it), not the page's share, which cut the data root's path short.
    const int widest = m_files->fontMetrics().horizontalAdvance(QString(kWidestPath, QLatin1Char('x')));
    // The size hint is taken after the items are in, so it reflects the new paths; a box of short
    // paths stays narrower than the limit of 80 characters.
    m_files->setMinimumWidth(std::min(m_files->sizeHint().width(), widest));
}

void CPreferencesGeneral::OnBrowseSiteListFile()
{
    // Stored names may still be the Windows program's, under C:\KelmView.
    const std::string current = PathBytes(m_files->currentText());
    const QString start = PathText(MapWindowsPath(current.empty() ? std::string("C:\\KelmView\\") : current));
    QFileDialog dialog(nullptr, QString(), start);
    // A save dialog also accepts a name that does not exist yet, so a new site list can be
    // started. The overwrite question is turned off below because choosing a file here only
    // records its name.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "north" becomes "north.dat".
    dialog.setDefaultSuffix(QStringLiteral("dat"));
    dialog.setNameFilters(FileDialogFilters(LoadString(IDS_SITE_LIST_FILTER)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OnChooseSiteListFile(dialog.selectedFiles().front());
}

void CPreferencesGeneral::OnChooseSiteListFile(const QString& path)
{
    const std::string chosen = PathBytes(path);
    const QString folded = path.toCaseFolded();
    // Removing the old entry before inserting keeps the file from appearing twice: with a.dat,
    // b.dat and c.dat, choosing B.DAT gives B.DAT, a.dat, c.dat.
    std::erase_if(m_siteListFiles, [&](const std::string& file) { return ShownPath(file).toCaseFolded() == folded; });
    m_siteListFiles.insert(m_siteListFiles.begin(), chosen);
    // Entries are dropped from the end, where those chosen longest ago have moved.
    if (m_siteListFiles.size() > kMaximumFiles)
        m_siteListFiles.resize(kMaximumFiles);
    FillFiles();
    m_siteListFilesChanged = true;
    SetModified();
}

void CPreferencesGeneral::OnSiteListFileChange(int index)
{
    // Index 0 is already the file in use, so choosing it again changes nothing.
    if (index <= 0 || static_cast<size_t>(index) >= m_siteListFiles.size())
        return;
    // Copied before the erase, which would invalidate a reference into the vector. Choosing index
    // 2 of a, b, c gives c, a, b.
    const std::string chosen = m_siteListFiles[static_cast<size_t>(index)];
    m_siteListFiles.erase(m_siteListFiles.begin() + index);
    m_siteListFiles.insert(m_siteListFiles.begin(), chosen);
    FillFiles();
    m_siteListFilesChanged = true;
    SetModified();
}

void CPreferencesGeneral::OnBrowseUpdateFolder()
{
    const QString folder = m_updateFolder->text();
    CChooseDirDlg dialog;
    dialog.SetInitialFolder(folder);
    dialog.SetChosenFolder(folder);
    dialog.Tree()->SetPath(folder);
    // Setting the text fires textChanged, which marks the folder as changed; a cancelled dialog or
    // the same folder leaves the page unmodified.
    if (dialog.DoModal() == IDOK && dialog.ChosenFolder() != folder)
        m_updateFolder->setText(dialog.ChosenFolder());
}

// Each flag is cleared as its group is written, so a second Apply without new edits writes
// nothing. It returns true in every case.
bool CPreferencesGeneral::OnApply()
{
    CRegistry registry;
    if (m_siteListFilesChanged) {
        m_siteListFilesChanged = false;
        registry.WriteSiteListFiles(m_siteListFiles);
        // Read from the new file when the site list form opens next.
        m_frame.SiteList().SetReloadPending(true);
    }
    if (m_historySizesChanged) {
        m_historySizesChanged = false;
        // Both sizes are written even if only one was edited, and the frame gets the same values
        // so that it need not read the registry again.
        registry.WriteHistorySizes(m_localSize->value(), m_downloadSize->value());
        m_frame.SetHistorySizes(m_localSize->value(), m_downloadSize->value());
    }
    if (m_textOverlayChanged) {
        m_textOverlayChanged = false;
        // With no size selected there is no text to convert, so only the window width is stored.
        if (m_textSizes->currentIndex() >= 0) {
            const int size = m_textSizes->currentText().toInt();
            registry.WriteMinimumTextSize(size);
            m_frame.SetMinimumTextSize(size);
        }
        registry.WriteMinimumTextWindowWidth(m_windowWidth->value());
        m_frame.SetMinimumTextWindowWidth(m_windowWidth->value());
    }
    // This setting and the two after it go to the registry alone; the frame is not called for
    // them.
    if (m_checkPingChanged) {
        m_checkPingChanged = false;
        registry.WriteCheckPing(m_checkPing->isChecked());
    }
    if (m_sortCamerasChanged) {
        m_sortCamerasChanged = false;
        registry.WriteSortCameras(m_sortCameras->isChecked());
    }
    if (m_updateFolderChanged) {
        m_updateFolderChanged = false;
        registry.WriteSoftwareUpdateDir(PathBytes(m_updateFolder->text()));
    }
    return true;
}
