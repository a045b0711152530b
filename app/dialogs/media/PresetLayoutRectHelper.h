#pragma once
// The window rectangles of a split layout inside a preview area, for the preset-layout dialog's
// preview; the grid is the video windows' own.
#include <vector>

#include "platform/wintypes.h"

class CPresetLayoutRectHelper {
public:
    CPresetLayoutRectHelper() = default;
    virtual ~CPresetLayoutRectHelper() = default;
    // Recomputes for a new area or window count; a count that is no standard layout keeps the
    // rectangles of the last one.
    void SetArea(const RECT& area, int count);
    // Window `index` (below the count) relative to the area's top-left corner.
    RECT GetRect(int index) const;

private:
    std::vector<RECT> m_rects;
    int m_count = 0;
    RECT m_area{};
};
