// The reply parsers of the configuration, state, history, image, event and
// recording commands.
#include "ReplyParsers.h"

#include "protocol/CommandProcessor.h"

namespace {

using P = CCommandProcessor;

// For an empty frame the pointer may be null and must not be read; the zero from Size that goes
// with it is what tells a parser so.
const uint8_t* Data(const std::vector<uint8_t>& frame)
{
    return frame.data();
}

int Size(const std::vector<uint8_t>& frame)
{
    // The parsers take their length as an int, hence the narrowing from size_t.
    return static_cast<int>(frame.size());
}

// Runs parse over every frame until one fails, as an exchange does.
template <typename Parse>
void EachFrame(const ReplyFrames& frames, Parse parse)
{
    // A rejected frame ends the run without reporting it, and whatever the lambda gathered from
    // earlier frames stays in the caller's variables. The checks that follow a call therefore have
    // to hold for partial and empty results too, not just for a complete reply.
    for (const auto& frame : frames)
        if (!parse(Data(frame), Size(frame)))
            return;
}

void IOStates(const ReplyFrames& frames)
{
    // Declared outside the lambda so that every frame's call works on the same object, as the
    // frames of one reply do; the other parsers' results below are kept the same way.
    CNumberTable2 lists;
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseIOStatesReply(r, n, lists); });
    Require(lists.size() <= 31);
}

void TriggeredInputs(const ReplyFrames& frames)
{
    std::vector<uint32_t> inputs;
    // The result is not examined here: running the parser over the frames is the whole test.
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseTriggeredInputsReply(r, n, inputs); });
}

void InputHistory(const ReplyFrames& frames)
{
    std::vector<SInputHistory> records;
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseInputHistoryReply(r, n, records); });
}

void IOConfig(const ReplyFrames& frames)
{
    uint32_t first = 0, second = 0;
    CInputList inputs;
    COutputList outputs;
    EachFrame(frames,
              [&](const uint8_t* r, int n) { return P::ParseIOConfigReply(r, n, first, second, inputs, outputs); });
}

void TriggerRecords(const ReplyFrames& frames)
{
    std::vector<SAlarmTrigger> triggers;
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseTriggerRecordsReply(r, n, triggers); });
    // Each trigger must carry at least one value, and the list must be ordered by secondValue,
    // then by thirdValue, with ties allowed. The pairs (5,2), (5,2), (6,0) pass, since 6 is above
    // 5 whatever the third value is; (5,3), (5,2) fail.
    for (size_t i = 0; i < triggers.size(); ++i) {
        Require(!triggers[i].values.empty());
        if (i > 0)
            Require(triggers[i - 1].secondValue < triggers[i].secondValue ||
                    (triggers[i - 1].secondValue == triggers[i].secondValue &&
                     triggers[i - 1].thirdValue <= triggers[i].thirdValue));
    }
}

void UnitTime(const ReplyFrames& frames)
{
    CDateTime time;
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseUnitTimeReply(r, n, time); });
}

void Drives(const ReplyFrames& frames)
{
    std::vector<uint32_t> drives;
    std::vector<uint64_t> sizes, frees, fourths, entries;
    EachFrame(frames, [&](const uint8_t* r, int n) {
        return P::ParseDriveInfoReply(r, n, drives, sizes, frees, fourths, entries);
    });
    // An index must mean the same drive in these lists, even when a later frame was rejected part
    // way through the reply.
    Require(drives.size() == sizes.size() && sizes.size() == entries.size());
}

void HistoryDays(const ReplyFrames& frames)
{
    std::vector<CDateTime> days;
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseHistoryDaysReply(r, n, days); });
    // Strict order, so the same day listed twice fails as well as a day out of order.
    Require(Ascending(days, true));
}

template <int Version>
void HistoryFile(const ReplyFrames& frames)
{
    P::SHistoryFile file;
    // The n > 1 test comes first, so a frame of no bytes or one byte ends the run before the
    // parser is called.
    EachFrame(frames, [&](const uint8_t* r, int n) { return n > 1 && P::ParseHistoryFileFrame(r, n, Version, file); });
    // One entry per group of a BCD2 group count, which reads up to 165
    // (FF): digit fields are taken as they come, unchecked.
    Require(file.texts.size() <= 165);
    // Uses the first frame's raw bytes as the text to fill in, so the input controls the format as
    // well as the count and name. It runs even after a rejected frame, with whatever file holds by
    // then. Indexing frames[0] relies on RunReplyParser handing over at least one frame.
    P::FillProgressFormat(std::string(frames[0].begin(), frames[0].end()), file.imageCount, file.fileName);
}

template <int Version>
void ImageSettings(const ReplyFrames& frames)
{
    SImageSettings settings;
    bool videoMode = false;
    EachFrame(frames,
              [&](const uint8_t* r, int n) { return P::ParseImageSettingsReply(r, n, Version, settings, videoMode); });
}

template <int Version>
void CameraSettings(const ReplyFrames& frames)
{
    std::vector<uint32_t> cameras;
    std::array<std::vector<uint32_t>, 5> values;
    EachFrame(frames, [&](const uint8_t* r, int n) {
        return P::ParseCameraImageSettingsReply(r, n, Version, cameras, values);
    });
    // A value list may be shorter than the camera list but not longer: with 4 cameras, 3 values
    // pass and 5 fail.
    for (const auto& list : values)
        Require(list.size() <= cameras.size());
}

