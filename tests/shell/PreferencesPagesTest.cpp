// The Pellorin and Show Cameras pages of the preferences, through their
// lists and buttons.
#include "controls/CheckControl.h"
#include "controls/CheckList.h"
#include "controls/GetIPAddress.h"
#include "controls/IPAddressCtrl.h"
#include "framework/CommandIds.h"
#include "platform/TcpSocket.h"
#include "shell/FrameSiteAccess.h"
#include "shell/MainFrame.h"
#include "shell/PasswordListData.h"
#include "shell/Preferences.h"
#include "shell/PreferencesPellorin.h"
#include "shell/PreferencesShowCameras.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"
#include "support/SimSite.h"
#include "support/TempHome.h"
#include "support_gui/ModalDriver.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "support_gui/WaitUntil.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QStringList Texts(const CCheckList* list)
{
    QStringList texts;
    for (int i = 0; i < list->GetCount(); ++i)
        texts << list->GetItem(i)->text;
    return texts;
}

// Ticks in row order, 1 for ticked and 0 for not. They stay int, as GetCheck gives them, so that a
// failed comparison prints the numbers.
std::vector<int> Checks(const CCheckList* list)
{
    std::vector<int> checks;
    for (int i = 0; i < list->GetCount(); ++i)
        checks.push_back(list->GetCheck(i));
    return checks;
}

// Ticks or unticks a row with a mouse event, so that the page hears of it through the list, as it
// would from a user. BoxRect wants the row's place in the view, hence the index less TopIndex:
// with row 3 at the top, row 5 is at place 2. The row has to be in view and the sheet shown.
void ClickBox(CCheckList* list, int index)
{
    CCheckControl* control = list->Control();
    const QRect box = control->BoxRect(*list->GetItem(index), index - control->TopIndex());
    QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, box.center());
    // The list posts its change on, through its outer window.
    QCoreApplication::processEvents();
    // An event posted while the first pass runs may be left for the next one, so a change handed
    // on in two steps still arrives before the caller checks.
    QCoreApplication::processEvents();
}

// home is declared first, so it is built before the driver and the message boxes and destroyed
// after them. Frames and sheets are locals of the test bodies and are gone before any of the
// three.
class PreferencesPagesTest : public testing::Test {
protected:
    // The sheet shown on the page, so that its lists take clicks.
    void Open(CPreferences& sheet, int page)
    {
        sheet.show();
        // An ASSERT returns from the function it stands in. A failure here therefore ends Open,
        // while the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ASSERT_TRUE(sheet.SetActivePage(page));
        // Runs the event loop for a moment, so that layout and paint events caused by the page
        // change are handled before a test measures a tick box.
        QTest::qWait(20);
    }

    TempHome home;
    CModalDriver driver;
    CScriptedMessageBoxes boxes;
};

} // namespace

TEST_F(PreferencesPagesTest, FirstServerIsNumberedOneWithTheDefaultPortAndTicked)
{
    CMainFrame frame;
    CPreferences sheet(frame);
    Open(sheet, 2);
    CPreferencesPellorin* page = sheet.Pellorin();
    EXPECT_EQ(page->ServerList()->GetCount(), 0);
    EXPECT_TRUE(page->NewButton()->isEnabled());
    for (QPushButton* button : {page->DeleteButton(), page->ModifyButton(), page->UpButton(), page->DownButton()})
        EXPECT_FALSE(button->isEnabled());

    // The steps are handed over before the click, because the click returns only once the modal
    // dialog has closed.
    driver.Then([](QWidget* dialog) {
        auto* address = qobject_cast<CGetIPAddress*>(dialog);
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address->Label()->text(), "Unit 1 - IP Address:");
        EXPECT_EQ(address->PortEdit()->text(), "5201");
        const char* fields[] = {"10", "0", "0", "7"};
        for (int i = 0; i < 4; ++i)
            QTest::keyClicks(address->AddressCtrl()->Field(i), fields[i]);
        EXPECT_TRUE(address->OkButton()->isEnabled());
        address->OkButton()->click();
        // Never leave a modal dialog open behind a failed check.
        if (address->isVisible())
            address->reject();
    });
    page->NewButton()->click();
    // Shows that the dialog came up. Without this count, the checks inside the lambda could be
    // skipped unnoticed.
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(Texts(page->ServerList()), QStringList{"Server 1 - 10.0.0.7 (5201)"});
    EXPECT_EQ(Checks(page->ServerList()), std::vector<int>{1});
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());

    page->UserNameEdit()->setText("relayuser");
    page->PasswordEdit()->setText("relaypw");
    sheet.OkButton()->click();
    std::string user, password;
    std::vector<uint32_t> addresses, ports;
    std::vector<bool> enabled;
    CRegistry().ReadPellorinServers(user, password, addresses, ports, enabled);
    EXPECT_EQ(user, "relayuser");
    EXPECT_EQ(password, "relaypw");
    EXPECT_EQ(addresses, std::vector<uint32_t>{0x0A000007});
    EXPECT_EQ(ports, std::vector<uint32_t>{5201});
    EXPECT_EQ(enabled, std::vector<bool>{true});
}

