#pragma once

#include "framework/WindowMessage.h"
#include "platform/DateTimeSpan.h"
#include "platform/ManualResetEvent.h"
#include "viewcore/avi/AVICodecList.h"
#include "viewcore/avi/AVIExport.h"
#include "viewcore/movie/MovieHost.h"
#include "viewcore/rules/MainViewButtons.h"
#include "viewcore/workers/AutoTest.h"
#include "viewcore/workers/CameraLayouts.h"
#include "viewcore/workers/FrameStatusLine.h"
#include "viewcore/workers/LiveSession.h"
#include "viewcore/workers/LiveWorker.h"
#include "viewcore/workers/MainViewFrame.h"
#include "viewcore/workers/MainViewHistory.h"
#include "viewcore/workers/MainViewMovie.h"
#include "viewcore/workers/MainViewPicture.h"
#include "viewcore/workers/MainViewPoster.h"
#include "viewcore/workers/MainViewSaveHistory.h"
#include "viewcore/workers/MainViewSite.h"
#include "viewcore/workers/UnattendedExport.h"
#include "viewcore/workers/WorkerSlot.h"

#include <QObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CComms;
class CKeepAlive;
class CSystemData;

// The main view's display-free half and its composition root: it owns the
// objects that own the view's state and every job of the view, each with
// its worker's slot (CWorkerSlot), and hands each job at construction only
// the parts it uses. It keeps the start and the orderly end of the workers,
// the buttons' state, Stop and Record and the layouts. The widget view
// (CMainView) holds it and adds the controls. The state lives in the
// objects that own it, each with its lock and its callers:
// - CMainViewPicture (Picture()): the field images, the held frame, the
//   display state, the composite and the image lock.
// - CMainViewMovie (Movie()): the movie, its transactions and text table,
//   the current frame, under its own lock.
// - CFrameStatusLine: the "Frame Status" text; CMainViewSite: the site
//   model, the connection manager and the Viewing right; CMainViewPoster:
//   the view's window.
// - The jobs: CLiveSession (the live worker's), CMainViewHistory (the
//   history worker's, with CMoviePlayback, the playback worker's),
//   CMainViewSaveHistory (on the history worker), CAVIExport,
//   CUnattendedExport, CAutoTest (on the history worker) and CKeepAlive
//   (its own slot). No job holds the core; the core includes the jobs,
//   never the other way round.
//
// Threads: workers run on the threads of their slots; everything else runs
// on the interface thread unless it says otherwise. The view's destruction
// cancels every worker and joins it before any member goes.
//
// How the workers run:
// - "View Live Images" starts the live worker (StartLive) with the
//   unattended session's options; the history job, its playback and the
//   save history start their workers themselves, the auto test through
//   StartWorker. A slot's start checks the worker's idle event, resets it
//   and sets the run event before the thread runs, and after the procedure
//   returns sets the idle event and posts "UpdateButtons".
// - The procedure loops while its run event (RunEvent) is set and passes
//   that event as the cancel event of its fetches; it hands its pictures to
//   the picture as values and posts (live: kDisplayEmptyCell,
//   kDisplayLiveImage) or sends (playback: kDisplayMovieFrame; history:
//   kDisplayHistoryPreview) "DiaplayImage" through the view's window.
//   Captions are filled with CameraCaptionAt (site/model/CameraCaption.h),
//   never used as a format.
// - Live and history viewing start only when MayViewImages() holds.
// - The keep-alive starts at the first update and runs until the view ends.
class CMainViewCore : public CMovieHost, private IPictureExports {
public:
    static constexpr uint32_t kImageLockWait = CMainViewPicture::kImageLockWait;
    static constexpr uint32_t kDisconnectWait = 5000;

    using WorkerProc = std::function<void(CMainViewCore& view)>;
    // What the live worker runs: CLiveWorker on the session by default.
    using LiveProc = std::function<void(CLiveSession& session, const SLiveStartOptions& options)>;

    // window: where the view's messages go (the view's widget), which
    // outlives this object; frame: the main frame as the view sees it.
    CMainViewCore(QObject* window, std::unique_ptr<IMainViewFrame> frame);
    // Cancels and joins every worker first.
    ~CMainViewCore() override;
    CMainViewCore(const CMainViewCore&) = delete;
    CMainViewCore& operator=(const CMainViewCore&) = delete;

    // The first update: registers the view's messages, takes the site model
    // and connection manager, makes the blank cell image, empties the
    // "Frame Status" line, makes the uploader and starts the keep-alive.
    void FirstUpdate();

    IMainViewFrame& Frame() const { return m_frame; }
    QObject* Window() const { return m_poster.Window(); }
    // The site model and connection manager (CMainViewSite). Any thread.
    CMainViewSite& Site() { return m_site; }
    CSystemData* System() { return m_site.System(); }
    CComms* Comms() { return m_site.Comms(); }
    // The logged-on user may view live and history images (Viewing right).
    bool MayViewImages() const { return m_site.MayViewImages(); }
    // The computer's time-zone bias (UTC minus local time), added to image
    // times; zero when the zone is not known.
    const CDateTimeSpan& LocalBias() const { return m_spanLocalBias; }

