#pragma once

#include "framework/WindowMessage.h"
#include "platform/DateTime.h"
#include "platform/DateTimeSpan.h"
#include "platform/ManualResetEvent.h"
#include "platform/Semaphore.h"
#include "protocol/BuildFile.h"
#include "protocol/NestedTable.h"
#include "viewcore/avi/AVICodecList.h"
#include "viewcore/avi/AVIExport.h"
#include "viewcore/workers/AutoTest.h"
#include "viewcore/workers/CameraLayouts.h"
#include "viewcore/image/CellScaler.h"
#include "viewcore/image/CompositionGeometry.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/ExtraData.h"
#include "viewcore/image/FieldDecoder.h"
#include "viewcore/workers/LiveDecoder.h"
#include "viewcore/workers/LiveFrame.h"
#include "viewcore/image/LiveImageFile.h"
#include "viewcore/workers/LiveSession.h"
#include "viewcore/rules/MainViewButtons.h"
#include "viewcore/workers/MainViewFrame.h"
#include "viewcore/movie/MovieHost.h"
#include "viewcore/movie/MWFBuildFile.h"
#include "viewcore/workers/RegisterTransaction.h"
#include "viewcore/workers/UnattendedExport.h"
#include "viewcore/workers/ViewWorker.h"

#include <QObject>
#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CFTPSender;
struct SFileData;
class CComms;
class CMainViewHistory;
class CSystemData;

// What a composition leaves for the view's windows to do (the view applies
// it on the interface thread after the image lock is released).
struct SCompositionResult {
    bool composed = false; // the composite holds the new picture
    SCompositionGeometry geometry;
    // Place the image window at geometry.picture; with showTextPanel the
    // text panel goes from geometry.textLeft to the area's right edge over
    // the area's height, else it is hidden.
    bool placeWindows = false;
    bool showTextPanel = false;
    // Hand m_hImage (possibly null) to the image window again: the composite
    // it showed was replaced.
    bool attachImage = false;
    // The first image's text lines joined with "\r\n" when it shows them.
    bool hasText = false;
    std::string text;
    // The first picture since a worker started: the buttons are updated.
    bool firstImage = false;
    // The part of the composite that changed (the cell just drawn); all of
    // it when attachImage is set.
    QRect changed;
};

// The main view's display-free half: every member the image parts share
// (workers and their events, the image and download locks, the buffers, the
// movie, the field images, the display state, the layouts), the start and
// the orderly end of its workers, and the composition of the field images
// into the picture the image window shows. The widget view (CMainView)
// holds it and adds the controls. The jobs (CLiveSession, CMainViewHistory
// with its CMoviePlayback, CAVIExport, CAutoTest) own their own state; what
// they share with the composition (the movie, the field images and their
// lock, the display state, the workers' events) stays here, and what changes
// under the image lock changes through the operations below.
//
// Threads: workers run on CViewWorker threads started through StartWorker;
// everything else runs on the interface thread unless it says otherwise. The
// field images (m_dibField1, m_dibField2, their captions, times and text
// lines), m_extraData and m_transactions are written and read only while
// m_semImage is held; the single display values are atomic. The view's
// destruction cancels every worker and joins it before any member goes.
//
// How the workers plug in:
// - A worker procedure is installed with SetWorkerProc (the viewer's form
//   factory, CreateViewerForm, does it) and started with StartWorker(kind):
//   "View Live Images" starts EViewWorker::Live, the first update starts
//   EViewWorker::KeepAlive; the history, playback and single-file starters
//   call StartWorker themselves. StartWorker checks the worker's idle event,
//   resets it and sets the run event before the thread runs, and after the
//   procedure returns sets the idle event and posts "UpdateButtons" itself.
// - The procedure loops while its run event (m_evLiveRun ...) is set and
//   passes that event as the cancel event of its fetches; it writes the
//   field images under m_semImage (kImageLockWait, skipping the image on a
//   time-out), sets m_nViewMode, m_nCell and m_bFieldImage, then posts
//   (live: kDisplayEmptyCell, kDisplayLiveImage) or sends (playback:
//   kDisplayMovieFrame; history: kDisplayHistoryPreview) "DiaplayImage"
//   through PostToView / SendToView. Captions are filled with
//   FillCameraCaption (site/CameraCaption.h), never used as a format.
// - Live and history viewing start only when MayViewImages() holds.
// - The live worker reads its cells from m_layouts after LoadCameraLayouts,
//   stores the single camera with m_layouts.SetSingleCamera, and sets
//   m_bImageWindowLive while it runs.
// - Frame state goes through Frame(); the "Frame Status" line through
//   SetFrameStatusText; the status bar's progress control through the
//   CMovieHost operations.
class CMainViewCore : public CMovieHost {
public:
    static constexpr uint32_t kImageLockWait = 1000;
    static constexpr uint32_t kDownloadLockWait = 1000;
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
    // "Frame Status" line and starts the keep-alive worker when one is
    // installed and idle.
    void FirstUpdate();

