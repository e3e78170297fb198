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
