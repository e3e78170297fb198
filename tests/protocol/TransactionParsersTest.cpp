// The reply readers and request builders of the register, police event and
// access control commands, over byte vectors.
#include "protocol/CommandProcessor.h"
#include "protocol/EventRecords.h"
#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"
#include "support/TestTimes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using ParsedTimes = std::vector<CDateTime>;

// One record of a day-count reply: a 2-byte BCD year, one byte each for month and day, and a
// 2-byte BCD count, 6 bytes in all. WriteBcd takes the number of digits, and two digits share a
// byte.
Bytes DayCount(int year, int month, int day, uint32_t count)
{
    Bytes out;
    CFieldWriter writer(out);
    writer.WriteBcd(4, static_cast<uint64_t>(year));
    writer.WriteBcd(2, static_cast<uint64_t>(month));
    writer.WriteBcd(2, static_cast<uint64_t>(day));
    writer.WriteBcd(4, count);
    return out;
}

// A 17-byte record: two times of 7 bytes each, then the value as six BCD digits in 3 bytes. The
// offsets in the cut-frame test below rest on this size.
Bytes TransRecord(const CDateTime& start, const CDateTime& end, uint32_t value)
{
    Bytes out;
    CFieldWriter writer(out);
    writer.WriteDateTime(start);
    writer.WriteDateTime(end);
    writer.WriteBcd(6, value);
    return out;
}

// code, status, the padding, BCD4 count, the records.
Bytes ParserFrame(uint8_t code, uint8_t status, size_t padding, const std::vector<Bytes>& records, size_t count)
{
    Bytes out = {code, status};
    out.insert(out.end(), padding, 0);
    // The count is the caller's and is not taken from records.size(), so a test can announce fewer
    // records than it sends.
    CFieldWriter(out).WriteBcd(4, count);
    for (const Bytes& record : records)
        out.insert(out.end(), record.begin(), record.end());
    return out;
}

// The count must not exceed the size of the vector, or the iterator would land before its
// beginning.
Bytes Tail(const Bytes& bytes, size_t count)
{
    return Bytes(bytes.end() - static_cast<std::ptrdiff_t>(count), bytes.end());
}

// The bare characters with no length in front; the expected requests spell out the length bytes
// themselves.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace

TEST(DayCountRecords, KeepDatesAscendingWithOneEntryPerDate)
{
    // March 2 comes twice, around March 1. The reader must sort the dates and add up the repeats,
    // 4 + 3 = 7. The offset 3 passed below is where the count starts: code, status and one padding
    // byte.
    const Bytes frame =
        ParserFrame(0x30, 0, 1, {DayCount(2024, 3, 2, 4), DayCount(2024, 3, 1, 1), DayCount(2024, 3, 2, 3)}, 3);
    ParsedTimes dates;
    std::vector<uint32_t> counts;
    ASSERT_TRUE(CCommandProcessor::ReadDayCountFrame(frame.data(), frame.size(), 3, dates, counts));
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0], CDateTime(2024, 3, 1, 0, 0, 0));
    EXPECT_EQ(dates[1], CDateTime(2024, 3, 2, 0, 0, 0));
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 7}));
}

TEST(DayCountRecords, ARecordCutShortOrBeyondTheCountEndsTheParse)
{
    Bytes frame = ParserFrame(0x6A, 0, 1, {DayCount(2024, 3, 1, 1), DayCount(2024, 3, 5, 2)}, 2);
    frame.pop_back(); // the second record keeps 5 of its 6 bytes
    ParsedTimes dates;
    std::vector<uint32_t> counts;
    ASSERT_TRUE(CCommandProcessor::ReadDayCountFrame(frame.data(), frame.size(), 3, dates, counts));
    EXPECT_EQ(dates.size(), 1u);

    // Here the data is whole but the count says 1, so the second record must be left alone. Three
    // padding bytes move the count to offset 5.
    const Bytes counted = ParserFrame(0x90, 8, 3, {DayCount(2024, 3, 1, 1), DayCount(2024, 3, 5, 2)}, 1);
    dates.clear();
    counts.clear();
    ASSERT_TRUE(CCommandProcessor::ReadDayCountFrame(counted.data(), counted.size(), 5, dates, counts));
    EXPECT_EQ(dates.size(), 1u);

    // One byte is left at offset 3 where the count needs two. Without a count the read fails,
    // whereas a short record only ends it.
    const Bytes noCount = {0x30, 0, 0, 0x00};
    EXPECT_FALSE(CCommandProcessor::ReadDayCountFrame(noCount.data(), noCount.size(), 3, dates, counts));
}

