/*
 * Downloads one camera's images for a time span from a recording unit and appends them to the
 * shared movie. The entry points first fill the kept request, its end time and the camera code;
 * DownloadHistory then reads these, so they must be set before it runs. It works in passes:
 * RequestImageList gets a list and the file that holds its images, ReceiveFile streams that file
 * into m_bufLive and cuts it into frames, and a restart time in the list asks for one more pass.
 * Previews, status texts and the stop check run alongside, and a broken or overfull download ends
 * in ReportFailure with the frames kept so far.
 */
#include "viewcore/workers/MainViewHistory.h"

#include "platform/AppLog.h"
#include "platform/Tick.h"
#include "protocol/RegisterSettings.h"
#include "protocol/AccessControlSettings.h"
#include "protocol/UnitDirectory.h"
#include "site/records/IndividualAccContData.h"
#include "site/records/IndividualRegData.h"
#include "site/model/SystemData.h"
#include "viewcore/movie/HistoryChunkCutter.h"
#include "viewcore/workers/HistoryStatusPacer.h"
#include "viewcore/image/LiveImageFile.h"
#include "viewcore/workers/AutoTest.h"
#include "viewcore/workers/FrameStatusLine.h"
#include "viewcore/workers/MainViewFrame.h"
#include "viewcore/workers/MainViewMessages.h"
#include "viewcore/workers/MainViewMovie.h"
#include "viewcore/workers/MainViewPicture.h"
#include "viewcore/workers/MainViewPoster.h"
#include "viewcore/workers/MainViewSite.h"
#include "viewcore/workers/WorkerSlot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// CDateTime counts in days when a number is added, so 1/1440 of a day is one minute.
constexpr double kMinuteDays = 1.0 / 1440.0;
// Highest register and access controller numbers LoadTransactions tries on a unit; both count from
// 1.
constexpr int kRegisters = 24;
constexpr int kControllers = 6;
// Longest wait for the unit's next block, so that Stop is seen soon.
constexpr uint32_t kBlockWait = 10;

std::string FrameOf(int f, int total, const char* more)
{
    char text[64];
    // At most 63 characters fit. The longest suffix, kPartialFull, has 40 and the fixed words 10,
    // which leaves 13 digits for the two numbers; anything longer is cut, not written past the
    // end.
    std::snprintf(text, sizeof text, "Frame %d of %d%s", f, total, more);
    return text;
}

// The transaction overlaps the interval: it holds the start, lies inside,
// or holds the end.
bool Overlaps(const CDateTime& s, const CDateTime& e, const CDateTime& start, const CDateTime& end)
{
    // With an interval of 10:00 to 10:05, a transaction from 09:58 to 10:00 is out, because the
    // start must lie before its end, while one from 10:05 to 10:07 is in, because it holds the
    // end.
    return (s <= start && start < e) || (start < s && e <= end) || (s <= end && end < e);
}

} // namespace

// The parts are kept as references, so they must outlive this object. The AVI export is not kept
// here; it goes straight to the playback, which also gets both worker slots.
CMainViewHistory::CMainViewHistory(CWorkerSlot& worker, CWorkerSlot& playbackWorker, CManualResetEvent& fileRun,
                                   CMainViewSite& site, IMainViewFrame& frame, CMainViewPicture& picture,
                                   CMainViewMovie& movie, CFrameStatusLine& status, const CMainViewPoster& poster,
                                   CAVIExport& avi, const CAutoTest& autoTest, AutoTestImageDone autoTestImageDone)
    : m_worker(worker)
    , m_fileRun(fileRun)
    , m_site(site)
    , m_frame(frame)
    , m_picture(picture)
    , m_movie(movie)
    , m_status(status)
    , m_poster(poster)
    , m_autoTest(autoTest)
    , m_autoTestImageDone(std::move(autoTestImageDone))
    , m_playback(playbackWorker, worker, frame, picture, movie, status, poster, avi)
{
    // Until a request comes, the kept one is the minute that starts now. The end is held twice:
    // m_request.End as the form has it, m_timeRequestEnd as the download uses it.
    m_request.Start = CDateTime::GetCurrentTime();
    m_request.End = m_request.Start + kMinuteDays;
    m_timeRequestEnd = m_request.End;
    // The default source asks the site for its system at each call instead of keeping a pointer.
    // It gives null while there is no system, and the download checks for that.
    m_processors = [this](int unit) -> CCommandProcessor* {
        CSystemData* system = m_site.System();
        return system ? system->GetCommandProcessor(unit) : nullptr;
    };
}

