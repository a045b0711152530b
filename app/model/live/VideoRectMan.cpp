#include "app/model/live/VideoRectMan.h"

namespace {

struct Grid {
    int count;
    int columns;
    int rows;
    int large;  // cells the large top-left window spans each way; 0 for a plain grid
};

constexpr Grid kGrids[] = {{1, 1, 1, 0},  {4, 2, 2, 0},  {6, 3, 3, 2},  {8, 4, 4, 3},  {9, 3, 3, 0},
                           {16, 4, 4, 0}, {20, 5, 4, 0}, {24, 6, 4, 0}, {25, 5, 5, 0}, {28, 6, 6, 3},
                           {36, 6, 6, 0}, {49, 7, 7, 0}, {64, 8, 8, 0}};

// Start and end of each of n spans over `length` pixels: 2-pixel margins, 3-pixel gaps, the first
// spans one pixel longer while the remainder lasts.
std::vector<std::pair<int, int>> Spans(int length, int n) {
    int room = length - (3 * n + 1);
    int size = room / n;
    int remainder = room % n;
    std::vector<std::pair<int, int>> spans;
    for (int i = 0; i < n; ++i) {
        int start = i < remainder ? 2 + i * (size + 4) : 2 + remainder + i * (size + 3);
        spans.emplace_back(start, start + size + (i < remainder ? 1 : 0));
    }
    return spans;
}

}  // namespace

void CVideoRectMan::SetArea(int left, int top, int right, int bottom, int count) {
    RECT area{left, top, right, bottom};
    if (count == m_count && area.left == m_area.left && area.top == m_area.top &&
        area.right == m_area.right && area.bottom == m_area.bottom)
        return;
    m_area = area;
    m_count = count;
    Compute();
}

// An unknown count keeps the rectangles of the last known one. An area too small for the margins
// and gaps (a minimised window) gives empty rectangles, which no point hits.
void CVideoRectMan::Compute() {
    const Grid* grid = nullptr;
    for (const Grid& g : kGrids) {
        if (g.count == m_count)
            grid = &g;
    }
    if (grid == nullptr)
        return;
    int width = m_area.right - m_area.left;
    int height = m_area.bottom - m_area.top;
    m_rects.assign(grid->count, RECT{});
    m_cell = RECT{};
    if (width < 3 * grid->columns + 1 || height < 3 * grid->rows + 1)
        return;
    auto columns = Spans(width, grid->columns);
    auto rows = Spans(height, grid->rows);
    auto cell = [&](int row, int column) {
        return RECT{columns[column].first, rows[row].first, columns[column].second, rows[row].second};
    };
    m_cell = cell(0, 0);
    int window = 0;
    int b = grid->large;
    if (b > 0) {
        RECT last = cell(b - 1, b - 1);
        m_rects[window++] = RECT{m_cell.left, m_cell.top, last.right, last.bottom};
        for (int row = 0; row < b; ++row) {
            for (int column = b; column < grid->columns; ++column)
                m_rects[window++] = cell(row, column);
        }
    }
    for (int row = b; row < grid->rows && window < grid->count; ++row) {
        for (int column = 0; column < grid->columns && window < grid->count; ++column)
            m_rects[window++] = cell(row, column);
    }
}

RECT CVideoRectMan::GetRect(int index) {
    if (index < 0 || index >= m_count || index >= static_cast<int>(m_rects.size()))
        return RECT{};
    return m_rects[index];
}

int CVideoRectMan::HitTest(int x, int y) {
    for (int i = 0; i < m_count && i < static_cast<int>(m_rects.size()); ++i) {
        const RECT& r = m_rects[i];
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

RECT CVideoRectMan::GetArea() {
    return m_cell;
}
