#pragma once

#include "framework/CommandRouting.h"
#include "shell/KelmViewDoc.h"
#include "shell/PasswordListData.h"
#include "site/SiteListData.h"

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CComms;
class CKVFormView;
class CSystemData;
class CKelmViewView;
class IMainView;
class QStackedWidget;

// The main window. It shows one form view at a time and keeps the screens as
// a stack of form numbers with the title shown when each was pushed; the
// first installation runs the user log-on, and a failed log-on closes the
// window. It keeps the command-line options for the parts that read them,
// and routes Print and Save to the active form.
//
// The connection manager and the site model are made on the first paint and
// live until the frame goes.
//
// State that worker threads read (connected flag, rights, display mode,
// interlace, flip, sizes, main view, connection manager, site model) is atomic; the site list is read by the
// command processors' workers and written only by the site list form;
// everything else is used on the interface thread only.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Builds the view for a form number; the frame's own builder serves
    // every number with the empty main view until the screens exist.
    using FormFactory = std::function<CKVFormView*(unsigned form)>;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    void SetFormFactory(FormFactory factory) { m_formFactory = std::move(factory); }
    // The application's command map, last on the command route.
    void SetApplicationCommands(const CCommandMap* commands) { m_appCommands = commands; }

    // View stack.
    QWidget* PushView(CKVFormView* view, unsigned form, bool deleteCurrent);
    QWidget* PushFormView(unsigned form, bool deleteCurrent);
    QWidget* CreateFormView(unsigned form, bool deleteCurrent);
    QWidget* PopViews(bool deleteCurrent, int count);
    QWidget* InstallView(CKVFormView* view, unsigned form, bool deleteCurrent);
    void UpdateTitle();

    QWidget* ActiveView() const;
    unsigned CurrentForm() const { return m_currentForm; }
    const std::vector<unsigned>& FormStack() const { return m_formStack; }
    const std::vector<QString>& TitleStack() const { return m_titleStack; }
    // The view with that identifier among the frame's views, or null.
    QWidget* FindView(unsigned identifier) const;

    // Options of the command line.
    void SetCommandLineOptions(const std::string& user, const std::string& password, const std::string& customer,
                               const std::string& site, const std::string& camera, const std::string& view,
                               const std::string& save, const std::string& reconnect, const std::string& connection,
                               const std::string& reconnectTime, const std::string& maxConnTime,
                               const std::string& histStart, const std::string& histEnd,
                               const std::string& limitCamView);
    std::string GetDialUpEntryName() const;
    void SetImageSaveOptions(const std::string& cropLeft, const std::string& cropRight, const std::string& cropTop,
                             const std::string& cropBottom, const std::string& scale, const std::string& thumb,
                             const std::string& prename, const std::string& saveCT, const std::string& jpegQuality);
    void GetImageSaveOptions(int& cropLeft, int& cropRight, int& cropTop, int& cropBottom, int& scaleWidth,
                             int& scaleHeight, int& thumbWidth, int& thumbHeight, std::string& prename,
                             std::string& saveCT, int& jpegQuality) const;
    void SetFtpOptions(const std::vector<std::string>& addresses, const std::string& folder, const std::string& user,
                       const std::string& password);
    void GetFtpOptions(std::vector<std::string>& addresses, std::string& folder, std::string& user,
                       std::string& password) const;
    int GetLimitCamView() const;
    const std::string& ReconnectOption() const { return m_reconnect; }
    const std::string& ReconnectTimeOption() const { return m_reconnectTime; }
    const std::string& MaxConnTimeOption() const { return m_maxConnTime; }

    // The site list, loaded at creation. Other parts read it directly.
    CSiteListData& SiteList() { return m_siteList; }

    // Users.
    CPasswordListData& Users() { return m_users; }
    bool IsLoggedOn() const { return m_loggedOn; }
    uint32_t Rights() const { return m_rights.load(); }

    // State read from any thread.
    bool IsConnected() const { return m_connected.load(); }
    IMainView* MainView() const { return m_mainView.load(); }
    void SetMainView(IMainView* view) { m_mainView.store(view); }
    unsigned DisplayMode() const { return m_displayMode.load(); }
    bool Interlace() const { return m_interlace.load(); }
    bool FlipVideo() const { return m_flipVideo.load(); }

    // Sizes from the settings (megabytes and pixels), read at creation and
    // changed by the preferences. Read from any thread.
    int LocalHistorySize() const { return m_localHistorySize.load(); }
    int DownloadHistorySize() const { return m_downloadHistorySize.load(); }
    int MinimumTextSize() const { return m_minimumTextSize.load(); }
    int MinimumTextWindowWidth() const { return m_minimumTextWindowWidth.load(); }
    void SetHistorySizes(int local, int download)
    {
        m_localHistorySize.store(local);
        m_downloadHistorySize.store(download);
    }
    void SetMinimumTextSize(int size) { m_minimumTextSize.store(size); }
    void SetMinimumTextWindowWidth(int width) { m_minimumTextWindowWidth.store(width); }

    // Null until the first paint; the site model also when it could not be
    // made. Read from any thread.
    CComms* Comms() const { return m_comms.load(); }
    CSystemData* SystemData() const { return m_systemData.load(); }
    // Loads the hidden cameras and every unit's data when connected (or when
    // forced) and a site model exists; false when the load failed. Called
    // from worker threads too: SiteDataRefreshed follows a load that
    // succeeded, emitted on the interface thread.
    bool RefreshSiteData(bool force);

    CCommandRouter& Router() { return *m_router; }
    CKelmViewDoc& Document() { return m_document; }

    static constexpr int kMinimumWidth = 630;
    static constexpr int kMinimumHeight = 455;