// ---- requests ---------------------------------------------------------------------

bool CMainViewHistory::StartRequest(const SHistoryRequest& request)
{
    // One movie, one worker: a second request waits for the first to end.
    if (m_worker.IsRunning() || m_worker.Exists() || !m_site.MayViewImages())
        return false;
    // Set after the checks above, so that a refused request leaves the kept one alone, and before
    // Start, because the worker reads these fields without a lock.
    m_request = request;
    // A step of 0 or less becomes 1; the step later serves as a divisor.
    m_request.EveryXth = std::max(1, m_request.EveryXth);
    m_bPrefillRequest = true;
    m_nCameraCode = RequestCameraCode(m_request);
    m_timeRequestEnd = RequestEnd(m_request);
    // The alternate caption of an earlier save would otherwise be passed along with each frame of
    // this download.
    m_saSaveCameras.clear();
    m_strSaveAltCaption.clear();
    return m_worker.Start([this] { HistoryThreadProc(); });
}

bool CMainViewHistory::ApplyCommandLineStart(const std::string& start, const std::string& camera)
{
    // Without a valid time nothing is touched. With a valid time but an unknown camera, the start
    // alone changes and the form is still pre-filled.
    const std::optional<CDateTime> time = ParseCommandLineStart(start);
    if (!time)
        return false;
    m_request.Start = *time;
    int unit = 0, card = 0, channel = 0, number = 0;
    CSystemData* system = m_site.System();
    if (system && system->FindCamera(camera, unit, card, channel, number)) {
        // A start of 10:00:00 gives an end of 10:01:00, the same minute that DurationMs states as
        // 60000. m_timeRequestEnd is not set here; StartRequest derives it from the request.
        m_request.bTimeTrack = true;
        m_request.bEndTime = true;
        m_request.End = *time + kMinuteDays;
        m_request.DurationMs = 60000;
        m_request.FrequencyMs = 1000;
        m_request.bFrequency = false;
        m_request.TrackData = 0;
        m_request.TrackKind = 1;
        m_request.Unit = unit;
        m_request.Card = card;
        m_request.Channel = channel;
        m_request.Camera = number;
        m_nCameraCode = RequestCameraCode(m_request);
    }
    m_bPrefillRequest = true;
    return true;
}

// Takes the end as given, where StartRequest would derive it with RequestEnd.
void CMainViewHistory::KeepRequest(const SHistoryRequest& request, const CDateTime& end)
{
    m_request = request;
    m_timeRequestEnd = end;
}

void CMainViewHistory::Prefill(const SHistoryRequest& request)
{
    m_request = request;
    m_bPrefillRequest = true;
}

void CMainViewHistory::ClearSaveChoices()
{
    m_saSaveCameras.clear();
    m_strSaveAltCaption.clear();
    m_nSaveEveryXth = 1;
}

// Sets what the cameras of a save have in common. Unit, card, channel and camera stay as they
// were, since DownloadTarget fills them in for each target.
void CMainViewHistory::BeginSave(const SSaveHistoryRequest& request)
{
    m_request.bTimeTrack = request.bTimeTrack;
    m_request.Start = request.Start;
    m_request.bEndTime = true;
    m_request.End = request.End;
    m_request.FrequencyMs = request.FrequencyMs;
    m_request.bFrequency = request.bFrequency;
    m_request.TrackData = 0;
    m_request.TrackKind = request.TrackKind;
    m_timeRequestEnd = request.End;
    // Goes to the save's own step, not to m_request.EveryXth: DownloadHistory reads this one when
    // report is false.
    m_nSaveEveryXth = request.EveryXth;
    m_saSaveCameras = request.Cameras;
    m_strSaveAltCaption = request.AltCaption;
}

// Needed because each DownloadTarget overwrites the start and the download's end with its own part
// of the span. m_request.End is not changed there, so it needs no restoring.
void CMainViewHistory::RestoreSaveSpan(const CDateTime& start, const CDateTime& end)
{
    m_request.Start = start;
    m_timeRequestEnd = end;
}

