#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <string>

// The display-free rules of the history request form.

// Track kinds of the form's Track list.
enum ETrackKind : int {
    kTrackNone = -1,
    kTrackAlarm = 0,
    kTrackHours = 1,
    kTrackRegister = 2,
    kTrackMotion = 3,
    kTrackPolice = 4,
    kTrackAccess = 5,
};

// A Track entry's item data: 0 hours of operation, 1 to 2^24 - 1 an alarm
// input, larger values the kind in the top byte, the unit in bits 8 to 23
// and the camera, register or controller number in the low byte.
constexpr int TrackItemData(int kind, int unit, int number)
{
    return (kind << 24) + (unit << 8) + number;
}
int TrackKindOf(int itemData);
constexpr int TrackUnitOf(int itemData)
{
    return (itemData >> 8) & 0xFFFF;
}
constexpr int TrackNumberOf(int itemData)
{
    return itemData & 0xFF;
}

// What the form's controls depend on.
struct SRequestHistoryState {
    int trackKind = kTrackNone;
    bool initialised = false;
    bool dayHasEvents = false; // D
    bool cameraChosen = false; // C
    bool searching = false;    // S: a transaction search runs
};

// Enabled and shown state of the controls (the time group: start, the two
// radio buttons, end, duration, frequency and the every-Xth choice).
struct SRequestHistoryControls {
    bool timeEnabled = false, timeShown = false;
    bool cameraEnabled = false, cameraShown = false;
    bool calendarEnabled = false, calendarShown = false;
    bool headingShown = false;    // "Time (Duration)", enabled when shown
    bool eventListShown = false;  // enabled when shown
    bool policeListShown = false; // enabled when shown
    bool ok = false;
    bool cancel = false;
    bool track = false;
    bool operator==(const SRequestHistoryControls&) const = default;
};
SRequestHistoryControls RequestHistoryRules(const SRequestHistoryState& state);

// How picking a listed event fills the time fields: start and end from the
// event; an event of 60 minutes or more selects End Time and leaves the
// duration field, a shorter one selects Duration with its minutes and
// seconds.
struct SEventTimeFields {
    CDateTime start;
    CDateTime end;
    bool endTimeMode = false;
    bool setDuration = false;
    int durationMinutes = 0;
    int durationSeconds = 0;
};
SEventTimeFields EventTimeFields(const CDateTime& start, const CDateTime& end);

// A police event's duration as the list shows it: "1h 0m 5s", "2m 3s", "45s".
std::string PoliceDurationText(int64_t totalSeconds);
