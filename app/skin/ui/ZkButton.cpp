/*
 * Paints skinned buttons from cells of a picture and reports mouse activity to the parent. The
 * mouse handlers keep hovered_ and pressed_ and invalidate the window; at the next paint
 * UpdateDrawState turns these flags into visualState_, which picks the cell column and the caption
 * colour. The row comes from the toggle or check value held by the derived classes. Those values
 * are kept here because PreSubclassWindow switches the control to owner-draw, after which the
 * system no longer tracks a check state. A drawing method must call UpdateDrawState before it uses
 * the column or colour, or it paints the state of the previous paint.
 */
#include "app/skin/ui/ZkButton.h"

#include <algorithm>

namespace {

// Packs a point like the lParam of a mouse message, y in the high word and x in the low word: x =
// -3, y = 5 gives 0x0005FFFD. The mask keeps the sign bits of a negative x out of y, and the
// receiver has to read both halves as signed 16-bit numbers.
LPARAM PackPoint(CPoint point) {
    return static_cast<LPARAM>((static_cast<uint32_t>(point.y) << 16) |
                               (static_cast<uint32_t>(point.x) & 0xFFFF));
}

// Trims top and bottom equally around the centre. From 20 to 13 the trim is 3 on either side, so
// the result is 14 high and the odd pixel stays. A height larger than the rectangle gives a
// negative trim, which makes the rectangle grow instead.
void ShrinkToHeight(CRect* rect, int height) {
    const int dy = (rect->Height() - height) / 2;
    rect->top += dy;
    rect->bottom -= dy;
}

}  // namespace

CZkButtonBasic::CZkButtonBasic() = default;

CZkButtonBasic::~CZkButtonBasic() {
    notifications_.clear();
}

// The grid changes only after a successful load, so a failed one leaves columns_ and rows_ as they
// were. They must be set before SizeToPicture, which divides by them.
BOOL CZkButtonBasic::StorePicture(int loaded, UINT columns, UINT rows, BOOL resize) {
    if (!loaded) {
        return FALSE;
    }
    columns_ = columns;
    rows_ = rows;
    if (resize) {
        SizeToPicture();
    }
    return TRUE;
}

BOOL CZkButtonBasic::SetPicture(UINT bitmapId, UINT columns, UINT rows, BOOL resize) {
    return StorePicture(picture_.LoadBitmapResource(bitmapId), columns, rows, resize);
}

BOOL CZkButtonBasic::SetPicture(UINT resourceId, const std::wstring& type, UINT columns, UINT rows,
                                BOOL resize) {
    return StorePicture(picture_.LoadResourceData(resourceId, type), columns, rows, resize);
}

BOOL CZkButtonBasic::SetPicture(const std::wstring& path, UINT columns, UINT rows, BOOL resize) {
    return StorePicture(picture_.LoadFile(path), columns, rows, resize);
}

BOOL CZkButtonBasic::SetPicture(CBitmap* bitmap, UINT columns, UINT rows, BOOL resize) {
    return StorePicture(picture_.CopyFromBitmapObject(bitmap), columns, rows, resize);
}

BOOL CZkButtonBasic::SetPicture(HBITMAP shared, UINT columns, UINT rows, BOOL resize) {
    return StorePicture(picture_.ShareBitmap(shared), columns, rows, resize);
}

bool CZkButtonBasic::HasPictureSize(SIZE* size) const {
    return picture_.GetSize(size) != 0;
}

void CZkButtonBasic::SizeToPicture() {
    SIZE size{};
    // A grid with zero columns or rows would divide by zero, so it leaves the window size alone.
    // Otherwise the window becomes one cell large: a 120 by 44 picture with 4 columns and 2 rows
    // gives 30 by 22.
    if (HasPictureSize(&size) && columns_ > 0 && rows_ > 0) {
        SetWindowPos(HWND_TOP, 0, 0, static_cast<int>(static_cast<UINT>(size.cx) / columns_),
                     static_cast<int>(static_cast<UINT>(size.cy) / rows_), SWP_NOMOVE | SWP_NOOWNERZORDER);
    }
}

