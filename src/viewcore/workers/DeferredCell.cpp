#include "viewcore/workers/DeferredCell.h"

#include "viewcore/image/SurfaceRows.h"

#include <QRect>

bool DrawDeferredCellInPlace(QPainter& painter, const QRect& window, CDeferredCell& cell)
{
    const std::optional<SSurfaceRows> surface = SurfaceRowsUnder(painter, window);
    return surface && cell.DrawInto(surface->rows, surface->stride);
}
