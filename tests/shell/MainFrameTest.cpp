/*
 * Drives the main frame window through log-on, its stack of forms, command states, stored options
 * and the loading of site data. The fixture saves a user list holding ann and bob before each
 * test; a test that needs another list replaces the file before it builds a frame. Answers to
 * modal dialogs are queued in the driver first, then pushing the main view opens the log-on, which
 * uses them up in order and returns once the attempt is decided. Message boxes are recorded, so
 * tests can count them and check their texts. The last tests call the frame from worker threads
 * and wait for the interface thread to follow.
 */
#include "framework/CommandIds.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/WindowMessage.h"
#include "shell/EmptyMainView.h"
#include "shell/KVFormView.h"
#include "shell/MainFrame.h"
#include "shell/Password.h"
#include "platform/TcpSocket.h"
#include "platform/WholeFile.h"
#include "protocol/PasswordScrambler.h"
#include "site/comms/Comms.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"
#include "site/model/SystemData.h"
#include "support/SimSite.h"
#include "support/TempHome.h"
#include "support_gui/ModalDriver.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "support_gui/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

namespace {

// Types into the log-on dialog (over a name kept from an earlier attempt)
// and presses OK (or Cancel).
CModalDriver::Action LogOnWith(const QString& name, const QString& password, bool ok = true)
{
    // The captures are copies because the action runs later, when the dialog opens, long after the
    // arguments of this call are gone.
    return [=](QWidget* dialog) {
        auto* logOn = qobject_cast<CPassword*>(dialog);
        ASSERT_NE(logOn, nullptr);
        // keyClicks types into the text already there, so a name kept from a failed attempt would
        // turn "ann" into "annann" without this.
        logOn->UserNameEdit()->clear();
        QTest::keyClicks(logOn->UserNameEdit(), name);
        QTest::keyClicks(logOn->PasswordEdit(), password);
        // The second password field exists when the dialog asks for a first user; an ordinary
        // log-on has a null pointer here.
        if (logOn->ConfirmEdit())
            QTest::keyClicks(logOn->ConfirmEdit(), password);
        logOn->Buttons()->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    };
}

// Form whose answers to "can print" and "can save" are fixed by the test, so the command states
// can be checked for each combination without a real document view.
class CPrintableForm : public CKVFormView {
public:
    CPrintableForm(unsigned form, bool print, bool save)
        : CKVFormView(form)
        , m_print(print)
        , m_save(save)
    {
    }
    bool CanPrint() const override { return m_print; }
    bool CanSave() const override { return m_save; }

private:
    bool m_print;
    bool m_save;
};

// Common ground for the tests. The temporary home is declared first, so it exists before the user
// list is saved into it and is destroyed after the other members.
class MainFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each line is name, rights and password, parted by the tab given as separator. The number
        // comes back unchanged from Rights(): 5 for ann, 15 for bob.
        CPasswordListData users;
        users.ParseLine("ann\t5\tsecret", '\t');
        users.ParseLine("bob\t15\tpw", '\t');
        ASSERT_TRUE(users.Save());
    }

    TempHome home;
    CScriptedMessageBoxes boxes;
    CModalDriver driver;
};

} // namespace

