/*
 * Computes the enabled state of the buttons and the target of Stop from one snapshot of the
 * workers' state.
 */
#include "viewcore/rules/MainViewButtons.h"

SMainViewButtons MainViewButtonRules(const SMainViewState& s)
{
    const bool anyRunning = s.liveRunning || s.historyRunning || s.playbackRunning;
    SMainViewButtons b;
    b.viewLive = s.connected && s.mayView && !anyRunning;
    b.viewHistory = b.viewLive;
    b.record = s.connected && s.liveRunning && !s.recording;
    // An auto test keeps Stop disabled even while a worker runs.
    b.stop = anyRunning && !s.autoTestRunning;
    b.waitForTrigger = false;
    b.scanList = s.saveScanOnly;
    return b;
}

// The order of the tests decides when several run: live and playback together give Live.
std::optional<EViewWorker> StopTarget(const SMainViewState& s)
{
    if (s.liveRunning)
        return EViewWorker::Live;
    if (s.historyRunning)
        return EViewWorker::History;
    if (s.playbackRunning)
        return EViewWorker::Playback;
    return std::nullopt;
}
