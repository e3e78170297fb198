// The kept-buffer decode of wavelet fields against the decoder library's
// own path (load, decompress, read the block with the rows reversed, turn
// the channels), which the viewer used for every frame before.
#include "codec/BitmapHeaders.h"
#include "codec/WaveletFrame.h"
#include "codec/WaveletLibrary.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/FieldDecoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace {

// Every row and column differs, so that a row or channel out of place shows.
SRgbImage Gradient(int width, int height)
{
    SRgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            p[0] = uint8_t(x * 7);
            p[1] = uint8_t(y * 3);
            p[2] = uint8_t(x + 2 * y);
        }
    return image;
}

// The library's path, as the history decoding had it.
bool LibraryDecode(const std::vector<uint8_t>& frame, CDib& dib)
{
    BuildFile(nullptr, 0);
    if (BuildFile(frame.data(), static_cast<int>(frame.size())) < 0)
        return false;
    std::unique_ptr<SDibHandle, void (*)(SDibHandle*)> handle(DecompressDIB(0), FreeDibHandle);
    if (!handle)
        return false;
    const std::string_view block(reinterpret_cast<const char*>(handle->bytes.data()), handle->bytes.size());
    if (dib.ReadFromHandle(block, false, true) == 0)
        return false;
    if (dib.Height() == kNtscFieldHeight)
        dib.RotateChannels();
    else
        dib.SwapRedBlue();
    return true;
}

// Both field heights, and a width whose rows are no multiple of the vector
// steps that turn the channels.
TEST(FieldDecoder, PicturesMatchTheLibraryPathForBothFieldHeights)
{
    for (const auto& [width, height] : {std::pair{48, 288}, std::pair{48, kNtscFieldHeight}, std::pair{37, 288}}) {
        const std::vector<uint8_t> frame = EncodeWaveletFrame(Gradient(width, height), 100);
        CDib expected;
        ASSERT_TRUE(LibraryDecode(frame, expected)) << height;

        CFieldDecoder decoder;
        CDib whole;
        ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size(), whole)) << height;
        // The same field behind headers kept elsewhere, and as a unit sends it.
        CDib apart, sent;
        ASSERT_TRUE(decoder.DecodeField(frame.data(), frame.data() + kFrameHeadersSize,
                                        frame.size() - kFrameHeadersSize, apart));
        ASSERT_TRUE(decoder.DecodeField(frame.data() + kFrameHeadersSize, frame.size() - kFrameHeadersSize, sent));
        for (const CDib* dib : {&whole, &apart, &sent}) {
            EXPECT_EQ(dib->Width(), width);
            EXPECT_EQ(dib->Height(), height);
            ASSERT_EQ(dib->BitsSize(), expected.BitsSize());
            EXPECT_EQ(std::vector<uint8_t>(dib->Bits(), dib->Bits() + dib->BitsSize()),
                      std::vector<uint8_t>(expected.Bits(), expected.Bits() + expected.BitsSize()))
                << height;
        }
    }
}

TEST(FieldDecoder, TheBitmapsBlockIsKeptAndItsTextsClearedAsByANewBitmap)
{
    const std::vector<uint8_t> frame = EncodeWaveletFrame(Gradient(64, 288), 80);
    CFieldDecoder decoder;
    CDib dib;
    ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size(), dib));
    const uint8_t* block = dib.Bits();
    dib.Caption = "10:00 Yard";
    dib.TextLines = {"Till 3"};
    dib.ShowTextLines = true;
    dib.TopRows = 24;
    ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size(), dib));
    EXPECT_EQ(dib.Bits(), block);
    EXPECT_TRUE(dib.Caption.empty());
    EXPECT_TRUE(dib.TextLines.empty());
    EXPECT_FALSE(dib.ShowTextLines);
    EXPECT_EQ(dib.TopRows, 0);
}

TEST(FieldDecoder, FramesTheLibraryRefusesAreRefused)
{
    const std::vector<uint8_t> good = EncodeWaveletFrame(Gradient(32, 288), 80);
    std::vector<uint8_t> plain = good; // not "ADV1"
    plain[kFileHeaderSize + 16] = 0;
    std::vector<uint8_t> longInfo = good; // an info header longer than its block
    longInfo[kFileHeaderSize] = 44;
    std::vector<uint8_t> damaged = good;
    damaged[damaged.size() / 2] ^= 0x5A;
    std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    for (const std::vector<uint8_t>* frame : {&plain, &longInfo, &damaged, &cut}) {
        CDib library;
        EXPECT_FALSE(LibraryDecode(*frame, library));
        CFieldDecoder decoder;
        CDib dib;
        EXPECT_FALSE(decoder.DecodeField(frame->data(), frame->data() + kFrameHeadersSize,
                                         frame->size() - kFrameHeadersSize, dib));
        EXPECT_FALSE(decoder.DecodeFrame(frame->data(), frame->size(), dib));
        EXPECT_FALSE(dib.Bits());
    }
}

} // namespace
