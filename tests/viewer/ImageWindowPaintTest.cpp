// What the full-image window paints: black around the picture, the picture
// placed at its zoom around its centre, pixel for pixel what black under the
// whole window and the picture over it make, at 100 % where the picture
// fills the window, in a larger window and at zooms that place it on
// fractions of a pixel.
#include "viewcore/image/ImagingImage.h"
#include "viewcore/workers/FakeViewFrame.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewer/IGearWnd.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct SPaintCase {
    int width, height;    // the picture
    int windowW, windowH; // the window
    int zoom;             // percent
};

// A picture whose every pixel differs from its neighbours, so that a pixel
// painted from the wrong place or blended with black shows.
ImageHandle Pattern(int width, int height)
{
    ImageHandle image = ImagingImage::CreateDisplay(width, height);
    QImage& picture = image->Picture();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, (x * y * 11 + 90) & 255));
    return image;
}

} // namespace

TEST(ImageWindowPaintTest, PicturePaintedOverBlackAtEveryZoom)
{
    const SPaintCase cases[] = {
        {64, 48, 64, 48, 100},  // the window is the picture's size
        {64, 48, 101, 77, 100}, // a larger window, the picture off the pixel grid's middle
        {63, 47, 100, 80, 150}, // enlarged to fractions of a pixel
        {63, 47, 100, 80, 50},  // reduced
        {40, 30, 100, 80, 200}, // enlarged past the window on no side
        {90, 70, 60, 50, 200},  // enlarged past the window on every side
    };
    QObject window;
    CMainViewCore core(&window, std::make_unique<CFakeViewFrame>());
    for (const SPaintCase& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                                 std::to_string(c.windowW) + "x" + std::to_string(c.windowH) + " at " +
                                 std::to_string(c.zoom) + "%";
        const ImageHandle image = Pattern(c.width, c.height);
        CIGearWnd shown(core, nullptr);
        shown.resize(c.windowW, c.windowH);
        shown.SetImage(image.get());
        shown.Zoom(c.zoom);
        const QImage painted = shown.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // Black under the whole window, the picture over it, as placed.
        QImage expected(c.windowW, c.windowH, QImage::Format_RGB32);
        {
            QPainter painter(&expected);
            painter.fillRect(expected.rect(), Qt::black);
            const double scale = c.zoom / 100.0;
            const QSizeF size(c.width * scale, c.height * scale);
            const QPointF corner(c.windowW / 2.0 - c.width / 2.0 * scale, c.windowH / 2.0 - c.height / 2.0 * scale);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, c.zoom != 100);
            painter.drawImage(QRectF(corner, size), image->Picture());
        }
        ASSERT_EQ(painted.size(), expected.size()) << name;
        if (painted != expected)
            painted.save(QDir::temp().filePath(QStringLiteral("kelmview-image-window-paint.png")));
        EXPECT_TRUE(painted == expected) << name;
    }
}
