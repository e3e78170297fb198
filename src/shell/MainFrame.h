#pragma once

#include "framework/CommandRouting.h"
#include "framework/WindowMessage.h"
#include "shell/FrameServices.h"
#include "shell/KelmViewDoc.h"
#include "shell/PasswordListData.h"
#include "site/sitelist/SiteListData.h"

#include <QMainWindow>

#include "protocol/NestedTable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CCameraToolBar;
class CComms;
class CKelmProgressCtrl;
class CKVFormView;
class CMainToolBar;
class CMessageMap;
class CVideoToolBar;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;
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
// It carries the standard, main, camera and video tool bars and the status
// bar with its message pane, connection pane and lock indicators; it handles
// the tool bars' commands itself and keeps the state the views report for
// them. Any part of the program may put a text and a progress bar into a
// pane of the status bar.
//
// State that worker threads read or set (connected flag, rights, display
// mode, interlace, flip, sizes, main view, connection manager, site model, the
// tool-bar state) is atomic, the selected camera is under a lock; the site
// list is read by the command processors' workers and written only by the
// site list form; everything else is used on the interface thread only.
class CMainFrame : public QMainWindow, public IFrameServices {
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
    // How a title pushed with a view is shown again when the view is popped
    // (the application puts its product name before it); unset, as it stands.
    void SetTitleFormat(std::function<QString(const QString&)> format) { m_titleFormat = std::move(format); }

    // View stack.
    QWidget* PushView(CKVFormView* view, unsigned form, bool deleteCurrent) override;
    QWidget* PushFormView(unsigned form, bool deleteCurrent);
    // The user list form (142) is refused to a user without the Edit User
    // List right, the configuration editor (138) to one without the Edit
    // Configuration right: nothing is pushed and the answer is null.
    QWidget* CreateFormView(unsigned form, bool deleteCurrent);
    QWidget* PopViews(bool deleteCurrent, int count) override;
    QWidget* InstallView(CKVFormView* view, unsigned form, bool deleteCurrent);
    void UpdateTitle();

    QWidget* ActiveView() const override;
    unsigned CurrentForm() const override { return m_currentForm; }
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
    CSiteListData& SiteList() override { return m_siteList; }

