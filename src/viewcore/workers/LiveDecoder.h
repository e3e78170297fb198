#pragma once

#include "codec/MWHeader.h"
#include "viewcore/image/FieldDecoder.h"
#include "viewcore/workers/LiveDebugCopy.h"
#include "viewcore/image/LiveImageFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ImagingImage;
struct SPictureFrame;
struct SStillImage;

// Decodes a unit's live file (LiveImageFile.h) into a live frame whose
// buffers it reuses: the wavelet fields through the kept field decoder, a
// JPEG still picture through libjpeg-turbo straight into the frame's kept
// picture, other still pictures through the image file decoder. A JPEG
// picture of more scans than kMaxJpegScans, or one that libjpeg warns is
// damaged, is refused. The fields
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
    // Why the last Decode refused the file's JPEG picture ("its JPEG picture
    // has more than 100 scans ...", "its JPEG picture is damaged (...)");
    // empty when it was not refused but decoded, or not read as a picture.
    const std::string& Refusal() const { return m_refusal; }

private:
    bool DecodeFields(const SLiveUnitInfo& unit, const SLiveFields& fields, const uint8_t* file, size_t length,
                      SMWHeader& first, SMWHeader& second, SPictureFrame& frame);
    bool DecodeStill(const SStillImage& still, bool interlace, const uint8_t* file, size_t length, SMWHeader& first,
                     SMWHeader& second, SPictureFrame& frame);
    // The picture's rows (three bytes a pixel, blue, green, red) straight
    // into the frame's kept picture, placed by StillRow; false when it is
    // not a colour JPEG.
    bool DecodeJpeg(const uint8_t* data, size_t size, bool twoFields, bool interlace, SPictureFrame& frame);
    bool DecodeOtherPicture(const uint8_t* data, size_t size, bool twoFields, bool interlace, SPictureFrame& frame);
    // The frame's picture of that size, the kept one while its size stays;
    // null when it cannot be made.
    static ImagingImage* KeptPicture(SPictureFrame& frame, int width, int height);
    // Where the picture's decoded row goes: the same row, or with two
    // half-height fields one above the other the woven row (or the first
    // field's row, which is doubled afterwards); m_discard for a row not
    // shown.
    uint8_t* StillRow(ImagingImage& image, int row, bool twoFields, bool interlace);
    // After all rows: the first field's rows doubled where they are not
    // woven, and the last row of an odd height black.
    static void FinishFields(ImagingImage& image, bool twoFields, bool interlace);

    CFieldDecoder m_fields;
    CLiveDebugCopy m_debugCopy;
    std::vector<uint8_t> m_wrapped;
    std::vector<uint8_t> m_discard;
    std::string m_refusal;
};
