/*
 * Decodes day-count and event-time records from reply bytes and merges them into the caller's
 * parallel lists. Both parsers take one record and return its size, so a run of records can be
 * walked by adding up the results until 0. StartOrderedPosition places the start of a single
 * record as well as those of MergeStarts, so both paths treat equal starts alike. AppendDayFields
 * works the other way, from a day to request bytes.
 */
#include "protocol/EventRecords.h"

#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"

#include <algorithm>

size_t ParseDayCountRecord(const uint8_t* bytes, size_t count, std::vector<CDateTime>& dates,
                           std::vector<uint32_t>& counts)
{
    CFieldReader reader(bytes, count);
    int year = 0;
    int month = 0;
    int day = 0;
    uint32_t events = 0;
    // All four fields (2 + 1 + 1 + 2 bytes) are decoded before either list is touched, so a short
    // record changes neither.
    if (count < kDayCountRecordSize || !reader.ReadBcd(4, year) || !reader.ReadBcd(2, month) ||
        !reader.ReadBcd(2, day) || !reader.ReadBcd(4, events))
        return 0;
    CDateTime date;
    date.SetDate(year, month, day);
    // The two lists are parallel; a caller that let them drift apart still
    // gets a sound insert.
    counts.resize(dates.size(), 0);
    // Relies on dates being ascending already. With 3 May and 7 May held, 5 May stops at index 1
    // and goes in before 7 May.
    for (size_t i = 0; i < dates.size(); ++i) {
        if (dates[i] == date) {
            counts[i] += events;
            return kDayCountRecordSize;
        }
        if (dates[i] > date) {
            dates.insert(dates.begin() + static_cast<std::ptrdiff_t>(i), date);
            counts.insert(counts.begin() + static_cast<std::ptrdiff_t>(i), events);
            return kDayCountRecordSize;
        }
    }
    dates.push_back(date);
    counts.push_back(events);
    return kDayCountRecordSize;
}

size_t StartOrderedPosition(const std::vector<CDateTime>& starts, const CDateTime& start)
{
    // A start later than all those held ends the scan at its first step. Equal starts end up in
    // reverse order of arrival.
    for (size_t i = starts.size(); i > 0; --i)
        if (starts[i - 1] < start)
            return i;
    return 0;
}

size_t ParseEventTimeRecord(const uint8_t* bytes, size_t count, std::vector<CDateTime>& starts,
                            std::vector<CDateTime>& ends, int& position)
{
    position = -1;
    CFieldReader reader(bytes, count);
    CDateTime start;
    CDateTime end;
    if (!reader.ReadDateTime(start) || !reader.ReadDateTime(end))
        return 0;
    // Both lists must have the same length here, or the index found in starts could lie outside
    // ends.
    ends.resize(starts.size());
    const size_t at = StartOrderedPosition(starts, start);
    starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(at), start);
    ends.insert(ends.begin() + static_cast<std::ptrdiff_t>(at), end);
    position = static_cast<int>(at);
    return kEventTimeRecordSize;
}

std::vector<size_t> MergeStarts(std::vector<CDateTime>& starts, const std::vector<CDateTime>& received)
{
    std::vector<size_t> positions;
    positions.reserve(received.size());
    // Each position counts the insertions made before it, so parallel lists must replay them in
    // this order: 15 and 5 merged into {10, 20} give positions 1 and 0.
    for (const CDateTime& start : received) {
        const size_t at = StartOrderedPosition(starts, start);
        starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(at), start);
        positions.push_back(at);
    }
    return positions;
}

void AppendDayFields(std::vector<uint8_t>& request, const CDateTime& day)
{
    CFieldWriter writer(request);
    // A negative part must be clamped before the cast: -1 would become 18446744073709551615 and be
    // written as year 1615.
    writer.WriteBcd(4, static_cast<uint64_t>(std::max(0, day.GetYear())));
    writer.WriteBcd(2, static_cast<uint64_t>(std::max(0, day.GetMonth())));
    writer.WriteBcd(2, static_cast<uint64_t>(std::max(0, day.GetDay())));
}
