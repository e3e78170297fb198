/*
 * Builds the reply frames and fields that several commands share, letting the unit description
 * replace a handler's answer and the fault plan change a file's announced size.
 */
#include "SimReplies.h"

#include "CommandHandlers.h"
#include "FaultPlan.h"
#include "UnitDescription.h"

#include <algorithm>

std::vector<Bytes> SplitRecords(uint8_t code, const std::vector<Bytes>& records, unsigned frames,
                                const std::function<void(CFieldWriter& writer, size_t count)>& prefix)
{
    const size_t count = std::max<size_t>(1, std::min<size_t>(frames, records.size()));
    // Rounded up, so the early frames fill first: 10 records in 4 frames go out as 3, 3, 3 and 1.
    // With 5 records in 4 frames it is 2, 2, 1 and 0, and the empty last frame still goes out
    // because it carries the closing status.
    const size_t perFrame = (records.size() + count - 1) / count;
    std::vector<Bytes> replies;
    for (size_t frame = 0, next = 0; frame < count; ++frame) {
        const size_t take = std::min(perFrame, records.size() - next);
        Bytes reply = StatusReply(code, frame + 1 == count ? kStatusLast : kStatusMore);
        CFieldWriter writer(reply);
        if (prefix)
            prefix(writer, take);
        for (size_t i = 0; i < take; ++i, ++next)
            writer.WriteBytes(records[next].data(), records[next].size());
        replies.push_back(std::move(reply));
    }
    return replies;
}

unsigned CommandVersion(const CUnitDescription& unit, uint8_t code)
{
    const auto it = unit.versions.find(code);
    return it == unit.versions.end() ? 0 : it->second;
}

void RegisterServed(CCommandRegistry& registry, uint8_t code, Handler handler)
{
    // The raw replies are looked up anew for each request by its first byte, so a request must
    // hold at least its code.
    registry.Register(code, [handler](const Bytes& request, SCommandContext& context) {
        const auto it = context.unit.config.rawReplies.find(request[0]);
        return it != context.unit.config.rawReplies.end() ? it->second : handler(request, context);
    });
}

void WriteAnnouncedSize(CFieldWriter& writer, uint64_t size, const CFaultPlan& faults)
{
    // Read as BCD without a look at the digits, 00 00 00 1A 00 makes 2000.
    if (faults.GarbledSize())
        writer.WriteBytes("\0\0\0\x1A\0", 5);
    else
        writer.WriteBcd(10, faults.AnnouncedSize().value_or(size));
}