// Without a usable picture or grid both outputs stay untouched, so the caller must have
// initialised them; the Ex classes rely on this to keep their default box size.
void CZkButtonBasic::BoxSize(int* width, int* height) const {
    SIZE size{};
    if (HasPictureSize(&size) && columns_ > 0 && rows_ > 0) {
        *width = static_cast<int>(static_cast<UINT>(size.cx) / columns_);
        *height = static_cast<int>(static_cast<UINT>(size.cy) / rows_);
    }
}

void CZkButtonBasic::SetBackground(HBITMAP bitmap) {
    // Null is ignored, so a background once set cannot be removed through this method.
    if (bitmap) {
        background_.ShareBitmap(bitmap);
    }
}

BOOL CZkButtonBasic::CopyPicture(CBitmap* bitmap) const {
    return picture_.CopyToBitmapObject(bitmap);
}

void CZkButtonBasic::SetText(const std::wstring& text) {
    text_ = text;
    Invalidate(FALSE);
}

void CZkButtonBasic::SetTextColor(COLORREF colour, int state) {
    state = std::clamp(state, 0, 3);
    textColours_[state] = colour;
    // The flag tells a chosen black, which is 0, from a colour that was never set.
    colourSet_[state] = true;
}

COLORREF CZkButtonBasic::GetTextColor(int state) const {
    state = std::clamp(state, 0, 3);
    return colourSet_[state] ? textColours_[state] : textColours_[0];
}

BOOL CZkButtonBasic::AddNotify(UINT message) {
    notifications_.insert(message);
    return TRUE;
}

int CZkButtonBasic::RemoveNotify(UINT message) {
    return static_cast<int>(notifications_.erase(message));
}

// Sends only messages registered with AddNotify; for others it returns 0 and neither HandleNotify
// nor the parent sees them.
LRESULT CZkButtonBasic::NotifyParent(UINT message, WPARAM wParam, LPARAM lParam) {
    return IsNotifying(message) ? SendNotify(message, wParam, lParam) : 0;
}

LRESULT CZkButtonBasic::SendNotify(UINT message, WPARAM wParam, LPARAM lParam) {
    // A derived class can consume the message by returning true from HandleNotify; the parent then
    // does not get it and the caller sees 1.
    if (HandleNotify(message)) {
        return 1;
    }
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(message, wParam, lParam) : 0;
}

bool CZkButtonBasic::HandleNotify(UINT) {
    return false;
}

BOOL CZkButtonBasic::EnsureToolTip() {
    if (!tooltip_) {
        tooltip_ = std::make_unique<CZkWTipCtrl>();
    }
    // The window is checked apart from the object, so a tip whose creation failed earlier is tried
    // again on the next call.
    if (!tooltip_->GetSafeHwnd()) {
        tooltip_->Create(this, 0);
    }
    return tooltip_->GetSafeHwnd() != nullptr;
}

BOOL CZkButtonBasic::ActivateToolTip(BOOL activate) {
    // With no tool registered there is nothing to switch, so SetToolTipText has to succeed once
    // before this can.
    if (!EnsureToolTip() || tooltip_->SendMessage(TTM_GETTOOLCOUNT) == 0) {
        return FALSE;
    }
    tooltip_->SendMessage(TTM_ACTIVATE, activate);
    return TRUE;
}

BOOL CZkButtonBasic::SetToolTipText(const std::wstring& text, BOOL activate) {
    if (!EnsureToolTip()) {
        return FALSE;
    }
    // The first text registers this button as the tool; later texts replace that tool's text
    // instead of adding a second tool.
    if (tooltip_->SendMessage(TTM_GETTOOLCOUNT) == 0) {
        if (!tooltip_->AddWindowTool(this, text)) {
            return FALSE;
        }
    } else {
        tooltip_->UpdateTipText(text, this, CZkWTipCtrl::kSelfTool);
    }
    tooltip_->SendMessage(TTM_ACTIVATE, activate);
    return TRUE;
}

