#pragma once

#include "codec/MWHeader.h"
#include "protocol/BuildFile.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/movie/RegisterTransaction.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CLiveSession;
class CTransactionRecord;

// What an unattended session asks of the live images at their start.
struct SLiveStartOptions {
    bool unattended = false;
    std::string camera; // selected when not empty
    std::string view;   // "4", "9", "12", anything else one camera; empty: unchanged
};

// The live image worker: from "View Live Images" until Stop, a lost link or
// the maximum connection time it fetches the live file of the camera of one
// cell after the other of the main frame's layout, decodes it into a frame
// it keeps and hands the frame to the live session, which posts
// "DiaplayImage" to the view. It sees the view only through the session. In
// single-camera mode it also gathers the camera's newest register and
// access-control transactions for the text overlay.
//
// A file that cannot be fetched (the link still up) or decoded leaves its
// cell in the "no image" state, so that nothing stale is shown as new; the
// worker goes on with the next cell. A unit whose image does not come within
// the stream's read time-out (a unit that hangs) is logged, once until its
// images come again, which is logged too.
class CLiveWorker {
public:
    // Millisecond ticks, as GetTickCount gives them; tests pass their own.
    using Clock = std::function<uint32_t()>;

    static constexpr uint32_t kTransactionShownMs = 60000;
    static constexpr int kTransactionsPerPass = 3;
    static constexpr int kNoLevelSent = 500;

    CLiveWorker(CLiveSession& session, SLiveStartOptions options, Clock clock = {});
    ~CLiveWorker();
    CLiveWorker(const CLiveWorker&) = delete;
    CLiveWorker& operator=(const CLiveWorker&) = delete;

    // The worker's procedure; returns when the live run event is reset, the
    // link is lost, the maximum connection time has passed, no camera is
    // chosen in single-camera mode or a camera is not known.
    void Run();

private:
    struct SWatched {
        std::shared_ptr<CTransactionRecord> record;
        int camera = 0; // card x 100 + channel x 10 + camera
        int kind = 0;   // 0 register, 1 access control
    };
    struct SArrived {
        SRegisterTransaction transaction;
        uint32_t tick = 0;
        int kind = 0;
    };
    struct SCameraStore {
        int unit = 0;
        int camera = 0;
        std::vector<SArrived> records;
    };

    void Start();
    void Finish();
    // One pass: false ends the loop.
    bool Pass();
    bool ChooseCell(unsigned mode, int& unit, int& card, int& channel, int& camera);
    void GatherTransactions(int unit, int cameraNumber, std::vector<std::string>& lines);
    bool HasWatched(int unit, int cameraNumber) const;
    SCameraStore* Store(int unit, int cameraNumber);
    // The camera's live file into m_file; linkDown: it failed as the unit's
    // link closed.
    bool Fetch(int unit, const std::string& path, bool& linkLost, bool& linkDown);
    // Logs a unit's image that is overdue, or the first to come after one
    // was; asked: when the fetch began.
    void NoteFetch(int unit, int cameraNumber, bool fetched, uint32_t asked);
    void ShowEmptyCell(unsigned mode);
    // A camera's picture the decoder refused, told in the log and the status
    // bar with the camera and the unit, once until the camera's pictures
    // decode again or are refused for another reason; an empty refusal
    // forgets the camera's.
    void TellRefusal(int unit, int card, int channel, int camera, const std::string& refusal);
    uint32_t Now() const;

    CLiveSession& m_session;
    SLiveStartOptions m_options;
    Clock m_clock;

    std::vector<std::vector<SWatched>> m_watched; // per unit
    std::vector<SCameraStore> m_stores;
    std::vector<int> m_levelSent; // per unit
    // Per unit: since when its images are overdue, once that is logged.
    std::vector<std::optional<uint32_t>> m_overdueSince;

    unsigned m_lastMode = 0;
    std::string m_lastName;
    int m_cells = 0;
    int m_cell = 0;
    CBuildFile m_file;           // kept: the fetches reuse its buffer
    bool m_problemShown = false; // a failed fetch's reason is on the status line
    SPictureFrame m_frame;       // decoded into, then exchanged with the view's
    std::vector<std::string> m_lines;
    std::array<CTransactionList, 3> m_transactions;
    SMWHeader m_header1;
    SMWHeader m_header2;
    uint32_t m_start = 0;
    bool m_timeLimited = false;
    uint32_t m_maxConnMs = 0;
    bool m_linkLost = false;
    std::map<uint32_t, std::string> m_refusalsTold; // by camera code
    bool m_timeUp = false;                          // the connection's maximum time has passed
};
