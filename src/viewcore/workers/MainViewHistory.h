#pragma once

#include "codec/MWHeader.h"
#include "framework/WindowMessage.h"
#include "platform/DateTime.h"
#include "platform/ManualResetEvent.h"
#include "platform/Semaphore.h"
#include "protocol/BuildFile.h"
#include "protocol/CommandProcessor.h"
#include "viewcore/movie/HistoryRequest.h"
#include "viewcore/movie/MovieFrameDecoder.h"
#include "viewcore/workers/MoviePlayback.h"
#include "viewcore/workers/SaveHistoryDownload.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CAutoTest;
class CFrameStatusLine;
class CMainViewMovie;
class CMainViewPicture;
class CMainViewPoster;
class CMainViewSite;
class CWorkerSlot;
class IMainViewFrame;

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
inline constexpr const char* kPartialFull = " (partial: the temporary folder is full)";
} // namespace HistoryTexts

// The main view's history download: the request it keeps, the history
// worker that turns a request into the view's movie, and the movie's
// playback (CMoviePlayback), which it owns and hands the movie commands to.
// It owns the request, the save-history choices, the scan-only flag of a
// save, its download (the receive buffer m_bufLive with its download lock
// m_semDownload; each download's counts come back as its result) and its
// threads' decoders. The view's core owns it and hands it, at construction,
// the parts it uses: its worker's slot (EViewWorker::History), the
// playback's, the single-file download's run event, the site, the frame,
// the picture its previews go to, the shared movie it appends to
// (CMainViewMovie), the "Frame Status" line, the view's window, the AVI
// export (for the playback) and the auto test (its image time, and where
// its image goes once fetched). The history worker runs this object's
// HistoryThreadProc and gets nothing else.
//
// Threads: the request runs on the interface thread, the download on the
// history worker, which alone appends to the movie while it runs; the
// buffer is the worker's.
class CMainViewHistory {
public:
    // The processor of a unit; the site model's by default.
    using ProcessorSource = std::function<CCommandProcessor*(int unit)>;
    // A box with text and caption, from the history worker.
    using MessageBox = std::function<void(const std::string& text, const std::string& caption)>;

    static constexpr uint32_t kDownloadLockWait = 1000;

    // The end of the auto test's download of the camera's image (the auto
    // test's worker): the view saves it.
    using AutoTestImageDone = std::function<void(int unit, int card, int channel, int camera)>;

    CMainViewHistory(CWorkerSlot& worker, CWorkerSlot& playbackWorker, CManualResetEvent& fileRun, CMainViewSite& site,
                     IMainViewFrame& frame, CMainViewPicture& picture, CMainViewMovie& movie, CFrameStatusLine& status,
                     const CMainViewPoster& poster, CAVIExport& avi, const CAutoTest& autoTest,
                     AutoTestImageDone autoTestImageDone);
    CMainViewHistory(const CMainViewHistory&) = delete;
    CMainViewHistory& operator=(const CMainViewHistory&) = delete;

    void SetProcessorSource(ProcessorSource source) { m_processors = std::move(source); }
    // The box serves the download and the playback.
    void SetMessageBox(MessageBox box)
    {
        m_messageBox = box;
        m_playback.SetMessageBox(std::move(box));
    }
    void SetClock(CMoviePlayback::Clock clock) { m_playback.SetClock(std::move(clock)); }
    void SetFileOpener(CMoviePlayback::FileOpener opener) { m_playback.SetFileOpener(std::move(opener)); }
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
    // The kept request, what the worker asks for: the request, its end and
    // its camera's code (card x 100 + channel x 10 + camera).
    const SHistoryRequest& Request() const { return m_request; }
    const CDateTime& RequestEndTime() const { return m_timeRequestEnd; }
    int CameraCode() const { return m_nCameraCode; }
    // Keeps the request and its end as given, for DownloadHistory.
    void KeepRequest(const SHistoryRequest& request, const CDateTime& end);
    // The next history request form is pre-filled with the kept request
    // (after a request or a command-line start); Prefill keeps the request
    // and asks for that.
    bool PrefillsRequest() const { return m_bPrefillRequest; }
    void Prefill(const SHistoryRequest& request);
    // The history command's own request: no save-history choices (preview
    // step 1, no cameras, no alternate caption).
    void ClearSaveChoices();
    // The save-history choices: the preview step of a save.
    int SaveEveryXth() const { return m_nSaveEveryXth; }
    // A save of history images starts: the kept request becomes its span,
    // frequency and tracking, with its preview step, cameras and alternate
    // caption; RestoreSaveSpan gives it the whole span again at its end.
    void BeginSave(const SSaveHistoryRequest& request);
    void RestoreSaveSpan(const CDateTime& start, const CDateTime& end);
    // One download of a save or police loop (the history worker): the
    // target's camera, span and preview step, without the "no images" box.
    SHistoryDownloadResult DownloadTarget(const SDownloadTarget& target);
    // A scan-only save of history images runs (set by the save's start).
    void SetSaveScanOnly(bool scanOnly) { m_saveScanOnly.store(scanOnly); }
    bool SaveScanOnly() const { return m_saveScanOnly.load(); }

