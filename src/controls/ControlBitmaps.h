#pragma once

#include <QPixmap>

// The check-box bitmaps of the controls, drawn rather than loaded: 13 x 13
// boxes, empty or ticked.
enum ControlBitmapId : unsigned {
    IDB_LIST_UNCHECKED = 179,
    IDB_LIST_CHECKED = 180,
    IDB_CHECK = 184,
    IDB_UNCHECK = 185,
    IDB_MIDDLE_CHECK = 186, // ticked box on grey
};

// The bitmap of the id; a null pixmap for an id there is no bitmap for.
QPixmap LoadControlBitmap(unsigned id);
