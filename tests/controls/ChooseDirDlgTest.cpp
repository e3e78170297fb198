/*
 * Runs the folder chooser modally against a made-up set of drives over real folders in a temporary
 * home. Run() hands the starting folder to the dialog, queues the user's actions and then blocks
 * in DoModal() until those actions close it. The helpers read the tree as plain lists of texts and
 * act on it through events, so the tests compare what a user would see. A double-click changes the
 * chosen folder, while opening the dialog or picking a drive only changes what is shown. The last
 * test checks the drive and path functions without a dialog.
 */
#include "controls/ChooseDirDlg.h"
#include "controls/DirectoryTree.h"
#include "controls/DriveCombo.h"
#include "controls/LocalDrives.h"
#include "support/TempHome.h"
#include "support_gui/ModalDriver.h"
#include "support_gui/ScriptedMessageBoxes.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// GoogleTest finds this printer by the argument's type, so it has to stand in QString's own
// namespace, the global one, and not in the unnamed namespace below.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A drive of folders in a temporary home, a second drive that is not mounted,
// and the root file system.
class ChooseDirDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_drive = QString::fromStdString(m_home.Path()) + "/drive";
        m_cdrom = QString::fromStdString(m_home.Path()) + "/cdrom";
        // "Beta" has a capital among lower-case names to pin the sort order: the tree must list
        // alpha, Beta, gamma, whereas a plain comparison of character codes would put Beta first.
        for (const char* folder : {"alpha/one/x", "alpha/two", "Beta", "gamma/deep"})
            ASSERT_TRUE(QDir().mkpath(m_drive + "/" + folder));
        // The cdrom folder is listed as a drive but never created, which is what makes it "not
        // ready". The lambda reads members of the fixture, so it must not stay installed after the
        // test.
        InstallDriveSource([this] { return std::vector<SDrive>{{"/", ""}, {m_drive, "DATA"}, {m_cdrom, "CD"}}; });
    }
    // Removes the source that captured this fixture before the fixture is destroyed; a later call
    // would otherwise reach through a dangling pointer.
    void TearDown() override { InstallDriveSource(nullptr); }

    // Opens the dialog on the folder the way its callers do, lets the user act
    // and returns the dialog's answer.
    int Run(const QString& folder, std::function<void(CChooseDirDlg*)> user)
    {
        m_dialog.SetInitialFolder(folder);
        m_dialog.SetChosenFolder(folder);
        m_dialog.Tree()->SetPath(folder);
        CModalDriver driver;
        // The actions have to be queued before DoModal(), which does not return until the dialog
        // closes. For that reason each user function must end by pressing OK or rejecting.
        driver.Then([&](QWidget* modal) { user(qobject_cast<CChooseDirDlg*>(modal)); });
        const int answer = m_dialog.DoModal();
        // A step left over would mean that the user function, and every expectation in it, never
        // ran.
        EXPECT_EQ(driver.Remaining(), 0);
        return answer;
    }

    TempHome m_home;
    QString m_drive;
    QString m_cdrom;
    CScriptedMessageBoxes m_boxes;
    // Declared last, the dialog is destroyed first, while the message boxes and the temporary home
    // still exist.
    CChooseDirDlg m_dialog;
};

