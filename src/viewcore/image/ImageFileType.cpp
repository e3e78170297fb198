/*
 * Decides which image type a block of bytes should be read as, and at what pixel depth.
 * GuessImageType first looks for a known format in the bytes, turns to the file name only if that
 * fails, and then lets a depth probe replace the format's 24-bit type by its 8-bit or 1-bit one.
 * The functions share no state and only read the caller's bytes. Length checks come before the
 * fixed header offsets are read, partly in the caller of a probe, so a probe must not be called
 * without them.
 */
#include "viewcore/image/ImageFileType.h"

#include "platform/NoCase.h"
#include "viewcore/image/ByteOrder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstring>

namespace {

// The length is passed separately because several signatures contain zero bytes, where strlen
// would stop early.
bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t length, size_t offset = 0)
{
    return size >= offset + length && std::memcmp(data + offset, magic, length) == 0;
}

// A TGA file has no signature: its header must describe a plausible image.
bool LooksLikeTga(const uint8_t* data, size_t size)
{
    if (size < 18)
        return false;
    const uint8_t mapType = data[1], imageType = data[2], depth = data[16];
    const uint16_t width = GetLE16(data + 12), height = GetLE16(data + 14);
    if (width == 0 || height == 0 || (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32))
        return false;
    // A colour map goes with the palette image types 1 and 9 (plain and run-length coded); without
    // one, only true-colour and gray types are accepted.
    if (mapType == 1) {
        const uint8_t entryBits = data[7];
        return (imageType == 1 || imageType == 9) &&
               (entryBits == 15 || entryBits == 16 || entryBits == 24 || entryBits == 32);
    }
    return mapType == 0 && (imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11);
}

// Reads a WBMP multi-byte integer; false when it runs past the data or
// beyond any plausible size.
bool WbmpInteger(const uint8_t* data, size_t size, size_t& pos, uint32_t& value)
{
    value = 0;
    // Each byte adds 7 bits and its high bit says that another follows: 0x81 0x00 gives 1 * 128 +
    // 0 = 128. Four bytes make at most 28 bits, so value cannot overflow.
    for (int i = 0; i < 4; ++i) {
        if (pos >= size)
            return false;
        const uint8_t b = data[pos++];
        value = value << 7 | (b & 0x7F);
        if ((b & 0x80) == 0)
            return true;
    }
    return false;
}

// WBMP type 0: two zero bytes, width and height, then the rows; the data
// must hold every row.
bool LooksLikeWbmp(const uint8_t* data, size_t size)
{
    if (size < 4 || data[0] != 0 || data[1] != 0)
        return false;
    size_t pos = 2;
    uint32_t width = 0, height = 0;
    if (!WbmpInteger(data, size, pos, width) || !WbmpInteger(data, size, pos, height) || width == 0 || height == 0)
        return false;
    // Rows are whole bytes: 10 by 3 pixels need 2 * 3 = 6 bytes. The product is taken in 64 bits
    // because two 28-bit sizes can exceed 32.
    return uint64_t(width + 7) / 8 * height <= size - pos;
}

// Requiring the full 128-byte header also lets RefineByDepth read the plane count at offset 65.
bool LooksLikePcx(const uint8_t* data, size_t size)
{
    return size >= 128 && data[0] == 0x0A && data[1] <= 5 && data[1] != 1 && data[2] <= 1 &&
           (data[3] == 1 || data[3] == 2 || data[3] == 4 || data[3] == 8);
}

// Accepts the placeable header's key, or a plain header of type 1 or 2 whose stated length is 9
// words.
bool LooksLikeWmf(const uint8_t* data, size_t size)
{
    return StartsWith(data, size, "\xD7\xCD\xC6\x9A", 4) || StartsWith(data, size, "\x01\x00\x09\x00", 4) ||
           StartsWith(data, size, "\x02\x00\x09\x00", 4);
}

// Asks Qt for the pixel format from the header, without decoding the picture. The byte array
// refers to data without copying it, so data must stay valid during the call. An undetermined
// format comes back as Format_Invalid, which leaves the callers with the 24-bit type.
QImage::Format ReaderFormat(const uint8_t* data, size_t size, const char* format)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.imageFormat();
}

