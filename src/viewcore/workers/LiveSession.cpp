/*
 * Passes the live worker's calls on to the view's parts. A session runs from Begin, which resets
 * what the last one left, through the deliveries to End. A delivery first gives the image to the
 * picture, together with the run event, and posts the display message only when the picture has
 * taken it, so a refused image posts nothing.
 */
#include "viewcore/workers/LiveSession.h"

#include "site/model/SystemData.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/workers/CameraLayouts.h"
#include "viewcore/workers/FrameStatusLine.h"
#include "viewcore/workers/MainViewFrame.h"
#include "viewcore/workers/MainViewMessages.h"
#include "viewcore/workers/MainViewMovie.h"
#include "viewcore/workers/MainViewPicture.h"
#include "viewcore/workers/MainViewPoster.h"
#include "viewcore/workers/MainViewSite.h"
#include "viewcore/workers/WorkerSlot.h"

CLiveSession::CLiveSession(CWorkerSlot& worker, CMainViewSite& site, IMainViewFrame& frame, CMainViewPicture& picture,
                           CMainViewMovie& movie, CCameraLayouts& layouts, CFrameStatusLine& status,
                           const CMainViewPoster& poster, CManualResetEvent& notRecording)
    : m_worker(worker)
    , m_site(site)
    , m_frame(frame)
    , m_picture(picture)
    , m_movie(movie)
    , m_layouts(layouts)
    , m_status(status)
    , m_poster(poster)
    , m_notRecording(notRecording)
{
}

CManualResetEvent& CLiveSession::RunEvent()
{
    return m_worker.RunEvent();
}

CSystemData* CLiveSession::System()
{
    return m_site.System();
}

CComms* CLiveSession::Comms()
{
    return m_site.Comms();
}

IMainViewFrame& CLiveSession::Frame()
{
    return m_frame;
}

SLiveUnitInfo CLiveSession::UnitInfo(int unit)
{
    SLiveUnitInfo info;
    // Without a site model the caller gets the structure as constructed.
    if (CSystemData* system = System()) {
        info.windowsCE = system->IsWindowsCE(unit);
        // Mode 1 counts as NTSC and makes the decoder wrap fields with kLiveNtscRows; any other
        // mode gives kLivePalRows.
        info.ntsc = system->GetVideoMode(unit, 1, 1) == 1;
        info.siteOffset = system->GetTimeZoneOffset();
    }
    return info;
}

int CLiveSession::TransmitLevel() const
{
    return m_picture.TransmitLevel();
}

bool CLiveSession::FetchLive() const
{
    return m_fetchLive;
}

bool CLiveSession::LoadLayouts()
{
    // Without a site model the table is emptied, so that no cameras of an earlier site stay
    // selectable; this too counts as success.
    if (CSystemData* system = System())
        m_layouts.Load(SSiteCameras::From(*system));
    else
        m_layouts.Clear();
    return true;
}

void CLiveSession::Begin()
{
    SetImageWindowLive(true);
    LoadLayouts();
    m_picture.BeginShowing();
    m_frame.SetMovieState(false, false);
    m_status.Set("");
    m_movie.Clear();
    m_poster.PostUpdateButtons();
    // The exchange reads and clears the request in one step: one request starts one recording, and
    // a request set at the same moment is either taken here or kept for the next start.
    if (m_recordAtStart.exchange(false)) {
        m_notRecording.Reset();
        // Posted again because the recording event has changed since the post above.
        m_poster.PostUpdateButtons();
    }
    m_picture.SetImageKB(0);
}

void CLiveSession::ShowProblem(const std::string& text)
{
    m_status.Set(text);
}

bool CLiveSession::End(EUpdateButtons ending)
{
    if (ending != kButtonsOnly)
        m_poster.Post(UpdateButtonsMessage(), ending);
    // Playing is offered from two frames on; a single frame does not count as a movie.
    if (m_movie.FrameCount() > 1)
        m_frame.SetMovieState(true, true);
    const bool held = m_picture.HoldsImage();
    SetImageWindowLive(false);
    return held;
}

bool CLiveSession::CellCode(int layout, int cell, uint32_t& code)
{
    return m_layouts.GetCode(layout, cell, code);
}

void CLiveSession::SetSingleCamera(uint32_t code)
{
    m_layouts.SetSingleCamera(code);
}

void CLiveSession::MarkLayoutChanged()
{
    m_picture.MarkLayoutChanged();
}

void CLiveSession::SetImageKB(int kilobytes)
{
    m_picture.SetImageKB(kilobytes);
}

void CLiveSession::PublishTransactions(const std::array<CTransactionList, 3>& lists)
{
    m_movie.SetTransactions(lists);
}

bool CLiveSession::Deliver(SPictureFrame& frame)
{
    if (!m_picture.DeliverLiveFrame(frame, RunEvent()))
        return false;
    m_poster.Post(DisplayImageMessage(), kDisplayLiveImage);
    return true;
}

bool CLiveSession::DeliverEmpty(int viewMode, int cell)
{
    // Works as Deliver does, but takes no frame, so the worker keeps its buffers; the message
    // value tells the window that the cell is empty.
    if (!m_picture.DeliverEmptyCell(viewMode, cell, RunEvent()))
        return false;
    m_poster.Post(DisplayImageMessage(), kDisplayEmptyCell);
    return true;
}
