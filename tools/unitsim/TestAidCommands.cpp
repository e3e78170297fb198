// Aids for tests and benchmarks that no real unit has.
#include "CommandHandlers.h"

namespace {

constexpr uint8_t kStream = 0xEE;
constexpr size_t kStreamPayload = 8192;

} // namespace

void RegisterTestAidCommands(CCommandRegistry& registry, const COptions& options)
{
    if (options.streamFrames == 0)
        return;
    // A burst of full-size frames, for the frame receive benchmark.
    registry.Register(kStream, [count = options.streamFrames](const Bytes&, SCommandContext&) {
        Bytes frame(kStreamPayload, 0x5A);
        frame[0] = kStream;
        frame[1] = kStatusMore;
        std::vector<Bytes> replies(count, frame);
        replies.back()[1] = kStatusLast;
        return replies;
    });
}
