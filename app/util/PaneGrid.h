#pragma once
// The arithmetic of a video grid shared by the program and the browser control: a standard layout's
// grid (some with one big top-left pane) and the pane rectangles of a grid over an area. Rectangles
// are relative to the area's top-left corner.
#include <vector>

#include "platform/wintypes.h"

struct PaneLayout {
    int count;    // panes
    int columns;  // of the underlying grid
    int rows;
    int big;  // cells the big top-left pane spans each way; 0 for a plain grid
};

// The standard layout of that pane count (1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64); null for
// any other count.
const PaneLayout* FindPaneLayout(int count);

// The cells of a columns x rows grid over width x height, row by row: 2-pixel margins, 3-pixel gaps,
// the first cells one pixel longer while the remainder lasts. An area too small for the margins and
// gaps gives empty rectangles (which no point hits).
std::vector<RECT> GridCells(int width, int height, int columns, int rows);

// The panes of a standard layout in pane order: the big pane first, then the cells right of it row
// by row, then the cells below it.
std::vector<RECT> LayoutPanes(const PaneLayout& layout, int width, int height);
