/*
 * Checks the reader and writer that move through a byte buffer field by field. The writer appends
 * to a vector, and the reader keeps a position that advances only when a read succeeds. Fields
 * carry no tags, so both sides must use the same order and widths. The tests cover a full round
 * trip, reads past the end, moving the position by hand, and values that the writer has to cut or
 * limit.
 */
#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"

#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <functional>

using Bytes = std::vector<uint8_t>;

// Writes one field of each kind and reads them back in the same order, then checks that nothing is
// left over.
TEST(FieldReader, ReadsWhatTheWriterWrote)
{
    Bytes bytes;
    CFieldWriter writer(bytes);
    writer.WriteByte(0x5B);
    writer.WriteBcd(4, 1234);
    writer.WriteBcd(10, 9876543210ull);
    writer.WriteHex(8, 0x7F000001u);
    writer.WriteBcd(2, 1);
    writer.WriteDateTime(CDateTime(2024, 2, 29, 23, 59, 58));
    writer.WriteDateTimeHundredths(CDateTime(1999, 12, 31, 0, 0, 1), 987);
    writer.WriteCountedText("Gate");
    writer.WriteCountedText("");
    writer.WriteBitSet(BitOrder::lowFirst, 12, {1, 12});
    writer.WriteBytes("xy", 2);
    // The sizes follow the writes in order. Counted text is a two-byte length plus the characters,
    // so "Gate" takes 6 and the empty text 2.
    EXPECT_EQ(bytes.size(), 1u + 2 + 5 + 4 + 1 + 7 + 8 + 6 + 2 + 2 + 2);

    CFieldReader reader(bytes);
    uint8_t code = 0;
    int card = 0;
    uint64_t size = 0;
    uint32_t address = 0;
    bool flag = false;
    CDateTime time, stamp;
    int milliseconds = -1;
    // empty starts as "x" to show that reading a text of length zero clears the old content.
    std::string name, empty = "x", tail;
    std::vector<uint32_t> items;
    // The reads are asserted because a failed one does not advance, and the later fields would
    // then be taken from the wrong bytes.
    ASSERT_TRUE(reader.ReadByte(code));
    ASSERT_TRUE(reader.ReadBcd(4, card));
    ASSERT_TRUE(reader.ReadBcd(10, size));
    ASSERT_TRUE(reader.ReadHex(8, address));
    ASSERT_TRUE(reader.ReadBcdFlag(2, flag));
    ASSERT_TRUE(reader.ReadDateTime(time));
    ASSERT_TRUE(reader.ReadDateTimeHundredths(stamp, milliseconds));
    ASSERT_TRUE(reader.ReadCountedText(name));
    ASSERT_TRUE(reader.ReadCountedText(empty));
    ASSERT_TRUE(reader.ReadBitSet(BitOrder::lowFirst, 12, items));
    ASSERT_TRUE(reader.ReadBytes(2, tail));
    EXPECT_EQ(reader.Remaining(), 0u);

    EXPECT_EQ(code, 0x5B);
    EXPECT_EQ(card, 1234);
    EXPECT_EQ(size, 9876543210ull);
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(time, CDateTime(2024, 2, 29, 23, 59, 58));
    EXPECT_EQ(stamp, CDateTime(1999, 12, 31, 0, 0, 1));
    EXPECT_EQ(milliseconds, 980); // hundredths, truncated
    EXPECT_EQ(name, "Gate");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(items, (std::vector<uint32_t>{1, 12}));
    EXPECT_EQ(tail, "xy");
}

// Runs each kind of read on a buffer too short for it. The read must fail, leave its output alone
// where that is checked, and keep the position at 0.
TEST(FieldReader, OverrunsFailAndMoveNothing)
{
    // Each read asks for one byte more than is there.
    struct Case {
        const char* what;
        Bytes bytes;
        // Returns true if the read succeeded or changed its output, so a single EXPECT_FALSE
        // covers both. The starting values 9, true and "k" are there to reveal a change.
        std::function<bool(CFieldReader&)> read;
    };
    const std::vector<Case> cases = {
        {"byte",
         {},
         [](CFieldReader& r) {
             uint8_t v = 9;
             return r.ReadByte(v) || v != 9;
         }},
        {"bcd4",
         {0x12},
         [](CFieldReader& r) {
             int v = 9;
             return r.ReadBcd(4, v) || v != 9;
         }},
        {"bcd10",
         {1, 2, 3, 4},
         [](CFieldReader& r) {
             uint64_t v = 9;
             return r.ReadBcd(10, v) || v != 9;
         }},
        {"hex8",
         {1, 2, 3},
         [](CFieldReader& r) {
             uint32_t v = 9;
             return r.ReadHex(8, v) || v != 9;
         }},
        {"flag",
         {},
         [](CFieldReader& r) {
             bool v = true;
             return r.ReadBcdFlag(2, v) || !v;
         }},
        {"date-time", Bytes(6, 0x01),
         [](CFieldReader& r) {
             CDateTime v;
             return r.ReadDateTime(v);
         }},
        {"hundredths", Bytes(7, 0x01),
         [](CFieldReader& r) {
             CDateTime v;
             int ms = 9;
             return r.ReadDateTimeHundredths(v, ms) || ms != 9;
         }},
        {"text length",
         {0x00},
         [](CFieldReader& r) {
             std::string v = "k";
             return r.ReadCountedText(v) || v != "k";
         }},
        {"text body",
         {0x00, 0x05, 'a', 'b', 'c', 'd'},
         [](CFieldReader& r) {
             // The length says 5 and four characters follow. The two length bytes were readable,
             // yet the position must go back in front of them.
             std::string v = "k";
             return r.ReadCountedText(v) || v != "k";
         }},
        {"huge text",
         {0x99, 0x99, 'a'},
         [](CFieldReader& r) {
             // A length of 9999 with one byte behind it must be refused.
             std::string v;
             return r.ReadCountedText(v);
         }},
        {"bit set",
         {0xFF},
         [](CFieldReader& r) {
             // Nine items need two bytes, so one is not enough and the old single item must stay.
             std::vector<uint32_t> v{7};
             return r.ReadBitSet(BitOrder::lowFirst, 9, v) || v.size() != 1;
         }},
        {"bytes",
         {1, 2},
         [](CFieldReader& r) {
             std::string v = "k";
             return r.ReadBytes(3, v) || v != "k";
         }},
        {"skip", {1, 2}, [](CFieldReader& r) { return r.Skip(3); }},
        {"seek", {1, 2}, [](CFieldReader& r) { return r.Seek(3); }},
    };
    for (const Case& c : cases) {
        CFieldReader reader(c.bytes);
        EXPECT_FALSE(c.read(reader)) << c.what;
        EXPECT_EQ(reader.Position(), 0u) << c.what;
        EXPECT_EQ(reader.Remaining(), c.bytes.size()) << c.what;
    }
}

