/*
 * Converts between zoom units and pixels of the picture area, and follows a mouse drag that yields
 * a selection in pixels. A drag runs Begin, Move, End: Begin decides whether it draws or moves,
 * and Move changes a separate rectangle, so the old selection stays until End accepts the result.
 * AreaToZoom turns such a selection into a zoom rectangle.
 */
#include "plovix/ZoomGeometry.h"

#include <algorithm>

namespace plovix {

namespace {

// A drawn rectangle must be wider and higher than this to zoom.
constexpr int kMinSelection = 3;

RECT Ordered(const RECT& rect) {
    return RECT{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
}

bool Inside(const RECT& rect, POINT point) {
    const RECT ordered = Ordered(rect);
    return point.x >= ordered.left && point.x < ordered.right && point.y >= ordered.top &&
           point.y < ordered.bottom;
}

int ToArea(int value, int origin, int size) {
    return origin + static_cast<int>(size * value * 0.0001);
}

// With a size of 300, edge 100 gives 3334, which ToArea turns back into 100; without the added 1
// it would be 3333 and come back as 99. The far edge would come to 10001, hence the cap.
int ToZoom(int edge, int origin, int size) {
    if (size <= 0) {
        return 1;
    }
    return std::min(static_cast<int>(static_cast<double>(edge - origin) / size * kZoomUnits + 1), kZoomUnits);
}

}  // namespace

RECT ZoomToArea(const RECT& zoom, const RECT& area) {
    RECT whole{0, 0, kZoomUnits, kZoomUnits};
    const RECT& used = zoom.right > zoom.left && zoom.bottom > zoom.top ? zoom : whole;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    return Ordered(RECT{ToArea(used.left, area.left, width), ToArea(used.top, area.top, height),
                        ToArea(used.right, area.left, width), ToArea(used.bottom, area.top, height)});
}

RECT AreaToZoom(const RECT& selection, const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    return RECT{ToZoom(selection.left, area.left, width), ToZoom(selection.top, area.top, height),
                ToZoom(selection.right, area.left, width), ToZoom(selection.bottom, area.top, height)};
}

// A 200 x 150 dialog anchored at (100, 500) in an 800 x 600 parent at the origin opens at (0,
// 450).
POINT ZoomDialogOrigin(SIZE size, POINT anchor, const RECT& parent) {
    POINT origin{anchor.x - size.cx, anchor.y};
    if (origin.x < parent.left) {
        origin.x = parent.left;
    }
    if (origin.y + size.cy > parent.bottom) {
        origin.y = parent.bottom - size.cy;
    }
    return origin;
}

CZoomSelection::CZoomSelection(const RECT& area, const RECT& selection)
    : area_(area), selection_(selection) {}

// The right and bottom edges themselves are allowed, so a drag can cover the full area. The area's
// corners must be ordered, as std::clamp needs low <= high.
POINT CZoomSelection::Clamp(POINT point) const {
    return POINT{std::clamp(point.x, area_.left, area_.right), std::clamp(point.y, area_.top, area_.bottom)};
}

bool CZoomSelection::Begin(POINT point) {
    if (!Inside(area_, point)) {
        return false;
    }
    dragging_ = true;
    const RECT whole = Ordered(area_);
    const RECT selection = Ordered(selection_);
    // A press in a selection that covers the whole area draws instead of moving, or no smaller
    // rectangle could be started there.
    moving_ =
        Inside(selection, point) && (selection.left != whole.left || selection.top != whole.top ||
                                     selection.right != whole.right || selection.bottom != whole.bottom);
    if (moving_) {
        const POINT first = Clamp(POINT{selection.left, selection.top});
        const POINT second = Clamp(POINT{selection.right, selection.bottom});
        drag_ = RECT{first.x, first.y, second.x, second.y};
        offset_ = POINT{point.x - drag_.left, point.y - drag_.top};
    } else {
        const POINT start = Clamp(point);
        drag_ = RECT{start.x, start.y, start.x, start.y};
    }
    return true;
}

void CZoomSelection::Move(POINT point) {
    if (!dragging_) {
        return;
    }
    const POINT at = Clamp(point);
    if (!moving_) {
        drag_.right = at.x;
        drag_.bottom = at.y;
        return;
    }
    const RECT previous = drag_;
    const int width = drag_.right - drag_.left;
    const int height = drag_.bottom - drag_.top;
    // The first corner follows the mouse, then the second corner is kept inside and the first one
    // derived from it again, so the selection keeps its size against the edges.
    const POINT first = Clamp(POINT{at.x - offset_.x, at.y - offset_.y});
    // Area 0 to 100, selection 10 to 30, grabbed 5 from its left: with the mouse at 98 the first
    // corner is 93, the second is held at 100, and the result is 80 to 100.
    const POINT second = Clamp(POINT{first.x + width, first.y + height});
    drag_ = RECT{second.x - width, second.y - height, second.x, second.y};
    // When the mouse is inside the rectangle held at an edge, the grip is taken anew, so turning
    // back moves it at once.
    if (Inside(previous, at)) {
        offset_ = POINT{at.x - drag_.left, at.y - drag_.top};
    }
}

bool CZoomSelection::End() {
    if (!dragging_) {
        return false;
    }
    dragging_ = false;
    const RECT drawn = Ordered(drag_);
    // A click without movement is 0 wide and ends here; the earlier selection stays.
    if (drawn.right - drawn.left <= kMinSelection || drawn.bottom - drawn.top <= kMinSelection) {
        return false;
    }
    selection_ = drawn;
    return true;
}

// While a rectangle is drawn up or to the left its corners are swapped; End is what orders them.
RECT CZoomSelection::Shown() const {
    return dragging_ ? drag_ : selection_;
}

}  // namespace plovix