    IMainViewFrame& Frame() const { return m_frame; }
    QObject* Window() const { return m_window; }
    // The site model and connection manager; taken from the frame at the
    // first update, or as soon as the frame has them.
    CSystemData* System();
    CComms* Comms();
    // The logged-on user may view live and history images (Viewing right).
    // Every start of live or history viewing checks it.
    bool MayViewImages() const;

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
    // The worker's idle event is reset (for the single-file download: its
    // thread has not ended).
    bool IsWorkerRunning(EViewWorker kind) const;
    // A thread of that worker exists and has not ended.
    bool WorkerExists(EViewWorker kind) const;
    // Joins the threads that have ended; interface thread.
    void ReapWorkers();
    // Resets the run events of the live, history, playback and single-file
    // workers (and of the keep-alive worker when asked).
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
    // The keep-alive worker: every 10 s, while the frame is connected, a
    // ping to every unit that has a command processor.
    void KeepAliveThreadProc();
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
    // The image window's live flag (m_bImageWindowLive); any thread.
    void SetImageWindowLive(bool live) { m_bImageWindowLive.store(live); }
    bool ImageWindowLive() const { return m_bImageWindowLive.load(); }

    // ---- the "Frame Status" line (any thread) -----------------------------------------
    void SetFrameStatusText(const std::string& text);
    std::string FrameStatusText() const;

    // ---- layouts ---------------------------------------------------------------
    // Rebuilds the layout table from the settings store (live worker start).
    bool LoadCameraLayouts();
    // The name of the camera in the cell of the layout of the view mode.
    bool GetCellCameraName(int cell, int viewMode, std::string& name);
    // Puts the named camera into the cell of the current layout
    // (m_nViewMode), swapping with the cell that showed it, and stores the
    // layout. Always false, as the image window expects.
    bool SetCellCamera(int cell, const std::string& name);

    // ---- composition (interface thread, image lock held) ------------------------
    // Composes the first (and second) field image into its cell of the
    // composite m_hImage, fitted into the saved image area. Nothing is
    // composed without a first image, without an image window, or while the
    // image area has no size.
    SCompositionResult ComposeImage(CDib& first, CDib& second, bool haveWindow);

    // ---- live images -----------------------------------------------------------
    // The live session the live worker gets (LiveSession.h).
    CLiveSession& LiveSession() { return m_liveSession; }
    // Decodes a unit's live file on the calling thread (one thread at a
    // time) and takes it into the field images (and the wrapped fields into
    // m_bufField1 and m_bufField2) under the image lock, the texts of the
    // field images kept; the caller passes both headers with the camera's
    // caption, and gets their type, data length and time filled in. true
    // when m_dibField1 got a new image; on any failure the images stay as
    // they were.
    bool DecodeLiveFile(const SLiveUnitInfo& unit, SMWHeader& first, SMWHeader& second, const uint8_t* file,
                        size_t length);
    SLiveUnitInfo LiveUnitInfo(int unit);

