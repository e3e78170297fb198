/*
 * Checks the low-level field encodings byte by byte: decimal digits packed two to a byte, hex
 * digits, date-times and bit sets. Most tests walk a table of values and expected bytes. Two
 * helpers run the number writers on a scratch buffer and cut it to the length returned, so one
 * comparison covers both content and size. Readers are fed bytes that no writer would produce, to
 * pin down what they do with bad digits, impossible dates and short input.
 */
#include "protocol/FieldCodec.h"

#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// The buffer is filled with 0xEE so that a byte the writer counts but does not set stands out. Its
// eight bytes allow for at most 16 digits.
Bytes WrittenBcd(uint64_t value, int n)
{
    Bytes buffer(8, 0xEE);
    buffer.resize(static_cast<size_t>(IntToBcd(value, buffer.data(), n)));
    return buffer;
}

Bytes WrittenHex(uint32_t value, int n)
{
    Bytes buffer(8, 0xEE);
    buffer.resize(static_cast<size_t>(IntToNibbles(value, buffer.data(), n)));
    return buffer;
}

} // namespace

// A field of n digits takes n / 2 bytes rounded up, and an odd one starts with a zero half: 12345
// in five digits is 01 23 45. Digits that do not fit are lost from the top, so 123456 in four
// digits becomes 34 56.
TEST(FieldCodec, WritesBcdFields)
{
    struct Case {
        uint64_t value;
        int n;
        Bytes bytes;
    };
    for (const Case& c :
         {Case{7, 1, {0x07}}, Case{12345, 5, {0x01, 0x23, 0x45}}, Case{123, 2, {0x23}},
          Case{5210, 6, {0x00, 0x52, 0x10}}, Case{9999, 4, {0x99, 0x99}}, Case{123456, 4, {0x34, 0x56}},
          Case{9876543210ull, 10, {0x98, 0x76, 0x54, 0x32, 0x10}}, Case{0, 8, {0, 0, 0, 0}}, Case{42, 0, {}}})
        EXPECT_EQ(WrittenBcd(c.value, c.n), c.bytes) << c.value << " n=" << c.n;
}

// Each half byte is weighted as a digit even above 9: 0xFF gives 15 * 10 + 15 = 165 and 0x1A gives
// 10 + 10 = 20. A caller that needs real digits has to ask IsDecimal.
TEST(FieldCodec, ReadsBcdFieldsWithoutCheckingDigits)
{
    struct Case {
        Bytes bytes;
        int n;
        uint64_t value;
    };
    for (const Case& c : {Case{{0x99, 0x99}, 4, 9999}, Case{{0xFF}, 2, 165}, Case{{0x07}, 1, 7}, Case{{0xF7}, 1, 7},
                          Case{{0x01, 0x23, 0x45}, 5, 12345}, Case{{0x00, 0x52, 0x10}, 6, 5210},
                          Case{{0x98, 0x76, 0x54, 0x32, 0x10}, 10, 9876543210ull}, Case{{0x1A}, 2, 20}})
        EXPECT_EQ(BcdToInt(c.bytes.data(), c.n), c.value) << c.value;
}

TEST(FieldCodec, TellsADecimalFieldFromOneWithOtherDigits)
{
    struct Case {
        Bytes bytes;
        int n;
        bool decimal;
    };
    // The unused half of an odd field's first byte is not a digit.
    for (const Case& c : {Case{{0x99, 0x99}, 4, true}, Case{{0xF7}, 1, true}, Case{{0xF1, 0x23}, 3, true},
                          Case{{0x00, 0x00, 0x00, 0x1A, 0x00}, 10, false}, Case{{0xA0}, 2, false},
                          Case{{0x0A}, 1, false}, Case{{0x12, 0x3F}, 3, false}})
        EXPECT_EQ(IsDecimal(c.bytes.data(), c.n), c.decimal) << int(c.bytes[0]) << " n=" << c.n;
}

// 0x12345 in four digits loses its top digit and becomes 23 45. Three digits still take two bytes,
// with the first half zero.
TEST(FieldCodec, HexFieldsKeepTheLowestBits)
{
    EXPECT_EQ(WrittenHex(0xC0A80A01u, 8), (Bytes{0xC0, 0xA8, 0x0A, 0x01})); // 192.168.10.1, first octet first
    EXPECT_EQ(WrittenHex(0x12345u, 4), (Bytes{0x23, 0x45}));
    EXPECT_EQ(WrittenHex(0xABCu, 3), (Bytes{0x0A, 0xBC}));
    const Bytes hex{0x1F, 0xFF};
    EXPECT_EQ(NibblesToInt(hex.data(), 4), 8191u);
    const Bytes all{0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(NibblesToInt(all.data(), 8), 0xFFFFFFFFu);
    const Bytes address{0xC0, 0xA8, 0x0A, 0x01};
    EXPECT_EQ(NibblesToInt(address.data(), 8), 0xC0A80A01u);
}

// The year fills two bytes, and month, day, hour, minute and second take one each, all as decimal
// digits: 59 is stored as 0x59, not 0x3B.
TEST(FieldCodec, DateTimeFieldRoundTrips)
{
    uint8_t field[kDateTimeFieldSize];
    WriteDateTimeField(CDateTime(2026, 12, 15, 7, 5, 59), field);
    EXPECT_EQ(Bytes(field, field + sizeof field), (Bytes{0x20, 0x26, 0x12, 0x15, 0x07, 0x05, 0x59}));
    const CDateTime back = ReadDateTimeField(field);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back, CDateTime(2026, 12, 15, 7, 5, 59));
}

