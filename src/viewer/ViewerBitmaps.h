#pragma once

#include <QPixmap>

// The main view's pictures, drawn rather than loaded: the product logo of
// the picture control and the bitmaps of the Record and Stop buttons.
enum ViewerBitmapId : unsigned {
    IDB_RECORD = 130,
    IDB_STOP = 131,
    IDB_LOGO = 156,
    IDB_ALARM_1 = 167,
    IDB_ALARM_2 = 168,
};

// The bitmap of the id; a null pixmap for an id there is no bitmap for.
QPixmap LoadViewerBitmap(unsigned id);
