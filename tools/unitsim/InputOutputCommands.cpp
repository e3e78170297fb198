// Inputs, outputs, trigger waits, the input history and definitions, the
// alarm-trigger list, the clock and the drives.
#include "CommandHandlers.h"
#include "SimReplies.h"
#include "UnitDescription.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The active inputs per card now: the description's, changed by the steps
// whose time has come in the current cycle.
std::map<unsigned, std::vector<uint32_t>> InputStatesNow(const SUnitConfig& config)
{
    // A copy, so the steps change only this answer and the description keeps its starting states.
    std::map<unsigned, std::vector<uint32_t>> states = config.inputStates;
    if (config.inputSteps.empty())
        return states;
    uint64_t elapsed = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - config.started)
            .count());
    // Time wraps at the cycle length, and each cycle begins again from the description's states.
    // With a cycle of 10000 ms, 23000 ms after the start counts as 3000. A cycle of 0 runs the
    // steps once, and the last states then stay.
    if (config.inputCycleMs != 0)
        elapsed %= config.inputCycleMs;
    // A step replaces the card's whole list of active inputs and does not add to it. Steps are
    // applied in list order, so those of one card must be listed by rising time for the latest to
    // win.
    for (const SSimInputStep& step : config.inputSteps)
        if (step.afterMs <= elapsed)
            states[step.card] = step.active;
    return states;
}

// 0x50 / 0x51 -> BCD4 card count, BCD4 n, per card BCD4 card and a
// low-first set of its active items.
std::vector<Bytes> States(const Bytes& request, SCommandContext& context)
{
    const SUnitConfig& config = context.unit.config;
    // Only the inputs follow the timed steps; the outputs are shown as the last 0x52 request left
    // them, or as described.
    const auto states = request[0] == 0x50 ? InputStatesNow(config) : config.outputStates;
    Bytes reply = StatusReply(request[0], kStatusLast);
    CFieldWriter writer(reply);
    writer.WriteBcd(4, states.size());
    // One item count covers all the cards, so each card's set has the same width.
    writer.WriteBcd(4, config.ioCount);
    for (const auto& [card, active] : states) {
        writer.WriteBcd(4, card);
        writer.WriteBitSet(BitOrder::lowFirst, static_cast<int>(config.ioCount), active);
    }
    return {reply};
}

// 0x52, BCD4 card, BCD4 n, on set, BCD4 n, off set.
std::vector<Bytes> SetOutputs(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    unsigned card = 0;
    int n = 0, n2 = 0;
    std::vector<uint32_t> on, off;
    if (!reader.Seek(1) || !reader.ReadBcd(4, card) || !reader.ReadBcd(4, n) ||
        !reader.ReadBitSet(BitOrder::lowFirst, n, on) || !reader.ReadBcd(4, n2) ||
        !reader.ReadBitSet(BitOrder::lowFirst, n2, off) || reader.Remaining() != 0)
        return {Failed(request)};
    // The request has been read in full by now, so one that fails changes nothing. Indexing adds a
    // card not seen before, and 0x51 lists it from then on, even when both sets were empty.
    std::vector<uint32_t>& active = context.unit.config.outputStates[card];
    for (uint32_t output : on)
        if (std::find(active.begin(), active.end(), output) == active.end())
            active.push_back(output);
    // Switching off comes after switching on, so an output named in both sets ends up off. With 1
    // and 3 active, on 2 and 3, off 1, the result is 2 and 3, with 3 not entered twice.
    std::erase_if(active, [&](uint32_t output) { return std::find(off.begin(), off.end(), output) != off.end(); });
    std::sort(active.begin(), active.end());
    return {StatusReply(0x52, kStatusLast)};
}

// Trigger sets run high bit first, unlike the input and output states of 0x50 and 0x51.
Bytes TriggeredReply(const std::vector<uint32_t>& inputs, int n)
{
    Bytes reply = StatusReply(0x55, kStatusLast);
    CFieldWriter writer(reply);
    writer.WriteBcd(4, static_cast<uint64_t>(n));
    writer.WriteBitSet(BitOrder::highFirst, n, inputs);
    return reply;
}