TEST(EventRecords, ThirteenBytesReadNothing)
{
    // Two times take 14 bytes, so 13 cannot hold a start and an end. The position begins at 7 to
    // show that the parser itself sets it to -1.
    const Bytes record(13, 0x11);
    ParsedTimes starts, ends;
    int position = 7;
    EXPECT_EQ(ParseEventTimeRecord(record.data(), record.size(), starts, ends, position), 0u);
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(starts.empty());
}

TEST(TransRecords, FramesMergeByStartAndEqualStartsKeepTheirArrivalOrder)
{
    // Two frames, out of order, one start repeated; the caller already holds
    // an entry with that start.
    const Bytes first =
        ParserFrame(0x31, 8, 1, {TransRecord(At(1, 12), At(1, 13), 3), TransRecord(At(1, 10), At(1, 11), 1)}, 2);
    // This frame repeats the 10:00 start of value 1. Read second, it must land behind that entry
    // and ahead of 12:00, which leaves the local values as 1, 2, 3.
    const Bytes second = ParserFrame(0x31, 0, 1, {TransRecord(At(1, 10), At(1, 10, 30), 2)}, 1);
    ParsedTimes localStarts, localEnds;
    std::vector<uint32_t> localValues;
    ASSERT_TRUE(CCommandProcessor::ReadTransFrame(first.data(), first.size(), localStarts, localEnds, localValues));
    ASSERT_TRUE(CCommandProcessor::ReadTransFrame(second.data(), second.size(), localStarts, localEnds, localValues));

    ParsedTimes starts = {At(1, 10)};
    ParsedTimes ends = {At(1, 10, 5)};
    std::vector<uint32_t> values = {99};
    // MergeStarts puts the new starts into the caller's list and returns where they went. The
    // parallel lists must then take their entries at those same positions, or ends and values
    // would no longer belong to their starts.
    const std::vector<size_t> at = MergeStarts(starts, localStarts);
    InsertAtPositions(ends, localEnds, at);
    InsertAtPositions(values, localValues, at);
    // The new entries 1 and 2 stand before the caller's 99 although all three start at 10:00:
    // among equal starts, merged entries go in front of those already held and keep their own
    // order.
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 2, 99, 3}));
    EXPECT_EQ(starts, (ParsedTimes{At(1, 10), At(1, 10), At(1, 10), At(1, 12)}));
    // The end of value 2 is at index 1 as well, so the ends moved together with the values.
    EXPECT_EQ(ends[1], At(1, 10, 30));
}

TEST(TransRecords, ARecordCutShortEndsTheFrameAndKeepsTheOnesBefore)
{
    Bytes frame =
        ParserFrame(0x33, 0, 1, {TransRecord(At(2, 9), At(2, 9, 1), 5), TransRecord(At(2, 8), At(2, 8, 1), 6)}, 2);
    // This takes away the whole 3-byte value of the second record. Its two times are still
    // complete, yet nothing of it may be stored; its earlier start would otherwise have sorted to
    // the front.
    frame.resize(frame.size() - 3);
    ParsedTimes starts, ends;
    std::vector<uint32_t> values;
    ASSERT_TRUE(CCommandProcessor::ReadTransFrame(frame.data(), frame.size(), starts, ends, values));
    EXPECT_EQ(values, (std::vector<uint32_t>{5}));
    // The second record begins at 22, after a 5-byte header and one 17-byte record. With a length
    // of 16, one byte short of a record, the parser reports 0 bytes used.
    EXPECT_EQ(CCommandProcessor::ParseTransRecord(frame.data() + 22, 16, starts, ends, values), 0);
}

