/*
 * Paints a row of segments inside an optional frame and reports mouse clicks on them to the parent
 * window. Setters change stored state, and OnPaint draws everything from it. Segment rectangles
 * are derived from client_, which is therefore refreshed on subclassing, sizing and painting. A
 * segment's own colour is found in two steps, from index to kind and from kind to colour. A click
 * does not move the selection; that takes a call to SetCurSel.
 */
#include "app/skin/ui/ZkSegSlider.h"

#include "platform/ui/gdi.h"

void CZkSegSlider::PreSubclassWindow() {
    // A static control without SS_NOTIFY lets mouse input fall through to the parent, so the click
    // handlers would not run.
    ModifyStyle(0, SS_NOTIFY);
    GetClientRect(&client_);
    CWnd::PreSubclassWindow();
}

void CZkSegSlider::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    GetClientRect(&client_);
}

void CZkSegSlider::SetSegmentCount(int count, BOOL redraw) {
    SetValue(&count_, count, redraw);
}

void CZkSegSlider::SetSelectColor(COLORREF colour, BOOL redraw) {
    if (colour != selectColour_) {
        selectColour_ = colour;
        InvalidateSegment(selected_, FALSE, redraw);
    }
}

// The index is not checked here. Entries 0 to 3 turn the top, bottom, left and right sides of the
// frame on or off, and 4 lets clicks reach the parent.
void CZkSegSlider::SetSwitch(int index, BOOL on, BOOL redraw) {
    SetValue(&switches_[index], on != 0, redraw);
}

// Adds or replaces, while ChangeKindColor refuses an unknown kind. Neither invalidates, so
// segments on screen keep the old colour until the next paint.
BOOL CZkSegSlider::SetKindColor(int kind, COLORREF colour) {
    kindColours_[kind] = colour;
    return TRUE;
}

BOOL CZkSegSlider::ChangeKindColor(int kind, COLORREF colour) {
    auto it = kindColours_.find(kind);
    if (it == kindColours_.end()) {
        return FALSE;
    }
    it->second = colour;
    return TRUE;
}

BOOL CZkSegSlider::GetKindColor(int kind, COLORREF* colour) const {
    auto it = kindColours_.find(kind);
    if (it == kindColours_.end()) {
        return FALSE;
    }
    *colour = it->second;
    return TRUE;
}

BOOL CZkSegSlider::SetSegmentKind(int index, int kind, BOOL redraw) {
    if (!IsValid(index) || !HasKind(kind)) {
        return FALSE;
    }
    auto it = segmentKinds_.find(index);
    if (it == segmentKinds_.end() || it->second != kind) {
        segmentKinds_[index] = kind;
        InvalidateSegment(index, FALSE, redraw);
    }
    return TRUE;
}

BOOL CZkSegSlider::GetSegmentKind(int index, int* kind) const {
    auto it = segmentKinds_.find(index);
    if (!IsValid(index) || it == segmentKinds_.end()) {
        return FALSE;
    }
    *kind = it->second;
    return TRUE;
}

BOOL CZkSegSlider::GetSegmentColor(int index, COLORREF* colour) const {
    int kind = 0;
    return GetSegmentKind(index, &kind) && GetKindColor(kind, colour);
}

BOOL CZkSegSlider::HasSegmentKind(int index) const {
    int kind = 0;
    return GetSegmentKind(index, &kind);
}

BOOL CZkSegSlider::RemoveSegmentKind(int index, BOOL redraw) {
    if (!IsValid(index) || segmentKinds_.erase(index) == 0) {
        return FALSE;
    }
    InvalidateSegment(index, FALSE, redraw);
    return TRUE;
}

void CZkSegSlider::ClearSegmentKinds() {
    segmentKinds_.clear();
    if (m_hWnd) {
        Invalidate(FALSE);
    }
}

int CZkSegSlider::GetFirstKindSegment() const {
    if (segmentKinds_.empty() || !HasKind(segmentKinds_.begin()->second)) {
        return -1;
    }
    return segmentKinds_.begin()->first;
}

int CZkSegSlider::GetLastKindSegment() const {
    if (segmentKinds_.empty() || !HasKind(segmentKinds_.rbegin()->second)) {
        return -1;
    }
    return segmentKinds_.rbegin()->first;
}

