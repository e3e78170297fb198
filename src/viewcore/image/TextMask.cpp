#include "viewcore/image/TextMask.h"

#include "viewcore/image/ImageLimits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

QFont TextFont(const char* face, int cellHeight)
{
    // The pixel size of a font is its em; its lines are taller by the face's
    // own proportion.
    constexpr int kProbe = 100;
    QFont font{QString::fromLatin1(face)};
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(kProbe);
    const double lineHeight = QFontMetricsF(font).height();
    const double ratio = lineHeight > 0 ? kProbe / lineHeight : 1.0;
    font.setPixelSize(std::max(1, static_cast<int>(cellHeight * ratio)));
    return font;
}

CTextMask::CTextMask(int width, int height)
{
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
