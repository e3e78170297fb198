/*
 * Starts the whole application in a temporary home and checks what start-up, the menu commands and
 * the exit do. A test prepares files, settings, scripted box answers or dialog handlers first,
 * because InitInstance logs on, loads the site list and may ask questions before it returns. It
 * then looks at the frame, the command router, the recorded boxes, the log or the files on disk.
 * Commands are tested through the router twice over: the state it reports, and what Execute does
 * even when that state is disabled.
 */
#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "shell/AboutDlg.h"
#include "shell/DesktopIntegration.h"
#include "shell/EmptyMainView.h"
#include "shell/KelmViewApp.h"
#include "shell/MainFrame.h"
#include "shell/Password.h"
#include "platform/DataRoot.h"
#include "platform/RegistryStore.h"
#include "protocol/LogOnDefaults.h"
#include "protocol/UnitDirectory.h"
#include "protocol/UserWarning.h"
#include "site/model/SystemData.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteFrame.h"
#include "site/sitelist/SiteListData.h"
#include "support/FileFaults.h"
#include "support/SimSite.h"
#include "support/LogTexts.h"
#include "support/TempHome.h"
#include "support_gui/ModalDriver.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "support_gui/WaitUntil.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

// The order of the members matters: they are destroyed in reverse, so the application goes first,
// while the box presenter, the dialog driver and the temporary home still exist.
class KelmViewAppTest : public testing::Test {
protected:
    void SetUp() override
    {
        CPasswordListData users;
        // The fields are name, rights and password. The command lines below log on with this pair,
        // and the 15 comes back as UserRights() of the site frame.
        users.ParseLine("bob\t15\tpw", '\t');
        ASSERT_TRUE(users.Save());
        // Keeps the registration of the document type, which InitInstance performs, inside the
        // temporary home.
        app.SetDesktopDataFolder(home.File("data"));
    }

    TempHome home;
    CScriptedMessageBoxes boxes;
    CModalDriver driver;
    CKelmViewApp app;
};

} // namespace

TEST_F(KelmViewAppTest, CommandLineLogOnReachesFrameAndMainViewOnce)
{
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw", "/Customer:Acme Ltd", "/Site:North", "/FTPAddr:ftp1",
                                  "/JPGQuality:300", "/Connection:Office"}));
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    // The driver counts the dialogs it handled, so zero shows that the log-on came from the
    // command line alone.
    EXPECT_EQ(driver.Handled(), 0);
    EXPECT_TRUE(frame->IsLoggedOn());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->GetDialUpEntryName(), "Office");
    std::vector<std::string> addresses;
    std::string folder, user, password;
    frame->GetFtpOptions(addresses, folder, user, password);
    EXPECT_EQ(addresses, (std::vector<std::string>{"ftp1"}));
    auto* main = qobject_cast<CEmptyMainView*>(frame->ActiveView());
    ASSERT_NE(main, nullptr);
    // The customer and site options start a session on the main view; the size check catches a
    // second start of the same session.
    ASSERT_EQ(main->Sessions().size(), 1u);
    EXPECT_EQ(main->Sessions()[0][0], "Acme Ltd");
    EXPECT_EQ(main->Sessions()[0][1], "North");
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(KelmViewAppTest, FailedLogOnEndsStartUp)
{
    // The handler has to be queued before InitInstance, which with no options opens the log-on
    // dialog and waits in it.
    driver.Then([](QWidget* dialog) { qobject_cast<CPassword*>(dialog)->reject(); });
    EXPECT_FALSE(app.InitInstance({}));
    // A failed start leaves the frame created but hidden, which is why it can be dereferenced
    // here.
    EXPECT_FALSE(app.MainFrame()->isVisible());
}