// Runs the whole download on the calling thread and returns its counts. The camera code comes
// ready with the target and is not worked out from card, channel and camera here.
SHistoryDownloadResult CMainViewHistory::DownloadTarget(const SDownloadTarget& target)
{
    m_request.Unit = target.Unit;
    m_request.Card = target.Card;
    m_request.Channel = target.Channel;
    m_request.Camera = target.Camera;
    m_request.Start = target.Start;
    m_timeRequestEnd = target.End;
    m_nCameraCode = target.CameraCode;
    m_nSaveEveryXth = target.EveryXth;
    return DownloadHistory(false);
}

bool CMainViewHistory::DecodeHistoryImage(SMWHeader& header, const uint8_t* chunk, int length)
{
    // A chunk that does not decode is not delivered, so the picture keeps what it had. This
    // decoder is separate from the worker's, which may be busy with a download at the same time.
    return m_interfaceDecoder.Decode(chunk, length, m_frame.Interlace(), header) &&
           m_picture.DeliverMovieFrame(m_interfaceDecoder.Frame());
}

// ---- the worker ---------------------------------------------------------------------

void CMainViewHistory::HistoryThreadProc()
{
    // Reporting also selects the request's own preview step. The result is dropped, as the
    // operator has been told through the status text and the boxes.
    DownloadHistory(true);
}

// Leaves the kept start and end alone, since this image is asked for by the auto test's time and
// not by a span.
SHistoryDownloadResult CMainViewHistory::DownloadAutoTestImage(int unit, int card, int channel, int camera)
{
    m_request.Unit = unit;
    m_request.Card = card;
    m_request.Channel = channel;
    m_request.Camera = camera;
    m_nCameraCode = RequestCameraCode(m_request);
    // A save-history request's caption is not this image's.
    m_strSaveAltCaption.clear();
    return DownloadHistory(false, true);
}

void CMainViewHistory::ShowBox(const std::string& text, const std::string& caption)
{
    if (m_messageBox)
        m_messageBox(text, caption);
}

