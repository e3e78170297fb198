#include "viewcore/workers/MainViewSaveHistory.h"

#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewHistory.h"

CMainViewSaveHistory::CMainViewSaveHistory(CMainViewCore& core)
    : m_core(core)
{
}

void CMainViewSaveHistory::UseHistoryWorker(CMainViewHistory& history)
{
    m_history = &history;
    m_download = [&history](const SDownloadTarget& target) {
        SHistoryRequest& request = history.m_request;
        request.Unit = target.Unit;
        request.Card = target.Card;
        request.Channel = target.Channel;
        request.Camera = target.Camera;
        request.Start = target.Start;
        history.m_timeRequestEnd = target.End;
        history.m_nCameraCode = target.CameraCode;
        history.m_nSaveEveryXth = target.EveryXth;
        return history.DownloadHistory(false);
    };
}

bool CMainViewSaveHistory::MayStart() const
{
    return m_download && !m_core.IsWorkerRunning(EViewWorker::History) && !m_core.WorkerExists(EViewWorker::History) &&
           m_core.MayViewImages();
}

bool CMainViewSaveHistory::StartSave(const SSaveHistoryRequest& request)
{
    if (!MayStart())
        return false;
    m_request = request;
    m_core.SetSaveScanOnly(request.bScanOnly);
    if (m_history) {
        SHistoryRequest& kept = m_history->m_request;
        kept.bTimeTrack = request.bTimeTrack;
        kept.Start = request.Start;
        kept.bEndTime = true;
        kept.End = request.End;
        kept.FrequencyMs = request.FrequencyMs;
        kept.bFrequency = request.bFrequency;
        kept.TrackData = 0;
        kept.TrackKind = request.TrackKind;
        m_history->m_timeRequestEnd = request.End;
        m_history->m_nSaveEveryXth = request.EveryXth;
        m_history->m_saSaveCameras = request.Cameras;
        m_history->m_strSaveAltCaption = request.AltCaption;
    }
    return m_core.StartWorker(EViewWorker::History, [this](CMainViewCore& view) {
        CSaveHistoryDownload loop(view, m_download, m_message);
        m_lastResult = loop.SaveHistoryLoop(m_request);
        m_lastFailed = loop.Failed();
        m_lastUnwritten = loop.Unwritten();
        // The kept request covers the whole span again.
        if (m_history) {
            m_history->m_request.Start = m_request.Start;
            m_history->m_timeRequestEnd = m_request.End;
        }
    });
}

bool CMainViewSaveHistory::StartPolice(std::vector<SPoliceHistoryRequest> requests)
{
    if (requests.empty() || !MayStart())
        return false;
    m_policeRequests = std::move(requests);
    return m_core.StartWorker(EViewWorker::History, [this](CMainViewCore& view) {
        CSaveHistoryDownload loop(view, m_download, m_message);
        m_lastResult = loop.PoliceLoop(m_policeRequests);
        m_lastFailed = loop.Failed();
        m_lastUnwritten = loop.Unwritten();
    });
}