TEST_F(KelmViewAppTest, ARefusedParameterFileIsToldInABoxAndEndsStartUpWithStatusTwo)
{
    // Before, the log-on dialog came up and only standard error said why.
    const std::string path = home.File("params.txt");
    // The content is a valid log-on, so the refusal can come only from the file's permissions.
    std::ofstream(path) << "/User:bob /Password:pw\n";
    // The bits add up to 0400 + 0200 + 0040 + 0004 = 0644, the mode that the box is expected to
    // quote.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    EXPECT_FALSE(app.InitInstance({"/ParamFile:" + path}));
    EXPECT_EQ(app.StartFailureStatus(), 2);
    EXPECT_EQ(driver.Handled(), 0) << "no log-on dialog";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const SMessageBox& box = boxes.Shown()[0];
    EXPECT_EQ(box.icon, MessageIcon::Error);
    // The box has to let the user mend the file without other help: it names the path, the mode
    // found and the exact command to run.
    for (const QString& part : {QString::fromStdString(path), QStringLiteral("0644"),
                                QStringLiteral("\"chmod 600 %1\"").arg(QString::fromStdString(path))})
        EXPECT_TRUE(box.text.contains(part)) << box.text.toStdString();
}

namespace {

// What the program writes to standard error while the object lives.
class CapturedStandardError {
public:
    // Redirects file descriptor 2 itself, so output is caught whether it goes through stdio, a C++
    // stream or a plain write. The flush comes first so that text buffered earlier still goes to
    // the old target.
    explicit CapturedStandardError(const std::string& path)
        : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        // O_TRUNC empties the file, so a test can use the same path for several captures in a row
        // without reading old text.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedStandardError() { Restore(); }

    // Ends the capture before reading: Restore flushes what is still buffered into the file.
    // Output written after this call goes to the real standard error and is not in the text.
    std::string Text()
    {
        Restore();
        std::string text;
        ReadWholeFile(m_path, text);
        return text;
    }

private:
    // Runs from both Text and the destructor, so it must be harmless the second time. The flush
    // has to come before dup2, or buffered text would miss the file and appear on the real
    // standard error.
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }

    std::string m_path;
    // The duplicate of the real standard error, owned by this object; -1 means that it has been
    // put back and closed.
    int m_saved = -1;
};

} // namespace

// Before, a parameter file that was not there (or a link to nothing) was
// passed over without a word, and the program waited at the log-on.
TEST_F(KelmViewAppTest, AParameterFileThatCannotBeOpenedIsToldAndTheCommandLineUsed)
{
    const std::string dangling = home.File("params-link");
    // The target is never created, so opening the link fails with the same "No such file or
    // directory" as the missing file, and one expected text serves both paths.
    std::filesystem::create_symlink(home.File("moved-away"), dangling);
    for (const std::string& path : {home.File("missing.txt"), dangling}) {
        SCOPED_TRACE(path);
        // Each path gets an application of its own, because a start-up is what is being tested;
        // the fixture's application is not started here.
        CKelmViewApp started;
        started.SetDesktopDataFolder(home.File("data"));
        CapturedStandardError standardError(home.File("stderr.txt"));
        ASSERT_TRUE(started.InitInstance({"/ParamFile:" + path, "/User:bob", "/Password:pw"}));
        EXPECT_TRUE(started.MainFrame()->IsLoggedOn()) << "the command line's log-on";
        EXPECT_EQ(driver.Handled(), 0) << "no log-on dialog";
        const std::string told = "The parameter file " + path +
                                 " is not used: it cannot be opened (No such file or directory). The options of "
                                 "the command line are used.";
        const std::string text = standardError.Text();
        EXPECT_NE(text.find(told + "\n"), std::string::npos) << text;
        started.ExitInstance();
        const std::vector<std::string> log = LogTexts(LogFilePath());
        EXPECT_NE(std::find(log.begin(), log.end(), told), log.end());
        // Without this the second pass would also read the entries of the first.
        std::filesystem::remove(LogFilePath());
    }
}

