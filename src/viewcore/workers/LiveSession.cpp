#include "viewcore/workers/LiveSession.h"

#include "site/model/SystemData.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewMessages.h"

CLiveSession::CLiveSession(CMainViewCore& core)
    : m_core(core)
{
}

CManualResetEvent& CLiveSession::RunEvent()
{
    return m_core.RunEvent(EViewWorker::Live);
}

CSystemData* CLiveSession::System()
{
    return m_core.System();
}

CComms* CLiveSession::Comms()
{
    return m_core.Comms();
}

IMainViewFrame& CLiveSession::Frame()
{
    return m_core.Frame();
}

SLiveUnitInfo CLiveSession::UnitInfo(int unit)
{
    SLiveUnitInfo info;
    if (CSystemData* system = System()) {
        info.windowsCE = system->IsWindowsCE(unit);
        info.ntsc = system->GetVideoMode(unit, 1, 1) == 1;
        info.siteOffset = system->GetTimeZoneOffset();
    }
    return info;
}

int CLiveSession::TransmitLevel() const
{
    return m_core.Picture().TransmitLevel();
}

bool CLiveSession::FetchLive() const
{
    return m_fetchLive;
}

void CLiveSession::Begin()
{
    m_core.SetImageWindowLive(true);
    m_core.LoadCameraLayouts();
    m_core.Picture().BeginShowing();
    m_core.Frame().SetMovieState(false, false);
    m_core.SetFrameStatusText("");
    m_core.Movie().Clear();
    m_core.PostUpdateButtons();
    if (m_core.TakeRecordAtStart()) {
        m_core.StartRecording();
        m_core.PostUpdateButtons();
    }
    m_core.Picture().SetImageKB(0);
}

void CLiveSession::ShowProblem(const std::string& text)
{
    m_core.SetFrameStatusText(text);
}

bool CLiveSession::End(EUpdateButtons ending)
{
    if (ending != kButtonsOnly)
        m_core.PostToView(UpdateButtonsMessage(), ending);
    if (m_core.Movie().FrameCount() > 1)
        m_core.Frame().SetMovieState(true, true);
    const bool held = m_core.Picture().HoldsImage();
    m_core.SetImageWindowLive(false);
    return held;
}

bool CLiveSession::CellCode(int layout, int cell, uint32_t& code)
{
    return m_core.Layouts().GetCode(layout, cell, code);
}

void CLiveSession::SetSingleCamera(uint32_t code)
{
    m_core.Layouts().SetSingleCamera(code);
}

void CLiveSession::MarkLayoutChanged()
{
    m_core.Picture().MarkLayoutChanged();
}

void CLiveSession::SetImageKB(int kilobytes)
{
    m_core.Picture().SetImageKB(kilobytes);
}

void CLiveSession::PublishTransactions(const std::array<CTransactionList, 3>& lists)
{
    m_core.Movie().SetTransactions(lists);
}

bool CLiveSession::Deliver(SPictureFrame& frame)
{
    if (!m_core.Picture().DeliverLiveFrame(frame, RunEvent()))
        return false;
    m_core.PostToView(DisplayImageMessage(), kDisplayLiveImage);
    return true;
}

bool CLiveSession::DeliverEmpty(int viewMode, int cell)
{
    if (!m_core.Picture().DeliverEmptyCell(viewMode, cell, RunEvent()))
        return false;
    m_core.PostToView(DisplayImageMessage(), kDisplayEmptyCell);
    return true;
}
