/*
 * Steps and plays through the view's movie frame by frame. A command either shows a frame at once,
 * when the playback worker is idle, or leaves a jump or rate in an atomic and sets the wake event
 * for the worker. PlaybackThreadProc lets the scheduler decide when to wait and which frame to
 * show; with an AVI export active it hands over to ExportThreadProc, which goes from file to file
 * without a scheduler. Both loops end in the same ShowFrame, which removes a frame it cannot show
 * from the shared movie, so the frame count can shrink under a running loop.
 */
#include "viewcore/workers/MoviePlayback.h"

#include "framework/CommandIds.h"
#include "framework/InterfaceThread.h"
#include "framework/StringTable.h"
#include "platform/AppLog.h"
#include "site/model/CameraCaption.h"
#include "viewcore/avi/AVIExport.h"
#include "viewcore/image/LiveImageFile.h"
#include "viewcore/workers/FrameStatusLine.h"
#include "viewcore/workers/MainViewFrame.h"
#include "viewcore/workers/MainViewMessages.h"
#include "viewcore/workers/MainViewMovie.h"
#include "viewcore/workers/MainViewPicture.h"
#include "viewcore/workers/MainViewPoster.h"
#include "viewcore/workers/WorkerSlot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Longest single wait of the playback worker, so that Stop is seen soon.
constexpr uint32_t kLongestWait = 20;

} // namespace

// The format from the string table must take four ints in this order. Text beyond 159 characters
// is cut by snprintf, which still ends it with a zero.
std::string ProcessingFileText(int file, int files, int imagesBefore, int totalImages)
{
    char text[160];
    const std::string format = LoadString(IDS_PROCESSING_FILE);
    std::snprintf(text, sizeof text, format.c_str(), file, files, imagesBefore, totalImages);
    return text;
}

CMoviePlayback::CMoviePlayback(CWorkerSlot& worker, const CWorkerSlot& historyWorker, IMainViewFrame& frame,
                               CMainViewPicture& picture, CMainViewMovie& movie, CFrameStatusLine& status,
                               const CMainViewPoster& poster, CAVIExport& avi)
    : m_worker(worker)
    , m_historyWorker(historyWorker)
    , m_frame(frame)
    , m_picture(picture)
    , m_movie(movie)
    , m_status(status)
    , m_poster(poster)
    , m_avi(avi)
{
}

void CMoviePlayback::ShowBox(const std::string& text, const std::string& caption)
{
    if (m_messageBox)
        m_messageBox(text, caption);
}

int64_t CMoviePlayback::Now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    // The steady clock does not follow changes of the system time, so a corrected clock cannot
    // stall or rush the playback. Its zero point means nothing: only differences count.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool CMoviePlayback::ShowFrame(int k)
{
    // The interface thread has its own reader; sharing the worker's would let two threads write to
    // one chunk and decoder.
    return ShowFrame(m_interfaceReader, k);
}

