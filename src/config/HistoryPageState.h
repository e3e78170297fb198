#pragma once

#include "config/ConfigBase.h"
#include "config/RecordMerge.h"
#include "protocol/RecordingRecords.h"

#include <string>
#include <vector>

class CSystemData;

// One unit on the History Recording page: its schedule as the page edits
// it; absent when the unit had no schedule object when the page loaded (it
// shows empty lists, takes no record and is not sent).
struct SHistoryUnit {
    bool present = false;
    std::vector<STimedHistoryRecord> timed;
    std::vector<STriggeredHistoryRecord> triggered;
};

struct SHistoryPage {
    std::vector<SHistoryUnit> units;
    int unit = -1;
    int timedRow = -1;
    int triggeredRow = -1;

    SHistoryUnit* Unit();
    const SHistoryUnit* Unit() const;
};

// The unit shown; both selections cleared.
void SelectHistoryUnit(SHistoryPage& page, int unit);
// A timed record equal in day, start and end to one of the list joins its
// cameras to it; else it goes before the first record with a later (day,
// start, end). Dropped when the unit shown has no schedule.
SMergeResult MergeTimedRecord(SHistoryPage& page, STimedHistoryRecord record, bool select);
// A triggered record equal in every value but its cameras to one of the
// list joins its cameras to it; else it goes after the records of its card
// and input.
SMergeResult MergeTriggeredRecord(SHistoryPage& page, STriggeredHistoryRecord record, bool select);
// Everyday, 00:00 to 23:59, all cameras.
STimedHistoryRecord WholeDayRecord();

void LoadHistoryPage(const CSystemData& system, SHistoryPage& page);
// Gives every unit that has a schedule object its whole schedule and sends
// it. A unit whose client does not take schedules is skipped and named in
// skipped; a unit whose send fails is named in failures. False when any
// send failed.
bool SaveHistoryPage(CSystemData& system, const SHistoryPage& page, std::vector<SSaveFailure>& failures,
                     std::vector<int>& skipped);
