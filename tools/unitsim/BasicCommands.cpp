// Ping, abort, version query and log-off: what every connection answers.
#include "CommandHandlers.h"
#include "FaultPlan.h"
#include "FrameLog.h"
#include "UnitDescription.h"

namespace {

constexpr uint8_t kPing = 0x01;
constexpr uint8_t kVersions = 0x03;
constexpr uint8_t kLogOff = 0x04;

// 0x01, BCD6 sequence number -> 0x01, 0, the same sequence number.
std::vector<Bytes> Ping(const Bytes& request, SCommandContext&)
{
    if (request.size() < 1 + DigitFieldSize(6))
        return {StatusReply(kPing, kStatusFailed)};
    Bytes reply = StatusReply(kPing, kStatusLast);
    reply.insert(reply.end(), request.begin() + 1, request.begin() + 1 + DigitFieldSize(6));
    return {reply};
}

// Ends whatever stream or upload runs on the connection; the answer is a
// frame of exactly 10 bytes, which the client's receive looks for.
std::vector<Bytes> Abort(const Bytes&, SCommandContext& context)
{
    if (context.options.faults.IgnoreAbort()) {
        context.log.Event(context.connection, "fault ignore-abort");
        return {};
    }
    if (context.state) {
        context.state->streaming = false;
        context.state->uploading = false;
    }
    return {StatusReply(kAbort, kStatusLast)};
}

// 0x03, one byte per code -> 0x03, 0, then code and BCD4 version for every
// asked code the unit knows; unknown codes are left out.
std::vector<Bytes> Versions(const Bytes& request, SCommandContext& context)
{
    Bytes reply = StatusReply(kVersions, kStatusLast);
    for (size_t i = 1; i < request.size(); ++i) {
        const auto it = context.unit.versions.find(request[i]);
        if (it == context.unit.versions.end())
            continue;
        reply.push_back(request[i]);
        CFieldWriter(reply).WriteBcd(4, it->second);
    }
    return {reply};
}

std::vector<Bytes> LogOff(const Bytes&, SCommandContext& context)
{
    context.closeAfterReply = true;
    return {StatusReply(kLogOff, kStatusLast)};
}

} // namespace

void RegisterBasicCommands(CCommandRegistry& registry)
{
    registry.Register(kPing, Ping);
    registry.Register(kAbort, Abort);
    registry.Register(kVersions, Versions);
    registry.Register(kLogOff, LogOff);
}
