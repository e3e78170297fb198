// The cell scaler: equal sizes copied pixel for pixel, scaling between the
// nearest samples with centres aligned, black rows, the clip that keeps a
// cell inside the composite, and tables kept across frames of new contents.
#include "viewcore/image/CellScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Rows of width pixels, each pixel (blue, green, red) from the function,
// and with four bytes a pixel its top byte.
struct SPicture {
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<const uint8_t*> rows;
    int pixelBytes = 3;

    template <typename Colour>
    SPicture(int width, int height, Colour colour, int bytes = 3)
        : pixelBytes(bytes)
    {
        for (int y = 0; y < height; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < width; ++x) {
                const uint32_t c = colour(x, y);
                row.insert(row.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
                if (bytes == 4)
                    row.push_back(uint8_t(c >> 24));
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

namespace {

// The scaler's arithmetic written out per pixel: bilinear with centres
// aligned, down the two rows first, each pass rounded to 8 bits.
uint32_t ReferencePixel(const SPicture& picture, int sourceWidth, int sourceHeight, int width, int height, int x, int y)
{
    auto step = [](int t, int source, int target, int& first, int& second, uint32_t& weight) {
        const int64_t position = (int64_t(2 * t + 1) * source * 256) / (2 * int64_t(target)) - 128;
        const int64_t clamped = std::clamp<int64_t>(position, 0, int64_t(source - 1) * 256);
        first = int(clamped >> 8);
        weight = uint32_t(clamped & 255);
        second = std::min(first + 1, source - 1);
    };
    int x0, x1, y0, y1;
    uint32_t wx, wy;
    step(x, sourceWidth, width, x0, x1, wx);
    step(y, sourceHeight, height, y0, y1, wy);
    auto sample = [&](int row, int column, int c) -> uint32_t {
        const uint8_t* r = picture.rows[size_t(row)];
        return r ? r[picture.pixelBytes * column + c] : 0;
    };
    uint32_t pixel = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        auto down = [&](int column) {
            return (sample(y0, column, c) * (256 - wy) + sample(y1, column, c) * wy + 128) >> 8;
        };
        pixel |= ((down(x0) * (256 - wx) + down(x1) * wx + 128) >> 8) << (8 * c);
    }
    return pixel;
}

} // namespace

// Against the arithmetic written out, on noise, for sizes up and down, odd
// and even, one pixel wide or high, with a black row and a clip: the two
// columns the scaler takes at once, the row's last pixel (read byte by
// byte), the blended rows, a row blended with itself (a doubled field's)
// and the rows taken as they are all agree, as do enlargements whose
// windows end where four columns' samples no longer fit sixteen bytes
// (slightly under the picture's size), at a clip or at the row's end, and
// columns that fall on a sample (a third of the size), for 24-bit and 32-bit pixels
// (whose fourth byte is not read), with the portable kernels and with each
// wider one the processor runs. Each source row is a block of its own size,
// so that a read past a row's end shows under the address sanitizer.
TEST(CellScalerTest, AgreesWithThePerPixelArithmetic)
{
    struct Case {
        int sourceWidth, sourceHeight, width, height, clipWidth, clipHeight;
        bool doubled = false; // each row given twice, as a field doubled in height
    };
    uint32_t seed = 12345;
    auto noise = [&seed](int, int) {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8 | seed << 24; // the top byte too: a fourth byte not to be read
    };
    const Case cases[] = {{720, 576, 512, 384, 512, 384},
                          {720, 576, 1024, 768, 1024, 768},
                          {720, 576, 1024, 768, 1003, 700},
                          {720, 576, 700, 560, 700, 560},
                          {360, 288, 720, 576, 720, 576},
                          {40, 30, 333, 250, 333, 250},
                          {720, 576, 341, 256, 300, 250},
                          {720, 576, 240, 192, 240, 192},
                          {640, 480, 320, 240, 320, 240},
                          {7, 5, 13, 9, 13, 9},
                          {9, 7, 4, 3, 4, 3},
                          {1, 3, 5, 4, 5, 4},
                          {2, 1, 5, 2, 5, 2},
                          {5, 5, 1, 1, 1, 1},
                          {3, 4, 2, 7, 1, 6},
                          {5, 3, 5, 3, 4, 3},
                          {712, 558, 640, 480, 640, 480, true}};
    for (const CCellScaler::EKernels kernels : {CCellScaler::EKernels::Portable, CCellScaler::EKernels::Avx2}) {
        if (!CCellScaler::Runs(kernels))
            continue;
        CCellScaler scaler;
        ASSERT_TRUE(scaler.UseKernels(kernels));
        for (const int bytes : {3, 4})
            for (const Case& c : cases) {
                SPicture picture(c.sourceWidth, c.sourceHeight, noise, bytes);
                if (c.doubled)
                    for (size_t y = 1; y < picture.rows.size(); y += 2)
                        picture.rows[y] = picture.rows[y - 1];
                else if (c.sourceHeight > 2)
                    picture.rows[1] = nullptr;
                const int stride = c.width + 3;
                std::vector<uint32_t> target(size_t(stride) * size_t(c.height), kUntouched);
                ASSERT_TRUE(scaler.Scale(picture.rows.data(), c.sourceWidth, c.sourceHeight, target.data(), stride,
                                         c.width, c.height, c.clipWidth, c.clipHeight, bytes));
                int wrong = 0;
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < stride; ++x) {
                        const uint32_t expected =
                            x < c.clipWidth && y < c.clipHeight
                                ? ReferencePixel(picture, c.sourceWidth, c.sourceHeight, c.width, c.height, x, y)
                                : kUntouched;
                        if (target[size_t(y) * size_t(stride) + size_t(x)] != expected && ++wrong <= 3)
                            ADD_FAILURE() << int(kernels) << " kernels, " << bytes << " bytes, " << c.sourceWidth << "x"
                                          << c.sourceHeight << " to " << c.width << "x" << c.height << " at " << x
                                          << "," << y << std::hex << ": "
                                          << target[size_t(y) * size_t(stride) + size_t(x)] << " not " << expected;
                    }
                EXPECT_EQ(wrong, 0) << int(kernels) << " kernels, " << bytes << " bytes, " << c.sourceWidth << "x"
                                    << c.sourceHeight << " to " << c.width << "x" << c.height;
            }
    }
}
