#pragma once

#include "config/ConfigBase.h"
#include "config/RecordMerge.h"
#include "protocol/RecordingRecords.h"

#include <vector>

class CSystemData;

// The longest record name the page takes: the unit's frames of alarm
// records leave room for a record of 300 bytes, names and cameras included.
constexpr int kMaxAlarmRecordName = 40;

// One unit on the Alarm Recording page; absent when the unit had no record
// object when the page loaded.
struct SAlarmUnit {
    bool present = false;
    std::vector<SAlarmRecord> records;
};

struct SAlarmPage {
    std::vector<SAlarmUnit> units;
    int unit = -1;
    int row = -1;

    SAlarmUnit* Unit();
    const SAlarmUnit* Unit() const;
};

void SelectAlarmUnit(SAlarmPage& page, int unit);
// A record equal in every value but its cameras to one of the list joins
// its cameras to it; any other goes after the records of its card and
// input. The name is cut to kMaxAlarmRecordName characters.
SMergeResult MergeAlarmRecord(SAlarmPage& page, SAlarmRecord record, bool select);

void LoadAlarmPage(const CSystemData& system, SAlarmPage& page);
// As for the history schedule: every unit with a record object is sent; one
// whose client does not take alarm records is skipped and named in skipped.
bool SaveAlarmPage(CSystemData& system, const SAlarmPage& page, std::vector<SSaveFailure>& failures,
                   std::vector<int>& skipped);
