// Communication settings, time zones, the recording schedules and the
// system description. What the client writes is kept, so a read-back shows it.
#include "CommandHandlers.h"
#include "SimReplies.h"
#include "UnitDescription.h"

namespace {

// The type that opens each schedule record; it decides how long the fixed part behind it is.
constexpr uint8_t kTimedRecord = 1;
constexpr uint8_t kTriggeredRecord = 2;

std::vector<Bytes> CommsConfig(const Bytes&, SCommandContext& context)
{
    // The zone is kept apart from the other settings because 0x82 changes it alone. The rest goes
    // out as the bytes last stored.
    Bytes reply = StatusReply(0x80, kStatusLast);
    CFieldWriter writer(reply);
    writer.WriteCountedText(context.unit.config.timeZone);
    writer.WriteBytes(context.unit.config.comms.data(), context.unit.config.comms.size());
    return {reply};
}

// The request carries the fields of the read reply behind the time zone.
std::vector<Bytes> SetCommsConfig(const Bytes& request, SCommandContext& context)
{
    // Everything behind the code byte is stored without being parsed, and a request of the code
    // alone leaves the settings empty. The step past the first byte is valid because dispatch
    // drops empty requests.
    context.unit.config.comms.assign(request.begin() + 1, request.end());
    return {StatusReply(0x81, kStatusLast)};
}

std::vector<Bytes> SetTimeZone(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    std::string zone;
    // The zone must fill the payload exactly: bytes left over fail the request, and the stored
    // zone stays as it was.
    if (!reader.Seek(1) || !reader.ReadCountedText(zone) || reader.Remaining() != 0)
        return {Failed(request)};
    context.unit.config.timeZone = zone;
    return {StatusReply(0x82, kStatusLast)};
}

std::vector<Bytes> TimeZones(const Bytes&, SCommandContext& context)
{
    std::vector<Bytes> records;
    for (const auto& [name, bias] : context.unit.config.timeZones) {
        Bytes record;
        CFieldWriter writer(record);
        writer.WriteCountedText(name);
        // The cast gives a negative bias its 32-bit two's complement form: 300 goes out as
        // 0000012C, -60 as FFFFFFC4.
        writer.WriteHex(8, static_cast<uint32_t>(bias));
        records.push_back(record);
    }
    return SplitRecords(0x83, records, context.unit.config.replyFrames);
}

// Steps over a camera list, a count and then two bytes for each camera, so a count of 3 skips 6
// bytes. The width of the count is a parameter because history records use 2 digits and alarm
// records 4.
bool SkipCameras(CFieldReader& reader, int countDigits)
{
    size_t count = 0;
    return reader.ReadBcd(countDigits, count) && reader.Skip(count * 2);
}

// Splits the records of a write into their wire bytes; false when one is
// malformed.
bool SplitHistoryRecords(CFieldReader& reader, unsigned version, std::vector<Bytes>& records)
{
    while (reader.Remaining() > 0) {
        const size_t start = reader.Position();
        int type = 0;
        reader.ReadBcd(2, type);
        // The records carry no length of their own, so the type must give it: 5 bytes before the
        // cameras for a timed record, 9 for a triggered one, or 10 from version 2. With any other
        // type the start of the next record can't be found, and the whole write is refused.
        const bool fits = type == kTimedRecord       ? reader.Skip(5) && SkipCameras(reader, 2)
                          : type == kTriggeredRecord ? reader.Skip(version >= 2 ? 10 : 9) && SkipCameras(reader, 2)
                                                     : false;
        if (!fits)
            return false;
        // The reader now stands behind the record, so its start is found by going back the bytes
        // just read: from position 7 to 20, that is 13 bytes. The copy is needed because the
        // record outlives the request.
        records.emplace_back(reader.Current() - (reader.Position() - start), reader.Current());
    }
    return true;
}

// Works as the history split does, but accepts triggered records only. Their length also varies
// with the counted name, so the name has to be read to get past it.
bool SplitAlarmRecords(CFieldReader& reader, std::vector<Bytes>& records)
{
    while (reader.Remaining() > 0) {
        const size_t start = reader.Position();
        int type = 0;
        std::string name;
        if (!reader.ReadBcd(2, type) || type != kTriggeredRecord || !reader.Skip(1) || !reader.ReadCountedText(name) ||
            !reader.Skip(16) || !SkipCameras(reader, 4))
            return false;
        records.emplace_back(reader.Current() - (reader.Position() - start), reader.Current());
    }
    return true;
}

std::vector<Bytes> HistoryRecording(const Bytes&, SCommandContext& context)
{
    const uint32_t duration = context.unit.config.captureDuration;
    return SplitRecords(0x84, context.unit.config.historyRecords, context.unit.config.replyFrames,
                        [&](CFieldWriter& writer, size_t) { writer.WriteBcd(6, duration); });
}

// A first frame (flag 1) replaces the schedule; later frames add to it.
std::vector<Bytes> SetHistoryRecording(const Bytes& request, SCommandContext& context)
{
    // The whole frame is parsed into local variables before the configuration is touched, so a
    // malformed record anywhere in it leaves the old schedule and duration in place.
    CFieldReader reader(request);
    uint8_t first = 0;
    uint32_t duration = 0;
    std::vector<Bytes> records;
    if (!reader.Seek(1) || !reader.ReadByte(first) || !reader.ReadBcd(6, duration) ||
        !SplitHistoryRecords(reader, CommandVersion(context.unit, 0x85), records))
        return {Failed(request)};
    SUnitConfig& config = context.unit.config;
    // A first frame with 2 records and a later one with 3 leave 5 in the schedule. A first frame
    // without records empties it. The duration, unlike the records, is replaced by every accepted
    // frame.
    if (first == 1)
        config.historyRecords.clear();
    config.captureDuration = duration;
    config.historyRecords.insert(config.historyRecords.end(), records.begin(), records.end());
    return {StatusReply(0x85, kStatusLast)};
}

std::vector<Bytes> AlarmRecording(const Bytes&, SCommandContext& context)
{
    return SplitRecords(0x86, context.unit.config.alarmRecords, context.unit.config.replyFrames,
                        [](CFieldWriter& writer, size_t count) { writer.WriteBcd(4, count); });
}

// Follows the same rule as the history write: parse all, then clear on flag 1, then append. There
// is no duration in this frame.
std::vector<Bytes> SetAlarmRecording(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    uint8_t first = 0;
    std::vector<Bytes> records;
    if (!reader.Seek(1) || !reader.ReadByte(first) || !SplitAlarmRecords(reader, records))
        return {Failed(request)};
    SUnitConfig& config = context.unit.config;
    if (first == 1)
        config.alarmRecords.clear();
    config.alarmRecords.insert(config.alarmRecords.end(), records.begin(), records.end());
    return {StatusReply(0x87, kStatusLast)};
}

// The layout of the version the unit reports for 0x88.
std::vector<Bytes> SystemInfo(const Bytes&, SCommandContext& context)
{
    // Each field is tested against the version by itself, since later versions also put fields
    // between older ones. Version 3 gets the system type, mode, cards, registers and controllers,
    // but not the subsystem type, which version 6 puts before the mode.
    const unsigned version = CommandVersion(context.unit, 0x88);
    const SUnitConfig& config = context.unit.config;
    Bytes reply = StatusReply(0x88, kStatusLast);
    CFieldWriter writer(reply);
    if (version >= 2)
        writer.WriteBcd(4, config.systemType);
    if (version >= 6)
        writer.WriteBcd(4, config.subSystemType);
    if (version >= 2)
        writer.WriteBcd(4, config.mode);
    // Counts come before what they count, so the client can walk the nested lists. For the default
    // unit this gives 2 cards of 2 channels each, with camera counts 2 and 2, then 4 and 4.
    writer.WriteBcd(2, config.cards.size());
    for (const SSimCard& card : config.cards) {
        writer.WriteBcd(2, card.name.size());
        writer.WriteBytes(card.name.data(), card.name.size());
        writer.WriteBcd(2, card.channels.size());
        for (const SSimChannel& channel : card.channels)
            writer.WriteBcd(2, channel.cameras.size());
    }
    writer.WriteBcd(2, 0);
    if (version >= 3) {
        writer.WriteBcd(4, config.registers);
        writer.WriteBcd(4, config.controllers);
        writer.WriteBcd(4, 0);
    }
    if (version >= 4) {
        // The five parts differ in width and base, so they can't share one loop. The default
        // unit's 1, 5, 10, 2000, 0 go out as 0001, 000005, 000010, 002000 and, in hex, 000000.
        writer.WriteBcd(4, config.os[0]);
        for (int i = 1; i < 4; ++i)
            writer.WriteBcd(6, config.os[static_cast<size_t>(i)]);
        writer.WriteHex(6, config.os[4]);
    }
    if (version >= 5) {
        for (unsigned part : config.software)
            writer.WriteBcd(4, part);
        // Both dates are constants and not part of the configuration, so a description can't
        // change them.
        writer.WriteBcd(4, 2024), writer.WriteBcd(2, 1), writer.WriteBcd(2, 15);
        writer.WriteDateTime(CDateTime(2024, 2, 1, 8, 30, 0));
    }
    return {reply};
}

} // namespace

// The handlers keep no state of their own; all of it is in the unit's configuration. That lets the
// configuration memory commands run them from a second registry and replace the write codes here
// with wrappers, while the reads still see what was written.
void RegisterConfigCommands(CCommandRegistry& registry)
{
    RegisterServed(registry, 0x80, CommsConfig);
    RegisterServed(registry, 0x81, SetCommsConfig);
    RegisterServed(registry, 0x82, SetTimeZone);
    RegisterServed(registry, 0x83, TimeZones);
    RegisterServed(registry, 0x84, HistoryRecording);
    RegisterServed(registry, 0x85, SetHistoryRecording);
    RegisterServed(registry, 0x86, AlarmRecording);
    RegisterServed(registry, 0x87, SetAlarmRecording);
    RegisterServed(registry, 0x88, SystemInfo);
}
