#pragma once

#include "framework/WindowMessage.h"
#include "platform/ManualResetEvent.h"
#include "viewcore/movie/MovieFrameDecoder.h"
#include "viewcore/movie/PlaybackScheduler.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CAVIExport;
class CFrameStatusLine;
class CMainViewMovie;
class CMainViewPicture;
class CMainViewPoster;
class CWorkerSlot;
class IMainViewFrame;

// String 4002, "Processing File %d of %d (Image %d of %d)", filled in.
std::string ProcessingFileText(int file, int files, int imagesBefore, int totalImages);

// The main view's playback: the navigation through the view's movie, the
// playback worker that shows its frames at their pace, and the playback of
// an AVI export. It owns what playing needs (the play rate, the pending
// jumps, the scheduler, its threads' decoders and frame copies); it reads
// the view's shared movie (CMainViewMovie) and hands each frame to the
// view's picture (CMainViewPicture), which the view then composes. The
// history job owns it and hands it, at construction, the parts it uses:
// its worker's slot (EViewWorker::Playback), the history worker's (nothing
// steps while that runs), the frame, the picture, the movie, the "Frame
// Status" line, the view's window and the AVI export. The playback worker
// runs this object's PlaybackThreadProc and gets nothing else.
//
// Threads: the navigation runs on the interface thread, PlaybackThreadProc
// and ExportThreadProc on the playback worker; the rate and the jumps are
// atomic, handed over with the wake event. While the history worker builds
// the movie nothing steps through it.
class CMoviePlayback {
public:
    using MessageBox = std::function<void(const std::string& text, const std::string& caption)>;
    // A millisecond clock for playback.
    using Clock = std::function<int64_t()>;
    // Loads the next movie file of an AVI export into the view's movie (the
    // view's OpenImageFile in batch mode, on the interface thread); called
    // by the playback worker, which waits for it.
    using FileOpener = std::function<bool(const std::string& path)>;

    CMoviePlayback(CWorkerSlot& worker, const CWorkerSlot& historyWorker, IMainViewFrame& frame,
                   CMainViewPicture& picture, CMainViewMovie& movie, CFrameStatusLine& status,
                   const CMainViewPoster& poster, CAVIExport& avi);
    CMoviePlayback(const CMoviePlayback&) = delete;
    CMoviePlayback& operator=(const CMoviePlayback&) = delete;

    void SetMessageBox(MessageBox box) { m_messageBox = std::move(box); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetFileOpener(FileOpener opener) { m_openFile = std::move(opener); }

    // Shows movie frame k (clamped): decodes it, picks its transactions and
    // has the view compose it before returning. A frame that cannot be
    // decoded is dropped from the movie, and one refused (a JPEG picture of
    // too many scans) told in the log and the status bar. false for an empty
    // movie or a damaged frame. Interface thread.
    bool ShowFrame(int k);
    // The video tool bar's commands 33200 to 33208 (wParam the rate, lParam
    // the step); interface thread.
    void OnMovieCommand(unsigned command, WPARAM wParam, LPARAM lParam);
    bool IsPlaying() const;
    // Ends a playing movie (not an AVI export) and waits for its worker,
    // handling messages: before the movie is replaced. Interface thread.
    void StopPlaying();
    void PlaybackThreadProc();
    // The playback worker during an AVI export: every frame of the movie,
    // then of each further export file, shown (and so written) once, one
    // after the other without a wait; at the end the writer is closed, or,
    // when Stop ended the export, the unfinished file is dropped.
    void ExportThreadProc();

private:
    // One thread's way of showing frames: the frame's chunk copied out of
    // the movie, and its decoder.
    struct SFrameReader {
        std::vector<uint8_t> chunk;
        CMovieFrameDecoder decoder;
    };
    bool ShowFrame(SFrameReader& reader, int k);
    void ShowBox(const std::string& text, const std::string& caption);
    int64_t Now() const;

    CWorkerSlot& m_worker;
    const CWorkerSlot& m_historyWorker;
    IMainViewFrame& m_frame;
    CMainViewPicture& m_picture;
    CMainViewMovie& m_movie;
    CFrameStatusLine& m_status;
    const CMainViewPoster& m_poster;
    CAVIExport& m_avi;
    MessageBox m_messageBox;
    FileOpener m_openFile;
    Clock m_clock;
    std::atomic<int> m_playRate{0};
    // Pending jumps during playback: absolute 1 first, -1 last; relative
    // frames to move.
    std::atomic<int> m_jumpAbsolute{0};
    std::atomic<int> m_jumpRelative{0};
    CManualResetEvent m_evPlaybackWake;
    CPlaybackScheduler m_scheduler;
    // Each thread's decodes go through their own kept pictures.
    SFrameReader m_interfaceReader;
    SFrameReader m_playbackReader;
};
