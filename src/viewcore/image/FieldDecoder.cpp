#include "viewcore/image/FieldDecoder.h"

#include "codec/BitmapHeaders.h"
#include "codec/WaveletFrame.h"
#include "viewcore/image/ByteOrder.h"
#include "viewcore/image/Dib.h"

#include <cstring>

bool CFieldDecoder::DecodeFrame(const uint8_t* frame, size_t size)
{
    size_t offset = 0;
    m_decoded = FindFrameField(frame, size, offset) && DecodeWaveletField(frame + offset, size - offset, m_picture);
    return m_decoded;
}

bool CFieldDecoder::DecodeField(const uint8_t* headers, const uint8_t* field, size_t size)
{
    // The headers as they would stand in front of the field: bits at 54.
    uint8_t wrapper[kFrameHeadersSize];
    std::memcpy(wrapper, headers, sizeof wrapper);
    PutLE32(wrapper + 10, static_cast<uint32_t>(kFrameHeadersSize));
    size_t offset = 0;
    m_decoded = FindFrameField(wrapper, sizeof wrapper, offset) && DecodeWaveletField(field, size, m_picture);
    return m_decoded;
}

bool CFieldDecoder::PutInto(CDib& dib) const
{
    if (!m_decoded)
        return false;
    dib.ClearTexts();
    return IntoDib(dib);
}

bool CFieldDecoder::DecodeField(const uint8_t* field, size_t size, CDib& dib)
{
    m_decoded = DecodeWaveletField(field, size, m_picture);
    if (!m_decoded)
        dib.Reuse24(0, 0);
    return m_decoded && IntoDib(dib);
}

// The codec gives red, green, blue from the top row down.
bool CFieldDecoder::IntoDib(CDib& dib) const
{
    uint8_t* bits = dib.Reuse24(m_picture.width, m_picture.height);
    if (!bits)
        return false;
    const size_t rowBytes = m_picture.RowBytes();
    const int height = m_picture.height;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = m_picture.pixels.data() + size_t(y) * rowBytes;
        uint8_t* out = bits + size_t(height - 1 - y) * rowBytes;
        for (size_t x = 0; x < rowBytes; x += 3) {
            out[x] = in[x + 2];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x];
        }
    }
    return true;
}
