#pragma once
// The rectangle of each video window of the split layout within the video area, and which window
// lies under a point. Rectangles are client coordinates of the video-area window.
#include "platform/wintypes.h"

class IVideoRectMan {
public:
    // Recomputes when the area or the count changed.
    virtual void SetArea(int left, int top, int right, int bottom, int count) = 0;
    // Empty for an index outside the windows computed.
    virtual RECT GetRect(int index) = 0;
    // The lowest window containing the point, -1 for none (margins, gaps, no layout).
    virtual int HitTest(int x, int y) = 0;
    // The first cell of the grid computed last: window 0, or for layouts with a large window the
    // top-left small cell.
    virtual RECT GetArea() = 0;
    virtual ~IVideoRectMan() = default;
};
