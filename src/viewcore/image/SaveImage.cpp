/*
 * Builds the picture that is saved from one or two fields or an attached image. ComposeSaveImage
 * copies the rows through BitmapRow and PutRow, which both count from the bottom, leaving a band
 * for the caption. It then brings the image to its final height and orientation, and only after
 * that draws telemetry, GPS, speed and caption, so that these are neither stretched nor turned
 * over.
 */
#include "viewcore/image/SaveImage.h"

#include "viewcore/image/CompositionGeometry.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/ExtraData.h"
#include "viewcore/image/ImageOverlays.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCaptionBand = 30;

// Stored row s of a 24-bit bitmap or an attached image, counted from the
// bottom; null when the image lacks it.
const uint8_t* BitmapRow(const CDib& dib, int s)
{
    if (s < 0 || s >= dib.Height())
        return nullptr;
    // An attached image is stored from the top down, so the count is reversed: with 288 rows, row
    // 0 is buffer row 287.
    if (const ImagingImage* image = dib.Image())
        return image->PixelBuffer() + size_t(dib.Height() - 1 - s) * size_t(image->BytesPerLine());
    const BITMAPINFOHEADER* info = dib.Info();
    if (!info || info->biBitCount != 24 || !dib.Bits())
        return nullptr;
    return dib.Bits() + size_t(s) * CDib::RowBytes(dib.Width(), 24);
}

// Writes row w (counted from the bottom) of the image.
void PutRow(ImagingImage& image, int w, const uint8_t* row)
{
    if (!row || w < 0 || w >= image.Height())
        return;
    std::memcpy(image.PixelBuffer() + size_t(image.Height() - 1 - w) * size_t(image.BytesPerLine()), row,
                size_t(image.Width()) * 3);
}

} // namespace

ImageHandle ComposeSaveImage(const CDib& first, const CDib& second, const CExtraData& extra,
                             const SSaveImageOptions& options)
{
    if (!first.HasPixels())
        return nullptr;
    const bool attached = first.Image() != nullptr;
    const bool twoFields = !attached && second.HasPixels() && second.Width() == first.Width() &&
                           second.Height() == first.Height() && options.interlace;
    const int top = attached ? 0 : std::clamp(first.TopRows, 0, first.Height());

    // The band is halved for a field because the height is doubled later. Two caption lines in
    // single mode give 60, halved to 30; with 288 rows the height is 318, and doubling makes it
    // 636 with a band of 60.
    int band = first.Caption.empty() ? 0 : kCaptionBand * (options.single ? std::max(1, first.CountCaptionLines()) : 1);
    if (options.fieldImage)
        band /= 2;
    const int width = first.Width();
    const int rows = first.Height() - top;
    int height = rows + band;
    if (twoFields) {
        height *= 2;
        band *= 2;
    }
    ImageHandle image = ImagingImage::Create(width, height);
    if (!image)
        return nullptr;

    if (twoFields) {
        const CDib& upper = first.FirstField ? first : second;
        const CDib& lower = first.FirstField ? second : first;
        // With flip the picture starts at the bottom and the band is left at the top; FlipVertical
        // then brings the band to the bottom, where it lies without flip too.
        const int start = options.flip ? 0 : band;
        for (int s = top; s < first.Height(); ++s) {
            // The fields interleave with the upper one on the higher line: with a band of 60, the
            // first rows go to 60 (lower) and 61 (upper).
            PutRow(*image, start + 2 * (s - top), BitmapRow(lower, s));
            PutRow(*image, start + 2 * (s - top) + 1, BitmapRow(upper, s));
        }
    } else {
        const int start = options.flip ? 0 : band;
        for (int s = top; s < first.Height(); ++s)
            PutRow(*image, start + s - top, BitmapRow(first, s));
        // A single wavelet field is stretched to frame height.
        if (!attached) {
            height *= 2;
            band *= 2;
            if (!image->Resize(width, height))
                return nullptr;
        }
    }
    if (options.flip)
        image->FlipVertical();

    // The panel stands directly above the caption band, or at the top edge when it is taller than
    // the space there.
    if (ImageHandle panel = extra.DrawTelemetry(2 * width / 5, 2 * rows / 3, nullptr, nullptr))
        image->CopyFrom(*panel, 0, std::max(0, height - band - panel->Height()));
    const SEdges rect{0, 0, width, height};
    const SOverlayTarget target{image.get()};
    DrawGPSLines(extra, target, rect, band, 0);
    DrawSpeedLine(extra, target, rect, band, 0);
    if (band > 0)
        DrawCaption(first, *image, band, options.single ? first.CountCaptionLines() : 1);
    return image;
}