SHistoryDownloadResult CMainViewHistory::DownloadHistory(bool report, bool autoTestImage)
{
    // May be null; RequestImageList then returns false and the pass ends without a list.
    CCommandProcessor* processor = m_processors ? m_processors(m_request.Unit) : nullptr;
    CMainViewMovie& movie = m_movie;
    CMainViewPicture& picture = m_picture;
    CManualResetEvent& run = m_worker.RunEvent();
    CManualResetEvent& fileRun = m_fileRun;
    movie.Clear();
    m_frame.SetMovieState(false, false);
    m_poster.PostUpdateButtons();

    // Every step-th frame is decoded and shown, the others are stored undecoded. The step comes
    // from the request for an operator's download and from the save choices otherwise.
    const int step = std::max(1, report ? m_request.EveryXth : m_nSaveEveryXth);
    picture.BeginShowing();
    picture.MarkLayoutChanged();
    if (CSystemData* system = m_site.System())
        system->SetTransmitSize(picture.TransmitLevel());
    // Both run on across the passes: lists of 100 and then 50 images make the first frame of the
    // second pass "Frame 101 of 150".
    int f = 0;
    uint32_t total = 0;
    CDateTime restart;
    // An invalid restart time marks the first pass, which begins at the request's own start.
    restart.SetStatus(CDateTime::invalid);
    int restartMilliseconds = -1;
    bool last = false;
    bool passed = false;
    bool failed = false;
    std::string reason; // the unit's part in a failure, when the client knows it
    std::string lost;   // why the movie took no more frames
    CDateTime previousShown;
    bool havePreviousShown = false;
    m_frame.SetImageState(true, -1);

    do {
        if (!autoTestImage) {
            // Loaded ahead of the images, because ShowPreview takes each preview's text lines from
            // the movie.
            LoadTransactions(0);
            LoadTransactions(1);
        }
        CCommandProcessor::SHistoryFile file;
        uint32_t announced = 0;
        const bool listed =
            RequestImageList(processor, restart, restartMilliseconds, last, file, announced, autoTestImage);
        // Progress without a list on the first pass counts as a timeout. On a later pass a missing
        // list is a failure, because the movie is already partly there. A stop is neither.
        if (!listed || file.imageCount < 1) {
            // A list the unit was asked for and never gave is a failure, not
            // an interval without images: only a unit without the command
            // (version 0) has none to give.
            failed = !listed && !autoTestImage && run.IsSet() && (passed || announced == 0) && processor &&
                     processor->GetCommandVersion(0x7A) != 0;
            if (failed) {
                reason = processor->LastExchangeError();
                break;
            }
            // An empty list after a good pass is a normal end: the frames so far are the result.
            if (passed) {
                m_status.Set(FrameOf(f, movie.FrameCount(), ""));
            } else if (!run.IsSet()) {
                m_status.Set(HistoryTexts::kStopped);
            } else if (autoTestImage) {
                // The auto test runs unattended: its log says what is missing.
            } else if (!listed && announced > 0) {
                m_status.Set(HistoryTexts::kTimeout);
                // Shown whatever report says, unlike the box for no images.
                ShowBox(HistoryTexts::kTimeoutText, HistoryTexts::kTimeout);
            } else {
                m_status.Set(HistoryTexts::kNoImages);
                if (report)
                    ShowBox(HistoryTexts::kNoImagesText, HistoryTexts::kNoImages);
            }
            break;
        }
        passed = true;
        total += file.imageCount;
        // Emptied, its block kept: every pass fills it again.
        if (m_semDownload.Lock(kDownloadLockWait)) {
            m_bufLive.Clear();
            m_semDownload.Unlock();
        }
        fileRun.Set();
        // A scan-only save, or a unit below version 2 of this command, transfers nothing in the
        // pass, but total still grows, so the result carries the number of images announced.
        const bool streamed = processor && processor->GetCommandVersion(0x41) >= 2;
        // The announced size and the download limit bound the download.
        if (!SaveScanOnly() && streamed) {
            // The movie's storage for the first pass's frames, as announced
            // but within what a download may be.
            if (movie.FrameCount() == 0)
                movie.Reserve(static_cast<int64_t>(std::min<uint64_t>(file.fileSize, processor->DownloadLimit())),
                              static_cast<int>(std::min<uint32_t>(file.imageCount, 1u << 20)));
            // ReceiveFile is not entered when the transfer could not be started.
            failed = !processor->StartGetFile(file.fileName, m_bufLive, file.fileSize, false) ||
                     !ReceiveFile(*processor, step, f, total, last, previousShown, havePreviousShown, lost);
            if (failed)
                reason = processor->LastStreamError();
            // The frames held back go into the file now, so that the count
            // shown is that of the frames kept.
            if (lost.empty() && !movie.Flush(&lost) && lost.empty())
                lost = "the movie's last frames could not be written";
            // A failed flush can leave fewer frames than were counted, and f is used below as the
            // current frame's number.
            f = std::min(f, movie.FrameCount());
        }
        if (!run.IsSet())
            last = true;
        // No further pass after a failure: the unit or the link is gone, or
        // the movie holds no more. Frames that were not kept are lost also
        // when a stop came meanwhile.
        failed = (failed && run.IsSet()) || !lost.empty();
        // A full movie outranks the unit's stream error as the reason, because ReportFailure words
        // the two cases differently.
        if (!lost.empty())
            reason = lost;
        if (failed)
            last = true;
        fileRun.Reset();
        m_status.Set(FrameOf(f, movie.FrameCount(), last ? "" : "..."));
        // The last previewed frame stays on screen; a pass without frames
        // has nothing to show.
        movie.SetCurrentFrame(f);
    } while (!last);

    // Reached both from a missing list, which left the loop, and from a stream that broke during a
    // pass.
    if (failed)
        ReportFailure(report, total, reason, !lost.empty());
    const int frames = movie.FrameCount();
    if (frames > 1)
        m_frame.SetMovieState(true, true);
    if (frames > 0)
        m_frame.SetImageState(true, -1);
    // Called also when the fetch failed or found nothing, so the call itself is no proof that an
    // image is in the movie.
    if (autoTestImage && m_autoTestImageDone)
        m_autoTestImageDone(m_request.Unit, m_request.Card, m_request.Channel, m_request.Camera);
    return {failed, movie.FrameCount(), total};
}

