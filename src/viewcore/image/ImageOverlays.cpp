/*
 * Turns caption, GPS, speed and strip texts into pixels of a picture. Each text is first rendered
 * into a CTextMask, and the mask is then coloured. The GPS and speed lines go through
 * DrawOutlinedText and ApplyOutlinedMask, which leave the picture visible around the letters,
 * while the caption band and the text strip overwrite every pixel they cover. SOverlayTarget lets
 * the same drawing code write to an ImagingImage or to a 32-bit buffer, the image winning when
 * both are set. The functions keep no state between calls; a caller may pass a CCaptionMasks that
 * supplies the caption's mask.
 */
#include "viewcore/image/ImageOverlays.h"

#include "framework/TextCodec.h"
#include "viewcore/image/CaptionMasks.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/image/TextMask.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kDegree = static_cast<char>(176);
constexpr char kCaptionSplit = '\x01';
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignTop;
constexpr int kLeft = Qt::AlignLeft | Qt::AlignTop;

// 95 % of a height, up to whole: the font height of a line that fills it.
int FontHeightFor(double height)
{
    // Adding 0.9999 before the cut to int rounds up: a height of 24 gives 22.8, then 23.7999, so
    // 23. A height of 20 gives 19 and stays 19.
    return static_cast<int>(height * 0.95 + 0.9999);
}

std::string Format(const char* format, auto... values)
{
    char text[256];
    const int length = std::snprintf(text, sizeof text, format, values...);
    // snprintf returns the length the whole text would have had, which may exceed the buffer, so
    // it is limited to the 255 characters really stored. A negative result is a formatting error
    // and gives an empty text.
    return length < 0 ? std::string() : std::string(text, std::min<size_t>(size_t(length), sizeof text - 1));
}

// The rectangle of a text line: x from 0, rows y to y + h, width w.
SEdges LineRect(int y, int width, int height)
{
    return SEdges{0, y, width, y + height};
}

// GCC's and clang's vector types: eight mask bytes widened to eight pixels.
typedef int8_t I8x8 __attribute__((vector_size(8)));
typedef int32_t I32x8 __attribute__((vector_size(32)));

// A row of the caption band: white where the mask's byte is 128 or more,
// else black. Eight pixels at a time, each byte's top bit spread over its
// pixel's word, as the band is drawn into every live picture.
void FillBandRow(const uint8_t* glyphs, uint32_t* row, int columns, uint32_t black, uint32_t white)
{
    const I32x8 blacks = I32x8{} + int32_t(black);
    // The bits in which black and white differ: XORing them into black gives white, so one mask
    // per pixel selects the colour without a branch.
    const I32x8 flip = I32x8{} + int32_t(black ^ white);
    int x = 0;
    for (; x + 8 <= columns; x += 8) {
        I8x8 bytes;
        // Copying through memcpy puts no alignment demand on the mask row or the pixel row.
        std::memcpy(&bytes, glyphs + x, sizeof bytes);
        // The bytes are signed, so the widened word carries the byte's top bit as its sign, and
        // the shift by 31 spreads it. Byte 200 is -56 and becomes all ones, giving white; byte 100
        // becomes 0 and leaves black.
        const I32x8 pixels = blacks ^ (flip & (__builtin_convertvector(bytes, I32x8) >> 31));
        std::memcpy(row + x, &pixels, sizeof pixels);
    }
    // The last 0 to 7 pixels, when the width is no multiple of 8, with the same threshold of 128.
    for (; x < columns; ++x)
        row[x] = glyphs[x] < 128 ? black : white;
}

} // namespace

bool SOverlayTarget::SetPixel(int x, int y, uint32_t colour) const
{
    if (image)
        return image->SetPixel(x, y, colour);
    if (!buffer || x < 0 || y < 0 || x >= bufferWidth || y >= bufferHeight)
        return false;
    // The caller's top byte is dropped and replaced according to opaque, so colours can be passed
    // as plain 0xRRGGBB.
    buffer[size_t(y) * size_t(bufferStride > 0 ? bufferStride : bufferWidth) + size_t(x)] =
        (colour & 0xFFFFFFu) | (opaque ? 0xFF000000u : 0u);
    return true;
}

uint32_t* SOverlayTarget::BufferRow(int y) const
{
    // A null result sends DrawCaption to SetPixel, which handles images and rejects rows outside
    // the buffer.
    if (!buffer || image || y < 0 || y >= bufferHeight)
        return nullptr;
    return buffer + size_t(y) * size_t(bufferStride > 0 ? bufferStride : bufferWidth);
}

