/*
 * Draws a deferred cell straight into the painter's surface, provided its place is not empty and
 * lies wholly inside the window.
 */
#include "viewcore/workers/DeferredCell.h"

#include "viewcore/image/SurfaceRows.h"

bool DrawDeferredCellInPlace(QPainter& painter, const QRect& window, CDeferredCell& cell)
{
    const QRect place = cell.Rect().translated(window.topLeft());
    if (place.isEmpty() || !window.contains(place))
        return false;
    const std::optional<SSurfaceRows> surface = SurfaceRowsUnder(painter, place);
    return surface && cell.DrawInto(surface->rows, surface->stride);
}