// Builds two wordings at once: what for the log, text for the box. With 40 of 100 images received,
// the log says "failed after 40 of 100 images" and the status line "Frame 40 of 100 (partial: the
// download failed)".
void CMainViewHistory::ReportFailure(bool report, uint32_t announced, const std::string& reason, bool full)
{
    const int frames = m_movie.FrameCount();
    const std::string unit = IUnitDirectory::DescribeUnit(m_request.Unit);
    std::string what; // how far it got, as the log tells it after the unit
    std::string text = "The history download from " + unit;
    if (full) {
        // The unit sent them; this machine had no room for them.
        what = "stopped after " + std::to_string(frames) + " of " + std::to_string(announced) + " images: " + reason;
        text += " " + what + ".";
        if (frames > 0)
            text += " The " + std::to_string(frames) + " images kept can be viewed: the movie is partial.";
    } else if (frames > 0) {
        CDateTime time;
        int milliseconds = 0;
        // Frames are numbered from 1, so the count is also the number of the last one.
        m_movie.FrameTime(frames, time, milliseconds);
        what = "failed after " + std::to_string(frames) + " of " + std::to_string(announced) + " images";
        text += " " + what + " (the last of " + time.Format("%d/%m/%Y %H:%M:%S") +
                "). The images that arrived can be viewed: the movie is partial.";
    } else {
        what = "failed before any image arrived";
        text += " " + what + ".";
    }
    // For a full movie the reason is already part of what.
    if (!full && !reason.empty()) {
        text += " " + reason;
        what += ". " + reason;
    }
    m_status.Set(frames > 0 ? FrameOf(frames, static_cast<int>(announced),
                                      full ? HistoryTexts::kPartialFull : HistoryTexts::kPartial)
                            : HistoryTexts::kFailed);
    // Logged even without report, so that failures of saves and of the auto test leave a trace.
    WriteAppLog(unit, "the history download " + what);
    if (report)
        ShowBox(text, HistoryTexts::kFailed);
}

// Fills file with the next list's images and sets last when no further pass is due. The return
// value says whether the unit gave a list; announced says whether it had at least begun to answer.
bool CMainViewHistory::RequestImageList(CCommandProcessor* processor, CDateTime& restart, int& restartMilliseconds,
                                        bool& last, CCommandProcessor::SHistoryFile& file, uint32_t& announced,
                                        bool autoTestImage)
{
    file.Clear();
    announced = 0;
    m_status.Set(HistoryTexts::kRequesting);
    const auto progress = [&](const std::string& text) {
        m_status.Set(text);
        // One sign of progress is enough to make this nonzero, by which DownloadHistory tells a
        // timeout from a unit that gave no answer.
        announced = std::max<uint32_t>(announced, 1);
    };
    if (autoTestImage) {
        // The one image at the auto test's time; there is never a next pass.
        last = true;
        if (!processor || processor->GetCommandVersion(0x7B) <= 0)
            return false;
        const bool ok =
            processor->GetHistoryImage(m_request.Card, m_request.Channel, m_request.Camera, m_autoTest.ImageTime(), 0,
                                       file, &m_worker.RunEvent(), progress, HistoryTexts::kProgressFormat);
        if (ok)
            announced = std::max(announced, file.imageCount);
        return ok;
    }
    if (!processor || processor->GetCommandVersion(0x7A) <= 0)
        return false;
    // Later passes begin where the previous list broke off, while the end stays the same, so each
    // pass asks for the rest of the span.
    CDateTime start = m_request.Start;
    int startMilliseconds = 0;
    if (restart.IsValid() && restartMilliseconds >= 0)
        RestartStart(restart, restartMilliseconds, start, startMilliseconds);
    const int interval = RequestInterval(m_request);
    const bool ok = processor->GetHistoryImageList(
        m_request.Card, m_request.Channel, m_request.Camera, start, startMilliseconds, m_timeRequestEnd, 0,
        static_cast<uint32_t>(interval), file, &m_worker.RunEvent(), progress, HistoryTexts::kProgressFormat);
    if (ok) {
        announced = std::max(announced, file.imageCount);
        restart = file.restartTime;
        restartMilliseconds = file.restartMilliseconds;
        // Both parts must be usable for another pass. Milliseconds of 0 are a proper restart; a
        // negative value or an invalid time ends the passes.
        last = !file.restartTime.IsValid() || file.restartMilliseconds < 0;
        // Moved out, so file no longer holds its texts afterwards; the caller needs just its name,
        // size and image count.
        m_movie.SetTexts(std::move(file.texts));
    }
    return ok;
}

