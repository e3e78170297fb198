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
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewMessages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr double kMinuteDays = 1.0 / 1440.0;
constexpr int kRegisters = 24;
constexpr int kControllers = 6;
// Longest wait for the unit's next block, so that Stop is seen soon.
constexpr uint32_t kBlockWait = 10;

std::string FrameOf(int f, int total, const char* more)
{
    char text[64];
    std::snprintf(text, sizeof text, "Frame %d of %d%s", f, total, more);
    return text;
}

// The transaction overlaps the interval: it holds the start, lies inside,
// or holds the end.
bool Overlaps(const CDateTime& s, const CDateTime& e, const CDateTime& start, const CDateTime& end)
{
    return (s <= start && start < e) || (start < s && e <= end) || (s <= end && end < e);
}

} // namespace

CMainViewHistory::CMainViewHistory(CMainViewCore& core)
    : m_core(core)
{
    m_request.Start = CDateTime::GetCurrentTime();
    m_request.End = m_request.Start + kMinuteDays;
    m_timeRequestEnd = m_request.End;
    m_processors = [this](int unit) -> CCommandProcessor* {
        CSystemData* system = m_core.System();
        return system ? system->GetCommandProcessor(unit) : nullptr;
    };
}

// ---- requests ---------------------------------------------------------------------

bool CMainViewHistory::StartRequest(const SHistoryRequest& request)
{
    // One movie, one worker: a second request waits for the first to end.
    if (m_core.IsWorkerRunning(EViewWorker::History) || m_core.WorkerExists(EViewWorker::History) ||
        !m_core.MayViewImages())
        return false;
    m_request = request;
    m_request.EveryXth = std::max(1, m_request.EveryXth);
    m_bPrefillRequest = true;
    m_nCameraCode = RequestCameraCode(m_request);
    m_timeRequestEnd = RequestEnd(m_request);
    m_saSaveCameras.clear();
    m_strSaveAltCaption.clear();
    return m_core.StartWorker(EViewWorker::History, [this](CMainViewCore&) { HistoryThreadProc(); });
}

