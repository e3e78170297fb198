#pragma once

#include <cstdint>
#include <string>

// The 40-byte info header of a device-independent bitmap, as it stands
// (little-endian) in bitmap files and in the packed bitmaps of the wavelet
// decoder.
struct BITMAPINFOHEADER {
    static constexpr uint32_t kSize = 40;

    uint32_t biSize = kSize;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;

    // Decodes the first 40 bytes at p.
    static BITMAPINFOHEADER Load(const uint8_t* p);
    // Appends the 40 bytes of the header.
    void AppendTo(std::string& out) const;
};

// biCompression of uncompressed rows.
constexpr uint32_t BI_RGB = 0;
