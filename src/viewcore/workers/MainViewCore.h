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
#include "viewcore/workers/LiveSession.h"
#include "viewcore/workers/MainViewFrame.h"
#include "viewcore/workers/MainViewMovie.h"
#include "viewcore/workers/MainViewPicture.h"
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

// The main view's display-free half: the objects that own the view's state,
// the start and the orderly end of its workers, the buttons' state, Stop and
// Record, the "Frame Status" line and the layouts. The widget view
// (CMainView) holds it and adds the controls. The state lives in the objects
// that own it, each with its lock and its callers:
// - CMainViewPicture (Picture()): the field images, the held frame, the
//   display state, the composite and the image lock.
// - CMainViewMovie (Movie()): the movie, its transactions and text table,
//   the current frame, under its own lock.
// - CLiveSession, CMainViewHistory (with CMoviePlayback), CAVIExport,
//   CUnattendedExport, CAutoTest, CKeepAlive: the jobs, each with its own
//   state.
// The core itself keeps only the workers' threads and events, the
// recording and closing flags, the "Frame Status" text and the site's
// pointers, all private.
//
// Threads: workers run on CViewWorker threads started through StartWorker;
// everything else runs on the interface thread unless it says otherwise. The
// view's destruction cancels every worker and joins it before any member
// goes.
//
// How the workers plug in:
// - A worker procedure is installed with SetWorkerProc (the viewer's form
//   factory, CreateViewerForm, does it for the live images) and started with
//   StartWorker(kind): "View Live Images" starts EViewWorker::Live; the
//   history and playback starters call StartWorker themselves. StartWorker
//   checks the worker's idle event, resets it and sets the run event before
//   the thread runs, and after the procedure returns sets the idle event and
//   posts "UpdateButtons" itself.
// - The procedure loops while its run event (RunEvent) is set and passes
//   that event as the cancel event of its fetches; it hands its pictures to
//   the picture as values and posts (live: kDisplayEmptyCell,
//   kDisplayLiveImage) or sends (playback: kDisplayMovieFrame; history:
//   kDisplayHistoryPreview) "DiaplayImage" through PostToView / SendToView.
//   Captions are filled with CameraCaptionAt (site/model/CameraCaption.h),
//   never used as a format.
// - Live and history viewing start only when MayViewImages() holds.
// - The keep-alive starts at the first update and runs until the view ends.
class CMainViewCore : public CMovieHost, private IPictureExports {
public:
    static constexpr uint32_t kImageLockWait = CMainViewPicture::kImageLockWait;
    static constexpr uint32_t kDisconnectWait = 5000;

    using WorkerProc = std::function<void(CMainViewCore& view)>;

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
    QObject* Window() const { return m_window; }
    // The site model and connection manager; taken from the frame at the
    // first update, or as soon as the frame has them (which live as long as
    // the frame). Any thread: the live worker asks for them too.
    CSystemData* System();
    CComms* Comms();
    // The logged-on user may view live and history images (Viewing right).
    // Every start of live or history viewing checks it.
    bool MayViewImages() const;
    // The computer's time-zone bias (UTC minus local time), added to image
    // times; zero when the zone is not known.
    const CDateTimeSpan& LocalBias() const { return m_spanLocalBias; }

    // ---- the objects that own the view's state -----------------------------------
    CMainViewPicture& Picture() { return m_picture; }
    CMainViewMovie& Movie() { return m_movie; }
    CLiveSession& LiveSession() { return m_liveSession; }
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
    void SetWorkerProc(EViewWorker kind, WorkerProc proc);
    bool HasWorkerProc(EViewWorker kind) const;
    // Starts the installed procedure (or the given one) on a new thread;
    // false while that worker runs, while its idle event is reset, without
    // a procedure, or while the view is closing. Interface thread.
    bool StartWorker(EViewWorker kind);
    bool StartWorker(EViewWorker kind, WorkerProc proc);
    // Set while the worker may go on; resetting it asks the worker to stop.
    // Also the cancel event of the worker's fetches.
    CManualResetEvent& RunEvent(EViewWorker kind);
    // The worker's idle event is reset (for the single-file download: its
    // thread has not ended).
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
    // Press Record as soon as the live worker starts (m_bRecordAtStart, set
    // by the connection events); the live session takes it once.
    void SetRecordAtStart(bool record) { m_bRecordAtStart.store(record); }
    bool TakeRecordAtStart() { return m_bRecordAtStart.exchange(false); }
    bool RecordAtStart() const { return m_bRecordAtStart.load(); }
    // The image window's live flag (m_bImageWindowLive): set by the live
    // worker while it runs; the window's popup menu offers the cameras only
    // while it is set. Any thread.
    void SetImageWindowLive(bool live) { m_bImageWindowLive.store(live); }
    bool ImageWindowLive() const { return m_bImageWindowLive.load(); }
    // A scan-only save of history images runs (m_bSaveScanOnly).
    void SetSaveScanOnly(bool scanOnly) { m_bSaveScanOnly.store(scanOnly); }
    bool SaveScanOnly() const { return m_bSaveScanOnly.load(); }

