/*
 * Composes export frames as 32-bit pixels, top row first, converts such a frame to a 24-bit
 * bottom-up bitmap, and words the progress times. ComposeAVIFrame first gets both fields as 24-bit
 * rows, then writes the picture, the telemetry panel and GPS lines, and last the text strips, so
 * each step may overwrite the one before. The strips come from the caller's CAVIStripCache, or are
 * drawn into a local buffer when there is none.
 */
#include "viewcore/avi/AVIFrame.h"

#include "framework/StringTable.h"
#include "site/model/CameraCaption.h"
#include "viewcore/image/CompositionGeometry.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/DibFromBitmap.h"
#include "viewcore/image/ExtraData.h"
#include "viewcore/image/ImageOverlays.h"
#include "viewcore/image/ImagingImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A field as 24-bit rows: its own bits, or those of its attached image.
const CDib* Rows24(const CDib& field, CDib& converted)
{
    // The result points at field or at converted, so both must outlive its use.
    if (!field.Image() && field.Info() && field.Info()->biBitCount == 24 && field.Bits())
        return &field;
    return DIBFromBitmap(field, converted) ? &converted : nullptr;
}

uint32_t Pixel(const uint8_t* bgr)
{
    return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
}

// A row of width 24-bit pixels as 0x00RRGGBB: four bytes read at once where
// the row goes on past the pixel (a little-endian machine's order).
void RowTo32(const uint8_t* bgr, uint32_t* out, int width)
{
    int x = 0;
    // Stops one short of the last pixel, whose four-byte read would pass the row's pixels by one
    // byte. With width 5 the last wide read covers bytes 9 to 12 of 15.
    for (; x + 1 < width; ++x, bgr += 3) {
        uint32_t pixel;
        std::memcpy(&pixel, bgr, 4);
        out[x] = pixel & 0xFFFFFFu;
    }
    if (x < width)
        out[x] = Pixel(bgr);
}

// The strip of text, width x kAVIStripRows, as 0x00RRGGBB rows top first.
bool DrawStrip(const std::string& text, int width, std::vector<uint32_t>& pixels)
{
    CDib strip;
    if (!strip.Create(width, kAVIStripRows) || !RenderTextStrip(strip, text))
        return false;
    pixels.resize(size_t(width) * kAVIStripRows);
    const size_t rowBytes = CDib::RowBytes(width, 24);
    for (int y = 0; y < kAVIStripRows; ++y) {
        const uint8_t* row = strip.Bits() + size_t(y) * rowBytes;
        RowTo32(row, pixels.data() + size_t(y) * size_t(width), width);
    }
    return true;
}

bool Strip(CAVIStripCache* cache, const std::string& text, int stripWidth, std::vector<uint32_t>& pixels, int width,
           int left, int top)
{
    std::vector<uint32_t> drawn;
    // The cache's pointer holds only until its next call, so the strip is copied out at once
    // below.
    const std::vector<uint32_t>* strip = cache ? cache->Strip(text, stripWidth) : nullptr;
    if (!cache) {
        if (!DrawStrip(text, stripWidth, drawn))
            return false;
        strip = &drawn;
    }
    if (!strip)
        return false;
    // No clipping here: the caller keeps left + stripWidth within width and top + kAVIStripRows
    // within the frame's height.
    for (int y = 0; y < kAVIStripRows; ++y)
        std::copy_n(strip->data() + size_t(y) * size_t(stripWidth), size_t(stripWidth),
                    pixels.data() + size_t(top + y) * size_t(width) + size_t(left));
    return true;
}

std::string Printf(unsigned id, int a, int b)
{
    // The string table's text is the format and must take two ints; a result longer than 127
    // characters is cut.
    char text[128];
    std::snprintf(text, sizeof text, LoadString(id).c_str(), a, b);
    return text;
}

