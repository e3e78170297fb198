// Grabs the frame, the log-on dialog, the About box, the print dialog, the please-wait box,
// the address dialog and the folder chooser to PNG files in the build folder, to look at the
// layouts.
#include "controls/ChooseDirDlg.h"
#include "controls/DirectoryTree.h"
#include "controls/DelayDialog.h"
#include "controls/GetIPAddress.h"
#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "shell/AboutDlg.h"
#include "shell/KelmViewPrintDialog.h"
#include "shell/MainFrame.h"
#include "shell/Password.h"
#include "support/TempHome.h"
#include "support_gui/ModalDriver.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void Grab(QWidget& widget, const char* name)
{
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QTest::qWait(20);
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    ASSERT_TRUE(picture.save(QStringLiteral("screenshot-%1.png").arg(name)));
}

} // namespace

TEST(Screenshots, FrameLogOnAndAbout)
{
    TempHome home;
    CPasswordListData users;
    users.ParseLine("bob\t15\tpw", '\t');
    ASSERT_TRUE(users.Save());

    CPassword logOn;
    QTest::keyClicks(logOn.UserNameEdit(), "bob");
    QTest::keyClicks(logOn.PasswordEdit(), "pw");
    Grab(logOn, "logon");
    CPassword firstUser(nullptr, true);
    Grab(firstUser, "firstuser");

    CAboutDlg about;
    Grab(about, "about");

    CKelmViewPrintDialog print(false, PD_NOSELECTION | PD_HIDEPRINTTOFILE);
    print.SetNumberOfImages(8);
    Grab(print, "print");

    CMainFrame frame;
    CModalDriver driver;
    driver.Then([](QWidget* dialog) {
        auto* dlg = qobject_cast<CPassword*>(dialog);
        QTest::keyClicks(dlg->UserNameEdit(), "bob");
        QTest::keyClicks(dlg->PasswordEdit(), "pw");
        dlg->Buttons()->button(QDialogButtonBox::Ok)->click();
    });
    frame.resize(800, 560);
    frame.PushFormView(IDD_MAIN_VIEW, false);
    ASSERT_TRUE(frame.IsLoggedOn());
    Grab(frame, "frame");
}

TEST(Screenshots, SmallDialogs)
{
    TempHome home;
    CDelayDialog wait;
    wait.SetText(IDS_LOADING_MOTION_TIMES, IDS_PLEASE_WAIT);
    Grab(wait, "pleasewait");

    CGetIPAddress address;
    address.SetUnitNumber(2);
    address.SetAddress(0xC0A80114, 5200);
    Grab(address, "ipaddress");

    for (const char* folder : {"Updates/2024", "Updates/2025", "Images"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.File(folder))));
    CChooseDirDlg chooser;
    const QString updates = QString::fromStdString(home.File("Updates"));
    chooser.SetInitialFolder(updates);
    chooser.SetChosenFolder(updates);
    chooser.Tree()->SetPath(updates);
    Grab(chooser, "choosedir");
}