// The program's log lies in the data root; start-up and the exit write to
// it, and an unattended start with a site list that was not read whole says
// so on standard error as well, where no screen shows it.
TEST_F(KelmViewAppTest, StartUpOpensTheLogAndAnUnattendedStartTellsASiteListNotReadWhole)
{
    // An output file stream does not create folders, so the folder must exist before the list is
    // written.
    ASSERT_TRUE(MakeFolders(home.File("KelmView")));
    std::ofstream(home.File("KelmView/SiteList.DAT"), std::ios::binary)
        << "KelmView Site List File V1.05\r\nAcme\tNorth\t\t\t\t\t0\t1\t2\t\tu\tX\t\t\t1\t10.0.0.1\t\r\n";
    std::string problem;
    {
        CapturedStandardError standardError(home.File("stderr.txt"));
        ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw", "/Customer:Acme", "/Site:North"}));
        problem = app.MainFrame()->SiteList().GetLoadProblem();
        EXPECT_NE(problem.find("line 2 lacks a field"), std::string::npos) << problem;
        const std::string text = standardError.Text();
        EXPECT_NE(text.find(problem + "\n"), std::string::npos) << text;
    }
    EXPECT_TRUE(boxes.Shown().empty());
    app.ExitInstance();
    // The whole log is compared, so this also proves that the problem is logged once, between the
    // start and the closing entry.
    EXPECT_EQ(LogTexts(home.File("kelmview.log")),
              (std::vector<std::string>{"Starting KelmView", problem, "Closing KelmView"}));
}

TEST_F(KelmViewAppTest, OfflineSettingIsSwitchedOffAndAsksAfterLogOn)
{
    int switched = 0;
    // Stands in for the real switch and reports a previous value of 1, that is, a setting that was
    // on; this is what makes the application ask.
    app.SetOfflineSwitch([&](uint32_t& previous) {
        ++switched;
        previous = 1;
        return true;
    });
    // Queued beforehand, as the question comes up inside InitInstance. No lets start-up go on,
    // while Yes makes InitInstance return false, as the next test shows.
    boxes.Answer(IDNO);
    EXPECT_TRUE(app.InitInstance({"/User:bob", "/Password:pw"}));
    EXPECT_EQ(switched, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith("The Offline Internet Setting has been changed\n"));
    EXPECT_EQ(boxes.Shown()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(boxes.Shown()[0].icon, MessageIcon::Question);
    EXPECT_EQ(boxes.Shown()[0].caption, "KelmView");
}

TEST_F(KelmViewAppTest, OfflineQuestionYesEndsTheProgram)
{
    app.SetOfflineSwitch([](uint32_t& previous) {
        previous = 1;
        return true;
    });
    boxes.Answer(IDYES);
    EXPECT_FALSE(app.InitInstance({"/User:bob", "/Password:pw"}));
}

TEST_F(KelmViewAppTest, StoredOfflineSettingIsSwitchedOffAndAsked)
{
    const RegistryKeyPath internet{"System Internet Settings", "Current User"};
    {
        // The store is committed and gone before the application starts. No switch is injected in
        // this test, so the application's own one works on this stored value.
        CRegistryStore store;
        ASSERT_TRUE(store.CreateKey(internet));
        ASSERT_TRUE(store.WriteNumber(internet, "GlobalUserOffline", 1));
        ASSERT_TRUE(store.Commit());
    }
    boxes.Answer(IDNO);
    EXPECT_TRUE(app.InitInstance({"/User:bob", "/Password:pw"}));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith("The Offline Internet Setting has been changed\n"));
    // Starts at a value that is neither 0 nor 1, so the 0 checked below must have come from the
    // store.
    uint32_t value = 7;
    EXPECT_TRUE(CRegistryStore().ReadNumber(internet, "GlobalUserOffline", value));
    EXPECT_EQ(value, 0u);
}