    // The File menu's recent files, most recent first, kept in the settings
    // store: a file the main view opened or saved goes first; one that no
    // longer opens leaves the list.
    void AddToRecentFileList(const std::string& path);
    void RemoveFromRecentFileList(const std::string& path);
    const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }

    // Users.
    CPasswordListData& Users() override { return m_users; }
    bool IsLoggedOn() const { return m_loggedOn; }
    uint32_t Rights() const override { return m_rights.load(); }

    // State read from any thread.
    bool IsConnected() const override { return m_connected.load(); }
    IMainView* MainView() const override { return m_mainView.load(); }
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
    void SetHistorySizes(int local, int download) override
    {
        m_localHistorySize.store(local);
        m_downloadHistorySize.store(download);
    }
    void SetMinimumTextSize(int size) override { m_minimumTextSize.store(size); }
    void SetMinimumTextWindowWidth(int width) override { m_minimumTextWindowWidth.store(width); }

    // Null until the first paint; the site model also when it could not be
    // made. Read from any thread.
    CComms* Comms() const override { return m_comms.load(); }
    CSystemData* SystemData() const override { return m_systemData.load(); }
    // Loads the hidden cameras and every unit's data when connected (or when
    // forced) and a site model exists; false when the load failed. Called
    // from worker threads too: SiteDataRefreshed follows a load that
    // succeeded, emitted on the interface thread.
    bool RefreshSiteData(bool force) override;
    // Whether unit 0 of the site last loaded knows the input and output
    // configuration command (I/O Status and Input History need it): asked
    // by the load's own thread, so that the menu rules read it from any
    // thread without reaching into a unit that a disconnect may be deleting.
    bool UnitKnowsIOStatus() const { return m_unitKnowsIOStatus.load(); }

    CCommandRouter& Router() { return *m_router; }
    CKelmViewDoc& Document() { return m_document; }

    // ---- tool bars and status bar -----------------------------------------
    // The record a progress request passes by address: slot is where the new
    // progress bar goes (null for a text only), text the pane's text (null to
    // leave it empty), gap the pixels between the text and the bar, maximum
    // width -1 for the rest of the pane.
    struct SProgressRequest {
        CKelmProgressCtrl** slot;
        const QString* text;
        int pane;
        int gap;
        int maxWidth;
        int id;
    };

    // 33001 shows the Disconnect button and sets the connected flag, 33000
    // the Connect button and clears it; then the active view hears
    // "KelmViewMainFrameUpdateButtons". Any other value does nothing. The
    // setters below may be called from any thread; they store the state and
    // have the bars updated on the interface thread.
    void SetConnectedState(unsigned state) override;
    // Ends the connection to the site: every unit logs off and closes its
    // link, then the connection manager ends the site's link. Safe to call
    // again when nothing is connected; the main view's disconnect and the
    // Disconnect button both end here.
    void DisconnectSite();
    // The customer and site name of the site connected (taken from the site
    // list's current site when the connected state was set); false when
    // not connected.
    bool GetConnectedSite(std::string& customer, std::string& site) const override;
    // The site list form stored the connected site under other names.
    void RenameConnectedSite(const std::string& customer, const std::string& site) override;
    // Makes the connected site the site list's current site again, which
    // the unit connections and Connection Information read.
    void RestoreConnectedSite() override;
    void SetImageState(bool imageShown, int zoom);
    void SetCameraLayoutState(bool live, int cameraCount);
    void SetMovieState(bool stepAndPlay, bool navigation);
    void SetImageSettingsAvailable(bool available);
    // 33103 to 33105 stay, anything else becomes 33102; then that display
    // mode's command.
    void SetDisplayMode(unsigned mode);

    // The camera choice; the selection may be read and changed from the
    // live-image thread.
    void GetSelectedCamera(std::string& name) const;
    void SelectCamera(const std::string& name);
    bool FindAndSelectCamera(const std::string& name);
    // Refills the camera choice from the site model; false, leaving it as it
    // was, when the camera list cannot be built. Interface thread only.
    bool FillCameraCombo();

    // Names of the audio channels per unit and channel, both 1-based.
    void SetAudioChannels(const CStringTable2& names);

    void ShowMainToolBars(bool show) override;
    void ShowVideoToolBar(bool show) override;
    void SetConnectionText(const QString& text) override;
    // Send their requests to the interface thread and wait for them there.
    void SetStatusText(const QString& text);
    // Why the site could not be connected or was lost, in the message pane
    // (interface thread): the next connect that succeeds puts the pane's
    // idle text back, unless something else was shown there since.
    void ShowConnectionProblem(const QString& text);
    bool CreateProgressBar(CKelmProgressCtrl** slot, const QString* text, int pane, int gap, int maxWidth, int id);
    bool DestroyProgressBar(CKelmProgressCtrl** slot);

    // Builds the site list form in connect mode for the Connect button.
    void SetConnectFormFactory(std::function<CKVFormView*()> factory) { m_connectFormFactory = std::move(factory); }
    // What shows the dialog behind a button whose dialog lives above this
    // library (image settings, connection information).
    void SetCommandDialog(unsigned command, std::function<void()> show) { m_dialogs[command] = std::move(show); }

    CMainToolBar* MainToolBar() const { return m_mainToolBar; }
    CCameraToolBar* CameraToolBar() const { return m_cameraToolBar; }
    CVideoToolBar* VideoToolBar() const { return m_videoToolBar; }
    QToolBar* StandardToolBar() const { return m_standardToolBar; }
    // The text of a status-bar pane; its rectangle in the status bar.
    QString PaneText(int pane) const;
    QRect PaneRect(int pane) const;

    bool IsLive() const { return m_live.load(); }

    static constexpr int kPaneCount = 5;
    static constexpr int kMinimumWidth = 630;
    static constexpr int kMinimumHeight = 455;

