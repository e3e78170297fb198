// File size, file and live-image streams, uploads, unit control and the
// software installation.
#include "CommandHandlers.h"
#include "FrameLink.h"
#include "FrameLog.h"
#include "LiveImages.h"
#include "SimReplies.h"
#include "StopFlag.h"
#include "UnitDescription.h"

#include <algorithm>

namespace {

constexpr uint8_t kCommit = 0x05;
constexpr uint8_t kReload = 0x06;
constexpr uint8_t kBattery = 0x08;
constexpr uint8_t kReset = 0x09;
constexpr uint8_t kApplyUpdate = 0x0A;
constexpr uint8_t kUpdateMode = 0x0B;
constexpr uint8_t kFileSize = 0x40;
constexpr uint8_t kFileStream = 0x41;
constexpr uint8_t kLiveStream = 0x42;
constexpr uint8_t kUpload = 0x43;

bool ReadPath(const Bytes& request, std::string& path)
{
    CFieldReader reader(request);
    return reader.Seek(1) && reader.ReadCountedText(path);
}

// One of the unit's files, or else a camera's live file made now (the next
// one of its loop when next, else the one the next request gets). A file of
// the description stands in for a made live file, so that a test can serve
// a damaged one. Null when there is neither.
std::shared_ptr<const Bytes> FindFile(const CUnitDescription& unit, const std::string& path, bool next)
{
    const auto it = unit.files.find(path);
    if (it != unit.files.end())
        return it->second;
    auto made = std::make_shared<Bytes>();
    if (!MakeLiveFile(unit, path, *made, next))
        return nullptr;
    return made;
}

// 0x40, path -> 0x40, 0, BCD10 size; a missing file fails.
std::vector<Bytes> FileSize(const Bytes& request, SCommandContext& context)
{
    std::string path;
    if (!ReadPath(request, path))
        return {StatusReply(kFileSize, kStatusFailed)};
    const std::shared_ptr<const Bytes> contents = FindFile(context.unit, path, false);
    if (!contents)
        return {StatusReply(kFileSize, kStatusFailed)};
    Bytes reply = StatusReply(kFileSize, kStatusLast);
    CFieldWriter writer(reply);
    WriteAnnouncedSize(writer, contents->size(), context.options.faults);
    return {reply};
}

// The next block of the running stream: code, status, BCD6 number, BCD10
// (unused), BCD10 length, data. An endless stream goes on past the file's
// end with blocks of zeros.
Bytes NextBlock(SConnectionState& state, const CUnitDescription& unit, const CFaultPlan& faults)
{
    const Bytes& file = *state.streamFile;
    const bool endless = faults.EndlessStream() || faults.EmptyBlocks();
    const size_t left = faults.EmptyBlocks()               ? 0
                        : state.streamOffset < file.size() ? file.size() - state.streamOffset
                                                           : 0;
    const size_t count = faults.EmptyBlocks() ? 0 : endless ? unit.blockSize : std::min<size_t>(unit.blockSize, left);
    const bool last = !endless && state.streamOffset + count >= file.size();
    Bytes block;
    block.reserve(2 + DigitFieldSize(6) + 2 * DigitFieldSize(10) + count);
    block.push_back(state.streamCode);
    block.push_back(last ? kStatusLast : kStatusMore);
    CFieldWriter writer(block);
    ++state.streamBlock;
    writer.WriteBcd(6, faults.RepeatBlock(state.streamBlock) ? state.streamBlock - 1 : state.streamBlock);
    writer.WriteBcd(10, 0);
    writer.WriteBcd(10, count);
    writer.WriteBytes(file.data() + std::min(state.streamOffset, file.size()), std::min(count, left));
    block.resize(block.size() + count - std::min(count, left), 0);
    state.streamOffset += count;
    if (last)
        state.streaming = false;
    return block;
}

// 0x41 or 0x42 with a path starts a stream of blocks. The unit keeps up to
// streamWindow blocks unacknowledged (0x41, BCD6 number, in order) and sends
// the next one as each acknowledgement comes in.
std::vector<Bytes> Stream(const Bytes& request, SCommandContext& context)
{
    SConnectionState& state = *context.state;
    const CUnitDescription& unit = context.unit;
    const CFaultPlan& faults = context.options.faults;
    // Paced blocks go one at a time, each behind the acknowledgement of the
    // one before, so that an abort is read between them.
    const unsigned window = faults.BlockPaceMs() > 0 ? 1 : unit.streamWindow;
    auto more = [&](std::vector<Bytes>& replies) {
        while (state.streaming && state.streamBlock < state.streamAcked + window) {
            if (unit.streamStallAfter != 0 && state.streamBlock >= unit.streamStallAfter) {
                context.log.Event(context.connection, "stream stalls");
                break;
            }
            if (unit.killInStream != 0 && state.streamNumber == unit.killInStream &&
                state.streamBlock >= unit.killAfterBlocks) {
                context.log.Event(context.connection, "unit killed in the stream");
                context.killAfterReply = true;
                break;
            }
            if (faults.BlockPaceMs() > 0 && !SleepUnlessStopped(faults.BlockPaceMs()))
                break;
            replies.push_back(NextBlock(state, unit, faults));
        }
    };
    if (state.streamBlock > state.streamAcked && request[0] == kFileStream && request.size() == 4) {
        CFieldReader reader(request);
        uint32_t acknowledged = 0;
        if (!reader.Seek(1) || !reader.ReadBcd(6, acknowledged) || acknowledged != state.streamAcked + 1)
            return {StatusReply(state.streamCode, kStatusFailed)};
        state.streamAcked = acknowledged;
        std::vector<Bytes> replies;
        more(replies);
        return replies;
    }
    std::string path;
    if (!ReadPath(request, path))
        return {StatusReply(request[0], kStatusFailed)};
    state.streamFile = FindFile(unit, path, true);
    if (!state.streamFile)
        return {StatusReply(request[0], kStatusFailed)};
    state.streaming = true;
    state.streamNumber = ++context.unit.streamsStarted;
    state.streamCode = request[0];
    state.streamOffset = 0;
    state.streamBlock = 0;
    state.streamAcked = 0;
    std::vector<Bytes> replies;
    more(replies);
    return replies;
}

// 0x43, 1, path, BCD10 length starts an upload; 0x43, 2, BCD6 number, BCD6
// length, BCD10 position, data is one block, acknowledged with the highest
// block number received. The whole file joins the unit's files.
std::vector<Bytes> Upload(const Bytes& request, SCommandContext& context)
{
    SConnectionState& state = *context.state;
    CFieldReader reader(request);
    uint8_t step = 0;
    if (!reader.Seek(1) || !reader.ReadByte(step))
        return {StatusReply(kUpload, kStatusFailed)};
    if (step == 1) {
        std::string path;
        uint64_t length = 0;
        if (!reader.ReadCountedText(path) || !reader.ReadBcd(10, length))
            return {StatusReply(kUpload, kStatusFailed)};
        state.uploading = true;
        state.uploadPath = path;
        state.uploadLength = length;
        state.uploadData.clear();
        state.uploadBlock = 0;
        context.log.Event(context.connection, "upload of " + path + " (" + std::to_string(length) + " bytes)");
        return {StatusReply(kUpload, kStatusLast)};
    }
    uint32_t number = 0;
    uint32_t count = 0;
    uint64_t position = 0;
    if (!state.uploading || step != 2 || !reader.ReadBcd(6, number) || !reader.ReadBcd(6, count) ||
        !reader.ReadBcd(10, position) || reader.Remaining() != count || number != state.uploadBlock + 1 ||
        position != state.uploadData.size() || position + count > state.uploadLength)
        return {StatusReply(kUpload, kStatusFailed)};
    state.uploadData.insert(state.uploadData.end(), reader.Current(), reader.Current() + count);
    state.uploadBlock = number;
    const bool complete = state.uploadData.size() == state.uploadLength;
    if (complete) {
        context.unit.files[state.uploadPath] = std::make_shared<const Bytes>(state.uploadData);
        state.uploading = false;
        context.log.Event(context.connection, "upload of " + state.uploadPath + " complete");
    }
    Bytes ack = StatusReply(kUpload, complete ? kStatusLast : kStatusMore);
    ack.push_back(0);
    CFieldWriter(ack).WriteBcd(6, number);
    return {ack};
}

// 0x05: a few "still writing" frames, then done.
std::vector<Bytes> Commit(const Bytes&, SCommandContext& context)
{
    context.log.Event(context.connection, "commit to flash");
    return {StatusReply(kCommit, kStatusMore), StatusReply(kCommit, kStatusMore), StatusReply(kCommit, kStatusLast)};
}

std::vector<Bytes> Reload(const Bytes&, SCommandContext& context)
{
    context.log.Event(context.connection, "reload configuration");
    return {StatusReply(kReload, kStatusLast)};
}

std::vector<Bytes> Battery(const Bytes&, SCommandContext& context)
{
    if (context.unit.batteryFails)
        return {StatusReply(kBattery, kStatusFailed)};
    Bytes reply = StatusReply(kBattery, kStatusLast);
    CFieldWriter writer(reply);
    writer.WriteBcd(4, context.unit.batteryVolts);
    writer.WriteBcd(4, context.unit.batteryTenThousandths);
    return {reply};
}

// 0x09, BCD4 argument: the unit restarts, so the link ends after the answer.
std::vector<Bytes> Reset(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    uint32_t argument = 0;
    if (!reader.Seek(1) || !reader.ReadBcd(4, argument))
        return {StatusReply(kReset, kStatusFailed)};
    context.log.Event(context.connection, "reset " + std::to_string(argument));
    context.closeAfterReply = true;
    return {StatusReply(kReset, kStatusLast)};
}

std::vector<Bytes> UpdateMode(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    uint32_t flag = 0;
    if (!reader.Seek(1) || !reader.ReadBcd(2, flag) || flag > 1)
        return {StatusReply(kUpdateMode, kStatusFailed)};
    context.log.Event(context.connection, flag ? "update mode on" : "update mode off");
    return {StatusReply(kUpdateMode, kStatusLast)};
}

// 0x0A, path of an uploaded file: progress frames through the installation
// states (0 copying, then 8 to 10 writing the flash), the last one with
// status 0. With a pause between the frames the unit takes an abort while
// it copies, and ignores one once it writes.
std::vector<Bytes> ApplyUpdate(const Bytes& request, SCommandContext& context)
{
    std::string path;
    if (!ReadPath(request, path))
        return {StatusReply(kApplyUpdate, kStatusFailed)};
    const auto it = context.unit.files.find(path);
    if (it == context.unit.files.end())
        return {StatusReply(kApplyUpdate, kStatusFailed)};
    context.log.Event(context.connection, "installing " + path);
    const uint64_t total = it->second->size();
    std::vector<Bytes> replies;
    auto progress = [&](uint8_t status, unsigned state, uint64_t position) {
        Bytes frame = StatusReply(kApplyUpdate, status);
        CFieldWriter writer(frame);
        writer.WriteBcd(2, state);
        writer.WriteBcd(10, position);
        writer.WriteBcd(10, total);
        replies.push_back(frame);
    };
    for (uint64_t quarter = 0; quarter <= 4; ++quarter)
        progress(kStatusMore, 0, total * quarter / 4);
    for (unsigned state = 8; state <= 10; ++state)
        progress(kStatusMore, state, total);
    progress(kStatusLast, 10, total);
    const unsigned step = context.unit.installStepMs;
    if (step == 0 || !context.link)
        return replies;
    for (size_t i = 0; i + 1 < replies.size(); ++i) {
        if (!context.link->SendReplies({replies[i]})) {
            context.closeAfterReply = true;
            return {};
        }
        const bool writing = replies[i][2] >= 0x08; // BCD2 state after code and status
        Bytes next;
        switch (context.link->ReadFrame(next, step)) {
        case CFrameLink::EReadResult::Frame:
            if (!next.empty() && next[0] == kAbort && !writing) {
                context.log.Event(context.connection, "installation aborted");
                return {StatusReply(kAbort, kStatusLast)};
            }
            context.log.Event(context.connection,
                              writing ? "request ignored while writing" : "request ignored while copying");
            break;
        case CFrameLink::EReadResult::TimedOut:
            break;
        default:
            context.closeAfterReply = true;
            return {};
        }
    }
    context.log.Event(context.connection, "installed " + path);
    return {replies.back()};
}

} // namespace

void RegisterFileCommands(CCommandRegistry& registry)
{
    registry.Register(kCommit, Commit);
    registry.Register(kReload, Reload);
    registry.Register(kBattery, Battery);
    registry.Register(kReset, Reset);
    registry.Register(kApplyUpdate, ApplyUpdate);
    registry.Register(kUpdateMode, UpdateMode);
    registry.Register(kFileSize, FileSize);
    registry.Register(kFileStream, Stream);
    registry.Register(kLiveStream, Stream);
    registry.Register(kUpload, Upload);
}