// The frame's chunk is copied out of the movie and decoded without the
// movie's lock, so that the history download is never held up by a decode.
bool CMoviePlayback::ShowFrame(SFrameReader& reader, int k)
{
    CMainViewMovie& movie = m_movie;
    const int count = movie.FrameCount();
    if (count < 1)
        return false;
    // Callers may pass numbers outside the movie: with 10 frames, -5 becomes 1 and 15 becomes 10.
    // The empty movie has to be turned away first, as clamp needs a lower bound not above the
    // upper.
    k = std::clamp(k, 1, count);
    // FrameText gets the time of the frame before along with this frame's. Frame 1 has none: a
    // null pointer goes instead, and this starting value is not used.
    CDateTime previous(1980, 1, 1, 0, 0, 0);
    int previousMilliseconds = 0;
    if (k > 1)
        movie.FrameTime(k - 1, previous, previousMilliseconds);

    // Decoding runs only after the copy succeeded; otherwise the reader's chunk could still hold
    // an earlier frame.
    SMWHeader header;
    bool ok =
        movie.CopyFrame(k, reader.chunk) &&
        reader.decoder.Decode(reader.chunk.data(), static_cast<int>(reader.chunk.size()), m_frame.Interlace(), header);
    if (ok) {
        // The text lines go onto the picture before it is delivered. A delivery that returns false
        // takes the same path below as a failed decode.
        const CMainViewMovie::SFrameText text = movie.FrameText(HeaderTime(header), k > 1 ? &previous : nullptr);
        SPictureFrame& frame = reader.decoder.Frame();
        frame.first.SetTextLines(text.lines);
        frame.first.ShowTextLines = text.show;
        ok = m_picture.DeliverMovieFrame(frame);
    }
    if (ok) {
        // The number is set before the message goes out, so that its handler finds the new current
        // frame.
        movie.SetCurrentFrame(k);
        m_poster.Send(DisplayImageMessage(), kDisplayMovieFrame);
    } else {
        // A picture refused (not merely damaged) says why.
        if (const std::string& refusal = reader.decoder.Refusal(); !refusal.empty()) {
            const std::string text = "Frame " + std::to_string(k) + " of the movie (\"" +
                                     CameraCaptionAt(header.caption, HeaderTime(header)) +
                                     "\") was refused and left out: " + refusal + ".";
            WriteAppLog(text);
            m_frame.SetStatusText(text);
        }
        movie.RemoveFrame(k);
    }
    char text[64];
    std::snprintf(text, sizeof text, "Frame %d of %d", k, movie.FrameCount());
    m_status.Set(text);
    return ok;
}

bool CMoviePlayback::IsPlaying() const
{
    return m_worker.IsRunning();
}

void CMoviePlayback::StopPlaying()
{
    // An export runs in the same worker slot, so IsPlaying is true for it too and it must be
    // excluded here.
    if (!IsPlaying() || m_avi.Active())
        return;
    // Stop comes before the wake: woken first, the worker could find its run event still set and
    // go back to waiting. Only then is it waited for.
    m_worker.Stop();
    m_evPlaybackWake.Set();
    m_worker.StopAndWait();
}

void CMoviePlayback::OnMovieCommand(unsigned command, WPARAM wParam, LPARAM lParam)
{
    // The history worker builds the movie: nothing steps through it meanwhile.
    if (m_historyWorker.IsRunning() || m_worker.IsClosing())
        return;
    const int rate = static_cast<int>(static_cast<intptr_t>(wParam));
    const int step = static_cast<int>(lParam);
    const bool playing = IsPlaying();
    // Zero means no jump of that kind. During playback a new jump replaces one of its kind that
    // the worker has not taken yet; the two do not add up. The value is stored before the event is
    // set, so the woken worker finds it.
    const auto jump = [&](int absolute, int relative) {
        if (playing) {
            if (absolute != 0)
                m_jumpAbsolute = absolute;
            if (relative != 0)
                m_jumpRelative = relative;
            m_evPlaybackWake.Set();
            return;
        }
        // With no worker running the frame is shown right here. ShowFrame clamps the sum: 10 back
        // from frame 5 asks for -5 and shows frame 1.
        if (absolute == 1)
            ShowFrame(1);
        else if (absolute == -1)
            ShowFrame(m_movie.FrameCount());
        else
            ShowFrame(m_movie.CurrentFrame() + relative);
    };
    switch (command) {
    case ID_MOVIE_FIRST:
        jump(1, 0);
        break;
    case ID_MOVIE_LAST:
        jump(-1, 0);
        break;
    case ID_MOVIE_BACK:
        jump(0, -1);
        break;
    case ID_MOVIE_FORWARD:
        jump(0, 1);
        break;
    case ID_MOVIE_BACK_MULTI:
        jump(0, -step);
        break;
    case ID_MOVIE_FORWARD_MULTI:
        jump(0, step);
        break;
    case ID_PLAY_RATE_COMBO:
        m_playRate = rate;
        m_evPlaybackWake.Set();
        break;
    case ID_MOVIE_PLAY:
        if (!playing && m_movie.FrameCount() > 0) {
            // The rate must be in place before the worker starts, as its first step already reads
            // it.
            m_playRate = rate;
            m_worker.Start([this] { PlaybackThreadProc(); });
        }
        break;
    default:
        break;
    }
}

