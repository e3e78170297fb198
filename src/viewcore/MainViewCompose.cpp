// The composition of the field images into the main view's picture.
#include "viewcore/MainViewCore.h"

#include "viewcore/ImageOverlays.h"

#include <cstring>

namespace {

constexpr int kSingleCamera = 33102;

bool HasPixels(const CDib& dib)
{
    return dib.Image() != nullptr || dib.Bits() != nullptr;
}

// Stored row s of the image, counted from the bottom as in a bitmap, as
// width x 3 bytes; null for an image of another depth or a row it lacks.
const uint8_t* StoredRow(const CDib& dib, int s)
{
    const int height = dib.Height();
    if (s < 0 || s >= height)
        return nullptr;
    if (const ImagingImage* image = dib.Image())
        return image->PixelBuffer() + size_t(height - 1 - s) * size_t(image->BytesPerLine());
    const BITMAPINFOHEADER* info = dib.Info();
    if (!info || info->biBitCount != 24 || !dib.Bits())
        return nullptr;
    return dib.Bits() + size_t(s) * CDib::RowBytes(dib.Width(), 24);
}

// Writes a row into the work image at row w counted from the bottom.
void PutRow(ImagingImage& work, int w, const uint8_t* row)
{
    if (!row || w < 0 || w >= work.Height())
        return;
    std::memcpy(work.PixelBuffer() + size_t(work.Height() - 1 - w) * size_t(work.BytesPerLine()), row,
                size_t(work.Width()) * 3);
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

} // namespace

// Rows are counted from the bottom, as in the bitmaps: the caption band lies
// under the picture (the work image's first rows) unless the picture is
// flipped, and each image leaves out its first TopRows stored rows.
void CMainViewCore::FillWorkImage(ImagingImage& work, CDib& first, CDib& second, const SCompositionGeometry& g,
                                  bool flip)
{
    const int height = first.Height();
    const int top = first.TopRows;
    if (g.interlaced && !first.Image()) {
        const CDib& upper = first.FirstField ? first : second;
        const CDib& lower = first.FirstField ? second : first;
        const int start = flip ? 0 : 2 * g.bandRows;
        for (int s = top; s < height; ++s) {
            PutRow(work, start + 2 * (s - top), StoredRow(lower, s));
            PutRow(work, start + 2 * (s - top) + 1, StoredRow(upper, s));
        }
    } else {
        const int start = flip ? 0 : g.bandRows;
        for (int s = top; s < height; ++s)
            PutRow(work, start + s - top, StoredRow(first, s));
    }
}

SCompositionResult CMainViewCore::ComposeImage(CDib& first, CDib& second, bool haveWindow)
{
    SCompositionResult result;
    m_evImageTaken.Set();
    if (!haveWindow || !HasPixels(first) || !m_bImageAreaValid)
        return result;

    const int mode = m_nViewMode.load();
    const bool single = mode == kSingleCamera;
    SCompositionInput in;
    in.imageWidth = first.Width();
    in.imageHeight = first.Height();
    in.topRows = first.TopRows;
    in.twoFields = HasPixels(second) && second.Width() == first.Width() && second.Height() == first.Height();
    in.interlaceSetting = m_frame.Interlace();
    in.viewMode = mode;
    in.captionLines = first.CountCaptionLines();
    in.fieldImage = m_bFieldImage.load();
    in.area = m_rcImageArea;
    in.haveWindow = haveWindow;
    in.showTextLines = first.ShowTextLines;
    in.minimumTextWindowWidth = m_frame.MinimumTextWindowWidth();
    in.transmitLevel = m_nTransmitLevel.load();
    in.cell = m_nCell.load();
    const SCompositionGeometry g = ComputeComposition(in);
    // An area without a size (a minimised window) waits for one.
    if (!g.valid)
        return result;
    result.geometry = g;

    // A new window, a changed layout or a picture of another size starts the
    // composite afresh (black) and places the windows again.
    const bool relayout = m_bNewWindow || m_bLayoutChanged.load() || !m_hImage ||
                          m_hImage->Width() != g.picture.Width() || m_hImage->Height() != g.picture.Height();
    if (relayout) {
        result.placeWindows = true;
        m_hImage = ImagingImage::Create(g.picture.Width(), g.picture.Height());
    }
    result.showTextPanel = first.ShowTextLines;
    m_timeLastImage = first.Time;

    const bool flip = m_frame.FlipVideo();
    ImageHandle exportCopy;
    if (ImageHandle work = ImagingImage::Create(g.workWidth, g.workHeight)) {
        FillWorkImage(*work, first, second, g, flip);
        OnWorkImageFilled(first, in.twoFields ? &second : nullptr, *work);
        if (flip)
            work->FlipVertical();
        if (m_bScale && !first.Blank)
            exportCopy = work->Duplicate();
        if (work->Resize(g.cellWidth, g.cellHeight)) {
            if (ImageHandle panel = m_extraData.DrawTelemetry(g.telemetryWidth, g.telemetryHeight,
                                                              m_telemetryFile.get(), &first.Time))
                work->CopyFrom(*panel, 0, g.telemetryTop);
            const SOverlayTarget target{work.get()};
            DrawGPSLines(m_extraData, target, g.picture, g.overlayBand, first.TopRows);
            DrawSpeedLine(m_extraData, target, g.picture, g.overlayBand, first.TopRows);
            if (!first.Caption.empty()) {
                m_strLastCaption = first.Caption;
                if (g.overlayBand > 0)
                    DrawCaption(first, *work, g.overlayBand, single ? in.captionLines : 1);
            }
            // Only a cell of the layout is placed; the composite clips it.
            const bool cellOfLayout = single || (in.cell >= 0 && in.cell < g.paneCount);
            if (m_hImage && cellOfLayout)
                m_hImage->CopyFrom(*work, single ? 0 : g.cellX, single ? 0 : g.cellY);
        }
    }
    // Also when the new composite could not be made: the window then shows
    // nothing rather than the composite just freed.
    result.attachImage = relayout;

    if (first.ShowTextLines) {
        result.hasText = true;
        result.text = JoinLines(first.TextLines);
    }
    if (exportCopy)
        OnUnattendedCopy(first, std::move(exportCopy));

    m_bLayoutChanged.store(false);
    m_bNewWindow = false;
    m_bImageShown = true;
    result.composed = true;
    result.firstImage = m_bFirstImage.exchange(false);
    return result;
}
