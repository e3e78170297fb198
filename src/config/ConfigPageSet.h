#pragma once

#include <vector>

class CSystemData;

// The pages the configuration editor places, in tab order.
enum class EConfigPage { Camera, Time, Comms, HistoryRecording, AlarmRecording, Register, AccessControl };

// What decides the optional pages, per unit.
struct SUnitPageFacts {
    int registers = 0;
    int accessControllers = 0;
    int alarmRecordingVersion = -1; // the unit's version of command 134 (0x86), -1 unknown
};

// Camera, Time, Comms and History Recording always; Alarm Recording when
// some unit knows command 134, Register when some unit has registers,
// Access Control when some unit has access controllers.
std::vector<EConfigPage> ConfigPageSet(const std::vector<SUnitPageFacts>& units);
// The facts of every unit of the site, from its model; each unit's client
// is asked for its version of command 134.
std::vector<SUnitPageFacts> UnitPageFacts(CSystemData& system);

const char* ConfigPageTitle(EConfigPage page);
unsigned ConfigPageTemplate(EConfigPage page);
