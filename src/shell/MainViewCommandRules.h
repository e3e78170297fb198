#pragma once

#include <cstdint>
#include <optional>

// What the main view's menu commands depend on.
struct SMainViewCommandState {
    uint32_t rights = 0;            // the logged-on user's rights bits
    bool connected = false;         // the frame's connected flag
    bool imageWorkers = false;      // a live, history or playback worker thread exists
    bool workersIdle = true;        // the live, history and playback workers are idle
    bool unitKnowsIOStatus = false; // unit 0's client has command 91 (version above 0)
    bool aviExportRunning = false;
};

// The main view's Wait For Trigger button, which its button rules keep
// hidden and disabled.
constexpr unsigned kWaitForTriggerButton = 1025;

// Whether the main view's command is enabled: Edit Site List when not
// connected for right 2; Edit Site Config when connected, without image
// workers, for right 4; Edit User List for right 8; Connect and Set Internet
// Dial when not connected; Disconnect, Reset System, System Version when
// connected; I/O Status and
// Input History when connected to a unit that knows the I/O command; the
// battery level when connected with idle workers; Save AVI File while no
// export runs; Test and Special Function always; Wait For Trigger never.
// No value for a command that is not one of the main view's.
std::optional<bool> MainViewCommandEnabled(unsigned command, const SMainViewCommandState& state);
