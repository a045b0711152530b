#pragma once
// The digital zoom's arithmetic: zoom rectangles of a render session (in 1/10000 of the picture)
// against the picture area where the user draws them, the selection the mouse draws or moves there,
// and where the zoom dialog opens.
#include "platform/wintypes.h"

namespace plovix {

// Zoom rectangles are in these units of the picture's width and height.
constexpr int kZoomUnits = 10000;

// The zoom rectangle shown in the picture area, corners ordered; an empty one is the whole picture.
RECT ZoomToArea(const RECT& zoom, const RECT& area);
// A rectangle of the picture area as a zoom rectangle: each edge (edge - origin) / size x 10000 + 1,
// truncated and capped at 10000.
RECT AreaToZoom(const RECT& selection, const RECT& area);
// The top-left corner of a dialog of the size whose top-right corner is at the anchor, moved right
// so that it does not start left of the parent and up so that it does not end below the parent.
POINT ZoomDialogOrigin(SIZE size, POINT anchor, const RECT& parent);

// The rectangle the mouse draws in the picture area, or the selection it drags along.
class CZoomSelection {
public:
    CZoomSelection(const RECT& area, const RECT& selection);

    // A press inside the area starts a drag: inside a selection smaller than the area it moves the
    // selection, elsewhere it draws a new rectangle. False outside the area.
    bool Begin(POINT point);
    void Move(POINT point);
    // Ends the drag; a rectangle more than 3 pixels wide and high becomes the selection (true).
    bool End();
    // Forgets a drag without ending it (the mouse was taken away).
    void Cancel() { dragging_ = false; }

    bool IsDragging() const { return dragging_; }
    // The rectangle to outline: the drag's while dragging, else the selection.
    RECT Shown() const;
    const RECT& Selection() const { return selection_; }
    void SetSelection(const RECT& selection) { selection_ = selection; }
    const RECT& Area() const { return area_; }

private:
    POINT Clamp(POINT point) const;

    RECT area_;
    RECT selection_;
    // The first corner (left, top) is where the drag began; the second follows the mouse.
    RECT drag_{};
    POINT offset_{};
    bool moving_ = false;
    bool dragging_ = false;
};

}  // namespace plovix