void CameraNames(const ReplyFrames& frames)
{
    std::vector<P::SCameraNameRecord> records;
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseCameraNamesReply(r, n, records); });
}

void DayCounts(const ReplyFrames& frames)
{
    std::vector<CDateTime> dates;
    std::vector<uint32_t> counts;
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseDayCountsReply(r, n, dates, counts); });
    // Each date needs its count at the same index. Equal neighbouring dates are accepted here,
    // unlike in HistoryDays.
    Require(dates.size() == counts.size() && Ascending(dates, false));
}

void EventTimes(const ReplyFrames& frames)
{
    std::vector<CDateTime> starts, ends, merged, mergedEnds;
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseEventTimesReply(r, n, starts, ends); });
    Require(starts.size() == ends.size() && Ascending(starts, false));
    // Merging must keep the number of events and leave the starts in order. The requirement above
    // comes first, so the merge is handed lists of equal length that are already sorted by start.
    P::MergeEventTimes(starts, ends, merged, mergedEnds);
    Require(merged.size() == starts.size() && Ascending(merged, false));
}

void CommsConfig(const ReplyFrames& frames)
{
    std::string zone;
    SEthernetInfo ethernet;
    SModemInfo modems;
    uint32_t gateway = 0;
    // A reply of one frame: later frames are ignored, and the counts are compared with their lists
    // only when the parser accepts it.
    if (P::ParseCommsConfigReply(Data(frames[0]), Size(frames[0]), zone, ethernet, gateway, modems))
        Require(static_cast<size_t>(ethernet.count) == ethernet.addresses.size() &&
                static_cast<size_t>(modems.count) == modems.initStrings.size());
}

void TimeZones(const ReplyFrames& frames)
{
    std::vector<std::string> names;
    std::vector<int32_t> biases;
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseTimeZoneListReply(r, n, names, biases); });
    Require(names.size() == biases.size());
}

template <int Version>
void HistoryRecording(const ReplyFrames& frames)
{
    uint32_t duration = 0;
    std::vector<STimedHistoryRecord> timed;
    std::vector<STriggeredHistoryRecord> triggered;
    // The records gathered before a rejected frame are still built into frames below, so the
    // builder also meets partial and empty lists.
    EachFrame(frames, [&](const uint8_t* r, int n) {
        return P::ParseHistoryRecordingReply(r, n, Version, duration, timed, triggered);
    });
    // What was read goes out again in frames the unit can take.
    for (const auto& frame : P::BuildHistoryRecordingFrames(duration, Version, timed, triggered))
        Require(frame.size() <= 8192);
}

void AlarmRecording(const ReplyFrames& frames)
{
    std::vector<SAlarmRecord> records;
    EachFrame(frames, [&](const uint8_t* r, int n) { return P::ParseAlarmRecordingReply(r, n, records); });
    // Feeds the parsed records back through the builder, whose frames here may hold at most 512
    // bytes each.
    for (const auto& frame : P::BuildAlarmRecordingFrames(records))
        Require(frame.size() <= 512);
}

template <int Version>
void SystemInfo(const ReplyFrames& frames)
{
    SSystemInfo info;
    // The name list holds one entry more than the card count: a cardCount of 3 needs 4 names, and
    // 0 still needs one.
    if (P::ParseSystemInfoReply(Data(frames[0]), Size(frames[0]), Version, info))
        Require(info.cardNames.size() == static_cast<size_t>(info.cardCount) + 1);
}

// Constructed during static initialisation, which appends these entries to the shared table.
// Versions are template arguments because an entry holds a plain function pointer with no room for
// an extra parameter. The position in the table decides which first byte reaches a parser, so
// adding, removing or moving an entry sends saved inputs to other parsers. Were these 26 the only
// entries, a first byte of 28 would give 28 % 26 = 2, the input history.
const CParserRegistration registration = {
    {"0x50 input states", IOStates},
    {"0x55 triggered inputs", TriggeredInputs},
    {"0x5A input history", InputHistory},
    {"0x5B input and output definitions", IOConfig},
    {"0x59 trigger records", TriggerRecords},
    {"0x48 unit time", UnitTime},
    {"0x38 drives", Drives},
    {"0x78 history days", HistoryDays},
    {"0x7B history image", HistoryFile<0>},
    {"0x7A history image list v2", HistoryFile<2>},
    {"0x7A history image list v3", HistoryFile<3>},
    {"0x10 image settings v1", ImageSettings<1>},
    {"0x10 image settings v2", ImageSettings<2>},
    {"0x12 camera settings v1", CameraSettings<1>},
    {"0x12 camera settings v2", CameraSettings<2>},
    {"0x14 camera names", CameraNames},
    {"0x56 day counts", DayCounts},
    {"0x57 event times", EventTimes},
    {"0x80 comms", CommsConfig},
    {"0x83 time zones", TimeZones},
    {"0x84 history recording v1", HistoryRecording<1>},
    {"0x84 history recording v2", HistoryRecording<2>},
    {"0x86 alarm recording", AlarmRecording},
    {"0x88 system info v1", SystemInfo<1>},
    {"0x88 system info v5", SystemInfo<5>},
    {"0x88 system info v6", SystemInfo<6>},
};

} // namespace