// The texts of the item's children.
QStringList Children(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// The texts from the root item down the chain of the shown path.
QStringList Chain(const CDirectoryTree* tree)
{
    QStringList texts;
    // Anything but exactly one top-level item gives an empty chain, so a tree with a stale second
    // root fails the comparison.
    const QTreeWidgetItem* item = tree->topLevelItemCount() == 1 ? tree->topLevelItem(0) : nullptr;
    while (item && CDirectoryTree::IsOnPath(item)) {
        texts << item->text(0);
        const QTreeWidgetItem* next = nullptr;
        // Subfolders that are only listed are not on the path and are skipped. For /alpha the
        // chain is the drive and "alpha", although "one" and "two" hang below it.
        for (int i = 0; i < item->childCount(); ++i)
            if (CDirectoryTree::IsOnPath(item->child(i)))
                next = item->child(i);
        item = next;
    }
    return texts;
}

// Gives null unless exactly one item in the whole tree has the text. A null result can therefore
// mean a missing name or a repeated one, and callers need names that are unique in the tree.
QTreeWidgetItem* Find(const CDirectoryTree* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found[0] : nullptr;
}

// Presses, releases and double-clicks the item, the events a double-click
// brings, straight to the tree.
void DoubleClick(CDirectoryTree* tree, const QString& text)
{
    QTreeWidgetItem* item = Find(tree, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    // The item's rectangle is in viewport coordinates and is only useful for a click once the item
    // has been scrolled into view.
    tree->scrollToItem(item);
    const QPointF at = tree->visualItemRect(item).center();
    const QPointF global = tree->viewport()->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        // A release reports no button as still held, while a press and a double-click report the
        // left one. The button that caused the event is the left one in all four.
        QMouseEvent event(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &event);
    }
}

// Picks the entry from the open drop-down list, as a click does.
void ChooseDrive(CDriveCombo* drives, const QString& root)
{
    // Looks the entry up by its stored root, since the shown text also carries the volume name.
    const int index = drives->findData(root);
    ASSERT_GE(index, 0);
    drives->showPopup();
    QAbstractItemView* list = drives->view();
    const QModelIndex entry = list->model()->index(index, 0);
    // Only the highlight moves here; Return then commits it, so the combo box reports a choice
    // made by the user and not a change made by code.
    list->setCurrentIndex(entry);
    QTest::keyClick(list, Qt::Key_Return);
}

void ClickOk(CChooseDirDlg* dialog)
{
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

TEST_F(ChooseDirDlgTest, OpensOnTheFolderWithItsChainAndSubfolders)
{
    // The trailing slash adds no empty link to the chain, yet the name field and the chosen folder
    // keep the text exactly as it was given.
    const int answer = Run(m_drive + "/alpha/", [&](CChooseDirDlg* dlg) {
        EXPECT_EQ(Chain(dlg->Tree()), QStringList({m_drive, "alpha"}));
        EXPECT_EQ(Children(Find(dlg->Tree(), "alpha")), QStringList({"one", "two"}));
        EXPECT_EQ(dlg->Tree()->currentItem(), Find(dlg->Tree(), "alpha"));
        EXPECT_EQ(dlg->NameEdit()->text(), m_drive + "/alpha/");
        EXPECT_TRUE(dlg->NameEdit()->isReadOnly());
        EXPECT_EQ(dlg->Drives()->currentData().toString(), m_drive);
        ClickOk(dlg);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(m_dialog.ChosenFolder(), m_drive + "/alpha/") << "OK without a double-click keeps the folder";
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(ChooseDirDlgTest, ListsTheDrivesSortedWithTheirVolumeNames)
{
    Run(m_drive, [&](CChooseDirDlg* dlg) {
        CDriveCombo* drives = dlg->Drives();
        ASSERT_EQ(drives->count(), 3);
        // A drive without a volume name keeps the separating blank, hence "/ ". The source lists
        // drive before cdrom, so the order expected here proves the sorting.
        EXPECT_EQ(drives->itemText(0), "/ ");
        EXPECT_EQ(drives->itemText(1), m_cdrom + " CD");
        EXPECT_EQ(drives->itemText(2), m_drive + " DATA");
        dlg->reject();
    });
}

TEST_F(ChooseDirDlgTest, AFolderThatDoesNotExistShowsItsChainAndTheSearchError)
{
    Run(m_drive + "/missing/deeper", [&](CChooseDirDlg* dlg) {
        // Both missing levels still appear in the chain, because it comes from the path and not
        // from the disk. Only listing the subfolders of the last level fails, and that gives a
        // single message.
        EXPECT_EQ(Chain(dlg->Tree()), QStringList({m_drive, "missing", "deeper"}));
        EXPECT_EQ(Find(dlg->Tree(), "deeper")->childCount(), 0);
        dlg->reject();
    });
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "FindFirstFile() returned INVALID_HANDLE_VALUE");
    EXPECT_EQ(m_boxes.Shown()[0].caption, "DEBUG");
}

TEST_F(ChooseDirDlgTest, DoubleClicksMoveTheChainDownAndUp)
{
    const int answer = Run(m_drive + "/alpha", [&](CChooseDirDlg* dlg) {
        CDirectoryTree* tree = dlg->Tree();
        // Going down replaces the siblings: "two" leaves the tree, and the new end of the chain
        // lists its own subfolder "x".
        DoubleClick(tree, "one");
        EXPECT_EQ(Chain(tree), QStringList({m_drive, "alpha", "one"}));
        EXPECT_EQ(Find(tree, "two"), nullptr);
        EXPECT_EQ(Children(Find(tree, "one")), QStringList({"x"}));
        EXPECT_EQ(dlg->NameEdit()->text(), m_drive + "/alpha/one");

        // The shown folder again: nothing changes.
        DoubleClick(tree, "one");
        // A second listing appended to the first would show "x" twice.
        EXPECT_EQ(Children(Find(tree, "one")), QStringList({"x"}));

        // The way up works by double-clicking an item of the chain. The levels below it leave the
        // chain, and the drive lists all its folders again.
        DoubleClick(tree, m_drive);
        EXPECT_EQ(Chain(tree), QStringList({m_drive}));
        EXPECT_EQ(Children(tree->topLevelItem(0)), QStringList({"alpha", "Beta", "gamma"}));
        EXPECT_EQ(dlg->NameEdit()->text(), m_drive);
        ClickOk(dlg);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(m_dialog.ChosenFolder(), m_drive) << "the drive's root without a trailing slash";
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(ChooseDirDlgTest, ACollapsedFolderListsItsSubfoldersOnceWhenDoubleClicked)
{
    Run(m_drive + "/alpha", [&](CChooseDirDlg* dlg) {
        CDirectoryTree* tree = dlg->Tree();
        tree->setFocus();
        tree->setCurrentItem(Find(tree, "alpha"));
        // Left collapses the current item when it is expanded, so the double-click below meets a
        // closed folder whose children are already in the tree.
        QTest::keyClick(tree, Qt::Key_Left);
        ASSERT_FALSE(Find(tree, "alpha")->isExpanded());
        // The double-click must open the folder again without adding "one" and "two" a second
        // time.
        DoubleClick(tree, "alpha");
        EXPECT_EQ(Children(Find(tree, "alpha")), QStringList({"one", "two"}));
        EXPECT_TRUE(Find(tree, "alpha")->isExpanded());
        dlg->reject();
    });
}

TEST_F(ChooseDirDlgTest, TheRootFileSystemsRootIsASlash)
{
    // With "/" as the only drive, the temporary folder belongs to it, so the chain runs from "/"
    // through every parent folder down to "drive".
    InstallDriveSource([] { return std::vector<SDrive>{{"/", ""}}; });
    Run(m_drive, [&](CChooseDirDlg* dlg) {
        const QStringList chain = Chain(dlg->Tree());
        ASSERT_FALSE(chain.isEmpty());
        EXPECT_EQ(chain.front(), "/");
        EXPECT_EQ(chain.back(), "drive");
        // Rebuilding the path from the items must not double the slash after the root item, whose
        // own text is already "/".
        EXPECT_EQ(CDirectoryTree::FolderOf(Find(dlg->Tree(), "alpha")), m_drive + "/alpha");
        DoubleClick(dlg->Tree(), "/");
        EXPECT_EQ(dlg->NameEdit()->text(), "/");
        ClickOk(dlg);
    });
    EXPECT_EQ(m_dialog.ChosenFolder(), "/");
}

TEST_F(ChooseDirDlgTest, ADriveThatIsNotReadyIsRefusedAndTheListReturns)
{
    const int answer = Run(m_drive + "/gamma", [&](CChooseDirDlg* dlg) {
        // The refused choice has to be undone in both places: the combo box returns to the earlier
        // drive and the tree keeps its chain. The only trace is one warning.
        ChooseDrive(dlg->Drives(), m_cdrom);
        EXPECT_EQ(dlg->Drives()->currentData().toString(), m_drive);
        EXPECT_EQ(Chain(dlg->Tree()), QStringList({m_drive, "gamma"}));
        dlg->reject();
    });
    EXPECT_EQ(answer, IDCANCEL);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Drive " + m_cdrom + ": is not ready.");
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Error");
    EXPECT_EQ(m_boxes.Shown()[0].icon, MessageIcon::Warning);
}

TEST_F(ChooseDirDlgTest, ChoosingADriveShowsItsCurrentFolderWithoutChoosingIt)
{
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is saved first and put back after the
    // dialog has closed; later tests would otherwise start in a temporary folder.
    ASSERT_TRUE(QDir::setCurrent(m_drive + "/gamma"));
    const int answer = Run(QString(), [&](CChooseDirDlg* dlg) {
        // No folder given: the current folder.
        EXPECT_EQ(Chain(dlg->Tree()), QStringList({m_drive, "gamma"}));
        EXPECT_EQ(dlg->NameEdit()->text(), m_drive + "/gamma");
        EXPECT_EQ(dlg->Drives()->currentData().toString(), m_drive);

        ChooseDrive(dlg->Drives(), "/");
        // The current folder belongs to the deeper drive and not to "/", so choosing "/" shows
        // just its root.
        EXPECT_EQ(Chain(dlg->Tree()), QStringList({"/"}));
        EXPECT_EQ(dlg->NameEdit()->text(), "/");

        // Back on the drive of the current folder: that folder again.
        ChooseDrive(dlg->Drives(), m_drive);
        EXPECT_EQ(Chain(dlg->Tree()), QStringList({m_drive, "gamma"}));
        EXPECT_EQ(Children(Find(dlg->Tree(), "gamma")), QStringList({"deep"}));
        ClickOk(dlg);
    });
    QDir::setCurrent(previous);
    EXPECT_EQ(answer, IDOK);
    // Run() set the chosen folder to the same empty string, and two drive changes followed by OK
    // have not replaced it.
    EXPECT_EQ(m_dialog.ChosenFolder(), QString()) << "only a double-click chooses";
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(ChooseDirDlgTest, AProgramPathOfWindowsOpensInTheDataRoot)
{
    // Stands in for the Windows program folder: C:\KelmView\Updates is expected to open this
    // folder of the temporary home.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_home.File("KelmView/Updates/old"))));
    Run("C:\\KelmView\\Updates", [&](CChooseDirDlg* dlg) {
        // Only the last two links are compared, since those before them depend on where the
        // temporary home lies. The name field keeps the Windows spelling.
        EXPECT_EQ(Chain(dlg->Tree()).mid(Chain(dlg->Tree()).size() - 2), QStringList({"KelmView", "Updates"}));
        EXPECT_EQ(Children(Find(dlg->Tree(), "Updates")), QStringList({"old"}));
        EXPECT_EQ(dlg->NameEdit()->text(), "C:\\KelmView\\Updates");
        dlg->reject();
    });
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(ChooseDirDlgTest, FolderNamesKeepEveryCharacter)
{
    const QString folder = m_drive + QString::fromUtf8("/Камеры");
    ASSERT_TRUE(QDir().mkpath(folder + QString::fromUtf8("/Übersicht")));
    Run(folder, [&](CChooseDirDlg* dlg) {
        EXPECT_EQ(Chain(dlg->Tree()).back(), QString::fromUtf8("Камеры"));
        EXPECT_EQ(Children(Find(dlg->Tree(), QString::fromUtf8("Камеры"))),
                  QStringList({QString::fromUtf8("Übersicht")}));
        // The chosen path is put together from item texts, so a character lost in the tree would
        // show up in the folder compared below.
        DoubleClick(dlg->Tree(), QString::fromUtf8("Übersicht"));
        ClickOk(dlg);
    });
    EXPECT_EQ(m_dialog.ChosenFolder(), folder + QString::fromUtf8("/Übersicht"));
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST(LocalDrives, AFolderBelongsToTheDeepestDriveAboveIt)
{
    InstallDriveSource([] { return std::vector<SDrive>{{"/a", ""}, {"/ab", ""}, {"/a/b/c", ""}, {"/a", "again"}}; });
    // The source gives /a, /ab, /a/b/c and /a again. Dropping the repeat leaves three, and the
    // added "/" makes four.
    EXPECT_EQ(LocalDrives().size(), 4u) << "the root file system joins, a repeated root does not";
    // A drive matches whole path components and the longest match wins. "/abc" begins with "/ab"
    // as text but is not below it, so it falls to "/", while "/a/b/c/d" goes to "/a/b/c" and not
    // to "/a".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b", "/a"}, {"/a", "/a"}, {"/ab/c", "/ab"}, {"/abc", "/"}, {"/a/b/c/d", "/a/b/c"}, {"/", "/"},
    };
    for (const auto& [folder, drive] : cases)
        EXPECT_EQ(DriveOfFolder(folder), drive) << folder;
    InstallDriveSource(nullptr);

    bool haveRoot = false;
    // With the test's source removed the drives are those of the machine running the test, so only
    // what holds on any of them is checked: "/" is present and every root is absolute.
    for (const SDrive& drive : LocalDrives()) {
        haveRoot = haveRoot || drive.root == "/";
        EXPECT_TRUE(QDir(drive.root).isAbsolute()) << drive.root.toStdString();
    }
    EXPECT_TRUE(haveRoot);
    EXPECT_EQ(JoinFolder("/", "etc"), "/etc");
    EXPECT_EQ(JoinFolder("/media/usb", "x"), "/media/usb/x");
}