TEST_F(KelmViewAppTest, StartUpConnectsTheCoreToTheFramesSiteListAndSettings)
{
    {
        // A list of its own writes the site to disk and is destroyed, so what the frame holds
        // later was loaded by start-up. The address 0x7F000002 is 127.0.0.2.
        CSiteListData sites;
        ASSERT_TRUE(sites.AddSite());
        ASSERT_TRUE(sites.SetCustomer("Acme"));
        ASSERT_TRUE(sites.SetSite("North"));
        ASSERT_TRUE(sites.SetUnits({0x7F000002}, {5200}, {true}, "unituser", "unitpw"));
        ASSERT_TRUE(sites.Save());
    }
    ASSERT_TRUE(CRegistry().WriteLogOnDefaults("fallback", "secret"));
    EXPECT_EQ(IUnitDirectory::Current(), nullptr);

    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw", "/LimitCamView:2"}));
    CSiteListData& sites = app.MainFrame()->SiteList();
    ASSERT_EQ(sites.GetSiteCount(), 1);
    // The directory answers for the current site, so a site has to be selected before its user
    // name and password are asked for.
    ASSERT_TRUE(sites.SetCurrentSite(0));

    IUnitDirectory* directory = IUnitDirectory::Current();
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->GetUserName(), "unituser");
    EXPECT_EQ(directory->GetPassword(), "unitpw");
    // The stored defaults stay apart from the site's own log-on: "fallback" here, "unituser" from
    // the directory above.
    EXPECT_EQ(CurrentLogOnDefaults().userName, "fallback");
    EXPECT_EQ(CurrentLogOnDefaults().password, "secret");

    // The site model sees the logged-on user, the camera limit and the list.
    ISiteFrame* siteFrame = ISiteFrame::Current();
    ASSERT_NE(siteFrame, nullptr);
    EXPECT_EQ(siteFrame->UserRights(), 15);
    EXPECT_EQ(siteFrame->CameraLimit(), 2);
    EXPECT_EQ(siteFrame->SiteList(), &sites);

    // The settings store names the current site's keys after the frame's list.
    ASSERT_TRUE(CRegistry().WriteMultiCamView(nullptr, nullptr, 4, {3, 1}));
    // The write above passed null names, meaning the current site. Reading with the names spelled
    // out proves that the values were stored under Acme and North.
    const std::string customer = "Acme", site = "North";
    std::vector<uint32_t> cameras;
    EXPECT_TRUE(CRegistry().ReadMultiCamView(&customer, &site, 4, cameras));
    EXPECT_EQ(cameras, (std::vector<uint32_t>{3, 1}));

    app.ExitInstance();
    EXPECT_EQ(IUnitDirectory::Current(), nullptr);
    EXPECT_EQ(ISiteFrame::Current(), nullptr);
    // With the application gone no list supplies the names, so null names fall back to the literal
    // keys "Cust" and "Site".
    ASSERT_TRUE(CRegistry().WriteMultiCamView(nullptr, nullptr, 4, {5}));
    EXPECT_TRUE(CRegistryStore().KeyExists({"Sites", "Cust", "Site", "MultiCam", "View4"}));
}

namespace {

// Notes the thread each box is shown on.
class CThreadNotingBoxes : public IMessageBoxPresenter {
public:
    // Returns at once instead of opening a window, so the test needs no dialog handler.
    int Show(const SMessageBox& box) override
    {
        shown.push_back(box);
        threads.push_back(QThread::currentThread());
        return IDOK;
    }
    std::vector<SMessageBox> shown;
    std::vector<QThread*> threads;
};

} // namespace

