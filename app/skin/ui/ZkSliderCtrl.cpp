/*
 * Turns mouse and keyboard input into a position between min_ and max_, paints the thumb there and
 * tells the parent. PosFromPoint maps a point to a position and ThumbRect maps a position back to
 * pixels, so the two must agree on range, direction and thumb size. The input handlers go through
 * SetPos, which clamps, invalidates and refreshes the tooltip but sends nothing, and then call
 * Notify themselves. A drag lasts while the window holds the mouse capture; dragNotice_ lets a
 * loss of focus or of interactivity report its end.
 */
#include "app/skin/ui/ZkSliderCtrl.h"

#include <algorithm>

#include "app/util/Zkwstring.h"
#include "platform/codepage.h"

CZkSliderCtrl::CZkSliderCtrl() = default;

CZkSliderCtrl::~CZkSliderCtrl() {
    if (tooltip_.GetSafeHwnd()) {
        tooltip_.DestroyWindow();
    }
}

void CZkSliderCtrl::PreSubclassWindow() {
    // Without SS_NOTIFY a static control lets mouse input pass to the window behind it, and
    // dragging would not work.
    ModifyStyle(0, SS_NOTIFY);
    CStatic::PreSubclassWindow();
}

// Centres the thumb across the track and places it by its share of the free travel. In a control
// 210 wide with a thumb of 10 and a range of 0 to 100, position 25 gives left = 200 / 100 * 25 =
// 50; with forward_ off, rel becomes 75 and left 150. A range of one value would divide by zero,
// so the thumb then stays at the start.
RECT CZkSliderCtrl::ThumbRect(int pos) const {
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    const int range = max_ - min_;
    int rel = pos - min_;
    if (!forward_) {
        rel = range - rel;
    }
    RECT t{};
    if (!vertical_) {
        if (h < thumbHeight_) {
            t.top = 0;
            t.bottom = h;
        } else {
            t.top = (h - thumbHeight_) / 2;
            t.bottom = t.top + thumbHeight_;
        }
        t.left = range == 0 ? 0 : static_cast<int>(static_cast<double>(w - thumbWidth_) / range * rel);
        t.right = t.left + thumbWidth_;
    } else {
        if (w <= thumbWidth_) {
            t.left = 0;
            t.right = w;
        } else {
            t.left = (w - thumbWidth_) / 2;
            t.right = t.left + thumbWidth_;
        }
        t.top = range == 0 ? 0 : static_cast<int>(static_cast<double>(h - thumbHeight_) / range * rel);
        t.bottom = t.top + thumbHeight_;
    }
    return t;
}

// Works from the thumb's centre, so half a thumb at each end maps to that end's limit. With a
// width of 210, a thumb of 10 and a range of 0 to 100, a step is 2 pixels: x = 55 gives (55 - 5) /
// 2 + 0.5, cut to 25, and ThumbRect puts that thumb at 50 to 60, around the point.
int CZkSliderCtrl::PosFromPoint(CPoint point) const {
    const int range = max_ - min_;
    if (range == 0) {
        return min_;
    }
    CRect client;
    GetClientRect(&client);
    const int x = vertical_ ? point.y : point.x;
    const int extent = vertical_ ? client.Height() : client.Width();
    const int thumb = vertical_ ? thumbHeight_ : thumbWidth_;
    const int span = extent - thumb;
    const double half = thumb * 0.5;
    // With no room to travel every point is at one end, so the scale below is never zero.
    if (x >= span + half || span <= 0) {
        return forward_ ? max_ : min_;
    }
    if (x <= half) {
        return forward_ ? min_ : max_;
    }
    const double scale = static_cast<double>(span) / range;
    const int v = static_cast<int>((x - half) / scale + 0.5);
    return forward_ ? min_ + v : min_ + range - v;
}

// SendMessage returns only after the parent has handled the message, which carries pos_ as it is
// now, so the new position must be stored first.
void CZkSliderCtrl::Notify(UINT message) {
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(message, static_cast<WPARAM>(GetDlgCtrlID()), pos_);
    }
}

void CZkSliderCtrl::EnsureToolTip() {
    if (!tooltip_.GetSafeHwnd() && tooltip_.Create(this, 0)) {
        tooltip_.SendMessage(TTM_ACTIVATE, TRUE);
    }
}

void CZkSliderCtrl::UpdateToolTip() {
    if (!m_hWnd) {
        return;
    }
    EnsureToolTip();
    if (tooltip_.SendMessage(TTM_GETTOOLCOUNT) == 0) {
        tooltip_.AddWindowTool(this, tipText_);
    } else {
        tooltip_.UpdateTipText(tipText_, this, CZkWTipCtrl::kSelfTool);
    }
}

