#include "viewcore/workers/LiveSession.h"

#include "viewcore/workers/LiveFrame.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewMessages.h"

#include <algorithm>
#include <cstring>

CLiveSession::CLiveSession(CMainViewCore& core)
    : m_core(core)
{
}

CManualResetEvent& CLiveSession::RunEvent()
{
    return m_core.m_evLiveRun;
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
    return m_core.LiveUnitInfo(unit);
}

int CLiveSession::TransmitLevel() const
{
    return m_core.m_nTransmitLevel.load();
}

bool CLiveSession::FetchLive() const
{
    return m_fetchLive;
}

void CLiveSession::Begin()
{
    m_core.m_bImageWindowLive = true;
    m_core.LoadCameraLayouts();
    m_core.m_bFirstImage = true;
    m_core.m_bufLive = CBuildFile();
    m_core.Frame().SetMovieState(false, false);
    m_core.SetFrameStatusText("");
    m_core.ClearMovie();
    m_core.PostUpdateButtons();
    if (m_core.m_bRecordAtStart.exchange(false)) {
        m_core.StartRecording();
        m_core.PostUpdateButtons();
    }
    m_core.m_nImageKB = 0;
}

bool CLiveSession::End(bool linkLost)
{
    if (linkLost)
        m_core.PostToView(UpdateButtonsMessage(), kButtonsLinkLost);
    if (m_core.m_movie.GetFrameCount() > 1)
        m_core.Frame().SetMovieState(true, true);
    bool held = false;
    if (m_core.m_semImage.Lock(CMainViewCore::kImageLockWait)) {
        held = m_core.m_dibField1.Width() > 0 && !m_core.m_dibField1.Blank;
        m_core.m_semImage.Unlock();
    }
    m_core.m_bImageWindowLive = false;
    return held;
}

bool CLiveSession::CellCode(int layout, int cell, uint32_t& code)
{
    return m_core.m_layouts.GetCode(layout, cell, code);
}

void CLiveSession::SetSingleCamera(uint32_t code)
{
    m_core.m_layouts.SetSingleCamera(code);
}

void CLiveSession::MarkLayoutChanged()
{
    m_core.m_bLayoutChanged = true;
}

void CLiveSession::SetImageKB(int kilobytes)
{
    m_core.m_nImageKB = kilobytes;
}

void CLiveSession::PublishTransactions(const std::array<CTransactionList, 3>& lists)
{
    if (!m_core.m_semImage.Lock(CMainViewCore::kImageLockWait))
        return;
    for (size_t i = 0; i < lists.size(); ++i)
        m_core.m_transactions[i] = lists[i];
    m_core.m_semImage.Unlock();
}

void CLiveSession::SetViewMode(int mode)
{
    if (m_core.m_nViewMode.exchange(mode) != mode)
        m_core.m_bLayoutChanged = true;
}

// A view that is closing takes no more images: CancelWorkers resets the run
// event and then sets m_evImageTaken. A worker that saw the run event set
// before that is woken by the set; one that reset m_evImageTaken after it
// finds the run event reset here and does not wait.
bool CLiveSession::LockForNextImage()
{
    if (!m_core.m_evLiveRun.IsSet())
        return false;
    m_core.m_evImageTaken.Wait(CMainViewCore::kImageLockWait);
    return m_core.m_evLiveRun.IsSet() && m_core.m_semImage.Lock(CMainViewCore::kImageLockWait);
}

bool CLiveSession::Deliver(SLiveFrame& frame)
{
    if (!LockForNextImage())
        return false;
    m_core.m_dibField1.Swap(frame.first);
    m_core.m_dibField2.Swap(frame.second);
    std::swap(m_core.m_bufField1, frame.chunk1);
    std::swap(m_core.m_bufField2, frame.chunk2);
    std::swap(m_core.m_extraData, frame.extra);
    m_core.m_bFieldImage = frame.fieldImage;
    SetViewMode(frame.viewMode);
    m_core.m_nCell = frame.cell;
    m_core.m_semImage.Unlock();
    m_core.m_evImageTaken.Reset();
    m_core.PostToView(DisplayImageMessage(), kDisplayLiveImage);
    return true;
}

bool CLiveSession::DeliverEmpty(int viewMode, int cell)
{
    if (!LockForNextImage())
        return false;
    CDib& dib = m_core.m_dibField1;
    const CDib& blank = m_core.m_dibBlank;
    uint8_t* bits = dib.Reuse24(blank.Bits() ? blank.Width() : 0, blank.Bits() ? blank.Height() : 0);
    if (bits)
        std::memcpy(bits, blank.Bits(), std::min(dib.BitsSize(), blank.BitsSize()));
    dib.Caption.clear();
    dib.CaptionFormat.clear();
    dib.Camera = 0;
    dib.Blank = true;
    dib.ShowTextLines = false;
    dib.TextLines.clear();
    dib.TopRows = 0;
    m_core.m_dibField2.Reuse24(0, 0);
    m_core.m_extraData.Clear();
    SetViewMode(viewMode);
    m_core.m_nCell = cell;
    m_core.m_bFieldImage = true;
    m_core.m_semImage.Unlock();
    m_core.m_evImageTaken.Reset();
    m_core.PostToView(DisplayImageMessage(), kDisplayEmptyCell);
    return true;
}
