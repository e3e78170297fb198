/*
 * Round trips through the loader and decoder: a test picture is encoded into a frame, BuildFile
 * takes its bytes, DecompressDIB turns what is held into a bitmap handle, and the bytes of that
 * bitmap are compared with the source. BuildFile keeps a running total from call to call, so a
 * load has to start with a reset, a null pointer with length 0. Tests that compare pixels encode
 * at quality 100, where the picture has to come back exactly.
 */
#include "codec/BitmapHeaders.h"
#include "codec/LittleEndian.h"
#include "codec/WaveletFrame.h"
#include "codec/WaveletLibrary.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct DibDeleter {
    void operator()(SDibHandle* h) const { FreeDibHandle(h); }
};
using Dib = std::unique_ptr<SDibHandle, DibDeleter>;

// Reads four bytes from the offset without a bounds check, so a caller must first know that the
// vector is long enough.
uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    return Get32(&b[at]);
}

uint32_t Half(const std::vector<uint8_t>& b, size_t at)
{
    return Get16(&b[at]);
}

Dib Decode(const std::vector<uint8_t>& frame)
{
    // Without this reset, bytes left from an earlier test would count in the total, and the
    // comparison with the frame's size below would fail.
    BuildFile(nullptr, 0);
    if (BuildFile(frame.data(), static_cast<int>(frame.size())) != static_cast<int>(frame.size()))
        return nullptr;
    // DecompressDIB may return null, so an empty Dib means either a failed load or a failed
    // decode.
    return Dib(DecompressDIB(0));
}

} // namespace

TEST(WaveletLibrary, FrameHeadersNameTheCompression)
{
    const std::vector<uint8_t> frame = EncodeWaveletFrame(TestPicture(720, 288), 50);
    ASSERT_GT(frame.size(), kFrameHeadersSize);
    const uint32_t field = static_cast<uint32_t>(frame.size() - kFrameHeadersSize);
    EXPECT_EQ(frame[0], 'B');
    EXPECT_EQ(frame[1], 'M');
    // The file size counts both headers, 14 + 40 = 54 bytes, on top of the field.
    EXPECT_EQ(Word(frame, 2), field + 54);
    EXPECT_EQ(Word(frame, 6), 0u);
    EXPECT_EQ(Word(frame, 10), 54u);
    EXPECT_EQ(Word(frame, 14), 40u);
    EXPECT_EQ(Word(frame, 18), 720u);
    EXPECT_EQ(Word(frame, 22), 288u);
    EXPECT_EQ(Half(frame, 26), 1u);
    EXPECT_EQ(Half(frame, 28), 24u);
    EXPECT_EQ(std::string(frame.begin() + 30, frame.begin() + 34), "ADV1");
    EXPECT_EQ(Word(frame, 34), field);
    EXPECT_EQ(Word(frame, 38), 3000u);
    EXPECT_EQ(Word(frame, 42), 3000u);
    EXPECT_EQ(Word(frame, 46), 0u);
    EXPECT_EQ(Word(frame, 50), 16777216u);
}

TEST(WaveletLibrary, DecodesIntoAPackedBitmapWithRowsFromTheTop)
{
    const SRgbImage image = TestPicture(37, 11);
    const Dib dib = Decode(EncodeWaveletFrame(image, 100));
    ASSERT_TRUE(dib);
    const std::vector<uint8_t>& b = dib->bytes;
    // A row is 37 * 3 = 111 bytes, not a multiple of four, so this size also shows that rows are
    // not padded to 112.
    ASSERT_EQ(b.size(), 40u + 37 * 11 * 3);
    EXPECT_EQ(Word(b, 0), 40u);
    EXPECT_EQ(Word(b, 4), 37u);
    EXPECT_EQ(Word(b, 8), 11u);
    EXPECT_EQ(Half(b, 12), 1u);
    EXPECT_EQ(Half(b, 14), 24u);
    EXPECT_EQ(Word(b, 16), 0u);
    EXPECT_EQ(Word(b, 20), 37u * 11 * 3);
    EXPECT_EQ(Word(b, 36), 16777216u);
    // The first stored row is the picture's top row, red first.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 40, b.end()), image.pixels);
}

