/*
 * Writes and checks the headers around a compressed field, and packs decoded pixels into an
 * uncompressed bitmap. Both writers share PutInfoHeader, which differs between them only in the
 * compression and the sizes passed in. FindFrameField accepts the layout AppendFrameHeaders
 * produces, so the two must change together.
 */
#include "codec/BitmapHeaders.h"

#include "codec/LittleEndian.h"

#include <cstring>

namespace {

constexpr uint32_t kPixelsPerMetre = 3000;
constexpr uint32_t kImportantColours = 16777216;
constexpr uint8_t kCompression[4] = {'A', 'D', 'V', '1'};

// The info header from biSize to biClrImportant.
void PutInfoHeader(std::vector<uint8_t>& out, int width, int height, const uint8_t* compression, uint32_t imageBytes)
{
    Append32(out, kInfoHeaderSize);
    Append32(out, static_cast<uint32_t>(width));
    Append32(out, static_cast<uint32_t>(height));
    Append16(out, 1);
    Append16(out, 24);
    if (compression)
        out.insert(out.end(), compression, compression + 4);
    else
        Append32(out, 0);
    Append32(out, imageBytes);
    Append32(out, kPixelsPerMetre);
    Append32(out, kPixelsPerMetre);
    Append32(out, 0);
    Append32(out, kImportantColours);
}

} // namespace

void AppendFrameHeaders(std::vector<uint8_t>& out, int width, int height, uint32_t fieldBytes)
{
    out.push_back('B');
    out.push_back('M');
    // Only the headers are written here; a field of 1000 bytes gives a file size of 1054 and an
    // image size of 1000.
    Append32(out, static_cast<uint32_t>(kFrameHeadersSize) + fieldBytes);
    Append32(out, 0);
    Append32(out, kFrameHeadersSize);
    PutInfoHeader(out, width, height, kCompression, fieldBytes);
}

bool FindFrameField(const uint8_t* frame, size_t size, size_t& offset)
{
    // The size test must precede the reads below, which use fixed offsets within the 54 header
    // bytes.
    if (!frame || size < kFrameHeadersSize || frame[0] != 'B' || frame[1] != 'M')
        return false;
    const uint8_t* info = frame + kFileHeaderSize;
    const uint32_t bits = Get32(frame + 10);
    const uint32_t infoSize = Get32(info);
    const uint32_t planesAndBits = Get32(info + 12);
    // Testing bits against the header size first keeps the later subtraction from wrapping. The
    // upper half of planesAndBits is the bit count; the planes are ignored. An offset equal to
    // size passes, leaving an empty field.
    if (bits < kFrameHeadersSize || bits > size || infoSize < kInfoHeaderSize || infoSize > bits - kFileHeaderSize ||
        planesAndBits >> 16 != 24 || std::memcmp(info + 16, kCompression, 4) != 0)
        return false;
    offset = bits;
    return true;
}

std::vector<uint8_t> PackedDib(const SRgbImage& image)
{
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint8_t> out;
    out.reserve(kInfoHeaderSize + pixels * 3);
    PutInfoHeader(out, image.width, image.height, nullptr, static_cast<uint32_t>(pixels * 3));
    if (image.height == kNtscFieldHeight) {
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* p = &image.pixels[3 * i];
            // Red 10, green 20, blue 30 is stored as 20, 10, 30, which the viewer's rotation turns
            // into 30, 20, 10.
            out.insert(out.end(), {p[1], p[0], p[2]});
        }
    } else {
        out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    }
    return out;
}
