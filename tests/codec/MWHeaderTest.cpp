/*
 * The tests write headers with WriteMWHeader, read them with ReadMWHeader, and compare the bytes
 * or the fields. FrameHeader supplies the field values and WrittenTwice turns them into bytes,
 * which several tests then patch at fixed offsets. Those offsets follow one layout: link at 0,
 * type at 5, header length at 7, data length at 9, date and time at 13, milliseconds at 20,
 * reserved at 21 and the caption with its NUL from 23.
 */
#include "codec/MWHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// Hour 9 and minute 5 need a leading zero digit, and 470 ms is a multiple of ten, so it survives
// the two digits kept for it. The percent sign in the caption has to come back as plain text.
SMWHeader FrameHeader()
{
    SMWHeader h;
    h.type = 1;
    h.dataLength = 41234;
    h.year = 2026;
    h.month = 12;
    h.day = 15;
    h.hour = 9;
    h.minute = 5;
    h.second = 59;
    h.milliseconds = 470;
    h.caption = "Gate %s";
    return h;
}

// The viewer's way: write once for the length, set the link, write again.
Bytes WrittenTwice(SMWHeader& h, int capacity = 400)
{
    // The fill value differs from zero, so a byte the writer skips, such as the caption's NUL,
    // would show.
    Bytes buffer(static_cast<size_t>(capacity), 0xEE);
    const int first = WriteMWHeader(buffer.data(), capacity, &h);
    EXPECT_GT(first, 0);
    EXPECT_EQ(h.headerLength, first);
    // The first write has set h.headerLength, which this sum needs. The caller's header is
    // changed: a link of 1000 becomes 1000 + 31 + 41234 = 42265. The digit count of the link is
    // fixed, so the second write has the same length.
    h.link = h.link + static_cast<uint64_t>(h.headerLength) + h.dataLength;
    const int second = WriteMWHeader(buffer.data(), capacity, &h);
    EXPECT_EQ(second, first);
    buffer.resize(static_cast<size_t>(second));
    return buffer;
}

} // namespace

TEST(MWHeader, WritesThePackedDigitPrefixThenTheCaption)
{
    SMWHeader h = FrameHeader();
    h.link = 1000;
    h.reserved = 42;
    const Bytes bytes = WrittenTwice(h);
    // The fixed prefix, the seven characters of the caption and its NUL.
    const int length = 23 + 7 + 1;
    ASSERT_EQ(bytes.size(), static_cast<size_t>(length));
    // Two decimal digits to a byte, the higher one in the upper four bits. The link has ten
    // digits, so 42265 is stored as 00 00 04 22 65.
    const Bytes prefix = {0x00, 0x00, 0x04, 0x22, 0x65, // link 1000 + 31 + 41234
                          0x00, 0x01,                   // type
                          0x00, 0x31,                   // header length
                          0x00, 0x04, 0x12, 0x34,       // data length
                          0x20, 0x26, 0x12, 0x15, 0x09, 0x05, 0x59,
                          0x47, // 470 ms: hundreds 4, tens 7
                          0x00, 0x42};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 23), prefix);
    // The explicit 8 takes the literal's closing NUL into the comparison.
    EXPECT_EQ(std::string(bytes.begin() + 23, bytes.end()), std::string("Gate %s", 8));
}

TEST(MWHeader, ReadsBackWhatItWrote)
{
    SMWHeader h = FrameHeader();
    Bytes chunk = WrittenTwice(h);
    chunk.resize(chunk.size() + 100, 0x5A); // some of the data behind it
    SMWHeader read;
    EXPECT_EQ(ReadMWHeader(chunk.data(), static_cast<int>(chunk.size()), &read), h.headerLength);
    // Equality holds because WrittenTwice left the new link and header length in h as well.
    EXPECT_EQ(read, h);
    // Only the header needs to be at hand.
    SMWHeader again;
    EXPECT_EQ(ReadMWHeader(chunk.data(), h.headerLength, &again), h.headerLength);
    EXPECT_EQ(again, h);
}

TEST(MWHeader, KeepsLowOrderDigitsAndTensOfMilliseconds)
{
    SMWHeader h;
    h.link = 123456789012ull;
    h.type = 12345;
    h.dataLength = 123456789;
    h.year = 12026;
    h.milliseconds = 999;
    WrittenTwice(h);
    Bytes buffer(100);
    // WrittenTwice has moved the link on, so it is put back before the write whose digits are
    // checked. Ten digits are kept of 123456789012, which leaves 3456789012; the type keeps four,
    // so 12345 reads back as 2345.
    h.link = 123456789012ull;
    ASSERT_GT(WriteMWHeader(buffer.data(), 100, &h), 0);
    SMWHeader read;
    ASSERT_GT(ReadMWHeader(buffer.data(), 100, &read), 0);
    EXPECT_EQ(read.link, 3456789012ull);
    EXPECT_EQ(read.type, 2345);
    EXPECT_EQ(read.dataLength, 23456789u);
    EXPECT_EQ(read.year, 2026);
    EXPECT_EQ(read.milliseconds, 990);
}