TEST(TransText, TheStatedLengthMustBeInTheFrame)
{
    Bytes frame = {0x32, 0, 0};
    CFieldWriter(frame).WriteCountedText("twelve bytes");
    std::string text;
    ASSERT_TRUE(CCommandProcessor::ReadTransText(frame.data(), frame.size(), text));
    EXPECT_EQ(text, "twelve bytes");
    // The length field still says 12 while only 11 characters remain, so the read must fail and
    // not return a shortened text.
    frame.pop_back();
    EXPECT_FALSE(CCommandProcessor::ReadTransText(frame.data(), frame.size(), text));
}

TEST(SearchRequest, CarriesFurtherWordsOnlyToVersionTwo)
{
    const CDateTime from = At(1, 0);
    const CDateTime to = At(2, 0);
    const Bytes v2 = CCommandProcessor::TransSearchRequest(0x34, 1, from, to, {"coffee", "milk"}, {1}, true, 2);
    // Behind the first word come the flag passed as true, the number of further words, and for
    // each of them its link, a 2-byte length and the text. That makes 8 + 1 + 1 + 1 + 6 = 17
    // bytes.
    EXPECT_EQ(Tail(v2, 17), Concat({{0x00, 0x06}, Text("coffee"), {0x01, 0x01, 0x01, 0x00, 0x04}, Text("milk")}));
    EXPECT_EQ(v2.size(), 1u + 1 + 7 + 7 + 8 + 1 + 1 + 1 + 6);
    const Bytes v1 = CCommandProcessor::TransSearchRequest(0x34, 1, from, to, {"coffee", "milk"}, {1}, true, 1);
    // A version 1 request ends right after the flag, without even a zero for the number of further
    // words.
    EXPECT_EQ(Tail(v1, 9), Concat({{0x00, 0x06}, Text("coffee"), {0x01}}));
    EXPECT_EQ(v1.size(), 1u + 1 + 7 + 7 + 8 + 1);
}

// A further word needs a link to the word before it, so the number of pairs is the smaller of the
// links and the words minus one. Three words with one link give 1 pair; two words with two links
// also give 1.
TEST(SearchRequest, PairsFollowTheShorterOfLinksAndFurtherWords)
{
    struct Case {
        std::vector<std::string> words;
        std::vector<uint32_t> links;
        uint8_t pairs;
    };
    const CDateTime t = At(1, 0);
    for (const Case& c : {Case{{"a", "b", "c"}, {1}, 1}, Case{{"a", "b"}, {1, 2}, 1}, Case{{"a"}, {2}, 0},
                          Case{{}, {1}, 0}, Case{{"a", "b", "c", "d", "e", "f"}, {1, 2, 1, 2, 1}, 5}}) {
        const Bytes request = CCommandProcessor::TransSearchRequest(0x6E, 2, t, t, c.words, c.links, false, 2);
        // With no words at all the request still carries a first word of length zero, so the
        // offsets below hold for that case too.
        const size_t firstWord = c.words.empty() ? 0 : c.words[0].size();
        // This has to stop the test on failure, because the next line indexes that byte.
        ASSERT_GT(request.size(), 19 + firstWord);
        // The pair count follows 16 bytes of code, channel and times, the 2-byte length, the first
        // word and the flag: 16 + 2 + 1 = 19 plus the word.
        EXPECT_EQ(request[19 + firstWord], c.pairs) << c.words.size() << " words";
        // Every pair is there in full: the request grows with its words.
        EXPECT_EQ(request.size(), 20 + firstWord + 4u * c.pairs);
    }
}