// The index is stored unchecked. One that IsValid rejects shows no selection, since GetSegmentRect
// fails for it and OnPaint skips the fill.
void CZkSegSlider::SetCurSel(int index, BOOL redraw) {
    if (index == selected_) {
        return;
    }
    // The old segment must be invalidated before selected_ changes, or its highlight could stay on
    // screen.
    InvalidateSegment(selected_, FALSE, redraw);
    selected_ = index;
    InvalidateSegment(selected_, FALSE, redraw);
}

int CZkSegSlider::FreeWidth() const {
    const int unit = lineWidth_ + 2 * gap_;
    return (client_.right - client_.left) - 2 * margin_ - lineWidth_ - count_ * unit;
}

BOOL CZkSegSlider::GetSegmentRect(int index, RECT* rect) const {
    const int free = FreeWidth();
    if (!IsValid(index) || free <= 0) {
        return FALSE;
    }
    const int unit = lineWidth_ + 2 * gap_;
    const double w = static_cast<double>(free) / count_;
    const int base = margin_ + lineWidth_ + gap_;
    // Truncating the running product, instead of adding up a rounded width, keeps rounding errors
    // from piling up. In the example w is 18.5: segment 0 spans 8 to 26, segment 1 spans 30 to 49,
    // and the last ends at 94.
    rect->left = index * unit + static_cast<int>(w * index) + base;
    rect->right = index * unit + static_cast<int>(w * (index + 1)) + base;
    rect->top = base;
    rect->bottom = client_.bottom - base;
    return TRUE;
}

BOOL CZkSegSlider::HitTest(int x, int y, int* index) const {
    RECT unused;
    return HitTest(x, y, index, &unused);
}

// Divides the width into adjoining strips, so a point on a line or gap still hits a segment, and y
// plays no part. In the example c is 8 and the pitch 23.5: x = 27 gives 0.98, segment 0, and x =
// 28 gives 1.02, segment 1.
BOOL CZkSegSlider::HitTest(int x, int, int* index, RECT* rect) const {
    if (count_ <= 0) {
        return FALSE;
    }
    const int c = gap_ + margin_ + lineWidth_;
    const double pitch = static_cast<double>(client_.right - client_.left - c) / count_;
    // No pitch, or a point left of the first segment, hits no segment.
    if (pitch <= 0) {
        return FALSE;
    }
    const double at = (x - c * 0.5) / pitch;
    // Has to come before the cast, which truncates toward zero and would turn -0.04 into segment
    // 0.
    if (at < 0) {
        return FALSE;
    }
    int i = static_cast<int>(at);
    if (i >= count_) {
        i = count_ - 1;
    }
    *index = i;
    if (!GetSegmentRect(i, rect)) {
        *rect = RECT{0, 0, 0, 0};
    }
    return TRUE;
}

void CZkSegSlider::InvalidateSegment(int index, BOOL erase, BOOL redraw) {
    RECT r;
    // Without a window only the state changes, so this does nothing before the control is created.
    if (redraw && m_hWnd && GetSegmentRect(index, &r)) {
        InvalidateRect(&r, erase);
    }
}

BOOL CZkSegSlider::AfterBackground(int loaded) {
    if (!loaded) {
        return FALSE;
    }
    if (m_hWnd) {
        Invalidate(FALSE);
    }
    return TRUE;
}

BOOL CZkSegSlider::LoadBackground(UINT bitmapId) {
    return AfterBackground(background_.LoadBitmapResource(bitmapId));
}

BOOL CZkSegSlider::LoadBackground(UINT resourceId, const std::wstring& type) {
    return AfterBackground(background_.LoadResourceData(resourceId, type));
}

BOOL CZkSegSlider::LoadBackgroundFile(const std::wstring& path) {
    return AfterBackground(background_.LoadFile(path));
}

BOOL CZkSegSlider::CopyBackground(CBitmap* bitmap) {
    return AfterBackground(background_.CopyFromBitmapObject(bitmap));
}

BOOL CZkSegSlider::SetBackground(HBITMAP bitmap) {
    return AfterBackground(background_.ShareBitmap(bitmap));
}

BOOL CZkSegSlider::SetParentBackground(HBITMAP bitmap) {
    return AfterBackground(parentBackground_.ShareBitmap(bitmap));
}

