#include "viewcore/image/SurfaceRows.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cmath>

std::optional<SSurfaceRows> SurfaceRowsUnder(QPainter& painter, const QRect& rect)
{
    QPaintEngine* engine = painter.isActive() ? painter.paintEngine() : nullptr;
    if (!engine || engine->type() != QPaintEngine::Raster || rect.isEmpty())
        return std::nullopt;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    // An image being painted is never shared (a copy of it is made whole),
    // so that writing its pixels copies nothing away from the painter.
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1.0)
        return std::nullopt;
    // A widget's painter moves it to its place in the window's surface.
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()))
        return std::nullopt;
    if (painter.hasClipping() && !(QRegion(rect) - painter.clipRegion()).isEmpty())
        return std::nullopt;
    const QRect target = rect.translated(int(transform.dx()), int(transform.dy()));
    const QRegion system = engine->systemClip();
    if (!image->rect().contains(target) || (!system.isEmpty() && !(QRegion(target) - system).isEmpty()))
        return std::nullopt;
    const int stride = int(image->bytesPerLine() / 4);
    auto* rows = reinterpret_cast<uint32_t*>(image->bits()) + size_t(target.y()) * size_t(stride) + size_t(target.x());
    return SSurfaceRows{rows, stride};
}
