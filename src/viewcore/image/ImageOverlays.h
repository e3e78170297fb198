#pragma once

#include "viewcore/image/CompositionGeometry.h"
#include "viewcore/image/ExtraData.h"

#include <QFont>

#include <cstdint>
#include <string>
#include <vector>

class CCaptionMasks;
class CDib;
class CTextMask;
class ImagingImage;

// Texts drawn into the pixels of a picture, so that they are part of what is
// saved, printed, uploaded and exported: the caption band with the camera
// caption and time, the GPS and speed lines, the "+" mark, and the text
// strips of AVI frames. Every text is drawn into a one-bit mask first
// (TextMask.h) and copied pixel by pixel.
//
// Colours are 0xRRGGBB: kOverlayYellow and kOverlayInvalid for the lines,
// black outlines, a black caption on white.
inline constexpr uint32_t kOverlayYellow = 0xFFFF00;
inline constexpr uint32_t kOverlayInvalid = 0xFF7070;
inline constexpr uint32_t kOverlayBlack = 0x000000;
inline constexpr uint32_t kOverlayWhite = 0xFFFFFF;

// Where overlay pixels go: an image of the imaging layer, or a caller's
// buffer of 32-bit pixels (blue, green, red, 0; top row first) of the given
// size, its rows bufferStride pixels apart (bufferWidth when 0); opaque
// buffers get 255 in the fourth byte, as the display's format has it.
// Pixels outside the target are not written, so a target may be smaller
// than the rectangle that places the lines (one cell of a layout).
struct SOverlayTarget {
    ImagingImage* image = nullptr;
    uint32_t* buffer = nullptr;
    int bufferWidth = 0;
    int bufferHeight = 0;
    int bufferStride = 0;
    bool opaque = false;

    bool SetPixel(int x, int y, uint32_t colour) const;
    // Row y of a caller's buffer, for writing bufferWidth pixels at once;
    // null for an image or a row outside the buffer.
    uint32_t* BufferRow(int y) const;
    // The fourth byte a buffer's pixels get.
    uint32_t Alpha() const { return opaque ? 0xFF000000u : 0u; }
};

// Copies the mask at (left, top) as outlined text: a pixel with a glyph
// pixel in the 4 x 4 block from (x - 2, y - 2) to (x + 1, y + 1) of the mask
// becomes the colour when it is a glyph pixel itself, else black; every
// other pixel is left as it is.
void ApplyOutlinedMask(const CTextMask& mask, const SOverlayTarget& target, int left, int top, uint32_t colour);

// One line of text in the proportional face, as high as 95 % of the
// rectangle, centred across it, outlined in black. false when it could not
// be drawn.
bool DrawOutlinedText(const SOverlayTarget& target, const SEdges& textRect, const std::string& text, uint32_t colour);

// The two GPS lines: the position, then the speed (and the heading from a
// speed of 2 on). Degree signs are the byte 176.
std::vector<std::string> GPSLineTexts(const SGPSData& gps);
// The speed measurement's line, e.g. " 63 km/h (60 km/h) @ 152.3 m".
std::string SpeedLineText(const SSpeedData& speed);

// The GPS lines near the bottom left of the rectangle (the fitted picture),
// above the band and the top rows; nothing without a GPS record. false when
// drawing failed.
bool DrawGPSLines(const CExtraData& extra, const SOverlayTarget& target, const SEdges& rect, int band, int topRows);
// The speed line and the "+" mark near the middle; nothing without a speed
// record.
bool DrawSpeedLine(const CExtraData& extra, const SOverlayTarget& target, const SEdges& rect, int band, int topRows);

// The caption's mask for a band of width x bandRows: the caption cut after
// lineCount lines; the part before the byte 0x01 centred in the proportional
// face, the part from two bytes after it left-aligned in the fixed face one
// line lower. The font height is 95 % of the band divided by the line count
// (10 for a line count below 1), smaller where a part's letters would
// leave the band (FittedTextFont): a caption longer than the band is wide
// is drawn whole, in smaller letters. The faces may be given (the tests
// give each face a machine may put in the proportional face's place).
CTextMask CaptionMask(const std::string& caption, int width, int bandRows, int lineCount);
CTextMask CaptionMask(const std::string& caption, int width, int bandRows, int lineCount, const QFont& face,
                      const QFont& fixedFace);

// The rows of the caption band at the bottom of a target of width x height
// pixels: band height x width / 720 of them, at most the height.
int CaptionBandRows(int width, int height, int bandHeight);

// Draws the image's caption into the target's bottom rows, black on white:
// CaptionBandRows of them. false when it could not be drawn.
bool DrawCaption(const CDib& image, ImagingImage& target, int bandHeight, int lineCount);
// The same into a target of width x height pixels; with masks, the
// caption's mask is taken from those kept.
bool DrawCaption(const CDib& image, const SOverlayTarget& target, int width, int height, int bandHeight, int lineCount,
                 CCaptionMasks* masks = nullptr);

// Draws the text (a blank when empty) centred in black on white over the
// whole 24-bit strip, the mask's top row into the strip's first stored row,
// its lines 95 % of the strip high or smaller where its letters would leave
// the strip. false for a strip without pixels or a failed drawing.
bool RenderTextStrip(CDib& strip, const std::string& text);
bool RenderTextStrip(CDib& strip, const std::string& text, const QFont& face);
