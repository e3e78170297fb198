/*
 * Carries the application from start-up to exit and ties the core's global hooks to the main
 * frame. InitInstance opens the log, creates the frame, installs commands and hooks, and reads the
 * arguments before the main view is pushed. Commands run through one map that the frame shares by
 * pointer, and their handlers hold the frame's raw pointer or look it up when run. Teardown goes
 * the other way: hooks out, frame destroyed, log closed last.
 */
#include "shell/KelmViewApp.h"

#include "framework/CommandIds.h"
#include "framework/InterfaceThread.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "platform/AppLog.h"
#include "platform/DataRoot.h"
#include "platform/DateTime.h"
#include "platform/TumbixLog.h"
#include "protocol/PasswordScrambler.h"
#include "protocol/UnitDirectory.h"
#include "protocol/UserWarning.h"
#include "shell/AboutDlg.h"
#include "shell/ConnectionInfoDlg.h"
#include "shell/DesktopIntegration.h"
#include "shell/FrameSiteAccess.h"
#include "shell/KelmViewPrintDialog.h"
#include "shell/MainFrame.h"
#include "shell/MainViewCommandRules.h"
#include "shell/MainViewInterface.h"
#include "shell/ProgramOptions.h"
#include "shell/SiteList.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteUnitDirectory.h"
#include "site/model/SystemData.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <cctype>
#include <cstdio>

namespace {

// The application object constructed last, through which code without a pointer of its own finds
// the main frame.
CKelmViewApp* g_app = nullptr;

constexpr const char* kOfflineQuestion =
    "The Offline Internet Setting has been changed\nIf you intend to dial out to a site please\n"
    "close the application before attempting connection\n\nClose the application?";

// A warning of the core, shown as a message box on the interface thread. A
// worker does not wait for the operator: it goes on to its failure path.
void ShowCoreWarning(const std::string& text)
{
    // Converted before the hand-over and copied into the closure, so the caller's string need not
    // outlive this call.
    const QString message = FromCore(text);
    const auto show = [message] {
        // Looked up when the box is shown, not when the warning is raised: the frame may have gone
        // while the call waited in the queue.
        CKelmViewApp* app = CKelmViewApp::Instance();
        ShowMessageBox(app ? app->MainFrame() : nullptr, message, QString(), MessageButtons::Ok, MessageIcon::Warning);
    };
    if (IsInterfaceThread())
        show();
    else
        RunOnInterfaceThread(QCoreApplication::instance(), show);
}

} // namespace

// These handlers are installed before there is a frame, so they fetch m_frame when they run. New
// and Open also test it before naming the document.
CKelmViewApp::CKelmViewApp()
    : m_offlineSwitch([](uint32_t& previous) { return CRegistry().SwitchOffGlobalOffline(previous); })
{
    g_app = this;
    m_commands.On(ID_APP_ABOUT, [this] {
        CAboutDlg about(m_frame.get());
        about.exec();
    });
    m_commands.On(ID_FILE_NEW, [this] {
        if (m_frame)
            m_frame->Document().SetTitle(QString());
    });
    // The document reads nothing; opening one only names it.
    m_commands.On(ID_FILE_OPEN, [this] {
        const QString file =
            QFileDialog::getOpenFileName(m_frame.get(), QString(), QString(), QStringLiteral("KelmView Files (*.kvf)"));
        if (!file.isEmpty() && m_frame)
            m_frame->Document().SetTitle(QFileInfo(file).fileName());
    });
    // What the dialog's OK chooses is what the next print starts from.
    m_commands.On(ID_FILE_PRINT_SETUP, [this] {
        CKelmViewPrintDialog dialog(true, 0, m_frame.get());
        dialog.exec();
    });
}

// Also cleans up after an InitInstance that failed. After ExitInstance the frame and log are
// already gone and the steps find nothing left to do.
CKelmViewApp::~CKelmViewApp()
{
    RemoveCoreHooks();
    m_frame.reset();
    CloseLog();
    // A newer application object may have taken the pointer over; then it is left alone.
    if (g_app == this)
        g_app = nullptr;
}

CKelmViewApp* CKelmViewApp::Instance()
{
    return g_app;
}

