#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "protocol/FrameTiming.h"
#include "viewcore/avi/AVIExport.h"
#include "viewcore/image/LiveImageFile.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MoviePlayback.h"
#include "viewcore/workers/MainViewMessages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Longest single wait of the playback worker, so that Stop is seen soon.
constexpr uint32_t kLongestWait = 20;

} // namespace

std::string ProcessingFileText(int file, int files, int imagesBefore, int totalImages)
{
    char text[160];
    const std::string format = LoadString(IDS_PROCESSING_FILE);
    std::snprintf(text, sizeof text, format.c_str(), file, files, imagesBefore, totalImages);
    return text;
}

CMoviePlayback::CMoviePlayback(CMainViewCore& core)
    : m_core(core)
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
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool CMoviePlayback::ShowFrame(int k)
{
    return ShowFrame(m_interfaceDecoders, k);
}

bool CMoviePlayback::ShowFrame(SHistoryDecoders& decoders, int k)
{
    CMWFBuildFile& movie = m_core.m_movie;
    const int count = movie.GetFrameCount();
    if (count < 1)
        return false;
    k = std::clamp(k, 1, count);
    CDateTime previous(1980, 1, 1, 0, 0, 0);
    int previousMilliseconds = 0;
    if (k > 1)
        movie.GetFrameTime(k - 1, previous, previousMilliseconds);

    const uint8_t* chunk = movie.GetFrame(k);
    const int length = movie.GetFrameLength(k);
    SMWHeader header;
    const bool ok = chunk && m_core.DecodeMovieFrame(decoders, header, chunk, length);
    if (ok) {
        const CDateTime time = HeaderTime(header);
        m_core.SetFrameTransactionLines(time, k > 1 ? &previous : nullptr);
        m_core.m_nFrame = k;
        m_core.SendToView(DisplayImageMessage(), kDisplayMovieFrame);
    } else {
        movie.RemoveFrame(k);
    }
    char text[64];
    std::snprintf(text, sizeof text, "Frame %d of %d", k, movie.GetFrameCount());
    m_core.SetFrameStatusText(text);
    return ok;
}

bool CMoviePlayback::IsPlaying() const
{
    return m_core.IsWorkerRunning(EViewWorker::Playback);
}

void CMoviePlayback::OnMovieCommand(unsigned command, WPARAM wParam, LPARAM lParam)
{
    // The history worker builds the movie: nothing steps through it meanwhile.
    if (m_core.IsWorkerRunning(EViewWorker::History) || m_core.IsClosing())
        return;
    const int rate = static_cast<int>(static_cast<intptr_t>(wParam));
    const int step = static_cast<int>(lParam);
    const bool playing = IsPlaying();
    const auto jump = [&](int absolute, int relative) {
        if (playing) {
            if (absolute != 0)
                m_jumpAbsolute = absolute;
            if (relative != 0)
                m_jumpRelative = relative;
            m_evPlaybackWake.Set();
            return;
        }
        if (absolute == 1)
            ShowFrame(1);
        else if (absolute == -1)
            ShowFrame(m_core.m_movie.GetFrameCount());
        else
            ShowFrame(m_core.m_nFrame.load() + relative);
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
        if (!playing && m_core.m_movie.GetFrameCount() > 0) {
            m_playRate = rate;
            m_core.StartWorker(EViewWorker::Playback, [this](CMainViewCore&) { PlaybackThreadProc(); });
        }
        break;
    default:
        break;
    }
}

std::vector<int64_t> CMoviePlayback::FrameOffsets()
{
    CMWFBuildFile& movie = m_core.m_movie;
    std::vector<int64_t> offsets;
    CDateTime first(1980, 1, 1, 0, 0, 0);
    int firstMilliseconds = 0;
    movie.GetFrameTime(1, first, firstMilliseconds);
    for (int i = 1; i <= movie.GetFrameCount(); ++i) {
        CDateTime time(1980, 1, 1, 0, 0, 0);
        int milliseconds = 0;
        movie.GetFrameTime(i, time, milliseconds);
        offsets.push_back(MillisecondsBetween(first, firstMilliseconds, time, milliseconds));
    }
    return offsets;
}

void CMoviePlayback::ExportThreadProc()
{
    CAVIExport& avi = m_core.m_aviExport;
    m_core.PostUpdateButtons();
    m_core.Frame().SetMovieState(false, false);
    bool complete = false;
    int k = 1;
    while (m_core.m_evPlaybackRun.IsSet()) {
        if (k > m_core.m_movie.GetFrameCount()) {
            const std::optional<CAVIExport::SNextFile> next = m_openFile ? avi.NextFile() : std::nullopt;
            if (!next) {
                complete = true;
                break;
            }
            const std::string text =
                ProcessingFileText(next->number, next->files, next->imagesBefore, avi.TotalImages());
            m_core.m_nFrame = 0;
            // Opening shows (and so writes) the file's first frame.
            if (!m_openFile(next->name))
                break;
            m_core.Frame().BeginProgress(text);
            m_core.Frame().SetProgress(avi.TotalImages(), avi.ImagesWritten());
            k = 2;
            continue;
        }
        ShowFrame(m_playbackDecoders, k);
        ++k;
    }
    m_core.m_evPlaybackRun.Reset();
    m_core.m_telemetryFile.reset();
    const std::string failure = avi.Finish(complete);
    m_core.Frame().EndProgress();
    m_core.Frame().SetMovieState(true, true);
    if (m_core.m_movie.GetFrameCount() > 0)
        m_core.Frame().SetImageState(true, -1);
    if (!failure.empty())
        ShowBox("The AVI file could not be written: " + failure, "Save AVI File");
}

void CMoviePlayback::PlaybackThreadProc()
{
    if (m_core.m_aviExport.Active()) {
        ExportThreadProc();
        return;
    }
    m_core.PostUpdateButtons();
    m_core.Frame().SetMovieState(false, true);
    m_core.Frame().SetImageState(true, -1);
    m_jumpAbsolute = 0;
    m_jumpRelative = 0;
    m_scheduler.Start(FrameOffsets(), m_core.m_nFrame.load(), Now());
    while (m_core.m_evPlaybackRun.IsSet()) {
        const int absolute = m_jumpAbsolute.exchange(0);
        const int relative = m_jumpRelative.exchange(0);
        const CPlaybackScheduler::SStep step =
            m_scheduler.Next(m_playRate.load(), m_core.m_nFrame.load(), absolute, relative, Now());
        if (step.kind == CPlaybackScheduler::SStep::Stop)
            break;
        if (step.kind == CPlaybackScheduler::SStep::Wait) {
            m_evPlaybackWake.Wait(static_cast<uint32_t>(std::min<int64_t>(step.wait, kLongestWait)));
            m_evPlaybackWake.Reset();
            continue;
        }
        const int before = m_core.m_movie.GetFrameCount();
        if (!ShowFrame(m_playbackDecoders, step.frame) && m_core.m_movie.GetFrameCount() < before)
            m_scheduler.RemoveFrame(step.frame);
        else
            m_scheduler.Shown(step.frame, Now());
    }
    m_core.m_evPlaybackRun.Reset();
    m_core.Frame().SetMovieState(true, true);
    if (m_core.m_movie.GetFrameCount() > 0)
        m_core.Frame().SetImageState(true, -1);
}