    // ---- the movie (its owning worker, or the interface thread) ------------------
    // Decodes one movie frame chunk (wavelet fields in a bitmap wrapper, or
    // a JPEG record) into the field images, under the image lock, with the
    // decoders the calling thread keeps; the chunk's header goes to header.
    // true when at least the first image was decoded.
    bool DecodeMovieFrame(SHistoryDecoders& decoders, SMWHeader& header, const uint8_t* chunk, int length);
    // A new movie begins: the movie emptied, and under the image lock its
    // text table and the transactions.
    void ClearMovie();
    // The movie's text table, under the image lock.
    void SetMovieTexts(CStringTable2 texts);
    // Writes the movie with its transactions and text table to path (see
    // CMWFBuildFile::WriteFile); by the movie's owning worker, or on the
    // interface thread while no worker changes the movie.
    bool WriteMovie(const std::string& path, std::string* error = nullptr);
    // One transaction list of the movie, under the image lock.
    void SetTransactionList(size_t list, CTransactionList transactions);
    // The first field image's text lines for a movie frame at time (after
    // the frame at previous, when there is one), under the image lock.
    void SetFrameTransactionLines(const CDateTime& time, const CDateTime* previous);

    // ---- auto test ----------------------------------------------------------------
    CAutoTest& AutoTest() { return m_autoTest; }
    // The auto test's checks of the connected site (CAutoTest::RunChecks),
    // on the auto-test worker; with "Get Images" each camera's image at the
    // test's image time is then fetched through FetchAutoTestImage.
    void RunAutoTestSteps();
    // The history half whose download fetches the auto test's images; none
    // until the view has one (interface thread, before any worker runs).
    void UseHistoryForAutoTest(CMainViewHistory* history) { m_pAutoTestHistory = history; }
    // The end of the auto test's download of the camera's image: the movie's
    // first frame, held and decoded by the download, composed as for saving
    // and saved by CAutoTest::SaveImage. true when saved.
    bool SaveAutoTestImage(int unit, int card, int channel, int camera);

    // ---- CMovieHost --------------------------------------------------------------
    int LocalHistorySize() const override;
    void BeginProgress(const std::string& caption) override;
    void SetProgress(int range, int position) override;
    void EndProgress() override;

    // ================================================================
    // Members shared by the image parts. Events are manual-reset and start
    // set; "idle" events are set while the worker does not run, "run"
    // events while it may go on (resetting one asks it to stop).
    CManualResetEvent m_evLiveIdle{true};
    CManualResetEvent m_evHistoryIdle{true};
    CManualResetEvent m_evPlaybackIdle{true};
    CManualResetEvent m_evLiveRun{true}; // also the live fetches' cancel event
    CManualResetEvent m_evHistoryRun{true};
    CManualResetEvent m_evPlaybackRun{true};
    CManualResetEvent m_evFileRun{true}; // single-file download
    CManualResetEvent m_evNotRecording{true};
    CManualResetEvent m_evKeepAliveIdle{true};
    CManualResetEvent m_evKeepAliveRun{true};
    // The download lock guards m_bufLive while a history file is appended;
    // the image lock guards the field images and their texts. Both are taken
    // with a 1000 ms time-out.
    CSemaphore m_semDownload{1, 1};
    CSemaphore m_semImage{1, 1};
    // Reset by the live worker when it posts an image, set when the view
    // composes (and by CancelWorkers): before it writes the field images
    // again the worker waits for it (at most kImageLockWait), so that a
    // posted image is not replaced by the next one before the view has
    // shown it.
    CManualResetEvent m_evImageTaken{true};

    CSystemData* m_pSystem = nullptr;
    CComms* m_pComms = nullptr;

    // The composite picture the image window shows (interface thread only).
    ImageHandle m_hImage;

    CBuildFile m_bufLive;   // the last file fetched from a unit
    CBuildFile m_bufField1; // the last live image's fields as movie frames
    CBuildFile m_bufField2;
    // The movie being built or played; only the worker that owns it (history
    // or playback) changes it while it runs.
    CMWFBuildFile m_movie;
    CStringTable2 m_tableTexts; // the movie's text table
    CDib m_dibBlank;            // black 720 x 279: an empty cell
    CDib m_dibField1;           // first field, or the whole still image
    CDib m_dibField2;           // second field, possibly empty
    CExtraData m_extraData;     // of the last live image
    // Register, access-control and a third kind of transactions of the
    // camera shown or of the movie.
    std::array<CTransactionList, 3> m_transactions;
    CCameraLayouts m_layouts;

