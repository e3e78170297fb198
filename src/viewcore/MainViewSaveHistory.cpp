/*
 * Starts a history save or a police export on the view's History worker, both behind the same
 * check, and keeps the loop's outcome in m_lastResult.
 */
#include "viewcore/MainViewSaveHistory.h"

#include "viewcore/MainViewCore.h"

CMainViewSaveHistory::CMainViewSaveHistory(CMainViewCore& view)
    : m_view(view)
{
}

bool CMainViewSaveHistory::MayStart() const
{
    return m_download && !m_view.IsWorkerRunning(EViewWorker::History) &&
           !m_view.WorkerExists(EViewWorker::History) && m_view.MayViewImages();
}

bool CMainViewSaveHistory::StartSave(const SSaveHistoryRequest& request)
{
    if (!MayStart())
        return false;
    // Overwritten only after MayStart, since a worker that still exists may be reading the
    // previous request.
    m_request = request;
    m_view.m_bSaveScanOnly = request.bScanOnly;
    // The lambda holds only this, so the object must outlive the worker.
    return m_view.StartWorker(EViewWorker::History, [this](CMainViewCore& view) {
        CSaveHistoryDownload loop(view, m_download, m_message);
        m_lastResult = loop.SaveHistoryLoop(m_request);
    });
}

bool CMainViewSaveHistory::StartPolice(std::vector<SPoliceHistoryRequest> requests)
{
    if (requests.empty() || !MayStart())
        return false;
    m_policeRequests = std::move(requests);
    return m_view.StartWorker(EViewWorker::History, [this](CMainViewCore& view) {
        CSaveHistoryDownload loop(view, m_download, m_message);
        m_lastResult = loop.PoliceLoop(m_policeRequests);
    });
}
