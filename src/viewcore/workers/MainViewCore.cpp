/*
 * Starts, stops and joins the view's worker threads and passes pictures, messages and settings
 * between the jobs, the main frame and the view's window. A start first reaps ended threads and
 * then fills the slot of that worker. A stop only resets a run event, and the worker leaves its
 * loop by itself. The waits handle the interface thread's messages, because a worker may be
 * blocked in SendToView until the view answers. Composing a picture calls back into this object,
 * which feeds the work image to the AVI and unattended exports. FirstUpdate comes after
 * construction, and StopAndJoinWorkers has to finish before the members go.
 */
#include "viewcore/workers/MainViewCore.h"

#include "framework/InterfaceThread.h"
#include "platform/MessagePump.h"
#include "platform/Tick.h"
#include "platform/Timeouts.h"
#include "protocol/ViewLayout.h"
#include "site/model/SystemData.h"
#include "viewcore/workers/KeepAlive.h"
#include "viewcore/workers/MainViewMessages.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr uint32_t kPumpStep = 10;

} // namespace

CDateTimeSpan TimeZoneBias(std::optional<long> utcOffsetSeconds)
{
    if (!utcOffsetSeconds)
        return CDateTimeSpan();
    // The sign is turned before the division, which drops part minutes towards zero. An offset of
    // 19800 seconds (UTC+5:30) gives -19800 / 60 = -330 minutes.
    return CDateTimeSpan(0, 0, static_cast<int>(-*utcOffsetSeconds / 60), 0);
}

std::optional<long> LocalUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // std::time reports failure as -1 and localtime_r as null; either way there is no offset, and
    // TimeZoneBias then yields a zero span.
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local))
        return std::nullopt;
    // tm_gmtoff counts seconds east of UTC and includes daylight saving time when it is in force
    // at that moment.
    return local.tm_gmtoff;
}

// The frame must not be null, since m_frame is bound to it at once. m_frameLink owns it and is
// declared before m_frame, and both come before the jobs that receive m_frame, so the reference is
// valid while they are built and destroyed.
CMainViewCore::CMainViewCore(QObject* window, std::unique_ptr<IMainViewFrame> frame)
    : m_frameLink(std::move(frame))
    , m_frame(*m_frameLink)
    , m_poster(window)
    , m_unattended(m_frame.ImageSaveOptions())
{
    // 0 (not given) restores the default quality of 75.
    ImagingImage::SetJpegQuality(m_unattended.Options().jpegQuality);
    // Read once here, so a change of zone or daylight saving during the view's life does not alter
    // the bias.
    m_spanLocalBias = TimeZoneBias(LocalUtcOffset());
    // The call goes through the virtual ChooseAVICodec when the export asks, so an override in a
    // derived view decides.
    m_aviExport.SetCodecChooser([this](const std::vector<SAVICodec>& codecs) { return ChooseAVICodec(codecs); });
    m_keepAlive = std::make_shared<CKeepAlive>(
        m_frame, [this] { PostToView(RegisterWindowMessage(kMainViewUpdateButtons), kButtonsUnitLost); });
}

CMainViewCore::~CMainViewCore()
{
    // Workers use the members, so they have to end in this body, before member destruction begins.
    // Overrides of a derived class are already out of reach here.
    StopAndJoinWorkers();
}

void CMainViewCore::FirstUpdate()
{
    RegisterMainViewMessages();
    m_site.Take();
    m_picture.MakeBlankCell();
    SetFrameStatusText(std::string());
    m_unattended.StartUploader(m_frame.FtpOptions());
    // The closing flag is tested here because the keep-alive is not one of the m_workers slots
    // that are given it.
    if (!m_closing.load())
        m_keepAlive->Start();
}

// ---- messages ----------------------------------------------------------------

bool CMainViewCore::PostToView(unsigned message, WPARAM wParam, LPARAM lParam) const
{
    return m_poster.Post(message, wParam, lParam);
}