TEST(MWHeader, EmptyCaptionFitsAContinuationBuffer)
{
    SMWHeader h;
    h.type = 6;
    h.dataLength = 4;
    const Bytes bytes = WrittenTwice(h, 100);
    // 23 bytes of prefix and the NUL of the empty caption.
    EXPECT_EQ(bytes.size(), 24u);
    SMWHeader read;
    EXPECT_EQ(ReadMWHeader(bytes.data(), 24, &read), 24);
    EXPECT_EQ(read.caption, "");
}

TEST(MWHeader, RefusesWhatItCannotWrite)
{
    Bytes buffer(400, 0xEE);
    SMWHeader h = FrameHeader();
    h.headerLength = 77;
    // One byte short of 23 + 7 + 1. A refusal must leave both the header's length field and the
    // buffer as they were, hence the marks 77 and 0xEE.
    EXPECT_EQ(WriteMWHeader(buffer.data(), 30, &h), 0); // needs 31
    EXPECT_EQ(h.headerLength, 77);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(WriteMWHeader(buffer.data(), 31, &h), 31);
    // A NUL inside the caption could not be read back, since the reader ends the caption at the
    // first one.
    h.caption = std::string("a\0b", 3);
    EXPECT_EQ(WriteMWHeader(buffer.data(), 400, &h), 0);
    // The caption alone reaches the maximum, so the prefix and the NUL take the header past it.
    h.caption = std::string(kMWHeaderMaxLength, 'x');
    Bytes large(20000);
    EXPECT_EQ(WriteMWHeader(large.data(), 20000, &h), 0);
    EXPECT_EQ(WriteMWHeader(nullptr, 400, &h), 0);
    EXPECT_EQ(WriteMWHeader(buffer.data(), 400, nullptr), 0);
    EXPECT_EQ(WriteMWHeader(buffer.data(), -1, &h), 0);
}

TEST(MWHeader, CaptionEndsAtANulOrTheHeaderEnd)
{
    // A header from another writer: caption, NUL, fields of its own.
    SMWHeader h = FrameHeader();
    Bytes chunk = WrittenTwice(h);
    const Bytes own = {1, 2, 3, 4, 5};
    chunk.insert(chunk.end(), own.begin(), own.end());
    const int length = static_cast<int>(chunk.size());
    // The length is now 31 + 5 = 36, stored as 0x36. The upper two digits, in byte 7, stay zero.
    chunk[8] = static_cast<uint8_t>((length / 10) << 4 | length % 10);
    SMWHeader read;
    EXPECT_EQ(ReadMWHeader(chunk.data(), length, &read), length);
    EXPECT_EQ(read.caption, "Gate %s");
    // No NUL at all: the caption runs to the header's end.
    chunk.resize(29);
    // 29 is the prefix and six characters, so the caption loses its last letter along with the
    // NUL.
    chunk[8] = 0x29;
    EXPECT_EQ(ReadMWHeader(chunk.data(), 29, &read), 29);
    EXPECT_EQ(read.caption, "Gate %");
}

TEST(MWHeader, RefusesBrokenHeaders)
{
    SMWHeader good = FrameHeader();
    const Bytes chunk = WrittenTwice(good);
    const int length = static_cast<int>(chunk.size());
    // Offset 0 with value 0 means that no byte is changed and the length passed is what is wrong.
    // Elsewhere one byte breaks the header: 0x22 claims 22 bytes, less than the prefix, and 0x3F
    // holds a nibble that is no decimal digit.
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        int length;
    };
    for (const Case& c : {Case{"short prefix", 0, 0x00, 22}, Case{"header beyond the bytes", 0, 0x00, 30},
                          Case{"link digit", 2, 0x0A, length}, Case{"type digit", 6, 0xA1, length},
                          Case{"header length below the prefix", 8, 0x22, length},
                          Case{"header length digit", 8, 0x3F, length}, Case{"data length digit", 12, 0xF0, length},
                          Case{"month digit", 15, 0x1C, length}, Case{"second digit", 19, 0xA0, length},
                          Case{"milliseconds digit", 20, 0xB0, length}, Case{"zero length", 0, 0x00, 0}}) {
        Bytes bad = chunk;
        if (c.at != 0 || c.value != 0)
            bad[c.at] = c.value;
        SMWHeader read = good;
        // Marks the output, so a refused read that had already stored fields would be noticed.
        read.caption = "untouched";
        EXPECT_EQ(ReadMWHeader(bad.data(), c.length, &read), 0) << c.what;
        EXPECT_EQ(read.caption, "untouched") << c.what;
    }
    SMWHeader read;
    EXPECT_EQ(ReadMWHeader(nullptr, length, &read), 0);
    EXPECT_EQ(ReadMWHeader(chunk.data(), length, nullptr), 0);
}

TEST(MWHeader, ReservedBytesAreReadWhateverTheyHold)
{
    SMWHeader h = FrameHeader();
    Bytes chunk = WrittenTwice(h);
    chunk[21] = 0xAB;
    chunk[22] = 0xCD;
    SMWHeader read;
    EXPECT_EQ(ReadMWHeader(chunk.data(), static_cast<int>(chunk.size()), &read), h.headerLength);
    // The nibbles A, B, C and D are weighed as digits without a range check: 10000 + 1100 + 120 +
    // 13 = 11233.
    EXPECT_EQ(read.reserved, 10 * 1000 + 11 * 100 + 12 * 10 + 13);
}
