#pragma once

#include "platform/ManualResetEvent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CViewWorker;

// The thread state of one job of the main view: its idle event (set while
// no thread of it runs), its run event (set while the thread may go on; the
// cancel event of its fetches too) and its thread, owned and joined here.
// Start runs the work on a new thread only when the job is idle; Stop asks
// it to end; StopAndWait and Join wait for it.
//
// Threads: Start, Reap, StopAndWait and Join on the thread that owns the
// job (the interface thread for the view's jobs; the keep-alive's under its
// lock); the events and the queries from any thread.
class CWorkerSlot {
public:
    // ended: told on the worker's thread after the work returned and the
    // idle event was set. closing: while it is set nothing starts.
    explicit CWorkerSlot(std::function<void()> ended = {}, const std::atomic<bool>* closing = nullptr);
    // Joins the thread.
    ~CWorkerSlot();
    CWorkerSlot(const CWorkerSlot&) = delete;
    CWorkerSlot& operator=(const CWorkerSlot&) = delete;

    // Starts the work on a new thread: the idle event reset and the run
    // event set before it runs, so that no second start slips in. false
    // without work, while closing, or while a thread of the job exists or
    // its idle event is reset.
    bool Start(std::function<void()> work);
    CManualResetEvent& RunEvent() { return m_run; }
    const CManualResetEvent& RunEvent() const { return m_run; }
    // The idle event is reset: the work has not returned.
    bool IsRunning() const { return !m_idle.IsSet(); }
    // A thread of the job exists and has not ended.
    bool Exists() const;
    // Joins the thread when it has ended.
    void Reap();
    // Resets the run event: the work is asked to end.
    void Stop() { m_run.Reset(); }
    // Stops the work and waits, handling the interface thread's messages,
    // until it is idle, at most the bound (unscaled milliseconds; none:
    // until it is). The thread is joined when it has ended; true when idle.
    // Interface thread.
    bool StopAndWait(uint32_t bound = kNoBound);
    // Stops the work and joins its thread without handling messages.
    void StopAndJoin();
    // Joins the thread; the work must have been told to stop.
    void Join();
    bool IsClosing() const { return m_closing && m_closing->load(); }

    static constexpr uint32_t kNoBound = UINT32_MAX;

private:
    std::function<void()> m_ended;
    const std::atomic<bool>* m_closing;
    CManualResetEvent m_idle{true};
    CManualResetEvent m_run{true};
    std::unique_ptr<CViewWorker> m_thread;
};
