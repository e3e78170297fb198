#pragma once

#include "site/model/UnitUser.h"
#include "viewcore/workers/WorkerSlot.h"

#include <functional>
#include <memory>
#include <mutex>

class CSystemData;
class IMainViewFrame;

// The main view's keep-alive: every 10 s, while the frame is connected, a
// ping to every unit of the site that has a command processor; a unit that
// no longer answers is reported (the view then disconnects). Its thread runs
// from the view's first update to the view's end, owned and joined here.
//
// It reaches the units of the frame's site model, to which it attaches as
// the site's unit user: before the site model deletes or makes units (a
// reconnect's connection thread) it stops the keep-alive, whose thread is
// joined first, and lets it go on afterwards, so that no ping reaches a unit
// while it is deleted. The site model holds it only weakly: whoever ends
// first, nothing is left dangling.
//
// Threads: Start and Close on the interface thread, StopUsingUnits and
// ResumeUsingUnits on the thread that changes the units; all of them under
// one lock, so a stop is never undone by a start that overtook it.
class CKeepAlive : public IUnitUser, public std::enable_shared_from_this<CKeepAlive> {
public:
    static constexpr uint32_t kInterval = 10000;

    // unitLost: a unit did not answer its ping while connected (any thread).
    CKeepAlive(IMainViewFrame& frame, std::function<void()> unitLost);
    ~CKeepAlive() override;
    CKeepAlive(const CKeepAlive&) = delete;
    CKeepAlive& operator=(const CKeepAlive&) = delete;

    // Starts the thread unless it runs, is stopped for a change of the units
    // (it starts when that ends) or the keep-alive was closed.
    void Start();
    // Stops the thread for good and joins it.
    void Close();
    // The thread runs (its idle event is reset).
    bool IsRunning() const { return m_worker.IsRunning(); }

    void StopUsingUnits() override;
    void ResumeUsingUnits() override;

private:
    void Run();
    // Both with m_lock held.
    void StartThread();
    void StopThread();

    IMainViewFrame& m_frame;
    std::function<void()> m_unitLost;
    std::mutex m_lock;
    // Under m_lock: the thread, whether it is wanted, how many changes of
    // the units stopped it, whether it was closed.
    CWorkerSlot m_worker;
    bool m_wanted = false;
    int m_paused = 0;
    bool m_closed = false;
    // The thread's own: the site model it is attached to.
    CSystemData* m_site = nullptr;
};
