// The reply parsers of the register, police-event and access-control
// commands, and the day and event records they share. Each record is decoded
// here once more, field by field, to check where the parser put it.
#include "ReplyParsers.h"

#include "protocol/CommandProcessor.h"
#include "protocol/EventRecords.h"
#include "protocol/FieldReader.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>

namespace {

using P = CCommandProcessor;
using Bytes = std::vector<uint8_t>;
using Times = std::vector<CDateTime>;
// A date as == tells dates apart: the days and the status.
using DateKey = std::pair<double, int>;

// Two date-times of seven bytes each and a six-digit BCD value in three bytes: 7 + 7 + 3 = 17.
constexpr size_t kTransRecordSize = 17;
// Three date-times and eight one-byte trigger codes: 3 * 7 + 8 = 29.
constexpr size_t kPoliceRecordSize = 29;

// Gives std::sort and the tuples below a plain pair to order and compare, with the status taking
// part, so two dates with equal days but different status stay apart.
DateKey Key(const CDateTime& time)
{
    return {time.GetDays(), time.GetStatus()};
}

// Counts digits, not bytes: two digits to a byte, so 4 digits take two bytes. Nothing is checked
// against the frame's end here, so callers test the size first.
uint32_t Bcd(const Bytes& frame, size_t offset, int digits)
{
    return static_cast<uint32_t>(BcdToInt(frame.data() + offset, digits));
}

// Where a start-ordered insert puts start: before the entries equal to it.
size_t InsertPosition(const Times& starts, const CDateTime& start)
{
    // The binary search needs starts in ascending order, which the callers check after each parse.
    // With starts 10:00, 10:00 and 11:00, a new 10:00 goes to index 0.
    return static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), start) - starts.begin());
}

// How many records of size bytes a frame holds behind its count field.
size_t RecordsRead(const Bytes& frame, size_t countOffset, size_t size)
{
    // The count a frame claims is capped by the whole records that fit. With the count at offset
    // 3, a claim of 5 and 40 bytes of 17-byte records, (40 - 3 - 2) / 17 gives 2. The frame must
    // reach past its count field, or the unsigned subtraction wraps.
    return std::min<size_t>(Bcd(frame, countOffset, 4), (frame.size() - countOffset - 2) / size);
}