    // ---- the "Frame Status" line (any thread) -----------------------------------------
    void SetFrameStatusText(const std::string& text);
    std::string FrameStatusText() const;

    // ---- layouts ---------------------------------------------------------------
    // Rebuilds the layout table from the settings store (live worker start).
    bool LoadCameraLayouts();
    // The name of the camera in the cell of the layout of the view mode.
    bool GetCellCameraName(int cell, int viewMode, std::string& name);
    // Puts the named camera into the cell of the current layout, swapping
    // with the cell that showed it, and stores the layout. Always false, as
    // the image window expects.
    bool SetCellCamera(int cell, const std::string& name);

    // ---- the picture shown (interface thread, image lock held) --------------------
    // Composes the picture into its cell of the composite with the frame's
    // settings; the exports (AVI, unattended) take their work images.
    SCompositionResult ComposeImage(const CMainViewPicture::CHold& hold, bool haveWindow);
    // The held frame composed for saving and printing, its caption with the
    // movie's transactions of its time. The second takes the image lock
    // itself.
    ImageHandle CreateSaveImage(const CMainViewPicture::CHold& hold);
    ImageHandle CreateSaveImage();

    // ---- auto test ----------------------------------------------------------------
    // The auto test's checks of the connected site (CAutoTest::RunChecks),
    // on the auto-test worker; with "Get Images" each camera's image at the
    // test's image time is then fetched through the history half.
    void RunAutoTestSteps();
    // Fetches the auto test's image of a camera (the history half's
    // download); none until the view has one (interface thread, before any
    // worker runs).
    using AutoTestImageFetch = std::function<void(int unit, int card, int channel, int camera)>;
    void SetAutoTestImageFetch(AutoTestImageFetch fetch) { m_autoTestFetch = std::move(fetch); }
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

    QObject* m_window;
    std::unique_ptr<IMainViewFrame> m_frameLink;
    IMainViewFrame& m_frame;
    std::atomic<CSystemData*> m_pSystem{nullptr};
    std::atomic<CComms*> m_pComms{nullptr};

    std::atomic<bool> m_closing{false};
    // The workers by EViewWorker: each posts "UpdateButtons" when its work
    // has returned; none starts once the view is closing. The single-file
    // download's slot has only its run event, which the history worker sets
    // around each file it fetches.
    std::array<CWorkerSlot, 4> m_workers{CWorkerSlot([this] { PostUpdateButtons(); }, &m_closing),
                                         CWorkerSlot([this] { PostUpdateButtons(); }, &m_closing),
                                         CWorkerSlot([this] { PostUpdateButtons(); }, &m_closing),
                                         CWorkerSlot([this] { PostUpdateButtons(); }, &m_closing)};
    std::array<WorkerProc, 4> m_procs;
    CManualResetEvent m_evNotRecording{true};
    std::atomic<bool> m_bRecordAtStart{false};
    std::atomic<bool> m_bImageWindowLive{false};
    std::atomic<bool> m_bSaveScanOnly{false};
    CDateTimeSpan m_spanLocalBias;
    mutable std::mutex m_statusLock;
    std::string m_frameStatus;

    CMainViewPicture m_picture;
    CMainViewMovie m_movie{this};
    CCameraLayouts m_layouts;
    CAVIExport m_aviExport;
    CUnattendedExport m_unattended;
    CAutoTest m_autoTest;
    AutoTestImageFetch m_autoTestFetch;
    CLiveSession m_liveSession{*this};
    std::shared_ptr<CKeepAlive> m_keepAlive;
};

// The computer's time-zone bias for a UTC offset in seconds (east of UTC
// positive): minus the offset, in minutes; zero without an offset.
CDateTimeSpan TimeZoneBias(std::optional<long> utcOffsetSeconds);
// The offset of the computer's zone now; none when it cannot be read.
std::optional<long> LocalUtcOffset();