void ApplyOutlinedMask(const CTextMask& mask, const SOverlayTarget& target, int left, int top, uint32_t colour)
{
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) {
            // Seen from a glyph pixel, the black edge reaches one pixel left and up and two pixels
            // right and down: one at (10, 10) marks 9 to 12 both ways. The search stops at the
            // first hit. It asks IsGlyph for positions up to two pixels outside the mask, and the
            // outline itself ends at the mask's edge.
            bool near = false;
            for (int dy = -2; dy <= 1 && !near; ++dy)
                for (int dx = -2; dx <= 1 && !near; ++dx)
                    near = mask.IsGlyph(x + dx, y + dy);
            if (near)
                target.SetPixel(left + x, top + y, mask.IsGlyph(x, y) ? colour : kOverlayBlack);
        }
}

bool DrawOutlinedText(const SOverlayTarget& target, const SEdges& textRect, const std::string& text, uint32_t colour)
{
    // The mask has its own origin at (0, 0); the rectangle's position is added when the mask is
    // copied. Until then nothing has reached the target, so a failure leaves the picture
    // unchanged.
    CTextMask mask(textRect.Width(), textRect.Height());
    if (!mask.IsValid())
        return false;
    const QFont font = TextFont(kProportionalFace, FontHeightFor(textRect.Height()));
    if (!mask.Draw(QRect(0, 0, mask.Width(), mask.Height()), font, kCentred, FromCore(text)))
        return false;
    ApplyOutlinedMask(mask, target, textRect.left, textRect.top, colour);
    return true;
}

std::vector<std::string> GPSLineTexts(const SGPSData& gps)
{
    std::vector<std::string> lines;
    // The fraction is padded to four digits because it stands behind the decimal point: 5 must
    // read .0005, not .5.
    lines.push_back(Format("%d%c%d.%04d%c   %d%c%d.%04d%c", gps.LatDegrees, kDegree, gps.LatMinutes, gps.LatFraction,
                           gps.North ? 'N' : 'S', gps.LonDegrees, kDegree, gps.LonMinutes, gps.LonFraction,
                           gps.East ? 'E' : 'W'));
    // Both branches add a second line, and DrawGPSLines relies on that when it takes lines[1]
    // without a check.
    if (gps.Speed >= 2)
        lines.push_back(Format("Speed %3d   Heading %3d", gps.Speed, gps.Heading));
    else
        lines.push_back(Format("Speed %3d", gps.Speed));
    return lines;
}

std::string SpeedLineText(const SSpeedData& speed)
{
    // Metric selects just the unit words; the numbers are printed as they are stored, so they must
    // already be in those units.
    const char* speedUnit = speed.Metric ? "km/h" : "mph";
    const char* distanceUnit = speed.Metric ? "m" : "ft";
    return Format("%3d %s (%d %s) @ %.1lf %s", speed.Speed, speedUnit, speed.SecondSpeed, speedUnit, speed.Distance,
                  distanceUnit);
}

bool DrawGPSLines(const CExtraData& extra, const SOverlayTarget& target, const SEdges& rect, int band, int topRows)
{
    SGPSData gps;
    if (!extra.GetGPSData(gps))
        return true;
    const uint32_t colour = gps.Valid ? kOverlayYellow : kOverlayInvalid;
    // A line is a thirtieth of the height, and the width is half, rounded down to an even number
    // because the division comes first: 1920 gives 960, 722 gives 360.
    const int h = rect.Height() / 30;
    const int width = rect.Width() / 4 * 2;
    const std::vector<std::string> lines = GPSLineTexts(gps);
    // With a height of 1080 and no band or top rows, h is 36 and the lines start at rows 1008 and
    // 1044.
    const int first = rect.Height() - 2 * h - band - topRows;
    const int second = rect.Height() - h - band - topRows;
    // Each result is kept on its own, so the second line is still drawn when the first one fails.
    const bool a = DrawOutlinedText(target, LineRect(first, width, h), lines[0], colour);
    const bool b = DrawOutlinedText(target, LineRect(second, width, h), lines[1], colour);
    return a && b;
}

bool DrawSpeedLine(const CExtraData& extra, const SOverlayTarget& target, const SEdges& rect, int band, int topRows)
{
    SSpeedData speed;
    if (!extra.GetSpeedData(speed))
        return true;
    const int h = rect.Height() / 30;
    const int width = rect.Width() / 4 * 2;
    const int y = rect.Height() - 2 * h - band - topRows;
    const bool line = DrawOutlinedText(target, LineRect(y, width, h), SpeedLineText(speed), kOverlayYellow);
    // One and a half bands above the middle: a height of 1080 and a band of 40 give 540 - 20 - 40
    // = 480. The mark is centred over the full width, unlike the line above.
    const int markTop = rect.Height() / 2 - band / 2 - band;
    const bool mark = DrawOutlinedText(target, LineRect(markTop, rect.Width(), h), "+", kOverlayYellow);
    return line && mark;
}

CTextMask CaptionMask(const std::string& caption, int width, int bandRows, int lineCount)
{
    return CaptionMask(caption, width, bandRows, lineCount, QFont(QString::fromLatin1(kProportionalFace)),
                       QFont(QString::fromLatin1(kFixedFace)));
}