// 0x55 with a wait: "waiting", then the watched inputs that triggered, if
// any do. The single byte 0x55 stops the wait.
std::vector<Bytes> WaitForTrigger(const Bytes& request, SCommandContext& context)
{
    // Must come before the parsing below, which would reject a lone code byte as too short. The
    // stop is answered with a final frame and an empty set.
    if (request.size() == 1)
        return {TriggeredReply({}, 0)};
    CFieldReader reader(request);
    uint32_t wait = 0;
    int n = 0;
    std::vector<uint32_t> watched;
    // The wait time is read to reach the fields behind it. Which inputs trigger is decided by the
    // description, not by time passing here.
    if (!reader.Seek(1) || !reader.ReadBcd(6, wait) || !reader.ReadBcd(4, n) ||
        !reader.ReadBitSet(BitOrder::highFirst, n, watched))
        return {Failed(request)};
    std::vector<uint32_t> triggered;
    for (uint32_t input : context.unit.config.triggeredInputs)
        if (std::find(watched.begin(), watched.end(), input) != watched.end())
            triggered.push_back(input);
    // The only frame says that more follows, so the exchange is left open until the client stops
    // the wait.
    if (triggered.empty())
        return {StatusReply(0x55, kStatusMore)};
    // The set has the width the request gave, so the client can match its bits with those it sent.
    return {StatusReply(0x55, kStatusMore), TriggeredReply(triggered, n)};
}

// 0x5A, BCD4 card, BCD4 input, since -> records of 13 bytes: the changes
// after that time, so that asking again from the last one sends no repeat.
std::vector<Bytes> InputHistory(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    unsigned card = 0, input = 0;
    CDateTime since;
    int sinceMs = 0;
    if (!reader.Seek(1) || !reader.ReadBcd(4, card) || !reader.ReadBcd(4, input) ||
        !reader.ReadDateTimeHundredths(since, sinceMs))
        return {Failed(request)};
    std::vector<Bytes> records;
    for (const SSimInputChange& change : context.unit.config.inputHistory) {
        // A card or input of 0 matches any.
        if ((card != 0 && change.card != card) || (input != 0 && change.input != input))
            continue;
        // Days are a floating-point count, so the seconds are rounded to a whole number before the
        // hundredths are added; otherwise equal times could differ by a tiny fraction. A change at
        // 257 ms counts as 25 hundredths, the same as a since time of 250 ms, and is therefore not
        // sent again.
        const int64_t changeHundredths = std::llround(change.time.GetDays() * 86400.0) * 100 + change.milliseconds / 10;
        const int64_t sinceHundredths = std::llround(since.GetDays() * 86400.0) * 100 + sinceMs / 10;
        if (changeHundredths <= sinceHundredths)
            continue;
        Bytes record;
        CFieldWriter writer(record);
        writer.WriteBcd(4, change.card);
        writer.WriteBcd(4, change.input);
        writer.WriteBcd(2, change.state ? 1 : 0);
        writer.WriteDateTimeHundredths(change.time, change.milliseconds);
        records.push_back(record);
    }
    return SplitRecords(0x5A, records, context.unit.config.replyFrames);
}

// The request's fields are not looked at. The input and output counts come from the lists of
// definitions, not from the item count that 0x50 and 0x51 use.
std::vector<Bytes> IOConfig(const Bytes&, SCommandContext& context)
{
    const SUnitConfig& config = context.unit.config;
    Bytes reply = StatusReply(0x5B, kStatusLast);
    CFieldWriter writer(reply);
    writer.WriteBcd(4, 0);
    writer.WriteBcd(4, config.ioFirst);
    writer.WriteBcd(4, config.ioSecond);
    writer.WriteBcd(4, config.inputs.size());
    for (const SSimInput& input : config.inputs) {
        writer.WriteBcd(2, input.state ? 1 : 0);
        writer.WriteBcd(8, input.value);
        writer.WriteBcd(2, input.enabled ? 1 : 0);
        writer.WriteCountedText(input.name);
    }
    writer.WriteBcd(4, config.outputs.size());
    for (const auto& [name, state] : config.outputs) {
        writer.WriteBcd(2, state ? 1 : 0);
        writer.WriteCountedText(name);
    }
    return {reply};
}

