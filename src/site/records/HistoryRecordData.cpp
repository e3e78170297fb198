/*
 * Stores a history-recording schedule as two separate sorted lists, one timed and one triggered,
 * that are cleared, loaded and sent together. The public adders turn plain numbers into spans and
 * spans into records, and AddTimed or AddTriggered then places each record. The recording duration
 * is not kept here: Load hands it out to the caller, and Send needs it passed back in.
 */
#include "site/records/HistoryRecordData.h"

#include "protocol/CommandProcessor.h"
#include "site/common/SortedInsert.h"

void CHistoryRecordData::RemoveAll()
{
    m_timedRecords.clear();
    m_triggeredRecords.clear();
}

int CHistoryRecordData::AddTimed(STimedRecord record)
{
    // Day outranks start time: day 1 at 20:00 goes before day 2 at 08:00.
    return InsertSorted(m_timedRecords, std::move(record), [](const STimedRecord& a, const STimedRecord& b) {
        return a.day != b.day ? a.day < b.day : a.start < b.start;
    });
}

int CHistoryRecordData::AddTriggered(STriggeredRecord record)
{
    return InsertSorted(m_triggeredRecords, std::move(record),
                        [](const STriggeredRecord& a, const STriggeredRecord& b) {
                            // Inputs are compared only within one card, so card 1 input 9 goes
                            // before card 2 input 1.
                            return a.card != b.card ? a.card < b.card : a.input < b.input;
                        });
}

int CHistoryRecordData::AddTimedRecord(int day, const CDateTimeSpan& start, const CDateTimeSpan& end,
                                       const std::vector<uint32_t>& cameras)
{
    return AddTimed({day, start, end, cameras});
}

int CHistoryRecordData::AddTimedRecordFields(int day, int startHour, int startMinute, int endHour, int endMinute,
                                             const std::vector<uint32_t>& cameras)
{
    // The spans take days, hours, minutes and seconds, so 8 and 30 become 8 hours 30 minutes; the
    // day number stays a separate field and is not part of the span.
    return AddTimedRecord(day, CDateTimeSpan(0, startHour, startMinute, 0), CDateTimeSpan(0, endHour, endMinute, 0),
                          cameras);
}

int CHistoryRecordData::AddTriggeredRecord(int card, int input, uint8_t active, const CDateTimeSpan& preStore,
                                           const CDateTimeSpan& minimumTime, const CDateTimeSpan& postStore,
                                           const std::vector<uint32_t>& cameras)
{
    // Fields are filled by position, so this order must match the record's declaration; the three
    // spans share one type and a swap would go unnoticed by the compiler.
    return AddTriggered({card, input, active, preStore, minimumTime, postStore, cameras});
}

int CHistoryRecordData::AddTriggeredRecordFields(int card, int input, uint8_t active, int preMinutes, int preSeconds,
                                                 int minimumHours, int minimumMinutes, int minimumSeconds,
                                                 int postMinutes, int postSeconds, const std::vector<uint32_t>& cameras)
{
    // Pre and post times have no hour part: 1 minute 30 seconds becomes a span of 90 seconds,
    // while the minimum time can also carry hours.
    return AddTriggeredRecord(card, input, active, CDateTimeSpan(0, 0, preMinutes, preSeconds),
                              CDateTimeSpan(0, minimumHours, minimumMinutes, minimumSeconds),
                              CDateTimeSpan(0, 0, postMinutes, postSeconds), cameras);
}

bool CHistoryRecordData::GetTimedRecord(int index, int& day, CDateTimeSpan& start, CDateTimeSpan& end,
                                        std::vector<uint32_t>& cameras) const
{
    // Checked before any output is written, so a bad index leaves the caller's variables as they
    // were.
    if (!IndexInList(m_timedRecords, index))
        return false;
    const STimedRecord& record = m_timedRecords[static_cast<size_t>(index)];
    day = record.day;
    start = record.start;
    end = record.end;
    cameras = record.cameras;
    return true;
}

bool CHistoryRecordData::GetTriggeredRecord(int index, int& card, int& input, uint8_t& active, CDateTimeSpan& preStore,
                                            CDateTimeSpan& minimumTime, CDateTimeSpan& postStore,
                                            std::vector<uint32_t>& cameras) const
{
    if (!IndexInList(m_triggeredRecords, index))
        return false;
    const STriggeredRecord& record = m_triggeredRecords[static_cast<size_t>(index)];
    card = record.card;
    input = record.input;
    active = record.active;
    preStore = record.preStore;
    minimumTime = record.minimumTime;
    postStore = record.postStore;
    cameras = record.cameras;
    return true;
}

bool CHistoryRecordData::Load(CCommandProcessor& processor, uint32_t& duration)
{
    std::vector<STimedRecord> timed;
    std::vector<STriggeredRecord> triggered;
    // Both lists are emptied before the request, so a failure cannot leave an old schedule behind.
    RemoveAll();
    if (!processor.GetHistoryRecording(duration, timed, triggered))
        return false;
    // The fetched records are moved out one at a time, and each insertion restores the order.
    for (STimedRecord& record : timed)
        AddTimed(std::move(record));
    for (STriggeredRecord& record : triggered)
        AddTriggered(std::move(record));
    return true;
}

bool CHistoryRecordData::Send(CCommandProcessor& processor, uint32_t duration) const
{
    return processor.SetHistoryRecording(duration, m_timedRecords, m_triggeredRecords);
}
