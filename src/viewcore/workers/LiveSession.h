#pragma once

#include "platform/ManualResetEvent.h"
#include "viewcore/image/LiveImageFile.h"
#include "viewcore/movie/RegisterTransaction.h"
#include "viewcore/workers/LiveDecoder.h"
#include "viewcore/workers/MainViewMessages.h"

#include <array>
#include <cstdint>
#include <string>

class CComms;
class CMainViewCore;
class CSystemData;
class IMainViewFrame;
struct SPictureFrame;

// The main view's live session as its worker sees it: the run event, the
// site, the layouts, and the hand-over of each live image as a frame value.
// The view's core owns the session; the worker gets the session, never the
// view, and changes the view's state only through these operations, which
// go to the objects that own that state: the pictures to the view's
// picture (CMainViewPicture, under its image lock, after the view has taken
// the picture before), the transactions to the movie, the layouts and the
// buttons to the core. The session owns its thread's decoder.
//
// Deliver exchanges the frame's buffers with the picture's field images:
// the worker gets the buffers of the image shown before and decodes the next
// file into them, so that the live path allocates no pixels once running.
class CLiveSession {
public:
    explicit CLiveSession(CMainViewCore& core);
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
    CMainViewCore& m_core;
    CLiveDecoder m_decoder;
    // Live files are fetched, not only the units' status (no setting turns
    // this off).
    const bool m_fetchLive = true;
};
