/*
 * Implements a base control that keeps a picture made of cells and an optional background, a text
 * label, and a bar that shows a value as the filled share of a two-cell picture. The SetPicture
 * overloads load in different ways and meet in StorePicture, which records the grid and asks for a
 * repaint. In the bar, SetValue is the owner's way in and sends nothing, while the mouse goes
 * through TrackTo, which tells the parent of each change.
 */
#include "app/skin/ui/ZkStatic.h"

#include <algorithm>

CZkStaticBasic::~CZkStaticBasic() = default;

// loaded is the result of a load that has already run. After a failure pictureLoaded_ stays false,
// and CZkStaticVolume paints nothing until a later load succeeds. The grid must be stored before
// SizeToPicture, which divides by it.
BOOL CZkStaticBasic::StorePicture(int loaded, int columns, int rows, BOOL resize) {
    pictureLoaded_ = false;
    if (!loaded) {
        return FALSE;
    }
    rows_ = rows;
    columns_ = columns;
    hasPicture_ = true;
    pictureLoaded_ = true;
    if (resize) {
        SizeToPicture();
    }
    if (m_hWnd) {
        Invalidate(FALSE);
    }
    return TRUE;
}

BOOL CZkStaticBasic::SetPicture(UINT resourceId, const std::wstring& type, int columns, int rows,
                                BOOL resize) {
    return StorePicture(picture_.LoadResourceData(resourceId, type), columns, rows, resize);
}

BOOL CZkStaticBasic::SetPicture(const std::wstring& path, int columns, int rows, BOOL resize) {
    return StorePicture(picture_.LoadFile(path), columns, rows, resize);
}

BOOL CZkStaticBasic::SetPicture(CBitmap* bitmap, int columns, int rows, BOOL resize) {
    return StorePicture(picture_.CopyFromBitmapObject(bitmap), columns, rows, resize);
}

BOOL CZkStaticBasic::SetPicture(HBITMAP shared, int columns, int rows, BOOL resize) {
    return StorePicture(picture_.ShareBitmap(shared), columns, rows, resize);
}

