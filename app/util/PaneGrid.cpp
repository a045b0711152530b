/*
 * Divides an area into grid cells and, for layouts with a big pane, merges the top-left block of
 * cells into pane 0 and renumbers the rest. Each axis is divided on its own by Spans.
 */
#include "app/util/PaneGrid.h"

#include <utility>

namespace {

constexpr PaneLayout kLayouts[] = {{1, 1, 1, 0},  {4, 2, 2, 0},  {6, 3, 3, 2},  {8, 4, 4, 3},  {9, 3, 3, 0},
                                   {16, 4, 4, 0}, {20, 5, 4, 0}, {24, 6, 4, 0}, {25, 5, 5, 0}, {28, 6, 6, 3},
                                   {36, 6, 6, 0}, {49, 7, 7, 0}, {64, 8, 8, 0}};

// Start and end of each of n spans over `length` pixels.
std::vector<std::pair<int, int>> Spans(int length, int n) {
    // Two 2-pixel margins and n - 1 gaps of 3 take 3n + 1 pixels. For length 102 and n = 3, room
    // is 92, size 30 and remainder 2, giving spans 2..33, 36..67 and 70..100.
    const unsigned room = static_cast<unsigned>(length - (3 * n + 1));
    const unsigned size = room / static_cast<unsigned>(n);
    const unsigned remainder = room % static_cast<unsigned>(n);
    std::vector<std::pair<int, int>> spans;
    for (unsigned i = 0; i < static_cast<unsigned>(n); ++i) {
        const unsigned start = i < remainder ? i * (size + 4) + 2 : remainder + i * (size + 3) + 2;
        spans.emplace_back(static_cast<int>(start), static_cast<int>(start + size + (i < remainder ? 1 : 0)));
    }
    return spans;
}

}  // namespace

const PaneLayout* FindPaneLayout(int count) {
    for (const PaneLayout& layout : kLayouts) {
        if (layout.count == count) {
            return &layout;
        }
    }
    return nullptr;
}

std::vector<RECT> GridCells(int width, int height, int columns, int rows) {
    std::vector<RECT> cells(static_cast<size_t>(columns * rows), RECT{});
    // Must come before Spans, whose unsigned room would wrap to a huge value for a length below
    // the margins and gaps.
    if (columns < 1 || rows < 1 || width <= 3 * columns + 1 || height <= 3 * rows + 1) {
        return cells;
    }
    const auto across = Spans(width, columns);
    const auto down = Spans(height, rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            cells[static_cast<size_t>(row * columns + column)] =
                RECT{across[column].first, down[row].first, across[column].second, down[row].second};
        }
    }
    return cells;
}

std::vector<RECT> LayoutPanes(const PaneLayout& layout, int width, int height) {
    std::vector<RECT> cells = GridCells(width, height, layout.columns, layout.rows);
    const int n = layout.columns;
    const int big = layout.big;
    if (big == 0) {
        return cells;
    }
    std::vector<RECT> panes(static_cast<size_t>(layout.count));
    // The bottom-right cell of the big block; its far corner closes pane 0.
    const RECT& last = cells[static_cast<size_t>(n * (big - 1) + big - 1)];
    panes[0] = RECT{cells[0].left, cells[0].top, last.right, last.bottom};
    for (int i = 1; i < layout.count; ++i) {
        // With 6 panes (n = 3, big = 2), panes 1 and 2 take cells 2 and 5 beside the big pane, and
        // panes 3 to 5 take cells 6 to 8 below it.
        const int cell =
            i <= big * (n - big) ? (i - 1) / (n - big) * n + big + (i - 1) % (n - big) : big * big + i - 1;
        panes[static_cast<size_t>(i)] = cells[static_cast<size_t>(cell)];
    }
    return panes;
}
