// Grabs the frame, the log-on dialog, the About box and the print dialog to PNG files in the
// build folder, to look at the layouts.
#include "framework/CommandIds.h"
#include "shell/AboutDlg.h"
#include "shell/KelmViewPrintDialog.h"
#include "shell/MainFrame.h"
#include "shell/Password.h"
#include "shell/Preferences.h"
#include "support/TempHome.h"
#include "support_gui/ModalDriver.h"

#include <QDialogButtonBox>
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

    CPreferences preferences(frame);
    ASSERT_TRUE(preferences.SetActivePage(0));
    Grab(preferences, "preferences-general");
    ASSERT_TRUE(preferences.SetActivePage(1));
    Grab(preferences, "preferences-savehistory");
}
