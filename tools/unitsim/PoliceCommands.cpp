// Police events of a camera (card, channel, camera as BCD2 fields): days
// (0x90), the events of a day (0x91) and marking one downloaded (0x92).
#include "TransactionReplies.h"
#include "UnitDescription.h"

namespace {

constexpr uint8_t kPoliceDays = 0x90;
constexpr uint8_t kEvents = 0x91;
constexpr uint8_t kDownloaded = 0x92;

SPoliceCamera* ReadCamera(CFieldReader& reader, CUnitDescription& unit)
{
    unsigned card = 0;
    unsigned channel = 0;
    unsigned camera = 0;
    if (!reader.Seek(1) || !reader.ReadBcd(2, card) || !reader.ReadBcd(2, channel) || !reader.ReadBcd(2, camera))
        return nullptr;
    return unit.transactions.FindCamera(card, channel, camera);
}

// Three bytes the client skips stand between the status and the count.
void Padding(Bytes& frame, size_t)
{
    frame.insert(frame.end(), 3, 0);
}

// 0x90, camera -> frames of day-count records. A client reads the first
// frame only.
std::vector<Bytes> PoliceDays(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    const SPoliceCamera* camera = ReadCamera(reader, context.unit);
    if (!camera)
        return {StatusReply(kPoliceDays, kStatusFailed)};
    std::vector<CDateTime> starts;
    for (const SPoliceEvent& event : camera->events)
        starts.push_back(event.start);
    return FramedReplies(kPoliceDays, DayCountRecords(starts), context.unit.transactions.recordsPerFrame, Padding);
}

// 0x91, camera, day -> frames of 29-byte records: start, end, eight BCD2
// trigger codes, last downloaded.
std::vector<Bytes> PoliceEvents(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    const SPoliceCamera* camera = ReadCamera(reader, context.unit);
    CDateTime day;
    if (!camera || !ReadDay(reader, day))
        return {StatusReply(kEvents, kStatusFailed)};
    std::vector<Bytes> records;
    for (const SPoliceEvent& event : camera->events) {
        if (!SameDay(event.start, day))
            continue;
        Bytes record;
        CFieldWriter writer(record);
        writer.WriteDateTime(event.start);
        writer.WriteDateTime(event.end);
        for (uint32_t code : event.triggers)
            writer.WriteBcd(2, code);
        writer.WriteDateTime(event.downloaded);
        records.push_back(std::move(record));
    }
    return FramedReplies(kEvents, records, context.unit.transactions.recordsPerFrame, Padding);
}

// 0x92, camera, event start, download time -> 0x92, 0 when the event exists.
std::vector<Bytes> Downloaded(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    SPoliceCamera* camera = ReadCamera(reader, context.unit);
    CDateTime start;
    CDateTime time;
    if (!camera || !reader.ReadDateTime(start) || !reader.ReadDateTime(time))
        return {StatusReply(kDownloaded, kStatusFailed)};
    for (SPoliceEvent& event : camera->events)
        if (event.start == start) {
            event.downloaded = time;
            return {StatusReply(kDownloaded, kStatusLast)};
        }
    return {StatusReply(kDownloaded, kStatusFailed)};
}

} // namespace

void RegisterPoliceCommands(CCommandRegistry& registry)
{
    registry.Register(kPoliceDays, PoliceDays);
    registry.Register(kEvents, PoliceEvents);
    registry.Register(kDownloaded, Downloaded);
}
