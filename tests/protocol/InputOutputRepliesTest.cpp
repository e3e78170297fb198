// Reply parsers of the input, output, trigger, time, drive and history
// commands, fed byte by byte.
#include "protocol/CommandProcessor.h"
#include "ReplyBytes.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

// The header gives the card count and the inputs per card, then each record has a card number and
// its state bits. Lowest bit first, 05 means inputs 1 and 3, and 80 means input 8. A foreign card
// still counts as a record and its bytes are consumed, otherwise card 2 would be read from the
// wrong place.
TEST(InputOutputReplies, StatesPerCardSkipForeignCardsAndCheckTheirLength)
{
    // Card 1 with 05, card 31 (not the unit's), card 2 with 80.
    const Bytes reply = {0x50, 0, 0x00, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0x00, 0x31, 0xFF, 0x00, 0x02, 0x80};
    CNumberTable2 lists;
    ASSERT_TRUE(CCommandProcessor::ParseIOStatesReply(reply.data(), Length(reply), lists));
    ASSERT_EQ(lists.size(), 3u);
    // The lists are indexed by card number, so slot 0 stays null.
    EXPECT_EQ(lists[0], nullptr);
    EXPECT_EQ(*lists[1], (CNumberList{1, 3}));
    EXPECT_EQ(*lists[2], (CNumberList{8}));

    // n = 12: records of 4 bytes, input 12 is bit 0x08 of the second byte.
    const Bytes twelve = {0x51, 0, 0x00, 0x01, 0x00, 0x12, 0x00, 0x01, 0x00, 0x08};
    lists.clear();
    ASSERT_TRUE(CCommandProcessor::ParseIOStatesReply(twelve.data(), Length(twelve), lists));
    EXPECT_EQ(*lists[1], (CNumberList{12}));

    // A card count larger than the records, or bytes behind them, is a lie.
    for (const Bytes& bad : {Bytes{0x50, 0, 0x00, 0x04, 0x00, 0x08, 0x00, 0x01, 0x05},
                             Bytes{0x50, 0, 0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x05, 0x00},
                             Bytes{0x50, 0, 0x99, 0x99, 0x99, 0x99}, Bytes{0x50, 0, 0x00}}) {
        CNumberTable2 none;
        EXPECT_FALSE(CCommandProcessor::ParseIOStatesReply(bad.data(), Length(bad), none));
    }
}

// The bit order is the reverse of the state replies: input 1 is the highest bit, 0x80, so 0x40 is
// input 2. The number in front is the count of inputs, from which the length of the set follows.
TEST(InputOutputReplies, TriggeredInputsAreAHighFirstSet)
{
    const Bytes reply = {0x55, 0, 0x00, 0x05, 0x40};
    std::vector<uint32_t> inputs;
    ASSERT_TRUE(CCommandProcessor::ParseTriggeredInputsReply(reply.data(), Length(reply), inputs));
    EXPECT_EQ(inputs, (std::vector<uint32_t>{2}));
    // Nine inputs need two bytes, and there is one.
    const Bytes cut = {0x55, 0, 0x00, 0x09, 0x40};
    EXPECT_FALSE(CCommandProcessor::ParseTriggeredInputsReply(cut.data(), Length(cut), inputs));
}

// The reply carries no record count. The number of records follows from the length, so a remainder
// that is not a whole record has to fail.
TEST(InputOutputReplies, InputHistoryTakesWholeRecordsOnly)
{
    const Bytes reply = Frame(0x5A, 0, [](CFieldWriter& w) {
        w.WriteBcd(4, 2);
        w.WriteBcd(4, 7);
        w.WriteBcd(2, 1);
        w.WriteDateTimeHundredths(CDateTime(2023, 5, 6, 7, 8, 9), 450);
    });
    std::vector<SInputHistory> records;
    ASSERT_TRUE(CCommandProcessor::ParseInputHistoryReply(reply.data(), Length(reply), records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].card, 2);
    EXPECT_EQ(records[0].input, 7);
    EXPECT_TRUE(records[0].state);
    EXPECT_EQ(records[0].time, CDateTime(2023, 5, 6, 7, 8, 9));
    EXPECT_EQ(records[0].milliseconds, 450);
    EXPECT_FALSE(CCommandProcessor::ParseInputHistoryReply(reply.data(), Length(reply) - 1, records));
}