signals:
    // The camera list may have changed: the camera choice refills from it.
    void SiteDataRefreshed();
    // The units are about to be disconnected: whoever still uses a unit's
    // client stops and joins its worker before this returns.
    void SiteDisconnecting();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Puts the message pane's idle text back over the last connection
    // problem (interface thread).
    void EndConnectionProblem();
    void CreateSiteObjects();
    bool MayOpenForm(unsigned form) const;
    void ReadSettings();
    void BuildMenus();
    void BuildCommands();
    void BuildRecentFileMenu(QMenu* fileMenu);
    void ShowRecentFiles();
    void RunLogOn();
    void RefuseLogOn(const QString& problem);
    bool LogOnFirstUser();
    std::vector<const CCommandMap*> Route() const;

    void BuildToolBars();
    void BuildToolBarCommands();
    void BuildCameraCommands();
    void BuildVideoCommands();
    void BuildStatusBar();
    void UpdateBars();
    void OnDisplayMode(unsigned mode);
    void OnDisconnect();
    void OnAudioComboClicked();
    void PostMovieCommand(unsigned command);
    void ShowCameraSelection(int index);
    LRESULT OnCreateProgressBar(const SProgressRequest& request);
    LRESULT OnDestroyProgressBar(CKelmProgressCtrl** slot);

    // One of the zoom or image-size choices with its buttons: the step
    // commands move the selection and tell the active view.
    struct SStepCombo {
        QComboBox* combo;
        unsigned message;
        std::atomic<int>* current;
        std::atomic<bool>* notLast;  // the button towards the end of the list
        std::atomic<bool>* notFirst; // the button towards its start
    };
    void Step(const SStepCombo& choice, int direction);
    void OnStepComboChanged(const SStepCombo& choice);
    static void SynchroniseCombo(QComboBox* combo, std::atomic<bool>& mark, int current);
    SStepCombo ZoomChoice();
    SStepCombo SizeChoice();

    QStackedWidget* m_views;
    CKelmViewView* m_firstView;
    CKelmViewDoc m_document;
    CCommandMap m_commands;
    const CCommandMap* m_appCommands = nullptr;
    CCommandRouter* m_router;
    std::vector<std::string> m_recentFiles; // as the settings store keeps them
    FormFactory m_formFactory;
    std::function<QString(const QString&)> m_titleFormat;

    unsigned m_currentForm;
    std::vector<unsigned> m_formStack;
    std::vector<QString> m_titleStack;

    CSiteListData m_siteList;
    CPasswordListData m_users;
    std::atomic<bool> m_connected{false};
    mutable std::mutex m_connectedSiteLock;
    bool m_hasConnectedSite = false;
    std::string m_connectedCustomer;
    std::string m_connectedSiteName;
    // Owned; deleted by hand in the destructor, site model first.
    std::atomic<CComms*> m_comms{nullptr};
    std::atomic<CSystemData*> m_systemData{nullptr};
    std::atomic<uint32_t> m_rights{0};
    std::atomic<IMainView*> m_mainView{nullptr};
    std::atomic<unsigned> m_displayMode;
    std::atomic<bool> m_interlace{true};
    std::atomic<bool> m_flipVideo{false};

    // Tool-bar state.
    std::atomic<bool> m_imageShown{false};
    std::atomic<bool> m_zoomInPossible{true};
    std::atomic<bool> m_zoomOutPossible{true};
    std::atomic<int> m_currentZoom{100};
    std::atomic<bool> m_syncZoomCombo{true};
    std::atomic<bool> m_sizeUpPossible{false};
    std::atomic<bool> m_sizeDownPossible{true};
    std::atomic<int> m_currentImageSize{100};
    std::atomic<bool> m_syncSizeCombo{true};
    std::atomic<bool> m_live{false};
    std::atomic<int> m_cameraCount{-1};
    std::atomic<bool> m_singleAllowed{true};
    std::atomic<bool> m_quadAllowed{true};
    std::atomic<bool> m_nineAllowed{true};
    std::atomic<bool> m_twelveAllowed{true};
    std::atomic<bool> m_cameraComboEnabled{true};
    std::atomic<bool> m_stepAndPlay{false};
    std::atomic<bool> m_navigation{false};
    std::atomic<bool> m_imageSettingsAvailable{false};
    std::atomic<bool> m_unitKnowsIOStatus{false};
    // The selected camera and, for the live-image thread, the names the
    // camera choice shows, in its order.
    mutable std::mutex m_cameraLock;
    std::string m_selectedCamera;
    std::vector<std::string> m_cameraEntries;

    QToolBar* m_standardToolBar = nullptr;
    CMainToolBar* m_mainToolBar = nullptr;
    CCameraToolBar* m_cameraToolBar = nullptr;
    CVideoToolBar* m_videoToolBar = nullptr;
    QLabel* m_panes[kPaneCount] = {};
    // What ShowConnectionProblem put in the message pane; interface thread.
    QString m_connectionProblem;
    CMessageMap* m_messages = nullptr;
    std::function<CKVFormView*()> m_connectFormFactory;
    std::map<unsigned, std::function<void()>> m_dialogs;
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
