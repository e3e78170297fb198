#pragma once

#include "protocol/RecordingRecords.h"

#include <cstdint>
#include <string>
#include <vector>

class CCommandProcessor;

// A unit's alarm-recording records, kept ordered by (card, input).
class CAlarmRecordData {
public:
    using STriggeredRecord = SAlarmRecord;

    void RemoveAll();
    int AddRecord(bool enabled, const std::string& name, int card, int input, uint8_t active,
                  const CDateTimeSpan& preStore, const CDateTimeSpan& minimumTime, const CDateTimeSpan& maximumTime,
                  const CDateTimeSpan& postStore, uint8_t dialBack, int videoOutCamera,
                  const std::vector<uint32_t>& cameras);
    int AddRecordFields(bool enabled, const std::string& name, int card, int input, uint8_t active, int preMinutes,
                        int preSeconds, int minimumHours, int minimumMinutes, int minimumSeconds, int maximumHours,
                        int maximumMinutes, int maximumSeconds, int postMinutes, int postSeconds, uint8_t dialBack,
                        int videoOutCamera, const std::vector<uint32_t>& cameras);
    // Every field of the record at index; false, changing nothing, outside the list.
    bool GetRecord(int index, STriggeredRecord& record) const;

    const std::vector<STriggeredRecord>& Records() const { return m_records; }

    // Replaces the records with the unit's; on failure the list is empty.
    bool Load(CCommandProcessor& processor);
    bool Send(CCommandProcessor& processor) const;

private:
    int Add(STriggeredRecord record);

    std::vector<STriggeredRecord> m_records;
};
