#include "viewcore/image/FieldDecoder.h"

#include "codec/BitmapHeaders.h"
#include "codec/WaveletFrame.h"
#include "viewcore/image/ByteOrder.h"
#include "viewcore/image/Dib.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// A row of count bytes of three-byte pixels with the first and third byte of
// each swapped: red, green, blue into blue, green, red.
void SwapOuterBytes(const uint8_t* in, uint8_t* out, size_t count)
{
    for (size_t x = 0; x + 3 <= count; x += 3) {
        out[x] = in[x + 2];
        out[x + 1] = in[x + 1];
        out[x + 2] = in[x];
    }
}

#if defined(__x86_64__)
// Five pixels a shuffle. Each store also writes the byte after them, which
// the next store (or the rest, pixel by pixel) writes again.
__attribute__((target("ssse3"))) void SwapOuterBytesSsse3(const uint8_t* in, uint8_t* out, size_t count)
{
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t x = 0;
    for (; x + 16 <= count; x += 15)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)), swap));
    SwapOuterBytes(in + x, out + x, count - x);
}
#endif

using SwapRow = void (*)(const uint8_t*, uint8_t*, size_t);

SwapRow RowSwap()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("ssse3"))
        return SwapOuterBytesSsse3;
#endif
    return SwapOuterBytes;
}

} // namespace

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
    static const SwapRow swap = RowSwap();
    const size_t rowBytes = m_picture.RowBytes();
    const int height = m_picture.height;
    for (int y = 0; y < height; ++y)
        swap(m_picture.pixels.data() + size_t(y) * rowBytes, bits + size_t(height - 1 - y) * rowBytes, rowBytes);
    return true;
}
