#pragma once

#include <cstddef>
#include <cstdint>

class CDib;

// Decodes wavelet fields straight into a CDib's own pixel buffer as the
// viewer keeps fields (24 bits a pixel, blue first, bottom row first): the
// bitmap's block is kept while its size stays, so that a worker decoding a
// stream of fields of one size allocates no pixels once running. One decoder
// serves one thread at a time (the codec's own state is the calling
// thread's).
class CFieldDecoder {
public:
    // A frame as a movie chunk holds it: bitmap file header, info header
    // ("ADV1", 24 bits) and the field at the header's bits offset; into dib
    // as a new bitmap, its texts and flags cleared. false for anything else
    // (dib is then as it was, unless memory ran out for its bitmap).
    bool DecodeFrame(const uint8_t* frame, size_t size, CDib& dib);
    // A field behind headers that lie elsewhere: the 54 header bytes are
    // checked as DecodeFrame checks a frame's, with the field right behind
    // them.
    bool DecodeField(const uint8_t* headers, const uint8_t* field, size_t size, CDib& dib);

    // A field as a unit sends it (the 20-byte prefix, then the picture),
    // whose texts stay. false for a damaged field; dib then holds no bitmap.
    bool DecodeField(const uint8_t* field, size_t size, CDib& dib);
};
