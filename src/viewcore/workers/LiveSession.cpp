#include "viewcore/workers/LiveSession.h"

#include "viewcore/workers/LiveFrame.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewMessages.h"

#include <algorithm>
#include <cstring>

CLiveSession::CLiveSession(CMainViewCore& view)
    : m_view(view)
{
}

CManualResetEvent& CLiveSession::RunEvent()
{
    return m_view.m_evLiveRun;
}

CSystemData* CLiveSession::System()
{
    return m_view.System();
}

CComms* CLiveSession::Comms()
{
    return m_view.Comms();
}

IMainViewFrame& CLiveSession::Frame()
{
    return m_view.Frame();
}

SLiveUnitInfo CLiveSession::UnitInfo(int unit)
{
    return m_view.LiveUnitInfo(unit);
}

int CLiveSession::TransmitLevel() const
{
    return m_view.m_nTransmitLevel.load();
}

bool CLiveSession::FetchLive() const
{
    return m_view.m_bFetchLive.load();
}

void CLiveSession::Begin()
{
    m_view.m_bImageWindowLive = true;
    m_view.LoadCameraLayouts();
    m_view.m_bFirstImage = true;
    m_view.m_bufLive = CBuildFile();
    m_view.Frame().SetMovieState(false, false);
    m_view.SetFrameStatusText("");
    m_view.m_movie.Reset();
    m_view.m_tableTexts.clear();
    if (m_view.m_semImage.Lock(CMainViewCore::kImageLockWait)) {
        for (CTransactionList& list : m_view.m_transactions)
            list.clear();
        m_view.m_semImage.Unlock();
    }
    m_view.PostUpdateButtons();
    if (m_view.m_bRecordAtStart.exchange(false)) {
        m_view.StartRecording();
        m_view.PostUpdateButtons();
    }
    m_view.m_nImageKB = 0;
}

bool CLiveSession::End(bool linkLost)
{
    if (linkLost)
        m_view.PostToView(UpdateButtonsMessage(), kButtonsLinkLost);
    if (m_view.m_movie.GetFrameCount() > 1)
        m_view.Frame().SetMovieState(true, true);
    bool held = false;
    if (m_view.m_semImage.Lock(CMainViewCore::kImageLockWait)) {
        held = m_view.m_dibField1.Width() > 0 && !m_view.m_dibField1.Blank;
        m_view.m_semImage.Unlock();
    }
    m_view.m_bImageWindowLive = false;
    return held;
}

bool CLiveSession::CellCode(int layout, int cell, uint32_t& code)
{
    return m_view.m_layouts.GetCode(layout, cell, code);
}

void CLiveSession::SetSingleCamera(uint32_t code)
{
    m_view.m_layouts.SetSingleCamera(code);
}

void CLiveSession::MarkLayoutChanged()
{
    m_view.m_bLayoutChanged = true;
}

void CLiveSession::SetImageKB(int kilobytes)
{
    m_view.m_nImageKB = kilobytes;
}

void CLiveSession::PublishTransactions(const std::array<CTransactionList, 3>& lists)
{
    if (!m_view.m_semImage.Lock(CMainViewCore::kImageLockWait))
        return;
    for (size_t i = 0; i < lists.size(); ++i)
        m_view.m_transactions[i] = lists[i];
    m_view.m_semImage.Unlock();
}

void CLiveSession::SetViewMode(int mode)
{
    if (m_view.m_nViewMode.exchange(mode) != mode)
        m_view.m_bLayoutChanged = true;
}

// A view that is closing takes no more images: CancelWorkers resets the run
// event and then sets m_evImageTaken. A worker that saw the run event set
// before that is woken by the set; one that reset m_evImageTaken after it
// finds the run event reset here and does not wait.
bool CLiveSession::LockForNextImage()
{
    if (!m_view.m_evLiveRun.IsSet())
        return false;
    m_view.m_evImageTaken.Wait(CMainViewCore::kImageLockWait);
    return m_view.m_evLiveRun.IsSet() && m_view.m_semImage.Lock(CMainViewCore::kImageLockWait);
}

bool CLiveSession::Deliver(SLiveFrame& frame)
{
    if (!LockForNextImage())
        return false;
    m_view.m_dibField1.Swap(frame.first);
    m_view.m_dibField2.Swap(frame.second);
    std::swap(m_view.m_bufField1, frame.chunk1);
    std::swap(m_view.m_bufField2, frame.chunk2);
    std::swap(m_view.m_extraData, frame.extra);
    m_view.m_bFieldImage = frame.fieldImage;
    SetViewMode(frame.viewMode);
    m_view.m_nCell = frame.cell;
    m_view.m_semImage.Unlock();
    m_view.m_evImageTaken.Reset();
    m_view.PostToView(DisplayImageMessage(), kDisplayLiveImage);
    return true;
}

bool CLiveSession::DeliverEmpty(int viewMode, int cell)
{
    if (!LockForNextImage())
        return false;
    CDib& dib = m_view.m_dibField1;
    const CDib& blank = m_view.m_dibBlank;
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
    m_view.m_dibField2.Reuse24(0, 0);
    m_view.m_extraData.Clear();
    SetViewMode(viewMode);
    m_view.m_nCell = cell;
    m_view.m_bFieldImage = true;
    m_view.m_semImage.Unlock();
    m_view.m_evImageTaken.Reset();
    m_view.PostToView(DisplayImageMessage(), kDisplayEmptyCell);
    return true;
}