BOOL CZkButtonBasic::GetToolTipText(std::wstring& text) {
    return EnsureToolTip() && tooltip_->GetText(text, this, CZkWTipCtrl::kSelfTool);
}

BOOL CZkButtonBasic::SetBkColor(COLORREF colour) {
    bkColour_ = colour;
    return TRUE;
}

void CZkButtonBasic::PreSubclassWindow() {
    // The original type has to be read before ModifyStyle overwrites its bits with BS_OWNERDRAW;
    // afterwards a check box could not be told from a push button.
    const DWORD style = GetStyle();
    buttonType_ = style & 0x1F;
    textLeft_ = (style & BS_LEFTTEXT) != 0;
    flat_ = (style & BS_FLAT) != 0;
    auto_ = buttonType_ == BS_AUTOCHECKBOX || buttonType_ == BS_AUTO3STATE;
    threeState_ = buttonType_ == BS_3STATE || buttonType_ == BS_AUTO3STATE;
    autoRadio_ = buttonType_ == BS_AUTORADIOBUTTON;
    if (buttonType_ != BS_OWNERDRAW) {
        ModifyStyle(0x1F, BS_OWNERDRAW, SWP_FRAMECHANGED);
    }
    CButton::PreSubclassWindow();
}

void CZkButtonBasic::UpdateDrawState(const DRAWITEMSTRUCT* item) {
    focused_ = (item->itemState & ODS_FOCUS) != 0;
    // Both flags give 2, one alone gives 1: a button held down while the pointer has moved off it
    // looks the same as one merely hovered. Disabled overrides either flag below.
    visualState_ = hovered_ && pressed_ ? 2 : (hovered_ || pressed_) ? 1 : 0;
    if (item->itemState & ODS_DISABLED) {
        visualState_ = 3;
    }
}

void CZkButtonBasic::DrawItem(DRAWITEMSTRUCT* item) {
    UpdateDrawState(item);
}

int CZkButtonBasic::PictureColumn() const {
    // With a three-column picture the disabled state 3 has no cell and shows column 0.
    return static_cast<UINT>(visualState_) < columns_ ? visualState_ : 0;
}

COLORREF CZkButtonBasic::CaptionColour(CDC* dc) const {
    if (colourSet_[visualState_]) {
        return textColours_[visualState_];
    }
    // The grey is tested before the normal colour, so setting only colour 0 does not recolour a
    // disabled caption.
    if (visualState_ == 3) {
        return RGB(128, 128, 128);
    }
    return colourSet_[0] ? textColours_[0] : dc->GetTextColor();
}

// Measures the caption on one line first. With a line height of 16, a caption that is too wide is
// wrapped only if the area is at least 34 high (2 * 16 + 2); below that it stays on one line and
// is cut off. The rectangle is a copy, so the caller's area does not change.
void CZkButtonBasic::DrawCaptionIn(CDC* dc, CRect text, UINT baseFormat, bool keepMeasuredWidth) {
    const COLORREF oldColour = dc->SetTextColor(CaptionColour(dc));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect measured = text;
    dc->DrawText(text_, &measured, baseFormat | DT_CALCRECT);
    if (measured.Width() <= text.Width()) {
        if (keepMeasuredWidth) {
            text.left = measured.left;
            text.right = measured.right;
        }
        ShrinkToHeight(&text, measured.Height());
        dc->DrawText(text_, &text, baseFormat);
    } else if (text.Height() < 2 * measured.Height() + 2) {
        ShrinkToHeight(&text, measured.Height());
        dc->DrawText(text_, &text, baseFormat);
    } else {
        CRect wrapped = text;
        dc->DrawText(text_, &wrapped, baseFormat | DT_CALCRECT | DT_WORDBREAK);
        // A wrapped text that fills or exceeds the area is not centred, so it starts at the top
        // and loses its end rather than its first line.
        if (wrapped.Height() < text.Height()) {
            ShrinkToHeight(&text, wrapped.Height());
        }
        dc->DrawText(text_, &text, baseFormat | DT_WORDBREAK);
    }
    // The device context belongs to the sender of the draw request, so its mode and colour are put
    // back.
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
}