// Callers may pass values beyond the limits, as Step does at the ends. std::clamp needs min_ <=
// max_, which the range setters keep by refusing a reversed pair.
void CZkSliderCtrl::SetPos(int pos) {
    pos = std::clamp(pos, min_, max_);
    if (pos == pos_) {
        return;
    }
    if (m_hWnd) {
        RECT old = ThumbRect(pos_);
        InvalidateRect(&old, TRUE);
    }
    pos_ = pos;
    if (m_hWnd) {
        RECT now = ThumbRect(pos_);
        InvalidateRect(&now, TRUE);
    }
    Zkwstring text;
    text.SetInt(pos_);
    // The position's digits replace any text given to SetToolTipText, so such a text lasts until
    // the position next changes.
    tipText_ = text;
    UpdateToolTip();
}

void CZkSliderCtrl::ClampPage() {
    // This only ever shrinks the page: a range of 0 to 5 cuts a page of 10 to 5, and widening the
    // range later does not bring 10 back.
    page_ = std::min(page_, max_ - min_);
}

// Both limits are stored before SetPos, which clamps against them: at position 80, a new range of
// 0 to 50 moves the slider to 50. The whole window is invalidated because the thumb's place
// depends on the range even when the position stays.
void CZkSliderCtrl::ApplyRange(int minimum, int maximum, BOOL erase) {
    min_ = minimum;
    max_ = maximum;
    if (pos_ < min_) {
        SetPos(min_);
    } else if (pos_ > max_) {
        SetPos(max_);
    }
    ClampPage();
    if (m_hWnd) {
        Invalidate(erase);
    }
}

void CZkSliderCtrl::SetRange(int minimum, int maximum, BOOL erase) {
    if (maximum < minimum || (minimum == min_ && maximum == max_)) {
        return;
    }
    ApplyRange(minimum, maximum, erase);
}

void CZkSliderCtrl::SetRangeMin(int minimum, BOOL erase) {
    if (minimum == min_ || minimum > max_) {
        return;
    }
    ApplyRange(minimum, max_, erase);
}

void CZkSliderCtrl::SetRangeMax(int maximum, BOOL erase) {
    if (maximum == max_ || maximum < min_) {
        return;
    }
    ApplyRange(min_, maximum, erase);
}

void CZkSliderCtrl::GetRange(int& minimum, int& maximum) const {
    minimum = min_;
    maximum = max_;
}

int CZkSliderCtrl::SetPageSize(int page) {
    page_ = page;
    ClampPage();
    return page_;
}

int CZkSliderCtrl::GetNextPos() const {
    return pos_ >= max_ ? max_ : pos_ + 1;
}

int CZkSliderCtrl::GetPrevPos() const {
    return pos_ <= min_ ? min_ : pos_ - 1;
}

void CZkSliderCtrl::SetVertical(BOOL vertical) {
    const bool v = vertical != 0;
    if (v == vertical_) {
        return;
    }
    vertical_ = v;
    // Without a picture the thumb takes a wide, low default that suits a vertical track; a loaded
    // picture keeps its frame size.
    if (vertical_ && !thumb_.GetHandle()) {
        thumbWidth_ = 20;
        thumbHeight_ = 10;
    }
    if (m_hWnd) {
        Invalidate(FALSE);
    }
}

void CZkSliderCtrl::SetForward(BOOL forward) {
    const bool f = forward != 0;
    if (f != forward_) {
        forward_ = f;
        if (m_hWnd) {
            Invalidate(FALSE);
        }
    }
}