bool CMainViewHistory::ApplyCommandLineStart(const std::string& start, const std::string& camera)
{
    const std::optional<CDateTime> time = ParseCommandLineStart(start);
    if (!time)
        return false;
    m_request.Start = *time;
    int unit = 0, card = 0, channel = 0, number = 0;
    CSystemData* system = m_core.System();
    if (system && system->FindCamera(camera, unit, card, channel, number)) {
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

bool CMainViewHistory::DecodeHistoryImage(SMWHeader& header, const uint8_t* chunk, int length)
{
    return m_interfaceDecoder.Decode(chunk, length, m_core.Frame().Interlace(), header) &&
           m_core.Picture().DeliverMovieFrame(m_interfaceDecoder.Frame());
}

// ---- the worker ---------------------------------------------------------------------

void CMainViewHistory::HistoryThreadProc()
{
    DownloadHistory(true);
}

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
    CCommandProcessor* processor = m_processors ? m_processors(m_request.Unit) : nullptr;
    CMainViewMovie& movie = m_core.Movie();
    CMainViewPicture& picture = m_core.Picture();
    CManualResetEvent& run = m_core.RunEvent(EViewWorker::History);
    CManualResetEvent& fileRun = m_core.RunEvent(EViewWorker::File);
    movie.Clear();
    m_core.Frame().SetMovieState(false, false);
    m_core.PostUpdateButtons();

    const int step = std::max(1, report ? m_request.EveryXth : m_nSaveEveryXth);
    picture.BeginShowing();
    picture.MarkLayoutChanged();
    if (CSystemData* system = m_core.System())
        system->SetTransmitSize(picture.TransmitLevel());
    int f = 0;
    uint32_t total = 0;
    CDateTime restart;
    restart.SetStatus(CDateTime::invalid);
    int restartMilliseconds = -1;
    bool last = false;
    bool passed = false;
    bool failed = false;
    std::string reason; // the unit's part in a failure, when the client knows it
    CDateTime previousShown;
    bool havePreviousShown = false;
    m_core.Frame().SetImageState(true, -1);

    do {
        if (!autoTestImage) {
            LoadTransactions(0);
            LoadTransactions(1);
        }
        CCommandProcessor::SHistoryFile file;
        uint32_t announced = 0;
        const bool listed =
            RequestImageList(processor, restart, restartMilliseconds, last, file, announced, autoTestImage);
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
            if (passed) {
                m_core.SetFrameStatusText(FrameOf(f, movie.FrameCount(), ""));
            } else if (!run.IsSet()) {
                m_core.SetFrameStatusText(HistoryTexts::kStopped);
            } else if (autoTestImage) {
                // The auto test runs unattended: its log says what is missing.
            } else if (!listed && announced > 0) {
                m_core.SetFrameStatusText(HistoryTexts::kTimeout);
                ShowBox(HistoryTexts::kTimeoutText, HistoryTexts::kTimeout);
            } else {
                m_core.SetFrameStatusText(HistoryTexts::kNoImages);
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
        const bool streamed = processor && processor->GetCommandVersion(0x41) >= 2;
        // The announced size and the download limit bound the download.
        if (!m_core.SaveScanOnly() && streamed) {
            // The movie's storage for the first pass's frames, as announced
            // but within what a download may be.
            if (movie.FrameCount() == 0)
                movie.Reserve(static_cast<int64_t>(std::min<uint64_t>(file.fileSize, processor->DownloadLimit())),
                              static_cast<int>(std::min<uint32_t>(file.imageCount, 1u << 20)));
            failed = !processor->StartGetFile(file.fileName, m_bufLive, file.fileSize, false) ||
                     !ReceiveFile(*processor, step, f, total, last, previousShown, havePreviousShown);
            if (failed)
                reason = processor->LastStreamError();
        }
        if (!run.IsSet())
            last = true;
        // No further pass after a failure: the unit or the link is gone.
        failed = failed && run.IsSet();
        if (failed)
            last = true;
        fileRun.Reset();
        m_core.SetFrameStatusText(FrameOf(f, movie.FrameCount(), last ? "" : "..."));
        // The last previewed frame stays on screen; a pass without frames
        // has nothing to show.
        movie.SetCurrentFrame(f);
    } while (!last);

    if (failed)
        ReportFailure(report, total, reason);
    const int frames = movie.FrameCount();
    if (frames > 1)
        m_core.Frame().SetMovieState(true, true);
    if (frames > 0)
        m_core.Frame().SetImageState(true, -1);
    if (autoTestImage)
        m_core.SaveAutoTestImage(m_request.Unit, m_request.Card, m_request.Channel, m_request.Camera);
    return {failed, movie.FrameCount(), total};
}

void CMainViewHistory::ReportFailure(bool report, uint32_t announced, const std::string& reason)
{
    const int frames = m_core.Movie().FrameCount();
    std::string text = "The history download from " + IUnitDirectory::DescribeUnit(m_request.Unit) + " failed ";
    if (frames > 0) {
        CDateTime time;
        int milliseconds = 0;
        m_core.Movie().FrameTime(frames, time, milliseconds);
        m_core.SetFrameStatusText(FrameOf(frames, static_cast<int>(announced), HistoryTexts::kPartial));
        text += "after " + std::to_string(frames) + " of " + std::to_string(announced) + " images (the last of " +
                time.Format("%d/%m/%Y %H:%M:%S") + "). The images that arrived can be viewed: the movie is partial.";
    } else {
        m_core.SetFrameStatusText(HistoryTexts::kFailed);
        text += "before any image arrived.";
    }
    if (!reason.empty())
        text += " " + reason;
    WriteAppLog(text);
    if (report)
        ShowBox(text, HistoryTexts::kFailed);
}

bool CMainViewHistory::RequestImageList(CCommandProcessor* processor, CDateTime& restart, int& restartMilliseconds,
                                        bool& last, CCommandProcessor::SHistoryFile& file, uint32_t& announced,
                                        bool autoTestImage)
{
    file.Clear();
    announced = 0;
    m_core.SetFrameStatusText(HistoryTexts::kRequesting);
    const auto progress = [&](const std::string& text) {
        m_core.SetFrameStatusText(text);
        announced = std::max<uint32_t>(announced, 1);
    };
    if (autoTestImage) {
        // The one image at the auto test's time; there is never a next pass.
        last = true;
        if (!processor || processor->GetCommandVersion(0x7B) <= 0)
            return false;
        const bool ok = processor->GetHistoryImage(
            m_request.Card, m_request.Channel, m_request.Camera, m_core.AutoTest().ImageTime(), 0, file,
            &m_core.RunEvent(EViewWorker::History), progress, HistoryTexts::kProgressFormat);
        if (ok)
            announced = std::max(announced, file.imageCount);
        return ok;
    }
    if (!processor || processor->GetCommandVersion(0x7A) <= 0)
        return false;
    CDateTime start = m_request.Start;
    int startMilliseconds = 0;
    if (restart.IsValid() && restartMilliseconds >= 0)
        RestartStart(restart, restartMilliseconds, start, startMilliseconds);
    const int interval = RequestInterval(m_request);
    const bool ok =
        processor->GetHistoryImageList(m_request.Card, m_request.Channel, m_request.Camera, start, startMilliseconds,
                                       m_timeRequestEnd, 0, static_cast<uint32_t>(interval), file,
                                       &m_core.RunEvent(EViewWorker::History), progress, HistoryTexts::kProgressFormat);
    if (ok) {
        announced = std::max(announced, file.imageCount);
        restart = file.restartTime;
        restartMilliseconds = file.restartMilliseconds;
        last = !file.restartTime.IsValid() || file.restartMilliseconds < 0;
        m_core.Movie().SetTexts(std::move(file.texts));
    }
    return ok;
}

void CMainViewHistory::LoadTransactions(int list)
{
    CSystemData* system = m_core.System();
    CTransactionList kept;
    if (system) {
        const int count = list == 0 ? kRegisters : kControllers;
        for (int n = 1; n <= count && m_core.RunEvent(EViewWorker::History).IsSet(); ++n) {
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
            if (!record || camera != m_nCameraCode)
                continue;
            for (int day = 0; day < record->GetDayCount(); ++day) {
                const int times = record->GetDayTimeCount(day, nullptr);
                for (int i = 0; i < times; ++i) {
                    SRegisterTransaction entry;
                    if (!record->GetTransactionTimes(day, i, entry.start, entry.end) ||
                        !Overlaps(entry.start, entry.end, m_request.Start, m_timeRequestEnd))
                        continue;
                    m_core.SetFrameStatusText(list == 0 ? HistoryTexts::kRegisterTransactions
                                                        : HistoryTexts::kAccessTransactions);
                    if (record->ReqTransData(entry.start, entry.texts))
                        kept.push_back(std::move(entry));
                }
            }
        }
    }
    m_core.Movie().SetTransactionList(static_cast<size_t>(list), std::move(kept));
}

bool CMainViewHistory::ReceiveFile(CCommandProcessor& processor, int step, int& f, uint32_t total, bool last,
                                   CDateTime& previousShown, bool& havePreviousShown)
{
    CMainViewMovie& movie = m_core.Movie();
    const CManualResetEvent& run = m_core.RunEvent(EViewWorker::History);
    const bool interlace = m_core.Frame().Interlace();
    CHistoryChunkCutter cutter;
    CHistoryStatusPacer pacer(GetTickCount());
    std::string pending; // a status text held back by the pacer
    const char* caption = m_strSaveAltCaption.empty() ? nullptr : m_strSaveAltCaption.c_str();
    bool streaming = true;
    bool broken = false;
    while (run.IsSet()) {
        if (!m_semDownload.Lock(kDownloadLockWait))
            continue;
        if (streaming) {
            bool done = false;
            // A failed block ends the stream too; the whole chunks before it
            // are still taken.
            broken = !processor.ReceiveFileBlock(m_bufLive, done, false, false);
            if (done) {
                streaming = false;
                cutter.SetTransferDone();
            }
        }
        // Every chunk that is whole goes into the movie straight from the
        // receive buffer; only this worker appends to it. A previewed chunk
        // that does not decode is left out.
        const CHistoryChunkCutter::EStep found = cutter.Next(m_bufLive.Data(), m_bufLive.Length());
        bool preview = false;
        bool added = false;
        SMWHeader header;
        if (found == CHistoryChunkCutter::EStep::Chunk && run.IsSet()) {
            const uint8_t* chunk = m_bufLive.Data() + cutter.Position();
            const int length = static_cast<int>(cutter.ChunkLength());
            header = cutter.Header();
            preview = f % step == 0;
            added = (!preview || m_downloadDecoder.Decode(chunk, length, interlace, header)) &&
                    movie.AddImage(chunk, length, caption);
            cutter.Advance();
        }
        m_semDownload.Unlock();
        if (found == CHistoryChunkCutter::EStep::Bad) {
            broken = true;
            break;
        }
        if (found == CHistoryChunkCutter::EStep::NeedMore) {
            if (!streaming)
                break;
            // Nothing whole is left: wait for the unit's next block.
            processor.WaitForFileBlock(kBlockWait);
            continue;
        }
        if (!added)
            continue;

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
            m_core.SetFrameStatusText(text);
            pending.clear();
        } else {
            pending = std::move(text);
        }
        if (preview && m_previewPause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_previewPause));
    }
    if (!pending.empty())
        m_core.SetFrameStatusText(pending);
    if (streaming) {
        bool done = false;
        processor.ReceiveFileBlock(m_bufLive, done, true, false);
    }
    return !broken;
}

void CMainViewHistory::ShowPreview(const SMWHeader& header, CDateTime& previousShown, bool& havePreviousShown,
                                   int frame)
{
    const CDateTime time = HeaderTime(header);
    const CMainViewMovie::SFrameText text =
        m_core.Movie().FrameText(time, havePreviousShown ? &previousShown : nullptr);
    SPictureFrame& shown = m_downloadDecoder.Frame();
    shown.first.SetTextLines(text.lines);
    shown.first.ShowTextLines = text.show;
    previousShown = time;
    havePreviousShown = true;
    m_core.Movie().SetCurrentFrame(frame);
    // A picture not taken in time is not shown; the frame stays in the movie.
    if (m_core.Picture().DeliverMovieFrame(shown))
        m_core.SendToView(DisplayImageMessage(), kDisplayHistoryPreview);
}