// Slot 0 stays null in both lists, so that an input or output number can be used directly as an
// index. The outputs start where the last input name ends, which means that one misread name
// length would shift everything behind it.
TEST(InputOutputReplies, IOConfigStoresRecordKAtIndexKAndRejectsLyingCounts)
{
    const Bytes reply = Frame(0x5B, 0, [](CFieldWriter& w) {
        w.WriteBcd(4, 0);
        w.WriteBcd(4, 3);
        w.WriteBcd(4, 4);
        w.WriteBcd(4, 2);
        // An input record is state, value, enabled flag and name. The two flags differ in both
        // records, so swapping them would be noticed.
        w.WriteBcd(2, 1), w.WriteBcd(8, 12345678), w.WriteBcd(2, 0), w.WriteCountedText("Door");
        w.WriteBcd(2, 0), w.WriteBcd(8, 0), w.WriteBcd(2, 1), w.WriteCountedText("");
        w.WriteBcd(4, 1);
        // An output record has just a state and a name.
        w.WriteBcd(2, 1), w.WriteCountedText("Siren");
    });
    uint32_t first = 0, second = 0;
    CInputList inputs;
    COutputList outputs;
    ASSERT_TRUE(CCommandProcessor::ParseIOConfigReply(reply.data(), Length(reply), first, second, inputs, outputs));
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(second, 4u);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0], nullptr);
    EXPECT_EQ(inputs[1]->name, "Door");
    EXPECT_EQ(inputs[1]->value, 12345678u);
    EXPECT_TRUE(inputs[1]->state);
    EXPECT_FALSE(inputs[1]->enabled);
    EXPECT_TRUE(inputs[2]->enabled);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1]->name, "Siren");

    Bytes lying = reply;
    // Bytes 8 and 9 are the input count, behind two header bytes and three fields of two bytes.
    lying[9] = 0x99; // input count 9999 in a reply of a few bytes
    EXPECT_FALSE(CCommandProcessor::ParseIOConfigReply(lying.data(), Length(lying), first, second, inputs, outputs));
    EXPECT_FALSE(
        CCommandProcessor::ParseIOConfigReply(reply.data(), Length(reply) - 1, first, second, inputs, outputs));
}

// The kept triggers come out sorted by their leading numbers and not in reply order: {6, 7} with
// second number 1 moves ahead of {5} and {8} with 2. Those two are equal in the key, and the sort
// has to keep them in the order of the reply.
TEST(InputOutputReplies, TriggerRecordsKeepOrderAndPassOverEmptyLists)
{
    // Builds one record. The spans differ in width: the first has minutes and seconds, the third
    // hours, minutes and seconds, so 1, 30 is a minute and a half while 1, 0, 0 is an hour.
    auto record = [](CFieldWriter& w, int second, int third, std::vector<uint32_t> values) {
        w.WriteBcd(2, 1), w.WriteBcd(2, second), w.WriteBcd(2, third);
        w.WriteBcd(2, 1), w.WriteBcd(2, 30);                  // first span
        w.WriteBcd(2, 0), w.WriteBcd(2, 2), w.WriteBcd(2, 0); // second span
        w.WriteBcd(2, 1), w.WriteBcd(2, 0), w.WriteBcd(2, 0); // third span
        w.WriteBcd(2, 0), w.WriteBcd(2, 15);                  // fourth span
        w.WriteBcd(2, 9);
        // This count sets the length of the record. Even a record that is dropped for its empty
        // list must be measured, or the next one could not be found.
        w.WriteBcd(4, values.size());
        for (uint32_t v : values)
            w.WriteBcd(4, v);
    };
    const Bytes reply = Frame(0x59, 0, [&](CFieldWriter& w) {
        w.WriteBcd(4, 4);
        record(w, 2, 1, {5});
        record(w, 1, 1, {}); // no values: not kept, the records behind it still read
        record(w, 1, 1, {6, 7});
        record(w, 2, 1, {8});
    });
    std::vector<SAlarmTrigger> triggers;
    ASSERT_TRUE(CCommandProcessor::ParseTriggerRecordsReply(reply.data(), Length(reply), triggers));
    ASSERT_EQ(triggers.size(), 3u);
    EXPECT_EQ(triggers[0].values, (std::vector<uint32_t>{6, 7}));
    EXPECT_EQ(triggers[1].values, (std::vector<uint32_t>{5}));
    EXPECT_EQ(triggers[2].values, (std::vector<uint32_t>{8})); // after the equal one
    EXPECT_EQ(triggers[0].firstSpan, CDateTimeSpan(0, 0, 1, 30));
    EXPECT_EQ(triggers[0].thirdSpan, CDateTimeSpan(0, 1, 0, 0));
    EXPECT_EQ(triggers[0].furtherValue, 9);

    // A list count larger than the bytes left does not fit.
    Bytes cut = reply;
    // Takes away half of the value 8, the last one of the last record.
    cut.resize(cut.size() - 1);
    std::vector<SAlarmTrigger> none;
    EXPECT_FALSE(CCommandProcessor::ParseTriggerRecordsReply(cut.data(), Length(cut), none));
    // The part before the values is 16 bytes: three numbers, ten bytes of spans, the further value
    // and a count of two bytes. With 15 the count itself is cut, and the parser returns 0.
    EXPECT_EQ(CCommandProcessor::ParseTriggerRecord(reply.data() + 4, 15, none), 0);
}

