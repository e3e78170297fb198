/*
 * Converts a bitmap of any supported depth, or an attached image, into a fresh 24-bit bitmap with
 * the bottom row first. DIBFromBitmap creates the target, settles the row order and lets PixelOf
 * expand each pixel; an attached image is copied line by line instead. Source and target must be
 * different objects, because Create empties the target before any source pixel is read.
 */
#include "viewcore/image/DibFromBitmap.h"

#include <cstdlib>
#include <cstring>

namespace {

// Writes the pixel x of a stored row as blue, green, red.
void PixelOf(const uint8_t* row, int x, int bitCount, const uint8_t* table, uint16_t colours, uint8_t* out)
{
    switch (bitCount) {
    case 32:
        std::memcpy(out, row + size_t(x) * 4, 3);
        return;
    case 24:
        std::memcpy(out, row + size_t(x) * 3, 3);
        return;
    case 16: {
        const unsigned v = row[size_t(x) * 2] | (row[size_t(x) * 2 + 1] << 8);
        // Scales 0..31 to 0..255, with 15 added to round to the nearest: 16 gives 4095 / 31 = 132
        // and 31 gives 255.
        out[0] = static_cast<uint8_t>(((v & 0x1F) * 255 + 15) / 31);
        out[1] = static_cast<uint8_t>((((v >> 5) & 0x1F) * 255 + 15) / 31);
        out[2] = static_cast<uint8_t>((((v >> 10) & 0x1F) * 255 + 15) / 31);
        return;
    }
    default: {
        const size_t bit = size_t(x) * size_t(bitCount);
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 3 starts at bit 12: byte
        // 1, shift 8 - 4 - 4 = 0, the low half.
        const unsigned shift = 8 - unsigned(bitCount) - unsigned(bit % 8);
        const unsigned index = (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
        // A short table may not cover every index; those beyond it become black instead of reading
        // past its end.
        if (index < colours)
            std::memcpy(out, table + index * 4, 3);
        else
            std::memset(out, 0, 3);
        return;
    }
    }
}

} // namespace

bool DIBFromBitmap(const CDib& source, CDib& target)
{
    const int width = source.Width();
    const int height = std::abs(source.Height());
    if (!target.Create(width, height))
        return false;
    uint8_t* out = target.Bits();
    const size_t outRow = CDib::RowBytes(width, 24);

    if (const ImagingImage* image = source.Image()) {
        // The image keeps its rows top first.
        for (int y = 0; y < height; ++y)
            std::memcpy(out + size_t(height - 1 - y) * outRow,
                        image->PixelBuffer() + size_t(y) * size_t(image->BytesPerLine()), outRow);
        return true;
    }
    const BITMAPINFOHEADER* info = source.Info();
    if (info == nullptr || source.Bits() == nullptr) {
        target.Free();
        return false;
    }
    const size_t inRow = CDib::RowBytes(width, info->biBitCount);
    const bool topDown = info->biHeight < 0;
    for (int y = 0; y < height; ++y) {
        // y counts target rows from the bottom, so a top-first source is read from its last row
        // backwards.
        const uint8_t* row = source.Bits() + size_t(topDown ? height - 1 - y : y) * inRow;
        uint8_t* dest = out + size_t(y) * outRow;
        for (int x = 0; x < width; ++x)
            PixelOf(row, x, info->biBitCount, source.ColourTable(), source.NumColors(), dest + size_t(x) * 3);
    }
    return true;
}
