/*
 * Runs one job at a time on a worker thread and lets its owner stop and collect it. Start clears
 * the idle event before the thread exists, the worker sets it again after the work, and the thread
 * object stays until Reap or Join drops it.
 */
#include "viewcore/workers/WorkerSlot.h"

#include "framework/InterfaceThread.h"
#include "platform/Tick.h"
#include "viewcore/workers/ViewWorker.h"

namespace {

constexpr uint32_t kSlotPumpStep = 10;

} // namespace

CWorkerSlot::CWorkerSlot(std::function<void()> ended, const std::atomic<bool>* closing)
    : m_ended(std::move(ended))
    , m_closing(closing)
{
}

CWorkerSlot::~CWorkerSlot()
{
    Join();
}

bool CWorkerSlot::Start(std::function<void()> work)
{
    if (!work || IsClosing())
        return false;
    Reap();
    // The idle event is already set while m_ended still runs, so the thread is tested as well.
    if (m_thread || !m_idle.IsSet())
        return false;
    m_idle.Reset();
    m_run.Set();
    m_thread = std::make_unique<CViewWorker>([this, work = std::move(work)] {
        work();
        m_idle.Set();
        if (m_ended)
            m_ended();
    });
    return true;
}

bool CWorkerSlot::Exists() const
{
    return m_thread && !m_thread->Finished();
}

void CWorkerSlot::Reap()
{
    if (m_thread && m_thread->Finished())
        m_thread.reset();
}

bool CWorkerSlot::StopAndWait(uint32_t bound)
{
    Stop();
    const uint32_t start = GetTickCount();
    while (IsRunning() && (bound == kNoBound || TicksSince(start) < bound))
        PumpMessagesFor(kSlotPumpStep);
    Reap();
    return !IsRunning();
}

void CWorkerSlot::StopAndJoin()
{
    Stop();
    Join();
}

void CWorkerSlot::Join()
{
    m_thread.reset();
}