    // Display state.
    std::atomic<int> m_nViewMode{33102};   // layout of the current image
    std::atomic<int> m_nCell{0};           // its cell, 0-based
    std::atomic<bool> m_bFieldImage{true}; // wavelet fields, not one still frame
    std::atomic<int> m_nTransmitLevel{0};  // size level asked of the units
    std::atomic<bool> m_bLayoutChanged{false};
    std::atomic<bool> m_bFirstImage{true}; // nothing shown since the worker started
    std::atomic<int> m_nFrame{0};          // current movie frame, 1-based
    std::atomic<int> m_nZoom{100};
    std::atomic<bool> m_bRecordAtStart{false};
    std::atomic<int> m_nImageKB{0};
    // The image window's live flag: set by the live worker while it runs;
    // the window's popup menu offers the cameras only while it is set.
    std::atomic<bool> m_bImageWindowLive{false};
    // The computer's time-zone bias (UTC minus local time), added to image
    // times; zero when the zone is not known.
    CDateTimeSpan m_spanLocalBias;

    // Command-line image options and the derived scale flag.
    SImageSaveOptions m_saveOptions;
    bool m_bScale = false;
    // The uploader of the unattended export; made at the first update.
    std::unique_ptr<CFTPSender> m_pFTPSender;

    // A scan-only save of history images.
    std::atomic<bool> m_bSaveScanOnly{false};
    // The telemetry rows written while an AVI file is exported.
    std::unique_ptr<std::ofstream> m_telemetryFile;

    // The AVI export: set up by the AVI command before playback starts;
    // while it is active every composed image is also written as an AVI
    // frame.
    CAVIExport m_aviExport;

    // The upload job of an unattended export from the copy of the work
    // image: doubled in height for a field image, captioned, cropped (the
    // crop held inside the image), scaled, with a thumbnail when asked for,
    // and the time stamp. Null when the copy is no image, the JPEG
    // encoding failed or the file prefix could end up as a path.
    std::unique_ptr<SFileData> MakeUnattendedJob(const CDib& first, const ImagingImage& copy) const;

    // ---- saving and printing ---------------------------------------------------
    // The held frame (m_bufField1 not empty) composed for saving and
    // printing from the field images, under the image lock: the caption
    // made afresh with the transactions of its time after the byte 0x01,
    // then ComposeSaveImage. Null when nothing is held or composing fails.
    ImageHandle CreateSaveImage();
    // The same with the image lock already held, for a save that must take
    // the very image just composed before a worker replaces it.
    ImageHandle CreateSaveImageLocked();
    // The frame at its own size (image lock held): the caption band below
    // the picture (30 rows a caption line, half for a wavelet field), both
    // fields interlaced with the interlace option, else one field stretched
    // to frame height; flipped with the flip option; telemetry at the lower
    // left above the band; GPS, speed and caption drawn. Sets m_timePrinted.
    ImageHandle ComposeSaveImage();
    // The held frame as one movie frame chunk: m_bufField1, or with a
    // second field in m_bufField2 both fields behind one wrapper again, as
    // the unit sent them. false when nothing is held or the fields are
    // damaged.
    bool HeldFrameChunk(std::vector<uint8_t>& chunk) const;
    // Time of the image last composed for saving or printing.
    CDateTime m_timePrinted;
    // The name an unattended export chose for the image just composed
    // ("/SaveCT:"); the view takes the save image under the same lock.
    std::string m_strPendingSave;

