/*
 * Wraps a coded picture in a field prefix, and the field in bitmap headers, then takes both apart
 * again. Encoding goes from stream to field to frame, and an empty result at one step makes the
 * next empty too. Decoding works by offsets into the caller's bytes, without copying them, and
 * ends in DecodeWaveletStream, which fills an image or the rows a target supplies.
 */
#include "codec/WaveletFrame.h"

#include "codec/BitmapHeaders.h"
#include "codec/LittleEndian.h"
#include "codec/WaveletStream.h"

namespace {

// Rounds the size up to a multiple of 4 with zero bytes: 21 becomes 24, 24 stays.
void PadToWord(std::vector<uint8_t>& out)
{
    out.resize((out.size() + 3) / 4 * 4, 0);
}

} // namespace

std::vector<uint8_t> EncodeWaveletField(const SRgbImage& image, int quality, const SFieldInfo& info)
{
    const std::vector<uint8_t> stream = EncodeWaveletStream(image, quality);
    if (stream.empty())
        return {};
    // Starts as zeros, so the word at 16 already says "no extra data" unless a chain follows.
    std::vector<uint8_t> field(kFieldPrefixSize);
    Put32(&field[0], kFieldMark);
    Put32(&field[4], info.letter);
    Put32(&field[8], info.timeLow);
    Put32(&field[12], info.timeHigh);
    field.insert(field.end(), stream.begin(), stream.end());
    PadToWord(field);
    if (!info.extraBlocks.empty()) {
        const size_t chain = field.size();
        // A chain at offset 120 is stored as 0xFFFFFF88, which is -120 in 32 bits.
        Put32(&field[16], static_cast<uint32_t>(-static_cast<int64_t>(chain)));
        field.resize(chain + 4, 0); // the chain's header value
        field.insert(field.end(), info.extraBlocks.begin(), info.extraBlocks.end());
        PadToWord(field);
    }
    return field;
}

std::vector<uint8_t> EncodeWaveletFrame(const SRgbImage& image, int quality, const SFieldInfo& info)
{
    const std::vector<uint8_t> field = EncodeWaveletField(image, quality, info);
    if (field.empty())
        return {};
    std::vector<uint8_t> frame;
    frame.reserve(kFrameHeadersSize + field.size());
    AppendFrameHeaders(frame, image.width, image.height, static_cast<uint32_t>(field.size()));
    frame.insert(frame.end(), field.begin(), field.end());
    return frame;
}

bool DecodeWaveletField(const uint8_t* field, size_t size, SRgbImage& image, int threads)
{
    // The prefix is the unit's; only the picture behind it is checked.
    return field && size > kFieldPrefixSize &&
           DecodeWaveletStream(field + kFieldPrefixSize, size - kFieldPrefixSize, image, threads);
}

bool DecodeWaveletFrame(const uint8_t* frame, size_t size, SRgbImage& image, int threads)
{
    size_t offset = 0;
    return FindFrameField(frame, size, offset) && DecodeWaveletField(frame + offset, size - offset, image, threads);
}

bool DecodeWaveletField(const uint8_t* field, size_t size, const PixelTarget& target, int threads)
{
    // Needing more than the prefix keeps the subtraction from wrapping.
    return field && size > kFieldPrefixSize &&
           DecodeWaveletStream(field + kFieldPrefixSize, size - kFieldPrefixSize, target, threads);
}

bool DecodeWaveletFrame(const uint8_t* frame, size_t size, const PixelTarget& target, int threads)
{
    // Used only after FindFrameField succeeds, which the order of the && ensures.
    size_t offset = 0;
    return FindFrameField(frame, size, offset) && DecodeWaveletField(frame + offset, size - offset, target, threads);
}
