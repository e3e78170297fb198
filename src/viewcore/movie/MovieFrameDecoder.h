#pragma once

#include "codec/MWHeader.h"
#include "viewcore/image/FieldDecoder.h"
#include "viewcore/image/PictureFrame.h"

#include <cstdint>
#include <string>

// Decodes movie frame chunks into a picture frame it keeps: wavelet fields
// in a bitmap wrapper (one or two fields, each also kept as a frame chunk of
// its own) or a JPEG record, straight into the frame's blocks. The frame
// goes to the view's picture by exchanging buffers, so its buffers come back
// to be decoded into again. One object per thread (the
// codec's state is the calling thread's).
class CMovieFrameDecoder {
public:
    // Frame() gets the pictures, the chunk as the view keeps it for
    // saving, the extra data, the caption filled with the time, the time and
    // milliseconds, single-camera mode; its text lines are the caller's to
    // set. interlace: the two half-height fields of a JPEG record are woven
    // (else the first one's rows are doubled). The chunk's header goes to
    // header. false when not even the first picture was decoded: the frame
    // is then not to be shown.
    bool Decode(const uint8_t* chunk, int length, bool interlace, SMWHeader& header);
    SPictureFrame& Frame() { return m_frame; }
    // Why the last Decode refused the chunk's JPEG picture (more scans than
    // kMaxJpegScans); empty when it did not.
    const std::string& Refusal() const { return m_refusal; }

private:
    bool DecodeJpeg(const uint8_t* chunk, int length, const uint8_t* payload, size_t payloadSize, bool interlace,
                    SPictureFrame& frame);
    bool DecodeFields(const uint8_t* chunk, int length, const SMWHeader& parsed, const uint8_t* payload,
                      size_t payloadSize, SPictureFrame& frame);

    CFieldDecoder m_fields;
    SPictureFrame m_frame;
    std::string m_refusal;
};