// The main view's commands that open the other screens, for as long as the
// main view does not handle them itself: only from the main view, each with
// its rule over the user's rights and the connection; and the tool bar's
// Connect.
void CKelmViewApp::InstallMainViewCommands()
{
    // The handlers below keep this raw pointer, so none of them may run once m_frame has been
    // reset.
    CMainFrame* frame = m_frame.get();
    // The state is gathered anew at each call, so rights and connection are those of the moment. A
    // command for which the rules give no answer counts as disabled.
    const auto enabled = [frame](unsigned command) {
        SMainViewCommandState state;
        state.rights = frame->Rights();
        state.connected = frame->IsConnected();
        IMainView* view = frame->MainView();
        state.imageWorkers = view && view->HasImageWorkers();
        // Kept from the load: a disconnect deletes the units on pool threads
        // while this rule runs under its message pump.
        state.unitKnowsIOStatus = frame->UnitKnowsIOStatus();
        return frame->CurrentForm() == IDD_MAIN_VIEW && MainViewCommandEnabled(command, state).value_or(false);
    };
    // Turns the same test into the callback that greys the menu item, so what is shown and what
    // the handler accepts cannot drift apart.
    const auto rule = [enabled](unsigned command) {
        return [enabled, command](CCmdUI& state) { state.Enable(enabled(command)); };
    };
    // The new list goes on top of the main view, which is kept because deleteCurrent is false.
    // IMainView is not a QObject itself, hence the dynamic_cast, which gives null when the view is
    // absent or no QObject.
    const auto push = [frame](bool connect, bool autoTest) {
        if (frame->CurrentForm() != IDD_MAIN_VIEW)
            return;
        auto* form = new CSiteList(*frame);
        form->SetConnectMode(connect);
        if (autoTest)
            form->SetAutoTestMode(true, dynamic_cast<QObject*>(frame->MainView()));
        frame->PushView(form, IDD_SITE_LIST, false);
    };
    m_commands.On(
        ID_EDIT_SITE_LIST,
        [push, enabled] {
            // Tested again on execution, so the handler does not rely on the item having been
            // greyed in time.
            if (enabled(ID_EDIT_SITE_LIST))
                push(false, false);
        },
        rule(ID_EDIT_SITE_LIST));
    m_commands.On(
        ID_CONNECT,
        [push, enabled] {
            if (enabled(ID_CONNECT))
                push(true, false);
        },
        rule(ID_CONNECT));
    m_commands.On(
        ID_AUTO_TEST,
        [push, enabled] {
            if (enabled(ID_AUTO_TEST))
                push(false, true);
        },
        rule(ID_AUTO_TEST));
    // The frame itself also refuses both forms to a user without the right.
    m_commands.On(
        ID_EDIT_USER_LIST,
        [frame, enabled] {
            if (enabled(ID_EDIT_USER_LIST))
                frame->PushFormView(IDD_PASSWORD_LIST, false);
        },
        rule(ID_EDIT_USER_LIST));
    m_commands.On(
        ID_EDIT_SITE_CONFIG,
        [frame, enabled] {
            if (enabled(ID_EDIT_SITE_CONFIG))
                frame->PushFormView(IDD_CONFIG_MAIN, false);
        },
        rule(ID_EDIT_SITE_CONFIG));
    m_commands.On(
        ID_SET_INTERNET_DIAL,
        [frame, enabled] {
            if (!enabled(ID_SET_INTERNET_DIAL))
                return;
            // This system has no machine-wide dial-up setting to change: the
            // box says what was written, and where.
            const QString settings = PathText(RegistryFilePath());
            if (CRegistry().WriteAutodial(1, 1))
                ShowMessageBox(frame,
                               QObject::tr("Automatic dialling (EnableAutodial) is now on in KelmView's own settings, "
                                           "%1.\nNothing else on this machine was changed: a dial-up site is still "
                                           "dialled through its NetworkManager connection when you connect to it.")
                                   .arg(settings),
                               LoadQString(IDS_INTERNET_DIAL_SET_CAPTION), MessageButtons::Ok, MessageIcon::None);
            else
                ShowMessageBox(frame,
                               QObject::tr("Automatic dialling could not be turned on: KelmView's settings, %1, "
                                           "could not be written. Nothing was changed.")
                                   .arg(settings),
                               LoadQString(IDS_INTERNET_DIAL_SET_CAPTION), MessageButtons::Ok, MessageIcon::Warning);
        },
        rule(ID_SET_INTERNET_DIAL));
    m_commands.On(
        ID_RESET_SYSTEM,
        [frame, enabled] {
            // The rule comes first, so a disabled command never puts the question to the operator.
            if (!enabled(ID_RESET_SYSTEM) || ShowMessageBox(frame, IDS_RESET_SYSTEM, IDS_RESET_SYSTEM_CAPTION,
                                                            MessageButtons::YesNo, MessageIcon::Question) != IDYES)
                return;
            // Fetched after the answer, not before: the connection may have changed while the
            // question was up, and either pointer may be null.
            if (CSystemData* system = frame->SystemData())
                system->ResetServers();
            if (IMainView* view = frame->MainView())
                view->Disconnect(true, false);
        },
        rule(ID_RESET_SYSTEM));
    // Decided once, here: an opener set after InitInstance adds none of these commands. The loop
    // variable is captured by value, so each handler keeps its own command.
    if (m_dialogOpener)
        for (unsigned command : {ID_IO_STATUS, ID_INPUT_HISTORY, ID_BATTERY_LEVEL, ID_SYSTEM_VERSION})
            m_commands.On(
                command,
                [this, frame, enabled, command] {
                    if (enabled(command))
                        m_dialogOpener(*frame, command);
                },
                rule(command));
    // Commands of the menus that do nothing.
    m_commands.On(
        ID_TEST, [] {}, rule(ID_TEST));
    m_commands.On(
        ID_SPECIAL_FUNCTION, [] {}, rule(ID_SPECIAL_FUNCTION));
    // Gives the frame a way to build a new site list in connect mode without going through the
    // menu command.
    frame->SetConnectFormFactory([frame]() -> CKVFormView* {
        auto* form = new CSiteList(*frame);
        form->SetConnectMode(true);
        return form;
    });
}

