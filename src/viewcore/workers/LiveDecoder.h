#pragma once

#include "codec/MWHeader.h"
#include "viewcore/image/FieldDecoder.h"
#include "viewcore/workers/LiveDebugCopy.h"
#include "viewcore/image/LiveImageFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SPictureFrame;
struct SStillImage;

// Decodes a unit's live file (LiveImageFile.h) into a live frame whose
// buffers it reuses: the wavelet fields through the kept field decoder, a
// JPEG still picture through libjpeg-turbo straight into the frame's kept
// picture, other still pictures through the image file decoder. The fields
// are also wrapped as movie frame chunks. One object per thread; it keeps
// its scratch buffers from one file to the next.
class CLiveDecoder {
public:
    // The caller passes both headers with the camera's caption and gets
    // their type, data length and time filled in. interlace: the two
    // half-height fields of a still picture are woven (else the first one's
    // rows are doubled). true when the frame holds the new image; on
    // failure the frame's contents are not to be shown.
    bool Decode(const SLiveUnitInfo& unit, bool interlace, const uint8_t* file, size_t length, SMWHeader& first,
                SMWHeader& second, SPictureFrame& frame);

private:
    bool DecodeFields(const SLiveUnitInfo& unit, const SLiveFields& fields, const uint8_t* file, size_t length,
                      SMWHeader& first, SMWHeader& second, SPictureFrame& frame);
    bool DecodeStill(const SStillImage& still, bool interlace, const uint8_t* file, size_t length, SMWHeader& first,
                     SMWHeader& second, SPictureFrame& frame);
    // The picture's rows (three bytes a pixel, blue, green, red) into
    // m_rows, woven when asked; false when it is not a colour JPEG.
    bool DecodeJpeg(const uint8_t* data, size_t size, int& width, int& height);
    bool DecodeOtherPicture(const uint8_t* data, size_t size, int& width, int& height);

    CFieldDecoder m_fields;
    CLiveDebugCopy m_debugCopy;
    std::vector<uint8_t> m_wrapped;
    std::vector<uint8_t> m_rows;
};
