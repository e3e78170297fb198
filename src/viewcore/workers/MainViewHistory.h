#pragma once

#include "codec/MWHeader.h"
#include "framework/WindowMessage.h"
#include "platform/DateTime.h"
#include "platform/ManualResetEvent.h"
#include "protocol/CommandProcessor.h"
#include "viewcore/image/FieldDecoder.h"
#include "viewcore/movie/HistoryRequest.h"
#include "viewcore/movie/PlaybackScheduler.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CMainViewCore;

// The kept pictures of one thread's frame decodes: a frame's two fields.
struct SHistoryDecoders {
    CFieldDecoder first;
    CFieldDecoder second;
};

// String 4002, "Processing File %d of %d (Image %d of %d)", filled in.
std::string ProcessingFileText(int file, int files, int imagesBefore, int totalImages);

// Texts of the history download as the operator reads them.
namespace HistoryTexts {
inline constexpr const char* kNoImagesText = "No images exist for the requested time frame.";
inline constexpr const char* kNoImages = "No Images";
inline constexpr const char* kTimeoutText =
    "The request timed out. Retry the request with a smaller time period or a larger frequency.";
inline constexpr const char* kTimeout = "Request Timeout";
inline constexpr const char* kRequesting = "Requesting images...";
inline constexpr const char* kStopped = "Request Stopped";
inline constexpr const char* kProgressFormat = "Requesting images... (Found %d) (%s)";
inline constexpr const char* kRegisterTransactions = "Requesting Register Transactions...";
inline constexpr const char* kAccessTransactions = "Requesting Access Control Transactions...";
inline constexpr const char* kFailed = "Download Failed";
inline constexpr const char* kPartial = " (partial: the download failed)";
} // namespace HistoryTexts

// The main view's history half: the request it keeps, the history worker
// that turns a request into the view's movie, the decoding of a movie frame
// into the field images, and the movie's navigation and playback. It works
// on the members of the view's display-free half and starts its workers
// through it (EViewWorker::History and EViewWorker::Playback).
//
// Threads: the request and the navigation run on the interface thread; the
// download on the history worker; playback on the playback worker. Each
// worker alone changes the movie while it runs. DecodeHistoryImage and
// ShowFrame run on whichever thread calls them.
class CMainViewHistory {
public:
    // The processor of a unit; the site model's by default.
    using ProcessorSource = std::function<CCommandProcessor*(int unit)>;
    // A box with text and caption, from the history worker.
    using MessageBox = std::function<void(const std::string& text, const std::string& caption)>;
    // A millisecond clock for playback.
    using Clock = std::function<int64_t()>;

    explicit CMainViewHistory(CMainViewCore& view);
    CMainViewHistory(const CMainViewHistory&) = delete;
    CMainViewHistory& operator=(const CMainViewHistory&) = delete;