// "h m" from an hour on, else "m s".
std::string TimePart(unsigned hoursId, unsigned minutesId, int64_t seconds)
{
    // 3725 seconds give 1 and 2 (hours, minutes); 125 seconds give 2 and 5 (minutes, seconds).
    if (seconds >= 3600)
        return Printf(hoursId, int(seconds / 3600), int(seconds % 3600 / 60));
    return Printf(minutesId, int(seconds / 60), int(seconds % 60));
}

} // namespace

// The returned pointer is good until the next call, which may grow m_entries and move its
// elements, or redraw the very entry pointed to.
const std::vector<uint32_t>* CAVIStripCache::Strip(const std::string& text, int width)
{
    // Counted up on each call, so the smallest used marks the entry whose last use is oldest.
    ++m_clock;
    for (SEntry& entry : m_entries)
        if (entry.width == width && entry.text == text) {
            entry.used = m_clock;
            return &entry.pixels;
        }
    SEntry* slot = nullptr;
    if (m_entries.size() < kStrips) {
        slot = &m_entries.emplace_back();
    } else {
        slot = &*std::min_element(m_entries.begin(), m_entries.end(),
                                  [](const SEntry& a, const SEntry& b) { return a.used < b.used; });
    }
    if (!DrawStrip(text, width, slot->pixels)) {
        // A strip that cannot be drawn leaves no entry behind.
        slot->width = 0;
        // Drawn entries carry at least 1, so a failed slot is the first to be replaced once the
        // cache is full.
        slot->used = 0;
        slot->text.clear();
        return nullptr;
    }
    slot->text = text;
    slot->width = width;
    slot->used = m_clock;
    return &slot->pixels;
}

