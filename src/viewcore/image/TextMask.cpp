/*
 * Sizes fonts by line height and draws text as hard-edged glyph pixels. FittedTextFont searches
 * cell heights with LargestFitting, trying each through TextFont and TextInkFits, which draws on a
 * scratch image and looks for ink outside the room. CTextMask keeps drawn text in an 8-bit grey
 * image, where a value below 128 counts as glyph.
 */
#include "viewcore/image/TextMask.h"

#include "viewcore/image/ImageLimits.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

QFont TextFont(const char* face, int cellHeight)
{
    return TextFont(QFont{QString::fromLatin1(face)}, cellHeight);
}

QFont TextFont(const QFont& face, int cellHeight)
{
    // The pixel size of a font is its em; its lines are taller by the face's
    // own proportion.
    constexpr int kProbe = 100;
    QFont font(face);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(kProbe);
    const double lineHeight = QFontMetricsF(font).height();
    // The probe at 100 pixels measures the face: a line height of 125 gives 0.8, so a cell of 20
    // gets pixel size 16. A face reporting no height takes the cell height as its size.
    const double ratio = lineHeight > 0 ? kProbe / lineHeight : 1.0;
    // Rounded down, and at least 1 because Qt rejects a pixel size of zero.
    font.setPixelSize(std::max(1, static_cast<int>(cellHeight * ratio)));
    return font;
}

bool TextInkFits(const QFont& font, const QSize& room, int flags, const QString& text)
{
    const QFontMetrics metrics(font);
    const QRect inside(QPoint(0, 0), room);
    // Laid out wider than the room, it cannot fit: no drawing needed.
    const QRect laid = metrics.boundingRect(inside, flags | Qt::TextDontClip, text);
    if (laid.width() > room.width())
        return false;
    // Letters reach at most a line beyond where the layout puts them.
    const int margin = metrics.height() + 1;
    // The canvas takes in room and layout plus the margin, so ink that strays outside the room is
    // recorded rather than lost at the image's edge.
    const QRect canvas = inside.united(laid).adjusted(-margin, -margin, margin, margin);
    if (!ImageSizeAllowed(canvas.width(), canvas.height()))
        return false;
    QImage mask(canvas.size(), QImage::Format_Grayscale8);
    if (mask.isNull())
        return false;
    mask.fill(255);
    const QRect placed = inside.translated(-canvas.topLeft());
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&mask);
        if (!painter.isActive())
            return false;
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(placed, flags | Qt::TextDontClip, text);
    }
    for (int y = 0; y < mask.height(); ++y) {
        const uint8_t* row = mask.constScanLine(y);
        const bool rowInside = y >= placed.top() && y <= placed.bottom();
        for (int x = 0; x < mask.width(); ++x)
            if (row[x] < 128 && !(rowInside && x >= placed.left() && x <= placed.right()))
                return false;
    }
    return true;
}

int LargestFitting(int largest, const std::function<bool(int)>& fits)
{
    if (largest <= 1 || fits(largest))
        return std::max(1, largest);
    // fitting is the answer so far and tooLarge is known to fail. With 12 failing and 7 the limit,
    // the sizes tried are 6, 9, 7 and 8, giving 7. Size 1 is returned untested.
    int fitting = 1;
    int tooLarge = largest;
    while (tooLarge - fitting > 1) {
        const int size = (fitting + tooLarge) / 2;
        (fits(size) ? fitting : tooLarge) = size;
    }
    return fitting;
}

QFont FittedTextFont(const QFont& face, int cellHeight, const QSize& room, int flags, const QString& text)
{
    const int height =
        LargestFitting(cellHeight, [&](int size) { return TextInkFits(TextFont(face, size), room, flags, text); });
    return TextFont(face, height);
}

CTextMask::CTextMask(int width, int height)
{
    // A refused size leaves m_image null, which Draw reports as false and the pixel accessors see
    // as zero wide and high.
    if (!ImageSizeAllowed(width, height))
        return;
    m_image = QImage(width, height, QImage::Format_Grayscale8);
    if (!m_image.isNull())
        m_image.fill(255);
}

bool CTextMask::Draw(const QRect& rect, const QFont& font, int flags, const QString& text)
{
    if (m_image.isNull())
        return false;
    QPainter painter(&m_image);
    if (!painter.isActive())
        return false;
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect, flags, text);
    return true;
}

bool CTextMask::IsGlyph(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return false;
    return m_image.constScanLine(y)[x] < 128;
}

const uint8_t* CTextMask::Row(int y) const
{
    return y >= 0 && y < m_image.height() ? m_image.constScanLine(y) : nullptr;
}

void CTextMask::SetGlyph(int x, int y, bool glyph)
{
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return;
    m_image.scanLine(y)[x] = glyph ? 0 : 255;
}