TEST_F(MainFrameTest, DialogLogOnSetsRightsAndInstallsTheMainView)
{
    CMainFrame frame;
    frame.show();
    // The answer must be queued before the push, because PushFormView runs the dialog itself and
    // comes back only after it has closed.
    driver.Then(LogOnWith("ann", "secret"));
    QWidget* view = frame.PushFormView(IDD_MAIN_VIEW, false);
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_TRUE(frame.IsLoggedOn());
    // The 5 is the rights field of ann's line in the saved list.
    EXPECT_EQ(frame.Rights(), 5u);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.ActiveView(), view);
    EXPECT_EQ(frame.CurrentForm(), unsigned(IDD_MAIN_VIEW));
    EXPECT_NE(frame.MainView(), nullptr);
    EXPECT_EQ(frame.windowTitle(), "KelmView");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MainFrameTest, CancelClosesTheFrame)
{
    CMainFrame frame;
    frame.show();
    // The empty name and password do not matter here, since the dialog is left with Cancel. No
    // warning follows: giving up is not counted as a wrong password.
    driver.Then(LogOnWith("", "", false));
    frame.PushFormView(IDD_MAIN_VIEW, false);
    EXPECT_FALSE(frame.IsLoggedOn());
    EXPECT_FALSE(frame.isVisible());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MainFrameTest, ThreeFailuresShowTwoWarningsAndClose)
{
    CMainFrame frame;
    frame.show();
    // Three answers are queued for a single push, so the dialog is opened again after the first
    // and second failure without leaving PushFormView.
    for (int i = 0; i < 3; ++i)
        driver.Then(LogOnWith("ann", "wrong"));
    frame.PushFormView(IDD_MAIN_VIEW, false);
    EXPECT_EQ(driver.Handled(), 3);
    EXPECT_FALSE(frame.IsLoggedOn());
    EXPECT_EQ(frame.Rights(), 0u);
    EXPECT_FALSE(frame.isVisible());
    // Two boxes for three failures: attempts one and two each warn and ask again, the third closes
    // the frame without a further box. The size is asserted before the loop, which would otherwise
    // pass on an empty list.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    for (const SMessageBox& box : boxes.Shown()) {
        EXPECT_EQ(box.textId, unsigned(IDS_INCORRECT_USER));
        EXPECT_EQ(box.captionId, unsigned(IDS_INCORRECT_USER_CAPTION));
        EXPECT_EQ(box.icon, MessageIcon::Warning);
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
        EXPECT_EQ(box.owner, &frame);
    }
}

