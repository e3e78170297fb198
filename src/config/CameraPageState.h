#pragma once

#include "config/ConfigBase.h"

#include <string>
#include <vector>

class CSystemData;

// The Camera page's local copy of one card and channel of a unit.
struct SCameraChannel {
    int cameraSlots = 0;               // camera entries the channel has (rows shown)
    int count = 0;                     // configured number of cameras
    int videoMode = 0;                 // 0 PAL, 1 NTSC
    int hardwareDrop = 0;              // fields dropped by the capture hardware
    int softwareDrop = 0;              // ... and by the capture software
    bool seconds = false;              // capture timing: seconds, else milliseconds
    int rate = 0;                      // capture rate as the page shows it: seconds or milliseconds
    std::vector<std::string> names;    // one per slot
    std::vector<std::string> captions; // one per slot
};

struct SCameraUnit {
    std::vector<std::vector<SCameraChannel>> cards; // [card - 1][channel - 1]
    int fileDuration = 15;                          // capture file duration, minutes
    bool hasVideoMode = false;                      // the unit's client reports the setting
    bool takesNames = false;                        // the unit knows the names command (0x15)
};

// The Camera page without its widgets: every unit's values and the unit,
// card and channel shown. The operator's changes go straight into the
// channel shown; the functions below apply the page's rules.
struct SCameraPage {
    std::vector<SCameraUnit> units;
    int unit = -1; // none
    int card = 1;
    int channel = 1;

    SCameraUnit* Unit();
    const SCameraUnit* Unit() const;
    // The channel shown; null without a unit or for a card or channel the
    // unit does not have.
    SCameraChannel* Channel();
    const SCameraChannel* Channel() const;
};

// The time between two captures of the channel in milliseconds: 20 per field
// the hardware drops plus 20, times the software drop + 1 with more than one
// camera; drops below 0 count as 0, so it is never below 20 ms.
int CapturePeriodMs(const SCameraChannel& channel);
// The capture rate rule. value is a unit's value (seconds, or a number of
// periods) or -1 for the channel's rate as shown; step moves it by one
// (+1, -1, or 0). Seconds stay within the time one round of the cameras
// takes (at least 1) and 600; milliseconds are a whole number of periods, at
// least one per camera. In milliseconds the result is the number of periods
// when periodCount is set (what the unit takes), else milliseconds.
int AdjustCaptureRate(const SCameraChannel& channel, bool seconds, int value, bool periodCount, int step);
// 1 to 60 minutes: below 2 gives 1.
int ClampFileDuration(int minutes);

// The unit shown: card 1, channel 1 (-1: none).
void SelectCameraUnit(SCameraPage& page, int unit);
void SelectCameraCard(SCameraPage& page, int card);
void SelectCameraChannel(SCameraPage& page, int channel);
// The operator's choice of Number Of Cameras; true when it changed.
bool SetCameraCount(SCameraPage& page, int count);
// Leaving Capture Rate: the rule with the rate as typed; true when that
// changed it.
bool LeaveCaptureRate(SCameraPage& page);
// The arrows of Capture Rate, and a new Capture Timing (the number stays and
// gets the new unit's bounds, it is not converted).
void StepCaptureRate(SCameraPage& page, int step);
void SetCaptureTiming(SCameraPage& page, bool seconds);
// Leaving Capture File Duration with the typed number, and its arrows.
void LeaveFileDuration(SCameraPage& page, int typed);
void StepFileDuration(SCameraPage& page, int step);

// Every unit's values from the site model.
void LoadCameraPage(CSystemData& system, SCameraPage& page);
// Sends every unit's values: names and captions, then per channel the
// number of cameras, field drops, capture rate and timing (with the file
// duration) and, where the unit has it, the video mode. Texts that the names
// command cannot carry are refused before anything of the unit's names goes
// out. False when anything failed, with the failures by unit.
bool SaveCameraPage(CSystemData& system, const SCameraPage& page, std::vector<SSaveFailure>& failures);
