/*
 * Pictures are encoded and decoded again, and the result is held against the original: exact at
 * quality 100, within a noise or error limit below it. Most tests go through RoundTrip on whole
 * frames; others look at the field's prefix and extra data, or at the bare stream. Stored frames
 * and fixed checksums tie the decoder and the encoder to known bytes, so a change in the format
 * shows even when encoder and decoder still agree with each other. The checksum itself is tested
 * against a bitwise version at the end.
 */
#include "codec/Crc32.h"
#include "codec/LittleEndian.h"
#include "codec/WaveletFrame.h"
#include "codec/WaveletStream.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// The checks here do not stop the test. After a failure the caller still gets whatever the decoder
// left in the picture, so callers that compare samples by index check the size first or accept
// that risk of a second failure. The frame size is stored only when a pointer is given.
SRgbImage RoundTrip(const SRgbImage& image, int quality, size_t* bytes = nullptr)
{
    const std::vector<uint8_t> frame = EncodeWaveletFrame(image, quality);
    EXPECT_FALSE(frame.empty());
    if (bytes)
        *bytes = frame.size();
    SRgbImage decoded;
    EXPECT_TRUE(DecodeWaveletFrame(frame.data(), frame.size(), decoded));
    return decoded;
}

// A file that cannot be opened gives an empty vector and no error, so the caller has to check for
// one.
std::vector<uint8_t> ReadData(const std::string& name)
{
    std::ifstream in(std::string(KV_CODEC_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(WaveletCodec, TopQualityIsLosslessAtEverySize)
{
    struct Size {
        int width;
        int height;
    };
    // Heights about the stripes' too: a last stripe of one row, of one row
    // short of a stripe, none.
    constexpr int r = kStripeRows;
    // The sizes with r set the last stripe: 2 * r + 1 rows leave one row over, 3 * r - 1 rows
    // leave the last stripe one row short, and 2 * r rows fill both stripes. The seed is made from
    // the size, so the pictures differ in their noise too.
    for (const Size s : {Size{1, 1}, Size{2, 1}, Size{1, 7}, Size{3, 3}, Size{7, 5}, Size{8, 8}, Size{9, 17},
                         Size{33, 1}, Size{1, 40}, Size{101, 77}, Size{720, 288}, Size{721, 243}, Size{17, r - 1},
                         Size{17, r}, Size{17, r + 1}, Size{1, 2 * r + 1}, Size{40, 3 * r - 1}, Size{9, 2 * r}}) {
        const SRgbImage image = TestPicture(s.width, s.height, static_cast<unsigned>(s.width * 31 + s.height));
        const SRgbImage decoded = RoundTrip(image, kMaxQuality);
        EXPECT_EQ(decoded, image) << s.width << " x " << s.height;
    }
}

TEST(WaveletCodec, LowerQualityGivesSmallerFramesWithBoundedError)
{
    const SRgbImage image = TestPicture(720, 288);
    struct Level {
        int quality;
        double minPsnr;
    };
    // Starts at the largest value so that the first level passes the size comparison. The levels
    // must run from high to low quality, since each frame has to be smaller than the one before.
    size_t previous = SIZE_MAX;
    for (const Level level :
         {Level{99, 45}, Level{90, 42}, Level{75, 38}, Level{45, 31}, Level{20, 24}, Level{1, 15}}) {
        size_t bytes = 0;
        const SRgbImage decoded = RoundTrip(image, level.quality, &bytes);
        ASSERT_EQ(decoded.width, image.width);
        ASSERT_EQ(decoded.height, image.height);
        const double psnr = Psnr(image, decoded);
        std::printf("quality %3d: %7zu bytes, %5.1f dB, largest error %d\n", level.quality, bytes, psnr,
                    MaxError(image, decoded));
        // Both checks are needed: the size alone would pass a codec that drops the picture, and
        // the noise ratio alone one that ignores the quality.
        EXPECT_GE(psnr, level.minPsnr) << "quality " << level.quality;
        EXPECT_LT(bytes, previous) << "quality " << level.quality;
        previous = bytes;
    }
}

TEST(WaveletCodec, LossySizesThatCutBlocksAndStripsShort)
{
    // Band sizes that are not multiples of the 4 x 4 blocks, one-row and
    // one-column bands, the finest level alone, and last stripes of one or
    // two rows.
    struct Case {
        // The floor minPsnr belongs to its size and quality. For the striped heights, kStripeRows
        // + 1 leaves a last stripe of one row and 3 * kStripeRows + 2 one of two rows.
        int width;
        int height;
        int quality;
        double minPsnr;
    };
    for (const Case c :
         {Case{1, 1, 30, 30}, Case{5, 3, 40, 30}, Case{9, 1, 50, 30}, Case{1, 13, 50, 30}, Case{13, 9, 60, 30},
          Case{97, 61, 45, 28}, Case{333, 101, 30, 24}, Case{250, 7, 70, 33}, Case{50, kStripeRows + 1, 50, 30},
          Case{97, 2 * kStripeRows - 1, 40, 28}, Case{6, 3 * kStripeRows + 2, 60, 30}}) {
        const SRgbImage image = TestPicture(c.width, c.height, static_cast<unsigned>(c.width + c.height));
        const SRgbImage decoded = RoundTrip(image, c.quality);
        // Must come before Psnr, which reads the second picture at the first one's positions; a
        // shorter picture would be read past its end.
        ASSERT_EQ(decoded.pixels.size(), image.pixels.size()) << c.width << " x " << c.height;
        EXPECT_GE(Psnr(image, decoded), c.minPsnr) << c.width << " x " << c.height << " at " << c.quality;
    }
}

TEST(WaveletCodec, NearTopQualityKeepsEverySampleClose)
{
    const SRgbImage image = TestPicture(97, 61, 5);
    // One step below the top the codec is no longer exact, so the largest single error is limited
    // instead of asking for equality.
    EXPECT_LE(MaxError(image, RoundTrip(image, 99)), 6);
}

TEST(WaveletCodec, LargeFrame)
{
    const SRgbImage image = TestPicture(1920, 1080, 3);
    size_t bytes = 0;
    const SRgbImage decoded = RoundTrip(image, 60, &bytes);
    EXPECT_GE(Psnr(image, decoded), 33);
    // 1920 * 1080 * 3 is 6220800 bytes, so the frame has to stay below 622080.
    EXPECT_LT(bytes, image.pixels.size() / 10);
}

TEST(WaveletCodec, FlatAndExtremePicturesSurvive)
{
    // Both ends of the sample range and the middle. A flat picture has no detail to lose, so even
    // quality 10 may be off by no more than 2.
    for (const uint8_t value : {uint8_t{0}, uint8_t{255}, uint8_t{128}}) {
        SRgbImage image;
        image.width = 45;
        image.height = 19;
        image.pixels.assign(45 * 19 * 3, value);
        EXPECT_EQ(RoundTrip(image, 100), image);
        EXPECT_LE(MaxError(image, RoundTrip(image, 10)), 2) << int{value};
    }
    // Full-scale chequerboard: the largest coefficients the transform makes.
    SRgbImage board;
    board.width = 64;
    board.height = 64;
    // i % 64 is the column and i / 64 the row. Green is the inverse of red and blue: the first
    // pixel is 0, 255, 0 and its neighbour 255, 0, 255, so the colour differences swing as far as
    // the brightness does.
    for (int i = 0; i < 64 * 64; ++i) {
        const uint8_t v = ((i % 64 + i / 64) % 2) ? 255 : 0;
        board.pixels.insert(board.pixels.end(), {v, static_cast<uint8_t>(255 - v), v});
    }
    EXPECT_EQ(RoundTrip(board, 100), board);
}

// A refusal is an empty vector. Qualities 0 and 101 lie just outside the range, whose ends 1 and
// 100 are encoded by other tests here.
TEST(WaveletCodec, EncoderRefusesWhatItCannotCode)
{
    SRgbImage image = TestPicture(16, 16);
    EXPECT_TRUE(EncodeWaveletFrame(image, 0).empty());
    EXPECT_TRUE(EncodeWaveletFrame(image, 101).empty());
    // 767 samples are left where 16 * 16 * 3 = 768 are needed, so the size fields no longer match
    // the data.
    image.pixels.pop_back();
    EXPECT_TRUE(EncodeWaveletFrame(image, 50).empty());
    SRgbImage empty;
    EXPECT_TRUE(EncodeWaveletFrame(empty, 50).empty());
    SRgbImage wide;
    // One row high, so the width is what breaks the limit. The samples are sized to match, which
    // rules out a refusal for missing data.
    wide.width = kMaxDimension + 1;
    wide.height = 1;
    wide.pixels.resize(wide.RowBytes());
    EXPECT_TRUE(EncodeWaveletFrame(wide, 50).empty());
    SRgbImage huge;
    huge.width = kMaxDimension;
    // The division rounds down, so one more row of kMaxDimension pixels is sure to exceed
    // kMaxPixels while the width is still allowed.
    huge.height = static_cast<int>(kMaxPixels / kMaxDimension) + 1;
    huge.pixels.resize(huge.RowBytes() * static_cast<size_t>(huge.height));
    EXPECT_TRUE(EncodeWaveletFrame(huge, 50).empty());
}

TEST(WaveletCodec, FieldCarriesTheUnitPrefixAndEndsOnAWord)
{
    SFieldInfo info;
    info.letter = kFieldB;
    info.timeLow = 1765790000;
    info.timeHigh = 250000;
    const std::vector<uint8_t> field = EncodeWaveletField(TestPicture(13, 7), 80, info);
    ASSERT_GE(field.size(), kFieldPrefixSize);
    // Reads the prefix in 32-bit steps: mark at 0, letter at 4, the two halves of the time at 8
    // and 12, and at 16 the pointer to extra data, which is zero here because no blocks were
    // given.
    auto word = [&](size_t at) { return Get32(&field[at]); };
    EXPECT_EQ(word(0), kFieldMark);
    EXPECT_EQ(word(4), kFieldB);
    EXPECT_EQ(word(8), info.timeLow);
    EXPECT_EQ(word(12), info.timeHigh);
    EXPECT_EQ(word(16), 0u);
    EXPECT_EQ(field.size() % 4, 0u);
    SRgbImage decoded;
    EXPECT_TRUE(DecodeWaveletField(field.data(), field.size(), decoded));
}

TEST(WaveletCodec, ExtraDataChainFollowsThePicture)
{
    // Fifteen bytes, not a multiple of four, so the field's length check below also covers padding
    // behind the blocks.
    const std::vector<uint8_t> blocks = {0, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
    SFieldInfo info;
    info.extraBlocks = blocks;
    const SRgbImage image = TestPicture(30, 20);
    const std::vector<uint8_t> field = EncodeWaveletField(image, 100, info);
    ASSERT_FALSE(field.empty());
    EXPECT_EQ(field.size() % 4, 0u);
    // The distance from the start of the field to the extra data, stored as a negative number. It
    // is negated in 64 bits, because the lowest 32-bit value has no positive counterpart.
    const auto pointer = static_cast<int32_t>(Get32(&field[16]));
    ASSERT_LT(pointer, 0);
    const size_t chain = static_cast<size_t>(-static_cast<int64_t>(pointer));
    EXPECT_EQ(chain % 4, 0u);
    // Keeps the ranges built below inside the field. The chain is four zero bytes followed by the
    // blocks.
    ASSERT_LE(chain + 4 + blocks.size(), field.size());
    EXPECT_EQ(std::vector<uint8_t>(field.begin() + static_cast<ptrdiff_t>(chain),
                                   field.begin() + static_cast<ptrdiff_t>(chain) + 4),
              std::vector<uint8_t>(4, 0));
    EXPECT_EQ(std::vector<uint8_t>(field.begin() + static_cast<ptrdiff_t>(chain) + 4,
                                   field.begin() + static_cast<ptrdiff_t>(chain + 4 + blocks.size())),
              blocks);
    SRgbImage decoded;
    ASSERT_TRUE(DecodeWaveletField(field.data(), field.size(), decoded));
    EXPECT_EQ(decoded, image);
}

TEST(WaveletCodec, StoredFramesOfEveryVersionDecodeAsBefore)
{
    // Frames each version of the stream wrote, with the pictures they
    // decoded them to: odd sizes, one to five levels, lossless to coarse;
    // full-scale noise for the largest coefficients and steps; of version
    // 4, one to three stripes, the last of 24, 8 or 1 rows.
    for (const char* name :
         {"v1-37x23-q100", "v1-64x48-q70",   "v1-101x77-q20",         "v1-160x120-q45",      "v2-37x23-q100",
          "v2-101x77-q20", "v2-160x120-q45", "v2-128x128-q100-noise", "v2-128x128-q1-noise", "v3-37x23-q100",
          "v3-101x77-q20", "v3-160x120-q45", "v4-37x23-q100",         "v4-101x77-q20",       "v4-160x120-q45",
          "v4-61x280-q45", "v4-40x264-q70",  "v4-17x257-q100",        "v4-48x48-q100-noise", "v4-48x48-q1-noise"}) {
        // Each name stands for a pair of files: the coded frame and the raw samples it must decode
        // to. A missing .rgb file leaves expected empty and fails at the comparison.
        const std::vector<uint8_t> frame = ReadData(std::string(name) + ".frame");
        const std::vector<uint8_t> expected = ReadData(std::string(name) + ".rgb");
        ASSERT_FALSE(frame.empty()) << name;
        SRgbImage decoded;
        ASSERT_TRUE(DecodeWaveletFrame(frame.data(), frame.size(), decoded)) << name;
        EXPECT_EQ(decoded.pixels, expected) << name;
    }
}

TEST(WaveletCodec, EncoderWritesTheBytesItAlwaysWrote)
{
    // The CRC-32 of the stream the encoder writes, and of the picture decoded
    // from it, for pictures of odd sizes from a single pixel to a strip of
    // full width, with zero to five levels, at qualities from coarse to
    // lossless; full-scale noise for the largest coefficients. A faster
    // transform or colour conversion must not change one byte.
    auto noise = [](int width, int height) {
        // Takes the top byte of the generator's output directly. The standard fixes the sequence
        // of mt19937 but not the results of its distributions, so the checksums below do not
        // depend on the library.
        SRgbImage image;
        image.width = width;
        image.height = height;
        std::mt19937 random(7);
        for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height) * 3; ++i)
            image.pixels.push_back(static_cast<uint8_t>(random() >> 24));
        return image;
    };
    struct Case {
        SRgbImage image;
        int quality;
        // Expected for the coded bytes; the other checksum shows whether a difference lies in the
        // encoder alone or reaches the picture.
        uint32_t crc;
        uint32_t pictureCrc; // of the picture decoded
    };
    const Case cases[] = {
        {TestPicture(1, 1), 50, 0xEDFD969Fu, 0x6DB7DD44u},
        {TestPicture(2, 3), 100, 0x2B73CF5Bu, 0x945544F0u},
        {TestPicture(17, 33), 30, 0x751EE9B6u, 0x0A1757EEu},
        {TestPicture(333, 101, 4), 1, 0xB86DA306u, 0xAD77165Au},
        {TestPicture(333, 101, 4), 35, 0x8FD4C3BBu, 0x0790872Fu},
        {TestPicture(333, 101, 4), 65, 0x1671BB65u, 0x38FB797Eu},
        {TestPicture(333, 101, 4), 100, 0x973A46A3u, 0x87C4CE33u},
        {TestPicture(1921, 67, 2), 50, 0x32E71B1Eu, 0x2AEDDD30u},
        {TestPicture(301, 2 * kStripeRows + 9, 3), 40, 0x3F79BFEAu, 0x4F088197u},
        {noise(129, 65), 1, 0x066976C4u, 0x090F63D8u},
        {noise(129, 65), 100, 0x6768ECDFu, 0xF45E03DBu},
    };
    for (const Case& c : cases) {
        // The bare stream, without the bitmap headers and the field prefix, so these can change
        // without touching the checksums.
        const std::vector<uint8_t> stream = EncodeWaveletStream(c.image, c.quality);
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(Crc32(stream.data(), stream.size()), c.crc)
            << c.image.width << " x " << c.image.height << " at " << c.quality;
        SRgbImage decoded;
        ASSERT_TRUE(DecodeWaveletStream(stream.data(), stream.size(), decoded));
        EXPECT_EQ(Crc32(decoded.pixels.data(), decoded.pixels.size()), c.pictureCrc)
            << c.image.width << " x " << c.image.height << " at " << c.quality;
    }
}

// The CRC taken eight bytes at a time against the check value of the
// polynomial and a bit-by-bit one, at every alignment and length of tail.
TEST(WaveletCodec, Crc32MatchesTheBitwiseOne)
{
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);
    // The reference takes the lowest bit first, with the polynomial in its reflected form. The
    // register starts as all ones and is inverted at the end, so an empty input gives 0.
    auto bitwise = [](const uint8_t* data, size_t size) {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 0; i < size; ++i) {
            crc ^= data[i];
            for (int k = 0; k < 8; ++k)
                crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return crc ^ 0xFFFFFFFFu;
    };
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(64);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    // Eight starts cover the alignments relative to an eight-byte step, and the sizes run from 0
    // to the 64 - start bytes left, so a tail of 0 to 7 bytes occurs behind each start.
    for (size_t start = 0; start < 8; ++start)
        for (size_t size = 0; start + size <= bytes.size(); ++size)
            ASSERT_EQ(Crc32(bytes.data() + start, size), bitwise(bytes.data() + start, size)) << start << " " << size;
}