    // ---- the objects that own the view's state -----------------------------------
    CMainViewPicture& Picture() { return m_picture; }
    CMainViewMovie& Movie() { return m_movie; }
    CLiveSession& LiveSession() { return m_liveSession; }
    CMainViewHistory& History() { return m_history; }
    CMoviePlayback& Playback() { return m_history.Playback(); }
    CMainViewSaveHistory& SaveHistory() { return m_saveHistory; }
    CAutoTest& AutoTest() { return m_autoTest; }
    CAVIExport& AVIExport() { return m_aviExport; }
    CUnattendedExport& UnattendedExport() { return m_unattended; }
    CKeepAlive& KeepAlive() { return *m_keepAlive; }
    // The multi-camera layouts: read by the live worker after
    // LoadCameraLayouts, emptied by the disconnect (interface thread).
    CCameraLayouts& Layouts() { return m_layouts; }

    // ---- messages to the view's window (any thread) ------------------------
    bool PostToView(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendToView(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void PostUpdateButtons() const;

    // ---- workers ---------------------------------------------------------------
    // Starts the live worker with the unattended session's options (its
    // camera and layout, read here at the start); false as StartWorker.
    bool StartLive(const SLiveStartOptions& options = {});
    // Tests run their own live procedure in place of CLiveWorker.
    void SetLiveProc(LiveProc proc) { m_liveProc = std::move(proc); }
    // Starts the procedure on the worker's thread; false while that worker
    // runs, while its idle event is reset, without a procedure, or while the
    // view is closing. Interface thread.
    bool StartWorker(EViewWorker kind, WorkerProc proc);
    // Set while the worker may go on; resetting it asks the worker to stop.
    // Also the cancel event of the worker's fetches.
    CManualResetEvent& RunEvent(EViewWorker kind);
    // The worker's idle event is reset: its work has not returned.
    bool IsWorkerRunning(EViewWorker kind) const;
    // A thread of that worker exists and has not ended.
    bool WorkerExists(EViewWorker kind) const;
    // Joins the threads that have ended; interface thread.
    void ReapWorkers();
    // Resets the run events of the live, history, playback and single-file
    // workers (and closes the keep-alive when asked).
    void CancelWorkers(bool keepAliveToo);
    // Waits, handling the interface thread's messages, until the live,
    // history and playback workers are idle and no single-file download
    // runs, at most the (scaled) time; true when they are. The ended threads
    // are joined.
    bool WaitForWorkers(uint32_t milliseconds);
    // Marks the view as closing, cancels every worker and joins them all,
    // handling messages meanwhile (a worker may be sending to the view).
    // Called first by the view's destructor; afterwards no worker starts.
    void StopAndJoinWorkers();
    // Waits, handling messages, until the live, history, playback and
    // single-file workers have ended; they must have been told to stop.
    void JoinImageWorkers();
    bool IsClosing() const { return m_closing.load(); }

    // ---- buttons, Stop and Record ---------------------------------------------
    SMainViewState ButtonState() const;
    // Resets the run event of the first running worker of live, history and
    // playback, and returns it. Ends a recording (with the "Frame %d of %d"
    // status when one was in progress), tells the frame a loaded movie may be
    // stepped and played, closes the telemetry text file.
    std::optional<EViewWorker> StopWorkers();
    // Starts a recording: only the buttons and the Stop text change.
    void StartRecording() { m_evNotRecording.Reset(); }
    bool IsRecording() const { return !m_evNotRecording.IsSet(); }
    // Press Record as soon as the live worker starts (set by the connection
    // events); the live session takes it once.
    void SetRecordAtStart(bool record) { m_liveSession.SetRecordAtStart(record); }
    bool RecordAtStart() const { return m_liveSession.RecordAtStart(); }
    // The image window's live flag, the live session's (any thread).
    void SetImageWindowLive(bool live) { m_liveSession.SetImageWindowLive(live); }
    bool ImageWindowLive() const { return m_liveSession.ImageWindowLive(); }

    // ---- the "Frame Status" line (any thread) -----------------------------------------
    CFrameStatusLine& StatusLine() { return m_status; }
    void SetFrameStatusText(const std::string& text) { m_status.Set(text); }
    std::string FrameStatusText() const { return m_status.Text(); }

    // ---- layouts ---------------------------------------------------------------
    // Rebuilds the layout table from the settings store (live worker start).
    bool LoadCameraLayouts() { return m_liveSession.LoadLayouts(); }
    // The name of the camera in the cell of the layout of the view mode.
    bool GetCellCameraName(int cell, int viewMode, std::string& name);
    // Puts the named camera into the cell of the current layout, swapping
    // with the cell that showed it, and stores the layout. Always false, as
    // the image window expects.
    bool SetCellCamera(int cell, const std::string& name);

    // ---- the picture shown (interface thread, image lock held) --------------------
    // Composes the picture into its cell of the composite with the frame's
    // settings; the exports (AVI, unattended) take their work images.
    // deferCell: the caller draws the cell where it is shown
    // (SComposeSettings).
    SCompositionResult ComposeImage(const CMainViewPicture::CHold& hold, bool haveWindow, bool deferCell = false);
    // The composite brought up to date with the picture held, where the
    // window was last painted past it (a deferred cell drawn in place).
    void BringCompositeUpToDate();
    // The held frame composed for saving and printing, its caption with the
    // movie's transactions of its time. The second takes the image lock
    // itself.
    ImageHandle CreateSaveImage(const CMainViewPicture::CHold& hold);
    ImageHandle CreateSaveImage();

    // ---- auto test ----------------------------------------------------------------
    // The auto test's checks of the connected site (CAutoTest::RunChecks),
    // on the auto-test worker; with "Get Images" each camera's image at the
    // test's image time is then fetched through the history job.
    void RunAutoTestSteps();
    // The end of the auto test's download of the camera's image: the movie's
    // first frame, held and decoded by the download, composed as for saving
    // and saved by CAutoTest::SaveImage. true when saved.
    bool SaveAutoTestImage(int unit, int card, int channel, int camera);

    // ---- CMovieHost --------------------------------------------------------------
    int LocalHistorySize() const override;
    void BeginProgress(const std::string& caption) override;
    void SetProgress(int range, int position) override;
    void EndProgress() override;

protected:
    // The encoder of the export, asked once at its first file; nothing
    // cancels the export. The core takes the first encoder offered.
    virtual std::optional<std::string> ChooseAVICodec(const std::vector<SAVICodec>& codecs);
    // The "Frame Status" text changed (on the thread that changed it).
    virtual void OnFrameStatusChanged();

private:
    CWorkerSlot& Slot(EViewWorker kind) { return m_workers[static_cast<size_t>(kind)]; }
    const CWorkerSlot& Slot(EViewWorker kind) const { return m_workers[static_cast<size_t>(kind)]; }
    bool AnyWorkerBusy() const;

    // ---- IPictureExports: the AVI export writes every composed picture while
    // it runs; the unattended export copies every one that is not a blank cell.
    bool TakesWorkImage(const CDib& first) const override;
    void OnWorkImageFilled(const CDib& first, const CDib* second, const CExtraData& extra) override;
    void OnWorkImagePlaced(const CDib& first, bool fieldImage, const ImagingImage& work) override;
    std::ostream* TelemetryFile() override;

    std::unique_ptr<IMainViewFrame> m_frameLink;
    IMainViewFrame& m_frame;
    CMainViewSite m_site{m_frame};
    CMainViewPoster m_poster;
    CFrameStatusLine m_status{[this] { OnFrameStatusChanged(); }};

    std::atomic<bool> m_closing{false};
    // The workers by EViewWorker: each posts "UpdateButtons" when its work
    // has returned; none starts once the view is closing. The single-file
    // download's slot has only its run event, which the history worker sets
    // around each file it fetches.
    std::array<CWorkerSlot, 4> m_workers{CWorkerSlot([this] { PostUpdateButtons(); }, &m_closing),
                                         CWorkerSlot([this] { PostUpdateButtons(); }, &m_closing),
                                         CWorkerSlot([this] { PostUpdateButtons(); }, &m_closing),
                                         CWorkerSlot([this] { PostUpdateButtons(); }, &m_closing)};
    CManualResetEvent m_evNotRecording{true};
    CDateTimeSpan m_spanLocalBias;

    CMainViewPicture m_picture;
    CMainViewMovie m_movie{this};
    CCameraLayouts m_layouts;
    CAVIExport m_aviExport;
    CUnattendedExport m_unattended;
    CAutoTest m_autoTest;
    CLiveSession m_liveSession{
        Slot(EViewWorker::Live), m_site, m_frame, m_picture, m_movie, m_layouts, m_status, m_poster, m_evNotRecording};
    LiveProc m_liveProc;
    CMainViewHistory m_history{
        Slot(EViewWorker::History),
        Slot(EViewWorker::Playback),
        Slot(EViewWorker::File).RunEvent(),
        m_site,
        m_frame,
        m_picture,
        m_movie,
        m_status,
        m_poster,
        m_aviExport,
        m_autoTest,
        [this](int unit, int card, int channel, int camera) { SaveAutoTestImage(unit, card, channel, camera); }};
    CMainViewSaveHistory m_saveHistory{Slot(EViewWorker::History), m_site, m_movie, m_status, m_history};
    std::shared_ptr<CKeepAlive> m_keepAlive;
};

// The computer's time-zone bias for a UTC offset in seconds (east of UTC
// positive): minus the offset, in minutes; zero without an offset.
CDateTimeSpan TimeZoneBias(std::optional<long> utcOffsetSeconds);
// The offset of the computer's zone now; none when it cannot be read.
std::optional<long> LocalUtcOffset();