// k counts within the movie file now loaded. Past its last frame the next export file is opened
// and the count starts again.
void CMoviePlayback::ExportThreadProc()
{
    CAVIExport& avi = m_avi;
    CMainViewMovie& movie = m_movie;
    CManualResetEvent& run = m_worker.RunEvent();
    m_poster.PostUpdateButtons();
    m_frame.SetMovieState(false, false);
    // Turns true only when no further file is left. A stop or a file that does not open leaves it
    // false, and Finish is told so.
    bool complete = false;
    int k = 1;
    while (run.IsSet()) {
        if (k > movie.FrameCount()) {
            const std::optional<CAVIExport::SNextFile> next = m_openFile ? avi.NextFile() : std::nullopt;
            if (!next) {
                complete = true;
                break;
            }
            const std::string text =
                ProcessingFileText(next->number, next->files, next->imagesBefore, avi.TotalImages());
            movie.SetCurrentFrame(0);
            // Opening shows (and so writes) the file's first frame.
            if (!m_openFile(next->name))
                break;
            m_frame.BeginProgress(text);
            m_frame.SetProgress(avi.TotalImages(), avi.ImagesWritten());
            // Frame 1 was shown by the opening; starting at 1 would write it twice.
            k = 2;
            continue;
        }
        ShowFrame(m_playbackReader, k);
        ++k;
    }
    run.Reset();
    avi.CloseTelemetryFile();
    const std::string failure = avi.Finish(complete);
    m_frame.EndProgress();
    m_frame.SetMovieState(true, true);
    if (movie.FrameCount() > 0)
        m_frame.SetImageState(true, -1);
    // The box comes last, so that the tool bar states are set again before it opens.
    if (!failure.empty())
        ShowBox("The AVI file could not be written: " + failure, "Save AVI File");
}

void CMoviePlayback::PlaybackThreadProc()
{
    if (m_avi.Active()) {
        ExportThreadProc();
        return;
    }
    CMainViewMovie& movie = m_movie;
    CManualResetEvent& run = m_worker.RunEvent();
    m_poster.PostUpdateButtons();
    m_frame.SetMovieState(false, true);
    m_frame.SetImageState(true, -1);
    // Drops jumps left from before, such as those given during an export, whose loop does not read
    // them.
    m_jumpAbsolute = 0;
    m_jumpRelative = 0;
    m_scheduler.Start(movie.FrameOffsets(), movie.CurrentFrame(), Now());
    while (run.IsSet()) {
        // exchange reads and clears in one step, so a jump that arrives in between is not lost but
        // waits for the next round.
        const int absolute = m_jumpAbsolute.exchange(0);
        const int relative = m_jumpRelative.exchange(0);
        const CPlaybackScheduler::SStep step =
            m_scheduler.Next(m_playRate.load(), movie.CurrentFrame(), absolute, relative, Now());
        if (step.kind == CPlaybackScheduler::SStep::Stop)
            break;
        if (step.kind == CPlaybackScheduler::SStep::Wait) {
            // A wait of 500 ms is cut to 20 and the scheduler asked again with the time, rate and
            // jumps of that moment; a wait of 7 stays 7. Resetting the event afterwards loses
            // nothing, as the atomics are read again at the top of the loop.
            m_evPlaybackWake.Wait(static_cast<uint32_t>(std::min<int64_t>(step.wait, kLongestWait)));
            m_evPlaybackWake.Reset();
            continue;
        }
        // The count before tells whether ShowFrame removed the frame. If so, the scheduler must
        // drop it from its own list too, or its numbers would no longer match the movie's.
        const int before = movie.FrameCount();
        if (!ShowFrame(m_playbackReader, step.frame) && movie.FrameCount() < before)
            m_scheduler.RemoveFrame(step.frame);
        else
            m_scheduler.Shown(step.frame, Now());
    }
    run.Reset();
    // A movie emptied meanwhile (every frame damaged) leaves nothing to step.
    const bool left = movie.FrameCount() > 0;
    m_frame.SetMovieState(left, left);
    if (left)
        m_frame.SetImageState(true, -1);
}
