#include "viewcore/workers/KeepAlive.h"

#include "platform/Timeouts.h"
#include "protocol/CommandProcessor.h"
#include "site/model/SystemData.h"
#include "viewcore/workers/MainViewFrame.h"

CKeepAlive::CKeepAlive(IMainViewFrame& frame, std::function<void()> unitLost)
    : m_frame(frame)
    , m_unitLost(std::move(unitLost))
{
}

CKeepAlive::~CKeepAlive()
{
    Close();
}

void CKeepAlive::Start()
{
    std::lock_guard hold(m_lock);
    m_wanted = true;
    if (!m_closed && m_paused == 0)
        StartThread();
}

void CKeepAlive::Close()
{
    std::lock_guard hold(m_lock);
    m_closed = true;
    StopThread();
}

void CKeepAlive::StopUsingUnits()
{
    std::lock_guard hold(m_lock);
    ++m_paused;
    StopThread();
}

void CKeepAlive::ResumeUsingUnits()
{
    std::lock_guard hold(m_lock);
    if (m_paused > 0)
        --m_paused;
    if (m_paused == 0 && m_wanted && !m_closed)
        StartThread();
}

void CKeepAlive::StartThread()
{
    m_worker.Start([this] { Run(); });
}

// The thread waits on the run event between pings, so a stop ends it at once
// unless a ping is under way; that ping is finished first, then the thread
// is joined.
void CKeepAlive::StopThread()
{
    m_worker.StopAndJoin();
}

void CKeepAlive::Run()
{
    const CManualResetEvent& run = m_worker.RunEvent();
    const uint32_t interval = ScaledTimeout(kInterval);
    while (!run.WaitReset(interval)) {
        CSystemData* system = m_frame.SystemData();
        // Attached before its first ping: from then on the site model stops
        // this thread before it changes the units. While they are changed it
        // cannot attach, and waits for the next round.
        if (system && system != m_site) {
            if (!system->AttachUnitUser(weak_from_this()))
                continue;
            m_site = system;
        }
        bool lost = false;
        if (system && m_frame.IsConnected())
            for (int unit = 0; unit < system->GetUnitCount() && run.IsSet(); ++unit)
                if (CCommandProcessor* processor = system->GetCommandProcessor(unit)) {
                    uint32_t elapsed = 0;
                    lost = processor->TryPing(false, elapsed) == CCommandProcessor::PingOutcome::noAnswer || lost;
                }
        // A unit that no longer answers ends the connection (an unattended
        // session then connects again).
        if (lost && run.IsSet() && m_frame.IsConnected() && m_unitLost)
            m_unitLost();
    }
}
