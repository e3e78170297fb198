#pragma once

#include "viewcore/image/CaptionMasks.h"
#include "viewcore/image/CellScaler.h"
#include "viewcore/image/CompositionGeometry.h"
#include "viewcore/image/ImagingImage.h"

#include <QRect>
#include <QSize>

#include <cstdint>
#include <ostream>
#include <vector>

class CDib;
class CExtraData;

// The pixel work of the main view's composition: the work image of a
// picture (both fields woven, or one field, below or above its caption
// band), and the picture scaled into its cell of the 32-bit composite with
// the telemetry panel, the GPS and speed lines and the caption drawn over
// it. The cell's scaling tables, the work image's row pointers and the work
// image itself are kept from one picture to the next, so that composing a
// live cell allocates nothing, and so are the captions' masks. One object per composing thread.
class CCellComposer {
public:
    // The work image filled from the fields (kept from the last call while
    // its size holds), not yet flipped; null when it cannot be made.
    ImagingImage* FillWorkImage(const CDib& first, const CDib& second, const SCompositionGeometry& g, bool flip);
    // Scales the picture (the work image when one was filled and flipped as
    // asked, else straight from the field rows) into the cell of the
    // composite, which clips it, and draws the overlays into the cell. The
    // part of the composite that changed; empty when nothing was placed.
    // cell: the picture's cell of the layout; single: the single-camera
    // layout, whose one cell is the whole composite.
    QRect PlaceCell(const CDib& first, const CDib& second, const SCompositionGeometry& g, int cell, bool single,
                    bool flip, const ImagingImage* work, ImagingImage& composite, const CExtraData& extra,
                    std::ostream* telemetryFile, int captionLines);
    // PlaceCell in two steps, so that the cell can be drawn where it is
    // shown rather than into the composite first: everything but the
    // pixels (the telemetry panel is drawn and written here), for a
    // composite of that size; then the pixels, into the cell's rows wherever
    // they are (pixels: its top left), once, and where copy is given into
    // those rows too (the composite's, each row copied as it is scaled).
    // What was prepared reads the fields, the work image and the extra
    // data: it is drawn before any of them changes, or never.
    QRect PrepareCell(const CDib& first, const CDib& second, const SCompositionGeometry& g, int cell, bool single,
                      bool flip, const ImagingImage* work, QSize composite, const CExtraData& extra,
                      std::ostream* telemetryFile, int captionLines);
    bool DrawPrepared(uint32_t* pixels, int stride, uint32_t* copy = nullptr, int copyStride = 0);

private:
    struct SPrepared {
        bool valid = false;
        const CDib* first = nullptr;
        const CExtraData* extra = nullptr;
        SCompositionGeometry g;
        int captionLines = 1;
        int clipWidth = 0;
        int clipHeight = 0;
        int scaledRows = 0;
        bool captioned = false;
        ImageHandle panel;
    };

    void WorkRows(const CDib& first, const CDib& second, const SCompositionGeometry& g, bool flip, bool flipRows);
    // The panel, the GPS and speed lines and the caption over the scaled
    // cell (pixels: its top left).
    void DrawOverlays(const SPrepared& p, uint32_t* pixels, int stride);

    CCellScaler m_scaler;
    CCaptionMasks m_captions;
    std::vector<const uint8_t*> m_workRows;
    ImageHandle m_work;
    SPrepared m_prepared;
};
