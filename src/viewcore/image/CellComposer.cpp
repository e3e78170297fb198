#include "viewcore/image/CellComposer.h"

#include "viewcore/image/Dib.h"
#include "viewcore/image/ExtraData.h"
#include "viewcore/image/ImageOverlays.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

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

} // namespace

// Rows are counted from the bottom, as in the bitmaps: the caption band lies
// under the picture (the work image's first rows) unless the picture is
// flipped, and each image leaves out its first TopRows stored rows.
ImagingImage* CCellComposer::FillWorkImage(const CDib& first, const CDib& second, const SCompositionGeometry& g,
                                           bool flip)
{
    if (!m_work || m_work->Width() != g.workWidth || m_work->Height() != g.workHeight)
        m_work = ImagingImage::Create(g.workWidth, g.workHeight);
    ImagingImage* work = m_work.get();
    if (!work)
        return nullptr;
    WorkRows(first, second, g, flip, false);
    const size_t rowBytes = size_t(work->Width()) * 3;
    for (int y = 0; y < work->Height() && y < g.workHeight; ++y) {
        uint8_t* target = work->PixelBuffer() + size_t(y) * size_t(work->BytesPerLine());
        if (const uint8_t* row = m_workRows[size_t(y)])
            std::memcpy(target, row, rowBytes);
        else
            std::memset(target, 0, rowBytes); // the work image is kept: black again
    }
    return work;
}

// The rows of the work image, top row first, without making it: null where
// it stays black; in the flipped order when flipRows is set.
void CCellComposer::WorkRows(const CDib& first, const CDib& second, const SCompositionGeometry& g, bool flip,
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

QRect CCellComposer::PlaceCell(const CDib& first, const CDib& second, const SCompositionGeometry& g, int cell,
                               bool single, bool flip, const ImagingImage* work, ImagingImage& composite,
                               const CExtraData& extra, std::ostream* telemetryFile, int captionLines)
{
    const QRect placed = PrepareCell(first, second, g, cell, single, flip, work,
                                     QSize(composite.Width(), composite.Height()), extra, telemetryFile, captionLines);
    if (placed.isEmpty())
        return QRect();
    const int stride = composite.BytesPerLine() / 4;
    auto* pixels =
        reinterpret_cast<uint32_t*>(composite.PixelBuffer()) + size_t(placed.y()) * size_t(stride) + size_t(placed.x());
    return DrawPrepared(pixels, stride) ? placed : QRect();
}

QRect CCellComposer::PrepareCell(const CDib& first, const CDib& second, const SCompositionGeometry& g, int cell,
                                 bool single, bool flip, const ImagingImage* work, QSize composite,
                                 const CExtraData& extra, std::ostream* telemetryFile, int captionLines)
{
    m_prepared = SPrepared{};
    if (work) {
        m_workRows.resize(size_t(g.workHeight));
        for (int y = 0; y < g.workHeight; ++y)
            m_workRows[size_t(y)] = work->PixelBuffer() + size_t(y) * size_t(work->BytesPerLine());
    } else {
        WorkRows(first, second, g, flip, flip);
    }

    // Only a cell of the layout is placed; the composite clips it.
    const bool cellOfLayout = single || (cell >= 0 && cell < g.paneCount);
    const int cellX = single ? 0 : g.cellX;
    const int cellY = single ? 0 : g.cellY;
    if (!cellOfLayout || cellX >= composite.width() || cellY >= composite.height())
        return QRect();
    SPrepared& p = m_prepared;
    p.first = &first;
    p.extra = &extra;
    p.g = g;
    p.captionLines = captionLines;
    p.clipWidth = std::min(g.cellWidth, composite.width() - cellX);
    p.clipHeight = std::min(g.cellHeight, composite.height() - cellY);
    // The caption, drawn last, covers its band's rows whole: those are not
    // scaled where its mask can be drawn.
    p.captioned = !first.Caption.empty() && g.overlayBand > 0;
    const int bandRows = p.captioned ? CaptionBandRows(g.cellWidth, g.cellHeight, g.overlayBand) : 0;
    p.scaledRows = bandRows > 0 && m_captions.Get(first.Caption, g.cellWidth, bandRows, captionLines).IsValid()
                       ? std::min(p.clipHeight, g.cellHeight - bandRows)
                       : p.clipHeight;
    // The panel is drawn (and its rows written to the telemetry file) once
    // a composition, however often the cell is drawn from it.
    p.panel = extra.DrawTelemetry(g.telemetryWidth, g.telemetryHeight, telemetryFile, &first.Time);
    p.valid = true;
    return QRect(cellX, cellY, p.clipWidth, p.clipHeight);
}

bool CCellComposer::DrawPrepared(uint32_t* pixels, int stride, uint32_t* copy, int copyStride)
{
    // Drawn once: what was prepared reads pictures that change after it.
    const SPrepared p = std::exchange(m_prepared, SPrepared{});
    if (!p.valid || !pixels)
        return false;
    const SCompositionGeometry& g = p.g;
    if (!m_scaler.Scale(m_workRows.data(), g.workWidth, g.workHeight, pixels, stride, g.cellWidth, g.cellHeight,
                        p.clipWidth, p.scaledRows, 3, copy, copyStride))
        return false;
    // The overlays cover few rows: drawn into each, over the same pixels.
    DrawOverlays(p, pixels, stride);
    if (copy)
        DrawOverlays(p, copy, copyStride);
    return true;
}

void CCellComposer::DrawOverlays(const SPrepared& p, uint32_t* pixels, int stride)
{
    const SCompositionGeometry& g = p.g;
    const SOverlayTarget target{nullptr, pixels, p.clipWidth, p.clipHeight, stride, true};
    if (const ImagingImage* panel = p.panel.get())
        for (int y = 0; y < panel->Height(); ++y) {
            const uint8_t* row = panel->PixelBuffer() + size_t(y) * size_t(panel->BytesPerLine());
            if (uint32_t* out = target.BufferRow(g.telemetryTop + y))
                for (int x = 0, columns = std::min(panel->Width(), p.clipWidth); x < columns; ++x, row += 3)
                    out[x] = 0xFF000000u | uint32_t(row[0]) | uint32_t(row[1]) << 8 | uint32_t(row[2]) << 16;
        }
    DrawGPSLines(*p.extra, target, g.picture, g.overlayBand, p.first->TopRows);
    DrawSpeedLine(*p.extra, target, g.picture, g.overlayBand, p.first->TopRows);
    if (p.captioned)
        DrawCaption(*p.first, target, g.cellWidth, g.cellHeight, g.overlayBand, p.captionLines, &m_captions);
}
