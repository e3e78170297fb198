#pragma once

#include "codec/RgbImage.h"

#include <cstddef>
#include <cstdint>

class CDib;

// Decodes wavelet fields into a CDib's own pixel buffer as the viewer keeps
// fields: 24 bits a pixel, blue, green, red, bottom row first. The decoder's
// picture and the CDib's buffer are both kept from one field to the next,
// so that decoding a stream of fields of one size allocates no pixels.
// One object per thread.
class CFieldDecoder {
public:
    // A field as a unit sends it (the 20-byte prefix, then the picture).
    // false for a damaged field; dib then holds no bitmap.
    bool DecodeField(const uint8_t* field, size_t size, CDib& dib);
    // A frame as a movie chunk holds it: the bitmap file and info headers
    // ("ADV1"), then the field.
    bool DecodeFrame(const uint8_t* frame, size_t size, CDib& dib);

private:
    bool ToDib(bool decoded, CDib& dib);

    SRgbImage m_picture;
};