TEST_F(PreferencesPagesTest, ServersMoveUntickAndDeleteAndAreWrittenInTheirOrder)
{
    // Three addresses and three ticks, but two ports: the third server is the one left without a
    // port.
    ASSERT_TRUE(CRegistry().WritePellorinServers("u", "p", {0x0A000001, 0x0A000002, 0x0A000003}, {5201, 6000},
                                                 {true, false, true}));
    CMainFrame frame;
    CPreferences sheet(frame);
    Open(sheet, 2);
    CPreferencesPellorin* page = sheet.Pellorin();
    CCheckList* list = page->ServerList();
    // A server without a stored port takes the default.
    EXPECT_EQ(Texts(list),
              (QStringList{"Server 1 - 10.0.0.1 (5201)", "Server 2 - 10.0.0.2 (6000)", "Server 3 - 10.0.0.3 (5201)"}));
    EXPECT_EQ(Checks(list), (std::vector<int>{1, 0, 1}));
    // Filling in the missing port while loading does not count as a change.
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());

    list->SetCurSel(1);
    // A selection set from code is followed by UpdateButtons here. After a click on a row, as
    // further down, the buttons are right without it.
    page->UpdateButtons();
    EXPECT_TRUE(page->UpButton()->isEnabled());
    EXPECT_TRUE(page->DownButton()->isEnabled());
    page->UpButton()->click();
    EXPECT_EQ(Texts(list),
              (QStringList{"Server 1 - 10.0.0.2 (6000)", "Server 2 - 10.0.0.1 (5201)", "Server 3 - 10.0.0.3 (5201)"}));
    EXPECT_EQ(Checks(list), (std::vector<int>{0, 1, 1}));
    // The selection follows the moved server, so a second click on Up would have nowhere to go and
    // the button is off.
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_FALSE(page->UpButton()->isEnabled());

    ClickBox(list, 2);
    EXPECT_EQ(Checks(list), (std::vector<int>{0, 1, 0}));
    // Clicking the box selects its row as well. Row 2 is the last of three, which turns Down off.
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_TRUE(page->DeleteButton()->isEnabled());
    EXPECT_FALSE(page->DownButton()->isEnabled());

    // Delete asks first; No keeps the server.
    list->SetCurSel(1);
    page->UpdateButtons();
    boxes.Answer(IDNO);
    page->DeleteButton()->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Delete 'Server 2 - 10.0.0.1 (5201)'?");
    EXPECT_EQ(boxes.Shown()[0].caption, "Delete Server?");
    EXPECT_EQ(list->GetCount(), 3);
    list->SetCurSel(1);
    page->UpdateButtons();
    boxes.Answer(IDYES);
    page->DeleteButton()->click();
    // The others keep their numbers until the page opens again.
    EXPECT_EQ(Texts(list), (QStringList{"Server 1 - 10.0.0.2 (6000)", "Server 3 - 10.0.0.3 (5201)"}));
    // Nothing is selected after a delete, so a second click cannot remove a neighbour by mistake.
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_FALSE(page->DeleteButton()->isEnabled());

    sheet.ApplyButton()->click();
    std::string user, password;
    std::vector<uint32_t> addresses, ports;
    std::vector<bool> enabled;
    CRegistry().ReadPellorinServers(user, password, addresses, ports, enabled);
    EXPECT_EQ(addresses, (std::vector<uint32_t>{0x0A000002, 0x0A000003}));
    EXPECT_EQ(ports, (std::vector<uint32_t>{6000, 5201}));
    EXPECT_EQ(enabled, (std::vector<bool>{false, false}));
    EXPECT_EQ(user, "u");
}

