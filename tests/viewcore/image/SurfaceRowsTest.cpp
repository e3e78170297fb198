// The surface rows a painter offers for drawing a picture in place: only
// where writing them is what painting the picture at 100 % would do.
#include "viewcore/image/SurfaceRows.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

struct SSurfaceCase {
    const char* name;
    QImage::Format format;
    std::function<void(QPainter&)> setUp;
    double pixelRatio;
    bool shared;
    QRect rect;
    std::optional<QPoint> expected; // where the rows start in the image; none when refused
};

TEST(SurfaceRowsTest, OffersRowsOnlyWhereAPaintAtFullSizeWouldWriteThem)
{
    const auto none = [](QPainter&) {};
    const SSurfaceCase cases[] = {
        {"plain", QImage::Format_RGB32, none, 1, false, QRect(0, 0, 40, 30), QPoint(0, 0)},
        {"premultiplied", QImage::Format_ARGB32_Premultiplied, none, 1, false, QRect(5, 6, 20, 10), QPoint(5, 6)},
        {"moved by whole pixels", QImage::Format_RGB32, [](QPainter& p) { p.translate(3, 4); }, 1, false,
         QRect(2, 1, 20, 10), QPoint(5, 5)},
        {"moved by half a pixel", QImage::Format_RGB32, [](QPainter& p) { p.translate(0.5, 0); }, 1, false,
         QRect(0, 0, 20, 10), std::nullopt},
        {"scaled", QImage::Format_RGB32, [](QPainter& p) { p.scale(2, 2); }, 1, false, QRect(0, 0, 20, 10),
         std::nullopt},
        {"clipped inside the rectangle", QImage::Format_RGB32, [](QPainter& p) { p.setClipRect(QRect(0, 0, 10, 10)); },
         1, false, QRect(0, 0, 20, 10), std::nullopt},
        {"clip taking it in", QImage::Format_RGB32, [](QPainter& p) { p.setClipRect(QRect(0, 0, 30, 20)); }, 1, false,
         QRect(0, 0, 20, 10), QPoint(0, 0)},
        {"24-bit surface", QImage::Format_RGB888, none, 1, false, QRect(0, 0, 20, 10), std::nullopt},
        {"two device pixels a pixel", QImage::Format_RGB32, none, 2, false, QRect(0, 0, 10, 10), std::nullopt},
        {"copied before", QImage::Format_RGB32, none, 1, true, QRect(0, 0, 20, 10), QPoint(0, 0)},
        {"past the surface's edge", QImage::Format_RGB32, none, 1, false, QRect(50, 0, 20, 10), std::nullopt},
    };
    for (const SSurfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(64, 48, c.format);
        image.setDevicePixelRatio(c.pixelRatio);
        image.fill(Qt::black);
        // A copy taken before: the painter's writes, and so these, are the
        // image's alone.
        const QImage copy = c.shared ? image : QImage();
        QPainter painter(&image);
        c.setUp(painter);
        const std::optional<SSurfaceRows> rows = SurfaceRowsUnder(painter, c.rect);
        ASSERT_EQ(rows.has_value(), c.expected.has_value());
        if (!rows)
            continue;
        EXPECT_EQ(rows->stride, image.bytesPerLine() / 4);
        // The rows are the image's own, the painter's from now on too.
        rows->rows[0] = 0xFF102030u;
        painter.end();
        EXPECT_EQ(image.pixel(*c.expected), 0xFF102030u);
        if (c.shared) {
            EXPECT_EQ(copy.pixel(*c.expected), 0xFF000000u);
        }
    }
}

} // namespace