void CZkStaticBasic::SizeToPicture() {
    SIZE size{};
    // A grid of no cells has no cell size.
    if (picture_.GetSize(&size) && columns_ > 0 && rows_ > 0) {
        // The window takes the size of one cell: a 200 by 20 picture with 2 columns and 1 row
        // gives 100 by 20.
        SetWindowPos(HWND_TOP, 0, 0, size.cx / columns_, size.cy / rows_,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
}

void CZkStaticBasic::SetBackground(HBITMAP bitmap, CWnd* owner) {
    backgroundOwner_ = owner;
    background_.ShareBitmap(bitmap);
}

void CZkStaticBasic::PreSubclassWindow() {
    ModifyStyle(0, SS_NOTIFY);
    CStatic::PreSubclassWindow();
}

// Gives the control's place in the owner's client area, which is where its piece of the background
// bitmap begins. Without an owner the parent is used.
CPoint CZkStaticBasic::BackgroundOrigin() const {
    CRect r;
    GetClientRect(&r);
    ClientToScreen(&r);
    if (CWnd* owner = backgroundOwner_ ? backgroundOwner_ : GetParent()) {
        owner->ScreenToClient(&r);
    }
    return r.TopLeft();
}

void CZkStaticText::SetText(const std::wstring& text, UINT format) {
    text_ = text;
    // A format of 0 keeps the present one.
    if (format != 0) {
        format_ = format;
    }
    Invalidate(FALSE);
}

void CZkStaticText::SetTextColor(COLORREF colour) {
    if (colour != textColour_) {
        textColour_ = colour;
        Invalidate(TRUE);
    }
}

BOOL CZkStaticText::OnEraseBkgnd(CDC* dc) {
    CRect r;
    GetClientRect(&r);
    if (background_.GetHandle()) {
        background_.DrawRect(dc, r, BackgroundOrigin());
    } else if (picture_.GetHandle()) {
        picture_.DrawRect(dc, r, CPoint(0, 0));
    } else {
        dc->FillSolidRect(&r, bkColour_);
    }
    return TRUE;
}

void CZkStaticText::OnPaint() {
    // Constructed even when there is no text, because it validates the window; otherwise WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    if (text_.empty()) {
        return;
    }
    CRect r;
    GetClientRect(&r);
    // Only the letters are drawn, so the background painted by OnEraseBkgnd shows between them.
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = nullptr;
    if (HFONT font = GetFont()) {
        oldFont = dc.SelectObject(CFont::FromHandle(font));
    }
    const COLORREF oldColour = dc.SetTextColor(textColour_);
    dc.DrawText(text_, &r, format_);
    dc.SetTextColor(oldColour);
    if (oldFont) {
        dc.SelectObject(oldFont);
    }
    dc.SetBkMode(oldMode);
}

CZkStaticVolume::CZkStaticVolume() {
    columns_ = 2;
    rows_ = 1;
}

CZkStaticVolume::~CZkStaticVolume() {
    if (tooltip_.GetSafeHwnd()) {
        tooltip_.DestroyWindow();
    }
}

void CZkStaticVolume::SetValue(int value) {
    // Capped only from above; OnPaint shows a value of 0 or less as an empty bar.
    value = std::min(value, maximum_);
    previous_ = value_;
    value_ = value;
    if (value_ != previous_) {
        UpdateToolTip();
        Invalidate(TRUE);
    }
}

void CZkStaticVolume::SetMaxValue(int maximum) {
    // The value is a share of the maximum, so a maximum below 1 is refused.
    if (maximum <= 0 || maximum == maximum_) {
        return;
    }
    maximum_ = maximum;
    value_ = std::min(value_, maximum_);
    previous_ = value_;
}

void CZkStaticVolume::EnsureToolTip() {
    if (!tooltip_.GetSafeHwnd() && tooltip_.Create(this, 0)) {
        tooltip_.SendMessage(TTM_ACTIVATE, TRUE);
    }
}

void CZkStaticVolume::EnableToolTip(BOOL enable) {
    EnsureToolTip();
    tooltip_.SendMessage(TTM_ACTIVATE, enable);
}

void CZkStaticVolume::UpdateToolTip() {
    EnsureToolTip();
    const std::wstring text = std::to_wstring(value_);
    if (tooltip_.SendMessage(TTM_GETTOOLCOUNT) == 0) {
        tooltip_.AddWindowTool(this, text);
    } else {
        tooltip_.UpdateTipText(text, this, CZkWTipCtrl::kSelfTool);
    }
}

void CZkStaticVolume::PreSubclassWindow() {
    // Attaching to a window resets the bar to 100, or to maximum_ if that is lower, so an owner's
    // value has to be set afterwards.
    SetValue(100);
    CZkStaticBasic::PreSubclassWindow();
}

// Under capture the point may lie outside the bar, so it is clamped to the ends. A vertical bar
// counts from the bottom: with height 200 and maximum 100, y = 50 gives (200 - 50) * 100 / 200 =
// 75. The product is 64-bit so that a large maximum does not overflow it.
int CZkStaticVolume::ValueFromPoint(CPoint point) const {
    CRect r;
    GetClientRect(&r);
    // A bar of no height (or width) has no level to point at.
    if (vertical_) {
        const int h = r.Height();
        if (h <= 0) {
            return 0;
        }
        const int d = std::clamp(static_cast<int>(point.y - r.top), 0, h);
        return static_cast<int>(static_cast<int64_t>(h - d) * maximum_ / h);
    }
    const int w = r.Width();
    if (w <= 0) {
        return 0;
    }
    const int d = std::clamp(static_cast<int>(point.x - r.left), 0, w);
    return static_cast<int>(static_cast<int64_t>(d) * maximum_ / w);
}

// The value is stored before the parent hears of it, and the tooltip is refreshed after, so it
// shows value_ as the parent's handler leaves it.
void CZkStaticVolume::TrackTo(CPoint point) {
    previous_ = value_;
    value_ = ValueFromPoint(point);
    if (value_ != previous_) {
        if (CWnd* parent = GetParent()) {
            parent->SendMessage(UM_SLIDER_POSCHANGING, static_cast<WPARAM>(GetDlgCtrlID()), value_);
        }
        UpdateToolTip();
        Invalidate(TRUE);
    }
}

void CZkStaticVolume::OnLButtonDown(UINT, CPoint point) {
    if (adjustable_) {
        // Tracking starts with the press, so a click without movement also sets the level.
        TrackTo(point);
        SetCapture();
    }
    Default();
}

void CZkStaticVolume::OnMouseMove(UINT, CPoint point) {
    if (adjustable_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        if (::GetCapture() == m_hWnd) {
            TrackTo(point);
        }
    }
    Default();
}

void CZkStaticVolume::OnLButtonUp(UINT, CPoint) {
    // adjustable_ is not asked here, so a drag ends properly even if adjusting was switched off
    // during it.
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    Default();
}

void CZkStaticVolume::OnPaint() {
    CPaintDC dc(this);
    if (!pictureLoaded_ || !hasPicture_) {
        return;
    }
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, 0);
    // The first cell covers the whole bar; the second is then laid over the share that value_
    // fills.
    picture_.DrawCellClipped(&dc, r, 2, 0, 1, 0);
    if (value_ <= 0) {
        return;
    }
    if (vertical_) {
        // With height 200, value 75 of 100 gives a level of 150. The strip from y = 50 to 200 is
        // drawn and its source also starts at y = 50, so the two cells line up.
        const int level = static_cast<int>(static_cast<int64_t>(r.Height()) * value_ / maximum_);
        picture_.DrawCellPartClipped(&dc, CRect(r.left, r.bottom - level, r.right, r.bottom),
                                     CPoint(0, r.bottom - level), 2, 1, 1, 0);
    } else {
        const int level = static_cast<int>(static_cast<int64_t>(r.Width()) * value_ / maximum_);
        picture_.DrawCellPartClipped(&dc, CRect(r.left, r.top, r.left + level, r.bottom), CPoint(r.left, 0),
                                     2, 1, 1, 0);
    }
}
