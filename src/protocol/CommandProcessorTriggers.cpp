// The unit's alarm-trigger list and the reader of its records.
#include "protocol/CommandProcessor.h"
#include "protocol/FieldReader.h"
#include "protocol/ReplyFrame.h"
#include "protocol/SpanFields.h"

namespace {

// Bytes ahead of the value list: three one-byte values, spans of 2, 3, 3 and 2 bytes, one more
// value and a two-byte count, so 3 + 10 + 1 + 2 = 16.
constexpr size_t kTriggerFixedSize = 16;

int ReadBcd2(CFieldReader& reader)
{
    int value = 0;
    reader.ReadBcd(2, value);
    return value;
}

} // namespace

// Returns the bytes the record took, or 0 when it is cut short. A complete record takes at least
// 16, so 0 is never a success.
int CCommandProcessor::ParseTriggerRecord(const uint8_t* bytes, int count, std::vector<SAlarmTrigger>& triggers)
{
    CFieldReader reader = FrameReader(bytes, count);
    if (reader.Remaining() < kTriggerFixedSize)
        return 0;
    SAlarmTrigger trigger;
    trigger.firstValue = ReadBcd2(reader);
    trigger.secondValue = ReadBcd2(reader);
    trigger.thirdValue = ReadBcd2(reader);
    ReadMinutesSeconds(reader, trigger.firstSpan);
    ReadHoursMinutesSeconds(reader, trigger.secondSpan);
    ReadHoursMinutesSeconds(reader, trigger.thirdSpan);
    ReadMinutesSeconds(reader, trigger.fourthSpan);
    trigger.furtherValue = ReadBcd2(reader);
    size_t values = 0;
    reader.ReadBcd(4, values);
    // Each value takes two bytes, so a count of 3 needs 6 more; testing here lets the loop read
    // unchecked.
    if (reader.Remaining() < values * 2)
        return 0;
    for (size_t i = 0; i < values; ++i) {
        uint32_t value = 0;
        reader.ReadBcd(4, value);
        trigger.values.push_back(value);
    }
    // A record without values is not kept, but the records behind it are
    // still read.
    if (!trigger.values.empty()) {
        // Keeps the list ordered by secondValue, then thirdValue, across calls. The walk stops at
        // the first larger entry, so equal ones stay in order of arrival: with (1,2) and (1,5)
        // held, another (1,2) goes between them.
        auto at = triggers.begin();
        while (at != triggers.end() &&
               !(at->secondValue > trigger.secondValue ||
                 (at->secondValue == trigger.secondValue && at->thirdValue > trigger.thirdValue)))
            ++at;
        triggers.insert(at, std::move(trigger));
    }
    return static_cast<int>(reader.Position());
}

bool CCommandProcessor::ParseTriggerRecordsReply(const uint8_t* reply, int length, std::vector<SAlarmTrigger>& triggers)
{
    CFieldReader reader = FrameReader(reply, length);
    uint32_t count = 0;
    if (!reader.Seek(2) || !reader.ReadBcd(4, count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const int used = ParseTriggerRecord(reader.Current(), static_cast<int>(reader.Remaining()), triggers);
        // Without a size there is no way to find the next record, so the reply fails; records
        // already inserted stay in triggers.
        if (used == 0)
            return false;
        reader.Skip(static_cast<size_t>(used));
    }
    // Bytes left over behind the counted records fail the reply as well.
    return reader.Remaining() == 0;
}

bool CCommandProcessor::SupportsTriggerRecords()
{
    return GetCommandVersion(0x59) > 0;
}

bool CCommandProcessor::GetTriggerRecords(std::vector<SAlarmTrigger>& triggers)
{
    return Exchange(
        {0x59}, 16384, 5000,
        [&](const uint8_t* reply, int length) { return ParseTriggerRecordsReply(reply, length, triggers); }, true,
        [&] { triggers.clear(); });
}
