/*
 * Adds arithmetic, comparison and containment tests to the plain Win32 POINT, SIZE and RECT by
 * deriving from them without new fields, so the classes convert to and from the structures freely.
 * The rules for rectangles live in the CRect methods. Apart from SetRect, the free functions copy
 * the caller's RECT into a CRect and let the method of the same meaning work on it, and those that
 * produce a rectangle write the result back. The free functions dereference their pointers
 * unchecked, so callers must pass valid ones.
 */
#pragma once
// Point, size and rectangle helpers over the Win32 structures, with the rules windows rely on:
// right and bottom are exclusive, an empty rectangle has no positive width or height.
#include <algorithm>

#include "platform/ui/uitypes.h"

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int px, int py) : POINT{px, py} {}
    CPoint(POINT p) : POINT(p) {}
    // A point packed as a message's lParam: x in the low word, y in the high word, both signed.
    explicit CPoint(LPARAM packed) : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}
    void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }
    // Of the class's own type, so that C++20's reversed comparisons match it as exactly as the
    // written ones; a POINT converts.
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    CPoint operator+(const POINT& o) const { return CPoint(x + o.x, y + o.y); }
    CPoint operator-(const POINT& o) const { return CPoint(x - o.x, y - o.y); }
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int w, int h) : SIZE{w, h} {}
    CSize(SIZE s) : SIZE(s) {}
    bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the half and rounds toward zero: edges 0 and 5 give 2, edges -5 and 0
    // give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // One flat or inverted dimension is enough to be empty, while IsRectNull wants four zeros: (5,
    // 5, 5, 5) is empty but not null.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // With the right edge exclusive, 0 to 10 holds 9 but not 10, so two rectangles sharing an edge
    // never both claim a point.
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    void SetRectEmpty() { *this = CRect(); }
    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    // Shifting by the difference keeps the size: 10 to 30 moved to x 5 shifts by -5 and becomes 5
    // to 25.
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void InflateRect(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void InflateRect(int l, int t, int r, int b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void NormalizeRect() {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // The result is built in r before this object is written, so a or b may be this very
    // rectangle. 0 to 10 with 5 to 20 gives 5 to 10; 0 to 10 with 10 to 20 only touches, which
    // counts as empty and stores zeros.
    bool IntersectRect(const RECT& a, const RECT& b) {
        CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
        if (r.IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        *this = r;
        return true;
    }
    // An empty operand is left out rather than merged, since an all-zero rectangle would otherwise
    // stretch the union to the origin. When both are empty the result is a copy of b and the
    // answer is false.
    bool UnionRect(const RECT& a, const RECT& b) {
        const CRect ra(a), rb(b);
        if (ra.IsRectEmpty()) {
            *this = rb;
        } else if (rb.IsRectEmpty()) {
            *this = ra;
        } else {
            *this = CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                          std::max(a.bottom, b.bottom));
        }
        return !IsRectEmpty();
    }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

inline BOOL PtInRect(const RECT* r, POINT p) {
    return CRect(*r).PtInRect(p) ? TRUE : FALSE;
}
inline BOOL IsRectEmpty(const RECT* r) {
    return CRect(*r).IsRectEmpty() ? TRUE : FALSE;
}
inline BOOL SetRect(RECT* r, int l, int t, int rr, int b) {
    *r = RECT{l, t, rr, b};
    return TRUE;
}
inline BOOL OffsetRect(RECT* r, int dx, int dy) {
    CRect c(*r);
    c.OffsetRect(dx, dy);
    *r = c;
    return TRUE;
}
inline BOOL InflateRect(RECT* r, int dx, int dy) {
    CRect c(*r);
    c.InflateRect(dx, dy);
    *r = c;
    return TRUE;
}
inline BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    // Working in a local lets out point to the same rectangle as a or b.
    CRect c;
    const bool any = c.IntersectRect(*a, *b);
    *out = c;
    return any ? TRUE : FALSE;
}