    // Composition state: the image area (set when the image window is
    // made, and again when the view is resized), the image window is new,
    // the last image's time and caption, a picture has been composed.
    SEdges m_rcImageArea;
    bool m_bImageAreaValid = false;
    bool m_bNewWindow = false;
    CDateTime m_timeLastImage;
    std::string m_strLastCaption;
    bool m_bImageShown = false;

protected:
    // Hooks of the composition for the parts that export what is shown.
    // Called with the work image filled, before it is fitted to its cell:
    // the AVI frame writer's point.
    // During an AVI export it makes the writer at the first frame and writes
    // the frame.
    virtual void OnWorkImageFilled(const CDib& first, const CDib* second, ImagingImage& work);
    // The encoder of the export, asked once at its first file; nothing
    // cancels the export. The core takes the first encoder offered.
    virtual std::optional<std::string> ChooseAVICodec(const std::vector<SAVICodec>& codecs);
    // The unattended export's work image (made only with the scale option,
    // for a non-blank image), after the cell is placed: the large and
    // thumbnail JPEGs and the time stamp go to the uploader.
    virtual void OnUnattendedCopy(const CDib& first, const ImagingImage& copy);
    // The "Frame Status" text changed (on the thread that changed it).
    virtual void OnFrameStatusChanged();
    // The auto test's "Get Images" step for one camera: the history
    // download asks the unit for its image at the test's image time and saves it
    // into the folder of the day (SaveAutoTestImage). Without a history half
    // nothing can be fetched and the error line says so.
    void FetchAutoTestImage(int unit, int card, int channel, int camera);

private:
    struct SWorkerSlot {
        std::unique_ptr<CViewWorker> thread;
        WorkerProc proc;
    };
    SWorkerSlot& Slot(EViewWorker kind);
    const SWorkerSlot& Slot(EViewWorker kind) const;
    CManualResetEvent* IdleEvent(EViewWorker kind);
    const CManualResetEvent* IdleEvent(EViewWorker kind) const;
    CManualResetEvent& RunEvent(EViewWorker kind);
    bool AnyWorkerBusy() const;
    void FillWorkImage(ImagingImage& work, CDib& first, CDib& second, const SCompositionGeometry& g, bool flip);
    void WorkRows(const CDib& first, const CDib& second, const SCompositionGeometry& g, bool flip, bool flipRows);

    CAutoTest m_autoTest;
    CMainViewHistory* m_pAutoTestHistory = nullptr;
    QObject* m_window;
    std::unique_ptr<IMainViewFrame> m_frameLink;
    IMainViewFrame& m_frame;
    std::array<SWorkerSlot, 5> m_workers;
    std::atomic<bool> m_closing{false};
    mutable std::mutex m_statusLock;
    std::string m_frameStatus;
    // Kept across frames, so that composing a live cell allocates nothing:
    // the cell's scaling tables, the work image's row pointers and the work
    // image itself where an export takes it.
    CCellScaler m_scaler;
    std::vector<const uint8_t*> m_workRows;
    ImageHandle m_work;
    CLiveSession m_liveSession{*this};
    // MakeUnattendedJob's images and scalers, kept from one export to the
    // next (interface thread).
    mutable CUnattendedExport m_unattendedExport;
    // DecodeLiveFile's decoder and frame.
    CLiveDecoder m_liveDecoder;
    SLiveFrame m_liveFrame;
};

// The text of the transactions that a saved or printed image at time shows:
// every transaction of the three lists, in order, that covers the time or
// is marked shown, each line after a line feed, with a line of "=" between
// two transactions.
std::string SaveImageTransactionText(const std::array<CTransactionList, 3>& lists, const CDateTime& time);
// The file name of the "/SaveCT:" pattern for the camera at time: its first
// "%d" becomes the camera number and its first "%s" the time as
// "%Y%m%d%H%M%S", as plain text (no other part of the pattern is a format).
// None when a filled-in part could make the name a path elsewhere.
std::optional<std::string> SaveCTFileName(const std::string& pattern, int camera, const CDateTime& time);

// The computer's time-zone bias for a UTC offset in seconds (east of UTC
// positive): minus the offset, in minutes; zero without an offset.
CDateTimeSpan TimeZoneBias(std::optional<long> utcOffsetSeconds);
// The offset of the computer's zone now; none when it cannot be read.
std::optional<long> LocalUtcOffset();
