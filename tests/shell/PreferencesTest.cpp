/*
 * Checks the preferences sheet against the stored settings: each test writes values through
 * CRegistry, opens a sheet on a main frame, works its controls and reads the settings back. Stored
 * values must be written before the page is opened, since the page takes them from there. Changes
 * reach the settings through OK or Apply, apart from a text size that is not on offer, which is
 * corrected even when the sheet is cancelled. Modal dialogs are answered by steps queued in the
 * driver before the click or command that opens them. The fixture gives each test its own home
 * folder, so settings do not pass from one test to the next.
 */
#include "controls/ChooseDirDlg.h"
#include "controls/DirectoryTree.h"
#include "framework/CommandIds.h"
#include "platform/DataRoot.h"
#include "shell/MainFrame.h"
#include "shell/Preferences.h"
#include "shell/PreferencesGeneral.h"
#include "shell/PreferencesSaveHistory.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"
#include "support/TempHome.h"
#include "support_gui/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The settings file byte for byte, so that any rewrite with another value or order shows up. A
// file that cannot be opened gives an empty string.
std::string SettingsText()
{
    std::ifstream in(RegistryFilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> StoredFiles()
{
    std::vector<std::string> files;
    CRegistry().ReadSiteListFiles(files);
    return files;
}

// The entries from top to bottom; for the site list files the top one is the file in use.
QStringList Entries(const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

class PreferencesTest : public testing::Test {
protected:
    TempHome home;
    CModalDriver driver;
};

} // namespace

TEST_F(PreferencesTest, GeneralPageShowsTheSettingsClampedAndFixesAnUnknownTextSizeAtOnce)
{
    CRegistry registry;
    ASSERT_TRUE(registry.WriteSiteListFiles({"/sites/a.dat", "/sites/b.dat"}));
    // 2500 is above what the page's box can show and appears there as 2000. The stored number has
    // to survive a cancelled sheet.
    ASSERT_TRUE(registry.WriteHistorySizes(2500, 40));
    // 13 is not among the sizes offered; the page falls back to 12.
    ASSERT_TRUE(registry.WriteMinimumTextSize(13));
    ASSERT_TRUE(registry.WriteMinimumTextWindowWidth(320));
    ASSERT_TRUE(registry.WriteCheckPing(true));
    ASSERT_TRUE(registry.WriteSortCameras(false));
    ASSERT_TRUE(registry.WriteSoftwareUpdateDir("/updates"));

    CMainFrame frame;
    // The command opens the sheet as a modal dialog and returns when it closes, so the checks have
    // to run from inside, and the steps must end by closing it.
    driver.Then([](QWidget* dialog) {
        auto* sheet = qobject_cast<CPreferences*>(dialog);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), "Preferences");
        EXPECT_EQ(sheet->GetPageCount(), 3);
        CPreferencesGeneral* general = sheet->General();
        EXPECT_EQ(Entries(general->SiteListFiles()), (QStringList{"/sites/a.dat", "/sites/b.dat"}));
        EXPECT_EQ(general->SiteListFiles()->currentIndex(), 0);
        EXPECT_EQ(general->LocalSizeSpin()->text(), "2000");
        EXPECT_EQ(general->DownloadSizeSpin()->text(), "40");
        EXPECT_EQ(general->TextSizes()->currentText(), "12");
        EXPECT_EQ(general->Sample()->font().pixelSize(), 12);
        EXPECT_TRUE(general->Sample()->font().fixedPitch());
        EXPECT_EQ(general->Sample()->toPlainText(), "Sample Text");
        EXPECT_EQ(general->WindowWidthSpin()->value(), 320);
        EXPECT_TRUE(general->CheckPingBox()->isChecked());
        EXPECT_FALSE(general->SortCamerasBox()->isChecked());
        EXPECT_EQ(general->UpdateFolderEdit()->text(), "/updates");
        // Neither the clamped history size nor the corrected text size counts as a change by the
        // user.
        EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
        sheet->CancelButton()->click();
    });
    frame.Router().Execute(ID_PREFERENCES);
    EXPECT_EQ(driver.Handled(), 1);

    // Cancelled, yet the text size was put right; the rest stays as stored.
    int size = 0, local = 0, download = 0;
    registry.ReadMinimumTextSize(size);
    registry.ReadHistorySizes(local, download);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(local, 2500);
}