    // ---- decoding (interface thread) --------------------------------------------
    // Decodes one movie frame chunk and hands it to the view's picture; the
    // chunk's header goes to header. false when it was not decoded or not
    // taken.
    bool DecodeHistoryImage(SMWHeader& header, const uint8_t* chunk, int length);

    // ---- the history worker --------------------------------------------------------
    // The worker: one download of the kept request.
    void HistoryThreadProc();
    // One camera's download into the movie; report shows the "no images"
    // box. With autoTestImage the unit is asked only for its image at the
    // auto test's time (CAutoTest::ImageTime), which is then saved for the
    // auto test (the AutoTestImageDone given); no box is shown.
    // A download that the unit or the link cut short keeps what arrived and
    // says so in the status text, and with report in a box; so does one
    // that the movie's temporary files could not take whole, which stops
    // at the first frame they refused and keeps the frames written whole.
    // Either goes to the program's log.
    SHistoryDownloadResult DownloadHistory(bool report, bool autoTestImage = false);
    // The auto test's image of the camera (the auto-test worker): the kept
    // request becomes that camera's, without the save-history caption.
    SHistoryDownloadResult DownloadAutoTestImage(int unit, int card, int channel, int camera);

    // ---- navigation and playback (CMoviePlayback) ----------------------------------
    CMoviePlayback& Playback() { return m_playback; }
    bool ShowFrame(int k) { return m_playback.ShowFrame(k); }
    void OnMovieCommand(unsigned command, WPARAM wParam, LPARAM lParam)
    {
        m_playback.OnMovieCommand(command, wParam, lParam);
    }
    bool IsPlaying() const { return m_playback.IsPlaying(); }

private:
    bool RequestImageList(CCommandProcessor* processor, CDateTime& restart, int& restartMilliseconds, bool& last,
                          CCommandProcessor::SHistoryFile& file, uint32_t& announced, bool autoTestImage);
    void LoadTransactions(int list);
    // The receive loop of one pass; f counts the frames added. false when
    // the stream broke off (the link or the unit failed, or sent a damaged
    // chunk) before the whole file arrived, or the movie took no more frames
    // (lost then says why, and the stream is ended).
    bool ReceiveFile(CCommandProcessor& processor, int step, int& f, uint32_t total, bool last,
                     CDateTime& previousShown, bool& havePreviousShown, std::string& lost);
    // Tells that the download failed, which unit, how far it got and, when
    // the client knows it, the unit's part in it; full: the movie's files
    // took no more, for the reason given.
    void ReportFailure(bool report, uint32_t announced, const std::string& reason, bool full);
    void ShowBox(const std::string& text, const std::string& caption);
    // Shows the previewed frame the download decoder holds, with the
    // transactions of its time.
    void ShowPreview(const SMWHeader& header, CDateTime& previousShown, bool& havePreviousShown, int frame);

    CWorkerSlot& m_worker;
    CManualResetEvent& m_fileRun;
    CMainViewSite& m_site;
    IMainViewFrame& m_frame;
    CMainViewPicture& m_picture;
    CMainViewMovie& m_movie;
    CFrameStatusLine& m_status;
    const CMainViewPoster& m_poster;
    const CAutoTest& m_autoTest;
    AutoTestImageDone m_autoTestImageDone;
    std::atomic<bool> m_saveScanOnly{false};
    // The kept request and what the worker asks for.
    SHistoryRequest m_request;
    CDateTime m_timeRequestEnd;
    int m_nCameraCode = 0;
    bool m_bPrefillRequest = false;
    // Save history: the preview step, the cameras, the alternate caption.
    int m_nSaveEveryXth = 1;
    std::vector<std::string> m_saSaveCameras;
    std::string m_strSaveAltCaption;
    ProcessorSource m_processors;
    MessageBox m_messageBox;
    uint32_t m_previewPause = 50;
    // The last file fetched from the unit; the download lock guards it while
    // a file is appended to it and cut into chunks (1000 ms).
    CBuildFile m_bufLive;
    CSemaphore m_semDownload{1, 1};
    // The history worker's decodes, and the interface thread's.
    CMovieFrameDecoder m_downloadDecoder;
    CMovieFrameDecoder m_interfaceDecoder;
    CMoviePlayback m_playback;
};
