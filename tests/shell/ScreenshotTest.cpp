// Grabs the frame with its tool bars and status bar, the log-on dialog, the About box, the
// print dialog, the preferences, the user list, the please-wait box, the address dialog and the folder
// chooser to PNG files in the build folder, to look at the layouts.
#include "controls/ChooseDirDlg.h"
#include "controls/DelayDialog.h"
#include "controls/DirectoryTree.h"
#include "controls/GetIPAddress.h"
#include "controls/KelmProgressCtrl.h"
#include "controls/TumbixListCtrl.h"
#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "shell/AboutDlg.h"
#include "shell/CameraToolBar.h"
#include "shell/KelmViewPrintDialog.h"
#include "shell/MainFrame.h"
#include "shell/MainToolBar.h"
#include "shell/Password.h"
#include "shell/PasswordList.h"
#include "shell/Preferences.h"
#include "support/TempHome.h"
#include "support_gui/ModalDriver.h"
#include "support_gui/WaitUntil.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Shows the widget and writes what it paints to screenshot-<name>.png in the working directory.
// The ASSERT macros return only from this function, so after a failed picture the calling test
// still goes on to its next one.
void Grab(QWidget& widget, const char* name)
{
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Being exposed does not mean that the content is painted, so the event loop runs a little
    // longer before the picture is taken.
    QTest::qWait(20);
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    ASSERT_TRUE(picture.save(QStringLiteral("screenshot-%1.png").arg(name)));
}

} // namespace

TEST(Screenshots, FrameLogOnAndAbout)
{
    // Declared before everything else in the test, so it is destroyed last, after the dialogs and
    // the frame.
    TempHome home;
    CPasswordListData users;
    // The fields are split at the TAB given as second argument. The name and password of this row
    // are typed again in the log-on further down, so the two places must change together.
    users.ParseLine("bob\t15\tpw", '\t');
    users.ParseLine("ann\t5\tsecret", '\t');
    ASSERT_TRUE(users.Save());

    CPassword logOn;
    QTest::keyClicks(logOn.UserNameEdit(), "bob");
    QTest::keyClicks(logOn.PasswordEdit(), "pw");
    Grab(logOn, "logon");

    CPassword firstUser(nullptr, true);
    QTest::keyClicks(firstUser.UserNameEdit(), "ann");
    QTest::keyClicks(firstUser.PasswordEdit(), "secret");
    // The confirmation differs from the password in its last letter, so the picture catches the
    // dialog while the two do not match. OK is not pressed.
    QTest::keyClicks(firstUser.ConfirmEdit(), "secrex");
    Grab(firstUser, "firstuser");

    CAboutDlg about;
    Grab(about, "about");

    CKelmViewPrintDialog print(false, PD_NOSELECTION | PD_HIDEPRINTTOFILE);
    print.SetNumberOfImages(8);
    Grab(print, "print");

    CMainFrame frame;
    CModalDriver driver;
    // The answer must be waiting before the main view is pushed: the log-on dialog is modal, and
    // the push does not return until somebody has closed it.
    driver.Then([](QWidget* dialog) {
        auto* dlg = qobject_cast<CPassword*>(dialog);
        QTest::keyClicks(dlg->UserNameEdit(), "bob");
        QTest::keyClicks(dlg->PasswordEdit(), "pw");
        dlg->Buttons()->button(QDialogButtonBox::Ok)->click();
    });
    frame.resize(1280, 600);
    frame.PushFormView(IDD_MAIN_VIEW, false);
    ASSERT_TRUE(frame.IsLoggedOn());
    // Connected, live with four cameras, a movie loaded, progress shown.
    frame.SetConnectedState(ID_TB_DISCONNECT);
    frame.SetImageState(true, 100);
    frame.SetCameraLayoutState(true, 4);
    frame.SetMovieState(true, true);
    frame.CameraToolBar()->SetCameras({"Gate", "Dock"});
    frame.SetConnectionText("Acme - North");
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CKelmProgressCtrl* progress = nullptr;
    const QString text = "Reading movie";
    // The call fills in the pointer. It is handed back to DestroyProgressBar after the picture.
    ASSERT_TRUE(frame.CreateProgressBar(&progress, &text, 0, 10, 200, 1));
    ASSERT_NE(progress, nullptr);
    progress->setValue(40);
    Grab(frame, "frame");
    // The casts give the list entries one common type; without them the compiler could not deduce
    // the type of the braced list.
    for (QToolBar* bar : {frame.StandardToolBar(), static_cast<QToolBar*>(frame.MainToolBar()),
                          static_cast<QToolBar*>(frame.CameraToolBar())})
        EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(frame.statusBar()->isVisible());
    // The same frame is grabbed again for the user list, so the progress bar goes away first.
    frame.DestroyProgressBar(&progress);

    CPreferences preferences(frame);
    // The pages are chosen by number: 0, 1 and 2 are the ones the three picture names stand for,
    // in that order.
    ASSERT_TRUE(preferences.SetActivePage(0));
    Grab(preferences, "preferences-general");
    ASSERT_TRUE(preferences.SetActivePage(1));
    Grab(preferences, "preferences-savehistory");
    ASSERT_TRUE(preferences.SetActivePage(2));
    Grab(preferences, "preferences-pellorin");

    auto* userList = qobject_cast<CPasswordList*>(frame.PushFormView(IDD_PASSWORD_LIST, false));
    ASSERT_NE(userList, nullptr);
    // The click below is aimed at the rectangle of row 0, so the list has to be laid out and
    // painted first. The selection is waited for as well, or the picture could show the row
    // unselected.
    ASSERT_TRUE(WaitUntil([&] { return userList->FirstPaintDone(); }));
    QTest::mouseClick(userList->List()->viewport(), Qt::LeftButton, {}, userList->List()->GetItemRect(0).center());
    ASSERT_TRUE(WaitUntil([&] { return userList->SelectedIndex() == 0; }));
    Grab(frame, "userlist");
}

TEST(Screenshots, SmallDialogs)
{
    TempHome home;
    CDelayDialog wait;
    wait.SetText(IDS_LOADING_MOTION_TIMES, IDS_PLEASE_WAIT);
    Grab(wait, "pleasewait");

    CGetIPAddress address;
    address.SetUnitNumber(2);
    // The address is a number with its first part in the highest byte: C0 A8 01 14 is
    // 192.168.1.20. The second argument is the port.
    address.SetAddress(0xC0A80114, 5200);
    Grab(address, "ipaddress");

    // The folders must exist before the tree is pointed at them. mkpath makes the parent too, so
    // Updates is there with two folders inside it.
    for (const char* folder : {"Updates/2024", "Updates/2025", "Images"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.File(folder))));
    CChooseDirDlg chooser;
    const QString updates = QString::fromStdString(home.File("Updates"));
    chooser.SetInitialFolder(updates);
    chooser.SetChosenFolder(updates);
    chooser.Tree()->SetPath(updates);
    Grab(chooser, "choosedir");
}
