/*
 * Keeps a unit's trigger records ordered by input and addressed by position in the list. An index
 * obtained before AddRecord or DeleteRecord may name another record afterwards.
 */
#include "site/records/TriggerData.h"

#include "protocol/CommandProcessor.h"
#include "site/common/SortedInsert.h"

int CTriggerData::AddRecord(const STriggerRecord& record)
{
    return InsertSorted(m_records, record,
                        [](const STriggerRecord& a, const STriggerRecord& b) { return a.input < b.input; });
}

bool CTriggerData::GetRecord(int index, STriggerRecord& record) const
{
    if (!IndexInList(m_records, index))
        return false;
    record = m_records[static_cast<size_t>(index)];
    return true;
}

bool CTriggerData::DeleteRecord(int index)
{
    return EraseAt(m_records, index);
}

bool CTriggerData::IsRecordEnabled(int index) const
{
    return IndexInList(m_records, index) && m_records[static_cast<size_t>(index)].enabled != 0;
}

int CTriggerData::GetAlarmInputCount() const
{
    // The reported alarm triggers decide the count; when there are none, the trigger records are
    // counted instead, so 0 triggers and 4 records give 4.
    return static_cast<int>(m_alarmTriggers.empty() ? m_records.size() : m_alarmTriggers.size());
}

void CTriggerData::CopyFrom(const CTriggerData& other)
{
    if (&other != this)
        m_records = other.m_records;
}

bool CTriggerData::Load(CCommandProcessor* processor)
{
    m_records.clear();
    m_alarmTriggers.clear();
    return processor && processor->GetTriggerRecords(m_alarmTriggers);
}
