#pragma once

#include "controls/ElidedLabel.h"
#include "shell/KVFormView.h"
#include "shell/MainViewInterface.h"
#include "viewcore/session/UnattendedSession.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/UnattendedSaveLog.h"

#include <QFont>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CAlarm;
class CAutoTestStatusWnd;
class CIGearWnd;
class CKelmViewPrintDialog;
class CSaveAVIFileDlg;
class QPainter;
class QPrinter;
class CMainViewHistoryLink;
class CMainViewSaveHistoryLink;
class CTcpSocket;
class CWindowTimers;
class IRouteTool;
class CMainFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The controls of form 101.
enum MainViewControlId : unsigned {
    IDC_MAIN_LOGO = 1001,
    IDC_IMAGE_AREA = 1016, // the group box, then the image window in its place
    IDC_VIEW_LIVE = 1021,
    IDC_RECORD = 1022,
    IDC_STOP = 1023,
    IDC_VIEW_HISTORY = 1024,
    IDC_WAIT_FOR_TRIGGER = 1025,
    IDC_FRAME_STATUS = 1041,
    IDC_TEXT_PANEL = 1154,
    IDC_SCAN_LIST = 1276,
};

// The main view's timers.
enum MainViewTimerId : unsigned {
    kHeartbeatTimer = 1,    // 20 s: the alarm call's heartbeat
    kAutoTestStepTimer = 1, // 1 s: the auto test's next site (no alarm call runs meanwhile)
    kReconnectTimer = 2,    // 100 ms: the unattended connect
    kHistoryStartTimer = 4, // 50 ms: the history request after an unattended connect
};

// The main view (form 101): the operator's screen after log-on. It shows the
// composed picture of live images, history images and movies in the
// "Full Image" window and owns every worker that fetches or plays them
// through its core (CMainViewCore holds the members those workers share). Its buttons follow
// the button rules; Stop stops the first running worker, Record only marks a
// recording. The frame reaches it through IMainView and routes the zoom
// (33004) and image size (33007) messages and the video tool bar's commands
// to it. Each control's object name is "control<id>".
//
// Messages handled: "KelmViewMainViewUpdateButtons" (wParam 1: a unit's link
// was lost, the view disconnects), the frame's "KelmViewMainFrameUpdateButtons",
// "KelmViewMainViewDiaplayImage" (any EDisplayImage kind: the field images
// are composed under the image lock; dropped when the lock is not had within
// 1000 ms or while the view closes), 33004 and 33007, and
// "KelmViewMainViewSocketMessage" (an alarm call on a connected socket).
//
// Destruction cancels and joins every worker before anything else, then
// disconnects the site as Disconnect does.
class CMainView : public CKVFormView, public IMainView {
    Q_OBJECT
public:
    explicit CMainView(CMainFrame& frame, QWidget* parent = nullptr);
    ~CMainView() override;

    // The display-free half: the workers, their shared state and the
    // composition. It lives as long as the view.
    CMainViewCore& Core() const { return *m_core; }
    CAutoTest& AutoTest() const { return m_core->AutoTest(); }

    // ---- CKVFormView ---------------------------------------------------------
    void OnInitialUpdate() override;
    void OnActivateView() override;
    // A frame is held for saving (the picture's HoldsFrame).
    bool CanSave() const override;
    // An image is shown, not only a blank cell.
    bool CanPrint() const override;

    // ---- IMainView -----------------------------------------------------------
    // Keeps the command line's values; with a customer the unattended
    // session connects 100 ms later.
    void StartUnattendedSession(const std::string& customer, const std::string& site, const std::string& camera,
                                const std::string& view, const std::string& save, const std::string& reconnect,
                                const std::string& histStart, const std::string& histEnd) override;
    // The heartbeat and reconnect timers stopped, Stop, then every image
    // worker cancelled and waited for (handling messages; after 5 s the
    // wait goes on, since no unit may be disconnected under a running
    // worker), the layouts emptied, the units and the connection manager
    // disconnected and the alarm window closed; with reset the frame goes
    // back to one camera and not connected. Unless noReconnect, an
    // unattended session whose reconnect option is a number other than 0
    // connects again 100 ms later. Always false.
    bool Disconnect(bool reset, bool noReconnect) override;
    // The view makes no audio player: false.
    bool SelectAudioChannels(const CNumberTable2& channels) override;
    void OnConnectionComplete(bool connected, const std::string& problem) override;
    // Nothing delivers alarm calls: false.
    bool GetIncomingAlarmTrigger(std::string& trigger) const override;
    bool OpenDocumentFile(const std::string& path) override { return OpenImageFile(path, false); }
    // A live, history or playback thread exists (the configuration editor
    // stays closed while one does).
    bool HasImageWorkers() const override;

