#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The image file decoder's types: a format, and for most formats a second
// type for the images of few bits per pixel, which are read as 8-bit (or
// 1-bit) pixels with a palette.
enum ImageFileType : int {
    IFT_JPEG = 0,
    IFT_JPEG_8 = 1,
    IFT_BMP = 2,
    IFT_BMP_8 = 3,
    IFT_PCX = 4,
    IFT_PCX_8 = 5,
    IFT_PNG = 6,
    IFT_PNG_8 = 7,
    IFT_TIFF = 8,
    IFT_TIFF_8 = 9,
    IFT_TGA = 10,
    IFT_TGA_8 = 11,
    IFT_WMF = 12,
    IFT_EMF = 13,
    IFT_PSD = 14,
    IFT_PSD_8 = 15,
    IFT_WBMP = 16,
    IFT_TIFF_1 = 17,
    IFT_PNG_1 = 18,
    IFT_BMP_1 = 19,
    IFT_PCD = 20,
    IFT_GUESS = 21,
};

// The type of a file name's extension (the text from its last "."), compared
// without case; IFT_GUESS for any other or no extension.
int TypeFromExtension(const std::string& fileName);

// The format the bytes start with (one of the 24-bit types, WMF, EMF, WBMP
// or PCD), IFT_GUESS when none is recognised.
int RecogniseImageFormat(const uint8_t* data, size_t size);

// The type to read the bytes as: the format recognised from the bytes (else
// from the file name's extension, when one is given), refined by the image's
// bit depth; IFT_GUESS when neither tells. A header that cannot be read
// keeps the format's 24-bit type.
int GuessImageType(const uint8_t* data, size_t size, const std::string* fileName = nullptr);

// Bits per pixel the decoder delivers for a type: 24, 8 or 1; 0 for the
// types that are not read.
int TypeBitsPerPixel(int type);
