/*
 * Implements push buttons, check boxes, radio buttons, group boxes and statics, which paint
 * themselves through a CDC. Messages arrive in each class's DefWindowProc(); CButton's state
 * methods send BM_ messages to reach it. Mouse, space bar and BM_CLICK all end in
 * CButton::Click(), which updates check_ and then notifies the parent. Owner-drawn types send
 * WM_DRAWITEM to the parent instead of painting, and OnChildNotify() hands that message to
 * DrawItem().
 */
#include "platform/ui/controls.h"

#include <QPainter>
#include <algorithm>

#include "platform/ui/gdi.h"

namespace {

void EraseFace(CWnd* wnd, WPARAM dcHandle) {
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(dcHandle));
    // A handle with no CDC behind it is ignored, and the background stays as it was.
    if (dc) {
        CRect r;
        wnd->GetClientRect(&r);
        dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    }
}

}  // namespace

// --- Button ------------------------------------------------------------------------------------

BOOL CButton::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"Button", text, style, rect, parent, id);
}
int CButton::GetCheck() const {
    return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK));
}
void CButton::SetCheck(int check) {
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
}
UINT CButton::GetState() const {
    return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE));
}
void CButton::SetState(BOOL highlight) {
    SendMessage(BM_SETSTATE, highlight);
}
void CButton::SetButtonStyle(UINT style, BOOL redraw) {
    SendMessage(BM_SETSTYLE, style, redraw);
}
void CButton::DrawItem(DRAWITEMSTRUCT*) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    if (message != WM_DRAWITEM) {
        return FALSE;
    }
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) {
        *result = TRUE;
    }
    return TRUE;
}

// Only the check state moves to the new object; pushed_ and focused_ are not carried over.
void CButton::TakeOver(CWnd* previous) {
    if (auto* b = dynamic_cast<CButton*>(previous)) {
        check_ = b->check_;
    }
}

