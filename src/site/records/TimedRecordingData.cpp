/*
 * Keeps the timed recordings sorted at each insert and converts between local date-times and
 * seconds. AddRecord converts and passes on to InsertRecord; GetRecordOleTimes reads through
 * GetRecord and converts back. Inserting or deleting shifts later entries, so an index held from
 * before may then name another record. There is no lock here.
 */
#include "site/records/TimedRecordingData.h"

#include "site/common/SortedInsert.h"

#include <ctime>

int CTimedRecordingData::InsertRecord(int day, int64_t start, int64_t end, bool camera1, bool camera2, bool camera3,
                                      bool camera4)
{
    // The day decides first and start only within a day: day 1 with start 500 comes before day 2
    // with start 100. End and cameras do not affect the order.
    return InsertSorted(
        m_records, STimeRecord{day, start, end, {camera1, camera2, camera3, camera4}},
        [](const STimeRecord& a, const STimeRecord& b) { return a.day != b.day ? a.day < b.day : a.start < b.start; });
}

int CTimedRecordingData::AddRecord(int day, const CDateTime& start, const CDateTime& end, bool camera1, bool camera2,
                                   bool camera3, bool camera4)
{
    return InsertRecord(day, ToTimeValue(start), ToTimeValue(end), camera1, camera2, camera3, camera4);
}

bool CTimedRecordingData::GetRecord(int index, STimeRecord& record) const
{
    if (!IndexInList(m_records, index))
        return false;
    record = m_records[static_cast<size_t>(index)];
    return true;
}

bool CTimedRecordingData::GetRecordOleTimes(int index, int& day, CDateTime& start, CDateTime& end,
                                            bool cameras[4]) const
{
    STimeRecord record;
    if (!GetRecord(index, record))
        return false;
    day = record.day;
    start = FromTimeValue(record.start);
    end = FromTimeValue(record.end);
    for (int i = 0; i < 4; ++i)
        cameras[i] = record.cameras[i];
    return true;
}

bool CTimedRecordingData::DeleteRecord(int index)
{
    return EraseAt(m_records, index);
}

void CTimedRecordingData::CopyFrom(const CTimedRecordingData& other)
{
    if (&other != this)
        m_records = other.m_records;
}

int64_t CTimedRecordingData::ToTimeValue(const CDateTime& local)
{
    if (!local.IsValid())
        return 0;
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    parts.tm_year = local.GetYear() - 1900;
    parts.tm_mon = local.GetMonth() - 1;
    parts.tm_mday = local.GetDay();
    parts.tm_hour = local.GetHour();
    parts.tm_min = local.GetMinute();
    parts.tm_sec = local.GetSecond();
    // A negative value lets mktime work out whether daylight saving applies at that time.
    parts.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&parts));
}

CDateTime CTimedRecordingData::FromTimeValue(int64_t seconds)
{
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&value, &parts);
    // tm_sec may be 60 for a leap second; it is cut to 59.
    return CDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                     parts.tm_sec > 59 ? 59 : parts.tm_sec);
}