    void SetProcessorSource(ProcessorSource source) { m_processors = std::move(source); }
    void SetMessageBox(MessageBox box) { m_messageBox = std::move(box); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // Loads the next movie file of an AVI export into the view's movie (the
    // view's OpenImageFile in batch mode, on the interface thread); called
    // by the playback worker, which waits for it.
    using FileOpener = std::function<bool(const std::string& path)>;
    void SetFileOpener(FileOpener opener) { m_openFile = std::move(opener); }
    // The pause after each previewed frame (50 ms).
    void SetPreviewPause(uint32_t milliseconds) { m_previewPause = milliseconds; }

    // ---- requests (interface thread) -------------------------------------------
    // Takes a history request from the form and starts the history worker;
    // false (and the kept request unchanged) while a history worker runs, or
    // when the worker cannot start.
    bool StartRequest(const SHistoryRequest& request);
    // A command-line history start for the named camera: with a start in
    // range, the kept request becomes that minute of that camera when the
    // site knows it, and the next form is pre-filled and presses OK by
    // itself (the result). A start out of range changes nothing.
    bool ApplyCommandLineStart(const std::string& start, const std::string& camera);

    // ---- decoding (any thread) ---------------------------------------------------
    // Decodes one movie frame chunk (wavelet fields in a bitmap wrapper, or
    // a JPEG record) into the view's field images; the chunk's header goes
    // to header. true when at least the first image was decoded.
    // On the interface thread; a worker passes the decoders it keeps.
    bool DecodeHistoryImage(SMWHeader& header, const uint8_t* chunk, int length);
    bool DecodeHistoryImage(SHistoryDecoders& decoders, SMWHeader& header, const uint8_t* chunk, int length);

    // ---- the history worker --------------------------------------------------------
    // The worker: one download of the kept request.
    void HistoryThreadProc();
    // One camera's download into the movie; report shows the "no images"
    // box. With autoTestImage the unit is asked only for its image at the
    // auto test's time (CAutoTest::ImageTime of the view), which is then saved
    // for the auto test (CMainViewCore::SaveAutoTestImage); no box is shown.
    // A download that the unit or the link cut short keeps what arrived and
    // says so in the status text, and with report in a box.
    SHistoryDownloadResult DownloadHistory(bool report, bool autoTestImage = false);

    // ---- navigation and playback ---------------------------------------------------
    // Shows movie frame k (clamped): decodes it, picks its transactions and
    // has the view compose it before returning. A frame that cannot be
    // decoded is dropped from the movie. false for an empty movie or a
    // damaged frame.
    bool ShowFrame(int k);
    bool ShowFrame(SHistoryDecoders& decoders, int k);
    // The video tool bar's commands 33200 to 33208 (wParam the rate, lParam
    // the step); interface thread.
    void OnMovieCommand(unsigned command, WPARAM wParam, LPARAM lParam);
    bool IsPlaying() const;
    void PlaybackThreadProc();
    // The playback worker during an AVI export: every frame of the movie,
    // then of each further export file, shown (and so written) once, one
    // after the other without a wait; at the end the writer is closed, or,
    // when Stop ended the export, the unfinished file is dropped.
    void ExportThreadProc();

    // The kept request and what the worker asks for.
    SHistoryRequest m_request;
    CDateTime m_timeRequestEnd;
    int m_nCameraCode = 0;
    bool m_bPrefillRequest = false;
    // Save history: the preview step, the cameras, the alternate caption.
    int m_nSaveEveryXth = 1;
    std::vector<std::string> m_saSaveCameras;
    std::string m_strSaveAltCaption;

private:
    bool RequestImageList(CCommandProcessor* processor, CDateTime& restart, int& restartMilliseconds, bool& last,
                          CCommandProcessor::SHistoryFile& file, uint32_t& announced, bool autoTestImage);
    void LoadTransactions(int list);
    // The receive loop of one pass; f counts the frames added. false when
    // the stream broke off (the link or the unit failed, or sent a damaged
    // chunk) before the whole file arrived.
    bool ReceiveFile(CCommandProcessor& processor, int step, int& f, uint32_t total, bool last,
                     CDateTime& previousShown, bool& havePreviousShown);
    // Tells that the download failed, which unit and how far it got.
    void ReportFailure(bool report, uint32_t announced);
    void ShowBox(const std::string& text, const std::string& caption);
    int64_t Now() const;
    std::vector<int64_t> FrameOffsets();

    CMainViewCore& m_view;
    ProcessorSource m_processors;
    MessageBox m_messageBox;
    FileOpener m_openFile;
    Clock m_clock;
    uint32_t m_previewPause = 50;
    // Pending jumps during playback: absolute 1 first, -1 last; relative
    // frames to move.
    std::atomic<int> m_jumpAbsolute{0};
    std::atomic<int> m_jumpRelative{0};
    CManualResetEvent m_evPlaybackWake;
    CPlaybackScheduler m_scheduler;
    // Each thread's decodes go through their own kept pictures.
    SHistoryDecoders m_interfaceDecoders;
    SHistoryDecoders m_downloadDecoders;
    SHistoryDecoders m_playbackDecoders;
};
