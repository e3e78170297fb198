// History days and the history files the unit prepares.
#include "CommandHandlers.h"
#include "FaultPlan.h"
#include "FrameLog.h"
#include "SimReplies.h"
#include "UnitDescription.h"

#include <algorithm>

namespace {

// 0x78, card, channel, camera -> 6 bytes, BCD4 count, day records.
std::vector<Bytes> HistoryDays(const Bytes&, SCommandContext& context)
{
    std::vector<Bytes> records;
    for (const CDateTime& day : context.unit.config.historyDays) {
        Bytes record;
        CFieldWriter writer(record);
        writer.WriteBcd(4, static_cast<uint64_t>(day.GetYear()));
        writer.WriteBcd(2, static_cast<uint64_t>(day.GetMonth()));
        writer.WriteBcd(2, static_cast<uint64_t>(day.GetDay()));
        records.push_back(record);
    }
    return SplitRecords(0x78, records, context.unit.config.replyFrames, [](CFieldWriter& writer, size_t count) {
        writer.WriteBytes("\0\0\0\0\0\0", 6);
        writer.WriteBcd(4, count);
    });
}

Bytes FileFrame(uint8_t code, uint8_t status, const SSimHistoryFile& file, unsigned images, const CFaultPlan& faults)
{
    Bytes frame = StatusReply(code, status);
    CFieldWriter writer(frame);
    writer.WriteCountedText(file.name);
    writer.WriteBcd(6, images);
    WriteAnnouncedSize(writer, file.size, faults);
    return frame;
}

// The file a unit gathers from its history frames for a 0x7A request (card,
// channel, camera, start, end, interval, and from version 3 the download
// size in MB) or a 0x7B request (the frame nearest the time). false
// for a request that does not parse.
bool GatherFile(const Bytes& request, SCommandContext& context, SSimHistoryFile& file)
{
    // A copy for this camera: it shares the encoded frames.
    SSimHistoryImages images = context.unit.config.historyImages;
    const uint8_t code = request[0];
    const unsigned version = CommandVersion(context.unit, code);
    CFieldReader reader(request);
    uint32_t count = 0, card = 0, channel = 0, camera = 0;
    CDateTime start, end;
    int startMs = 0, endMs = 0;
    if (!reader.Seek(1) || !reader.ReadBcd(4, count) || !reader.ReadBcd(4, card) || !reader.ReadBcd(4, channel) ||
        !reader.ReadBcd(4, camera) || !reader.ReadDateTimeHundredths(start, startMs))
        return false;
    if (images.untilNow)
        images.count = SimFramesUntil(images, UnitLocalTime(context.unit.config));
    const unsigned asked = card * 100 + channel * 10 + camera;
    if (!images.cameras.empty() &&
        std::find(images.cameras.begin(), images.cameras.end(), asked) == images.cameras.end())
        images.count = 0;
    for (size_t at; (at = images.caption.find("%c")) != std::string::npos;)
        images.caption.replace(at, 2, std::to_string(asked));
    SSimHistoryFileBuilt built;
    if (code == 0x7A) {
        uint32_t interval = 0, megabytes = 0;
        if (!reader.ReadDateTimeHundredths(end, endMs) || !reader.ReadBcd(8, interval) ||
            (version > 2 && !reader.ReadBcd(6, megabytes)))
            return false;
        const uint64_t limit = images.limitBytes ? images.limitBytes : uint64_t(megabytes) << 20;
        built = BuildSimHistoryFile(images, start, startMs, end, endMs, interval, limit);
    } else {
        // The one frame nearest the time asked, before or after it.
        unsigned frame = 0;
        if (SimNearestFrame(images, start, startMs, frame)) {
            CDateTime nearest;
            int nearestMs = 0;
            SimFrameTime(images, frame, nearest, nearestMs);
            built = BuildSimHistoryFile(images, nearest, nearestMs, nearest, nearestMs, 0, 0);
        }
    }
    context.unit.files[file.name] = std::make_shared<const Bytes>(built.file);
    file.images = built.images;
    file.size = built.file.size();
    file.restart = built.cut;
    file.restartTime = built.restartTime;
    file.restartMilliseconds = built.restartMilliseconds;
    context.log.Event(context.connection, "history file of " + std::to_string(built.images) + " images" +
                                              (built.cut ? ", cut at the download size" : ""));
    return true;
}

// Progress frames with the images found so far, then the final frame: for
// 0x7A from version 2 the text groups, and with a restart time (status 21)
// from version 3.
std::vector<Bytes> HistoryFile(const Bytes& request, SCommandContext& context)
{
    SSimHistoryFile& file = context.unit.config.historyFile;
    const CFaultPlan& faults = context.options.faults;
    const uint8_t code = request[0];
    if (context.unit.config.historyImages.present && !GatherFile(request, context, file))
        return {StatusReply(code, kStatusFailed)};
    std::vector<Bytes> frames;
    for (unsigned i = 1; i <= file.progressFrames; ++i)
        frames.push_back(FileFrame(code, kStatusMore, file, file.images * i / (file.progressFrames + 1), faults));
    const unsigned version = code == 0x7A ? CommandVersion(context.unit, code) : 0;
    const bool restart = file.restart && code == 0x7A;
    Bytes last = FileFrame(code, restart ? 21 : kStatusLast, file, file.images, faults);
    CFieldWriter writer(last);
    if (version >= 2) {
        writer.WriteBcd(2, file.texts.size());
        for (const auto& group : file.texts) {
            writer.WriteBcd(2, group.size());
            for (const std::string& text : group)
                writer.WriteCountedText(text);
        }
    }
    if (restart && version >= 3)
        writer.WriteDateTimeHundredths(file.restartTime, file.restartMilliseconds);
    frames.push_back(last);
    return frames;
}

} // namespace

void RegisterHistoryCommands(CCommandRegistry& registry)
{
    RegisterServed(registry, 0x78, HistoryDays);
    RegisterServed(registry, 0x7A, HistoryFile);
    RegisterServed(registry, 0x7B, HistoryFile);
}
