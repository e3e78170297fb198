/*
 * Finds the resolution an image file states from its bytes alone, without decoding the picture.
 * ReadImageResolution chooses a reader by the caller's type: JPEG and BMP have the values at fixed
 * offsets, while PNG chunks and TIFF directories have to be walked. Sizes are checked before
 * fields are read, and a file that does not fit the expected layout gives kUnstated.
 */
#include "viewcore/image/ImageResolution.h"

#include "viewcore/image/ImageFileType.h"
#include "viewcore/image/ByteOrder.h"

#include <cmath>
#include <cstring>

namespace {

constexpr ImageResolution kUnstated{300, 300, 1};

ImageResolution Jpeg(const uint8_t* data, size_t size)
{
    // The JFIF segment has to follow the two-byte start marker directly; 18 bytes cover everything
    // up to the vertical density.
    if (size < 18 || std::memcmp(data + 2, "\xFF\xE0", 2) != 0 || std::memcmp(data + 6, "JFIF\0", 5) != 0)
        return kUnstated;
    const uint8_t units = data[13];
    // JFIF counts 1 for inch and 2 for centimetre, one less than the result's numbering; other
    // values mean no unit.
    return {GetBE16(data + 14), GetBE16(data + 16), units == 1 ? 2 : units == 2 ? 3 : 1};
}

ImageResolution PerMetre(int32_t x, int32_t y)
{
    // Whole division drops the rest: 2835 per metre gives 28 per centimetre.
    return {x / 100, y / 100, 3};
}

ImageResolution Bmp(const uint8_t* data, size_t size)
{
    // The older 12-byte header has no resolution fields, so a header of less than 40 bytes states
    // none.
    if (size < 46 || GetLE32(data + 14) < 40)
        return kUnstated;
    return PerMetre(GetLE32Signed(data + 38), GetLE32Signed(data + 42));
}

ImageResolution Png(const uint8_t* data, size_t size)
{
    // Chunks from after the signature up to the image data.
    size_t pos = 8;
    // A chunk has 12 bytes besides its data: length, type and checksum.
    while (pos + 12 <= size) {
        const uint32_t length = GetBE32(data + pos);
        const uint8_t* type = data + pos + 4;
        // The loop's condition guarantees size - pos - 12 is not negative, so a huge length cannot
        // wrap the comparison.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0 || length > size - pos - 12)
            break;
        if (std::memcmp(type, "pHYs", 4) == 0 && length >= 9) {
            const uint8_t* p = data + pos + 8;
            const auto x = static_cast<int32_t>(GetBE32(p)), y = static_cast<int32_t>(GetBE32(p + 4));
            // Unit 1 is the metre; otherwise the two numbers give just the pixels' aspect.
            if (p[8] == 1)
                return PerMetre(x, y);
            return {x, y, 1};
        }
        pos += 12 + length;
    }
    return kUnstated;
}

// The resolution tags of one image directory of a TIFF file.
class TiffReader {
public:
    TiffReader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
        , m_little(data[0] == 'I')
    {
    }

    ImageResolution Read(int page) const
    {
        uint32_t directory = Get32(4);
        // Following the chain at most a bounded number of steps keeps a
        // looping chain from hanging the reader.
        for (int i = 0; i < page && i < 4096; ++i) {
            if (!DirectoryFits(directory))
                return kUnstated;
            // The next directory's offset follows the 12-byte entries: with 10 entries at offset 8
            // it lies at 130. The chain ends with 0, which DirectoryFits rejects, so a page beyond
            // the last gives kUnstated.
            directory = Get32(directory + 2 + size_t(Get16(directory)) * 12);
        }
        if (page >= 4096 || !DirectoryFits(directory))
            return kUnstated;
        ImageResolution result{0, 0, 2}; // TIFF's default unit is the inch
        const uint16_t entries = Get16(directory);
        for (uint16_t i = 0; i < entries; ++i) {
            const size_t entry = directory + 2 + size_t(i) * 12;
            const uint16_t tag = Get16(entry), type = Get16(entry + 2);
            if ((tag == 282 || tag == 283) && type == 5) {
                // A rational takes 8 bytes and does not fit the entry, whose value field holds its
                // offset instead.
                const int32_t value = Rational(Get32(entry + 8));
                (tag == 282 ? result.horizontal : result.vertical) = value;
            } else if (tag == 296 && type == 3) {
                // A 16-bit value sits in the first two bytes of the field in either byte order.
                result.unit = Get16(entry + 8);
            }
        }
        if (result.unit != 2 && result.unit != 3)
            result.unit = 1;
        return result;
    }

private:
    bool DirectoryFits(uint32_t offset) const
    {
        // The test for the count's own two bytes must come first, as the second one reads the
        // count. The last 4 bytes are the next directory's offset.
        return offset >= 8 && size_t(offset) + 2 <= m_size &&
               size_t(offset) + 2 + size_t(Get16(offset)) * 12 + 4 <= m_size;
    }
    uint16_t Get16(size_t offset) const
    {
        const uint8_t* p = m_data + offset;
        return m_little ? GetLE16(p) : GetBE16(p);
    }
    uint32_t Get32(size_t offset) const
    {
        const uint8_t* p = m_data + offset;
        return m_little ? GetLE32(p) : GetBE32(p);
    }
    int32_t Rational(uint32_t offset) const
    {
        if (size_t(offset) + 8 > m_size)
            return 0;
        const uint32_t denominator = Get32(offset + 4);
        if (denominator == 0)
            return 0;
        const double value = std::round(double(Get32(offset)) / denominator);
        // An unsigned quotient may exceed int32_t, as 4294967295 / 1 does; it counts as 0, like a
        // zero denominator.
        return value > 2147483647.0 ? 0 : static_cast<int32_t>(value);
    }

    const uint8_t* m_data;
    size_t m_size;
    bool m_little;
};

} // namespace

ImageResolution ReadImageResolution(const uint8_t* data, size_t size, int type, int page)
{
    if (data == nullptr)
        return kUnstated;
    switch (type) {
    case IFT_JPEG:
    case IFT_JPEG_8:
        return Jpeg(data, size);
    case IFT_BMP:
    case IFT_BMP_8:
    case IFT_BMP_1:
        return Bmp(data, size);
    case IFT_PNG:
    case IFT_PNG_8:
    case IFT_PNG_1:
        return Png(data, size);
    case IFT_TIFF:
    case IFT_TIFF_8:
    case IFT_TIFF_1:
        return size >= 8 ? TiffReader(data, size).Read(page) : kUnstated;
    default:
        return kUnstated;
    }
}