// Collects the transactions that belong to the requested camera and overlap its span; list 0 is
// the registers, list 1 the access controllers.
void CMainViewHistory::LoadTransactions(int list)
{
    CSystemData* system = m_site.System();
    CTransactionList kept;
    if (system) {
        const int count = list == 0 ? kRegisters : kControllers;
        // A stop is looked for before each device, and what was gathered until then is still
        // handed over.
        for (int n = 1; n <= count && m_worker.RunEvent().IsSet(); ++n) {
            std::shared_ptr<CTransactionRecord> record;
            int camera = -1;
            if (list == 0 && system->IsRegisterEnabled(m_request.Unit, n)) {
                auto reg = system->GetRegister(m_request.Unit, n);
                if (reg) {
                    SRegisterSettings settings;
                    reg->GetSettings(settings);
                    camera = static_cast<int>(settings.camera);
                    record = reg;
                }
            } else if (list == 1 && system->IsAccessControllerEnabled(m_request.Unit, n)) {
                auto controller = system->GetAccessController(m_request.Unit, n);
                if (controller) {
                    SAccessControlSettings settings;
                    controller->GetSettings(settings);
                    camera = settings.camera;
                    record = controller;
                }
            }
            // Devices are matched by camera code: card 1, channel 2, camera 3 is 123. A device set
            // to another camera is skipped before its days are read.
            if (!record || camera != m_nCameraCode)
                continue;
            for (int day = 0; day < record->GetDayCount(); ++day) {
                const int times = record->GetDayTimeCount(day, nullptr);
                for (int i = 0; i < times; ++i) {
                    SRegisterTransaction entry;
                    if (!record->GetTransactionTimes(day, i, entry.start, entry.end) ||
                        !Overlaps(entry.start, entry.end, m_request.Start, m_timeRequestEnd))
                        continue;
                    m_status.Set(list == 0 ? HistoryTexts::kRegisterTransactions : HistoryTexts::kAccessTransactions);
                    // The texts are requested just for transactions that overlap, and one whose
                    // texts cannot be had is left out.
                    if (record->ReqTransData(entry.start, entry.texts))
                        kept.push_back(std::move(entry));
                }
            }
        }
    }
    // Replaces the list even when nothing was found or there is no system, so the movie does not
    // keep that of an earlier pass.
    m_movie.SetTransactionList(static_cast<size_t>(list), std::move(kept));
}