// Switching off in the middle of a drag gives the capture back and still sends the parent its
// closing UM_SLIDER_POSCHANGED.
void CZkSliderCtrl::SetInteractive(BOOL interactive) {
    interactive = interactive ? TRUE : FALSE;
    if (interactive == interactive_) {
        return;
    }
    interactive_ = interactive;
    if (m_hWnd && ::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    if (dragNotice_) {
        dragNotice_ = false;
        Notify(UM_SLIDER_POSCHANGED);
    }
}

BOOL CZkSliderCtrl::EnableSlider(BOOL enable) {
    if ((IsWindowEnabled() != 0) == (enable != 0)) {
        return TRUE;
    }
    Invalidate(FALSE);
    return EnableWindow(enable);
}

void CZkSliderCtrl::EnableToolTip(BOOL enable) {
    EnsureToolTip();
    tooltip_.SendMessage(TTM_ACTIVATE, enable);
}

void CZkSliderCtrl::SetToolTipText(const std::wstring& text) {
    tipText_ = text;
    UpdateToolTip();
}

void CZkSliderCtrl::SetToolTipText(const char* text) {
    SetToolTipText(Zkwstring(text, CP_ACP));
}

// TRUE means that the picture loaded. Before the window exists the sizing is skipped without
// changing that result.
BOOL CZkSliderCtrl::AfterBackground(int loaded) {
    if (!loaded) {
        return FALSE;
    }
    SizeToBackground();
    return TRUE;
}

BOOL CZkSliderCtrl::LoadBackground(UINT bitmapId) {
    return AfterBackground(background_.LoadBitmapResource(bitmapId));
}

BOOL CZkSliderCtrl::LoadBackground(UINT resourceId, const std::wstring& type) {
    return AfterBackground(background_.LoadResourceData(resourceId, type));
}

BOOL CZkSliderCtrl::LoadBackgroundFile(const std::wstring& path) {
    return AfterBackground(background_.LoadFile(path));
}

BOOL CZkSliderCtrl::CopyBackground(CBitmap* bitmap) {
    return AfterBackground(background_.CopyFromBitmapObject(bitmap));
}

void CZkSliderCtrl::SetBackground(HBITMAP bitmap) {
    background_.ShareBitmap(bitmap);
    SizeToBackground();
}

BOOL CZkSliderCtrl::SizeToBackground() {
    SIZE size{};
    if (!m_hWnd || !background_.GetSize(&size)) {
        return FALSE;
    }
    // SWP_NOMOVE makes the 0, 0 position ignored. The Z order is not held, so HWND_TOP also lifts
    // the control above its siblings.
    return SetWindowPos(HWND_TOP, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOOWNERZORDER);
}

BOOL CZkSliderCtrl::SetParentBackground(HBITMAP bitmap, CWnd* reference) {
    // OnPaint uses this pointer later, so the window object must stay alive as long as it is set
    // here.
    reference_ = reference;
    return parentBackground_.ShareBitmap(bitmap);
}

BOOL CZkSliderCtrl::GetBackgroundCopy(CBitmap& bitmap) const {
    return background_.CopyToBitmapObject(&bitmap);
}

BOOL CZkSliderCtrl::GetThumbCopy(CBitmap& bitmap) const {
    return thumb_.CopyToBitmapObject(&bitmap);
}

BOOL CZkSliderCtrl::AfterThumb(int loaded, int columns, int rows) {
    if (!loaded) {
        return FALSE;
    }
    SetThumbFrames(columns, rows);
    return TRUE;
}

BOOL CZkSliderCtrl::LoadThumb(UINT bitmapId, int columns, int rows) {
    return AfterThumb(thumb_.LoadBitmapResource(bitmapId), columns, rows);
}

BOOL CZkSliderCtrl::LoadThumb(UINT resourceId, const std::wstring& type, int columns, int rows) {
    return AfterThumb(thumb_.LoadResourceData(resourceId, type), columns, rows);
}

BOOL CZkSliderCtrl::LoadThumbFile(const std::wstring& path, int columns, int rows) {
    return AfterThumb(thumb_.LoadFile(path), columns, rows);
}

BOOL CZkSliderCtrl::CopyThumb(CBitmap* bitmap, int columns, int rows) {
    return AfterThumb(thumb_.CopyFromBitmapObject(bitmap), columns, rows);
}

void CZkSliderCtrl::SetThumb(HBITMAP bitmap, int columns, int rows) {
    thumb_.ShareBitmap(bitmap);
    SetThumbFrames(columns, rows);
}

BOOL CZkSliderCtrl::SetThumbFrames(int columns, int rows) {
    SIZE size{};
    // The thumb size divides by the frame counts: a grid of no frames is refused.
    if (columns <= 0 || rows <= 0 || !thumb_.GetSize(&size)) {
        return FALSE;
    }
    thumbColumns_ = columns;
    thumbRows_ = rows;
    // A 40 by 20 picture with 4 columns and 1 row gives a thumb of 10 by 20, which drawing and hit
    // mapping both use from then on.
    thumbWidth_ = size.cx / columns;
    thumbHeight_ = size.cy / rows;
    return TRUE;
}

void CZkSliderCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The parent's bitmap comes first and is read by position: a control at (30, 200) in the
    // reference window's client area copies from (30, 200), so it blends into the dialog. The
    // control's own picture is stretched to fit instead.
    if (parentBackground_.GetHandle()) {
        CRect source = client;
        ClientToScreen(&source);
        if (CWnd* reference = reference_ ? reference_ : GetParent()) {
            reference->ScreenToClient(&source);
        }
        parentBackground_.DrawRect(&dc, client, source.TopLeft());
    } else if (SIZE size{}; background_.GetSize(&size)) {
        background_.StretchRect(&dc, client, CRect(0, 0, size.cx, size.cy));
    } else {
        dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    }
    SIZE thumbSize{};
    if (thumb_.GetSize(&thumbSize)) {
        const CRect t = ThumbRect(pos_);
        // ThumbRect cuts the thumb down in a control too small for it, so the smaller of frame and
        // rectangle is drawn, from the first frame.
        const int w = std::min(static_cast<int>(thumbSize.cx / thumbColumns_), static_cast<int>(t.Width()));
        const int h = std::min(static_cast<int>(thumbSize.cy), static_cast<int>(t.Height()));
        thumb_.DrawRect(&dc, CRect(t.left, t.top, t.left + w, t.top + h), CPoint(0, 0));
    }
}

