#pragma once

#include "platform/ManualResetEvent.h"
#include "viewcore/image/LiveImageFile.h"
#include "viewcore/movie/RegisterTransaction.h"
#include "viewcore/workers/LiveDecoder.h"
#include "viewcore/workers/MainViewMessages.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

class CCameraLayouts;
class CComms;
class CFrameStatusLine;
class CMainViewMovie;
class CMainViewPicture;
class CMainViewPoster;
class CMainViewSite;
class CSystemData;
class CWorkerSlot;
class IMainViewFrame;
struct SPictureFrame;

// The main view's live session as its worker sees it: the run event, the
// site, the layouts, and the hand-over of each live image as a frame value.
// The view's core owns the session and hands it, at construction, the parts
// it uses: the live worker's slot, the site, the frame, the picture, the
// movie, the layouts, the "Frame Status" line, the view's window and the
// recording event. The worker gets the session, never the view, and changes
// the view's state only through these operations, which go to the objects
// that own that state: the pictures to the view's picture
// (CMainViewPicture, under its image lock, after the view has taken the
// picture before), the transactions to the movie, the layouts to the
// layouts, the buttons to the window. The session owns its thread's decoder,
// the image window's live flag and the record-at-start request.
//
// Deliver exchanges the frame's buffers with the picture's field images:
// the worker gets the buffers of the image shown before and decodes the next
// file into them, so that the live path allocates no pixels once running.
class CLiveSession {
public:
    // notRecording: the view's Record state (reset while it records).
    CLiveSession(CWorkerSlot& worker, CMainViewSite& site, IMainViewFrame& frame, CMainViewPicture& picture,
                 CMainViewMovie& movie, CCameraLayouts& layouts, CFrameStatusLine& status,
                 const CMainViewPoster& poster, CManualResetEvent& notRecording);
    CLiveSession(const CLiveSession&) = delete;
    CLiveSession& operator=(const CLiveSession&) = delete;

    // Set while the session may go on; also the cancel event of fetches.
    CManualResetEvent& RunEvent();
    CSystemData* System();
    CComms* Comms();
    IMainViewFrame& Frame();
    // What decoding a unit's live file needs of the unit and the site.
    SLiveUnitInfo UnitInfo(int unit);
    int TransmitLevel() const;
    bool FetchLive() const;

    // Rebuilds the layout table from the settings store (at the start).
    bool LoadLayouts();
    // Press Record as soon as the live worker starts (set by the connection
    // events); the start takes it once.
    void SetRecordAtStart(bool record) { m_recordAtStart.store(record); }
    bool RecordAtStart() const { return m_recordAtStart.load(); }
    // The image window's live flag: set while the live worker runs; the
    // window's popup menu offers the cameras only while it is set. Any
    // thread.
    void SetImageWindowLive(bool live) { m_imageWindowLive.store(live); }
    bool ImageWindowLive() const { return m_imageWindowLive.load(); }

    // The start: the image window's live flag set, the layouts read, the
    // movie, its texts, the "Frame Status" line, the transactions and the
    // image size cleared, the buttons brought up to date, and a recording
    // asked for at the start begun.
    void Begin();
    // The end: the buttons told how it ended (a lost link, the maximum
    // time; kButtonsOnly tells nothing), the movie offered for playing when
    // it has frames, the image window's live flag cleared. true when an
    // image is held (not a blank cell).
    bool End(EUpdateButtons ending);

    bool CellCode(int layout, int cell, uint32_t& code);
    void SetSingleCamera(uint32_t code);
    void MarkLayoutChanged();
    void SetImageKB(int kilobytes);
    // The transactions the image's overlay shows, for saving and printing.
    void PublishTransactions(const std::array<CTransactionList, 3>& lists);
    // Why a live image did not come, on the "Frame Status" line; empty
    // clears it.
    void ShowProblem(const std::string& text);

    // Hands the frame to the view (its layout and cell set by the caller)
    // and posts it to be shown; the frame then holds the view's previous
    // image. false when the view did not take it in time or the session
    // ends.
    bool Deliver(SPictureFrame& frame);
    // Shows the cell of the layout empty ("no image").
    bool DeliverEmpty(int viewMode, int cell);

    // The decoder of the session's thread.
    CLiveDecoder& Decoder() { return m_decoder; }

private:
    CWorkerSlot& m_worker;
    CMainViewSite& m_site;
    IMainViewFrame& m_frame;
    CMainViewPicture& m_picture;
    CMainViewMovie& m_movie;
    CCameraLayouts& m_layouts;
    CFrameStatusLine& m_status;
    const CMainViewPoster& m_poster;
    CManualResetEvent& m_notRecording;
    std::atomic<bool> m_recordAtStart{false};
    std::atomic<bool> m_imageWindowLive{false};
    CLiveDecoder m_decoder;
    // Live files are fetched, not only the units' status (no setting turns
    // this off).
    const bool m_fetchLive = true;
};
