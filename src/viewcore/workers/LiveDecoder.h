#pragma once

#include "codec/MWHeader.h"
#include "viewcore/image/FieldDecoder.h"
#include "viewcore/workers/LiveDebugCopy.h"
#include "viewcore/image/LiveImageFile.h"
#include "viewcore/image/StillPictureDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SPictureFrame;
struct SStillImage;

// Decodes a unit's live file (LiveImageFile.h) into a live frame whose
// buffers it reuses: the wavelet fields through the kept field decoder, a
// still picture through the kept still picture decoder straight into the
// frame's kept picture, no larger than the frame's cell of its layout needs
// (SPictureFrame::cellNeeds). A JPEG picture of more scans than
// kMaxJpegScans, or one that libjpeg warns is damaged, is refused. The
// fields are also wrapped as movie frame chunks. One object per thread; it
// keeps its scratch buffers from one file to the next.
class CLiveDecoder {
public:
    // The caller passes both headers with the camera's caption and gets
    // their type, data length and time filled in. interlace: the two
    // half-height fields of a still picture are woven (else the first one's
    // rows are doubled). The frame's viewMode is the layout it is for. true
    // when the frame holds the new image; on failure the frame's contents
    // are not to be shown.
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

    CFieldDecoder m_fields;
    CStillPictureDecoder m_still;
    CLiveDebugCopy m_debugCopy;
    std::vector<uint8_t> m_wrapped;
    std::string m_refusal;
};
