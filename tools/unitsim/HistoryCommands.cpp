// History days and the history files the unit prepares.
#include "CommandHandlers.h"
#include "SimReplies.h"
#include "UnitDescription.h"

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

Bytes FileFrame(uint8_t code, uint8_t status, const SSimHistoryFile& file, unsigned images)
{
    Bytes frame = StatusReply(code, status);
    CFieldWriter writer(frame);
    writer.WriteCountedText(file.name);
    writer.WriteBcd(6, images);
    writer.WriteBcd(10, file.size);
    return frame;
}

// Progress frames with the images found so far, then the final frame: for
// 0x7A from version 2 the text groups, and with a restart time (status 21)
// from version 3.
std::vector<Bytes> HistoryFile(const Bytes& request, SCommandContext& context)
{
    const SSimHistoryFile& file = context.unit.config.historyFile;
    const uint8_t code = request[0];
    std::vector<Bytes> frames;
    for (unsigned i = 1; i <= file.progressFrames; ++i)
        frames.push_back(FileFrame(code, kStatusMore, file, file.images * i / (file.progressFrames + 1)));
    const unsigned version = code == 0x7A ? CommandVersion(context.unit, code) : 0;
    const bool restart = file.restart && code == 0x7A;
    Bytes last = FileFrame(code, restart ? 21 : kStatusLast, file, file.images);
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