// The order matters: the log precedes the frame, the frame precedes the commands and hooks that
// capture it, and the options reach the frame before the main view is pushed. The result is false
// when an argument cannot be opened, the options have a problem, nobody is logged on or the
// operator chooses to close.
bool CKelmViewApp::InitInstance(const std::vector<std::string>& arguments)
{
    OpenLog();
    // The result is ignored: the program starts whether or not the desktop could be told of its
    // documents.
    RegisterDocumentType(m_desktopFolder, QCoreApplication::applicationFilePath().toStdString());

    m_frame = std::make_unique<CMainFrame>();
    m_frame->SetApplicationCommands(&m_commands);
    m_frame->SetTitleFormat(&CKelmViewApp::TitleFor);
    if (m_formFactory)
        m_frame->SetFormFactory([this](unsigned form) { return m_formFactory(*m_frame, form); });
    m_frame->SetCommandDialog(ID_CONNECTION_INFO, [frame = m_frame.get()] {
        CConnectionInfoDlg dialog(frame, frame);
        dialog.DoModal();
    });
    if (m_dialogOpener)
        m_frame->SetCommandDialog(ID_IMAGE_SETTINGS,
                                  [this, frame = m_frame.get()] { m_dialogOpener(*frame, ID_IMAGE_SETTINGS); });
    InstallMainViewCommands();
    InstallCoreHooks();
    // Runs before the window is shown, which is why the message box has no parent.
    if (!ProcessShellCommand(arguments)) {
        ShowMessageBox(nullptr, QStringLiteral("Failed to Process Shell Command"), QString(), MessageButtons::Ok,
                       MessageIcon::Warning);
        return false;
    }
    m_frame->showMaximized();

    if (!ParseProgramOptions(JoinArguments(arguments))) {
        // Sets a bad option apart from the other ways this function returns false, which leave the
        // status alone.
        m_startFailureStatus = 2;
        return false;
    }

    // Stays 0 when no switch is set, and the question further down is then skipped.
    uint32_t offline = 0;
    if (m_offlineSwitch)
        m_offlineSwitch(offline);

    PushFormView(IDD_MAIN_VIEW, false);
    // Read before the question is asked, so the result is the log-on state right after the main
    // view was pushed. A Yes ends the start even for a logged-on user.
    const bool loggedOn = m_frame->IsLoggedOn();

    if (offline != 0 && ShowMessageBox(m_frame.get(), QString::fromLatin1(kOfflineQuestion), QString(),
                                       MessageButtons::YesNo, MessageIcon::Question) == IDYES)
        return false;
    return loggedOn;
}

