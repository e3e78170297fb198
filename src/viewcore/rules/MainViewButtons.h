#pragma once

#include <optional>

// The main view's workers, in the order Stop looks at them.
enum class EViewWorker { Live, History, Playback, File };

// What the main view's buttons depend on.
struct SMainViewState {
    bool connected = false;   // the main frame's connected flag
    bool mayView = false;     // the logged-on user holds the Viewing right
    bool liveRunning = false; // the worker's idle event is reset
    bool historyRunning = false;
    bool playbackRunning = false;
    bool recording = false;       // the not-recording event is reset
    bool autoTestRunning = false; // the auto test's site list is not empty
    bool saveScanOnly = false;    // a scan-only save of history images runs
};

// Enabled (and, for the scan list, shown) state of each control the rules
// govern. "Wait For Trigger" is always disabled and hidden.
struct SMainViewButtons {
    bool viewLive = false;
    bool viewHistory = false;
    bool record = false;
    bool stop = false;
    bool waitForTrigger = false;
    bool scanList = false;

    bool operator==(const SMainViewButtons&) const = default;
};

// The button rules. Live and history viewing also need the Viewing right.
SMainViewButtons MainViewButtonRules(const SMainViewState& state);

// The worker Stop stops: only the first that runs of live, history and
// playback; none when none runs.
std::optional<EViewWorker> StopTarget(const SMainViewState& state);