void CZkButtonBasic::DrawBoxItem(DRAWITEMSTRUCT* item, int row, int boxWidth, int boxHeight, bool radio) {
    UpdateDrawState(item);
    CDC* dc = CDC::FromHandle(item->hDC);
    const CRect itemRect = item->rcItem;
    if (background_.GetHandle()) {
        // The item rectangle is converted to the parent's client coordinates, so that a button at
        // (40, 25) copies the background from (40, 25) and joins the parent's picture without a
        // seam.
        CRect source = itemRect;
        ClientToScreen(&source);
        if (CWnd* parent = GetParent()) {
            parent->ScreenToClient(&source);
        }
        background_.DrawRect(dc, itemRect, source.TopLeft());
    }
    if (picture_.GetHandle()) {
        CRect box = itemRect;
        if (textLeft_) {
            box.left = box.right - boxWidth;
        } else {
            box.right = box.left + boxWidth;
        }
        // Limited to zero so that a box taller than the item is not moved above it.
        const int dy = std::max(0, (box.Height() - boxHeight) / 2);
        box.DeflateRect(0, dy);
        picture_.DrawCellClipped(dc, box, static_cast<int>(columns_), PictureColumn(),
                                 static_cast<int>(rows_), row);
    }
    if (text_.empty()) {
        return;
    }
    CRect text = itemRect;
    text.DeflateRect(1, 1);
    // With a 13 pixel box at the left of a 100 pixel item, the caption runs from 1 + 13 + 4 = 18
    // to 99; with BS_LEFTTEXT the gap is at the right instead.
    if (textLeft_) {
        text.right -= boxWidth + 4;
    } else {
        text.left += boxWidth + 4;
    }
    if (text.IsRectEmpty()) {
        return;
    }
    DrawCaptionIn(dc, text, DT_NOPREFIX | (textLeft_ ? DT_RIGHT : 0), true);
    if (focused_ && showFocus_) {
        if (radio) {
            dc->DrawFocusRect(&text);
        } else {
            CPen pen(PS_DOT, 1, focusColour_);
            CPen* old = dc->SelectObject(&pen);
            dc->MoveTo(text.left, text.top);
            dc->LineTo(text.left, text.bottom);
            dc->LineTo(text.right, text.bottom);
            dc->LineTo(text.right, text.top);
            dc->LineTo(text.left, text.top);
            // The pen must be deselected before it is destroyed at the end of the block.
            dc->SelectObject(old);
        }
    }
}

void CZkButtonBasic::NotifyMouse(UINT message, CPoint point) {
    NotifyParent(message, static_cast<WPARAM>(GetDlgCtrlID()), PackPoint(point));
}

