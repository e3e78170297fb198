#pragma once

#include "codec/RgbImage.h"

#include <cstddef>
#include <cstdint>

class CDib;

// Decodes wavelet fields into a picture it keeps from one field to the next,
// and writes that picture into a CDib's own pixel buffer as the viewer keeps
// fields (24 bits a pixel, blue first, bottom row first). Both are kept, so
// that a worker decoding a stream of fields of one size allocates no pixels
// once running. One decoder serves one thread at a time (the codec's own
// state is the calling thread's).
class CFieldDecoder {
public:
    // A frame as a movie chunk holds it: bitmap file header, info header
    // ("ADV1", 24 bits) and the field at the header's bits offset.
    bool DecodeFrame(const uint8_t* frame, size_t size);
    // A field behind headers that lie elsewhere: the 54 header bytes are
    // checked as DecodeFrame checks a frame's, with the field right behind
    // them.
    bool DecodeField(const uint8_t* headers, const uint8_t* field, size_t size);
    // The last picture decoded, into dib as a new bitmap: its texts and flags
    // are cleared. false when nothing was decoded or memory runs out.
    bool PutInto(CDib& dib) const;

    // A field as a unit sends it (the 20-byte prefix, then the picture),
    // decoded straight into dib, whose texts stay. false for a damaged
    // field; dib then holds no bitmap.
    bool DecodeField(const uint8_t* field, size_t size, CDib& dib);

    const SRgbImage& Picture() const { return m_picture; }

private:
    bool IntoDib(CDib& dib) const;

    SRgbImage m_picture;
    bool m_decoded = false;
};

// The kept pictures of one thread's movie frame decodes: a frame's two
// fields.
struct SHistoryDecoders {
    CFieldDecoder first;
    CFieldDecoder second;
};
