/*
 * Paints the viewer's small pictures in code, so no image files are needed. LoadViewerBitmap picks
 * a drawing function by id, and each call paints a new pixmap. Sizes and coordinates are fixed
 * pixels, so changing a picture's size means adjusting the shapes inside it too.
 */
#include "viewer/ViewerBitmaps.h"

#include "viewcore/image/TextMask.h"

#include <QPainter>

namespace {

QPixmap Logo()
{
    QPixmap logo(136, 36);
    logo.fill(QColor(0x1F, 0x3A, 0x5F));
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    // A lens: a white ring round a blue pupil.
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(QColor(0x4A, 0x90, 0xD9));
    // The circle spans 6 to 30 in both directions, which centres it in the height of 36 and leaves
    // a gap before the text at 36.
    painter.drawEllipse(QRect(6, 6, 24, 24));
    QFont font{QString::fromLatin1(kProportionalFace)};
    font.setPixelSize(17);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(36, 0, 98, 36), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("KelmView"));
    return logo;
}

QPixmap Mark(bool record)
{
    QPixmap mark(20, 20);
    // A new pixmap has undefined contents, so it is cleared first; the button then shows through
    // around the shape.
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    if (record) {
        painter.setBrush(QColor(0xD0, 0x10, 0x10));
        // Both shapes are centred in the 20 pixels: the disc as 3 + 14 + 3, the square as 4 + 12 +
        // 4.
        painter.drawEllipse(QRect(3, 3, 14, 14));
    } else {
        painter.setBrush(QColor(0x20, 0x20, 0x20));
        painter.drawRect(QRect(4, 4, 12, 12));
    }
    return mark;
}

// A warning sign with "ALARM" under it; the second picture swaps the
// colours, so the window flashes as the two alternate.
QPixmap AlarmPicture(bool second)
{
    const QColor red(0xD0, 0x10, 0x10);
    const QColor yellow(0xFF, 0xD8, 0x20);
    QPixmap picture(160, 120);
    picture.fill(second ? yellow : red);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The triangle is symmetrical about x = 80, the middle of the picture, and ends at y = 80,
    // just above the caption's area at 84.
    const QPolygon sign({QPoint(80, 8), QPoint(128, 80), QPoint(32, 80)});
    painter.setPen(QPen(Qt::black, 3));
    painter.setBrush(second ? red : yellow);
    painter.drawPolygon(sign);
    QFont font{QString::fromLatin1(kProportionalFace)};
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 22, 160, 56), Qt::AlignCenter, QStringLiteral("!"));
    font.setPixelSize(22);
    // The painter holds its own copy of the font, so the smaller size takes effect only when it is
    // set again.
    painter.setFont(font);
    // The caption lies on the background, not on the sign, so its colour follows the fill: white
    // on red, black on yellow.
    painter.setPen(second ? Qt::black : Qt::white);
    painter.drawText(QRect(0, 84, 160, 32), Qt::AlignCenter, QStringLiteral("ALARM"));
    return picture;
}

} // namespace

QPixmap LoadViewerBitmap(unsigned id)
{
    switch (id) {
    case IDB_RECORD:
        return Mark(true);
    case IDB_STOP:
        return Mark(false);
    case IDB_LOGO:
        return Logo();
    case IDB_ALARM_1:
        return AlarmPicture(false);
    case IDB_ALARM_2:
        return AlarmPicture(true);
    default:
        return QPixmap();
    }
}
