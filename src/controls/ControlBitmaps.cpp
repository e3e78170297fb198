/*
 * Paints the check-box pictures on request, a new pixmap for each call, with the id choosing the
 * face colour and the tick.
 */
#include "controls/ControlBitmaps.h"

#include <QPainter>

namespace {

constexpr int kBoxSize = 13;

QPixmap DrawBox(bool ticked, const QColor& face)
{
    QPixmap box(kBoxSize, kBoxSize);
    box.fill(face);
    QPainter painter(&box);
    painter.setPen(QColor(128, 128, 128));
    // The outline of drawRect covers one pixel more than the width it is given, so 12 keeps the
    // right and bottom edges inside the 13 pixels.
    painter.drawRect(0, 0, kBoxSize - 1, kBoxSize - 1);
    if (ticked) {
        // A three-pixel-thick tick, as the system check boxes draw it.
        painter.setPen(Qt::black);
        // Each pass draws the same two strokes one pixel lower: (3,5) to (5,7) to (9,3), then the
        // same from (3,6) and from (3,7).
        for (int dy = 0; dy < 3; ++dy) {
            painter.drawLine(3, 5 + dy, 5, 7 + dy);
            painter.drawLine(5, 7 + dy, 9, 3 + dy);
        }
    }
    return box;
}

} // namespace

QPixmap LoadControlBitmap(unsigned id)
{
    switch (id) {
    case IDB_LIST_UNCHECKED:
    case IDB_UNCHECK:
        return DrawBox(false, Qt::white);
    case IDB_LIST_CHECKED:
    case IDB_CHECK:
        return DrawBox(true, Qt::white);
    case IDB_MIDDLE_CHECK:
        return DrawBox(true, QColor(192, 192, 192));
    default:
        return {};
    }
}
