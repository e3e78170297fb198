#pragma once

#include "codec/RgbImage.h"

#include <cstddef>
#include <cstdint>

class CDib;

// Decodes wavelet fields into a picture it keeps from one field to the next,
// and writes that picture into a bitmap whose block is kept as well, so that
// a worker decoding frame after frame allocates nothing once running. One
// decoder serves one thread at a time (the codec's own state is the
// calling thread's).
class CFieldDecoder {
public:
    // A frame as the decoder library loads it: bitmap file header, info
    // header ("ADV1", 24 bits) and the field at the header's bits offset.
    bool DecodeFrame(const uint8_t* frame, size_t size);
    // A field behind headers that lie elsewhere: the 54 header bytes are
    // checked as DecodeFrame checks a frame's, with the field right behind
    // them.
    bool DecodeField(const uint8_t* headers, const uint8_t* field, size_t size);

    // The last picture decoded into dib as the viewer holds a field: 24 bits,
    // bottom row first, blue first. Texts and flags of dib are cleared as a
    // new bitmap's are. false when nothing was decoded or memory runs out.
    bool PutInto(CDib& dib) const;

    const SRgbImage& Picture() const { return m_picture; }

private:
    SRgbImage m_picture;
    bool m_decoded = false;
};