    // ---- operations ----------------------------------------------------------
    void UpdateButtons();
    // "View Live Images" (1021) and "&Live Images" (32783): starts the live
    // worker when the user may view images and it is idle.
    void OnViewLive();
    void OnStop();
    void OnRecord();
    // Replaces the image area's group box by the image window (first paint).
    void CreateImageWindow();
    LRESULT OnDisplayImageMessage(WPARAM kind);
    LRESULT OnUpdateButtonsMessage(WPARAM reason);
    LRESULT OnZoom(WPARAM percent);
    LRESULT OnImageSize(WPARAM percent);
    // An alarm call: wParam 0, lParam a connected CTcpSocket made with new,
    // which the view owns from then on. Nothing in the program listens for
    // such calls yet; whoever accepts one hands its socket over here. The
    // call is read once; a call that is malformed, names a site that is not
    // in the site list or comes from an address that is not one of that
    // site's units is answered with nothing and closed. An accepted call
    // replaces the route to the site's network through the caller (where the
    // program may change routes; the status bar says when it may not),
    // starts the heartbeat, is acknowledged, opens the alarm window and
    // connects to the site; live images then start recording.
    LRESULT OnSocketMessage(WPARAM wParam, LPARAM lParam);
    // Timer 1: the alarm heartbeat every 20 s while connected; timer 2:
    // the unattended connect; timer 4: the history request after it.
    void OnTimer(unsigned id);
    // "&Connect" (32772): a connect chosen by the operator, which ends any
    // unattended or alarm session.
    void OnConnect();
    // ---- auto test -----------------------------------------------------------
    // "&Auto Test" (32789): ends any unattended or alarm session and opens
    // the site list to pick the sites.
    void OnAutoTest();
    // "KelmViewMainViewAutoTest": wParam 0 starts a test over the ticked
    // sites, 1 stops the running one (or closes the window of an ended one).
    LRESULT OnAutoTestMessage(WPARAM wParam, LPARAM lParam);
    // Connects unattended to the site through the site list; true.
    bool ConnectToSite(const std::string& customer, const std::string& site);
    CAutoTestStatusWnd* AutoTestWindow() const { return m_pAutoTestStatus; }

    void SetRouteTool(std::unique_ptr<IRouteTool> tool);

    // ---- files (MainViewFiles.cpp) ---------------------------------------------
    // "&Save": as Save As.
    bool OnFileSave();
    // "Save &As...": the chosen name's extension decides: ".jpg" or ".jpeg"
    // (any case) a JPEG file and any other but ".mwf" a bitmap, both of the
    // frame composed by CreateSaveImage; ".mwf" the movie, or (answer No,
    // an empty movie, the unattended save) the held frame alone as a
    // movie. The unattended session saves to its save name without asking.
    // A file that cannot be written is reported with the reason (in the
    // status bar when unattended) and leaves no part behind. true when
    // saved.
    bool OnFileSaveAs();
    void OnFileOpen();
    // Loads a movie (one frame stays as a still image) or an image file and
    // shows it; with batch no box is shown. false when nothing was loaded.
    bool OpenImageFile(const std::string& path, bool batch);
    // Shows the picture's composite alone in the image window, which keeps
    // the image's aspect ratio centred in the image area.
    void ShowLoadedImage();
    // Replaces the file dialogs (save: whether it saves; initial: the name
    // offered); none means cancelled.
    using FileChooser = std::function<std::optional<std::string>(bool save, const std::string& initial)>;
    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    // ---- printing (MainViewPrinting.cpp) ----------------------------------------
    // The print dialog told the movie's frame count; true after OK.
    bool OnPreparePrinting(CKelmViewPrintDialog& dialog);
    void OnFilePrint();
    void OnFilePrintPreview();
    // Prints one page: the image scaled into the printer's page.
    bool OnPrint(QPrinter& printer);
    // The frame composed as for saving, scaled to fit the page keeping its
    // aspect, on white. false when no image could be made.
    bool PrintImage(QPainter& painter, const QRect& page);
    // Runs on the print dialog before it is shown (a test sets it up).
    // ---- AVI export (MainViewAVIExport.cpp) ---------------------------------------
    // "Save AVI &File..." (32782), enabled while no export runs: the export
    // dialog, then the current movie or the chosen files played into the
    // AVI file on the playback worker, with the progress in the status bar;
    // Stop cancels it and drops the unfinished file.
    void OnSaveAVIFile();
    // Runs on the export dialog before it is shown (a test fills it in).
    // Replaces the operator's choice of the export's encoder.
    using CodecChooser = std::function<std::optional<std::string>(const std::vector<SAVICodec>&)>;
    void SetAVICodecChooser(CodecChooser chooser) { m_codecChooser = std::move(chooser); }
    void SetAVIDialogHook(std::function<void(CSaveAVIFileDlg&)> hook) { m_aviDialogHook = std::move(hook); }

    void SetPrintDialogHook(std::function<void(CKelmViewPrintDialog&)> hook) { m_printDialogHook = std::move(hook); }
    CAlarm* AlarmWindow() const { return m_pAlarmWnd; }
    bool TimerRunning(unsigned id) const;