// The calling worker waits for the view's answer, so the interface thread must keep handling
// messages whenever it waits for workers.
LRESULT CMainViewCore::SendToView(unsigned message, WPARAM wParam, LPARAM lParam) const
{
    return m_poster.Send(message, wParam, lParam);
}

void CMainViewCore::PostUpdateButtons() const
{
    m_poster.PostUpdateButtons();
}

// ---- workers --------------------------------------------------------------------

CManualResetEvent& CMainViewCore::RunEvent(EViewWorker kind)
{
    return Slot(kind).RunEvent();
}

bool CMainViewCore::StartLive(const SLiveStartOptions& options)
{
    ReapWorkers();
    // The options and the procedure are copied into the thread's closure; a later SetLiveProc
    // affects the next start only.
    return Slot(EViewWorker::Live).Start([this, options, proc = m_liveProc] {
        if (proc)
            proc(m_liveSession, options);
        else
            CLiveWorker(m_liveSession, options).Run();
    });
}

bool CMainViewCore::StartWorker(EViewWorker kind, WorkerProc proc)
{
    // Calling an empty std::function throws, so it is refused before a thread is made.
    if (!proc)
        return false;
    ReapWorkers();
    return Slot(kind).Start([this, proc = std::move(proc)] { proc(*this); });
}

bool CMainViewCore::IsWorkerRunning(EViewWorker kind) const
{
    return Slot(kind).IsRunning();
}

bool CMainViewCore::WorkerExists(EViewWorker kind) const
{
    return Slot(kind).Exists();
}

void CMainViewCore::ReapWorkers()
{
    for (CWorkerSlot& slot : m_workers)
        slot.Reap();
}

void CMainViewCore::CancelWorkers(bool keepAliveToo)
{
    // Only asks the workers to stop; the caller waits for them separately.
    for (CWorkerSlot& slot : m_workers)
        slot.Stop();
    if (keepAliveToo)
        m_keepAlive->Close();
    // After the run events: a live worker waiting for the view to take its
    // last image (a closing view takes none) stops waiting and sees its stop.
    m_picture.WakeDelivery();
}

bool CMainViewCore::AnyWorkerBusy() const
{
    return std::any_of(m_workers.begin(), m_workers.end(), [](const CWorkerSlot& slot) { return slot.IsRunning(); });
}

bool CMainViewCore::WaitForWorkers(uint32_t milliseconds)
{
    const uint32_t start = GetTickCount();
    const uint32_t limit = ScaledTimeout(milliseconds);
    while (AnyWorkerBusy() && TicksSince(start) < limit)
        PumpMessagesFor(kPumpStep);
    ReapWorkers();
    // Asked again after the loop, so a worker that finishes just as the time runs out still counts
    // as idle.
    return !AnyWorkerBusy();
}

void CMainViewCore::JoinImageWorkers()
{
    // There is no time limit: a worker whose run event is still set can keep this loop turning.
    while (AnyWorkerBusy())
        PumpMessagesFor(kPumpStep);
    ReapWorkers();
}

void CMainViewCore::StopAndJoinWorkers()
{
    // Set before the cancel, because the slots refuse a start once it is true. Otherwise a message
    // handled in the loop below could start a worker that the cancel had missed.
    m_closing.store(true);
    CancelWorkers(true);
    const auto running = [this] {
        // Exists rather than IsRunning: a worker's idle event is set before its thread has ended,
        // and that thread still posts its button update.
        return std::any_of(m_workers.begin(), m_workers.end(), [](const CWorkerSlot& slot) { return slot.Exists(); });
    };
    // A worker may be sending to the view and waits for it to answer.
    while (running())
        PumpMessagesFor(kPumpStep);
    for (CWorkerSlot& slot : m_workers)
        slot.Join();
}

// ---- buttons, Stop and Record ----------------------------------------------------