// The description already holds these as finished records, so they are passed on without being
// built field by field.
std::vector<Bytes> TriggerRecords(const Bytes&, SCommandContext& context)
{
    return SplitRecords(0x59, context.unit.config.alarmTriggers, context.unit.config.replyFrames,
                        [](CFieldWriter& writer, size_t count) { writer.WriteBcd(4, count); });
}

CDateTime LocalClock(const SUnitConfig& config)
{
    return UnitLocalTime(config);
}

// 0x48 local, 0x49 universal time.
std::vector<Bytes> UnitTime(const Bytes& request, SCommandContext& context)
{
    const SUnitConfig& config = context.unit.config;
    CDateTime time = LocalClock(config);
    // Times are counted in days, so the offset in minutes is divided by 1440. At an offset of 120
    // minutes, 14:00 local becomes 12:00.
    if (request[0] == 0x49)
        time = time - UnitUtcOffsetMinutes(config) / 1440.0;
    Bytes reply = StatusReply(request[0], kStatusLast);
    CFieldWriter(reply).WriteDateTime(time);
    return {reply};
}

std::vector<Bytes> SetUnitTime(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    CDateTime time;
    // Digits can be readable and still form no real date, so the time is tested for validity
    // before the clock is touched.
    if (!reader.Seek(1) || !reader.ReadDateTime(time) || !time.IsValid())
        return {Failed(request)};
    // A running clock runs on from the time set; a stopped one (a test's)
    // stays stopped at it.
    SUnitConfig& config = context.unit.config;
    // A valid clock value is what marks the stopped clock. Otherwise the difference from the base
    // is kept in whole seconds: a time 30 seconds ahead of the base stores 30, replacing any
    // earlier offset.
    if (config.clock.IsValid())
        config.clock = time;
    else
        config.clockOffsetSeconds = std::llround((time - UnitClockBase(config)) * 86400.0);
    return {StatusReply(0x4A, kStatusLast)};
}

// Each record has a fixed 22 bytes: a drive number of four digits and four values of ten digits.
std::vector<Bytes> Drives(const Bytes&, SCommandContext& context)
{
    std::vector<Bytes> records;
    for (const SSimDrive& drive : context.unit.config.drives) {
        Bytes record;
        CFieldWriter writer(record);
        writer.WriteBcd(4, drive.number);
        writer.WriteBcd(10, drive.size);
        writer.WriteBcd(10, drive.freeSpace);
        writer.WriteBcd(10, drive.fourth);
        writer.WriteBcd(10, drive.freeEntries);
        records.push_back(record);
    }
    return SplitRecords(0x38, records, context.unit.config.replyFrames,
                        [](CFieldWriter& writer, size_t count) { writer.WriteBcd(4, count); });
}

} // namespace

// Codes registered to the same handler are told apart there by the request's first byte, so a
// handler shared in this way must build its reply from that byte and not from a fixed code.
void RegisterInputOutputCommands(CCommandRegistry& registry)
{
    RegisterServed(registry, 0x50, States);
    RegisterServed(registry, 0x51, States);
    RegisterServed(registry, 0x52, SetOutputs);
    RegisterServed(registry, 0x55, WaitForTrigger);
    RegisterServed(registry, 0x5A, InputHistory);
    RegisterServed(registry, 0x5B, IOConfig);
    RegisterServed(registry, 0x59, TriggerRecords);
    RegisterServed(registry, 0x48, UnitTime);
    RegisterServed(registry, 0x49, UnitTime);
    RegisterServed(registry, 0x4A, SetUnitTime);
    RegisterServed(registry, 0x38, Drives);
}
