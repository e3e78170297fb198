/*
 * Decides which controls of a history request can be used, and turns event times into duration
 * fields and text. The functions keep no state: the form's situation goes in as a struct and a
 * complete set of control states comes out.
 */
#include "viewcore/rules/RequestHistoryRules.h"

#include <cmath>

int TrackKindOf(int itemData)
{
    // Item data 0 is hours, not kTrackAlarm, although that kind's value is 0.
    if (itemData == 0)
        return kTrackHours;
    if (itemData < (1 << 24))
        return kTrackAlarm;
    // Kind 2, unit 3, number 5 is stored as 33555205, and the shift gives back 2.
    return itemData >> 24;
}

SRequestHistoryControls RequestHistoryRules(const SRequestHistoryState& s)
{
    SRequestHistoryControls c;
    const bool d = s.dayHasEvents;
    const bool camera = s.cameraChosen;
    const bool searching = s.searching;
    c.cancel = !searching;
    c.track = !searching;
    // Until the form is initialised, only Cancel and the track list can be enabled.
    if (!s.initialised)
        return c;
    switch (s.trackKind) {
    case kTrackAlarm:
    case kTrackMotion:
    case kTrackPolice:
        c.timeEnabled = c.timeShown = d;
        c.cameraEnabled = c.cameraShown = true;
        c.calendarEnabled = c.calendarShown = camera;
        c.headingShown = s.trackKind != kTrackAlarm && d;
        c.eventListShown = s.trackKind == kTrackMotion && d;
        c.policeListShown = s.trackKind == kTrackPolice && d;
        break;
    case kTrackHours:
        c.timeEnabled = c.timeShown = d;
        c.cameraEnabled = c.cameraShown = d;
        c.calendarEnabled = c.calendarShown = true;
        break;
    case kTrackRegister:
    case kTrackAccess:
        // A running search disables the time group but leaves it shown.
        c.timeEnabled = d && !searching;
        c.timeShown = d;
        c.cameraEnabled = true;
        c.cameraShown = !searching;
        c.calendarEnabled = camera && !searching;
        c.calendarShown = camera;
        c.headingShown = c.eventListShown = d;
        break;
    default:
        return c;
    }
    // timeEnabled already implies a day with events in each case that gets here.
    c.ok = c.timeEnabled && camera && !searching;
    return c;
}

SEventTimeFields EventTimeFields(const CDateTime& start, const CDateTime& end)
{
    SEventTimeFields fields;
    fields.start = start;
    fields.end = end;
    // The difference is in days; rounding keeps an exact hour from falling to 3599 seconds.
    const int64_t seconds = std::llround((end - start) * 86400.0);
    if (seconds >= 3600) {
        fields.endTimeMode = true;
        return fields;
    }
    fields.setDuration = true;
    // An end before the start gives a duration of 0.
    const int64_t span = seconds < 0 ? 0 : seconds;
    fields.durationMinutes = static_cast<int>(span / 60);
    fields.durationSeconds = static_cast<int>(span % 60);
    return fields;
}

std::string PoliceDurationText(int64_t totalSeconds)
{
    std::string text;
    if (totalSeconds >= 3600)
        text += std::to_string(totalSeconds / 3600) + "h ";
    if (totalSeconds >= 60)
        text += std::to_string(totalSeconds / 60 % 60) + "m ";
    text += std::to_string(totalSeconds % 60) + "s";
    return text;
}