TEST_F(PreferencesTest, OkWithoutChangesWritesNothing)
{
    CRegistry registry;
    ASSERT_TRUE(registry.WriteSiteListFiles({"/sites/a.dat"}));
    ASSERT_TRUE(registry.WriteMinimumTextSize(14));
    ASSERT_TRUE(registry.WritePellorinServers("u", "p", {0x0A000001}, {5201}, {true}));
    CMainFrame frame;
    // Reading some groups makes their keys; only values count here.
    {
        CPreferences first(frame);
        for (int page = 0; page < first.GetPageCount(); ++page)
            ASSERT_TRUE(first.SetActivePage(page));
        first.CancelButton()->click();
    }
    const std::string before = SettingsText();
    CPreferences sheet(frame);
    ASSERT_TRUE(sheet.SetActivePage(0));
    ASSERT_TRUE(sheet.SetActivePage(1));
    ASSERT_TRUE(sheet.SetActivePage(2));
    sheet.OkButton()->click();
    // Compares the whole file, which also covers settings that no page shows.
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(PreferencesTest, SiteListFilesMoveToTheFrontOnceAndTheTenthIsTheLast)
{
    const QString folder = QString::fromStdString(home.File("sites"));
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<std::string> ten;
    // Gives s0.dat to s9.dat, a full list with s0 at the front and s9 at the end.
    for (int i = 0; i < 10; ++i)
        ten.push_back(QStringLiteral("%1/s%2.dat").arg(folder).arg(i).toStdString());
    ASSERT_TRUE(CRegistry().WriteSiteListFiles(ten));
    CMainFrame frame;
    const int sitesBefore = frame.SiteList().GetSiteCount();
    CPreferences sheet(frame);
    ASSERT_TRUE(sheet.SetActivePage(0));
    CPreferencesGeneral* general = sheet.General();

    // The same file in other letters moves, without a second entry; the
    // file dialog may name a file that does not exist yet.
    const QString upper = folder + QStringLiteral("/S3.DAT");
    driver.Then([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(files->nameFilters(), (QStringList{"Site List Files (*.dat)", "All Files (*)"}));
        files->selectFile(upper);
        // accept is protected in QFileDialog but public in QDialog. The call through the base is
        // virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(files)->accept();
    });
    general->BrowseSiteListButton()->click();
    EXPECT_EQ(driver.Handled(), 1);
    QStringList entries = Entries(general->SiteListFiles());
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.front(), upper);
    // contains compares with case, so this asks for the old spelling: the entry takes the letters
    // of the newly chosen name.
    EXPECT_FALSE(entries.contains(folder + QStringLiteral("/s3.dat")));
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());

    // An eleventh drops the oldest.
    general->OnChooseSiteListFile(QStringLiteral("/new/x.dat"));
    entries = Entries(general->SiteListFiles());
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.front(), "/new/x.dat");
    EXPECT_FALSE(entries.contains(folder + QStringLiteral("/s9.dat")));

    // Choosing a later entry in the list moves it too.
    general->SiteListFiles()->setCurrentIndex(4);
    emit general->SiteListFiles()->activated(4);
    EXPECT_EQ(general->SiteListFiles()->currentIndex(), 0);
    const QString moved = general->SiteListFiles()->itemText(0);
    EXPECT_EQ(moved, entries[4]);

    // Up to Apply the changes live in the sheet alone, and the frame's site list knows nothing of
    // them.
    EXPECT_FALSE(frame.SiteList().IsReloadPending());
    sheet.ApplyButton()->click();
    const std::vector<std::string> stored = StoredFiles();
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored.front(), moved.toStdString());
    // The list is read again from the new file only when its form opens.
    EXPECT_TRUE(frame.SiteList().IsReloadPending());
    EXPECT_EQ(frame.SiteList().GetSiteCount(), sitesBefore);
}

TEST_F(PreferencesTest, TheDefaultSiteListFileShowsWhereItReallyIs)
{
    // A new installation stores the Windows program's name of the default file.
    CMainFrame frame;
    // Making the frame was enough to store this name; no page has been opened yet.
    ASSERT_EQ(StoredFiles(), std::vector<std::string>{"C:\\KelmView\\SiteList.DAT"});
    CPreferences sheet(frame);
    ASSERT_TRUE(sheet.SetActivePage(0));
    CPreferencesGeneral* general = sheet.General();
    const QString real = QString::fromStdString(CSiteListData::FilePath());
    EXPECT_TRUE(real.startsWith(QString::fromStdString(home.Path()))) << real.toStdString();
    EXPECT_EQ(Entries(general->SiteListFiles()), QStringList{real});
    // Chosen by its real name it is the same file, not a second entry.
    general->OnChooseSiteListFile(real);
    EXPECT_EQ(Entries(general->SiteListFiles()), QStringList{real});

    // Shown whole: the box's text field holds the whole path (before, the
    // page's share of the sheet cut it).
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QComboBox* box = general->SiteListFiles();
    // The style works out the text field from the option, so this has to describe the box as it is
    // drawn: not editable, with a frame. The sheet must be shown first, or the box would not have
    // its final width.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    option.frame = true;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(real)) << real.toStdString();
    // Leaves a picture of the page in the temporary folder, to be looked at by eye.
    EXPECT_TRUE(sheet.grab().save(QDir::temp().filePath("kelmview-preferences-general.png")));
    sheet.CancelButton()->click();
}

