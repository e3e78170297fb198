/*
 * Checks what the connection information dialog shows with a frame's current site, with no frame,
 * and with a main view that reports an alarm. The dialog runs modally, so the checks are passed as
 * a callable that runs inside its event loop while its widgets are visible. The alarm text reaches
 * the dialog through the main view set on the frame.
 */
#include "shell/ConnectionInfoDlg.h"
#include "shell/MainFrame.h"
#include "shell/MainViewInterface.h"
#include "support/TempHome.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs the dialog and reads it while it is shown.
template <typename Read>
void ShowAndRead(CConnectionInfoDlg& dialog, Read read)
{
    // The zero timer fires once DoModal runs its event loop, so read sees the open dialog; accept
    // then ends the loop. The captured references stay valid because DoModal blocks until that
    // point.
    QTimer::singleShot(0, &dialog, [&] {
        read();
        dialog.accept();
    });
    dialog.DoModal();
}

// A main view whose connection was made for a unit's alarm.
class CAlarmMainView : public IMainView {
public:
    void StartUnattendedSession(const std::string&, const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&, const std::string&, const std::string&) override
    {
    }
    bool Disconnect(bool, bool) override { return true; }
    bool SelectAudioChannels(const CNumberTable2&) override { return true; }
    void OnConnectionComplete(bool, const std::string&) override {}
    bool OpenDocumentFile(const std::string&) override { return false; }
    bool GetIncomingAlarmTrigger(std::string& trigger) const override
    {
        trigger = "Door 3 forced";
        return true;
    }
};

} // namespace

TEST(ConnectionInfoDlg, ShowsTheCurrentSiteAndHidesTheTriggerWithoutAnAlarm)
{
    TempHome home;
    CMainFrame frame;
    CSiteListData& sites = frame.SiteList();
    ASSERT_TRUE(sites.AddSite());
    sites.SetCustomer("Acme");
    sites.SetSite("North");
    sites.SetAddress("1 Dock Road");
    sites.SetContactPhone("0123");
    sites.SetContactFax("0456");
    sites.SetContactName("Ann");

    CConnectionInfoDlg dialog(&frame);
    ShowAndRead(dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), "Connection Information");
        EXPECT_EQ(dialog.CustomerEdit()->text(), "Acme");
        EXPECT_EQ(dialog.SiteEdit()->text(), "North");
        EXPECT_EQ(dialog.AddressEdit()->toPlainText(), "1 Dock Road");
        EXPECT_EQ(dialog.PhoneEdit()->text(), "0123");
        EXPECT_EQ(dialog.FaxEdit()->text(), "0456");
        EXPECT_EQ(dialog.ContactEdit()->text(), "Ann");
        // isVisible is also false for every widget of a closed dialog, so this check tells
        // something just because the dialog is open here.
        EXPECT_FALSE(dialog.TriggerLabel()->isVisible());
        EXPECT_FALSE(dialog.TriggerEdit()->isVisible());
        EXPECT_TRUE(dialog.CustomerEdit()->isReadOnly());
    });
}

TEST(ConnectionInfoDlg, WithoutAFrameShowsNoSite)
{
    CConnectionInfoDlg dialog(nullptr);
    ShowAndRead(dialog, [&] {
        EXPECT_TRUE(dialog.CustomerEdit()->text().isEmpty());
        EXPECT_FALSE(dialog.TriggerEdit()->isVisible());
    });
}

TEST(ConnectionInfoDlg, ShowsTheTriggerOfAnIncomingAlarm)
{
    TempHome home;
    CMainFrame frame;
    CAlarmMainView main;
    frame.SetMainView(&main);
    CConnectionInfoDlg dialog(&frame);
    ShowAndRead(dialog, [&] {
        EXPECT_TRUE(dialog.TriggerLabel()->isVisible());
        EXPECT_EQ(dialog.TriggerEdit()->text(), "Door 3 forced");
    });
    // main is declared after frame and so is destroyed before it; clearing the pointer keeps the
    // frame from holding a view that is gone.
    frame.SetMainView(nullptr);
}