void CZkButtonBasic::OnMouseMove(UINT flags, CPoint point) {
    Default();
    POINT screen = point;
    ClientToScreen(&screen);
    const HWND under = ::WindowFromPoint(screen);
    // The left button went down somewhere else and was dragged here: only the drag is reported,
    // and the button does not light up.
    if ((flags & MK_LBUTTON) && !hovered_ && !pressed_) {
        NotifyMouse(UM_BUTTON_DRAGOVER, point);
        return;
    }
    // While the button is held the standard control has the mouse captured, so moves also arrive
    // from outside; asking which window lies under the pointer tells the two apart.
    if (under == m_hWnd) {
        if (!hovered_) {
            hovered_ = true;
            Invalidate(TRUE);
            // Leave tracking ends once WM_MOUSELEAVE has been delivered, so it is requested again
            // at every entry.
            TRACKMOUSEEVENT track{16, TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&track);
            NotifyMouse(UM_BUTTON_MOUSEENTER, point);
        } else {
            NotifyMouse(UM_BUTTON_MOUSEMOVE, point);
        }
    } else if (hovered_) {
        // Clearing the flag here keeps a following OnMouseLeave silent, so one departure is
        // reported as MOUSEOUT or MOUSELEAVE, not both.
        hovered_ = false;
        Invalidate(TRUE);
        NotifyMouse(UM_BUTTON_MOUSEOUT, point);
    }
}

void CZkButtonBasic::OnMouseLeave() {
    if (hovered_) {
        hovered_ = false;
        Invalidate(TRUE);
        NotifyParent(UM_BUTTON_MOUSELEAVE, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    }
}

void CZkButtonBasic::OnLButtonDown(UINT, CPoint point) {
    Default();
    if (!pressed_) {
        pressed_ = true;
        if (hovered_) {
            Invalidate(FALSE);
        }
    }
    NotifyMouse(UM_BUTTON_LBUTTONDOWN, point);
}

void CZkButtonBasic::OnLButtonUp(UINT, CPoint point) {
    // The standard handling sends BN_CLICKED from inside this call, so a click handler still sees
    // IsPressed() true. The repaint below comes after it and shows a check value changed by the
    // click.
    Default();
    if (pressed_) {
        pressed_ = false;
        Invalidate(FALSE);
    }
    NotifyMouse(UM_BUTTON_LBUTTONUP, point);
}

void CZkButtonBasic::OnLButtonDblClk(UINT, CPoint point) {
    // A quick second press arrives here instead of in OnLButtonDown, and pressed_ is not set for
    // it.
    Default();
    NotifyMouse(UM_BUTTON_LBUTTONDBLCLK, point);
}

void CZkButtonBasic::OnRButtonDown(UINT, CPoint point) {
    Default();
    NotifyMouse(UM_BUTTON_RBUTTONDOWN, point);
}

void CZkButtonBasic::OnRButtonUp(UINT, CPoint point) {
    Default();
    NotifyMouse(UM_BUTTON_RBUTTONUP, point);
}

void CZkButtonBasic::OnRButtonDblClk(UINT, CPoint point) {
    Default();
    NotifyMouse(UM_BUTTON_RBUTTONDBLCLK, point);
}

// Losing the focus while held ends the press. The parent gets a button-up with a zero point, so an
// action begun on button-down can stop; the real release may still report a second one later.
void CZkButtonBasic::OnKillFocus(CWnd*) {
    Default();
    hovered_ = false;
    if (pressed_) {
        pressed_ = false;
        NotifyParent(UM_BUTTON_LBUTTONUP, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    }
}

BOOL CZkButtonST::SetState(UINT row) {
    // Rows count from 0 and are checked against the current grid, so the picture has to be set
    // before the row.
    if (row >= rows_) {
        return FALSE;
    }
    if (row != imageRow_) {
        imageRow_ = row;
        Invalidate(FALSE);
    }
    return TRUE;
}

void CZkButtonST::FillBackground(DRAWITEMSTRUCT* item) {
    // A button with a picture is covered by its cell, so the plain colour is needed only without
    // one.
    if (!picture_.GetHandle()) {
        CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, bkColour_);
    }
}

void CZkButtonST::DrawItem(DRAWITEMSTRUCT* item) {
    UpdateDrawState(item);
    CDC* dc = CDC::FromHandle(item->hDC);
    const CRect itemRect = item->rcItem;
    if (picture_.GetHandle()) {
        picture_.StretchCell(dc, itemRect, static_cast<int>(columns_), PictureColumn(),
                             static_cast<int>(rows_), static_cast<int>(imageRow_));
    } else {
        CRect frame = itemRect;
        frame.DeflateRect(2, 2);
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        // A flat button shows no edge until it is hovered or pressed. Swapping light and shadow
        // turns the raised edge into a sunken one.
        if (flat_) {
            if (visualState_ == 1) {
                dc->Draw3dRect(&frame, light, shadow);
            } else if (visualState_ == 2) {
                dc->Draw3dRect(&frame, shadow, light);
            }
        } else if (visualState_ == 2) {
            dc->Draw3dRect(&frame, shadow, light);
        } else {
            dc->Draw3dRect(&frame, light, shadow);
        }
    }
    if (text_.empty()) {
        return;
    }
    CRect text = itemRect;
    text.DeflateRect(1, 1);
    DrawCaptionIn(dc, text, DT_NOPREFIX | DT_CENTER, false);
    if (focused_ && showFocus_) {
        dc->DrawFocusRect(&itemRect);
    }
}

CZkButtonBar::CZkButtonBar() {
    // Without these registrations NotifyParent would drop both messages, and the parent could not
    // tell how long the button is held.
    AddNotify(UM_BUTTON_LBUTTONDOWN);
    AddNotify(UM_BUTTON_LBUTTONUP);
}

void CZkCheckBox::SetCheck(UINT state) {
    if (state == m_nCheck) {
        return;
    }
    // Values above 1 become 2 on a three-state box and 1 on a two-state one, so SetCheck(5) never
    // leaves an undefined state.
    m_nCheck = state <= 1 ? state : (threeState_ ? 2 : 1);
    Invalidate(FALSE);
}

void CZkCheckBox::DrawItem(DRAWITEMSTRUCT* item) {
    UpdateDrawState(item);
    if (picture_.GetHandle()) {
        picture_.DrawCellClipped(CDC::FromHandle(item->hDC), item->rcItem, static_cast<int>(columns_),
                                 PictureColumn(), static_cast<int>(rows_), PictureRow());
    }
}

BOOL CZkCheckBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (auto_) {
            // Cycles 0, 1, 0 or, with three states, 0, 1, 2, 0. Types that are not automatic keep
            // their value until the owner calls SetCheck.
            m_nCheck = (m_nCheck + 1) % (threeState_ ? 3 : 2);
        }
        // FALSE marks the command as not handled, by the MFC convention, so the parent still
        // receives the click.
        return FALSE;
    }
    return CZkButtonBasic::OnChildNotify(message, wParam, lParam, result);
}