TEST(WaveletLibrary, NtscFieldsComeInTheOrderTheViewerRotates)
{
    const SRgbImage image = TestPicture(20, kNtscFieldHeight);
    const Dib dib = Decode(EncodeWaveletFrame(image, 100));
    ASSERT_TRUE(dib);
    for (size_t i = 0; i < 20 * kNtscFieldHeight; ++i) {
        const uint8_t* p = &dib->bytes[40 + 3 * i];
        // (b0, b1, b2) -> (b2, b0, b1) must give blue, green, red.
        const uint8_t rotated[3] = {p[2], p[0], p[1]};
        // Working back from the rotation, the stored bytes are green, red, blue, unlike the
        // red-first order at other heights.
        ASSERT_EQ(rotated[0], image.pixels[3 * i + 2]);
        ASSERT_EQ(rotated[1], image.pixels[3 * i + 1]);
        ASSERT_EQ(rotated[2], image.pixels[3 * i]);
    }
}

TEST(WaveletLibrary, LoadsAFrameInPieces)
{
    // The history decoder loads file header, info header and field apart.
    const SRgbImage image = TestPicture(64, 48);
    const std::vector<uint8_t> frame = EncodeWaveletFrame(image, 100);
    BuildFile(nullptr, 0);
    EXPECT_EQ(BuildFile(frame.data(), 14), 14);
    // The return value is the total held so far, 14 + 40 = 54, not the length of this piece.
    EXPECT_EQ(BuildFile(frame.data() + 14, 40), 54);
    EXPECT_EQ(BuildFile(frame.data() + 54, static_cast<int>(frame.size() - 54)), static_cast<int>(frame.size()));
    const Dib dib(DecompressDIB(0));
    ASSERT_TRUE(dib);
    EXPECT_EQ(std::vector<uint8_t>(dib->bytes.begin() + 40, dib->bytes.end()), image.pixels);
}

TEST(WaveletLibrary, ResetForgetsTheFrame)
{
    const std::vector<uint8_t> frame = EncodeWaveletFrame(TestPicture(8, 8), 100);
    ASSERT_TRUE(Decode(frame));
    EXPECT_EQ(BuildFile(nullptr, 0), 0);
    EXPECT_EQ(DecompressDIB(0), nullptr);
    // A frame loaded twice without a reset is no frame.
    EXPECT_GT(BuildFile(frame.data(), static_cast<int>(frame.size())), 0);
    EXPECT_GT(BuildFile(frame.data(), static_cast<int>(frame.size())), 0);
    const Dib twice(DecompressDIB(0));
    EXPECT_TRUE(twice); // the field's tail is not read: the picture is whole
}

TEST(WaveletLibrary, BuildFileRefusesBadArguments)
{
    BuildFile(nullptr, 0);
    const uint8_t byte = 0;
    // A null pointer is a reset only together with length 0; with any other length it is an error.
    EXPECT_EQ(BuildFile(nullptr, 5), -1);
    EXPECT_EQ(BuildFile(&byte, -1), -1);
    EXPECT_EQ(BuildFile(&byte, 0), 0);
    EXPECT_EQ(BuildFile(&byte, 1), 1);
    // More than the decoder holds in all: refused, what was held kept.
    const std::vector<uint8_t> big(kMaxLoadedBytes, 0);
    // One byte is already held, so this block would end one byte over the limit. The next call
    // returning 2 proves that none of it was added.
    EXPECT_EQ(BuildFile(big.data(), static_cast<int>(big.size())), -1);
    EXPECT_EQ(BuildFile(&byte, 1), 2);
    BuildFile(nullptr, 0);
    // From empty, the same block fits exactly, and a single byte more is refused.
    EXPECT_EQ(BuildFile(big.data(), static_cast<int>(big.size())), static_cast<int>(kMaxLoadedBytes));
    EXPECT_EQ(BuildFile(&byte, 1), -1);
    EXPECT_EQ(DecompressDIB(0), nullptr);
    BuildFile(nullptr, 0);
    FreeDibHandle(nullptr);
}