TEST(InputOutputReplies, UnitTimeAndDrives)
{
    const Bytes time = Frame(0x48, 0, [](CFieldWriter& w) { w.WriteDateTime(CDateTime(2022, 1, 2, 3, 4, 5)); });
    CDateTime read;
    ASSERT_TRUE(CCommandProcessor::ParseUnitTimeReply(time.data(), Length(time), read));
    EXPECT_EQ(read, CDateTime(2022, 1, 2, 3, 4, 5));
    // Eight bytes leave six behind the header, too few for the date and time.
    EXPECT_FALSE(CCommandProcessor::ParseUnitTimeReply(time.data(), 8, read));

    const Bytes drives = Frame(0x38, 0, [](CFieldWriter& w) {
        w.WriteBcd(4, 1);
        w.WriteBcd(4, 3);
        // Ten digits can exceed 32 bits, whose largest value is 4294967295. That is why the sizes
        // are read into 64-bit lists.
        w.WriteBcd(10, 9876543210ull);
        w.WriteBcd(10, 5);
        w.WriteBcd(10, 6);
        w.WriteBcd(10, 7);
    });
    // The five lists run in parallel: the same position in each belongs to the same drive.
    std::vector<uint32_t> numbers;
    std::vector<uint64_t> sizes, frees, fourths, entries;
    ASSERT_TRUE(
        CCommandProcessor::ParseDriveInfoReply(drives.data(), Length(drives), numbers, sizes, frees, fourths, entries));
    EXPECT_EQ(numbers, (std::vector<uint32_t>{3}));
    EXPECT_EQ(sizes, (std::vector<uint64_t>{9876543210ull}));
    EXPECT_EQ(entries, (std::vector<uint64_t>{7}));
    EXPECT_FALSE(CCommandProcessor::ParseDriveInfoReply(drives.data(), Length(drives) - 1, numbers, sizes, frees,
                                                        fourths, entries));
}

TEST(InputOutputReplies, HistoryDaysAreSortedWithoutDuplicates)
{
    const Bytes reply = Frame(0x78, 8, [](CFieldWriter& w) {
        // Six bytes stand between the header and the day count and have to be skipped. The length
        // is passed because a text of NULs would otherwise count as empty.
        w.WriteBytes("\0\0\0\0\0\0", 6);
        w.WriteBcd(4, 3);
        // The days arrive as 5, 3, 5 and must come out as 3, 5.
        for (int day : {5, 3, 5})
            w.WriteBcd(4, 2024), w.WriteBcd(2, 3), w.WriteBcd(2, static_cast<uint64_t>(day));
    });
    std::vector<CDateTime> days;
    ASSERT_TRUE(CCommandProcessor::ParseHistoryDaysReply(reply.data(), Length(reply), days));
    EXPECT_EQ(days, (std::vector<CDateTime>{CDateTime(2024, 3, 3, 0, 0, 0), CDateTime(2024, 3, 5, 0, 0, 0)}));
    // Four bytes are exactly one day, so the records left are whole. The parser still has to
    // refuse them, because the count says three.
    EXPECT_FALSE(CCommandProcessor::ParseHistoryDaysReply(reply.data(), Length(reply) - 4, days));
}

