#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture of 8-bit red, green and blue samples, three bytes a pixel, rows
// from the top down with no padding.
struct SRgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    size_t RowBytes() const { return static_cast<size_t>(width) * 3; }
    bool operator==(const SRgbImage&) const = default;
};

// Where a decoder writes the rows of a picture the caller keeps: row y (from
// the top) at top + y x stride bytes, a negative stride for rows kept bottom
// up as in a bitmap, three bytes a pixel, red first or blue first.
struct SPixelRows {
    uint8_t* top = nullptr;
    ptrdiff_t stride = 0;
    bool blueFirst = false;

    uint8_t* Row(int y) const { return top + static_cast<ptrdiff_t>(y) * stride; }
};
