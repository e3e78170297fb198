#pragma once

#include "config/ConfigBase.h"
#include "platform/DateTime.h"
#include "platform/DateTimeSpan.h"
#include "site/settings/TimeZoneFile.h"

#include <string>
#include <vector>

class CSystemData;

// The Time page without its widgets: the zone list, which entry shows, and
// whether the operator chose one. Only a zone the operator chose is sent.
struct STimePage {
    STimeZoneList zones;
    bool loaded = false; // false: no list could be read, none is shown
    // What the page says of its list: why none could be read, or why the
    // user's own file was passed over.
    std::string loadError;
    int initialIndex = -1;       // the entry shown when the page opened
    bool initialMatched = false; // ... which was unit 0's zone
    int selected = -1;
    bool chosen = false; // the operator picked an entry since
};

// The zone list: the one unit 0 reported when it runs Windows CE (given as
// unitZones, loaded when it holds a zone), else the user's own time-zone
// file at filePath when there is one that reads, else the list the program
// ships (shipped: a time-zone file's contents).
void LoadTimeZones(STimePage& page, const STimeZoneList* unitZones, const std::string& filePath,
                   const std::string& shipped);
// Shows unit 0's zone: the entry whose id equals it without case, the first
// entry when none does (none without a list).
void SelectUnitZone(STimePage& page, const std::string& unitZoneId);
// The operator picked the entry; true when it differs from the one shown at
// the start (the page is then modified; picking that one again does not
// undo it).
bool ChooseZone(STimePage& page, int index);
// The zone id a save must send: false when none (nothing chosen, no list).
bool ZoneToSend(const STimePage& page, std::string& id);
// Sends the chosen zone to every unit. False when a unit refused it, or the
// id is longer than the command carries (then nothing is sent).
bool SaveTimeZone(CSystemData& system, STimePage& page, std::vector<SSaveFailure>& failures);

// The PC's time in the units' zone: its local time made universal with the
// PC's own offset (local minus universal, in days), plus unit 0's zone
// offset.
CDateTime UnitZoneTime(const CDateTime& pcLocal, double pcLocalMinusUniversal, const CDateTimeSpan& zoneOffset);
// A unit's clock from the PC's time and the unit's clock offset (PC time
// minus unit time).
CDateTime UnitClockTime(const CDateTime& pcLocal, const CDateTimeSpan& clockOffset);
