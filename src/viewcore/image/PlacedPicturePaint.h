#pragma once

class QImage;
class QPainter;
class QRect;
class QRectF;

// Paints a picture placed in a window: black only where the picture leaves
// the window uncovered (an opaque picture's pixels are painted once, by the
// picture, not black first), then the picture. The painter's clip and render
// hints are the caller's. The "Full Image" window paints with it.
void PaintPlacedPicture(QPainter& painter, const QRect& window, const QRectF& placed, const QImage& picture);
