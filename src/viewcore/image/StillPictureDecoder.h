#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDib;
class ImagingImage;

// Decodes the picture of a live still image (LiveImageFile.h) into a CDib's
// kept 24-bit image (blue, green, red, top row first), whose buffer is kept
// while its size stays: a JPEG through libjpeg-turbo, other pictures through
// the image file decoder. A JPEG may be decoded at 1/2, 1/4 or 1/8 of its
// size (libjpeg-turbo's fast scaled paths) for a cell that shows no more of
// it; the picture's own size is then kept beside the pixels (CDib's
// FullWidth and FullHeight), and FullPicture decodes the whole picture again
// from the bytes kept of the image. A JPEG picture of more scans than
// kMaxJpegScans, or one that libjpeg warns is damaged, is refused. One object
// per thread; it keeps its scratch row from one picture to the next.
class CStillPictureDecoder {
public:
    // The size a cell shows of a picture, in the picture's own columns and
    // rows: a picture is decoded no smaller. 0 wide: at its own size.
    struct SCellNeed {
        int width = 0;
        int height = 0;
        bool operator==(const SCellNeed&) const = default;
    };

    // The largest of 1, 2, 4 and 8 that divides the picture's size into one
    // that still covers the cell; with two half-height fields one above the
    // other, also one that keeps the fields' border on a whole row.
    static int Reduction(int width, int height, bool twoFields, SCellNeed need);

    // The still picture's bytes into dib: twoFields, two half-height fields
    // one above the other, woven with interlace (else the first one's rows
    // are doubled). A JPEG at Reduction(need); other pictures at their own
    // size. false when it is not read (Refusal says why for a refused
    // JPEG); a picture that breaks off part way leaves dib's pixels part
    // new, not to be shown.
    bool Decode(const uint8_t* data, size_t size, bool twoFields, bool interlace, SCellNeed need, CDib& dib);
    // The picture of a still image as the view keeps it (one movie chunk:
    // its header, then the still-image file) at its own size into dib, its
    // two fields (if it has them) woven as asked; false when the chunk holds
    // no still picture that decodes. The texts are the caller's to set.
    bool FullPicture(const uint8_t* chunk, size_t length, bool woven, CDib& dib);
    // Why the last Decode refused its JPEG picture ("its JPEG picture has
    // more than 100 scans ...", "its JPEG picture is damaged (...)"); empty
    // when it was not refused.
    const std::string& Refusal() const { return m_refusal; }

private:
    bool DecodeJpeg(const uint8_t* data, size_t size, bool twoFields, bool interlace, SCellNeed need, CDib& dib);
    bool DecodeOtherPicture(const uint8_t* data, size_t size, bool twoFields, bool interlace, CDib& dib);
    // The dib's picture of that size, the kept one while its size stays;
    // null when it cannot be made.
    static ImagingImage* KeptPicture(CDib& dib, int width, int height);
    // Where the picture's decoded row goes: the same row, or with two
    // half-height fields one above the other the woven row (or the first
    // field's row, which is doubled afterwards); m_discard for a row not
    // shown.
    uint8_t* StillRow(ImagingImage& image, int row, bool twoFields, bool interlace);
    // After all rows: the first field's rows doubled where they are not
    // woven, and the last row of an odd height black.
    static void FinishFields(ImagingImage& image, bool twoFields, bool interlace);

    std::vector<uint8_t> m_discard;
    std::string m_refusal;
    // The JPEG picture being decoded: its fields and the cell's need.
    bool m_twoFields = false;
    bool m_interlace = false;
    SCellNeed m_need;
};
