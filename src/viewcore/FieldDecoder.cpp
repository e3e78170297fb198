/*
 * Both entry points decode into the kept m_picture and pass the codec's result to ToDib, which
 * copies the pixels into the dib with the rows flipped and red and blue swapped.
 */
#include "viewcore/FieldDecoder.h"

#include "codec/WaveletFrame.h"
#include "viewcore/Dib.h"

bool CFieldDecoder::DecodeField(const uint8_t* field, size_t size, CDib& dib)
{
    return ToDib(DecodeWaveletField(field, size, m_picture), dib);
}

bool CFieldDecoder::DecodeFrame(const uint8_t* frame, size_t size, CDib& dib)
{
    return ToDib(DecodeWaveletFrame(frame, size, m_picture), dib);
}

// The codec gives red, green, blue from the top row down.
bool CFieldDecoder::ToDib(bool decoded, CDib& dib)
{
    if (!decoded) {
        dib.Reuse24(0, 0);
        return false;
    }
    uint8_t* bits = dib.Reuse24(m_picture.width, m_picture.height);
    if (!bits)
        return false;
    const size_t rowBytes = m_picture.RowBytes();
    const int height = m_picture.height;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = m_picture.pixels.data() + size_t(y) * rowBytes;
        // With a height of 3, row 0 goes to row 2. Both buffers are stepped by the picture's
        // RowBytes, so their rows must be equally long.
        uint8_t* out = bits + size_t(height - 1 - y) * rowBytes;
        for (size_t x = 0; x < rowBytes; x += 3) {
            out[x] = in[x + 2];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x];
        }
    }
    return true;
}
