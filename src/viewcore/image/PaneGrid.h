#pragma once

// The grid of panes (cells) of the main view's layouts: 1 pane, 2 x 2, 3 x 3,
// or 12 panes in 3 rows of 4. A pane count the layouts do not have counts as
// one pane.
int PaneColumns(int paneCount);
int PaneRows(int paneCount);

// The pane under the point (x, y) of a width x height window: row = y /
// (height / rows), column = x / (width / columns), index row x columns +
// column. A window smaller than the grid and points outside it give the
// nearest pane.
int PaneAt(int paneCount, int width, int height, int x, int y);