TEST(FieldCodec, ImpossibleDateTimeFieldsReadAsInvalid)
{
    // In turn: month 13, day 0, 29 February in a common year, hour 24, second 165 from 0xFF, and
    // all zeros.
    for (const Bytes& field : {Bytes{0x20, 0x24, 0x13, 0x01, 0, 0, 0}, Bytes{0x20, 0x24, 0x01, 0x00, 0, 0, 0},
                               Bytes{0x20, 0x23, 0x02, 0x29, 0, 0, 0}, Bytes{0x20, 0x24, 0x01, 0x01, 0x24, 0, 0},
                               Bytes{0x20, 0x24, 0x01, 0x01, 0, 0, 0xFF}, Bytes(7, 0)})
        EXPECT_EQ(ReadDateTimeField(field.data()).GetStatus(), CDateTime::invalid);
}

TEST(FieldCodec, InvalidDateTimeIsWrittenAsZeros)
{
    CDateTime none;
    // 30 February makes the value invalid. The seven zeros written for it read back as invalid
    // too, so the state survives a round trip.
    none.SetDate(2023, 2, 30);
    uint8_t field[kDateTimeFieldSize];
    WriteDateTimeField(none, field);
    EXPECT_EQ(Bytes(field, field + sizeof field), Bytes(7, 0));
}

TEST(FieldCodec, BitSets)
{
    struct Case {
        BitOrder order;
        int n;
        std::vector<uint32_t> items;
        Bytes bytes;
    };
    // Items count from 1. With lowFirst item 1 is the lowest bit, so {1, 8} is 0x81 and item 12 is
    // 0x08 in the second byte; with highFirst item 1 is 0x80, so items 1 to 5 give 0xF8.
    for (const Case& c :
         {Case{BitOrder::lowFirst, 8, {1, 8}, {0x81}}, Case{BitOrder::lowFirst, 8, {3}, {0x04}},
          Case{BitOrder::lowFirst, 12, {12}, {0x00, 0x08}}, Case{BitOrder::highFirst, 5, {1, 2, 3, 4, 5}, {0xF8}},
          Case{BitOrder::highFirst, 5, {2}, {0x40}}, Case{BitOrder::highFirst, 16, {9, 16}, {0x00, 0x81}},
          Case{BitOrder::lowFirst, 0, {}, {}}}) {
        // The extra byte gives the empty set a real buffer to point at and is removed before the
        // comparison.
        Bytes buffer(c.bytes.size() + 1, 0xEE);
        EXPECT_EQ(WriteBitSet(c.order, c.n, c.items, buffer.data()), c.bytes.size());
        buffer.pop_back();
        EXPECT_EQ(buffer, c.bytes) << "n=" << c.n;
        EXPECT_EQ(ReadBitSet(c.order, c.n, c.bytes.data(), c.bytes.size()), c.items) << "n=" << c.n;
    }
}

TEST(FieldCodec, BitSetsLeaveOutItemsOutsideTheSet)
{
    uint8_t buffer[1];
    // Items 0, 9 and 100 lie outside 1 to 8 and are skipped, which leaves item 2 as bit 0x02.
    EXPECT_EQ(WriteBitSet(BitOrder::lowFirst, 8, {0, 2, 9, 100}, buffer), 1u);
    EXPECT_EQ(buffer[0], 0x02);
    // Bits past n in the last byte are not items.
    const uint8_t all = 0xFF;
    EXPECT_EQ(ReadBitSet(BitOrder::lowFirst, 3, &all, 1), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(FieldCodec, BitSetCutShortYieldsTheItemsItHolds)
{
    const Bytes set{0x01, 0x01};
    // Sixteen items need two bytes. With only the first one given, item 9 in the second byte is
    // simply not reported.
    EXPECT_EQ(ReadBitSet(BitOrder::lowFirst, 16, set.data(), 1), (std::vector<uint32_t>{1}));
    EXPECT_EQ(ReadBitSet(BitOrder::lowFirst, 16, set.data(), 0), std::vector<uint32_t>{});
}
