/*
 * Computes, paints and hit-tests a scroll bar that counts in rows and belongs to no window of its
 * own. The caller gets the bar's rectangle from RowScrollBarRect, passes it with the same row
 * counts to painting and clicking, and keeps the top row itself. Painting and clicking share the
 * same arrow and thumb arithmetic, so clicks match what is drawn. The bar's direction is read from
 * its shape.
 */
#include "platform/ui/rowscroll.h"

#include <algorithm>

#include "platform/ui/gdiobjects.h"

namespace zui::detail {

namespace {

// A bar lying along the bottom edge is wider than high; it is handled as an upright one with x and
// y exchanged.
bool Lying(const CRect& bar) {
    return bar.Width() > bar.Height();
}

CRect Exchanged(const CRect& r) {
    // Its own inverse: exchanging twice gives the first rectangle back, so it serves both ways.
    return CRect(r.top, r.left, r.bottom, r.right);
}

CRect Upright(const CRect& bar) {
    return Lying(bar) ? Exchanged(bar) : bar;
}

int ArrowHeight(const CRect& upright) {
    // The limit of a third leaves room for a track on short bars: a bar 16 wide and 30 high gets
    // arrows of 10 and a track of 10.
    return std::min(upright.Width(), upright.Height() / 3);
}

// The thumb's rectangle on the track between the arrows; at least a few pixels long.
CRect Thumb(const CRect& bar, int top, int rows, int perPage) {
    const CRect upright = Upright(bar);
    const int arrow = ArrowHeight(upright);
    const int track = upright.Height() - 2 * arrow;
    // For a bar 16 by 200 with 100 rows, 20 per page and top 40, the arrows take 16 each and the
    // track is 168. The thumb is 168 * 20 / 100 = 33 long, its offset is 135 * 40 / 80 = 67, and
    // it covers 83 to 116 from the bar's top.
    const int length = std::max(std::min(8, track), track * perPage / std::max(1, rows));
    // At least 1, because the next line divides by it.
    const int last = std::max(1, rows - perPage);
    const int offset = (track - length) * std::clamp(top, 0, last) / last;
    const CRect thumb(upright.left, upright.top + arrow + offset, upright.right,
                      upright.top + arrow + offset + length);
    return Lying(bar) ? Exchanged(thumb) : thumb;
}

// A small filled triangle pointing back (up, or left on a lying bar) or on, centred in `box`.
void Arrow(CDC& dc, const CRect& box, bool back, bool lying, COLORREF colour) {
    const int cx = box.left + box.Width() / 2;
    const int cy = box.top + box.Height() / 2;
    // Four strips 1, 3, 5 and 7 pixels long, growing away from the tip.
    for (int i = 0; i < 4; ++i) {
        if (lying) {
            dc.FillSolidRect(back ? cx - 2 + i : cx + 1 - i, cy - i, 1, 2 * i + 1, colour);
        } else {
            dc.FillSolidRect(cx - i, back ? cy - 2 + i : cy + 1 - i, 2 * i + 1, 1, colour);
        }
    }
}

}  // namespace

CRect RowScrollBarRect(const CRect& client, int rows, int perPage, bool lying) {
    // An empty rectangle means that no bar is needed; PaintRowScrollBar draws nothing for it.
    if (rows <= perPage || client.Height() <= 0 || client.Width() <= 0) {
        return CRect(0, 0, 0, 0);
    }
    if (lying) {
        const int height = std::min<int>(::GetSystemMetrics(SM_CYHSCROLL), client.Height());
        return CRect(client.left, client.bottom - height, client.right, client.bottom);
    }
    const int width = std::min<int>(::GetSystemMetrics(SM_CXVSCROLL), client.Width());
    return CRect(client.right - width, client.top, client.right, client.bottom);
}

void PaintRowScrollBar(CDC& dc, const CRect& bar, int top, int rows, int perPage) {
    if (bar.IsRectEmpty()) {
        return;
    }
    dc.FillSolidRect(&bar, GetSysColor(COLOR_3DLIGHT));
    const CRect upright = Upright(bar);
    const int arrow = ArrowHeight(upright);
    CBrush edge(GetSysColor(COLOR_BTNSHADOW));
    for (const bool back : {true, false}) {
        CRect box = back ? CRect(upright.left, upright.top, upright.right, upright.top + arrow)
                         : CRect(upright.left, upright.bottom - arrow, upright.right, upright.bottom);
        // The boxes are laid out upright and turned back only for drawing.
        box = Lying(bar) ? Exchanged(box) : box;
        dc.FillSolidRect(&box, GetSysColor(COLOR_BTNFACE));
        dc.FrameRect(&box, &edge);
        Arrow(dc, box, back, Lying(bar), GetSysColor(COLOR_BTNTEXT));
    }
    const CRect thumb = Thumb(bar, top, rows, perPage);
    dc.FillSolidRect(&thumb, GetSysColor(COLOR_BTNFACE));
    dc.FrameRect(&thumb, &edge);
}

int RowScrollBarClick(const CRect& bar, int top, int rows, int perPage, int at) {
    // The highest top row that still fills a page; 0 when all rows fit.
    const int last = std::max(0, rows - perPage);
    const CRect upright = Upright(bar);
    const int arrow = ArrowHeight(upright);
    const CRect lengthwise = Thumb(bar, top, rows, perPage);
    const CRect thumb = Lying(bar) ? Exchanged(lengthwise) : lengthwise;
    // `at` is the click's position along the bar, y for an upright bar and x for a lying one. A
    // click on the thumb itself leaves the top row as it is.
    int next = top;
    if (at < upright.top + arrow)
        next = top - 1;
    else if (at >= upright.bottom - arrow)
        next = top + 1;
    else if (at < thumb.top)
        next = top - std::max(1, perPage);
    else if (at >= thumb.bottom)
        next = top + std::max(1, perPage);
    // Keeps a page step within the rows: with 100 rows, 20 per page and top 75, paging on asks for
    // 95 and gets 80.
    return std::clamp(next, 0, last);
}

void PaintBorder(CDC& dc, const CWnd& window, const CRect& client) {
    // Either style gives the same single frame, drawn along the edge of the given rectangle.
    if ((window.GetStyle() & WS_BORDER) || (window.GetExStyle() & WS_EX_CLIENTEDGE)) {
        CBrush frame(GetSysColor(COLOR_BTNSHADOW));
        dc.FrameRect(&client, &frame);
    }
}

}  // namespace zui::detail
