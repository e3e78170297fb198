#pragma once

#include <vector>

// The zoom percentages the image window is set to, in order, for a zoom
// choice: 100 goes through 50 to 99 (so that the window redraws the whole
// picture), any other percentage is used as it is. The last one is the zoom
// the view keeps.
std::vector<int> ZoomSteps(int percent);

// Image size levels the units are asked for: 0 full size, 5 half size, 4
// quarter size.
enum ETransmitLevel { kFullSize = 0, kQuarterSize = 4, kHalfSize = 5 };

// The level of an image size choice: 25 % or less quarter size, above 50 %
// full size, in between half size.
int TransmitLevelForSize(int percent);
