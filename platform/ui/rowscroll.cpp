#include "platform/ui/rowscroll.h"

#include <algorithm>

#include "platform/ui/gdiobjects.h"

namespace zui::detail {

namespace {

int ArrowHeight(const CRect& bar) {
    return std::min(bar.Width(), bar.Height() / 3);
}

// The thumb's rectangle on the track between the arrows; at least a few pixels long.
CRect Thumb(const CRect& bar, int top, int rows, int perPage) {
    const int arrow = ArrowHeight(bar);
    const int track = bar.Height() - 2 * arrow;
    const int length = std::max(std::min(8, track), track * perPage / std::max(1, rows));
    const int last = std::max(1, rows - perPage);
    const int offset = (track - length) * std::clamp(top, 0, last) / last;
    return CRect(bar.left, bar.top + arrow + offset, bar.right, bar.top + arrow + offset + length);
}

// A small filled triangle pointing up or down, centred in `box`.
void Arrow(CDC& dc, const CRect& box, bool up, COLORREF colour) {
    const int cx = box.left + box.Width() / 2;
    const int cy = box.top + box.Height() / 2;
    for (int i = 0; i < 4; ++i) {
        const int y = up ? cy - 2 + i : cy + 1 - i;
        dc.FillSolidRect(cx - i, y, 2 * i + 1, 1, colour);
    }
}

}  // namespace

CRect RowScrollBarRect(const CRect& client, int rows, int perPage) {
    if (rows <= perPage || client.Height() <= 0) {
        return CRect(0, 0, 0, 0);
    }
    const int width = std::min<int>(::GetSystemMetrics(SM_CXVSCROLL), client.Width());
    return CRect(client.right - width, client.top, client.right, client.bottom);
}

void PaintRowScrollBar(CDC& dc, const CRect& bar, int top, int rows, int perPage) {
    if (bar.IsRectEmpty()) {
        return;
    }
    dc.FillSolidRect(&bar, GetSysColor(COLOR_3DLIGHT));
    const int arrow = ArrowHeight(bar);
    CBrush edge(GetSysColor(COLOR_BTNSHADOW));
    for (const CRect& box : {CRect(bar.left, bar.top, bar.right, bar.top + arrow),
                             CRect(bar.left, bar.bottom - arrow, bar.right, bar.bottom)}) {
        dc.FillSolidRect(&box, GetSysColor(COLOR_BTNFACE));
        dc.FrameRect(&box, &edge);
        Arrow(dc, box, box.top == bar.top, GetSysColor(COLOR_BTNTEXT));
    }
    const CRect thumb = Thumb(bar, top, rows, perPage);
    dc.FillSolidRect(&thumb, GetSysColor(COLOR_BTNFACE));
    dc.FrameRect(&thumb, &edge);
}

int RowScrollBarClick(const CRect& bar, int top, int rows, int perPage, int y) {
    const int last = std::max(0, rows - perPage);
    const int arrow = ArrowHeight(bar);
    const CRect thumb = Thumb(bar, top, rows, perPage);
    int next = top;
    if (y < bar.top + arrow)
        next = top - 1;
    else if (y >= bar.bottom - arrow)
        next = top + 1;
    else if (y < thumb.top)
        next = top - std::max(1, perPage);
    else if (y >= thumb.bottom)
        next = top + std::max(1, perPage);
    return std::clamp(next, 0, last);
}

void PaintBorder(CDC& dc, const CWnd& window, const CRect& client) {
    if ((window.GetStyle() & WS_BORDER) || (window.GetExStyle() & WS_EX_CLIENTEDGE)) {
        CBrush frame(GetSysColor(COLOR_BTNSHADOW));
        dc.FrameRect(&client, &frame);
    }
}

}  // namespace zui::detail
