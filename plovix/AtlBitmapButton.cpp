/*
 * An owner-drawn button whose look comes from a few flags. WindowProc keeps hover_ and pressed_ up
 * to date from the mouse messages and passes most of them on to the base button, which does the
 * clicking. DrawItem reads those flags with the item state to choose a picture frame, then draws
 * the text over it. EnableButton sets a separate flag that changes only how the text is drawn.
 */
#include "plovix/AtlBitmapButton.h"

#include "platform/ui/gdi.h"
#include "plovix/WindowUtil.h"

namespace plovix {

namespace {

// The longest text a button draws.
constexpr int kMaxText = 127;

}  // namespace

void CAtlBitmapButton::SetBitmap(HBITMAP picture, int frames, bool fit) {
    picture_.AttachBitmap(picture);
    // At least 1, since the fitted width is divided by it and DrawItem falls back to frame frames_
    // - 1. A picture of 90 by 24 with 3 frames gives a button of 30 by 24.
    frames_ = frames > 0 ? frames : 1;
    SIZE size{};
    if (fit && picture_.GetSize(&size) && m_hWnd) {
        SetWindowPos(HWND{}, 0, 0, size.cx / frames_, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    }
    Invalidate();
}

void CAtlBitmapButton::MoveTo(int x, int y) {
    SetWindowPos(HWND{}, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

int CAtlBitmapButton::Width() const {
    CRect r;
    GetWindowRect(&r);
    return r.Width();
}

void CAtlBitmapButton::EnableButton(BOOL enable) {
    // DrawItem takes the embossed text from this flag, so calling EnableWindow directly would not
    // change the look.
    disabledLook_ = !enable;
    EnableWindow(enable);
    Invalidate();
}

// Windows drops a leave request once WM_MOUSELEAVE is sent, so WindowProc makes a new one whenever
// hovering begins.
void CAtlBitmapButton::TrackLeave(bool track) {
    TRACKMOUSEEVENT request{sizeof(TRACKMOUSEEVENT), track ? DWORD{TME_LEAVE} : DWORD{TME_LEAVE | TME_CANCEL},
                            m_hWnd, 0};
    ::TrackMouseEvent(&request);
}

bool CAtlBitmapButton::CursorOver() {
    POINT point{};
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    return client.PtInRect(point);
}

LRESULT CAtlBitmapButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            // Claims the background as erased, which avoids flicker; DrawItem paints the whole
            // area itself.
            return 1;
        case WM_MOUSEMOVE:
            if (!hover_) {
                TrackLeave(true);
                hover_ = true;
                Invalidate();
            } else if (pressed_ && ::GetCapture() == m_hWnd) {
                CRect client;
                GetClientRect(&client);
                const bool over = client.PtInRect(CPoint(lParam)) != FALSE;
                // SetState is called only on a mismatch, so moving within the button causes no
                // needless repaint.
                if (over != ((GetState() & BST_PUSHED) != 0)) {
                    SetState(over);
                }
            }
            break;
        case WM_MOUSELEAVE:
            hover_ = false;
            Invalidate();
            return 0;
        case WM_LBUTTONDOWN:
            TrackLeave(false);
            hover_ = false;
            pressed_ = true;
            break;
        case WM_LBUTTONUP:
            pressed_ = false;
            break;
        case WM_KILLFOCUS:
            // Losing the focus in mid-press ends the press, so the mouse must not stay captured.
            if (::GetCapture() == m_hWnd) {
                ::ReleaseCapture();
            }
            pressed_ = false;
            break;
        default:
            break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void CAtlBitmapButton::DrawItem(DRAWITEMSTRUCT* item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    if (!dc) {
        return;
    }
    // While held, the pushed look follows the cursor; a mismatch is mended first and drawn next time.
    if (pressed_ && ::GetCapture() == m_hWnd) {
        const bool over = CursorOver();
        if (over != ((GetState() & BST_PUSHED) != 0)) {
            SetState(over);
            return;
        }
    }
    const CRect area(item->rcItem);
    // Pressed outranks hover. With fewer frames than looks the last one serves: a picture of 2
    // frames shows frame 1 when pressed.
    const int frame = (item->itemState & ODS_SELECTED) ? 2 : hover_ ? 1 : 0;
    SIZE size{};
    if (picture_.GetSize(&size)) {
        dc->SetStretchBltMode(HALFTONE);
        picture_.StretchCell(dc, area, frames_, frame < frames_ ? frame : frames_ - 1, 1, 0);
    } else {
        dc->FillSolidRect(&area, GetSysColor(COLOR_BTNFACE));
    }
    const std::wstring text = GetWindowText().substr(0, kMaxText);
    if (text.empty()) {
        return;
    }
    CFont* oldFont = GetFont() ? dc->SelectObject(CFont::FromHandle(GetFont())) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    if (disabledLook_) {
        // The highlight copy, one pixel right and down, goes first so that the shadow-coloured
        // text lies on top of it.
        CRect raised = area;
        raised.OffsetRect(1, 1);
        dc->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawCentredText(*dc, text, raised);
        dc->SetTextColor(GetSysColor(COLOR_BTNSHADOW));
    } else {
        dc->SetTextColor(RGB(0, 0, 0));
    }
    DrawCentredText(*dc, text, area);
    // The device context belongs to the caller, so its font is put back.
    if (oldFont) {
        dc->SelectObject(oldFont);
    }
}

}  // namespace plovix