TEST_F(PreferencesTest, ChangedGroupsAreWrittenAndReachTheFrame)
{
    ASSERT_TRUE(CRegistry().WriteHistorySizes(100, 10));
    ASSERT_TRUE(CRegistry().WriteMinimumTextSize(14));
    CMainFrame frame;
    CPreferences sheet(frame);
    ASSERT_TRUE(sheet.SetActivePage(0));
    CPreferencesGeneral* general = sheet.General();

    general->LocalSizeSpin()->stepUp();
    general->TextSizes()->setCurrentIndex(general->TextSizes()->findText("20"));
    // Emitted by hand for the same reason as with the site list: setting the index from code does
    // not count as a choice.
    emit general->TextSizes()->activated(general->TextSizes()->currentIndex());
    EXPECT_EQ(general->Sample()->font().pixelSize(), 20);
    general->WindowWidthSpin()->stepUp();
    general->SortCamerasBox()->click();
    general->UpdateFolderEdit()->setText(QStringLiteral("/pkg"));
    sheet.OkButton()->click();

    CRegistry registry;
    int local = 0, download = 0, size = 0, width = 0;
    bool sort = false;
    std::string folder;
    registry.ReadHistorySizes(local, download);
    registry.ReadMinimumTextSize(size);
    registry.ReadMinimumTextWindowWidth(width);
    registry.ReadSortCameras(sort);
    registry.ReadSoftwareUpdateDir(folder);
    EXPECT_EQ(local, 101);
    // Both history sizes are written by one call, so changing the local one must carry the
    // download size along unchanged.
    EXPECT_EQ(download, 10);
    EXPECT_EQ(size, 20);
    // No width was stored, so the box started at 0 and one step made it 1.
    EXPECT_EQ(width, 1);
    EXPECT_TRUE(sort);
    EXPECT_EQ(folder, "/pkg");
    // The running frame takes the new values on OK, without being made again.
    EXPECT_EQ(frame.LocalHistorySize(), 101);
    EXPECT_EQ(frame.MinimumTextSize(), 20);
    EXPECT_EQ(frame.MinimumTextWindowWidth(), 1);
}

TEST_F(PreferencesTest, QuickSaveTimesAreSecondsOfTheDay)
{
    ASSERT_TRUE(CRegistry().WriteSaveHistTimes(90, 3600));
    CMainFrame frame;
    {
        CPreferences sheet(frame);
        ASSERT_TRUE(sheet.SetActivePage(1));
        CPreferencesSaveHistory* page = sheet.SaveHistory();
        // 90 seconds are one minute and 30 seconds after midnight; 3600 are one hour.
        EXPECT_EQ(page->BeforeEdit()->text(), "00:01:30");
        EXPECT_EQ(page->AfterEdit()->text(), "01:00:00");
        EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
        page->BeforeEdit()->setTime(QTime(0, 2, 5));
        page->AfterEdit()->setTime(QTime(23, 59, 59));
        EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
        sheet.OkButton()->click();
    }
    int before = 0, after = 0;
    CRegistry().ReadSaveHistTimes(before, after);
    // 2 * 60 + 5 = 125. The other time, 23:59:59, is 23 * 3600 + 59 * 60 + 59 = 86399, the last
    // second of a day.
    EXPECT_EQ(before, 125);
    EXPECT_EQ(after, 86399);
}

TEST_F(PreferencesTest, UpdateFolderComesFromTheFolderChooser)
{
    const QString start = QString::fromStdString(home.File("updates"));
    // Lies inside the start folder, so one mkpath makes both.
    const QString chosen = start + QStringLiteral("/2025");
    ASSERT_TRUE(QDir().mkpath(chosen));
    ASSERT_TRUE(CRegistry().WriteSoftwareUpdateDir(start.toStdString()));
    CMainFrame frame;
    CPreferences sheet(frame);
    ASSERT_TRUE(sheet.SetActivePage(0));
    CPreferencesGeneral* general = sheet.General();

    // Cancelled: nothing changes.
    driver.Then([&](QWidget* dialog) {
        auto* chooser = qobject_cast<CChooseDirDlg*>(dialog);
        ASSERT_NE(chooser, nullptr);
        // The chooser opens at the folder now in the edit field.
        EXPECT_EQ(chooser->Tree()->GetPath(), start);
        chooser->reject();
    });
    general->BrowseUpdateFolderButton()->click();
    EXPECT_EQ(general->UpdateFolderEdit()->text(), start);
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());

    // A folder chosen in the tree becomes the setting once applied.
    driver.Then([&](QWidget* dialog) {
        auto* chooser = qobject_cast<CChooseDirDlg*>(dialog);
        ASSERT_NE(chooser, nullptr);
        chooser->Tree()->SetPath(chosen);
        // SetPath places the tree from code; the signal stands for the user picking that folder.
        emit chooser->Tree()->PathChosen();
        chooser->accept();
    });
    general->BrowseUpdateFolderButton()->click();
    // Counts both dialogs, the cancelled one and this one.
    EXPECT_EQ(driver.Handled(), 2);
    EXPECT_EQ(general->UpdateFolderEdit()->text(), chosen);
    sheet.OkButton()->click();
    std::string folder;
    CRegistry().ReadSoftwareUpdateDir(folder);
    EXPECT_EQ(folder, chosen.toStdString());
}
