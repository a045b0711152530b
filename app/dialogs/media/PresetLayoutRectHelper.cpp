/*
 * Caches the pane rectangles of a split layout and recomputes them only when the area or the count
 * changes; an index out of range gets an empty rectangle.
 */
#include "app/dialogs/media/PresetLayoutRectHelper.h"

#include "app/util/PaneGrid.h"

void CPresetLayoutRectHelper::SetArea(const RECT& area, int count) {
    if (count == m_count && area.left == m_area.left && area.top == m_area.top &&
        area.right == m_area.right && area.bottom == m_area.bottom)
        return;
    m_count = count;
    m_area = area;
    // Only the size goes in, which keeps the rectangles independent of the area's position.
    if (const PaneLayout* layout = FindPaneLayout(count))
        m_rects = LayoutPanes(*layout, area.right - area.left, area.bottom - area.top);
}

RECT CPresetLayoutRectHelper::GetRect(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_rects.size() ? m_rects[static_cast<size_t>(index)]
                                                                     : RECT{};
}