// The same entries, in whatever order.
template <typename T>
bool SameEntries(std::vector<T> a, std::vector<T> b)
{
    // Both lists are copies, so sorting leaves the caller's order alone. Duplicates count: an
    // entry held twice in one list must be in the other twice.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// ---- day counts ---------------------------------------------------------------------

uint64_t Total(const std::vector<uint32_t>& counts)
{
    // The 64-bit start value makes the whole sum 64-bit; a 32-bit one could wrap.
    return std::accumulate(counts.begin(), counts.end(), uint64_t{0});
}

// Parallel lists, dates ascending with one entry per date.
void RequireDayCounts(const Times& dates, const std::vector<uint32_t>& counts)
{
    Require(dates.size() == counts.size() && Ascending(dates, false));
    std::vector<DateKey> keys(dates.size());
    std::transform(dates.begin(), dates.end(), keys.begin(), Key);
    // Sorting the keys brings equal dates side by side, which is the only place adjacent_find
    // looks.
    std::sort(keys.begin(), keys.end());
    Require(std::adjacent_find(keys.begin(), keys.end()) == keys.end());
}

// Each frame is one record buffer.
void DayCountRecord(const ReplyFrames& frames)
{
    // The lists live across the frames, so later records also meet dates that are already there.
    Times dates;
    std::vector<uint32_t> counts;
    for (const Bytes& record : frames) {
        const size_t entries = dates.size();
        const uint64_t before = Total(counts);
        const size_t used = ParseDayCountRecord(record.data(), record.size(), dates, counts);
        RequireDayCounts(dates, counts);
        if (record.size() < kDayCountRecordSize) {
            // A record too short to hold an entry uses no bytes and leaves entries and total as
            // they were; the next buffer is still tried.
            Require(used == 0 && dates.size() == entries && Total(counts) == before);
            continue;
        }
        CDateTime date;
        // The record is year in bytes 0 and 1, month in 2, day in 3 and count in 4 and 5. BCD
        // bytes 20 06 08 17 00 12 mean 17 August 2006 with a count of 12.
        date.SetDate(static_cast<int>(Bcd(record, 0, 4)), static_cast<int>(Bcd(record, 2, 2)),
                     static_cast<int>(Bcd(record, 3, 2)));
        // A new date adds one entry, a known one only adds to its count: 12 on top of a date
        // holding 5 makes 17 with no new entry. The unsigned difference also catches a list that
        // shrank, since it would wrap to a huge number.
        Require(used == kDayCountRecordSize && dates.size() - entries <= 1 &&
                Total(counts) == before + Bcd(record, 4, 4) &&
                std::find(dates.begin(), dates.end(), date) != dates.end());
    }
}

// The offset is a template argument so that each instance is a plain function the registration
// table can hold: 3 for the 0x30 frame, 5 for the 0x90 frame.
template <size_t CountOffset>
void DayCountFrame(const ReplyFrames& frames)
{
    Times dates;
    std::vector<uint32_t> counts;
    for (const Bytes& frame : frames) {
        // Starts from what earlier frames left, because the parser adds to the same lists.
        uint64_t expected = Total(counts);
        const bool ok = P::ReadDayCountFrame(frame.data(), frame.size(), CountOffset, dates, counts);
        // A frame is taken exactly when its two-byte count field is whole, even if fewer records
        // follow than it claims.
        Require(ok == (frame.size() >= CountOffset + 2));
        if (!ok)
            return;
        const size_t records = RecordsRead(frame, CountOffset, kDayCountRecordSize);
        for (size_t i = 0; i < records; ++i)
            expected += Bcd(frame, CountOffset + 2 + i * kDayCountRecordSize + 4, 4);
        Require(Total(counts) == expected);
        RequireDayCounts(dates, counts);
    }
}

// ---- event and transaction records ----------------------------------------------------

void EventTimeRecord(const ReplyFrames& frames)
{
    Times starts, ends;
    for (const Bytes& record : frames) {
        CFieldReader reader(record);
        CDateTime start, end;
        const bool whole = reader.ReadDateTime(start) && reader.ReadDateTime(end);
        // Worked out before the parser runs, because the parser inserts into starts. For a short
        // record the value goes unused.
        const size_t at = InsertPosition(starts, start);
        const size_t entries = starts.size();
        // Neither outcome gives -2, so a parser that leaves the position unset is caught.
        int position = -2;
        const size_t used = ParseEventTimeRecord(record.data(), record.size(), starts, ends, position);
        Require(used == (whole ? kEventTimeRecordSize : 0) && position == (whole ? static_cast<int>(at) : -1));
        Require(starts.size() == entries + (whole ? 1 : 0) && ends.size() == starts.size() && Ascending(starts, false));
        if (whole)
            Require(starts[at] == start && ends[at] == end);
    }
}

using TransEntry = std::tuple<DateKey, DateKey, uint32_t>;

// The 17-byte record at bytes; false when fewer are there.
bool DecodeTrans(const uint8_t* bytes, size_t count, CDateTime& start, CDateTime& end, uint32_t& value)
{
    // On false the outputs may be filled in part, so callers use them only after true.
    CFieldReader reader(bytes, count);
    return reader.ReadDateTime(start) && reader.ReadDateTime(end) && reader.ReadBcd(6, value);
}

// Parallel lists in start order.
void RequireTransLists(const Times& starts, const Times& ends, const std::vector<uint32_t>& values)
{
    Require(ends.size() == starts.size() && values.size() == starts.size() && Ascending(starts, false));
}

// Ties each start to its own end and value, so that a comparison after sorting still notices
// values that moved to another entry. The lists must be equally long, hence RequireTransLists
// comes first.
std::vector<TransEntry> TransEntries(const Times& starts, const Times& ends, const std::vector<uint32_t>& values)
{
    std::vector<TransEntry> entries;
    for (size_t i = 0; i < starts.size(); ++i)
        entries.emplace_back(Key(starts[i]), Key(ends[i]), values[i]);
    return entries;
}

// Each frame is one record buffer.
void TransRecord(const ReplyFrames& frames)
{
    Times starts, ends;
    std::vector<uint32_t> values;
    for (const Bytes& record : frames) {
        CDateTime start, end;
        uint32_t value = 0;
        const bool whole = DecodeTrans(record.data(), record.size(), start, end, value);
        const size_t at = InsertPosition(starts, start);
        const size_t entries = starts.size();
        const int used = P::ParseTransRecord(record.data(), record.size(), starts, ends, values);
        RequireTransLists(starts, ends, values);
        Require(used == (whole ? static_cast<int>(kTransRecordSize) : 0) && starts.size() == entries + (whole ? 1 : 0));
        if (whole)
            Require(starts[at] == start && ends[at] == end && values[at] == value);
    }
}

void TransFrame(const ReplyFrames& frames)
{
    Times starts, ends;
    std::vector<uint32_t> values;
    // Collected over all frames in order of arrival, to match lists that also keep growing.
    std::vector<TransEntry> expected;
    for (const Bytes& frame : frames) {
        const bool ok = P::ReadTransFrame(frame.data(), frame.size(), starts, ends, values);
        // Three bytes before the count and two for the count itself make the least length of 5.
        Require(ok == (frame.size() >= 5));
        if (!ok)
            return;
        const size_t records = RecordsRead(frame, 3, kTransRecordSize);
        for (size_t i = 0; i < records; ++i) {
            CDateTime start, end;
            uint32_t value = 0;
            // The result needs no check: RecordsRead counts only records that lie whole within the
            // frame.
            DecodeTrans(frame.data() + 5 + i * kTransRecordSize, kTransRecordSize, start, end, value);
            expected.emplace_back(Key(start), Key(end), value);
        }
        RequireTransLists(starts, ends, values);
        // Compared without regard to order, since the parser sorts by start: records at 10:30 and
        // then 10:20 are expected in that order but listed the other way round.
        Require(SameEntries(TransEntries(starts, ends, values), expected));
    }
}

void TransText(const ReplyFrames& frames)
{
    // A text that no refusal should touch, so even a first frame that is refused shows whether the
    // parser cleared it.
    std::string text = "unread";
    for (const Bytes& frame : frames) {
        const std::string before = text;
        // The size test comes first, so the subtraction cannot wrap and the length field is there
        // to read. A length of 12 needs at least 17 bytes; bytes behind the text are allowed.
        const bool fits = frame.size() >= 5 && frame.size() - 5 >= Bcd(frame, 3, 4);
        const bool ok = P::ReadTransText(frame.data(), frame.size(), text);
        Require(ok == fits);
        // An accepted frame replaces the text instead of adding to it; a refused one leaves it
        // alone.
        Require(ok ? text == std::string(frame.begin() + 5, frame.begin() + 5 + Bcd(frame, 3, 4)) : text == before);
    }
}

void PoliceEventsFrame(const ReplyFrames& frames)
{
    using Entry = std::tuple<DateKey, DateKey, std::vector<uint32_t>, DateKey>;
    Times starts, ends, downloaded;
    std::vector<std::vector<uint32_t>> codes;
    std::vector<Entry> expected;
    for (const Bytes& frame : frames) {
        const bool ok = P::ReadPoliceEventsFrame(frame.data(), frame.size(), starts, ends, codes, downloaded);
        // The count field stands at offset 5 here, so 7 bytes are the least a frame can have.
        Require(ok == (frame.size() >= 7));
        if (!ok)
            return;
        const size_t records = RecordsRead(frame, 5, kPoliceRecordSize);
        for (size_t i = 0; i < records; ++i) {
            // Each reader sees a single record, so a field cannot run on into the next one.
            CFieldReader reader(frame.data() + 7 + i * kPoliceRecordSize, kPoliceRecordSize);
            CDateTime start, end, at;
            std::vector<uint32_t> triggers(8);
            reader.ReadDateTime(start);
            reader.ReadDateTime(end);
            for (uint32_t& trigger : triggers)
                reader.ReadBcd(2, trigger);
            reader.ReadDateTime(at);
            expected.emplace_back(Key(start), Key(end), std::move(triggers), Key(at));
        }
        // The lengths are settled before the loop below indexes all four lists by the same number.
        Require(ends.size() == starts.size() && codes.size() == starts.size() && downloaded.size() == starts.size() &&
                Ascending(starts, false));
        std::vector<Entry> entries;
        for (size_t i = 0; i < starts.size(); ++i)
            entries.emplace_back(Key(starts[i]), Key(ends[i]), codes[i], Key(downloaded[i]));
        Require(SameEntries(entries, expected));
    }
}

// ---- settings -------------------------------------------------------------------------

// A request as the unit would answer with it: the reply's code and status
// in place of the request code, then the request's number and fields.
Bytes AsReply(uint8_t code, const Bytes& request)
{
    // Without this, the copy from begin() + 1 would start beyond the end of an empty request.
    if (request.empty())
        return {code, 0};
    // Sized once and copied into: GCC 12 at -O2 takes an insert after a
    // two-byte list for a write past it.
    Bytes reply(request.size() + 1);
    // Byte 1 stays zero as the status, and request byte 1 moves to reply byte 2, where RegisterOf
    // looks for the register number.
    reply[0] = code;
    std::copy(request.begin() + 1, request.end(), reply.begin() + 2);
    return reply;
}

// Read, written and read again, settings stay as they are once the request
// has brought every field into what its wire form holds.
template <typename Settings, typename Read, typename Build>
void RequireSettingsRoundTrip(const Settings& read, Read readFrame, Build build)
{
    // The settings first read are not compared with, because building the request may change a
    // field to fit; from the first rebuilt frame on, settings and bytes must both stay the same.
    const Bytes once = build(read);
    Settings first;
    Require(readFrame(once, first));
    const Bytes twice = build(first);
    Settings second;
    // The read has to come first in the condition, as it fills second before the comparison.
    Require(readFrame(twice, second) && second == first && twice == once);
}

int RegisterOf(const Bytes& frame)
{
    // A frame too short for the number gives 0, so the callers need no size check of their own.
    return frame.size() >= 4 ? static_cast<int>(Bcd(frame, 2, 4)) : 0;
}

template <int Version>
void RegisterSettings(const ReplyFrames& frames)
{
    const Bytes& frame = frames[0];
    const int reg = RegisterOf(frame);
    SRegisterSettings other;
    // Asked for another register than the frame names, the parser must refuse and leave the
    // settings at their defaults.
    Require(!P::ReadRegisterSettings(frame.data(), frame.size(), reg + 1, Version, other) &&
            other == SRegisterSettings());
    SRegisterSettings settings;
    if (!P::ReadRegisterSettings(frame.data(), frame.size(), reg, Version, settings))
        return;
    if (Version > 1) {
        // The older version reads the same fields but those added after it.
        SRegisterSettings older;
        // Whatever a version accepts, the one before it must accept too.
        Require(P::ReadRegisterSettings(frame.data(), frame.size(), reg, Version - 1, older));
        // Copied only when version 1 is the older one; between versions 2 and 3 preStore must
        // already agree.
        if (Version == 2)
            older.preStore = settings.preStore;
        // These two are copied at either version, so the comparison rests on the other fields.
        older.outputTrigger = settings.outputTrigger;
        older.outputTriggerDuration = settings.outputTriggerDuration;
        Require(older == settings);
    }
    // The rebuilt frame is read as version 3 whatever Version is, since the request is built
    // without a version.
    RequireSettingsRoundTrip(
        settings,
        [](const Bytes& reply, SRegisterSettings& out) {
            return P::ReadRegisterSettings(reply.data(), reply.size(), RegisterOf(reply), 3, out);
        },
        [reg](const SRegisterSettings& s) { return AsReply(0x35, P::RegisterSettingsRequest(reg, s)); });
}

template <int Version>
void AccessControlSettings(const ReplyFrames& frames)
{
    const Bytes& frame = frames[0];
    SAccessControlSettings settings;
    // Differs from the default name, so a refused read that resets the settings is noticed.
    settings.name = "unread";
    const SAccessControlSettings before = settings;
    if (!P::ReadAccessControlSettings(frame.data(), frame.size(), Version, settings)) {
        Require(settings == before);
        return;
    }
    if (Version > 1) {
        SAccessControlSettings older;
        Require(P::ReadAccessControlSettings(frame.data(), frame.size(), Version - 1, older));
        // The one field in which neighbouring versions may differ.
        older.showNumber = settings.showNumber;
        Require(older == settings);
    }
    // Unlike the register settings, both the request and the reading back take Version. The 1 is
    // the number put in the request.
    RequireSettingsRoundTrip(
        settings,
        [](const Bytes& reply, SAccessControlSettings& out) {
            return P::ReadAccessControlSettings(reply.data(), reply.size(), Version, out);
        },
        [](const SAccessControlSettings& s) { return AsReply(0x68, P::AccessControlSettingsRequest(1, s, Version)); });
}

// Frames of a card list in any numbering: a frame either changes nothing
// or starts the list again (number 1) or adds its cards behind the others.
void CardFrames(const ReplyFrames& frames)
{
    std::vector<std::string> numbers, descriptions;
    uint32_t frameNumber = 0;
    for (const Bytes& frame : frames) {
        // Copies from before the call, against which a refused frame is checked for changes and an
        // accepted one for the cards it kept.
        const std::vector<std::string> oldNumbers = numbers;
        const std::vector<std::string> oldDescriptions = descriptions;
        const uint32_t oldFrame = frameNumber;
        if (!P::ReadCardFrame(frame.data(), frame.size(), frameNumber, numbers, descriptions)) {
            Require(numbers == oldNumbers && descriptions == oldDescriptions && frameNumber == oldFrame);
            // A refused frame does not end the list; the next one continues from the same state.
            continue;
        }
        // Four bytes, then the frame number and the card count at two bytes each, make the least
        // length of 8.
        Require(frame.size() >= 8 && frameNumber == Bcd(frame, 4, 4));
        // With five cards held, a frame 2 bringing three keeps 5 and ends at 8, while a frame 1
        // bringing three keeps 0 and ends at 3.
        const size_t kept = frameNumber == 1 ? 0 : oldNumbers.size();
        // The claimed card count must be met exactly, not capped as in RecordsRead. The size tests
        // stand before std::equal, which would otherwise read beyond a list that came out too
        // short.
        Require(
            numbers.size() == kept + Bcd(frame, 6, 4) && descriptions.size() == numbers.size() &&
            std::equal(oldNumbers.begin(), oldNumbers.begin() + static_cast<std::ptrdiff_t>(kept), numbers.begin()) &&
            std::equal(oldDescriptions.begin(), oldDescriptions.begin() + static_cast<std::ptrdiff_t>(kept),
                       descriptions.begin()));
    }
}

// The functions above are local to this source file and are reached through this table, so a new
// check needs an entry here to run.
const CParserRegistration registration = {
    {"day-count record", DayCountRecord},
    {"event time record", EventTimeRecord},
    {"transaction record", TransRecord},
    {"0x30 register days", DayCountFrame<3>},
    {"0x90 police days", DayCountFrame<5>},
    {"0x31 register transactions", TransFrame},
    {"0x32 register text", TransText},
    {"0x35 register settings v1", RegisterSettings<1>},
    {"0x35 register settings v2", RegisterSettings<2>},
    {"0x35 register settings v3", RegisterSettings<3>},
    {"0x91 police events", PoliceEventsFrame},
    {"0x68 access control settings v1", AccessControlSettings<1>},
    {"0x68 access control settings v2", AccessControlSettings<2>},
    {"0x69 access control cards", CardFrames},
};

} // namespace