void CZkSegSlider::OnPaint() {
    CPaintDC dc(this);
    GetClientRect(&client_);
    const CRect c = client_;
    if (parentBackground_.GetHandle()) {
        // Picks the part of the parent's picture that lies under the control: at (30, 40) in the
        // parent's client area, drawing starts from (30, 40) in the bitmap.
        CRect source = c;
        ClientToScreen(&source);
        if (CWnd* parent = GetParent()) {
            parent->ScreenToClient(&source);
        }
        parentBackground_.DrawRect(&dc, c, source.TopLeft());
    } else if (background_.GetHandle()) {
        background_.Draw(&dc, CPoint(0, 0), CPoint(0, 0));
    } else {
        dc.FillSolidRect(&c, bkColour_);
    }
    const int lw = lineWidth_;
    CRect b = c;
    b.DeflateRect(margin_, margin_);
    b.left += lw / 2;
    b.top += lw / 2;
    b.right -= (lw + 1) / 2;
    b.bottom -= (lw + 1) / 2;
    CPen pen(PS_SOLID, lw, lineColour_);
    CPen* oldPen = dc.SelectObject(&pen);
    const bool top = switches_[0], bottom = switches_[1], left = switches_[2], right = switches_[3];
    const POINT walk[5] = {
        {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
    // The walk runs clockwise, so the switches are reordered to match. A side that is off still
    // moves the pen, so the next one starts at its own corner.
    const bool sides[4] = {top, right, bottom, left};
    dc.MoveTo(walk[0].x, walk[0].y);
    for (int i = 0; i < 4; ++i) {
        if (sides[i]) {
            dc.LineTo(walk[i + 1].x, walk[i + 1].y);
        } else {
            dc.MoveTo(walk[i + 1].x, walk[i + 1].y);
        }
    }
    if (top || left) {
        dc.FillSolidRect(c.left, c.top, lw, lw, lineColour_);
    }
    if (left || bottom) {
        dc.FillSolidRect(c.left, c.bottom - lw, lw, lw, lineColour_);
    }
    if (top || right) {
        dc.FillSolidRect(c.right - lw, c.top, lw, lw, lineColour_);
    }
    if (bottom || right) {
        dc.FillSolidRect(c.right - lw, c.bottom - lw, lw, lw, lineColour_);
    }
    const int free = FreeWidth();
    if (count_ > 0 && free > 0) {
        const int unit = lw + 2 * gap_;
        const double step = unit + static_cast<double>(free) / count_;
        for (int i = 1; i < count_; ++i) {
            // The unit is a whole number, so this truncation drops the same fraction as
            // GetSegmentRect. In the example step is 22.5 and the first line lands at 28, between
            // 26 and 30.
            const int x = margin_ + lw / 2 + static_cast<int>(i * step);
            dc.MoveTo(x, b.top);
            dc.LineTo(x, b.bottom);
        }
        RECT r;
        for (int i = 0; i < count_; ++i) {
            if (GetSegmentRect(i, &r)) {
                dc.FillSolidRect(&r, segmentColour_);
            }
        }
        // Later fills cover earlier ones: a kind's colour over the plain one, then the selection
        // over both.
        for (const auto& [index, kind] : segmentKinds_) {
            auto colour = kindColours_.find(kind);
            if (colour != kindColours_.end() && GetSegmentRect(index, &r)) {
                dc.FillSolidRect(&r, colour->second);
            }
        }
        if (GetSegmentRect(selected_, &r)) {
            dc.FillSolidRect(&r, selectColour_);
        }
    }
    dc.SelectObject(oldPen);
}

// The parent gets the control id in WPARAM and the segment index in LPARAM, and handles them
// before SendMessage returns. Default runs after a miss too, so the message still gets its
// standard processing.
void CZkSegSlider::Click(UINT message, CPoint point) {
    int index = 0;
    if (switches_[4] && HitTest(point.x, point.y, &index)) {
        if (CWnd* parent = GetParent()) {
            parent->SendMessage(message, static_cast<WPARAM>(GetDlgCtrlID() & 0xFFFF), index);
        }
    }
    Default();
}

void CZkSegSlider::OnLButtonDown(UINT, CPoint point) {
    Click(UM_SEGSLIDER_LCLICK, point);
}

// Windows sends the first press of a double click as an ordinary button down, so the parent gets
// the left-click message before this one.
void CZkSegSlider::OnLButtonDblClk(UINT, CPoint point) {
    Click(UM_SEGSLIDER_DBLCLK, point);
}

void CZkSegSlider::OnRButtonDown(UINT, CPoint point) {
    Click(UM_SEGSLIDER_RCLICK, point);
}