TEST_F(KelmViewAppTest, CoreWarningFromAWorkerIsAMessageBoxOnTheInterfaceThread)
{
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw"}));
    CThreadNotingBoxes noting;
    // Takes the place of the fixture's presenter for a while. It lives on this test's stack, so
    // the fixture's one is installed again below before it goes out of scope.
    InstallMessageBoxPresenter(&noting);
    std::thread worker([] { ShowWarning("Response time from system is too long.\r\nIt is 2.500 seconds."); });
    // The interface thread is blocked in join and handles no events, so this returns only because
    // ShowWarning hands the text over without waiting for the box.
    worker.join();
    EXPECT_TRUE(noting.shown.empty()) << "the worker does not show it itself";
    // Running the event loop delivers the queued warning; until then nothing has been shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !noting.shown.empty(); }, 2000));
    InstallMessageBoxPresenter(&boxes);
    ASSERT_EQ(noting.shown.size(), 1u);
    EXPECT_EQ(noting.threads[0], QThread::currentThread());
    EXPECT_EQ(noting.shown[0].text, "Response time from system is too long.\r\nIt is 2.500 seconds.");
    EXPECT_EQ(noting.shown[0].owner, app.MainFrame());
    EXPECT_EQ(noting.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(noting.shown[0].buttons, MessageButtons::Ok);
}

TEST_F(KelmViewAppTest, UnreadableDocumentFailsTheShellCommand)
{
    EXPECT_FALSE(app.InitInstance({"/User:", "nosuchfile.kvf"}));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Failed to Process Shell Command");

    const std::string document = home.File("view.kvf");
    // An empty file is enough: the document opens, and its title is the file name without the
    // folder but with the extension.
    std::ofstream(document).close();
    CKelmViewApp second;
    second.SetDesktopDataFolder(home.File("data"));
    EXPECT_TRUE(second.InitInstance({document, "/User:bob", "/Password:pw"}));
    EXPECT_EQ(second.MainFrame()->Document().GetTitle(), "view.kvf");
}

TEST_F(KelmViewAppTest, TitleRule)
{
    // A title that already starts with "KelmView" is kept and others get the prefix. The
    // comparison is case-sensitive, so "kelmview x" becomes "KelmView - kelmview x"; an empty
    // title gives the bare name.
    EXPECT_EQ(CKelmViewApp::TitleFor(""), "KelmView");
    EXPECT_EQ(CKelmViewApp::TitleFor("KelmView Site"), "KelmView Site");
    EXPECT_EQ(CKelmViewApp::TitleFor("kelmview x"), "KelmView - kelmview x");
    EXPECT_EQ(CKelmViewApp::TitleFor("North"), "KelmView - North");
    app.SetTitle("North");
    EXPECT_EQ(app.GetTitle(), "") << "no main window yet";
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw"}));
    app.SetTitle("North");
    EXPECT_EQ(app.GetTitle(), "KelmView - North");
    EXPECT_EQ(app.MainFrame()->windowTitle(), "KelmView - North");
}

TEST_F(KelmViewAppTest, RegistersTheDocumentType)
{
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw"}));
    const std::string mime = home.File("data") + "/mime/packages/kelmview.xml";
    const std::string entry = home.File("data") + "/applications/kelmview.desktop";
    ASSERT_TRUE(std::filesystem::exists(mime));
    ASSERT_TRUE(std::filesystem::exists(entry));
    std::ifstream file(entry);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("MimeType=application/x-kelmview;"), std::string::npos);
    EXPECT_NE(DocumentMimeXml().find("<glob pattern=\"*.kvf\"/>"), std::string::npos);
    // The program's path is put in quotes, since a blank would otherwise split it into two
    // arguments. In a desktop entry %f stands for the one file to open.
    EXPECT_NE(DesktopEntry("/opt/a b/kelmview").find("Exec=\"/opt/a b/kelmview\" %f"), std::string::npos);
    // The time is taken before the repeated registration. The MIME package does not depend on the
    // program's path, so passing "x" leaves its content the same and a rewrite would show as a
    // newer time.
    const auto written = std::filesystem::last_write_time(mime);
    EXPECT_TRUE(RegisterDocumentType(home.File("data"), "x"));
    EXPECT_EQ(std::filesystem::last_write_time(mime), written) << "an up-to-date file is left alone";
}