TEST_F(PreferencesPagesTest, ShowCamerasNeedsAConnectionAndTheRightToEdit)
{
    CMainFrame frame;
    {
        CPreferences sheet(frame);
        EXPECT_EQ(sheet.GetPageCount(), 3);
        EXPECT_EQ(sheet.ShowCameras(), nullptr);
    }
    // Connected, but the user may not edit the configuration.
    CPasswordListData users;
    // The fields are name, rights and password, parted by tabs. Rights of 3 do not open the camera
    // page; the next test gets it with 15.
    users.ParseLine("ann\t3\tpw", '\t');
    ASSERT_TRUE(users.Save());
    // The frame was made before the user was saved, so it has to load the list again before the
    // logon.
    frame.Users().Load();
    frame.SetCommandLineOptions("ann", "pw", "", "", "", "", "", "", "", "", "", "", "", "");
    frame.PushFormView(IDD_MAIN_VIEW, false);
    ASSERT_TRUE(frame.IsLoggedOn());
    // The connected state is named by the command that it offers, Disconnect.
    frame.SetConnectedState(ID_TB_DISCONNECT);
    CPreferences sheet(frame);
    EXPECT_EQ(sheet.ShowCameras(), nullptr);
}

TEST_F(PreferencesPagesTest, UntickedCamerasAreStoredForTheSite)
{
    setenv("KELMVIEW_TIMEOUT_PERCENT", "5", 1);
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    SimSite site(home.Path());
    ASSERT_TRUE(site.AddUnit(SimSite::CompleteUnit("North")));

    CPasswordListData users;
    users.ParseLine("bob\t15\tpw", '\t');
    ASSERT_TRUE(users.Save());
    CMainFrame frame;
    CFrameSiteAccess access(&frame);
    ISiteFrame::Install(&access);
    frame.SetCommandLineOptions("bob", "pw", "", "", "", "", "", "", "", "", "", "", "", "");
    frame.show();
    ASSERT_TRUE(WaitUntil([&] { return frame.SystemData() != nullptr; }));
    frame.PushFormView(IDD_MAIN_VIEW, false);
    CSiteListData& sites = frame.SiteList();
    sites.AddSite();
    sites.SetCustomer("Acme");
    sites.SetSite("North");
    // One camera hidden already; the user with the right still sees it.
    const uint32_t dock = CameraCode(0, 1, 2, 1);
    // Stored under the same customer and site names as the current site entry, and before the
    // sheet is made, so that the page finds it.
    ASSERT_TRUE(CRegistry().WriteHiddenCameras("Acme", "North", {dock}));
    ASSERT_TRUE(frame.SystemData()->CreateUnits(1, false, true, 1));
    ASSERT_TRUE(frame.RefreshSiteData(true));
    frame.SetConnectedState(ID_TB_DISCONNECT);

    {
        CPreferences sheet(frame);
        // The fourth page, at index 3, is there because bob is connected and has the right to
        // edit.
        ASSERT_EQ(sheet.GetPageCount(), 4);
        Open(sheet, 3);
        CPreferencesShowCameras* page = sheet.ShowCameras();
        EXPECT_EQ(page->CustomerEdit()->text(), "Acme");
        EXPECT_EQ(page->SiteEdit()->text(), "North");
        CCheckList* list = page->CameraList();
        EXPECT_EQ(Texts(list), (QStringList{"Gate", "Camera 2", "Dock", "Office"}));
        EXPECT_EQ(Checks(list), (std::vector<int>{1, 1, 0, 1}));
        ClickBox(list, 0);
        EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
        sheet.OkButton()->click();
    }
    std::vector<uint32_t> hidden;
    CRegistry().ReadHiddenCameras("Acme", "North", hidden);
    // Gate, unticked just now, joins Dock. What is stored is the unticked cameras, not the ticked
    // ones.
    EXPECT_EQ(hidden, (std::vector<uint32_t>{CameraCode(0, 1, 1, 1), dock}));

    {
        // A new sheet starts from the stored codes, so rows 0 and 2 begin unticked and one click
        // on each ticks them.
        CPreferences sheet(frame);
        Open(sheet, 3);
        CCheckList* list = sheet.ShowCameras()->CameraList();
        ClickBox(list, 0);
        ClickBox(list, 2);
        sheet.OkButton()->click();
    }
    CRegistry().ReadHiddenCameras("Acme", "North", hidden);
    // hidden still held two codes from the read before, so this also shows that reading replaces
    // what the vector contains.
    EXPECT_TRUE(hidden.empty());
    // The installed access is a local of this test and has to be taken out before it is destroyed.
    ISiteFrame::Install(nullptr);
    unsetenv("KELMVIEW_TIMEOUT_PERCENT");
}