// Only the automatic types change check_ here; for the plain ones that is left to the parent. The
// state changes before BN_CLICKED goes out, so the handler reads the new one.
void CButton::Click() {
    const UINT type = GetStyle() & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) {
        // Anything but checked becomes checked, the indeterminate state included.
        check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (type == BS_AUTO3STATE) {
        // Cycles through unchecked (0), checked (1), indeterminate (2) and back to 0.
        check_ = (check_ + 1) % 3;
    } else if (type == BS_AUTORADIOBUTTON) {
        // Checks this one and clears the other automatic radio buttons of its group.
        if (CWnd* parent = GetParent()) {
            auto siblings = parent->GetChildren();
            auto self = std::find(siblings.begin(), siblings.end(), this);
            auto first = self;
            // A group starts at a control with WS_GROUP and ends before the next one that has it.
            // The walk goes back to that start, or to the first sibling if none is marked.
            while (first != siblings.begin() && !((*first)->GetStyle() & WS_GROUP)) {
                --first;
            }
            for (auto it = first; it != siblings.end(); ++it) {
                // The first control usually carries WS_GROUP itself and must not end the loop.
                // With A (group), B, C, D (group) and a click on C, the loop clears A and B and
                // stops at D.
                if (it != first && ((*it)->GetStyle() & WS_GROUP)) {
                    break;
                }
                if (*it != this && ((*it)->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
                    (*it)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
                }
            }
        }
        check_ = BST_CHECKED;
    }
    Invalidate();
    NotifyParentCommand(BN_CLICKED);
}

void CButton::Paint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    const UINT type = GetStyle() & BS_TYPEMASK;
    if (type == BS_OWNERDRAW) {
        // The owner draws the whole button, so it gets the full client rectangle and the state
        // flags collected below.
        DRAWITEMSTRUCT dis{
            ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID()), 0, ODA_DRAWENTIRE, 0, m_hWnd, dc.m_hDC, r, 0};
        if (pushed_)
            dis.itemState |= ODS_SELECTED;
        if (focused_)
            dis.itemState |= ODS_FOCUS;
        if (!IsWindowEnabled())
            dis.itemState |= ODS_DISABLED;
        if (CWnd* parent = GetParent()) {
            parent->SendMessage(WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID()),
                                reinterpret_cast<LPARAM>(&dis));
        }
        return;
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const std::wstring text = GetWindowText();
    CBrush frame(GetSysColor(COLOR_3DDKSHADOW));
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
        type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        const int box = std::min(13, static_cast<int>(r.Height()));
        const bool left = GetStyle() & BS_LEFTTEXT;
        // Centres the box vertically: in a height of 20, a box of 13 starts 3 pixels down. In a
        // lower control the box shrinks to the height. Right and bottom follow from its size.
        CRect boxRect(left ? r.right - box : r.left, r.top + (r.Height() - box) / 2, 0, 0);
        boxRect.right = boxRect.left + box;
        boxRect.bottom = boxRect.top + box;
        const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        CBrush white(GetSysColor(COLOR_WINDOW));
        CPen pen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&white);
        if (radio) {
            dc.Ellipse(boxRect.left, boxRect.top, boxRect.right, boxRect.bottom);
        } else {
            dc.Rectangle(&boxRect);
        }
        if (check_) {
            CRect mark = boxRect;
            // Leaves a mark of 7 by 7 pixels in the full-size box of 13.
            mark.DeflateRect(3, 3);
            const COLORREF c = check_ == BST_INDETERMINATE ? GetSysColor(COLOR_GRAYTEXT) : 0;
            if (radio) {
                CBrush dot(c);
                dc.SelectObject(&dot);
                dc.Ellipse(mark.left, mark.top, mark.right, mark.bottom);
                // dot is destroyed at the end of this block, so it must not stay selected in the
                // DC.
                dc.SelectObject(&white);
            } else {
                dc.FillSolidRect(&mark, c);
            }
        }
        // The pen and brush are locals, so the DC gets its old ones back before they are
        // destroyed.
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        CRect textRect = r;
        if (left) {
            textRect.right = boxRect.left - 4;
        } else {
            textRect.left = boxRect.right + 4;
        }
        dc.DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | (left ? DT_RIGHT : DT_LEFT));
        return;
    }
    if (type == BS_GROUPBOX) {
        CRect box = r;
        // Lowers the frame so that its top line runs behind the middle of the 13 pixel high
        // caption.
        box.top += 6;
        dc.FrameRect(&box, &frame);
        CRect textRect(r.left + 8, r.top, r.right - 8, r.top + 13);
        // The opaque background, in the face colour, hides the frame line behind the caption; the
        // spaces around the text widen that gap.
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
        dc.DrawText(L" " + text + L" ", &textRect, DT_SINGLELINE | DT_LEFT | DT_TOP);
        return;
    }
    dc.FillSolidRect(&r, GetSysColor(pushed_ ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    dc.FrameRect(&r, &frame);
    // A second frame one pixel further in gives the default button its thicker border.
    if ((GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        CRect inner = r;
        inner.DeflateRect(1, 1);
        dc.FrameRect(&inner, &frame);
    }
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            EraseFace(this, wParam);
            return TRUE;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Capturing the mouse brings the release here even if it happens outside the button. A
            // double click counts as another press, so quick clicking loses none.
            pushed_ = true;
            ::SetCapture(m_hWnd);
            SetFocus();
            Invalidate();
            return 0;
        case WM_LBUTTONUP: {
            // Kept before it is cleared, because only a release that follows a press on this
            // button may click.
            const bool wasPushed = pushed_;
            pushed_ = false;
            // The capture is given up before Click(), so the parent's handler runs without the
            // mouse being held here.
            if (::GetCapture() == m_hWnd) {
                ::ReleaseCapture();
            }
            Invalidate();
            CRect r;
            GetClientRect(&r);
            if (wasPushed && r.PtInRect(CPoint(lParam))) {
                Click();
            }
            return 0;
        }
        case WM_KEYUP:
            // Space clicks when it is released, without showing the button as pushed.
            if (wParam == VK_SPACE) {
                Click();
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            focused_ = message == WM_SETFOCUS;
            Invalidate();
            return 0;
        case BM_CLICK:
            Click();
            return 0;
        case BM_GETCHECK:
            return check_;
        case BM_SETCHECK:
            check_ = static_cast<int>(wParam);
            Invalidate();
            return 0;
        case BM_GETSTATE:
            // The check state uses the two low bits, and the flags lie above them: checked with
            // focus is 1 | 8 = 9.
            return check_ | (pushed_ ? BST_PUSHED : 0) | (focused_ ? BST_FOCUS : 0);
        case BM_SETSTATE:
            pushed_ = wParam != 0;
            Invalidate();
            return 0;
        case BM_SETSTYLE:
            // Replaces only the low 16 bits, which hold the button's own styles; the WS_ bits
            // above them stay.
            SetStyleBits((GetStyle() & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF));
            if (lParam) {
                Invalidate();
            }
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// --- Static ------------------------------------------------------------------------------------

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"Static", text, style, rect, parent, id);
}
// Returns the previous handle and frees neither bitmap, so both remain the caller's concern.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    HBITMAP old = bitmap_;
    bitmap_ = bitmap;
    Invalidate();
    return old;
}
void CStatic::DrawItem(DRAWITEMSTRUCT*) {}
BOOL CStatic::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    if (message != WM_DRAWITEM) {
        return FALSE;
    }
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) {
        *result = TRUE;
    }
    return TRUE;
}
void CStatic::TakeOver(CWnd* previous) {
    if (auto* s = dynamic_cast<CStatic*>(previous)) {
        bitmap_ = s->bitmap_;
    }
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD type = GetStyle() & SS_TYPEMASK;
    switch (message) {
        case WM_ERASEBKGND:
            EraseFace(this, wParam);
            return TRUE;
        case WM_PAINT: {
            CPaintDC dc(this);
            CRect r;
            GetClientRect(&r);
            if (type == SS_OWNERDRAW) {
                DRAWITEMSTRUCT dis{
                    ODT_STATIC, static_cast<UINT>(GetDlgCtrlID()), 0, ODA_DRAWENTIRE, 0, m_hWnd, dc.m_hDC, r,
                    0};
                if (CWnd* parent = GetParent()) {
                    parent->SendMessage(WM_DRAWITEM, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&dis));
                }
                return 0;
            }
            if (type == SS_BITMAP) {
                // Drawn at the top left in its own size, without scaling; with no image nothing is
                // painted.
                if (QImage* image = zui::BitmapImage(bitmap_); image && dc.GetPainter()) {
                    dc.GetPainter()->drawImage(QPoint(0, 0), *image);
                }
                return 0;
            }
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
            format |= (GetStyle() & SS_NOPREFIX) ? DT_NOPREFIX : 0;
            // DT_VCENTER works only together with DT_SINGLELINE, so centred text doesn't wrap
            // while other text does.
            format |= (GetStyle() & SS_CENTERIMAGE) ? (DT_SINGLELINE | DT_VCENTER) : DT_WORDBREAK;
            dc.DrawText(GetWindowText(), &r, format);
            if (GetStyle() & WS_BORDER) {
                CBrush frame(GetSysColor(COLOR_3DDKSHADOW));
                dc.FrameRect(&r, &frame);
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEMOVE:
            if (GetStyle() & SS_NOTIFY) {
                // The other mouse messages are swallowed here without a notification.
                if (message == WM_LBUTTONUP) {
                    NotifyParentCommand(STN_CLICKED);
                } else if (message == WM_LBUTTONDBLCLK) {
                    NotifyParentCommand(STN_DBLCLK);
                }
                return 0;
            }
            // Without SS_NOTIFY a static is transparent to the mouse: its parent gets the input.
            if (CWnd* parent = GetParent()) {
                // Goes by way of screen coordinates into the parent's. For a static at (30, 10), a
                // click at (5, 5) reaches the parent as (35, 15).
                POINT p = CPoint(lParam);
                ClientToScreen(&p);
                parent->ScreenToClient(&p);
                return parent->SendMessage(message, wParam,
                                           MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
            }
            return 0;
        case WM_NCHITTEST:
            // Gives the same answer as the mouse handling above: without SS_NOTIFY the window does
            // not count as hit.
            return (GetStyle() & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
