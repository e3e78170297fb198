/*
 * Converts between BCD2 fields and CDateTimeSpan values. The three readers share one helper and
 * differ only in how many fields they take and which slot the first one fills.
 */
#include "protocol/SpanFields.h"

#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"

namespace {

// Reads count BCD2 fields as hours, minutes, seconds, taking the last ones
// when fewer than three are read.
bool ReadComponents(CFieldReader& reader, int count, int first, CDateTimeSpan& span)
{
    int parts[3] = {0, 0, 0};
    // The slots are hours, minutes, seconds, and first + count must not exceed 3. With count 2,
    // fields 5 and 30 give 0:05:30 when first is 1, but 5:30:00 when it is 0.
    for (int i = 0; i < count; ++i)
        if (!reader.ReadBcd(2, parts[first + i]))
            return false;
    // Assigned only after every read succeeded, so a failed read leaves the caller's span as it
    // was.
    span = CDateTimeSpan(0, parts[0], parts[1], parts[2]);
    return true;
}

} // namespace

bool ReadMinutesSeconds(CFieldReader& reader, CDateTimeSpan& span)
{
    return ReadComponents(reader, 2, 1, span);
}

bool ReadHoursMinutesSeconds(CFieldReader& reader, CDateTimeSpan& span)
{
    return ReadComponents(reader, 3, 0, span);
}

bool ReadHoursMinutes(CFieldReader& reader, CDateTimeSpan& span)
{
    return ReadComponents(reader, 2, 0, span);
}

void WriteMinutesSeconds(CFieldWriter& writer, const CDateTimeSpan& span)
{
    writer.WriteBcd(2, static_cast<uint64_t>(span.GetMinutes()));
    writer.WriteBcd(2, static_cast<uint64_t>(span.GetSeconds()));
}

void WriteHoursMinutesSeconds(CFieldWriter& writer, const CDateTimeSpan& span)
{
    writer.WriteBcd(2, static_cast<uint64_t>(span.GetHours()));
    WriteMinutesSeconds(writer, span);
}

void WriteHoursMinutes(CFieldWriter& writer, const CDateTimeSpan& span)
{
    writer.WriteBcd(2, static_cast<uint64_t>(span.GetHours()));
    writer.WriteBcd(2, static_cast<uint64_t>(span.GetMinutes()));
}
