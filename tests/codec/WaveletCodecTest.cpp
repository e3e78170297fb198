#include "codec/WaveletFrame.h"
#include "codec/WaveletStream.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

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

} // namespace

TEST(WaveletCodec, TopQualityIsLosslessAtEverySize)
{
    struct Size {
        int width;
        int height;
    };
    for (const Size s : {Size{1, 1}, Size{2, 1}, Size{1, 7}, Size{3, 3}, Size{7, 5}, Size{8, 8}, Size{9, 17},
                         Size{33, 1}, Size{1, 40}, Size{101, 77}, Size{720, 288}, Size{721, 243}}) {
        const SRgbImage image = TestPicture(s.width, s.height, static_cast<unsigned>(s.width * 31 + s.height));
        const SRgbImage decoded = RoundTrip(image, kMaxQuality);
        EXPECT_EQ(decoded, image) << s.width << " x " << s.height;
    }
}
