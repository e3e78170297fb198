#pragma once

#include <cstdint>
#include <optional>

class QPainter;
class QRect;

// The 32-bit pixel rows a raster painter's surface holds under a rectangle
// of its logical coordinates (rows: the rectangle's top left, stride pixels
// apart), where writing them is what painting an opaque picture of the
// rectangle's size there at 100 % would do: the surface is a 32-bit image of
// one device pixel a pixel, the painter moves by whole pixels
// only, and its clips (the window system's included) take in the whole
// rectangle. None otherwise: the caller then paints as usual.
struct SSurfaceRows {
    uint32_t* rows = nullptr;
    int stride = 0;
};
std::optional<SSurfaceRows> SurfaceRowsUnder(QPainter& painter, const QRect& rect);
