/*
 * Turns a layout's pane count into columns and rows, and a point into a pane index.
 */
#include "viewcore/image/PaneGrid.h"

#include <algorithm>

int PaneColumns(int paneCount)
{
    switch (paneCount) {
    case 4:
        return 2;
    case 9:
        return 3;
    case 12:
        return 4;
    default:
        return 1;
    }
}

int PaneRows(int paneCount)
{
    return paneCount == 12 ? 3 : PaneColumns(paneCount);
}

namespace {

// The clamp takes in the pixels left over by the division: for extent 100 and count 3 the size is
// 33, and position 99 gives 3, which becomes 2.
int Band(int position, int extent, int count)
{
    const int size = extent / count;
    const int band = size > 0 ? position / size : 0;
    return std::clamp(band, 0, count - 1);
}

} // namespace

int PaneAt(int paneCount, int width, int height, int x, int y)
{
    const int columns = PaneColumns(paneCount);
    return Band(y, height, PaneRows(paneCount)) * columns + Band(x, width, columns);
}