bool ComposeAVIFrame(const SAVIFrameInput& in, std::vector<uint32_t>& pixels, int& width, int& height)
{
    if (!in.first)
        return false;
    CDib firstRows, secondRows;
    const CDib* first = Rows24(*in.first, firstRows);
    const CDib* second = in.second ? Rows24(*in.second, secondRows) : nullptr;
    if (!first)
        return false;
    const int w = first->Width();
    const int h = std::abs(first->Height());
    // A second field of another size is dropped, and the first field's rows are then doubled.
    if (second && (second->Width() != w || std::abs(second->Height()) != h))
        second = nullptr;
    const int lines = std::clamp(in.lines, 0, 200);
    // The caption strip needs at least one column right of kAVICaptionLeft, and the picture at
    // least one stored row above the band.
    if (w <= kAVICaptionLeft || h <= kAVIStripRows)
        return false;
    width = w;
    height = 2 * h + kAVIStripRows * lines;
    // The picture: the stored rows walked from the top of the bottom-up
    // bitmap (from its first stored row with Flip Video), two frame rows
    // for each, write every pixel above the band; the last 24 rows of the
    // walk and all below them are white. A kept block of the size is not
    // filled first.
    const int band = 2 * h - 2 * kAVIStripRows;
    try {
        pixels.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // With h = 240, band is 432: 216 stored rows fill frame rows 0 to 431, and white starts at row
    // 432.
    std::fill(pixels.begin() + std::ptrdiff_t(size_t(band) * size_t(w)), pixels.end(), kWhite);
    const size_t rowBytes = CDib::RowBytes(w, 24);
    for (int y = 0; y < h - kAVIStripRows; ++y) {
        // With h = 240 the walk takes stored rows 239 down to 24, or 0 up to 215 with flip; the
        // other 24 rows are not shown.
        const int stored = in.flip ? y : h - 1 - y;
        const uint8_t* one = first->Bits() + size_t(stored) * rowBytes;
        const uint8_t* two = second ? second->Bits() + size_t(stored) * rowBytes : one;
        uint32_t* out = pixels.data() + size_t(2 * y) * size_t(w);
        RowTo32(one, out, w);
        RowTo32(two, out + w, w);
    }

    if (in.extra) {
        // Two thirds of the shown stored rows, rounded down to even: h = 242 gives 218 * 2 / 3 =
        // 145, then 144.
        const int panelHeight = ((h - kAVIStripRows) * 2 / 3) & ~1;
        if (ImageHandle panel = in.extra->DrawTelemetry(w * 2 / 5, panelHeight, nullptr, nullptr)) {
            // The panel stands on the band at the left edge; one taller than band loses its upper
            // rows.
            const int top = band - panel->Height();
            for (int y = 0; y < panel->Height(); ++y) {
                if (top + y < 0)
                    continue;
                const uint8_t* row = panel->PixelBuffer() + size_t(y) * size_t(panel->BytesPerLine());
                uint32_t* out = pixels.data() + size_t(top + y) * size_t(w);
                for (int x = 0; x < std::min(panel->Width(), w); ++x)
                    out[x] = Pixel(row + size_t(x) * 3);
            }
        }
        const SOverlayTarget target{nullptr, pixels.data(), width, height};
        DrawGPSLines(*in.extra, target, SEdges{0, 0, w, 2 * h}, kAVIStripRows, in.first->TopRows);
    }

    const std::string caption = in.altText ? CaptionTime(in.first->Time) + " " + in.altTextValue : in.first->Caption;
    // Drawn after the overlays, these two strips replace whatever those left in the band from
    // column 60 on.
    if (!Strip(in.strips, caption, w - kAVICaptionLeft, pixels, width, kAVICaptionLeft, band) ||
        !Strip(in.strips, {}, w - kAVICaptionLeft, pixels, width, kAVICaptionLeft, band + kAVIStripRows))
        return false;
    // The frame height already counts all the strips, so an image with fewer text lines still gets
    // a strip for each, holding just the indent.
    for (int i = 0; i < lines; ++i) {
        const std::string line =
            "  " + (size_t(i) < in.first->TextLines.size() ? in.first->TextLines[size_t(i)] : std::string());
        if (!Strip(in.strips, line, w, pixels, width, 0, 2 * h + kAVIStripRows * i))
            return false;
    }
    return true;
}

bool AVIFrameToDib(const std::vector<uint32_t>& pixels, int width, int height, CDib& dib)
{
    // The size check keeps the loops below inside pixels.
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) || !dib.Create(width, height))
        return false;
    const size_t rowBytes = CDib::RowBytes(width, 24);
    // The bitmap is stored bottom-up.
    for (int y = 0; y < height; ++y) {
        const uint32_t* in = pixels.data() + size_t(y) * size_t(width);
        uint8_t* out = dib.Bits() + size_t(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            // Blue goes first, the byte order Pixel reads; the top byte of the 32-bit pixel is
            // dropped.
            out[size_t(x) * 3] = uint8_t(in[x]);
            out[size_t(x) * 3 + 1] = uint8_t(in[x] >> 8);
            out[size_t(x) * 3 + 2] = uint8_t(in[x] >> 16);
        }
    }
    return true;
}

std::string AVIProgressTimes(int64_t elapsedSeconds, double baseSeconds, int baseFrames, int totalImages,
                             int imagesWritten)
{
    if (elapsedSeconds < 10)
        return {};
    // Stands as the estimate while there is no rate to reckon from.
    int64_t remaining = 20;
    // Adding 0.999 before the cut rounds up: 10 seconds for 300 frames with 100 images left is
    // 3.33, shown as 4. More images written than the total counts as none left.
    if (baseFrames > 0 && baseSeconds > 0)
        remaining = static_cast<int64_t>(baseSeconds / baseFrames * std::max(0, totalImages - imagesWritten) + 0.999);
    // The three texts are joined without separators, so any spacing must come from the string
    // table.
    return TimePart(IDS_TIME_TAKEN_HOURS, IDS_TIME_TAKEN_MINUTES, elapsedSeconds) +
           TimePart(IDS_REMAINING_HOURS, IDS_REMAINING_MINUTES, remaining) +
           TimePart(IDS_TOTAL_HOURS, IDS_TOTAL_MINUTES, elapsedSeconds + remaining);
}