// Each turn of the loop takes in at most one block and cuts at most one chunk, so receiving and
// storing advance together instead of waiting for the whole file.
bool CMainViewHistory::ReceiveFile(CCommandProcessor& processor, int step, int& f, uint32_t total, bool last,
                                   CDateTime& previousShown, bool& havePreviousShown, std::string& lost)
{
    CMainViewMovie& movie = m_movie;
    const CManualResetEvent& run = m_worker.RunEvent();
    const bool interlace = m_frame.Interlace();
    CHistoryChunkCutter cutter;
    CHistoryStatusPacer pacer(GetTickCount());
    std::string pending; // a status text held back by the pacer
    // Points into the member string, which must therefore not change while the loop runs.
    const char* caption = m_strSaveAltCaption.empty() ? nullptr : m_strSaveAltCaption.c_str();
    bool streaming = true;
    bool broken = false;
    while (run.IsSet()) {
        // Gives up after a second and tries again, so that a stop is noticed even while the lock
        // is held elsewhere.
        if (!m_semDownload.Lock(kDownloadLockWait))
            continue;
        if (streaming) {
            bool done = false;
            // A failed block ends the stream too; the whole chunks before it
            // are still taken.
            broken = !processor.ReceiveFileBlock(m_bufLive, done, false, false);
            // Once streaming is off, no later block overwrites broken, so a failed last block
            // still decides the return value after the remaining chunks are stored.
            if (done) {
                streaming = false;
                cutter.SetTransferDone();
            }
        }
        // Every chunk that is whole goes into the movie straight from the
        // receive buffer; only this worker appends to it. A previewed chunk
        // that does not decode is left out; one that the movie's files do
        // not take ends the download.
        const CHistoryChunkCutter::EStep found = cutter.Next(m_bufLive.Data(), m_bufLive.Length());
        bool preview = false;
        bool added = false;
        SMWHeader header;
        if (found == CHistoryChunkCutter::EStep::Chunk && run.IsSet()) {
            // Points into the receive buffer, so the chunk is decoded and stored before the lock
            // is released.
            const uint8_t* chunk = m_bufLive.Data() + cutter.Position();
            const int length = static_cast<int>(cutter.ChunkLength());
            header = cutter.Header();
            // With a step of 5, previews fall on f = 0, 5 and 10, the 1st, 6th and 11th frames. A
            // previewed chunk that does not decode leaves f unchanged, so the next chunk is
            // previewed in its place.
            preview = f % step == 0;
            added = (!preview || m_downloadDecoder.Decode(chunk, length, interlace, header)) &&
                    movie.AddImage(chunk, length, caption, &lost);
            // Moves on whether or not the chunk was added; otherwise the same undecodable chunk
            // would come up again.
            cutter.Advance();
        }
        // Released before the waiting, the display and the pause below, none of which needs the
        // buffer.
        m_semDownload.Unlock();
        if (found == CHistoryChunkCutter::EStep::Bad || !lost.empty()) {
            broken = true;
            break;
        }
        // After the transfer's end this means that the file is used up, which is the normal way
        // out of the loop.
        if (found == CHistoryChunkCutter::EStep::NeedMore) {
            if (!streaming)
                break;
            // Nothing whole is left: wait for the unit's next block.
            processor.WaitForFileBlock(kBlockWait);
            continue;
        }
        if (!added)
            continue;

        // Taken from the movie rather than counted up, so the number shown is that of the frames
        // it holds.
        f = movie.FrameCount();
        if (preview)
            ShowPreview(header, previousShown, havePreviousShown, f);
        std::string text;
        if (total < 1) {
            char frame[32];
            std::snprintf(frame, sizeof frame, "Frame %d", f);
            text = frame;
        } else {
            text = FrameOf(f, static_cast<int>(total), last ? "" : "...");
        }
        // A preview's count is shown with it; the others a few times a second.
        if (preview || pacer.Due(GetTickCount())) {
            m_status.Set(text);
            pending.clear();
        } else {
            pending = std::move(text);
        }
        if (preview && m_previewPause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_previewPause));
    }
    // A full movie may have given back frames it had taken.
    f = std::min(f, movie.FrameCount());
    // Without this the line would stop at the last count the pacer let through. When the movie is
    // full, ReportFailure sets the text instead.
    if (!pending.empty() && lost.empty())
        m_status.Set(pending);
    // Still streaming here means that the loop was left early, by a stop, a bad chunk or a full
    // movie, and the stream has to be ended. The outcome is already settled, so this call's result
    // is not used.
    if (streaming) {
        bool done = false;
        processor.ReceiveFileBlock(m_bufLive, done, true, false);
    }
    return !broken;
}

// Relies on ReceiveFile having just decoded this frame: the picture is taken from the download
// decoder and not read back from the movie.
void CMainViewHistory::ShowPreview(const SMWHeader& header, CDateTime& previousShown, bool& havePreviousShown,
                                   int frame)
{
    const CDateTime time = HeaderTime(header);
    // The first preview has no predecessor and passes null. The previous time must still be the
    // old one here, so it is updated after this call; it also carries over from pass to pass.
    const CMainViewMovie::SFrameText text = m_movie.FrameText(time, havePreviousShown ? &previousShown : nullptr);
    SPictureFrame& shown = m_downloadDecoder.Frame();
    shown.first.SetTextLines(text.lines);
    shown.first.ShowTextLines = text.show;
    previousShown = time;
    havePreviousShown = true;
    m_movie.SetCurrentFrame(frame);
    // A picture not taken in time is not shown; the frame stays in the movie.
    if (m_picture.DeliverMovieFrame(shown))
        m_poster.Send(DisplayImageMessage(), kDisplayHistoryPreview);
}
