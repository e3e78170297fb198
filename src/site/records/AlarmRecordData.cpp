/*
 * Keeps alarm-recording records in one sorted vector and exchanges the whole list with the unit
 * through a command processor. Records built from spans, from separate time numbers or from a
 * fetched list all pass through Add, so the order holds without a later sort. No lock is taken
 * here, so callers must keep concurrent use apart.
 */
#include "site/records/AlarmRecordData.h"

#include "protocol/CommandProcessor.h"
#include "site/common/SortedInsert.h"

void CAlarmRecordData::RemoveAll()
{
    m_records.clear();
}

int CAlarmRecordData::Add(STriggeredRecord record)
{
    // Card decides first and input only breaks ties: card 1 input 9 goes before card 2 input 1.
    return InsertSorted(m_records, std::move(record), [](const STriggeredRecord& a, const STriggeredRecord& b) {
        return a.card != b.card ? a.card < b.card : a.input < b.input;
    });
}

int CAlarmRecordData::AddRecord(bool enabled, const std::string& name, int card, int input, uint8_t active,
                                const CDateTimeSpan& preStore, const CDateTimeSpan& minimumTime,
                                const CDateTimeSpan& maximumTime, const CDateTimeSpan& postStore, uint8_t dialBack,
                                int videoOutCamera, const std::vector<uint32_t>& cameras)
{
    // The braces fill the record by position, and the four spans share one type, so swapping two
    // would still compile.
    return Add({enabled, name, card, input, active, preStore, minimumTime, maximumTime, postStore, dialBack,
                videoOutCamera, cameras});
}

int CAlarmRecordData::AddRecordFields(bool enabled, const std::string& name, int card, int input, uint8_t active,
                                      int preMinutes, int preSeconds, int minimumHours, int minimumMinutes,
                                      int minimumSeconds, int maximumHours, int maximumMinutes, int maximumSeconds,
                                      int postMinutes, int postSeconds, uint8_t dialBack, int videoOutCamera,
                                      const std::vector<uint32_t>& cameras)
{
    return AddRecord(enabled, name, card, input, active, CDateTimeSpan(0, 0, preMinutes, preSeconds),
                     CDateTimeSpan(0, minimumHours, minimumMinutes, minimumSeconds),
                     CDateTimeSpan(0, maximumHours, maximumMinutes, maximumSeconds),
                     CDateTimeSpan(0, 0, postMinutes, postSeconds), dialBack, videoOutCamera, cameras);
}

bool CAlarmRecordData::GetRecord(int index, STriggeredRecord& record) const
{
    if (!IndexInList(m_records, index))
        return false;
    record = m_records[static_cast<size_t>(index)];
    return true;
}

bool CAlarmRecordData::Load(CCommandProcessor& processor)
{
    std::vector<STriggeredRecord> records;
    // Clearing before the request is what leaves the list empty when the unit fails to answer.
    RemoveAll();
    if (!processor.GetAlarmRecording(records))
        return false;
    // Adding one by one sorts the records whatever order the unit sent them in.
    for (STriggeredRecord& record : records)
        Add(std::move(record));
    return true;
}

bool CAlarmRecordData::Send(CCommandProcessor& processor) const
{
    return processor.SetAlarmRecording(m_records);
}
