// The composition of the field images into the main view's picture.
#include "viewcore/workers/MainViewCore.h"

#include "viewcore/image/ImageOverlays.h"

#include <algorithm>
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
    WorkRows(first, second, g, flip, false);
    const size_t rowBytes = size_t(work.Width()) * 3;
    for (int y = 0; y < work.Height() && y < g.workHeight; ++y) {
        uint8_t* target = work.PixelBuffer() + size_t(y) * size_t(work.BytesPerLine());
        if (const uint8_t* row = m_workRows[size_t(y)])
            std::memcpy(target, row, rowBytes);
        else
            std::memset(target, 0, rowBytes); // the work image is kept: black again
    }
}

// The rows of the work image, top row first, without making it: null where
// it stays black; in the flipped order when flipRows is set.
void CMainViewCore::WorkRows(const CDib& first, const CDib& second, const SCompositionGeometry& g, bool flip,
                             bool flipRows)
{
    m_workRows.assign(size_t(g.workHeight), nullptr);
    // Work row w counted from the bottom is entry workHeight - 1 - w, or w
    // itself once the picture is flipped.
    auto put = [&](int w, const uint8_t* row) {
        if (row && w >= 0 && w < g.workHeight)
            m_workRows[size_t(flipRows ? w : g.workHeight - 1 - w)] = row;
    };
    const int height = first.Height();
    const int top = first.TopRows;
    if (g.interlaced && !first.Image()) {
        const CDib& upper = first.FirstField ? first : second;
        const CDib& lower = first.FirstField ? second : first;
        const int start = flip ? 0 : 2 * g.bandRows;
        for (int s = top; s < height; ++s) {
            put(start + 2 * (s - top), StoredRow(lower, s));
            put(start + 2 * (s - top) + 1, StoredRow(upper, s));
        }
    } else {
        const int start = flip ? 0 : g.bandRows;
        for (int s = top; s < height; ++s)
            put(start + s - top, StoredRow(first, s));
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
    in.textLinesEmpty = std::all_of(first.TextLines.begin(), first.TextLines.end(),
                                    [](const std::string& line) { return line.empty(); });
    in.minimumTextWindowWidth = m_frame.MinimumTextWindowWidth();
    in.transmitLevel = m_nTransmitLevel.load();
    in.cell = m_nCell.load();
    const SCompositionGeometry g = ComputeComposition(in);
    // An area without a size (a minimised window) waits for one.
    if (!g.valid)
        return result;
    result.geometry = g;

    // A new window, a changed layout or a picture of another size starts the
    // composite afresh (black) and places the windows again. The composite
    // is kept in the display's format, so that showing it copies pixels.
    const bool relayout = m_bNewWindow || m_bLayoutChanged.load() || !m_hImage || m_hImage->BitsPerPixel() != 32 ||
                          m_hImage->Width() != g.picture.Width() || m_hImage->Height() != g.picture.Height();
    if (relayout) {
        result.placeWindows = true;
        m_hImage = ImagingImage::CreateDisplay(g.picture.Width(), g.picture.Height());
    }
    result.showTextPanel = first.ShowTextLines;
    m_timeLastImage = first.Time;

    const bool flip = m_frame.FlipVideo();
    // The work image itself is made only for those who take it: the AVI
    // export's writer and the unattended export's copy. Otherwise the cell
    // is scaled straight from the field rows.
    const bool exportCopy = m_bScale && !first.Blank;
    ImagingImage* work = nullptr;
    if (m_aviExport.Active() || exportCopy) {
        if (!m_work || m_work->Width() != g.workWidth || m_work->Height() != g.workHeight)
            m_work = ImagingImage::Create(g.workWidth, g.workHeight);
        work = m_work.get();
        if (work) {
            FillWorkImage(*work, first, second, g, flip);
            OnWorkImageFilled(first, in.twoFields ? &second : nullptr, *work);
            if (flip)
                work->FlipVertical();
        }
    }
    if (work) {
        m_workRows.resize(size_t(g.workHeight));
        for (int y = 0; y < g.workHeight; ++y)
            m_workRows[size_t(y)] = work->PixelBuffer() + size_t(y) * size_t(work->BytesPerLine());
    } else {
        WorkRows(first, second, g, flip, flip);
    }

    if (!first.Caption.empty())
        m_strLastCaption = first.Caption;
    // Only a cell of the layout is placed; the composite clips it.
    const bool cellOfLayout = single || (in.cell >= 0 && in.cell < g.paneCount);
    const int cellX = single ? 0 : g.cellX;
    const int cellY = single ? 0 : g.cellY;
    if (m_hImage && cellOfLayout && cellX < m_hImage->Width() && cellY < m_hImage->Height()) {
        const int clipWidth = std::min(g.cellWidth, m_hImage->Width() - cellX);
        const int clipHeight = std::min(g.cellHeight, m_hImage->Height() - cellY);
        const int stride = m_hImage->BytesPerLine() / 4;
        auto* cell =
            reinterpret_cast<uint32_t*>(m_hImage->PixelBuffer()) + size_t(cellY) * size_t(stride) + size_t(cellX);
        if (m_scaler.Scale(m_workRows.data(), g.workWidth, g.workHeight, cell, stride, g.cellWidth, g.cellHeight,
                           clipWidth, clipHeight)) {
            const SOverlayTarget target{nullptr, cell, clipWidth, clipHeight, stride, true};
            if (ImageHandle panel =
                    m_extraData.DrawTelemetry(g.telemetryWidth, g.telemetryHeight, m_telemetryFile.get(), &first.Time))
                for (int y = 0; y < panel->Height(); ++y) {
                    const uint8_t* row = panel->PixelBuffer() + size_t(y) * size_t(panel->BytesPerLine());
                    for (int x = 0; x < panel->Width(); ++x, row += 3)
                        target.SetPixel(x, g.telemetryTop + y,
                                        uint32_t(row[0]) | uint32_t(row[1]) << 8 | uint32_t(row[2]) << 16);
                }
            DrawGPSLines(m_extraData, target, g.picture, g.overlayBand, first.TopRows);
            DrawSpeedLine(m_extraData, target, g.picture, g.overlayBand, first.TopRows);
            if (!first.Caption.empty() && g.overlayBand > 0)
                DrawCaption(first, target, g.cellWidth, g.cellHeight, g.overlayBand, single ? in.captionLines : 1);
            result.changed = QRect(cellX, cellY, clipWidth, clipHeight);
        }
    }
    // Also when the new composite could not be made: the window then shows
    // nothing rather than the composite just freed.
    result.attachImage = relayout;

    if (first.ShowTextLines) {
        result.hasText = true;
        result.text = JoinLines(first.TextLines);
    }
    if (exportCopy && work)
        OnUnattendedCopy(first, *work);

    m_bLayoutChanged.store(false);
    m_bNewWindow = false;
    m_bImageShown = true;
    result.composed = true;
    result.firstImage = m_bFirstImage.exchange(false);
    return result;
}
