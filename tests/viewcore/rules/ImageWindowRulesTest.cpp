// The image window's pane under a click, the zoom steps and the image size
// levels.
#include "viewcore/image/PaneGrid.h"
#include "viewcore/image/ZoomAndSize.h"

#include <gtest/gtest.h>

TEST(ImageWindowRules, PaneUnderTheClick)
{
    struct SCase {
        int panes;
        int x, y;
        int pane;
    };
    // A window of 800 x 600.
    const SCase cases[] =
        {
            {1, 799, 599, 0}, {4, 100, 100, 0},  {4, 500, 100, 1},   {4, 100, 400, 2},
            {4, 799, 599, 3}, {9, 300, 250, 4},  {9, 799, 599, 8},   {9, 265, 199, 0},
            {9, 267, 200, 4}, {12, 600, 300, 7},                     // 3/4 of the width, 1/2 of the height: 1 x 4 + 3
            {12, 0, 599, 8},  {12, 799, 0, 3},   {12, 900, 700, 11}, // beyond the window: the nearest pane
        };
    for (const SCase& c : cases)
        EXPECT_EQ(PaneAt(c.panes, 800, 600, c.x, c.y), c.pane) << c.panes << " at " << c.x << "," << c.y;
    // A window smaller than the grid does not divide by zero.
    EXPECT_EQ(PaneAt(12, 2, 2, 1, 1), 0);
    EXPECT_EQ(PaneColumns(12), 4);
    EXPECT_EQ(PaneRows(12), 3);
    EXPECT_EQ(PaneColumns(7), 1);
}

TEST(ImageWindowRules, ZoomStepsAndSizeLevels)
{
    EXPECT_EQ(ZoomSteps(100), (std::vector<int>{50, 99}));
    EXPECT_EQ(ZoomSteps(200), std::vector<int>{200});
    EXPECT_EQ(ZoomSteps(25), std::vector<int>{25});

    const std::pair<int, int> sizes[] = {{10, 4}, {25, 4}, {26, 5}, {50, 5}, {51, 0}, {75, 0}, {100, 0}};
    for (const auto& [percent, level] : sizes)
        EXPECT_EQ(TransmitLevelForSize(percent), level) << percent;
}