TEST_F(MainFrameTest, AfterAWrongPasswordTheNameStaysAndThePasswordIsAskedAgain)
{
    CMainFrame frame;
    frame.show();
    driver.Then(LogOnWith("ann", "wrong"));
    // Second attempt. It types only the password, so the log-on can succeed only if the dialog has
    // kept "ann" by itself.
    driver.Then([](QWidget* dialog) {
        auto* logOn = qobject_cast<CPassword*>(dialog);
        ASSERT_NE(logOn, nullptr);
        EXPECT_EQ(logOn->UserNameEdit()->text(), "ann");
        EXPECT_TRUE(logOn->PasswordEdit()->text().isEmpty());
        // The focus widget is reliable only once the window is on the screen, so the wait comes
        // before the focus check and before the keys sent to that widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(logOn));
        EXPECT_EQ(QApplication::focusWidget(), logOn->PasswordEdit());
        QTest::keyClicks(QApplication::focusWidget(), "secret");
        // Return has to press the default button, which covers the way through the dialog without
        // the mouse.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    frame.PushFormView(IDD_MAIN_VIEW, false);
    EXPECT_EQ(driver.Handled(), 2);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(frame.IsLoggedOn());
    EXPECT_EQ(frame.Rights(), 5u);
}

TEST_F(MainFrameTest, WrongCaseIsAFailure)
{
    CMainFrame frame;
    // "Ann" with ann's correct password fails and costs one warning; the second answer, in the
    // stored spelling, gets in. One box in total shows that exactly the first was refused.
    driver.Then(LogOnWith("Ann", "secret"));
    driver.Then(LogOnWith("ann", "secret"));
    frame.PushFormView(IDD_MAIN_VIEW, false);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(frame.IsLoggedOn());
}

TEST_F(MainFrameTest, CommandLineUserLogsOnOnceWithoutDialogAndReachesMainViewOnce)
{
    CMainFrame frame;
    // By position: user, password, then the six values from "Cust" to "1". The ninth argument is
    // the dial-up entry, left empty, "hs" and "he" are the twelfth and thirteenth, and the last is
    // the limit of camera views.
    frame.SetCommandLineOptions("bob", "pw", "Cust", "Site", "Cam", "4", "save", "1", "", "", "", "hs", "he", "3");
    auto* main = qobject_cast<CEmptyMainView*>(frame.PushFormView(IDD_MAIN_VIEW, false));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(driver.Handled(), 0) << "no dialog";
    EXPECT_TRUE(frame.IsLoggedOn());
    EXPECT_EQ(frame.Rights(), 15u);
    ASSERT_EQ(main->Sessions().size(), 1u);
    // The session is arguments three to eight followed by twelve and thirteen. User, password,
    // dial-up entry and camera limit are not part of it.
    EXPECT_EQ(main->Sessions()[0], (std::vector<std::string>{"Cust", "Site", "Cam", "4", "save", "1", "hs", "he"}));
    EXPECT_EQ(frame.GetLimitCamView(), 3);
    // With the ninth argument empty the frame answers this default; a name given there is returned
    // as it stands, as the options test shows with "PhoneBook".
    EXPECT_EQ(frame.GetDialUpEntryName(), "Linux");

    // Back on the main view later: the session is not handed over again.
    frame.PushView(new CKVFormView(IDD_SITE_LIST), IDD_SITE_LIST, false);
    // Going back one step installs the same main view object again, so its list of sessions would
    // grow to two if the hand-over were repeated.
    frame.PopViews(true, 1);
    EXPECT_EQ(main->Sessions().size(), 1u);
}

TEST_F(MainFrameTest, WrongCommandLinePasswordFallsBackToDialogWithoutSession)
{
    CMainFrame frame;
    // A customer is given on purpose: there is something to hand over, and it must still be
    // dropped because the command line did not log the user on.
    frame.SetCommandLineOptions("bob", "nope", "Cust", "", "", "", "", "", "", "", "", "", "", "");
    driver.Then(LogOnWith("bob", "pw"));
    auto* main = qobject_cast<CEmptyMainView*>(frame.PushFormView(IDD_MAIN_VIEW, false));
    ASSERT_NE(main, nullptr);
    // The box belongs to the refused command-line password; the dialog that follows is answered
    // correctly at once and adds none.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_TRUE(frame.IsLoggedOn());
    EXPECT_TRUE(main->Sessions().empty());
}

TEST_F(MainFrameTest, NewInstallationCreatesTheFirstUserWithEveryRight)
{
    // Takes away the list saved by SetUp. It must be gone before the frame is built, since a
    // missing file is what makes this a new installation.
    std::filesystem::remove(CPasswordListData::FilePath());
    CMainFrame frame;
    EXPECT_EQ(frame.Users().GetCount(), 0);
    driver.Then([](QWidget* dialog) {
        auto* logOn = qobject_cast<CPassword*>(dialog);
        ASSERT_NE(logOn, nullptr);
        ASSERT_NE(logOn->ConfirmEdit(), nullptr);
        QPushButton* ok = logOn->Buttons()->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClicks(logOn->UserNameEdit(), "admin");
        QTest::keyClicks(logOn->PasswordEdit(), "first");
        // The confirmation goes from "firsx" by Backspace to "firs" and by "t" to "first". OK has
        // to follow each edit, not only the first one.
        QTest::keyClicks(logOn->ConfirmEdit(), "firsx");
        EXPECT_FALSE(ok->isEnabled()) << "the passwords differ";
        QTest::keyClick(logOn->ConfirmEdit(), Qt::Key_Backspace);
        QTest::keyClicks(logOn->ConfirmEdit(), "t");
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    frame.PushFormView(IDD_MAIN_VIEW, false);
    EXPECT_TRUE(frame.IsLoggedOn());
    EXPECT_EQ(frame.Rights(), unsigned(RIGHT_ALL));

    // A separate list object reads the file back, which proves that the new user was written to
    // disk and not merely kept in the frame's memory.
    CPasswordListData stored;
    ASSERT_TRUE(stored.Load());
    // Starts at zero, so the value compared below can only come from CheckUser.
    uint32_t rights = 0;
    EXPECT_TRUE(stored.CheckUser("admin", "first", rights));
    EXPECT_EQ(rights, unsigned(RIGHT_ALL));
}

TEST_F(MainFrameTest, NewInstallationCancelSaysWhyAndClosesTheFrame)
{
    std::filesystem::remove(CPasswordListData::FilePath());
    CMainFrame frame;
    frame.show();
    driver.Then(LogOnWith("", "", false));
    frame.PushFormView(IDD_MAIN_VIEW, false);
    EXPECT_FALSE(frame.IsLoggedOn());
    EXPECT_FALSE(frame.isVisible());
    // Cancelling must leave no list behind. An empty file would no longer look like a new
    // installation at the next start; it would be refused as a list without users.
    EXPECT_FALSE(std::filesystem::exists(CPasswordListData::FilePath()));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].text.contains("without a user")) << boxes.Shown()[0].text.toStdString();
}

TEST_F(MainFrameTest, FirstUserDialogSaysWhyOkIsDisabled)
{
    // The second argument asks for the first-user form of the dialog, the one with the
    // confirmation field. It is shown without being run modally, so the test can work on it
    // directly and needs no driver.
    CPassword dialog(nullptr, true);
    dialog.show();
    QPushButton* ok = dialog.Buttons()->button(QDialogButtonBox::Ok);
    // The steps run on one dialog in this order, so OK is also seen going from enabled in the
    // fourth step back to disabled in the fifth, when a tab enters the name.
    const struct {
        const char* name;
        const char* password;
        const char* confirm;
        const char* reason; // empty: OK is enabled
    } steps[] = {
        {"", "", "", "Enter the user's name."},
        {"ann", "secret", "", "Type the password again under \"Confirm password\"."},
        {"ann", "secret", "secrex", "The two passwords differ."},
        {"ann", "secret", "secret", ""},
        {"ann\tlee", "secret", "secret", "A user name cannot hold a tab or a line break."},
    };
    for (const auto& step : steps) {
        // setText replaces the whole field, so nothing is left of the step before, and it can put
        // a tab into the name, where a typed one would move the focus.
        dialog.UserNameEdit()->setText(QString::fromLatin1(step.name));
        dialog.PasswordEdit()->setText(QString::fromLatin1(step.password));
        dialog.ConfirmEdit()->setText(QString::fromLatin1(step.confirm));
        EXPECT_EQ(dialog.OkReason()->text(), QString::fromLatin1(step.reason)) << step.confirm;
        // An empty reason and an enabled button must go together: the dialog may neither block
        // without saying why nor give a reason while OK works.
        EXPECT_EQ(ok->isEnabled(), *step.reason == '\0') << step.confirm;
    }
}

TEST_F(MainFrameTest, FirstUserDialogTabsThroughBothPasswords)
{
    CPassword dialog(nullptr, true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.UserNameEdit()->setFocus();
    std::vector<QWidget*> order;
    for (int i = 0; i < 3; ++i) {
        // Each Tab goes to whichever widget has the focus now, so the three entries record the
        // real chain starting from the name field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(order[0], dialog.PasswordEdit());
    EXPECT_EQ(order[1], dialog.ConfirmEdit());
    // Which button comes third is left open. OK is disabled while the fields are empty, and Tab
    // passes over disabled widgets.
    EXPECT_TRUE(dialog.Buttons()->isAncestorOf(order[2]));
}

TEST_F(MainFrameTest, AUserListThatCannotBeUsedRefusesEveryLogOnAndStays)
{
    // One flipped byte in the header line, a list without users, or one
    // damaged user line among good ones (bob would be let in, and dropped).
    std::string header = "KelmView Password List File V1.00";
    // Scrambles the string in place, turning it into a line as it stands in the file. The damage
    // is done after this, to the scrambled bytes.
    CPasswordScrambler::ScramblePassword(header);
    std::string flipped = header;
    flipped[26] = static_cast<char>(flipped[26] ^ 0x01); // in the header text, not the salt
    std::string bob = "bob\t15\tpw";
    CPasswordScrambler::ScramblePassword(bob);
    const std::string damagedLine = header + "\r\n" + bob + "\r\n" + bob.substr(1);
    for (const auto& [first, reason] :
         {std::pair{flipped, "damaged"}, std::pair{header, "holds no user"}, std::pair{damagedLine, "line 3 "}}) {
        SCOPED_TRACE(reason);
        {
            // The block closes the stream before the file is read. Binary mode keeps the "\r\n" as
            // written, and truncation removes the list of the round before.
            std::ofstream file(CPasswordListData::FilePath(), std::ios::binary | std::ios::trunc);
            file << first << "\r\n";
        }
        std::string before;
        ASSERT_TRUE(ReadWholeFile(CPasswordListData::FilePath(), before));
        // The recorded boxes pile up over the three rounds, so each round compares with the count
        // at its own start: 0, 1 and 2.
        const size_t shown = boxes.Shown().size();
        CMainFrame frame;
        frame.SetCommandLineOptions("bob", "pw", "", "", "", "", "", "", "", "", "", "", "", "");
        frame.show();
        frame.PushFormView(IDD_MAIN_VIEW, false);
        EXPECT_EQ(driver.Handled(), 0) << "neither a log-on nor a first-user dialog";
        EXPECT_FALSE(frame.IsLoggedOn());
        EXPECT_FALSE(frame.isVisible());
        ASSERT_EQ(boxes.Shown().size(), shown + 1);
        const SMessageBox& box = boxes.Shown().back();
        EXPECT_EQ(box.icon, MessageIcon::Error);
        EXPECT_TRUE(box.text.contains(QString::fromStdString(CPasswordListData::FilePath())));
        EXPECT_TRUE(box.text.contains(reason)) << box.text.toStdString();
        std::string after;
        ASSERT_TRUE(ReadWholeFile(CPasswordListData::FilePath(), after));
        // The refused file stays byte for byte as it was, so a damaged list can still be examined
        // or repaired.
        EXPECT_EQ(after, before);
    }
}

TEST_F(MainFrameTest, PushAndPopKeepTitlesAndReuseHiddenViews)
{
    CMainFrame frame;
    driver.Then(LogOnWith("bob", "pw"));
    QWidget* main = frame.PushFormView(IDD_MAIN_VIEW, false);
    frame.setWindowTitle("KelmView - North");

    QPointer<QWidget> siteList = frame.PushView(new CKVFormView(IDD_SITE_LIST), IDD_SITE_LIST, false);
    // A newly pushed form starts with the plain title; the title of the covered form is kept with
    // its place in the stack and returns on the way back.
    EXPECT_EQ(frame.windowTitle(), "KelmView");
    frame.setWindowTitle("KelmView - Sites");
    QPointer<QWidget> connecting = frame.PushView(new CKVFormView(IDD_CONNECTING), IDD_CONNECTING, false);
    EXPECT_EQ(frame.FormStack(), (std::vector<unsigned>{IDD_MAIN_VIEW, IDD_SITE_LIST, IDD_CONNECTING}));
    EXPECT_FALSE(main->isVisible() && frame.ActiveView() == main);

    // A failed connection pops one step: the very same site list comes back.
    EXPECT_EQ(frame.PopViews(true, 1), siteList.data());
    EXPECT_EQ(frame.ActiveView(), siteList.data());
    EXPECT_EQ(frame.windowTitle(), "KelmView - Sites");
    QTest::qWait(0);
    // A deferred deletion takes effect only when its event is delivered. Sending these events here
    // lets the QPointer show whether the view is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(connecting.isNull()) << "the popped view is destroyed";

    // Pushing a form whose hidden view exists shows that view and drops the new one.
    QPointer<CKVFormView> duplicate = new CKVFormView(IDD_MAIN_VIEW);
    frame.PushView(new CKVFormView(IDD_CONNECTING), IDD_CONNECTING, false);
    // The stack is now main, site list, connecting, main. The frame finds the hidden main view by
    // its form number, installs that one and deletes the duplicate at once, which the null
    // QPointer proves.
    EXPECT_EQ(frame.PushView(duplicate, IDD_MAIN_VIEW, false), main);
    EXPECT_TRUE(duplicate.isNull());
    // Takes off the upper main entry and installs the connecting form again. With false the popped
    // view is kept, so the main view can still be found below.
    QWidget* back = frame.PopViews(false, 1);
    EXPECT_EQ(back, frame.FindView(AFX_IDW_PANE_FIRST)) << "the installed view carries the first-pane number";
    EXPECT_EQ(frame.FindView(IDD_MAIN_VIEW), main) << "the hidden view carries its form number";

    // A successful connection pops two steps back to the main view.
    frame.setWindowTitle("KelmView - whatever");
    // Two steps from main, site list, connecting leave just main. Its title is the one set before
    // the first push, not the one set a moment ago on the connecting form.
    frame.PopViews(true, 2);
    EXPECT_EQ(frame.ActiveView(), main);
    EXPECT_EQ(frame.windowTitle(), "KelmView - North");
    EXPECT_EQ(frame.FormStack(), (std::vector<unsigned>{IDD_MAIN_VIEW}));
}

TEST_F(MainFrameTest, PrintAndSaveFollowTheActiveForm)
{
    CMainFrame frame;
    driver.Then(LogOnWith("bob", "pw"));
    frame.PushView(new CPrintableForm(IDD_MAIN_VIEW, true, false), IDD_MAIN_VIEW, false);
    // Asks the router at the moment of the call, so the same helper shows the state before and
    // after another form is pushed.
    auto state = [&](unsigned id) { return frame.Router().State(id).enabled; };
    EXPECT_TRUE(state(ID_FILE_PRINT));
    EXPECT_TRUE(state(ID_FILE_PRINT_PREVIEW));
    EXPECT_FALSE(state(ID_FILE_SAVE));
    EXPECT_FALSE(state(ID_FILE_SAVE_AS));

    auto* saving = new CPrintableForm(IDD_REQUEST_HISTORY, false, true);
    // The form allows saving through CanSave and also brings a handler for the command; Print goes
    // off because the active form now answers false to CanPrint.
    saving->Commands().On(ID_FILE_SAVE, [] {});
    frame.PushView(saving, IDD_REQUEST_HISTORY, false);
    EXPECT_FALSE(state(ID_FILE_PRINT));
    EXPECT_TRUE(state(ID_FILE_SAVE));

    // A view that is no form view (the configuration editor) never prints.
    frame.PopViews(true, 1);
    auto* printed = qobject_cast<CKVFormView*>(frame.ActiveView());
    ASSERT_NE(printed, nullptr);
    int prints = 0;
    printed->Messages().On("KelmViewMainFrameOnFilePrint", [&](WPARAM, LPARAM) {
        ++prints;
        return LRESULT(0);
    });
    // An action ignores trigger() while it is disabled, so the states are brought up to date with
    // the form that has just come back.
    frame.Router().UpdateCommands();
    frame.findChild<QAction*>("command57607")->trigger();
    // Events are run before the count is checked, so that a print message posted to the form has
    // arrived.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(prints, 1);

    // Commands nobody handles are disabled; the menus carry the texts.
    EXPECT_TRUE(state(ID_PREFERENCES));
    EXPECT_FALSE(state(ID_EDIT_CUT));
    EXPECT_EQ(frame.findChild<QAction*>("command57607")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(frame.findChild<QAction*>("command32775")->text(), "Edit &User List");
}

TEST_F(MainFrameTest, OptionsAreKeptAsTheFrameReadsThem)
{
    CMainFrame frame;
    // "x" is no number and gives 0, while -4 is kept. "640*480" splits into 640 and 480; "80" has
    // no second part, so both thumbnail values become 0. The quality 250 is cut to 100.
    frame.SetImageSaveOptions("1", "2", "x", "-4", "640*480", "80", "pre", "ct", "250");
    int l, r, t, b, sw, sh, tw, th, q;
    std::string prename, saveCT;
    frame.GetImageSaveOptions(l, r, t, b, sw, sh, tw, th, prename, saveCT, q);
    EXPECT_EQ((std::vector<int>{l, r, t, b, sw, sh, tw, th, q}), (std::vector<int>{1, 2, 0, -4, 640, 480, 0, 0, 100}));
    frame.SetImageSaveOptions("", "", "", "", "", "", "", "", "-5");
    frame.GetImageSaveOptions(l, r, t, b, sw, sh, tw, th, prename, saveCT, q);
    // The lower end of the same range: -5 is raised to 0.
    EXPECT_EQ(q, 0);

    frame.SetFtpOptions({"a", "b"}, "dir", "u", "p");
    std::vector<std::string> addresses;
    std::string folder, user, password;
    frame.GetFtpOptions(addresses, folder, user, password);
    EXPECT_EQ(addresses, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(folder + user + password, "dirup");
    frame.SetCommandLineOptions("", "", "", "", "", "", "", "", "PhoneBook", "", "", "", "", "");
    EXPECT_EQ(frame.GetDialUpEntryName(), "PhoneBook");
    EXPECT_EQ(frame.GetLimitCamView(), 0);
    EXPECT_GE(frame.minimumWidth(), CMainFrame::kMinimumWidth);
    EXPECT_GE(frame.minimumHeight(), CMainFrame::kMinimumHeight);
}

TEST_F(MainFrameTest, CreationReadsTheSettingsAndTheSiteList)
{
    {
        // No settings have been written yet, so these are the defaults. The block destroys this
        // frame before the settings change, and the second frame has to read them anew.
        CMainFrame fresh;
        EXPECT_TRUE(fresh.Interlace());
        EXPECT_FALSE(fresh.FlipVideo());
        EXPECT_EQ(fresh.LocalHistorySize(), 1000);
        EXPECT_EQ(fresh.DownloadHistorySize(), 25);
        EXPECT_EQ(fresh.MinimumTextSize(), 12);
        EXPECT_EQ(fresh.MinimumTextWindowWidth(), 0);
        EXPECT_EQ(fresh.SiteList().GetSiteCount(), 0);
    }

    CRegistry registry;
    ASSERT_TRUE(registry.WriteInterlace(false));
    ASSERT_TRUE(registry.WriteFlipVideo(true));
    ASSERT_TRUE(registry.WriteHistorySizes(400, 60));
    ASSERT_TRUE(registry.WriteMinimumTextSize(9));
    ASSERT_TRUE(registry.WriteMinimumTextWindowWidth(320));
    CSiteListData sites;
    for (const char* name : {"South", "North"}) {
        // AddSite comes first in each round; the two setters then fill in the site just added.
        ASSERT_TRUE(sites.AddSite());
        ASSERT_TRUE(sites.SetCustomer("Acme"));
        ASSERT_TRUE(sites.SetSite(name));
    }
    ASSERT_TRUE(sites.Save());

    CMainFrame frame;
    EXPECT_FALSE(frame.Interlace());
    EXPECT_TRUE(frame.FlipVideo());
    EXPECT_EQ(frame.LocalHistorySize(), 400);
    EXPECT_EQ(frame.DownloadHistorySize(), 60);
    EXPECT_EQ(frame.MinimumTextSize(), 9);
    EXPECT_EQ(frame.MinimumTextWindowWidth(), 320);
    ASSERT_EQ(frame.SiteList().GetSiteCount(), 2);
    std::string site;
    EXPECT_TRUE(frame.SiteList().GetSite(0, site));
    // South was added first, yet North stands at index 0, so the position in the list is not the
    // order of adding.
    EXPECT_EQ(site, "North");
}

TEST_F(MainFrameTest, FirstPaintMakesTheConnectionManagerAndTheSiteModelOnce)
{
    CMainFrame frame;
    // Both objects are absent until the first paint, so code that runs before the frame is shown
    // must expect null.
    EXPECT_EQ(frame.Comms(), nullptr);
    EXPECT_EQ(frame.SystemData(), nullptr);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_TRUE(WaitUntil([&] { return frame.Comms() != nullptr; }));
    CComms* comms = frame.Comms();
    CSystemData* system = frame.SystemData();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetUnitCount(), 0);

    // Paints at once. Unchanged pointers show that a later paint does not replace objects that
    // others may already be using.
    frame.repaint();
    EXPECT_EQ(frame.Comms(), comms);
    EXPECT_EQ(frame.SystemData(), system);
}

// The connecting view's worker refreshes the site once its units are
// connected; the camera choice hears of it on the interface thread.
TEST_F(MainFrameTest, RefreshSiteDataLoadsTheUnitsFromAWorker)
{
    setenv("KELMVIEW_TIMEOUT_PERCENT", "5", 1);
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    SimSite site(home.Path());
    ASSERT_TRUE(site.AddUnit(SimSite::CompleteUnit("North")));

    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(WaitUntil([&] { return frame.SystemData() != nullptr; }));
    CSystemData* system = frame.SystemData();
    bool onInterfaceThread = false;
    // The frame is passed as context object, so a signal emitted on a worker is queued to the
    // frame's thread and the lambda runs there.
    QObject::connect(&frame, &CMainFrame::SiteDataRefreshed, &frame,
                     [&] { onInterfaceThread = QThread::currentThread() == frame.thread(); });
    QSignalSpy refreshed(&frame, &CMainFrame::SiteDataRefreshed);

    // Not connected and not forced: nothing is asked.
    ASSERT_TRUE(system->CreateUnits(1, false, true, 1));
    // Creating the units may already have caused requests, so the count taken here is the base.
    // The unforced refresh reports success without adding to it.
    const size_t asked = site.RequestCodes(0).size();
    EXPECT_TRUE(frame.RefreshSiteData(false));
    EXPECT_EQ(site.RequestCodes(0).size(), asked);

    // get() blocks the interface thread until the worker is done, so RefreshSiteData must not wait
    // for that thread. The signal is delivered afterwards, while WaitUntil runs events.
    EXPECT_TRUE(std::async(std::launch::async, [&] { return frame.RefreshSiteData(true); }).get());
    ASSERT_TRUE(WaitUntil([&] { return refreshed.count() == 1; }));
    EXPECT_TRUE(onInterfaceThread);
    EXPECT_EQ(system->GetTotalCameraCount(), 4);

    // A unit that does not answer fails the load, and nothing refills.
    site.AddDeadUnit();
    ASSERT_TRUE(system->CreateUnits(2, false, true, 1));
    EXPECT_FALSE(std::async(std::launch::async, [&] { return frame.RefreshSiteData(true); }).get());
    // Gives a wrongly queued signal time to arrive; without the pause the count would still be 1
    // even if one were on its way.
    QTest::qWait(50);
    EXPECT_EQ(refreshed.count(), 1);
    // Environment variables belong to the whole process and would carry over into later tests.
    unsetenv("KELMVIEW_TIMEOUT_PERCENT");
}
