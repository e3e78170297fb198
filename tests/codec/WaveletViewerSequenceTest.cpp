// The codec driven the way the viewer drives it: live files of one or two
// fields split and wrapped as movie frame chunks, and history frames whose
// two fields are loaded piece by piece.
#include "codec/BitmapHeaders.h"
#include "codec/LittleEndian.h"
#include "codec/MWHeader.h"
#include "codec/WaveletFrame.h"
#include "codec/WaveletLibrary.h"
#include "TestImages.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

namespace {

// The viewer's wrapping of one field: chunk header (written twice), file
// header with its own idea of the file size, info header of a 720 x 288
// field whatever the field holds, then the field.
Bytes WrapField(const uint8_t* field, size_t size, const std::string& caption)
{
    SMWHeader h;
    h.type = 1;
    h.dataLength = static_cast<uint32_t>(size + 54);
    h.year = 2026;
    h.month = 12;
    h.day = 15;
    h.caption = caption;
    Bytes chunk(400);
    if (WriteMWHeader(chunk.data(), 400, &h) <= 0)
        return {};
    h.link += static_cast<uint64_t>(h.headerLength) + h.dataLength;
    chunk.resize(static_cast<size_t>(WriteMWHeader(chunk.data(), 400, &h)));
    const size_t headers = chunk.size();
    AppendFrameHeaders(chunk, 720, 288, static_cast<uint32_t>(size));
    Put32(&chunk[headers + 2], h.dataLength + 54);
    chunk.insert(chunk.end(), field, field + size);
    return chunk;
}

// Decodes a wrapped chunk as the live decoder does; the bitmap's pixels.
Bytes DecodeChunk(const Bytes& chunk, SMWHeader& header)
{
    const int length = ReadMWHeader(chunk.data(), static_cast<int>(chunk.size()), &header);
    if (length == 0)
        return {};
    BuildFile(nullptr, 0);
    if (BuildFile(chunk.data() + length, static_cast<int>(header.dataLength)) < 0)
        return {};
    SDibHandle* dib = DecompressDIB(0);
    if (!dib)
        return {};
    Bytes pixels(dib->bytes.begin() + static_cast<ptrdiff_t>(kInfoHeaderSize), dib->bytes.end());
    FreeDibHandle(dib);
    return pixels;
}

// Where the viewer finds the second field of a live file: the first word
// position holding the mark followed by the other field's letter.
size_t SecondField(const Bytes& file, uint32_t otherLetter)
{
    for (size_t i = 0; i + 2 <= file.size() / 4; ++i)
        if (Get32(&file[4 * i]) == kFieldMark && Get32(&file[4 * i + 4]) == otherLetter)
            return 4 * i;
    return 0;
}

} // namespace

TEST(WaveletViewerSequence, LiveFileOfTwoFields)
{
    const SRgbImage first = TestPicture(720, 288, 11);
    const SRgbImage second = TestPicture(720, 288, 12);
    SFieldInfo a;
    a.timeLow = 1765790000;
    Bytes file = EncodeWaveletField(first, 70, a);
    const size_t firstBytes = file.size();
    SFieldInfo b;
    b.letter = kFieldB;
    const Bytes tail = EncodeWaveletField(second, 70, b);
    file.insert(file.end(), tail.begin(), tail.end());

    const size_t split = SecondField(file, kFieldB);
    ASSERT_EQ(split, firstBytes);
    const Bytes chunk1 = WrapField(file.data(), split, "Camera 1 %s");
    const Bytes chunk2 = WrapField(file.data() + split, file.size() - split, "Camera 1 %s");

    SMWHeader header;
    const Bytes pixels1 = DecodeChunk(chunk1, header);
    EXPECT_EQ(header.caption, "Camera 1 %s");
    EXPECT_EQ(header.dataLength, split + 54);
    ASSERT_EQ(pixels1.size(), first.pixels.size());
    SRgbImage decoded{720, 288, pixels1};
    EXPECT_GE(Psnr(first, decoded), 38);
    decoded.pixels = DecodeChunk(chunk2, header);
    ASSERT_EQ(decoded.pixels.size(), second.pixels.size());
    EXPECT_GE(Psnr(second, decoded), 38);
}

TEST(WaveletViewerSequence, LiveFileOfOneSmallerField)
{
    // The size the field carries wins over the size the wrapper claims.
    const SRgbImage picture = TestPicture(360, 144, 4);
    const Bytes file = EncodeWaveletField(picture, 100);
    EXPECT_EQ(SecondField(file, kFieldB), 0u);
    SMWHeader header;
    EXPECT_EQ(DecodeChunk(WrapField(file.data(), file.size(), "x"), header), picture.pixels);
}

TEST(WaveletViewerSequence, HistoryFrameSplitIntoItsFields)
{
    // A history payload: one pair of headers over both fields, the second
    // field first when the data starts with field A's mark.
    const SRgbImage fieldB = TestPicture(64, 32, 21);
    const SRgbImage fieldA = TestPicture(64, 32, 22);
    SFieldInfo infoB;
    infoB.letter = kFieldB;
    Bytes data = EncodeWaveletField(fieldB, 100, infoB);
    const size_t s = data.size();
    const Bytes a = EncodeWaveletField(fieldA, 100);
    data.insert(data.end(), a.begin(), a.end());
    Bytes headers;
    AppendFrameHeaders(headers, 720, 288, static_cast<uint32_t>(data.size()));

    // The viewer's scan: words 2 up to biSizeImage / 4 - 1.
    size_t split = 0;
    for (size_t w = 2; w + 1 < data.size() / 4 && split == 0; ++w)
        if (Get32(&data[4 * w]) == kFieldMark && Get32(&data[4 * w + 4]) == kFieldA)
            split = 4 * w;
    ASSERT_EQ(split, s);

    struct Piece {
        size_t from;
        size_t length;
        const SRgbImage& expected;
    };
    for (const Piece& piece : {Piece{0, s, fieldB}, Piece{s, data.size() - s, fieldA}}) {
        Bytes file = headers;
        Put32(&file[2], static_cast<uint32_t>(piece.length + 40));
        Put32(&file[14 + 20], static_cast<uint32_t>(piece.length));
        BuildFile(nullptr, 0);
        ASSERT_GT(BuildFile(file.data(), 14), 0);
        ASSERT_GT(BuildFile(file.data() + 14, 40), 0);
        ASSERT_GT(BuildFile(data.data() + piece.from, static_cast<int>(piece.length)), 0);
        SDibHandle* dib = DecompressDIB(0);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(Bytes(dib->bytes.begin() + 40, dib->bytes.end()), piece.expected.pixels);
        FreeDibHandle(dib);
    }
}