TEST(SearchRequest, WordsAreCutTo150Bytes)
{
    const std::string word(200, 'w');
    const Bytes request =
        CCommandProcessor::TransSearchRequest(0x34, 1, At(1, 0), At(1, 1), {word, word}, {2}, false, 2);
    // Each 200-character word shrinks to 150 and takes 152 bytes with its length, both the first
    // word and the further one.
    EXPECT_EQ(request.size(), 1u + 1 + 14 + 152 + 1 + 1 + 1 + 152);
    // Bytes 16 and 17 are the length of the first word in BCD, so 150 reads as 0x01 0x50. It must
    // state the cut length, not the original 200.
    EXPECT_EQ(request[16], 0x01);
    EXPECT_EQ(request[17], 0x50);
}

namespace {

// Builds a settings reply with a chosen number of fields, not counting the register number in
// front. The first 11 are there for any argument, 12 adds the pre-store, and 14 adds the output
// trigger and its duration; 13 gives the same frame as 12.
Bytes RegisterSettingsFrame(int reg, int fields)
{
    Bytes frame = {0x35, 0};
    CFieldWriter writer(frame);
    writer.WriteBcd(4, static_cast<uint64_t>(reg));
    writer.WriteBcd(2, 1);
    writer.WriteBcd(4, 3);
    writer.WriteBcd(8, 19200);
    writer.WriteBcd(4, 2);
    writer.WriteCountedText("Till");
    writer.WriteBcd(4, 112);
    writer.WriteBcd(4, 4);
    writer.WriteCountedText("<<");
    writer.WriteCountedText(">>");
    writer.WriteBcd(4, 20);
    writer.WriteBcd(4, 90);
    if (fields >= 12)
        writer.WriteBcd(4, 7);
    if (fields >= 14) {
        writer.WriteBcd(4, 12);
        writer.WriteBcd(4, 5);
    }
    return frame;
}

} // namespace

TEST(RegisterSettings, ReadAsFarAsTheVersionCarriesThem)
{
    SRegisterSettings s;
    const Bytes v1 = RegisterSettingsFrame(3, 11);
    ASSERT_TRUE(CCommandProcessor::ReadRegisterSettings(v1.data(), v1.size(), 3, 1, s));
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.baudRate, 19200u);
    EXPECT_EQ(s.name, "Till");
    EXPECT_EQ(s.endMarker, ">>");
    EXPECT_EQ(s.maximumDuration, 90u);
    EXPECT_EQ(s.preStore, 0u);
    EXPECT_EQ(s.outputTriggerDuration, 0u);

    // The same struct is filled again, now with three fields that the version 1 frame did not
    // have.
    const Bytes v3 = RegisterSettingsFrame(3, 14);
    ASSERT_TRUE(CCommandProcessor::ReadRegisterSettings(v3.data(), v3.size(), 3, 3, s));
    EXPECT_EQ(s.preStore, 7u);
    EXPECT_EQ(s.outputTrigger, 12u);
    EXPECT_EQ(s.outputTriggerDuration, 5u);
}

TEST(RegisterSettings, AnotherRegisterOrAShortFrameFails)
{
    SRegisterSettings s;
    const Bytes other = RegisterSettingsFrame(4, 14);
    EXPECT_FALSE(CCommandProcessor::ReadRegisterSettings(other.data(), other.size(), 3, 3, s));
    // The register number is checked before anything is stored, so a reply for register 4 leaves
    // the struct at its defaults.
    EXPECT_EQ(s, SRegisterSettings());

    // A version-3 unit that ends after the pre-store: what was read stays.
    const Bytes shortFrame = RegisterSettingsFrame(3, 12);
    // Fields are stored as they are read, so a failed read can leave the struct half filled. A
    // caller must look at the result before using it.
    EXPECT_FALSE(CCommandProcessor::ReadRegisterSettings(shortFrame.data(), shortFrame.size(), 3, 3, s));
    EXPECT_EQ(s.preStore, 7u);
    EXPECT_EQ(s.outputTrigger, 0u);

    // Each shorter prefix must fail, from an empty buffer to one byte short, including cuts inside
    // a number or a text.
    for (size_t cut = 0; cut < shortFrame.size(); ++cut) {
        SRegisterSettings partial;
        EXPECT_FALSE(CCommandProcessor::ReadRegisterSettings(shortFrame.data(), cut, 3, 2, partial)) << cut;
    }
}

