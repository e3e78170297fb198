#include "codec/ColourTransform.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

// The vector forms against the portable ones, on row lengths around the
// sixteen pixels of a vector step and on every kind of sample: random,
// at the limits and the sums that leave 16 bits.
TEST(ColourTransform, VectorFormsMatchThePortableOnes)
{
    std::mt19937 random(11);
    for (const int count : {1, 2, 3, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 100, 1921}) {
        std::vector<uint8_t> pixels(static_cast<size_t>(count) * 3);
        for (uint8_t& byte : pixels)
            byte = static_cast<uint8_t>(random());
        pixels[0] = 255;
        pixels[pixels.size() - 1] = 0;
        std::vector<int16_t> planes[2][3];
        for (auto& set : planes)
            for (auto& plane : set)
                plane.assign(static_cast<size_t>(count), 0);
        FromRgb(pixels.data(), planes[0][0].data(), planes[0][1].data(), planes[0][2].data(), count);
        FromRgbPortable(pixels.data(), planes[1][0].data(), planes[1][1].data(), planes[1][2].data(), count);
        EXPECT_EQ(planes[0][0], planes[1][0]) << count;
        EXPECT_EQ(planes[0][1], planes[1][1]) << count;
        EXPECT_EQ(planes[0][2], planes[1][2]) << count;

        // Samples anywhere in the range the inverse takes, many at its ends,
        // where the green sum and the red and blue sums saturate.
        constexpr int16_t kEnds[] = {-kMaxColourSample, kMaxColourSample, -1, 0, 255, 256};
        std::uniform_int_distribution<int> any(-kMaxColourSample, kMaxColourSample);
        std::vector<int16_t> samples[3];
        for (auto& plane : samples)
            for (int x = 0; x < count; ++x)
                plane.push_back(
                    static_cast<int16_t>(random() % 3 == 0 ? kEnds[random() % std::size(kEnds)] : any(random)));
        std::vector<uint8_t> vector(pixels.size());
        std::vector<uint8_t> portable(pixels.size());
        for (const bool blueFirst : {false, true}) {
            ToRgb(samples[0].data(), samples[1].data(), samples[2].data(), vector.data(), count, blueFirst);
            ToRgbPortable(samples[0].data(), samples[1].data(), samples[2].data(), portable.data(), count, blueFirst);
            EXPECT_EQ(vector, portable) << count << (blueFirst ? " blue first" : "");
        }
        // And the round trip of real pixels, also into blue, green, red.
        ToRgb(planes[0][0].data(), planes[0][1].data(), planes[0][2].data(), vector.data(), count);
        EXPECT_EQ(vector, pixels) << count;
        ToRgb(planes[0][0].data(), planes[0][1].data(), planes[0][2].data(), vector.data(), count, true);
        for (size_t i = 0; i < pixels.size(); i += 3)
            std::swap(vector[i], vector[i + 2]);
        EXPECT_EQ(vector, pixels) << count << " blue first";
    }
}
