#include "viewcore/image/FieldDecoder.h"

#include "codec/BitmapHeaders.h"
#include "codec/WaveletFrame.h"
#include "viewcore/image/ByteOrder.h"
#include "viewcore/image/Dib.h"

#include <cstring>

namespace {

// A new bitmap of the picture's size for the decoder's rows: the codec
// gives them from the top, the bitmap keeps them from the bottom.
PixelTarget IntoDib(CDib& dib, bool clearTexts)
{
    return [&dib, clearTexts](int width, int height) -> std::optional<SPixelRows> {
        if (clearTexts)
            dib.ClearTexts();
        uint8_t* bits = dib.Reuse24(width, height);
        if (!bits)
            return std::nullopt;
        const auto stride = static_cast<ptrdiff_t>(CDib::RowBytes(width, 24));
        return SPixelRows{bits + (height - 1) * stride, -stride, true};
    };
}

} // namespace

bool CFieldDecoder::DecodeFrame(const uint8_t* frame, size_t size, CDib& dib)
{
    return DecodeWaveletFrame(frame, size, IntoDib(dib, true));
}

bool CFieldDecoder::DecodeField(const uint8_t* headers, const uint8_t* field, size_t size, CDib& dib)
{
    // The headers as they would stand in front of the field: bits at 54.
    uint8_t wrapper[kFrameHeadersSize];
    std::memcpy(wrapper, headers, sizeof wrapper);
    PutLE32(wrapper + 10, static_cast<uint32_t>(kFrameHeadersSize));
    size_t offset = 0;
    return FindFrameField(wrapper, sizeof wrapper, offset) && DecodeWaveletField(field, size, IntoDib(dib, true));
}

bool CFieldDecoder::DecodeField(const uint8_t* field, size_t size, CDib& dib)
{
    if (DecodeWaveletField(field, size, IntoDib(dib, false)))
        return true;
    dib.Reuse24(0, 0);
    return false;
}
