#pragma once

#include "protocol/RecordingRecords.h"

#include <cstdint>
#include <vector>

class CCommandProcessor;

// A unit's trigger inputs: the trigger records (how each input records,
// kept ordered by input) and the alarm triggers the unit reports, whose
// number is the number of alarm inputs.
class CTriggerData {
public:
    struct STriggerRecord {
        int input = 0;
        uint8_t enabled = 0;
        uint8_t fixedDuration = 0;
        uint8_t indexFileOnly = 0;
        int duration = 0;
        uint8_t preStore = 0;
        int preStoreDuration = 0;
        int secondDuration = 0;
        int videoOutCamera = 0;
        uint8_t dialBack = 0;
        uint8_t cameras[4] = {0, 0, 0, 0};

        bool operator==(const STriggerRecord&) const = default;
    };

    int AddRecord(const STriggerRecord& record);
    bool GetRecord(int index, STriggerRecord& record) const;
    bool DeleteRecord(int index);
    bool IsRecordEnabled(int index) const;
    int GetAlarmInputCount() const;
    // Copies the other's trigger records; the alarm triggers stay as they are.
    void CopyFrom(const CTriggerData& other);
    // Empties both lists, then fills the alarm triggers from the unit.
    bool Load(CCommandProcessor* processor);

    const std::vector<STriggerRecord>& Records() const { return m_records; }
    const std::vector<SAlarmTrigger>& AlarmTriggers() const { return m_alarmTriggers; }

private:
    std::vector<STriggerRecord> m_records;
    std::vector<SAlarmTrigger> m_alarmTriggers;
};