// The PCX and TGA cases index the header unchecked; GuessImageType makes sure beforehand that it
// is long enough.
int RefineByDepth(int type, const uint8_t* data, size_t size)
{
    switch (type) {
    case IFT_JPEG:
        return ReaderFormat(data, size, "jpeg") == QImage::Format_Grayscale8 ? IFT_JPEG_8 : type;
    case IFT_BMP: {
        if (size < 30)
            return type;
        const uint32_t headerSize = GetLE32(data + 14);
        // The 12-byte info header has its bit count at offset 24, the longer ones at 28. A count
        // of 4 leads to IFT_BMP_8, one of 16 keeps IFT_BMP.
        const uint16_t bits = headerSize == 12 ? (size >= 26 ? GetLE16(data + 24) : 24) : GetLE16(data + 28);
        if (bits > 8)
            return type;
        return bits == 1 ? IFT_BMP_1 : IFT_BMP_8;
    }
    case IFT_PCX:
        // Bits per plane times planes: 1 * 4 is read as 8-bit, 8 * 3 = 24 stays 24-bit.
        return data[3] * data[65] <= 8 ? IFT_PCX_8 : type;
    case IFT_PNG: {
        if (size < 26 || std::memcmp(data + 12, "IHDR", 4) != 0)
            return type;
        const int depth = data[24], colourType = data[25];
        // Gray and palette images have one channel, RGB three; alpha adds one to gray or RGB.
        const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
        const int bits = depth * channels;
        if (bits == 1)
            return IFT_PNG_1;
        // Only palette images become 8-bit here. An 8-bit gray PNG also has 8 bits a pixel but
        // keeps the 24-bit type.
        return bits <= 8 && colourType == 3 ? IFT_PNG_8 : type;
    }
    case IFT_TIFF:
        switch (ReaderFormat(data, size, "tiff")) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return IFT_TIFF_1;
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8:
            return IFT_TIFF_8;
        default:
            return type;
        }
    case IFT_TGA:
        return data[16] <= 8 ? IFT_TGA_8 : type;
    case IFT_PSD: {
        if (size < 26)
            return type;
        // Bitmap, gray, indexed and duotone modes are read as 8-bit.
        const uint16_t mode = GetBE16(data + 24);
        return mode == 0 || mode == 1 || mode == 2 || mode == 8 ? IFT_PSD_8 : type;
    }
    default:
        return type;
    }
}

} // namespace

int TypeFromExtension(const std::string& fileName)
{
    // The whole string is searched, so for "a.b/file" the extension is ".b/file", which matches
    // nothing.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return IFT_GUESS;
    const std::string extension = fileName.substr(dot);
    static const struct {
        const char* extension;
        int type;
    } table[] = {{".bmp", IFT_BMP},  {".wbmp", IFT_WBMP}, {".wbm", IFT_WBMP},  {".tga", IFT_TGA}, {".jpeg", IFT_JPEG},
                 {".jpg", IFT_JPEG}, {".tif", IFT_TIFF},  {".tiff", IFT_TIFF}, {".pcx", IFT_PCX}, {".png", IFT_PNG},
                 {".wmf", IFT_WMF},  {".emf", IFT_EMF},   {".psd", IFT_PSD}};
    for (const auto& entry : table)
        if (EqualNoCase(extension, entry.extension))
            return entry.type;
    return IFT_GUESS;
}

// Order matters: firm signatures come first, and the formats judged only by plausible header
// values come last, where they cannot claim another format's file.
int RecogniseImageFormat(const uint8_t* data, size_t size)
{
    if (data == nullptr)
        return IFT_GUESS;
    // Two letters prove little, so room for the file header and the smallest info header (14 + 12
    // bytes) is required too.
    if (StartsWith(data, size, "BM", 2) && size >= 26)
        return IFT_BMP;
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3))
        return IFT_JPEG;
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return IFT_PNG;
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4))
        return IFT_TIFF;
    if (StartsWith(data, size, "8BPS\0\x01", 6))
        return IFT_PSD;
    if (StartsWith(data, size, "PCD_", 4, 2048))
        return IFT_PCD;
    if (LooksLikeWmf(data, size))
        return IFT_WMF;
    if (size >= 44 && GetLE32(data) == 1 && std::memcmp(data + 40, " EMF", 4) == 0)
        return IFT_EMF;
    if (LooksLikePcx(data, size))
        return IFT_PCX;
    // A file starting with two zero bytes may pass as TGA or WBMP; TGA goes first because its
    // header is checked in more places.
    if (LooksLikeTga(data, size))
        return IFT_TGA;
    if (LooksLikeWbmp(data, size))
        return IFT_WBMP;
    return IFT_GUESS;
}

int GuessImageType(const uint8_t* data, size_t size, const std::string* fileName)
{
    // The bytes outrank the name: a PNG named ".jpg" is still read as PNG.
    int type = RecogniseImageFormat(data, size);
    if (type == IFT_GUESS && fileName != nullptr)
        type = TypeFromExtension(*fileName);
    // Without data the name alone can give a type, but there is no header to refine it by.
    if (type == IFT_GUESS || data == nullptr)
        return type;
    // The depth probes read fixed header offsets: the format's own minimum
    // length is checked where the probe needs more than recognition did.
    if ((type == IFT_PCX && size < 128) || (type == IFT_TGA && size < 18))
        return type;
    return RefineByDepth(type, data, size);
}

int TypeBitsPerPixel(int type)
{
    switch (type) {
    case IFT_JPEG:
    case IFT_BMP:
    case IFT_PCX:
    case IFT_PNG:
    case IFT_TIFF:
    case IFT_TGA:
    case IFT_PSD:
    case IFT_PCD:
        return 24;
    case IFT_JPEG_8:
    case IFT_BMP_8:
    case IFT_PCX_8:
    case IFT_PNG_8:
    case IFT_TIFF_8:
    case IFT_TGA_8:
    case IFT_PSD_8:
    // WBMP has no 1-bit type of its own and is delivered as 8-bit pixels.
    case IFT_WBMP:
        return 8;
    case IFT_TIFF_1:
    case IFT_PNG_1:
    case IFT_BMP_1:
        return 1;
    default:
        return 0;
    }
}
