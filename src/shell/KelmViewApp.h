#pragma once

#include "framework/CommandRouting.h"
#include "platform/Semaphore.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKVFormView;
class CMainFrame;
class CFrameSiteAccess;
class CSiteUnitDirectory;
class CTumbixLog;
class QWidget;

// The application object: the data-file names, the program-wide semaphore,
// the start-up sequence, the forwarders through which the screens push and
// pop views, the window-title rule and the log writer. One exists at a time.
class CKelmViewApp {
public:
    // Reads the system's off-line setting and switches it off; true when 0
    // was written, with the value found in previous (left unchanged when
    // the setting is missing). CRegistry::SwitchOffGlobalOffline unless
    // replaced.
    using OfflineSwitch = std::function<bool(uint32_t& previous)>;

    CKelmViewApp();
    ~CKelmViewApp();
    CKelmViewApp(const CKelmViewApp&) = delete;
    CKelmViewApp& operator=(const CKelmViewApp&) = delete;

    static CKelmViewApp* Instance();

    // The start-up sequence, given the arguments after the program name.
    // False ends the program (also when the log-on closed the frame).
    bool InitInstance(const std::vector<std::string>& arguments);
    int ExitInstance();

    void SetOfflineSwitch(OfflineSwitch offlineSwitch) { m_offlineSwitch = std::move(offlineSwitch); }
    // Builds the view of a form number for the frame (the libraries above
    // the shell supply their forms through it); set before InitInstance.
    using FormFactory = std::function<CKVFormView*(CMainFrame& frame, unsigned form)>;
    void SetFormFactory(FormFactory factory) { m_formFactory = std::move(factory); }
    // Opens the dialog of a command that the libraries above the shell own
    // (image settings, system version, I/O status, input history, battery
    // level); set before InitInstance. Without one those commands do nothing.
    using DialogOpener = std::function<void(CMainFrame& frame, unsigned command)>;
    void SetDialogOpener(DialogOpener opener) { m_dialogOpener = std::move(opener); }
    // Where ".kvf" is registered; the user's data folder when empty.
    void SetDesktopDataFolder(const std::string& folder) { m_desktopFolder = folder; }

    CMainFrame* MainFrame() const { return m_frame.get(); }
    QWidget* PushView(CKVFormView* view, unsigned form, bool deleteCurrent);
    QWidget* PushFormView(unsigned form, bool deleteCurrent);
    QWidget* PopView(bool deleteCurrent, int count);

    // The empty text gives "KelmView"; a text starting with "KelmView" is
    // kept; any other gets "KelmView - " before it.
    void SetTitle(const QString& text);
    QString GetTitle() const;
    static QString TitleFor(const QString& text);

    // Reads the program's options from the text and hands them to the frame.
    // False, with the reason shown and written to standard error, when a
    // parameter file named was refused: an unattended start does not go on
    // without its options.
    bool ParseProgramOptions(const std::string& text);
    // The exit status InitInstance's false stands for: 2 for a refused
    // parameter file, else 0.
    int StartFailureStatus() const { return m_startFailureStatus; }

    // A line in the program's log (LogFilePath), which start-up opens.
    void WriteLog(const std::string& message);
    static void ScramblePassword(std::string& text);
    static void UnscramblePassword(std::string& text);

    CSemaphore& ProgramSemaphore() { return m_semaphore; }
    const CCommandMap& Commands() const { return m_commands; }

    static constexpr const char* kSiteListFileName = "SiteList.DAT";
    static constexpr const char* kUserListFileName = "Password.DAT";
    static constexpr const char* kTimeZoneFileName = "TimeZone.DAT";

private:
    bool ProcessShellCommand(const std::vector<std::string>& arguments);
    // The core's upward calls: log-on defaults, the site list for the
    // settings and the command processors, warnings as message boxes, and
    // log lines.
    void InstallCoreHooks();
    void RemoveCoreHooks();
    void OpenLog();
    void CloseLog();
    void InstallMainViewCommands();

    std::unique_ptr<CMainFrame> m_frame;
    // Outlives the frame: a worker may still hold it while the frame goes.
    std::unique_ptr<CSiteUnitDirectory> m_unitDirectory;
    std::unique_ptr<CFrameSiteAccess> m_siteAccess;
    CSemaphore m_semaphore{1, 1};
    // The program's log, open from start-up to the exit.
    std::unique_ptr<CTumbixLog> m_log;
    CCommandMap m_commands;
    OfflineSwitch m_offlineSwitch;
    FormFactory m_formFactory;
    DialogOpener m_dialogOpener;
    std::string m_desktopFolder;
    int m_startFailureStatus = 0;
};