SMainViewState CMainViewCore::ButtonState() const
{
    SMainViewState state;
    state.connected = m_frame.IsConnected();
    state.mayView = MayViewImages();
    state.liveRunning = IsWorkerRunning(EViewWorker::Live);
    state.historyRunning = IsWorkerRunning(EViewWorker::History);
    state.playbackRunning = IsWorkerRunning(EViewWorker::Playback);
    state.recording = IsRecording();
    state.autoTestRunning = m_autoTest.IsRunning();
    state.saveScanOnly = m_history.SaveScanOnly();
    return state;
}

std::optional<EViewWorker> CMainViewCore::StopWorkers()
{
    // At most one worker is told to stop per call, and it may still be running on return.
    const std::optional<EViewWorker> target = StopTarget(ButtonState());
    if (target)
        RunEvent(*target).Reset();
    // Tested before m_evNotRecording is set below, since IsRecording reads that event.
    if (IsRecording()) {
        char text[64];
        const int frame = m_movie.CurrentFrame();
        // The recording ends at the current frame, so it is also the total: "Frame 12 of 12".
        std::snprintf(text, sizeof text, "Frame %d of %d", frame, frame);
        SetFrameStatusText(text);
    }
    m_evNotRecording.Set();
    // The history worker may still be appending its last frame: the movie
    // answers under its own lock.
    if (m_movie.FrameCount() > 0)
        m_frame.SetMovieState(true, true);
    m_aviExport.CloseTelemetryFile();
    return target;
}

// ---- layouts -------------------------------------------------------------------------

bool CMainViewCore::GetCellCameraName(int cell, int viewMode, std::string& name)
{
    // Cleared first, so a false return leaves the name empty.
    name.clear();
    CSystemData* system = System();
    uint32_t code = 0;
    if (!system || !m_layouts.GetCode(LayoutFromCommand(viewMode), cell, code))
        return false;
    system->GetCameraNameByNumber(CodeUnit(code), CodeNumber(code), name);
    return !name.empty();
}

bool CMainViewCore::SetCellCamera(int cell, const std::string& name)
{
    CSystemData* system = System();
    if (!system)
        return false;
    const int mode = m_picture.ViewMode();
    // A layout of four cells at a site with three cameras accepts cells 0 to 2 only.
    const int cells = std::min(CamerasPerLayout(mode), system->GetTotalCameraCount());
    int unit = 0, card = 0, channel = 0, camera = 0;
    // A name the site does not know changes nothing.
    if (cell < 0 || cell >= cells || !system->FindCamera(name, unit, card, channel, camera))
        return false;
    m_layouts.SetCellCamera(LayoutFromCommand(mode), cell, CameraCode(unit, card, channel, camera));
    return false;
}

// ---- the picture shown ------------------------------------------------------------------

SCompositionResult CMainViewCore::ComposeImage(const CMainViewPicture::CHold& hold, bool haveWindow, bool deferCell)
{
    SComposeSettings settings;
    settings.haveWindow = haveWindow;
    settings.deferCell = deferCell;
    settings.interlace = m_frame.Interlace();
    settings.flip = m_frame.FlipVideo();
    settings.minimumTextWindowWidth = m_frame.MinimumTextWindowWidth();
    // Passed as IPictureExports, through which the picture calls TakesWorkImage and the
    // OnWorkImage methods below.
    return m_picture.Compose(hold, settings, this);
}

void CMainViewCore::BringCompositeUpToDate()
{
    if (!m_picture.CompositeBehind())
        return;
    const CMainViewPicture::CHold hold(m_picture);
    m_picture.BringCompositeUpToDate(hold);
}

ImageHandle CMainViewCore::CreateSaveImage(const CMainViewPicture::CHold& hold)
{
    return m_picture.CreateSaveImage(hold, m_frame.Interlace(), m_frame.FlipVideo(),
                                     [this](const CDateTime& time) { return m_movie.SaveImageText(time); });
}