// Before, every start wrote a desktop entry and a MIME package into the
// user's own data folder, also a demo's start on a data root of its own.
TEST_F(KelmViewAppTest, ADataRootOfItsOwnRegistersNothingInTheUsersFiles)
{
    const std::string user = home.File("user-data");
    // Points the user's data folder at a path that does not exist, so that any write into it shows
    // up as the folder being created.
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    {
        // Unlike the fixture's application, this one is given no desktop folder, so it has to
        // decide by itself whether to register; the temporary home is a data root of its own and
        // rules it out.
        CKelmViewApp own;
        ASSERT_TRUE(own.InitInstance({"/User:bob", "/Password:pw"}));
        own.ExitInstance();
    }
    EXPECT_FALSE(std::filesystem::exists(user)) << "written into the user's data folder";
    EXPECT_FALSE(RegisterDocumentType("", "x"));
    EXPECT_FALSE(std::filesystem::exists(user));

    // Without one, the user's data folder is where the type is registered.
    const std::string root = std::getenv("KELMVIEW_HOME");
    // The value was copied into a string first, as the pointer from getenv may not outlive this
    // call. The variable is missing for one call only and is put back before the result is
    // checked, so the later code finds its data root again.
    unsetenv("KELMVIEW_HOME");
    const bool registered = RegisterDocumentType("", "x");
    setenv("KELMVIEW_HOME", root.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(registered);
    EXPECT_TRUE(std::filesystem::exists(user + "/applications/kelmview.desktop"));
    EXPECT_TRUE(std::filesystem::exists(user + "/mime/packages/kelmview.xml"));
}

TEST_F(KelmViewAppTest, AboutCommandShowsTheVersionLine)
{
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw"}));
    QString shown;
    // Queued before the command runs, because Execute returns only after the modal dialog has
    // closed. The text is copied out here, while the dialog still exists.
    driver.Then([&](QWidget* dialog) {
        auto* line = dialog->findChild<QLabel*>("versionLine");
        ASSERT_NE(line, nullptr);
        shown = line->text();
        qobject_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_TRUE(app.MainFrame()->Router().Execute(ID_APP_ABOUT));
    EXPECT_TRUE(shown.startsWith("KelmView V")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(" (Linux)"));
}

TEST(AboutVersion, FormatsTheVersionParts)
{
    // Major and minor are always printed, with a missing minor as 0. Later parts that are zero at
    // the end are dropped, so "2, 1, 0, 0" gives V2.1, but a zero before a non-zero part stays, so
    // "2, 1, 0, 5" gives V2.1.0.5.
    EXPECT_EQ(FormatProductVersion("2, 1, 1, 5"), "V2.1.1.5");
    EXPECT_EQ(FormatProductVersion("2, 1, 0, 0"), "V2.1");
    EXPECT_EQ(FormatProductVersion("2, 1, 0, 5"), "V2.1.0.5");
    EXPECT_EQ(FormatProductVersion("2, 1, 3"), "V2.1.3");
    EXPECT_EQ(FormatProductVersion("2"), "V2.0");
    EXPECT_EQ(FormatProductVersion("2, 7"), "V2.7");
    // A missing product name is replaced by the given program name, whereas a missing version
    // leaves nothing to show and gives an empty line.
    EXPECT_EQ(VersionLine(SVersionInfo{std::nullopt, "3, 2"}, "kelmview", "Linux"), "kelmview V3.2 (Linux)");
    EXPECT_EQ(VersionLine(SVersionInfo{"KelmView", std::nullopt}, "kelmview", "Linux"), "");
    EXPECT_EQ(VersionLine(std::nullopt, "kelmview", "Linux"), "");
}

TEST_F(KelmViewAppTest, EditUserListOpensTheUserListFromTheMainViewOnly)
{
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw"}));
    CMainFrame* frame = app.MainFrame();
    EXPECT_TRUE(frame->Router().Execute(ID_EDIT_USER_LIST));
    EXPECT_EQ(frame->CurrentForm(), static_cast<unsigned>(IDD_PASSWORD_LIST));
    // Not a second time on top of itself.
    frame->Router().Execute(ID_EDIT_USER_LIST);
    // The stack holds the main view and one user list; a second list would make it three.
    EXPECT_EQ(frame->FormStack().size(), 2u);
    app.ExitInstance();
}

TEST_F(KelmViewAppTest, MainViewCommandsOpenTheEditorAndActOnTheUnitsByTheirRules)
{
    int editors = 0;
    // Returning null for a form leaves it to the application's own forms, which is why the main
    // view below is still the empty one. The counter tells whether the editor was really made.
    app.SetFormFactory([&editors](CMainFrame&, unsigned form) -> CKVFormView* {
        if (form != IDD_CONFIG_MAIN)
            return nullptr;
        ++editors;
        return new CKVFormView(IDD_CONFIG_MAIN);
    });
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw"}));
    CMainFrame* frame = app.MainFrame();
    auto* main = qobject_cast<CEmptyMainView*>(frame->ActiveView());
    ASSERT_NE(main, nullptr);

    // Not connected: no editor, no reset; the dial setting is written.
    EXPECT_FALSE(frame->Router().State(ID_EDIT_SITE_CONFIG).enabled);
    // Execute is called although the command is disabled: it must obey the rule itself and not
    // rely on the menu being greyed.
    frame->Router().Execute(ID_EDIT_SITE_CONFIG);
    EXPECT_EQ(editors, 0);
    EXPECT_FALSE(frame->Router().State(ID_RESET_SYSTEM).enabled);
    ASSERT_TRUE(frame->Router().State(ID_SET_INTERNET_DIAL).enabled);
    frame->Router().Execute(ID_SET_INTERNET_DIAL);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // It says what was done, where, and what was not.
    const QString settings = QString::fromStdString(RegistryFilePath());
    EXPECT_TRUE(boxes.Shown()[0].text.contains("is now on in KelmView's own settings, " + settings))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_TRUE(boxes.Shown()[0].text.contains("Nothing else on this machine was changed"));
    EXPECT_EQ(boxes.Shown()[0].caption, LoadQString(IDS_INTERNET_DIAL_SET_CAPTION));
    uint32_t localMachine = 0, defaultUser = 0;
    ASSERT_TRUE(CRegistry().ReadAutodial(localMachine, defaultUser));
    EXPECT_EQ(localMachine, 1u);
    EXPECT_EQ(defaultUser, 1u);
    {
        // Settings that cannot be written: the box says nothing was changed.
        ASSERT_TRUE(CRegistry().WriteAutodial(0, 0));
        // Holds the home read-only until the end of the block, so that just this one command meets
        // settings that cannot be written.
        ReadOnlyFolder readOnly(home.Path());
        frame->Router().Execute(ID_SET_INTERNET_DIAL);
    }
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(boxes.Shown()[1].text.contains("could not be written. Nothing was changed."))
        << boxes.Shown()[1].text.toStdString();
    EXPECT_EQ(boxes.Shown()[1].icon, MessageIcon::Warning);

    // Auto Test runs from the main view only, and not while connected.
    EXPECT_TRUE(frame->Router().State(ID_AUTO_TEST).enabled);
    frame->PushView(new CKVFormView(IDD_SITE_LIST), IDD_SITE_LIST, false);
    EXPECT_FALSE(frame->Router().State(ID_AUTO_TEST).enabled);
    frame->PopViews(true, 1);

    // Puts the frame into the connected state without any unit; ID_TB_CONNECT is the opposite. The
    // rules that ask only for a connection can be tested this way.
    frame->SetConnectedState(ID_TB_DISCONNECT);
    EXPECT_FALSE(frame->Router().State(ID_AUTO_TEST).enabled);
    EXPECT_FALSE(frame->Router().State(ID_SET_INTERNET_DIAL).enabled);
    EXPECT_FALSE(frame->Router().State(ID_EDIT_SITE_LIST).enabled);
    boxes.Answer(IDNO);
    frame->Router().Execute(ID_RESET_SYSTEM);
    EXPECT_EQ(boxes.Shown().back().textId, static_cast<unsigned>(IDS_RESET_SYSTEM));
    // No leaves the connection alone. The same command answered with Yes then gives exactly one
    // disconnect, so the list compared below holds that one alone.
    EXPECT_TRUE(main->Disconnects().empty());
    boxes.Answer(IDYES);
    frame->Router().Execute(ID_RESET_SYSTEM);
    EXPECT_EQ(main->Disconnects(), (std::vector<std::pair<bool, bool>>{{true, false}}));

    ASSERT_TRUE(frame->Router().State(ID_EDIT_SITE_CONFIG).enabled);
    frame->Router().Execute(ID_EDIT_SITE_CONFIG);
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(frame->CurrentForm(), static_cast<unsigned>(IDD_CONFIG_MAIN));
    // Only from the main view.
    EXPECT_FALSE(frame->Router().State(ID_EDIT_SITE_CONFIG).enabled);
    // The editor now lies on top of the main view, so the command is refused and the count stays
    // at 1.
    frame->Router().Execute(ID_EDIT_SITE_CONFIG);
    EXPECT_EQ(editors, 1);
    app.ExitInstance();
}

TEST_F(KelmViewAppTest, MaintenanceCommandsReachTheDialogOpenerByTheirRules)
{
    std::vector<unsigned> opened;
    // Records the commands in place of opening dialogs, so the order and number of those that pass
    // the rules can be compared.
    app.SetDialogOpener([&opened](CMainFrame&, unsigned command) { opened.push_back(command); });
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw"}));
    CMainFrame* frame = app.MainFrame();
    for (unsigned command : {ID_SYSTEM_VERSION, ID_BATTERY_LEVEL, ID_IO_STATUS, ID_INPUT_HISTORY}) {
        EXPECT_FALSE(frame->Router().State(command).enabled) << command;
        frame->Router().Execute(command);
    }
    EXPECT_TRUE(opened.empty()) << "not connected";

    frame->SetConnectedState(ID_TB_DISCONNECT);
    // All four are executed, but two arrive: version and battery need a connection, while I/O
    // status and input history also need the answer of a loaded unit, and none was loaded.
    for (unsigned command : {ID_SYSTEM_VERSION, ID_BATTERY_LEVEL, ID_IO_STATUS, ID_INPUT_HISTORY})
        frame->Router().Execute(command);
    // No unit of the site knows the input and output command.
    EXPECT_FALSE(frame->Router().State(ID_IO_STATUS).enabled);
    EXPECT_EQ(opened, (std::vector<unsigned>{ID_SYSTEM_VERSION, ID_BATTERY_LEVEL}));
    app.ExitInstance();
}

// I/O Status and Input History need unit 0 to know the input and output
// command: the load's answer, which the frame keeps. The rule reads no unit:
// a disconnect deletes them on pool threads while the rule runs under its
// message pump.
TEST_F(KelmViewAppTest, IOStatusRuleIsTheAnswerOfTheLastLoad)
{
    SimSite units(home.Path());
    std::string notKnowing = SimSite::CompleteUnit("South");
    // The piece looked up is seven characters long, the same length that is replaced below, so
    // only the 1 changes to 0. The assertion stops the test if the sample unit no longer holds
    // that text.
    const size_t version = notKnowing.find(R"("5B": 1)");
    ASSERT_NE(version, std::string::npos);
    notKnowing.replace(version, 7, R"("5B": 0)");
    ASSERT_TRUE(units.AddUnit(SimSite::CompleteUnit("North")));
    ASSERT_TRUE(units.AddUnit(notKnowing));
    std::vector<unsigned> opened;
    app.SetDialogOpener([&opened](CMainFrame&, unsigned command) { opened.push_back(command); });
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw"}));
    CMainFrame* frame = app.MainFrame();
    // The frame may not have its system data yet when InitInstance returns, so the test waits
    // before taking the pointer.
    ASSERT_TRUE(WaitUntil([frame] { return frame->SystemData() != nullptr; }));
    CSystemData* system = frame->SystemData();
    CSiteListData& sites = frame->SiteList();
    ASSERT_TRUE(sites.AddSite());
    sites.SetCustomer("Acme");
    sites.SetSite("North");
    sites.SetConnectionType(2);
    // Makes one simulated unit the site's only unit and loads it. The old units are deleted first,
    // so the refresh asks the new one; if creating it fails, the refresh is skipped and the load
    // counts as failed.
    const auto load = [&](size_t unit) {
        const IUnitDirectory::Endpoint& endpoint = units.Directory().units[unit];
        sites.SetUnits({endpoint.address}, {endpoint.port}, {true}, "op", "pw");
        sites.SetUnitEndpoints(sites.GetCurrentSite(), {endpoint.address}, {endpoint.port}, {false});
        system->DeleteUnits();
        return system->CreateUnits(1, false, true, 1) && frame->RefreshSiteData(true);
    };

    ASSERT_TRUE(load(0));
    frame->SetConnectedState(ID_TB_DISCONNECT);
    EXPECT_TRUE(frame->Router().State(ID_IO_STATUS).enabled);
    EXPECT_TRUE(frame->Router().State(ID_INPUT_HISTORY).enabled);
    // The units gone, as in the middle of a disconnect: still the load's answer.
    system->DeleteUnits();
    EXPECT_TRUE(frame->Router().State(ID_IO_STATUS).enabled);
    frame->Router().Execute(ID_IO_STATUS);
    EXPECT_EQ(opened, std::vector<unsigned>{ID_IO_STATUS});
    // Without a connection the command is off whatever the last load answered; so the rule joins
    // the connected state with the kept answer.
    frame->SetConnectedState(ID_TB_CONNECT);
    EXPECT_FALSE(frame->Router().State(ID_IO_STATUS).enabled);

    // The next site's unit does not know it.
    ASSERT_TRUE(load(1));
    // Connected again, as for the first unit, so the disabled commands below can come only from
    // the answer of this second load.
    frame->SetConnectedState(ID_TB_DISCONNECT);
    EXPECT_FALSE(frame->Router().State(ID_IO_STATUS).enabled);
    EXPECT_FALSE(frame->Router().State(ID_INPUT_HISTORY).enabled);
    app.ExitInstance();
}
