/*
 * Converts the bitmap info header to and from its 40 little-endian bytes, field by field, so
 * struct padding and host byte order play no part.
 */
#include "viewcore/image/BitmapInfoHeader.h"

#include "viewcore/image/ByteOrder.h"

// Nothing is checked: p must have 40 readable bytes, and the caller judges the values.
BITMAPINFOHEADER BITMAPINFOHEADER::Load(const uint8_t* p)
{
    BITMAPINFOHEADER h;
    h.biSize = GetLE32(p);
    h.biWidth = GetLE32Signed(p + 4);
    h.biHeight = GetLE32Signed(p + 8);
    h.biPlanes = GetLE16(p + 12);
    h.biBitCount = GetLE16(p + 14);
    h.biCompression = GetLE32(p + 16);
    h.biSizeImage = GetLE32(p + 20);
    h.biXPelsPerMeter = GetLE32Signed(p + 24);
    h.biYPelsPerMeter = GetLE32Signed(p + 28);
    h.biClrUsed = GetLE32(p + 32);
    h.biClrImportant = GetLE32(p + 36);
    return h;
}

// Signed fields keep their bits: a height of -240 is written as 0xFFFFFF10.
void BITMAPINFOHEADER::AppendTo(std::string& out) const
{
    AppendLE32(out, biSize);
    AppendLE32(out, static_cast<uint32_t>(biWidth));
    AppendLE32(out, static_cast<uint32_t>(biHeight));
    AppendLE16(out, biPlanes);
    AppendLE16(out, biBitCount);
    AppendLE32(out, biCompression);
    AppendLE32(out, biSizeImage);
    AppendLE32(out, static_cast<uint32_t>(biXPelsPerMeter));
    AppendLE32(out, static_cast<uint32_t>(biYPelsPerMeter));
    AppendLE32(out, biClrUsed);
    AppendLE32(out, biClrImportant);
}
