/*
 * Declares a schedule of two lists that share loading, clearing and sending but are indexed
 * separately. An index is a position in the sorted list, so adding a record can shift the indexes
 * of those after it.
 */
#pragma once

#include "protocol/RecordingRecords.h"

#include <cstdint>
#include <vector>

// Only references to it appear here, so the full protocol header is left to the source file.
class CCommandProcessor;

// A unit's history-recording schedule: timed records kept ordered by (day,
// start) and triggered records kept ordered by (card, input).
class CHistoryRecordData {
public:
    using STimedRecord = STimedHistoryRecord;
    using STriggeredRecord = STriggeredHistoryRecord;

    void RemoveAll();
    int AddTimedRecord(int day, const CDateTimeSpan& start, const CDateTimeSpan& end,
                       const std::vector<uint32_t>& cameras);
    // Builds the spans from whole hours and minutes, with seconds zero, then goes through
    // AddTimedRecord.
    int AddTimedRecordFields(int day, int startHour, int startMinute, int endHour, int endMinute,
                             const std::vector<uint32_t>& cameras);
    int AddTriggeredRecord(int card, int input, uint8_t active, const CDateTimeSpan& preStore,
                           const CDateTimeSpan& minimumTime, const CDateTimeSpan& postStore,
                           const std::vector<uint32_t>& cameras);
    int AddTriggeredRecordFields(int card, int input, uint8_t active, int preMinutes, int preSeconds, int minimumHours,
                                 int minimumMinutes, int minimumSeconds, int postMinutes, int postSeconds,
                                 const std::vector<uint32_t>& cameras);
    bool GetTimedRecord(int index, int& day, CDateTimeSpan& start, CDateTimeSpan& end,
                        std::vector<uint32_t>& cameras) const;
    bool GetTriggeredRecord(int index, int& card, int& input, uint8_t& active, CDateTimeSpan& preStore,
                            CDateTimeSpan& minimumTime, CDateTimeSpan& postStore, std::vector<uint32_t>& cameras) const;

    // Refers to the live list, so a later add, RemoveAll or Load can invalidate references to its
    // elements.
    const std::vector<STimedRecord>& TimedRecords() const { return m_timedRecords; }
    const std::vector<STriggeredRecord>& TriggeredRecords() const { return m_triggeredRecords; }

    // Replaces the records with the unit's schedule; on failure the lists
    // are left empty.
    bool Load(CCommandProcessor& processor, uint32_t& duration);
    // The duration must come from the caller, as Load does not remember it.
    bool Send(CCommandProcessor& processor, uint32_t duration) const;

private:
    int AddTimed(STimedRecord record);
    int AddTriggered(STriggeredRecord record);

    // Changed only by AddTimed and RemoveAll, which keeps it sorted.
    std::vector<STimedRecord> m_timedRecords;
    std::vector<STriggeredRecord> m_triggeredRecords;
};
