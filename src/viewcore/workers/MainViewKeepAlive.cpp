// The main view's keep-alive worker.
#include "viewcore/workers/MainViewCore.h"

#include "platform/Timeouts.h"
#include "protocol/CommandProcessor.h"
#include "site/model/SystemData.h"
#include "viewcore/workers/MainViewMessages.h"

namespace {

constexpr uint32_t kKeepAliveInterval = 10000;

} // namespace

// StartWorker has set the run event and reset the idle event before the
// thread runs, and sets the idle event after it; setting the run event here
// would undo a stop that came first. Between pings the thread waits on the
// run event, so that a stop (the view closing) ends it at once.
void CMainViewCore::KeepAliveThreadProc()
{
    const uint32_t interval = ScaledTimeout(kKeepAliveInterval);
    while (!m_evKeepAliveRun.WaitReset(interval)) {
        CSystemData* system = m_frame.SystemData();
        bool lost = false;
        if (system && m_frame.IsConnected())
            for (int unit = 0; unit < system->GetUnitCount() && m_evKeepAliveRun.IsSet(); ++unit)
                if (CCommandProcessor* processor = system->GetCommandProcessor(unit)) {
                    uint32_t elapsed = 0;
                    lost = processor->TryPing(false, elapsed) == CCommandProcessor::PingOutcome::noAnswer || lost;
                }
        // A unit that no longer answers ends the connection (an
        // unattended session then connects again).
        if (lost && m_evKeepAliveRun.IsSet() && m_frame.IsConnected())
            PostToView(RegisterWindowMessage(kMainViewUpdateButtons), kButtonsUnitLost);
    }
}