CTextMask CaptionMask(const std::string& caption, int width, int bandRows, int lineCount, const QFont& face,
                      const QFont& fixedFace)
{
    CTextMask mask(width, bandRows);
    // An invalid mask goes back as it is; DrawCaption tests for it.
    if (!mask.IsValid())
        return mask;
    const int fontHeight = lineCount >= 1 ? FontHeightFor(double(bandRows) / lineCount) : 10;

    // The caption's first lineCount lines.
    std::string text = caption;
    // After the loop, cut is the position of the newline that ends line lineCount, or npos when
    // the caption has fewer. For "a\nb\nc" and two lines it ends at 3, leaving "a\nb". With a
    // lineCount below 1 the loop does not run and the whole caption stays.
    size_t cut = std::string::npos;
    size_t from = 0;
    for (int line = 0; line < lineCount; ++line) {
        cut = text.find('\n', from);
        if (cut == std::string::npos)
            break;
        from = cut + 1;
    }
    if (cut != std::string::npos)
        text.resize(cut);

    // Each part as large as its line allows and as its room's width lets
    // its letters stay whole.
    std::string first = text;
    if (const size_t split = text.find(kCaptionSplit); split != std::string::npos) {
        first = text.substr(0, split);
        // The byte after the split byte is skipped too. The size test matters when the split byte
        // is the last one, since substr throws for a start beyond the end.
        const QString second = FromCore(split + 2 <= text.size() ? text.substr(split + 2) : std::string());
        const QRect room(0, fontHeight, width, bandRows - fontHeight);
        mask.Draw(room, FittedTextFont(fixedFace, fontHeight, room.size(), kLeft, second), kLeft, second);
    }
    const QString shown = FromCore(first);
    const QRect room(0, 0, width, bandRows);
    mask.Draw(room, FittedTextFont(face, fontHeight, room.size(), kCentred, shown), kCentred, shown);
    return mask;
}

int CaptionBandRows(int width, int height, int bandHeight)
{
    // The band height is meant for a width of 720, so 40 becomes 80 rows at 1440. Multiplying
    // first keeps the fraction until the end: 40 at a width of 1000 gives 55.
    return std::min(height, bandHeight * width / 720);
}

bool DrawCaption(const CDib& image, ImagingImage& target, int bandHeight, int lineCount)
{
    return DrawCaption(image, SOverlayTarget{&target}, target.Width(), target.Height(), bandHeight, lineCount);
}

bool DrawCaption(const CDib& image, const SOverlayTarget& target, int width, int height, int bandHeight, int lineCount,
                 CCaptionMasks* masks)
{
    const int bandRows = CaptionBandRows(width, height, bandHeight);
    if (bandRows <= 0)
        return false;
    const CTextMask mask = masks ? masks->Get(image.Caption, width, bandRows, lineCount)
                                 : CaptionMask(image.Caption, width, bandRows, lineCount);
    if (!mask.IsValid())
        return false;
    const int top = height - bandRows;
    for (int y = 0; y < bandRows; ++y) {
        const uint8_t* glyphs = mask.Row(y);
        // A row of the composite's buffer is written straight; an image
        // pixel by pixel in its own format.
        if (uint32_t* row = target.BufferRow(top + y)) {
            // The mask is width bytes wide but the buffer may be narrower, so the smaller count
            // bounds both. FillBandRow stores its words unchanged, so the fourth byte has to be
            // added here, whereas SetPixel adds it itself.
            FillBandRow(glyphs, row, std::min(width, target.bufferWidth), kOverlayBlack | target.Alpha(),
                        kOverlayWhite | target.Alpha());
        } else {
            for (int x = 0; x < width; ++x)
                target.SetPixel(x, top + y, glyphs[x] < 128 ? kOverlayBlack : kOverlayWhite);
        }
    }
    return true;
}

bool RenderTextStrip(CDib& strip, const std::string& text)
{
    return RenderTextStrip(strip, text, QFont(QString::fromLatin1(kProportionalFace)));
}

bool RenderTextStrip(CDib& strip, const std::string& text, const QFont& face)
{
    const BITMAPINFOHEADER* info = strip.Info();
    uint8_t* bits = strip.Bits();
    const int width = strip.Width();
    const int height = strip.Height();
    if (!info || !bits || info->biBitCount != 24 || width <= 0 || height <= 0)
        return false;
    CTextMask mask(width, height);
    const QString shown = FromCore(text.empty() ? std::string(" ") : text);
    const QFont font = FittedTextFont(face, FontHeightFor(height), QSize(width, height), kCentred, shown);
    if (!mask.Draw(QRect(0, 0, width, height), font, kCentred, shown))
        return false;
    // Bitmap rows are padded to a multiple of four bytes, so a row of 5 pixels takes 16 bytes
    // rather than 15, and rows cannot be stepped by width * 3.
    const size_t rowBytes = CDib::RowBytes(width, 24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bits + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const uint8_t value = mask.IsGlyph(x, y) ? 0 : 255;
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = value;
        }
    }
    return true;
}