    CMainFrame& MainFrameWindow() const { return m_mainFrame; }
    CIGearWnd* ImageWindow() const { return m_pImageWnd; }
    QPushButton* ViewLiveButton() const { return m_viewLive; }
    QPushButton* ViewHistoryButton() const { return m_viewHistory; }
    QPushButton* RecordButton() const { return m_record; }
    QPushButton* StopButton() const { return m_stop; }
    QPushButton* WaitForTriggerButton() const { return m_waitForTrigger; }
    CElidedLabel* FrameStatus() const { return m_frameStatus; }
    QPlainTextEdit* TextPanel() const { return m_textPanel; }
    QListWidget* ScanList() const { return m_scanList; }
    // The history request, download, navigation and playback.
    CMainViewHistoryLink& HistoryLink() const { return *m_historyLink; }
    // The save-history and police downloads.
    CMainViewSaveHistoryLink& SaveHistoryLink() const { return *m_saveHistoryLink; }

    // The history start and camera of the command line or of an alarm call,
    // taken once: false without a start; the start and end are cleared.
    bool TakeHistoryStart(std::string& start, std::string& camera) { return m_session.TakeHistoryStart(start, camera); }
    // The unattended session of the command line, an alarm call's or the
    // auto test's: its values and the result of its last connect.
    CUnattendedSession& Session() { return m_session; }
    const CUnattendedSession& Session() const { return m_session; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class CCore;
    // The core's hooks: the "Frame Status" line follows the core's text, and
    // the operator picks the export's encoder from those offered.
    void OnFrameStatusChanged();
    std::optional<std::string> ChooseAVICodec(const std::vector<SAVICodec>& codecs);
    void BuildMessageMap();
    void BuildSessionCommands();
    void BuildFileCommands();
    void BuildPrintMessages();
    void BuildAVIExportCommand();
    void StartAVIExport(int totalImages, const std::string& text);
    std::optional<std::string> ChooseFile(bool save);
    void ReportSaveFailure(const std::string& path, const std::string& reason, bool unattended);
    // The two kinds of save file: the composed image as a JPEG (".jpg",
    // ".jpeg") or bitmap file, and one frame as a movie; false, reported
    // when the write failed, without an image or frame.
    bool WriteSaveImage(const std::string& path, const ImagingImage* image, bool unattended);
    bool WriteSingleFrame(const std::string& path, const std::vector<uint8_t>* frame, bool unattended);
    // An unattended save of the image just composed: what it needs is taken
    // while the composition still holds the image lock (a worker writes the
    // next cell as soon as it is free), and written after. A blank cell
    // gives nothing to write.
    struct SHeldSave {
        std::string path;
        ImageHandle image;
        std::vector<uint8_t> frame;
    };
    SHeldSave TakeHeldSave(const CMainViewPicture::CHold& hold, const std::string& path);
    bool WriteHeldSave(const SHeldSave& held);
    void OnHeartbeat();
    // Says on screen that the connection ended by itself: the status bar,
    // and a box unless the session runs unattended.
    void TellConnectionLost(const std::string& customer, const std::string& site, const std::string& text);
    void StartAutoTest();
    void ConnectToAutoTestSite();
    void StartAutoTestWorker();
    // The worker has checked the site: disconnect, next site in a second.
    void OnAutoTestSiteDone();
    // The step timer: the next site, or the end of the test.
    void OnAutoTestStep();
    void CloseAutoTestWindow();
    void LayOutControls();
    // The image area as the layout places it: 5 units in from the left,
    // right and bottom, 5 below the picture control.
    SEdges ImageAreaRect() const;
    void ApplyComposition(const SCompositionResult& result);
    void ShowText(const std::string& text);

    // First, so that it is made before and goes after every other member.
    std::unique_ptr<CMainViewCore> m_core;
    CMainFrame& m_mainFrame;
    QLabel* m_picture;
    QPushButton* m_viewLive;
    QPushButton* m_viewHistory;
    QPushButton* m_record;
    QPushButton* m_stop;
    QPushButton* m_waitForTrigger;
    CElidedLabel* m_frameStatus;
    QGroupBox* m_imageArea;
    QPlainTextEdit* m_textPanel;
    QListWidget* m_scanList;
    CIGearWnd* m_pImageWnd = nullptr;
    QFont m_font;
    std::string m_panelText;
    bool m_bCreateWindow = true;
    CWindowTimers* m_timers;
    std::unique_ptr<CTcpSocket> m_alarmSocket;
    std::unique_ptr<IRouteTool> m_routeTool;
    CAlarm* m_pAlarmWnd = nullptr;
    CAutoTestStatusWnd* m_pAutoTestStatus = nullptr;
    std::unique_ptr<CMainViewHistoryLink> m_historyLink;
    std::unique_ptr<CMainViewSaveHistoryLink> m_saveHistoryLink;
    FileChooser m_fileChooser;
    // The last picture composed was a blank cell.
    bool m_bBlankShown = false;
    // The unattended saves that failed, and their recovery, in the log.
    CUnattendedSaveLog m_unattendedSaves;
    CUnattendedSession m_session;
    std::function<void(CKelmViewPrintDialog&)> m_printDialogHook;
    std::function<void(CSaveAVIFileDlg&)> m_aviDialogHook;
    CodecChooser m_codecChooser;
};