ImageHandle CMainViewCore::CreateSaveImage()
{
    if (!m_picture.HoldsFrame())
        return nullptr;
    const CMainViewPicture::CHold hold(m_picture);
    // The hold can fail to get the image lock; then there is no image, as when no frame is held.
    return hold ? CreateSaveImage(hold) : nullptr;
}

bool CMainViewCore::TakesWorkImage(const CDib& first) const
{
    return m_aviExport.Active() || m_unattended.WantsCopy(first);
}

// During an AVI export the writer is made at the first frame, and every
// frame is written with its progress shown.
void CMainViewCore::OnWorkImageFilled(const CDib& first, const CDib* second, const CExtraData& extra)
{
    const std::optional<SAVIProgress> progress =
        m_aviExport.WriteFrame(first, second, &extra, m_frame.FlipVideo(), m_movie.CurrentFrame());
    if (!progress)
        return;
    // An empty text leaves the earlier progress text standing.
    if (!progress->text.empty())
        m_frame.SetProgressText(progress->text);
    m_frame.SetProgress(progress->range, progress->position);
    // Lets the window repaint during a long export. Handlers run inside the compose, while its
    // caller still has the image lock.
    PumpMessages();
}

void CMainViewCore::OnWorkImagePlaced(const CDib& first, bool fieldImage, const ImagingImage& work)
{
    m_unattended.OnCopy(first, fieldImage, work);
}

std::ostream* CMainViewCore::TelemetryFile()
{
    return m_aviExport.TelemetryFile();
}

// ---- auto test -------------------------------------------------------------------------

void CMainViewCore::RunAutoTestSteps()
{
    CSystemData* system = System();
    if (!system)
        return;
    // The history worker's run event is the cancel event, so stopping that worker also stops the
    // checks. Each image fetched by m_history comes back through SaveAutoTestImage, the callback
    // given to it at construction.
    m_autoTest.RunChecks(*system, m_spanLocalBias, RunEvent(EViewWorker::History),
                         [this](int unit, int card, int channel, int camera) {
                             m_history.DownloadAutoTestImage(unit, card, channel, camera);
                         });
}

bool CMainViewCore::SaveAutoTestImage(int unit, int card, int channel, int camera)
{
    std::string name;
    if (CSystemData* system = System())
        system->GetCameraName(unit, card, channel, camera, name);
    CDateTime time;
    int length = 0;
    // Movie frames count from 1, and both the frame and the held picture are needed for an image
    // to count as fetched.
    const bool fetched = m_movie.FrameCount() >= 1 && m_picture.HoldsFrame();
    if (fetched) {
        int milliseconds = 0;
        m_movie.FrameTime(1, time, milliseconds);
        length = m_movie.FrameLength(1);
    }
    // A null time stands for a failed fetch. The image is composed only if SaveImage calls the
    // function, which takes the image lock itself.
    return m_autoTest.SaveImage(name, fetched ? &time : nullptr, length, [this] { return CreateSaveImage(); });
}

// ---- hooks and the movie's host ------------------------------------------------------

std::optional<std::string> CMainViewCore::ChooseAVICodec(const std::vector<SAVICodec>& codecs)
{
    // front() on an empty list is undefined, so no codec is returned instead.
    if (codecs.empty())
        return std::nullopt;
    return codecs.front().Name;
}

void CMainViewCore::OnFrameStatusChanged() {}

// m_movie has this object as its host and reaches the frame through this and the progress methods
// below.
int CMainViewCore::LocalHistorySize() const
{
    return m_frame.LocalHistorySize();
}

void CMainViewCore::BeginProgress(const std::string& caption)
{
    m_frame.BeginProgress(caption);
}

void CMainViewCore::SetProgress(int range, int position)
{
    m_frame.SetProgress(range, position);
}

void CMainViewCore::EndProgress()
{
    m_frame.EndProgress();
}
