/*
 * Exchanges two frames member by member; a member added to SPictureFrame must be added here too,
 * or it stays behind with the old frame.
 */
#include "viewcore/image/PictureFrame.h"

#include <utility>

void SPictureFrame::Swap(SPictureFrame& other) noexcept
{
    using std::swap;
    first.Swap(other.first);
    second.Swap(other.second);
    swap(chunk1, other.chunk1);
    swap(chunk2, other.chunk2);
    swap(extra, other.extra);
    swap(fieldImage, other.fieldImage);
    swap(viewMode, other.viewMode);
    swap(cell, other.cell);
    swap(imageKB, other.imageKB);
    swap(cellNeeds, other.cellNeeds);
}
