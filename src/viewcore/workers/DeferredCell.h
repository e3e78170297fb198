#pragma once

#include "viewcore/workers/MainViewPicture.h"

#include <QRect>

#include <cstdint>

class QPainter;

// The cell a composition deferred (SComposeSettings::deferCell), for the
// window that shows it, while the composition's hold lasts.
class CDeferredCell {
public:
    CDeferredCell(CMainViewPicture& picture, const CMainViewPicture::CHold& hold)
        : m_picture(picture)
        , m_hold(hold)
    {
    }
    // Its place in the composite; empty once it is drawn or placed.
    QRect Rect() const { return m_picture.DeferredCellRect(); }
    // The cell drawn into rows (its top left in the window); false when it
    // could not be (CMainViewPicture::DrawDeferredCell).
    bool DrawInto(uint32_t* rows, int stride) { return m_picture.DrawDeferredCell(m_hold, rows, stride); }
    // The cell placed into the composite, to be painted from there.
    void Place() { m_picture.PlaceDeferredCell(m_hold); }

private:
    CMainViewPicture& m_picture;
    const CMainViewPicture::CHold& m_hold;
};

// The cell drawn straight into the painter's surface at its place in the
// window's rectangle, which shows the composite whole at 100 %; false where
// the surface cannot take it so (SurfaceRowsUnder) or it was not drawn: the
// caller then places it and paints the composite.
bool DrawDeferredCellInPlace(QPainter& painter, const QRect& window, CDeferredCell& cell);