TEST(RegisterSettings, TheRequestCarriesAllFourteenFieldsWithTextsCut)
{
    SRegisterSettings s;
    s.name = std::string(1200, 'n');
    s.outputTriggerDuration = 9;
    const Bytes request = CCommandProcessor::RegisterSettingsRequest(3, s);
    // The 1200-character name is cut to 999 and takes 1001 bytes with its length. The nine fields
    // behind it take 2 bytes each; the two markers are empty, so only their lengths are sent.
    EXPECT_EQ(request.size(), 1u + 2 + 1 + 2 + 4 + 2 + 1001 + 2 + 2 + 2 + 2 + 2 + 2 + 2 + 2 + 2);
    EXPECT_EQ(Tail(request, 2), (Bytes{0x00, 0x09}));
    // The name's length starts at 12, after 1 + 2 + 1 + 2 + 4 + 2 bytes, and 999 is written in BCD
    // as 0x09 0x99.
    EXPECT_EQ(request[12], 0x09);
    EXPECT_EQ(request[13], 0x99);
}

namespace {

// A record of 29 bytes: start and end, eight one-byte trigger counts of which only the first can
// differ from zero, and the download time.
Bytes PoliceRecord(const CDateTime& start, const CDateTime& end, uint32_t trigger, const CDateTime& downloaded)
{
    Bytes out;
    CFieldWriter writer(out);
    writer.WriteDateTime(start);
    writer.WriteDateTime(end);
    for (uint32_t i = 0; i < 8; ++i)
        writer.WriteBcd(2, i == 0 ? trigger : 0);
    writer.WriteDateTime(downloaded);
    return out;
}

} // namespace

