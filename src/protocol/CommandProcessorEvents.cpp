// Alarm and motion days and the events of one day, and the day and event
// record readers that the other day lists share.
#include "protocol/CommandProcessor.h"
#include "protocol/EventRecords.h"
#include "protocol/FieldReader.h"
#include "protocol/ReplyFrame.h"
#include "protocol/FieldWriter.h"

namespace {

// The date of a BCD4 year, BCD2 month, BCD2 day at the reader.
CDateTime ReadDate(CFieldReader& reader)
{
    // These reads go unchecked, so the caller first makes sure that the 4 bytes are there: 2 for
    // the year and 1 each for month and day.
    int year = 0, month = 0, day = 0;
    reader.ReadBcd(4, year);
    reader.ReadBcd(2, month);
    reader.ReadBcd(2, day);
    CDateTime date;
    date.SetDate(year, month, day);
    return date;
}

// The record count of a day-list or event frame, when exactly that many
// records of size fill the rest of the frame.
bool ReadRecordCount(CFieldReader& reader, size_t size, uint32_t& count)
{
    // The count lies at bytes 3 and 4 and the records start at byte 5. Two records of 4 bytes need
    // exactly 8 more bytes; one byte more or less refuses the frame before any record is read.
    return reader.Seek(3) && reader.ReadBcd(4, count) && reader.Remaining() == size_t{count} * size;
}

} // namespace

// Puts one day into a list that is already in ascending order, keeping it sorted and free of
// duplicates. With 3 May and 7 May listed, 5 May goes in at index 1. Returns the bytes used, also
// for a day already listed, so that the caller can step on; 0 means that too few bytes were left.
int CCommandProcessor::ParseDayRecord(const uint8_t* bytes, int count, std::vector<CDateTime>& dates)
{
    CFieldReader reader = FrameReader(bytes, count);
    if (reader.Remaining() < kDayRecordSize)
        return 0;
    const CDateTime date = ReadDate(reader);
    for (size_t i = 0; i < dates.size(); ++i) {
        if (dates[i] == date)
            return kDayRecordSize;
        if (dates[i] > date) {
            dates.insert(dates.begin() + static_cast<ptrdiff_t>(i), date);
            return kDayRecordSize;
        }
    }
    dates.push_back(date);
    return kDayRecordSize;
}

// Inserts each new event at the place its start has in starts, and its end at the same index in
// ends, so the pairs stay together. Both lists must be equally long on entry, as an index found in
// one is used in the other. If the new lists differ in length, the surplus is ignored.
void CCommandProcessor::MergeEventTimes(const std::vector<CDateTime>& newStarts, const std::vector<CDateTime>& newEnds,
                                        std::vector<CDateTime>& starts, std::vector<CDateTime>& ends)
{
    for (size_t i = 0; i < newStarts.size() && i < newEnds.size(); ++i) {
        const size_t at = StartOrderedPosition(starts, newStarts[i]);
        starts.insert(starts.begin() + static_cast<ptrdiff_t>(at), newStarts[i]);
        ends.insert(ends.begin() + static_cast<ptrdiff_t>(at), newEnds[i]);
    }
}

bool CCommandProcessor::ParseDayCountsReply(const uint8_t* reply, int length, std::vector<CDateTime>& dates,
                                            std::vector<uint32_t>& counts)
{
    CFieldReader reader = FrameReader(reply, length);
    uint32_t count = 0;
    if (!ReadRecordCount(reader, kDayCountRecordSize, count))
        return false;
    // The record parser returns the bytes it used, and skipping them brings the reader to the next
    // record.
    for (uint32_t i = 0; i < count; ++i)
        reader.Skip(ParseDayCountRecord(reader.Current(), reader.Remaining(), dates, counts));
    return true;
}

bool CCommandProcessor::ParseEventTimesReply(const uint8_t* reply, int length, std::vector<CDateTime>& starts,
                                             std::vector<CDateTime>& ends)
{
    CFieldReader reader = FrameReader(reply, length);
    uint32_t count = 0;
    if (!ReadRecordCount(reader, kEventTimeRecordSize, count))
        return false;
    // One position serves all records of the frame and starts again at 0 with the next frame.
    int position = 0;
    for (uint32_t i = 0; i < count; ++i)
        reader.Skip(ParseEventTimeRecord(reader.Current(), reader.Remaining(), starts, ends, position));
    return true;
}