namespace {

// "/Key:..." (letters, then a colon) or "-..." is an option; anything else,
// absolute paths included, names a document.
bool IsOptionToken(const std::string& token)
{
    // An empty argument counts as an option, so it is skipped rather than opened as a file.
    if (token.empty() || token[0] == '-')
        return true;
    if (token[0] != '/')
        return false;
    size_t i = 1;
    while (i < token.size() && std::isalpha(static_cast<unsigned char>(token[i])))
        ++i;
    // In "/User:ann" the letters end at index 5 on a colon, so it is an option. In "/home/a.kvf"
    // they end at index 5 on a slash, so it is a document. "/:x" has no letters and is a document
    // too.
    return i > 1 && i < token.size() && token[i] == ':';
}

} // namespace

// The framework's own part of the command line: an argument that is no
// option names a document to open, which must be readable (it is read no
// further).
bool CKelmViewApp::ProcessShellCommand(const std::vector<std::string>& arguments)
{
    // The first document decides the result and later ones are not looked at. With options alone
    // there is nothing to open, which is a success.
    for (const std::string& argument : arguments) {
        if (IsOptionToken(argument))
            continue;
        // Opened just to prove it can be read; on failure the document's title is left as it was.
        std::FILE* file = std::fopen(argument.c_str(), "rb");
        if (!file)
            return false;
        std::fclose(file);
        m_frame->Document().SetTitle(QFileInfo(QString::fromStdString(argument)).fileName());
        return true;
    }
    return true;
}

// The frame goes first: its session ends (a connect under way is stopped,
// the units log off) and logs that before the log's last line.
int CKelmViewApp::ExitInstance()
{
    // The hooks hold the frame's raw pointer, so they come out before it is destroyed.
    RemoveCoreHooks();
    m_frame.reset();
    WriteLog("Closing KelmView");
    CloseLog();
    return 0;
}

// Before the frame: loading the site and user lists may have something to
// log.
void CKelmViewApp::OpenLog()
{
    // A second call keeps the log already open.
    if (m_log)
        return;
    m_log = std::make_unique<CTumbixLog>();
    // A log that cannot be opened is no reason to stop: it is reported on stderr and installed all
    // the same.
    if (!m_log->Open())
        std::fprintf(stderr, "KelmView: the log %s is not written: %s\n", m_log->Path().c_str(),
                     m_log->GetError().c_str());
    InstallAppLog(m_log.get());
    WriteLog("Starting KelmView");
}

// Only this application's own log is taken out.
void CKelmViewApp::CloseLog()
{
    if (!m_log)
        return;
    // Installing null hands back the log that was in force. If that is another's, it is put
    // straight back; either way the own log is no longer installed when it is destroyed.
    if (CTumbixLog* installed = InstallAppLog(nullptr); installed != m_log.get())
        InstallAppLog(installed);
    m_log.reset();
}

// The directory and the site access are installed as bare pointers, so the members that own them
// must live until RemoveCoreHooks has run. The lambdas ask the frame for its site list at each
// call instead of keeping a copy.
void CKelmViewApp::InstallCoreHooks()
{
    InstallRegistryLogOnDefaults();
    CMainFrame* frame = m_frame.get();
    CRegistry::InstallCurrentSiteSource([frame](std::string& customer, std::string& site) {
        return frame->SiteList().GetCurrentSiteNames(customer, site);
    });
    m_unitDirectory = std::make_unique<CSiteUnitDirectory>([frame] { return &frame->SiteList(); });
    IUnitDirectory::Install(m_unitDirectory.get());
    m_siteAccess = std::make_unique<CFrameSiteAccess>(frame);
    ISiteFrame::Install(m_siteAccess.get());
    InstallWarningSink(&ShowCoreWarning);
}

