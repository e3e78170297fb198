#pragma once

#include "viewcore/workers/SaveHistoryDownload.h"

#include <atomic>
#include <vector>

class CMainViewCore;
class CMainViewHistory;

// The main view's save-history and police downloads: keeps the last save
// request and the police events to fetch, and runs their loop on the
// history worker (EViewWorker::History). Each download of one camera and
// span goes through the installed download, the history worker's own.
//
// Start* run on the interface thread; the loop on the worker.
class CMainViewSaveHistory {
public:
    explicit CMainViewSaveHistory(CMainViewCore& core);
    CMainViewSaveHistory(const CMainViewSaveHistory&) = delete;
    CMainViewSaveHistory& operator=(const CMainViewSaveHistory&) = delete;

    void SetDownload(CSaveHistoryDownload::Download download) { m_download = std::move(download); }
    // Downloads through the view's history worker: each download sets its
    // request members (camera, span, preview step) and runs its download
    // without the "no images" box; a save request also gives it the
    // frequency, cameras and alternate caption.
    void UseHistoryWorker(CMainViewHistory& history);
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

    CMainViewCore& m_core;
    CMainViewHistory* m_history = nullptr;
    CSaveHistoryDownload::Download m_download;
    CSaveHistoryDownload::Message m_message;
    SSaveHistoryRequest m_request;
    std::vector<SPoliceHistoryRequest> m_policeRequests;
    std::atomic<int> m_lastResult{0};
    std::atomic<int> m_lastFailed{0};
    std::atomic<int> m_lastUnwritten{0};
};
