// Alarm and motion days with their counts, and the events of one day.
#include "CommandHandlers.h"
#include "SimReplies.h"
#include "UnitDescription.h"

namespace {

constexpr uint8_t kNoSuchInput = 4;

void WriteCountPrefix(CFieldWriter& writer, size_t count)
{
    writer.WriteByte(0);
    writer.WriteBcd(4, count);
}

// 0x56 / 0x60, BCD2 input or camera -> a byte, BCD4 count, day-count records.
// An alarm input the unit does not have answers status 4.
std::vector<Bytes> EventDays(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    unsigned number = 0;
    if (!reader.Seek(1) || !reader.ReadBcd(2, number))
        return {StatusReply(request[0], kStatusFailed)};
    const SUnitConfig& config = context.unit.config;
    const auto& lists = request[0] == 0x56 ? config.alarmDays : config.motionDays;
    const auto it = lists.find(number);
    if (it == lists.end() && request[0] == 0x56)
        return {StatusReply(0x56, kNoSuchInput)};
    std::vector<Bytes> records;
    if (it != lists.end())
        for (const auto& [day, count] : it->second) {
            Bytes record;
            CFieldWriter writer(record);
            writer.WriteBcd(4, static_cast<uint64_t>(day.GetYear()));
            writer.WriteBcd(2, static_cast<uint64_t>(day.GetMonth()));
            writer.WriteBcd(2, static_cast<uint64_t>(day.GetDay()));
            writer.WriteBcd(4, count);
            records.push_back(record);
        }
    return SplitRecords(request[0], records, config.replyFrames, WriteCountPrefix);
}

// 0x57 / 0x61, BCD2 number, BCD4 year, BCD2 month, BCD2 day -> a byte,
// BCD4 count, event records of that day.
std::vector<Bytes> Events(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    unsigned number = 0;
    int year = 0, month = 0, day = 0;
    if (!reader.Seek(1) || !reader.ReadBcd(2, number) || !reader.ReadBcd(4, year) || !reader.ReadBcd(2, month) ||
        !reader.ReadBcd(2, day))
        return {StatusReply(request[0], kStatusFailed)};
    const SUnitConfig& config = context.unit.config;
    const auto& lists = request[0] == 0x57 ? config.alarmEvents : config.motionEvents;
    std::vector<Bytes> records;
    const auto it = lists.find(number);
    if (it != lists.end())
        for (const SSimEvent& event : it->second) {
            if (event.start.GetYear() != year || event.start.GetMonth() != month || event.start.GetDay() != day)
                continue;
            Bytes record;
            CFieldWriter writer(record);
            writer.WriteDateTime(event.start);
            writer.WriteDateTime(event.end);
            records.push_back(record);
        }
    return SplitRecords(request[0], records, config.replyFrames, WriteCountPrefix);
}

} // namespace

void RegisterEventCommands(CCommandRegistry& registry)
{
    RegisterServed(registry, 0x56, EventDays);
    RegisterServed(registry, 0x60, EventDays);
    RegisterServed(registry, 0x57, Events);
    RegisterServed(registry, 0x61, Events);
}
