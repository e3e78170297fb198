/*
 * Runs a save or police download loop on the history worker's slot. Both starts first ask
 * MayStart, then keep their request in a member, because the loop reads it on the worker after the
 * start has returned. The loop fetches through m_download, bound to the history job at
 * construction, and its counts are stored once it ends, so until then the previous run's are read.
 */
#include "viewcore/workers/MainViewSaveHistory.h"

#include "viewcore/workers/MainViewHistory.h"
#include "viewcore/workers/MainViewSite.h"
#include "viewcore/workers/WorkerSlot.h"

CMainViewSaveHistory::CMainViewSaveHistory(CWorkerSlot& worker, CMainViewSite& site, CMainViewMovie& movie,
                                           CFrameStatusLine& status, CMainViewHistory& history)
    : m_worker(worker)
    , m_site(site)
    , m_movie(movie)
    , m_status(status)
    , m_history(history)
{
    UseHistoryWorker();
}

void CMainViewSaveHistory::UseHistoryWorker()
{
    // The callable holds a reference to the history job, which must therefore outlive it.
    m_download = [&history = m_history](const SDownloadTarget& target) { return history.DownloadTarget(target); };
}

bool CMainViewSaveHistory::MayStart() const
{
    return m_download && !m_worker.IsRunning() && !m_worker.Exists() && m_site.MayViewImages();
}

bool CMainViewSaveHistory::StartSave(const SSaveHistoryRequest& request)
{
    if (!MayStart())
        return false;
    // MayStart has ruled out a worker that could still be reading m_request.
    m_request = request;
    m_history.SetSaveScanOnly(request.bScanOnly);
    m_history.BeginSave(request);
    return m_worker.Start([this] {
        CSaveHistoryDownload loop(m_worker.RunEvent(), m_site, m_movie, m_status, m_download, m_message);
        m_lastResult = loop.SaveHistoryLoop(m_request);
        m_lastFailed = loop.Failed();
        m_lastUnwritten = loop.Unwritten();
        // The kept request covers the whole span again.
        m_history.RestoreSaveSpan(m_request.Start, m_request.End);
    });
}

bool CMainViewSaveHistory::StartPolice(std::vector<SPoliceHistoryRequest> requests)
{
    if (requests.empty() || !MayStart())
        return false;
    m_policeRequests = std::move(requests);
    return m_worker.Start([this] {
        CSaveHistoryDownload loop(m_worker.RunEvent(), m_site, m_movie, m_status, m_download, m_message);
        m_lastResult = loop.PoliceLoop(m_policeRequests);
        m_lastFailed = loop.Failed();
        m_lastUnwritten = loop.Unwritten();
    });
}
