#include "viewcore/image/PlacedPicturePaint.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QRegion>

#include <cmath>

void PaintPlacedPicture(QPainter& painter, const QRect& window, const QRectF& placed, const QImage& picture)
{
    QRegion black(window);
    if (!picture.hasAlphaChannel()) {
        // The pixels the picture covers whole: a partly covered edge pixel
        // is painted black first, as it always was.
        const QPoint inside(int(std::ceil(placed.left())), int(std::ceil(placed.top())));
        const QPoint end(int(std::floor(placed.right())), int(std::floor(placed.bottom())));
        black -= QRect(inside, end - QPoint(1, 1));
    }
    for (const QRect& part : black)
        painter.fillRect(part, Qt::black);
    painter.drawImage(placed, picture);
}