void CExCheckBox::DrawItem(DRAWITEMSTRUCT* item) {
    DrawBoxItem(item, PictureRow(), boxWidth_, boxHeight_, false);
}

void CZkRadio::SetCheck(UINT state) {
    // Reduced to 0 or 1 before the comparison, so a different nonzero value does not cause a
    // repaint.
    state = state ? 1 : 0;
    if (state != m_nCheck) {
        m_nCheck = state;
        Invalidate(FALSE);
    }
}

void CZkRadio::DrawItem(DRAWITEMSTRUCT* item) {
    UpdateDrawState(item);
    if (picture_.GetHandle()) {
        picture_.DrawCellClipped(CDC::FromHandle(item->hDC), item->rcItem, static_cast<int>(columns_),
                                 PictureColumn(), static_cast<int>(rows_), PictureRow());
    }
}

BOOL CZkRadio::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (autoRadio_) {
            // Clicking a selected radio button leaves it selected. Only this button's value
            // changes here; the others in its group are not touched.
            m_nCheck = 1;
        }
        return FALSE;
    }
    return CZkButtonBasic::OnChildNotify(message, wParam, lParam, result);
}

void CExRadio::DrawItem(DRAWITEMSTRUCT* item) {
    DrawBoxItem(item, PictureRow(), boxWidth_, boxHeight_, true);
}