// Nothing in the frame announces its optional parts. The version given by the caller and the
// status byte decide whether groups and a restart time are expected, so the same bytes can be
// right for one version and wrong for another.
TEST(InputOutputReplies, HistoryFileFramesByVersionAndStatus)
{
    // Builds a frame with the parts a case asks for. The name, the image count and the file size
    // are there in each frame.
    auto final = [](uint8_t status, bool groups, bool restart) {
        return Frame(0x7A, status, [&](CFieldWriter& w) {
            w.WriteCountedText("hist.kvh");
            w.WriteBcd(6, 12);
            w.WriteBcd(10, 34567);
            if (groups) {
                w.WriteBcd(2, 2);
                // Each group starts with the number of its texts, 1 for a and 2 for b and c.
                w.WriteBcd(2, 1), w.WriteCountedText("a");
                w.WriteBcd(2, 2), w.WriteCountedText("b"), w.WriteCountedText("c");
            }
            if (restart)
                w.WriteDateTimeHundredths(CDateTime(2024, 1, 1, 10, 0, 0), 500);
        });
    };
    CCommandProcessor::SHistoryFile file;
    // Version 3, status 21: the restart time follows the groups.
    Bytes reply = final(21, true, true);
    ASSERT_TRUE(CCommandProcessor::ParseHistoryFileFrame(reply.data(), Length(reply), 3, file));
    EXPECT_EQ(file.fileName, "hist.kvh");
    EXPECT_EQ(file.imageCount, 12u);
    EXPECT_EQ(file.fileSize, 34567u);
    EXPECT_EQ(file.restartTime, CDateTime(2024, 1, 1, 10, 0, 0));
    EXPECT_EQ(file.restartMilliseconds, 500);
    std::string text;
    // Group 2, text 2: both positions count from 1.
    EXPECT_TRUE(GetTableString2(file.texts, 2, 2, text));
    EXPECT_EQ(text, "c");
    // Version 2 carries no restart time, even with status 21.
    reply = final(21, true, false);
    // The restart time of the version 3 frame must be gone first, or the checks below could not
    // tell it from one read here. Without a restart time the milliseconds are -1.
    file.Clear();
    ASSERT_TRUE(CCommandProcessor::ParseHistoryFileFrame(reply.data(), Length(reply), 2, file));
    EXPECT_FALSE(file.restartTime.IsValid());
    EXPECT_EQ(file.restartMilliseconds, -1);
    // Version 1: no groups; a progress frame never has them.
    reply = final(0, false, false);
    EXPECT_TRUE(CCommandProcessor::ParseHistoryFileFrame(reply.data(), Length(reply), 1, file));
    reply = final(8, false, false);
    EXPECT_TRUE(CCommandProcessor::ParseHistoryFileFrame(reply.data(), Length(reply), 3, file));
    // Groups promised and cut off.
    reply = final(0, true, false);
    EXPECT_FALSE(CCommandProcessor::ParseHistoryFileFrame(reply.data(), Length(reply) - 1, 3, file));
}

// The format is handled as plain text. The first %d and the first %s are replaced wherever they
// stand, %% becomes a single percent sign, and other specifiers such as %n or a second %d stay as
// they are. In printf, %n would write to memory and the second %d would read an argument that was
// not passed.
TEST(InputOutputReplies, ProgressFormatIsFilledWithoutPrintf)
{
    EXPECT_EQ(CCommandProcessor::FillProgressFormat("Requesting images... (Found %d) (%s)", 7, "01/02/2024 10:00:00"),
              "Requesting images... (Found 7) (01/02/2024 10:00:00)");
    EXPECT_EQ(CCommandProcessor::FillProgressFormat("%s %n %d %d 100%%", 3, "t"), "t %n 3 %d 100%");
}