signals:
    // The camera list may have changed: the camera choice refills from it.
    void SiteDataRefreshed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateSiteObjects();
    void ReadSettings();
    void BuildMenus();
    void BuildCommands();
    void RunLogOn();
    bool LogOnFirstUser();
    std::vector<const CCommandMap*> Route() const;

    QStackedWidget* m_views;
    CKelmViewView* m_firstView;
    CKelmViewDoc m_document;
    CCommandMap m_commands;
    const CCommandMap* m_appCommands = nullptr;
    CCommandRouter* m_router;
    FormFactory m_formFactory;

    unsigned m_currentForm;
    std::vector<unsigned> m_formStack;
    std::vector<QString> m_titleStack;

    CSiteListData m_siteList;
    CPasswordListData m_users;
    std::atomic<bool> m_connected{false};
    // Owned; deleted by hand in the destructor, site model first.
    std::atomic<CComms*> m_comms{nullptr};
    std::atomic<CSystemData*> m_systemData{nullptr};
    std::atomic<uint32_t> m_rights{0};
    std::atomic<IMainView*> m_mainView{nullptr};
    std::atomic<unsigned> m_displayMode;
    std::atomic<bool> m_interlace{true};
    std::atomic<bool> m_flipVideo{false};
    std::atomic<int> m_localHistorySize{0};
    std::atomic<int> m_downloadHistorySize{0};
    std::atomic<int> m_minimumTextSize{0};
    std::atomic<int> m_minimumTextWindowWidth{0};

    std::string m_user, m_password, m_customer, m_site, m_camera, m_view, m_save, m_reconnect, m_connection,
        m_reconnectTime, m_maxConnTime, m_histStart, m_histEnd, m_limitCamView;
    bool m_commandLineLogOn = false;
    bool m_loggedOn = false;

    int m_cropLeft = 0, m_cropRight = 0, m_cropTop = 0, m_cropBottom = 0;
    int m_scaleWidth = 0, m_scaleHeight = 0, m_thumbWidth = 0, m_thumbHeight = 0, m_jpegQuality = 0;
    std::string m_prename, m_saveCT;

    std::vector<std::string> m_ftpAddresses;
    std::string m_ftpFolder, m_ftpUser, m_ftpPassword;
};
