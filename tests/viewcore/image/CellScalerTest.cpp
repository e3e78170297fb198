// The cell scaler: equal sizes copied pixel for pixel, scaling between the
// nearest samples with centres aligned, black rows, the clip that keeps a
// cell inside the composite, and tables kept across frames of new contents.
#include "viewcore/image/CellScaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows of width pixels, each pixel (blue, green, red) from the function.
struct SPicture {
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<const uint8_t*> rows;

    template <typename Colour>
    SPicture(int width, int height, Colour colour)
    {
        for (int y = 0; y < height; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < width; ++x) {
                const uint32_t c = colour(x, y);
                row.insert(row.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
            }
            pixels.push_back(std::move(row));
        }
        for (const auto& row : pixels)
            rows.push_back(row.data());
    }
};

constexpr uint32_t kUntouched = 0x12345678;

} // namespace

TEST(CellScalerTest, EqualSizesCopyAndBlackRowsAreBlack)
{
    SPicture picture(3, 2, [](int x, int y) { return uint32_t(0x102030 * (x + 1) + y); });
    picture.rows[1] = nullptr;
    std::vector<uint32_t> target(4 * 3, kUntouched);
    CCellScaler scaler;
    ASSERT_TRUE(scaler.Scale(picture.rows.data(), 3, 2, target.data(), 4, 3, 2, 3, 2));
    EXPECT_EQ(target[0], 0xFF102030u);
    EXPECT_EQ(target[2], 0xFF306090u);
    EXPECT_EQ(target[3], kUntouched); // beyond the cell's width in the stride
    EXPECT_EQ(target[4], 0xFF000000u);
    EXPECT_EQ(target[8], kUntouched); // below the cell
}

TEST(CellScalerTest, ScalesBetweenTheNearestSamplesWithinTheClip)
{
    // A horizontal ramp of blue 0, 64, 128, 192 with red 255 on row 1 only.
    SPicture picture(4, 2, [](int x, int y) { return uint32_t(64 * x) | (y == 1 ? 0xFF0000u : 0); });
    CCellScaler scaler;
    struct Case {
        int width, height;
        std::vector<uint32_t> blue; // of the first row
        uint32_t redOfLastRow;
    };
    for (const Case& c :
         {Case{2, 1, {32, 160}, 128}, Case{8, 4, {0, 16, 48, 80, 112, 144, 176, 192}, 255}, Case{1, 2, {96}, 255}}) {
        std::vector<uint32_t> target(size_t(c.width * c.height), kUntouched);
        ASSERT_TRUE(
            scaler.Scale(picture.rows.data(), 4, 2, target.data(), c.width, c.width, c.height, c.width, c.height));
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(target[size_t(x)] & 0xFF, c.blue[size_t(x)]) << c.width << " wide, x " << x;
        EXPECT_EQ(target.back() >> 16 & 0xFF, c.redOfLastRow) << c.width;
        EXPECT_EQ(target.back() >> 24, 0xFFu);
    }

    // The same sizes again with other contents: the kept tables, new rows.
    SPicture green(4, 2, [](int, int) { return 0x00FF00u; });
    std::vector<uint32_t> target(8 * 4, kUntouched);
    ASSERT_TRUE(scaler.Scale(green.rows.data(), 4, 2, target.data(), 8, 8, 4, 5, 3));
    EXPECT_EQ(target[0], 0xFF00FF00u);
    EXPECT_EQ(target[2 * 8 + 4], 0xFF00FF00u);
    EXPECT_EQ(target[5], kUntouched);
    EXPECT_EQ(target[3 * 8], kUntouched);
    EXPECT_FALSE(scaler.Scale(green.rows.data(), 0, 2, target.data(), 8, 8, 4, 8, 4));
}
