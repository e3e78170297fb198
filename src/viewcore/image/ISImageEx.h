#pragma once

#include "viewcore/image/PictureDecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Turns an image file's bytes (JPEG and bitmap above all; also PNG, TIFF,
// TGA, WBMP, PCX, PSD and PCD) into raw pixels at a depth chosen from the
// file: 24 bits (three bytes a pixel, red first), 8 bits (one palette index
// a pixel) or 1 bit (eight pixels a byte, first pixel in the highest bit).
// Rows are top row first, RowBytes() each, without filler bytes.
class CISImageEx {
public:
    CISImageEx() = default;
    CISImageEx(const CISImageEx&) = delete;
    CISImageEx& operator=(const CISImageEx&) = delete;
    virtual ~CISImageEx() = default;
    // Drops the pixels and clears width, height, bits per pixel and colour count.
    virtual void Free();

    // Reads the bytes as the given type (IFT_GUESS: find it from the bytes).
    // IS_OK when the image was read; IS_UNKNOWN_TYPE when the type cannot be
    // guessed, IS_NOT_READABLE for a type that is never read; otherwise why
    // the read failed. After a failure the object holds no image.
    int ReadFromMemory(const uint8_t* data, size_t size, int type, int page);
    // Exchanges the first and third byte of every 24-bit pixel; 0 when no
    // image is held, else IS_OK.
    int RGBToBGR();
    int RowBytes() const;
    // This object receives the source's image at the new size: 0 on
    // success, IS_UNKNOWN_TYPE when the source holds no image,
    // IS_OUT_OF_MEMORY for a size not allowed, IS_BAD_DEPTH for 1-bit images.
    int Resize(const CISImageEx& source, int width, int height);

    bool HasImage() const { return !Buffer.empty(); }

    int32_t HorizontalResolution = 0;
    int32_t VerticalResolution = 0;
    int32_t ResolutionUnit = 1; // 1 none, 2 per inch, 3 per centimetre
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    int32_t ColourCount = 0;
    std::array<uint8_t, 256 * 4> Palette{}; // blue, green, red, reserved
    int32_t Type = 21;
    std::string SourceName;
    int32_t Page = 0;
    std::vector<uint8_t> Buffer;
    int32_t ReadHorizontalResolution = 300;
    int32_t ReadVerticalResolution = 300;
    int32_t ReadResolutionUnit = 1;

private:
    int ReadFromSource(const uint8_t* data, size_t size, int type, int page);
    bool TakePixels(const QImage& picture, int type);
    void CorrectTiffAspect();
};