// Before the frame goes, so that no later look-up reaches its site list;
// only while this application's hooks are the ones in force.
void CKelmViewApp::RemoveCoreHooks()
{
    // Makes a repeated call harmless: once the directory has been taken out, it no longer matches
    // and nothing is touched. The objects themselves stay until the application goes.
    if (!m_unitDirectory || IUnitDirectory::Current() != m_unitDirectory.get())
        return;
    InstallWarningSink(nullptr);
    ISiteFrame::Install(nullptr);
    IUnitDirectory::Install(nullptr);
    CRegistry::InstallCurrentSiteSource(nullptr);
}

// Without a frame the result is null and the view is left untouched, neither shown nor deleted.
QWidget* CKelmViewApp::PushView(CKVFormView* view, unsigned form, bool deleteCurrent)
{
    return m_frame ? m_frame->PushView(view, form, deleteCurrent) : nullptr;
}

QWidget* CKelmViewApp::PushFormView(unsigned form, bool deleteCurrent)
{
    return m_frame ? m_frame->PushFormView(form, deleteCurrent) : nullptr;
}

QWidget* CKelmViewApp::PopView(bool deleteCurrent, int count)
{
    return m_frame ? m_frame->PopViews(deleteCurrent, count) : nullptr;
}

// A text that already begins with the product name comes back unchanged, so a title that passes
// through here twice gets the name only once.
QString CKelmViewApp::TitleFor(const QString& text)
{
    const QString product = LoadQString(IDS_APP_NAME);
    if (text.isEmpty())
        return product;
    if (text.startsWith(product))
        return text;
    return product + " - " + text;
}

void CKelmViewApp::SetTitle(const QString& text)
{
    if (m_frame)
        m_frame->setWindowTitle(TitleFor(text));
}

QString CKelmViewApp::GetTitle() const
{
    return m_frame ? m_frame->windowTitle() : QString();
}

// False means a problem that must end the start. When nothing was read and no problem is reported,
// the result is true and the frame's options stay as they were.
bool CKelmViewApp::ParseProgramOptions(const std::string& text)
{
    SProgramOptions o;
    // The leading :: selects the free function; without it the name would mean this member. With
    // no frame the text is not parsed at all.
    const bool read = m_frame && ::ParseProgramOptions(text, o);
    // A notice is passed on even when nothing was read, and does not stop the start.
    if (!o.notice.empty()) {
        std::fprintf(stderr, "%s\n", o.notice.c_str());
        WriteAppLog(o.notice);
    }
    if (!o.problem.empty()) {
        WriteAppLog(o.problem);
        std::fprintf(stderr, "%s\n", o.problem.c_str());
        // The log and stderr get the problem in any case; the box is added only where someone can
        // see and close it.
        if (MessageBoxesAreSeen())
            ShowMessageBox(m_frame.get(), FromCore(o.problem), QStringLiteral("Parameter File"), MessageButtons::Ok,
                           MessageIcon::Error);
        return false;
    }
    if (!read)
        return true;
    m_frame->SetCommandLineOptions(o.user, o.password, o.customer, o.site, o.camera, o.view, o.save, o.reconnect,
                                   o.connection, o.reconnectTime, o.maxConnTime, o.histStart, o.histEnd,
                                   o.limitCamView);
    m_frame->SetImageSaveOptions(o.cropLeft, o.cropRight, o.cropTop, o.cropBottom, o.scale, o.thumb, o.prename,
                                 o.saveCT, o.jpegQuality);
    m_frame->SetFtpOptions(o.ftpAddresses, o.ftpFolder, o.ftpUser, o.ftpPassword);
    return true;
}

void CKelmViewApp::WriteLog(const std::string& message)
{
    WriteAppLog(message);
}

// Works on the caller's own string, so a caller that still needs the plain text must copy it
// first.
void CKelmViewApp::ScramblePassword(std::string& text)
{
    CPasswordScrambler::ScramblePassword(text);
}

void CKelmViewApp::UnscramblePassword(std::string& text)
{
    CPasswordScrambler::UnscramblePassword(text);
}