// The thumb jumps to the click at once. A press that leaves the position unchanged sends nothing
// here, though its release still sends UM_SLIDER_POSCHANGED. Taking the focus brings in the keys
// and lets OnKillFocus notice an interrupted drag.
void CZkSliderCtrl::OnLButtonDown(UINT, CPoint point) {
    if (!interactive_) {
        return;
    }
    SetFocus();
    SetCapture();
    const int pos = PosFromPoint(point);
    if (pos != pos_) {
        dragNotice_ = true;
        SetPos(pos);
        Notify(UM_SLIDER_POSCHANGING);
        Notify(UM_SLIDER_BEGINTRACK);
    }
    Default();
}

void CZkSliderCtrl::OnMouseMove(UINT, CPoint point) {
    if (!interactive_) {
        return;
    }
    if (::GetCapture() == m_hWnd) {
        const int pos = PosFromPoint(point);
        if (pos != pos_) {
            SetPos(pos);
            Notify(UM_SLIDER_POSCHANGING);
        }
    }
    // This runs on plain hovering too, so the tooltip is there before the position first changes.
    UpdateToolTip();
    Default();
}

void CZkSliderCtrl::OnLButtonUp(UINT, CPoint) {
    if (!interactive_) {
        return;
    }
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        // Cleared before Notify, because the parent's handler may move the focus and OnKillFocus
        // would then report the end a second time.
        dragNotice_ = false;
        Notify(UM_SLIDER_POSCHANGED);
    }
    dragNotice_ = false;
    Default();
}

void CZkSliderCtrl::OnKillFocus(CWnd*) {
    Default();
    if (dragNotice_) {
        dragNotice_ = false;
        Notify(UM_SLIDER_POSCHANGED);
    }
}

// Sends these keys straight to the control and returns TRUE, so that dialog keyboard navigation
// does not use them up first.
BOOL CZkSliderCtrl::PreTranslateMessage(MSG* msg) {
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
        (msg->wParam == VK_PRIOR || msg->wParam == VK_NEXT || msg->wParam == VK_END ||
         msg->wParam == VK_HOME || msg->wParam == VK_UP || msg->wParam == VK_DOWN)) {
        SendMessage(msg->message, msg->wParam, msg->lParam);
        return TRUE;
    }
    return CStatic::PreTranslateMessage(msg);
}

// delta is a direction on screen, so it is negated when forward_ is off: at 40 the right key gives
// 39, which ThumbRect then draws further right. At a limit SetPos changes nothing, yet
// UM_SLIDER_POSCHANGING is still sent.
void CZkSliderCtrl::Step(bool verticalAxis, int delta) {
    if (verticalAxis != vertical_) {
        return;
    }
    SetPos(forward_ ? pos_ + delta : pos_ - delta);
    Notify(UM_SLIDER_POSCHANGING);
}

void CZkSliderCtrl::OnKeyDown(UINT vk, UINT, UINT) {
    if (!interactive_) {
        return;
    }
    switch (vk) {
        case VK_LEFT:
            Step(false, -1);
            break;
        case VK_RIGHT:
            Step(false, 1);
            break;
        case VK_UP:
            Step(true, -1);
            break;
        case VK_DOWN:
            Step(true, 1);
            break;
        case VK_PRIOR:
            Step(vertical_, -page_);
            break;
        case VK_NEXT:
            Step(vertical_, page_);
            break;
        case VK_HOME:
            // Home means the left or top end, which holds max_ when forward_ is off.
            SetPos(forward_ ? min_ : max_);
            Notify(UM_SLIDER_POSCHANGING);
            break;
        case VK_END:
            SetPos(forward_ ? max_ : min_);
            Notify(UM_SLIDER_POSCHANGING);
            break;
        default:
            break;
    }
    Default();
}

void CZkSliderCtrl::OnKeyUp(UINT vk, UINT, UINT) {
    if (!interactive_) {
        return;
    }
    // The codes from VK_PRIOR to VK_DOWN are contiguous and cover the eight keys OnKeyDown
    // handles. That method sends only UM_SLIDER_POSCHANGING, so this message is how the parent
    // learns that the key was let go.
    if (vk >= VK_PRIOR && vk <= VK_DOWN) {
        Notify(UM_SLIDER_KEYUP);
        return;
    }
    Default();
}