// Shared by the alarm and motion day lists, which differ only in the command code and in what
// number selects. A negative number is sent as 0. The lists are filled frame by frame: status 8
// asks for the next frame, 0 ends the exchange, and a frame that does not parse leads to a retry.
bool CCommandProcessor::GetDays(uint8_t code, int number, std::vector<CDateTime>& dates, std::vector<uint32_t>& counts)
{
    std::vector<uint8_t> request = {code};
    CFieldWriter(request).WriteBcd(2, static_cast<uint64_t>(number < 0 ? 0 : number));
    // Every frame is read: a reply of several frames would otherwise report
    // success with days missing and leave its last frames to spoil the next
    // exchange.
    return ExchangeFrames(
        request, 16384, 5000,
        [&](const uint8_t* reply, int length) {
            const uint8_t status = reply[1];
            // An alarm input the unit does not have: asking again changes nothing.
            if (status == 4 && code == 0x56)
                return FrameVerdict::stop;
            if ((status != 0 && status != 8) || !ParseDayCountsReply(reply, length, dates, counts))
                return FrameVerdict::retry;
            return status == 0 ? FrameVerdict::done : FrameVerdict::more;
        },
        [&] {
            // Days of a broken attempt must not mix with those of the next one.
            dates.clear();
            counts.clear();
        });
}

bool CCommandProcessor::GetAlarmDays(int input, std::vector<CDateTime>& dates, std::vector<uint32_t>& counts)
{
    return GetDays(0x56, input, dates, counts);
}

bool CCommandProcessor::GetMotionDays(int camera, std::vector<CDateTime>& dates, std::vector<uint32_t>& counts)
{
    return GetDays(0x60, camera, dates, counts);
}

// Adds the day's events to what starts and ends already hold, unlike GetDays, whose callback
// clears the caller's lists. Several inputs or cameras can thus be gathered into one pair of lists
// by calling this repeatedly.
bool CCommandProcessor::GetEventTimesForDay(uint8_t code, int number, const CDateTime& day,
                                            std::vector<CDateTime>& starts, std::vector<CDateTime>& ends)
{
    std::vector<uint8_t> request = {code};
    CFieldWriter writer(request);
    writer.WriteBcd(2, static_cast<uint64_t>(number < 0 ? 0 : number));
    // An invalid day is sent as zeros in all three fields.
    writer.WriteBcd(4, static_cast<uint64_t>(day.IsValid() ? day.GetYear() : 0));
    writer.WriteBcd(2, static_cast<uint64_t>(day.IsValid() ? day.GetMonth() : 0));
    writer.WriteBcd(2, static_cast<uint64_t>(day.IsValid() ? day.GetDay() : 0));
    // The reply is parsed into lists of its own: retries can clear these without touching the
    // caller's events, and a failed exchange leaves the caller's lists unchanged.
    std::vector<CDateTime> newStarts, newEnds;
    const bool ok = Exchange(
        request, 16384, 30000,
        [&](const uint8_t* reply, int length) { return ParseEventTimesReply(reply, length, newStarts, newEnds); }, true,
        [&] {
            newStarts.clear();
            newEnds.clear();
        });
    if (ok)
        MergeEventTimes(newStarts, newEnds, starts, ends);
    return ok;
}

bool CCommandProcessor::GetAlarmTimesForDay(int input, const CDateTime& day, std::vector<CDateTime>& starts,
                                            std::vector<CDateTime>& ends)
{
    return GetEventTimesForDay(0x57, input, day, starts, ends);
}

bool CCommandProcessor::GetMotionTimesForDay(int camera, const CDateTime& day, std::vector<CDateTime>& starts,
                                             std::vector<CDateTime>& ends)
{
    return GetEventTimesForDay(0x61, camera, day, starts, ends);
}
