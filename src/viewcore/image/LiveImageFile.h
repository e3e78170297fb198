#pragma once

#include "codec/MWHeader.h"
#include "platform/DateTime.h"
#include "platform/DateTimeSpan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The live image file a unit serves for a camera, in one of two forms.
//
// Wavelet fields (little-endian words): 0xFFFFFFFF, the field letter
// (0x41000000 field "A", else the other field), the time (a FILETIME on a
// Windows CE unit; seconds since 1970 and microseconds on a Linux unit), the
// extra data pointer, the compressed field; a second field may follow at a
// word boundary, starting with 0xFFFFFFFF and the other field's letter.
//
// Still image: mark 0xB5DA4301, the picture's offset (4) and length (8) from
// the file start, a FILETIME (32), the picture type (42, 16 bits; 2 is the
// only one decoded) and flags (52; bit 0: two half-height fields one above
// the other).
constexpr uint32_t kLiveFieldMark = 0xFFFFFFFFu;
constexpr uint32_t kLiveFieldA = 0x41000000u;
constexpr uint32_t kLiveFieldOther = 0x40000000u;
constexpr uint32_t kStillImageMark = 0xB5DA4301u;
constexpr size_t kLiveFieldPrefix = 20;
constexpr size_t kStillImageHeader = 53;
constexpr int kStillPictureType = 2;

constexpr int kLiveFieldWidth = 720;
constexpr int kLivePalRows = 288;
constexpr int kLiveNtscRows = 243;
// Bitmap file and info header between a wrapped field's chunk header and
// its bytes.
constexpr uint32_t kLiveBitmapHeaders = 54;

// What the decoding needs to know of the camera's unit; without site data a
// Linux unit with PAL video in the computer's zone.
struct SLiveUnitInfo {
    bool windowsCE = false;
    bool ntsc = false;        // video mode of card 1, channel 1
    CDateTimeSpan siteOffset; // the site's offset from UTC
};

// Where the fields of a wavelet file lie: the first from byte 0, the second
// (when secondLength is not 0) right behind it to the end of the file.
struct SLiveFields {
    uint32_t letter = kLiveFieldA; // the file's own letter word
    size_t firstLength = 0;
    size_t secondLength = 0;
    // The field that starts the file is the first of the frame unless it is
    // field "A".
    bool FirstFieldFlag() const { return letter != kLiveFieldA; }
};

// The fields of a wavelet file; none for a file too short to hold the
// field prefix or that does not start with the field mark.
std::optional<SLiveFields> SplitLiveFile(const uint8_t* file, size_t length);

// The time of a wavelet file (at least kLiveFieldPrefix bytes) in the
// site's zone: the unit's UTC time plus the site's offset.
void LiveFieldTime(const uint8_t* file, bool windowsCE, CDateTimeSpan siteOffset, CDateTime& time, int& milliseconds);

// A FILETIME (100 ns since 1601, UTC) as a date-time and its milliseconds.
CDateTime FromFileTime(uint64_t fileTime, int& milliseconds);

// A still image's header, checked: the picture lies inside the file.
struct SStillImage {
    size_t offset = 0;
    size_t length = 0;
    int type = 0;
    bool twoFields = false;
    CDateTime time; // the site's time
    int milliseconds = 0;
};
std::optional<SStillImage> ParseStillImage(const uint8_t* file, size_t length, CDateTimeSpan siteOffset);

// Sets the header's date-time fields (milliseconds kept to tens).
void SetHeaderTime(SMWHeader& header, const CDateTime& time, int milliseconds);
CDateTime HeaderTime(const SMWHeader& header);

// A field as a movie frame chunk: the chunk header (type 1, data length the
// field's bytes + 54, the header's link advanced past the chunk), a bitmap
// file header and an info header (720 wide, rows high, "ADV1"), then the
// bytes. Empty when the header cannot be written.
std::vector<uint8_t> WrapLiveField(SMWHeader& header, const uint8_t* field, size_t bytes, int rows);
// The same into out, whose buffer is kept; false (out empty) when the header
// cannot be written.
bool WrapLiveField(SMWHeader& header, const uint8_t* field, size_t bytes, int rows, std::vector<uint8_t>& out);
// The whole still-image file as one chunk (header, then the bytes).
std::vector<uint8_t> WrapStillImage(SMWHeader& header, const uint8_t* file, size_t bytes);
bool WrapStillImage(SMWHeader& header, const uint8_t* file, size_t bytes, std::vector<uint8_t>& out);
