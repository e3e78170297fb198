#pragma once

#include "viewcore/workers/SaveHistoryDownload.h"

#include <atomic>
#include <vector>

class CFrameStatusLine;
class CMainViewHistory;
class CMainViewMovie;
class CMainViewSite;
class CWorkerSlot;

// The main view's save-history and police downloads: keeps the last save
// request and the police events to fetch, and runs their loop on the
// history worker (EViewWorker::History). Each download of one camera and
// span goes through the history job's own download (or one a test
// installs). The view's core owns it and hands it the history worker's
// slot, the site, the movie, the "Frame Status" line and the history job.
//
// Start* run on the interface thread; the loop on the worker.
class CMainViewSaveHistory {
public:
    CMainViewSaveHistory(CWorkerSlot& worker, CMainViewSite& site, CMainViewMovie& movie, CFrameStatusLine& status,
                         CMainViewHistory& history);
    CMainViewSaveHistory(const CMainViewSaveHistory&) = delete;
    CMainViewSaveHistory& operator=(const CMainViewSaveHistory&) = delete;

    // In place of the history job's download (tests).
    void SetDownload(CSaveHistoryDownload::Download download) { m_download = std::move(download); }
    void SetMessageBox(CSaveHistoryDownload::Message message) { m_message = std::move(message); }

    // Starts the save loop of the request; false (and nothing kept) while
    // a history worker runs, without the viewing right, or without a
    // download.
    bool StartSave(const SSaveHistoryRequest& request);
    // Starts the police loop of the events; false for none, and as above.
    bool StartPolice(std::vector<SPoliceHistoryRequest> requests);

    const SSaveHistoryRequest& Request() const { return m_request; }
    // What the last loop achieved: files written, events marked.
    int LastResult() const { return m_lastResult.load(); }
    // The downloads of the last loop that failed.
    int LastFailed() const { return m_lastFailed.load(); }
    // The files of the last loop that could not be written.
    int LastUnwritten() const { return m_lastUnwritten.load(); }

private:
    bool MayStart() const;

    // Downloads through the history job: each download sets its request
    // members (camera, span, preview step) and runs its download without
    // the "no images" box; a save request also gives it the frequency,
    // cameras and alternate caption.
    void UseHistoryWorker();

    CWorkerSlot& m_worker;
    CMainViewSite& m_site;
    CMainViewMovie& m_movie;
    CFrameStatusLine& m_status;
    CMainViewHistory& m_history;
    CSaveHistoryDownload::Download m_download;
    CSaveHistoryDownload::Message m_message;
    SSaveHistoryRequest m_request;
    std::vector<SPoliceHistoryRequest> m_policeRequests;
    std::atomic<int> m_lastResult{0};
    std::atomic<int> m_lastFailed{0};
    std::atomic<int> m_lastUnwritten{0};
};
