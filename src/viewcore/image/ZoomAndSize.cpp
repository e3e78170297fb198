/*
 * Maps a percentage choice to the zoom steps or the size level that serves it.
 */
#include "viewcore/image/ZoomAndSize.h"

std::vector<int> ZoomSteps(int percent)
{
    if (percent == 100)
        return {50, 99};
    return {percent};
}

int TransmitLevelForSize(int percent)
{
    if (percent <= 25)
        return kQuarterSize;
    if (percent > 50)
        return kFullSize;
    return kHalfSize;
}