TEST(PoliceEvents, EventsInDescendingOrderComeOutAscendingWithTheirOwnFields)
{
    Bytes frame =
        ParserFrame(0x91, 0, 3,
                    {PoliceRecord(At(4, 15), At(4, 16), 7, At(5, 1)), PoliceRecord(At(4, 9), At(4, 10), 3, At(5, 2)),
                     PoliceRecord(At(4, 1), At(4, 2), 1, At(5, 3))},
                    3);
    // The count still says 3. The record that loses its last byte has the earliest start, so if it
    // were kept it would show up at index 0.
    frame.resize(frame.size() - 1); // the last record is cut short
    ParsedTimes starts, ends, downloaded;
    std::vector<std::vector<uint32_t>> codes;
    ASSERT_TRUE(CCommandProcessor::ReadPoliceEventsFrame(frame.data(), frame.size(), starts, ends, codes, downloaded));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(ends.size(), 2u);
    EXPECT_EQ(starts[0], At(4, 9));
    // The event that arrived second is now first. Its codes and download time must have moved with
    // its start.
    EXPECT_EQ(codes[0], (std::vector<uint32_t>{3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(downloaded[0], At(5, 2));
    EXPECT_EQ(codes[1][0], 7u);
    EXPECT_EQ(downloaded[1], At(5, 1));
}

namespace {

// A controller reply whose version 2 form differs only by a last field, the show-number setting,
// written here as 0.
Bytes ControllerFrame(int version)
{
    Bytes frame = {0x68, 0, 0, 0};
    CFieldWriter writer(frame);
    writer.WriteHex(2, 1);
    writer.WriteBcd(4, 213);
    writer.WriteCountedText("Gate");
    writer.WriteHex(4, 0x1F);
    writer.WriteBcd(4, 2);
    writer.WriteBcd(8, 9600);
    writer.WriteBcd(2, 3);
    writer.WriteBcd(6, 30);
    writer.WriteBcd(6, 45);
    if (version >= 2)
        writer.WriteBcd(4, 0);
    return frame;
}

} // namespace

TEST(AccessControlSettings, VersionOneShowsTheNumberAndShortFramesChangeNothing)
{
    SAccessControlSettings s;
    // Set to false beforehand so that the true expected below can only come from the reader, which
    // fills it in when version 1 has no such field.
    s.showNumber = false;
    const Bytes v1 = ControllerFrame(1);
    ASSERT_TRUE(CCommandProcessor::ReadAccessControlSettings(v1.data(), v1.size(), 1, s));
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.camera, 213);
    EXPECT_EQ(s.name, "Gate");
    EXPECT_EQ(s.readerType, 0x1Fu);
    EXPECT_EQ(s.postStore, 45);
    EXPECT_TRUE(s.showNumber);

    const Bytes v2 = ControllerFrame(2);
    ASSERT_TRUE(CCommandProcessor::ReadAccessControlSettings(v2.data(), v2.size(), 2, s));
    EXPECT_FALSE(s.showNumber);

    // Unlike the register settings, this struct is only changed once the whole frame has been
    // read. One of the cuts below is a complete version 1 body, and it too must be refused when
    // version 2 is asked for.
    const SAccessControlSettings before = s;
    for (size_t cut = 0; cut < v2.size(); ++cut)
        EXPECT_FALSE(CCommandProcessor::ReadAccessControlSettings(v2.data(), cut, 2, s)) << cut;
    EXPECT_EQ(s, before);
}

TEST(AccessControlSettings, TheShowNumberFieldGoesOnlyToVersionTwo)
{
    SAccessControlSettings s;
    s.showNumber = true;
    const Bytes v1 = CCommandProcessor::AccessControlSettingsRequest(2, s, 1);
    const Bytes v2 = CCommandProcessor::AccessControlSettingsRequest(2, s, 2);
    EXPECT_EQ(v2.size(), v1.size() + 2);
    EXPECT_EQ(Tail(v2, 2), (Bytes{0x00, 0x01}));
    // The command code is followed by the controller number as four BCD digits, so 2 becomes 0x00
    // 0x02.
    EXPECT_EQ(Bytes(v1.begin(), v1.begin() + 3), (Bytes{0x6F, 0x00, 0x02}));
}

namespace {

// A card reply: a 4-byte header, the frame number, the number of cards, then for each card its
// number and its holder as counted texts.
Bytes CardFrame(uint8_t status, uint32_t number, const std::vector<std::pair<std::string, std::string>>& cards)
{
    Bytes frame = {0x69, status, 0, 0};
    CFieldWriter writer(frame);
    writer.WriteBcd(4, number);
    writer.WriteBcd(4, cards.size());
    for (const auto& [card, holder] : cards) {
        writer.WriteCountedText(card);
        writer.WriteCountedText(holder);
    }
    return frame;
}

} // namespace

TEST(CardFrames, FrameOneStartsTheListAndLaterFramesAppend)
{
    std::vector<std::string> numbers = {"old"};
    std::vector<std::string> holders = {"Old"};
    uint32_t frameNumber = 0;
    // Frame 2 is sent first on purpose. The reader does not demand that frame 1 came before; it
    // appends to whatever the lists hold, here "old".
    const Bytes second = CardFrame(0, 2, {{"3", "Cy"}});
    ASSERT_TRUE(CCommandProcessor::ReadCardFrame(second.data(), second.size(), frameNumber, numbers, holders));
    EXPECT_EQ(frameNumber, 2u);
    EXPECT_EQ(numbers, (std::vector<std::string>{"old", "3"}));

    // Frame number 1 discards the earlier contents, so "old" and the "3" added above are gone
    // before "1" and "2" go in.
    const Bytes first = CardFrame(8, 1, {{"1", "Al"}, {"2", "Bo"}});
    ASSERT_TRUE(CCommandProcessor::ReadCardFrame(first.data(), first.size(), frameNumber, numbers, holders));
    EXPECT_EQ(frameNumber, 1u);
    ASSERT_TRUE(CCommandProcessor::ReadCardFrame(second.data(), second.size(), frameNumber, numbers, holders));
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(holders, (std::vector<std::string>{"Al", "Bo", "Cy"}));

    // A frame cut anywhere adds nothing and empties nothing.
    for (size_t cut = 0; cut < first.size(); ++cut)
        EXPECT_FALSE(CCommandProcessor::ReadCardFrame(first.data(), cut, frameNumber, numbers, holders)) << cut;
    // The frame being cut is number 1, which would clear the lists. They still hold three cards
    // because clearing waits until the frame has been read to its end.
    EXPECT_EQ(numbers.size(), 3u);
}

TEST(CardFrames, ListsAreCutIntoFramesTheUnitCanTake)
{
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(CCommandProcessor::BuildCardFrames(2, {}, {}, frames));
    ASSERT_EQ(frames.size(), 1u);
    // An empty list still gives one frame, with the controller number 2 and a first-frame mark but
    // no cards.
    EXPECT_EQ(frames[0], (Bytes{0x67, 0x00, 0x02, 0x01}));

    std::vector<std::string> numbers;
    std::vector<std::string> holders;
    for (int i = 0; i < 600; ++i) {
        numbers.push_back("card" + std::to_string(i));
        holders.push_back(std::string(20, 'h'));
    }
    // The holder list may be shorter than the number list; a card without an entry is sent with an
    // empty description.
    holders.pop_back(); // the last card has no description
    ASSERT_TRUE(CCommandProcessor::BuildCardFrames(1, numbers, holders, frames));
    // The records take 29 to 31 bytes each, 18470 in all. A frame has room for 8192 - 4 = 8188
    // bytes of them, so two are too few and three are enough.
    ASSERT_EQ(frames.size(), 3u);
    size_t cards = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Byte 3 marks the first frame of the list; the frames that continue it carry 0.
        EXPECT_EQ(frames[i][3], i == 0 ? 1 : 0);
        EXPECT_LE(frames[i].size(), 8192u);
        // Behind the 4-byte header come whole card records up to the end.
        CFieldReader reader(frames[i]);
        reader.Seek(4);
        std::string number, holder;
        while (reader.Remaining() > 0) {
            // A failed read must end the test here, since the loop only stops once the reader has
            // used up the frame.
            ASSERT_TRUE(reader.ReadCountedText(number));
            ASSERT_TRUE(reader.ReadCountedText(holder));
            // The counter runs on across frames, so a card that was lost, repeated or out of order
            // at a frame boundary would show.
            EXPECT_EQ(number, "card" + std::to_string(cards));
            EXPECT_EQ(holder, cards == 599 ? "" : std::string(20, 'h'));
            ++cards;
        }
    }
    EXPECT_EQ(cards, 600u);
}

TEST(CardFrames, ACardTooLongForAFrameIsRefused)
{
    // The list starts with an entry to show that a refusal empties it. The first card would fit,
    // but no frame may remain for only part of the list.
    std::vector<std::vector<uint8_t>> frames = {{1}};
    EXPECT_FALSE(CCommandProcessor::BuildCardFrames(1, {"1", std::string(9000, 'x')}, {"a"}, frames));
    EXPECT_TRUE(frames.empty());
    // Long cards that fit start a new frame before the buffer would overflow.
    ASSERT_TRUE(CCommandProcessor::BuildCardFrames(1, {std::string(5000, 'a'), std::string(5000, 'b')}, {}, frames));
    // Each card takes 5002 bytes plus 2 for its empty description. Two of them need 10008, more
    // than one frame holds, so each gets a frame of 5008 bytes.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_LE(frames[0].size(), 8192u);
    EXPECT_LE(frames[1].size(), 8192u);
}
