#include "app/model/live/VideoRectMan.h"

#include "app/util/PaneGrid.h"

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
    const PaneLayout* layout = FindPaneLayout(m_count);
    if (layout == nullptr)
        return;
    m_rects = LayoutPanes(*layout, m_area.right - m_area.left, m_area.bottom - m_area.top);
    m_cell =
        GridCells(m_area.right - m_area.left, m_area.bottom - m_area.top, layout->columns, layout->rows)[0];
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