// Moves by hand over a counted text of four bytes followed by a single byte. The end of the data
// is a valid position, but nothing can be read there.
TEST(FieldReader, SkipSeekAndTheExactEnd)
{
    const Bytes bytes{0x00, 0x02, 'o', 'k', 0x42};
    CFieldReader reader(bytes.data(), bytes.size());
    EXPECT_TRUE(reader.Skip(4));
    uint8_t last = 0;
    EXPECT_TRUE(reader.ReadByte(last));
    EXPECT_EQ(last, 0x42);
    // A skip of zero is allowed even at the very end.
    EXPECT_TRUE(reader.Skip(0));
    EXPECT_TRUE(reader.Seek(0));
    std::string text;
    EXPECT_TRUE(reader.ReadCountedText(text));
    EXPECT_EQ(text, "ok");
    // Two bytes of length and two characters were consumed, so the reader stands on the last byte.
    EXPECT_EQ(reader.Position(), 4u);
    EXPECT_TRUE(reader.Seek(bytes.size()));
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_FALSE(reader.ReadByte(last));
}

TEST(FieldReader, NullDataHoldsNothing)
{
    // The size given with a null pointer is ignored, and the reader behaves like one over an empty
    // buffer.
    CFieldReader reader(nullptr, 100);
    uint8_t value = 0;
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_FALSE(reader.ReadByte(value));
}

TEST(FieldReader, ImpossibleDateReadsAsInvalidButIsConsumed)
{
    const Bytes bytes{0x20, 0x24, 0x13, 0x01, 0x00, 0x00, 0x00};
    CFieldReader reader(bytes);
    CDateTime time(2020, 1, 1, 0, 0, 0);
    // All seven bytes are there, so the read succeeds in spite of month 13 and the next field
    // stays aligned. Callers must check the status of the time as well as the return value.
    EXPECT_TRUE(reader.ReadDateTime(time));
    EXPECT_EQ(time.GetStatus(), CDateTime::invalid);
    EXPECT_EQ(reader.Remaining(), 0u);
}

// Four digits can state at most 9999. The text is cut to match, because a length of 10005 cut to
// its last four digits would say 5 and leave the rest to be read as other fields.
TEST(FieldWriter, CountedTextLongerThanItsLengthFieldIsCut)
{
    Bytes bytes;
    CFieldWriter writer(bytes);
    writer.WriteCountedText(std::string(10005, 'a'));
    ASSERT_EQ(bytes.size(), 2u + 9999);
    EXPECT_EQ(bytes[0], 0x99);
    EXPECT_EQ(bytes[1], 0x99);
    CFieldReader reader(bytes);
    std::string text;
    EXPECT_TRUE(reader.ReadCountedText(text));
    EXPECT_EQ(text.size(), 9999u);
}

TEST(FieldWriter, HundredthsAreTakenWithinTheSecond)
{
    struct Case {
        int milliseconds;
        uint8_t hundredths;
    };
    // Milliseconds are divided by ten without rounding, so 9 gives 0 and 999 gives 99. Values
    // outside the second are held at its edges: -1 becomes 0 and 1500 becomes 99, with no carry
    // into the seconds.
    for (const Case c :
         {Case{0, 0x00}, Case{9, 0x00}, Case{10, 0x01}, Case{999, 0x99}, Case{-1, 0x00}, Case{1500, 0x99}}) {
        Bytes bytes;
        CFieldWriter(bytes).WriteDateTimeHundredths(CDateTime(2001, 1, 1, 0, 0, 0), c.milliseconds);
        ASSERT_EQ(bytes.size(), kDateTimeHundredthsFieldSize);
        EXPECT_EQ(bytes.back(), c.hundredths) << c.milliseconds;
    }
}

// The writer works on the caller's vector and adds at its end, so the byte already there must
// survive. The two-digit hex field keeps only the low byte of 0x1FF.
TEST(FieldWriter, AppendsBehindWhatIsThere)
{
    Bytes bytes{0x7A};
    CFieldWriter writer(bytes);
    writer.WriteBcd(6, 12);
    writer.WriteHex(2, 0x1FF);
    EXPECT_EQ(bytes, (Bytes{0x7A, 0x00, 0x00, 0x12, 0xFF}));
}
