/*
 * Shows a title, or a title and a text, in a borderless popup whose tail points at a screen point.
 * A show call measures the texts, sets the margins, lays out the box on the monitor holding the
 * point and creates the window, whose region is cut to the balloon's outline. Painting rebuilds
 * that outline from the same stored geometry and then draws the icon and texts. The window lives
 * for one showing: a time-out, a click or a hide destroys it, while the object stays and makes a
 * new window next time.
 */
#include "app/skin/ui/Balloon.h"

#include <algorithm>

#include "app/util/Zkwstring.h"
#include "platform/codepage.h"
#include "platform/ui/monitor.h"

namespace {

// A COLORREF holds blue, green, red from the high byte down, so this is red FF, green FB, blue EF.
constexpr COLORREF kFill = 0xEFFBFF;
constexpr COLORREF kFrame = 0x5F5F5F;
// Serves both as the width of the tail's base and as the height kept free for the tail in the
// window.
constexpr int kTail = 15;

// A missing icon and a handle whose bitmap cannot be read both give 0 by 0, so callers take a
// width of 0 as no icon.
int IconWidth(HBITMAP icon, int* height) {
    BITMAP info{};
    if (!icon || !CBitmap::FromHandle(icon)->GetBitmap(&info)) {
        *height = 0;
        return 0;
    }
    *height = info.bmHeight;
    return info.bmWidth;
}

// One balloon of each kind for the whole run. They are never destroyed: their windows belong to
// the window layer, which is gone before static objects are.
CExBalloonTipW& TheBalloon() {
    static auto* balloon = new CExBalloonTipW;
    return *balloon;
}

CBalloonTipW& ThePlainBalloon() {
    static auto* balloon = new CBalloonTipW;
    return *balloon;
}

}  // namespace

CBalloonTipW::~CBalloonTipW() {
    // The balloon goes before its hidden owner, because destroying an owner window takes its owned
    // windows with it.
    if (m_hWnd) {
        DestroyWindow();
    }
    if (owner_.GetSafeHwnd()) {
        owner_.DestroyWindow();
    }
}

CSize CBalloonTipW::MeasureText(const std::wstring& text, HFONT font, int width) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = font ? dc.SelectObject(CFont::FromHandle(font)) : nullptr;
    CRect r(0, 0, width, 0);
    // DT_CALCRECT only resizes r and draws nothing. DT_NOPREFIX keeps an ampersand as a plain
    // character, as the drawing code does, so both agree on the width.
    dc.DrawText(text, &r, DT_CALCRECT | DT_NOPREFIX | (width ? DT_WORDBREAK : 0));
    if (old) {
        dc.SelectObject(old);
    }
    return r.Size();
}

// Takes a tenth of each value within fixed limits: a for the horizontal margin, b for the vertical
// one. With 91 for both, the tenth is 9, giving 9 across and 8 down. PlaceBody reads the results,
// so this must run before the window is created.
void CBalloonTipW::SetMargins(int a, int b) {
    vMargin_ = std::clamp(static_cast<int>(b * 0.1), 4, 8);
    hMargin_ = std::clamp(static_cast<int>(a * 0.1), 4, 10);
}

// Works in client coordinates. For a balloon 100 high above its point, the tail's base lies at y =
// 85, its tip at 100, and the body covers 0 to 88.
void CBalloonTipW::PlaceBody(int width, int height, bool above, int tipX, int baseLeft, HBITMAP icon) {
    above_ = above;
    titleRect_.left = hMargin_;
    titleRect_.right = width - hMargin_;
    int iconHeight = 0;
    if (const int iconWidth = IconWidth(icon, &iconHeight)) {
        titleRect_.left += iconWidth + 3;
    }
    if (above) {
        titleRect_.top = vMargin_;
        titleRect_.bottom = height - vMargin_ - kTail;
    } else {
        titleRect_.top = vMargin_ + kTail;
        titleRect_.bottom = height - vMargin_;
    }
    // Three tenths of the smaller side, at most 20: a 200 x 60 balloon gives 45 x 0.3, cut to 13.
    radius_ = std::min(static_cast<int>(std::min(height - kTail, width) * 0.3), 20);
    // The body ends 12 pixels from the tail's edge while the tail's base lies 15 in. The 3 pixels
    // of overlap make the two shapes join without a gap.
    body_ = above ? CRect(0, 0, width, height - 12) : CRect(0, 12, width, height);
    const int baseY = above ? height - kTail : kTail;
    tail_[0] = POINT{tipX, above ? height : 0};
    tail_[1] = POINT{baseLeft, baseY};
    tail_[2] = POINT{baseLeft + kTail, baseY};
}

// Puts the tip near the balloon's right end when there is room to its left, otherwise near the
// left end, then pushes the box back onto the monitor. The tail's base keeps its place in the box,
// so a pushed balloon has a slanted tail that still ends at x.
void CBalloonTipW::LayoutBalloonRegion(int width, int height, int x, int y, HBITMAP icon) {
    const int ml = monitorLeft_, mw = monitorWidth_;
    const int t = (9 * width) / 10 - 15;
    int left = 0;
    int baseLeft = 0;
    // With width 200, t is 165. On a monitor from 0 to 1920, x = 1900 first gives 1735 to 1935,
    // then moves 15 left to 1720 to 1920. The tip is now at 180 and the base still at 150 to 165.
    if (x >= ml + t) {
        left = x - t;
        int right = left + width;
        if (right > ml + mw) {
            // The shift is limited so that it cannot carry the left edge past the monitor's own.
            left -= std::min(right - ml - mw, left - ml);
        }
        baseLeft = t - 15;
    } else {
        int right = x + t;
        left = right - width;
        // With width 200 and x = 10 the box would start at -25. It is moved to 2, which leaves the
        // tip at 8 and the base at 35.
        if (left < ml + 2) {
            right += ml + 2 - left;
            left = ml + 2;
        }
        if (left > ml && right > ml + mw) {
            left -= std::min(right - ml - mw, left - ml);
        }
        baseLeft = width - t;
    }
    // The tip's half of the monitor decides the side: on a monitor 1080 high from 0, y = 541 goes
    // above and 540 below.
    const bool above = y > monitorTop_ + monitorHeight_ / 2;
    windowRect_ = CRect(left, above ? y - height : y, left + width, above ? y : y + height);
    PlaceBody(width, height, above, x - left, baseLeft, icon);
}

// Used when no monitor size is known, so nothing is pushed back. The balloon goes above the point
// only if its whole height fits there.
void CBalloonTipW::LayoutBalloon(int width, int height, int x, int y, HBITMAP icon) {
    const int t = (9 * width) / 10 - 15;
    const bool rightEnd = x >= monitorLeft_ + t;
    const int left = rightEnd ? x - t : x + t - width;
    const bool above = y - monitorTop_ > height;
    windowRect_ = CRect(left, above ? y - height : y, left + width, above ? y : y + height);
    PlaceBody(width, height, above, x - left, rightEnd ? x - left - kTail : x - left, icon);
}

bool CBalloonTipW::CreateBalloon(const std::wstring& title, HFONT titleFont, HBITMAP icon, int width,
                                 int height, int x, int y) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // A point off every monitor gives a null handle here, and the main screen's size from origin 0
    // is used instead.
    if (HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONULL);
        monitor && GetMonitorInfoW(monitor, &info)) {
        monitorLeft_ = info.rcMonitor.left;
        monitorTop_ = info.rcMonitor.top;
        monitorWidth_ = info.rcMonitor.right - info.rcMonitor.left;
        monitorHeight_ = info.rcMonitor.bottom - info.rcMonitor.top;
    } else {
        monitorLeft_ = monitorTop_ = 0;
        monitorWidth_ = GetSystemMetrics(SM_CXSCREEN);
        monitorHeight_ = GetSystemMetrics(SM_CYSCREEN);
    }
    title_ = title;
    titleFont_ = titleFont;
    icon_ = icon;
    // The layout must be finished before the window is created, because OnCreate cuts the region
    // from it.
    if (monitorWidth_ > 0 && monitorHeight_ > 0) {
        LayoutBalloonRegion(width, height, x, y, icon);
    } else {
        LayoutBalloon(width, height, x, y, icon);
    }
    // The region is set only at creation, so a balloon still showing is replaced rather than
    // moved.
    if (m_hWnd) {
        DestroyWindow();
    }
    // The hidden owner keeps the balloon off the task bar; it is made once, before the balloon.
    if (!owner_.GetSafeHwnd() &&
        !owner_.CreateEx(0, L"ZelkBalloonOwner", L"", WS_POPUP, 0, 0, 0, 0, nullptr, 0)) {
        return false;
    }
    return CreateEx(0, L"ZelkBalloon", L"", WS_POPUP, windowRect_.left, windowRect_.top, windowRect_.Width(),
                    windowRect_.Height(), owner_.m_hWnd, 0) != FALSE;
}

int CBalloonTipW::OnCreate(CREATESTRUCTW* create) {
    if (CWnd::OnCreate(create) == -1) {
        return -1;
    }
    CRgn tail;
    CRgn body;
    CRgn both;
    // CombineRgn needs an existing region as its target, hence the empty rectangle. A return of -1
    // stops the creation, and CreateBalloon then reports false.
    if (!tail.CreatePolygonRgn(tail_, 3, ALTERNATE) ||
        !body.CreateRoundRectRgn(body_.left, body_.top, body_.right, body_.bottom, radius_, radius_) ||
        !both.CreateRectRgn(0, 0, 0, 0) || both.CombineRgn(&tail, &body, RGN_OR) == RGN_ERROR) {
        return -1;
    }
    // The system owns a region once it is set on a window, so the handle is detached to keep the
    // destructor from deleting it.
    SetWindowRgn(static_cast<HRGN>(both.Detach()), TRUE);
    return 0;
}

void CBalloonTipW::ShowWithTimeout(UINT milliseconds) {
    if (!m_hWnd) {
        return;
    }
    SetTimer(kTimerID, milliseconds);
    // Shown on top without being activated, so the keyboard focus stays where the user is working.
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CBalloonTipW::Hide() {
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        KillTimer(kTimerID);
        DestroyWindow();
    }
}

void CBalloonTipW::DrawBalloon(CDC* dc) {
    CRgn tail;
    CRgn body;
    CRgn both;
    if (!tail.CreatePolygonRgn(tail_, 3, ALTERNATE) ||
        !body.CreateRoundRectRgn(body_.left, body_.top, body_.right, body_.bottom, radius_, radius_) ||
        !both.CreateRectRgn(0, 0, 0, 0) || both.CombineRgn(&tail, &body, RGN_OR) == RGN_ERROR) {
        return;
    }
    CBrush fill(kFill);
    CBrush frame(kFrame);
    // The frame comes after the fill, which would otherwise cover it.
    dc->FillRgn(&both, &fill);
    dc->FrameRgn(&both, &frame, 1, 1);
}

void CBalloonTipW::DrawContent(CDC* dc) {
    if (icon_) {
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap* old = memory.SelectObject(CBitmap::FromHandle(icon_));
        BITMAP info{};
        CBitmap::FromHandle(icon_)->GetBitmap(&info);
        // Titles start right of this spot: PlaceBody has already moved the title's left edge by
        // the icon's width and 3.
        dc->BitBlt(hMargin_, titleRect_.top, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(0);
    CFont* oldFont = titleFont_ ? dc->SelectObject(CFont::FromHandle(titleFont_)) : nullptr;
    CRect r = titleRect_;
    dc->DrawText(title_, &r, DT_WORDBREAK | DT_NOPREFIX);
    if (oldFont) {
        dc->SelectObject(oldFont);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

void CBalloonTipW::OnPaint() {
    CPaintDC dc(this);
    DrawBalloon(&dc);
    DrawContent(&dc);
}

// Window timers repeat, so this one is stopped at its first tick. Clicks take the same way out.
void CBalloonTipW::OnTimer(UINT_PTR) {
    KillTimer(kTimerID);
    DestroyWindow();
}

void CBalloonTipW::OnLButtonDown(UINT, CPoint) {
    OnTimer(kTimerID);
}

void CBalloonTipW::OnRButtonDown(UINT, CPoint) {
    OnTimer(kTimerID);
}

CSize CBalloonTipW::MeasureTitle(const std::wstring& title, HFONT font, HBITMAP icon, int width) {
    if (title.empty()) {
        return CSize(0, 0);
    }
    CSize size = MeasureText(title, font, width);
    if (!width) {
        int iconHeight = 0;
        if (const int iconWidth = IconWidth(icon, &iconHeight)) {
            size.cx += iconWidth + 3;
            size.cy = std::max(static_cast<int>(size.cy), iconHeight);
        }
    }
    return size;
}

void CBalloonTipW::ShowTitle(int x, int y, const std::wstring& title, HFONT titleFont, HBITMAP icon,
                             UINT timeout, int width, int height, BOOL noWrap) {
    CSize size(width, height);
    // A fixed size needs both measures positive and wrapping allowed. Otherwise the title is
    // measured, and no-wrap passes width 0 for that.
    if (!(width > 0 && height > 0 && !noWrap)) {
        size = MeasureTitle(title, titleFont, icon, noWrap ? 0 : width);
    }
    // 20 covers two horizontal margins of at most 10. The 31 covers two vertical ones of at most 8
    // and the 15 of the tail.
    const int balloonWidth = size.cx + 20;
    const int balloonHeight = size.cy + 31;
    SetMargins(balloonHeight, balloonHeight);
    if (CreateBalloon(title, titleFont, icon, balloonWidth, balloonHeight, x, y)) {
        ShowWithTimeout(timeout);
    }
}

void CExBalloonTipW::Show(int x, int y, const std::wstring& title, const std::wstring& text, HFONT titleFont,
                          HFONT textFont, HBITMAP icon, UINT timeout, int width, int height, BOOL noWrap) {
    int w = width;
    int h = height;
    int textHeight = 0;
    automatic_ = !(w > 0 && h > 0 && !noWrap);
    if (automatic_) {
        const int wrap = noWrap ? 0 : width;
        const CSize t = MeasureTitle(title, titleFont, icon, wrap);
        w = t.cx;
        h = t.cy;
        const CSize measured = MeasureText(text, textFont, wrap);
        // The wider of title and text sets the width, while their heights add up.
        w = std::max(w, static_cast<int>(measured.cx));
        textHeight = measured.cy;
        h += textHeight;
    }
    const int balloonWidth = w + 20;
    const int balloonHeight = h + 31;
    SetMargins(balloonHeight, balloonHeight);
    text_ = text;
    textFont_ = textFont;
    // A reused balloon must split its fixed area again for the new title.
    splitDone_ = false;
    if (!CreateBalloon(title, titleFont, icon, balloonWidth, balloonHeight, x, y)) {
        return;
    }
    textRect_ = CRect(hMargin_, 0, balloonWidth - hMargin_, 0);
    // The text takes the bottom of the area and the title what is left above it. With a title 20
    // high and a text 40 high above the point, the area is 8 to 68, so the title gets 8 to 28 and
    // the text 28 to 68. The window is still hidden, so no paint sees the undivided area.
    if (automatic_) {
        textRect_.bottom = titleRect_.bottom;
        textRect_.top = textRect_.bottom - textHeight;
        titleRect_.bottom = textRect_.top;
    }
    ShowWithTimeout(timeout);
}

void CExBalloonTipW::DrawContent(CDC* dc) {
    if (!automatic_ && !splitDone_) {
        // A fixed size splits once: the title's wrapped height, then the text below it.
        splitDone_ = true;
        // The area's lower edge is saved first, since the next line overwrites it with the
        // title's.
        const int bottom = titleRect_.bottom;
        titleRect_.bottom = titleRect_.top + MeasureText(title_, titleFont_, titleRect_.Width()).cy;
        textRect_.top = titleRect_.bottom;
        textRect_.bottom = bottom;
    }
    CBalloonTipW::DrawContent(dc);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(0);
    CFont* oldFont = textFont_ ? dc->SelectObject(CFont::FromHandle(textFont_)) : nullptr;
    CRect r = textRect_;
    dc->DrawText(text_, &r, DT_WORDBREAK | DT_NOPREFIX);
    if (oldFont) {
        dc->SelectObject(oldFont);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

CExBalloonTipW* ShowBalloonMessage(int x, int y, const std::wstring& title, const std::wstring& text,
                                   HFONT titleFont, HFONT textFont, HBITMAP icon, UINT timeout, int width,
                                   int height, BOOL noWrap) {
    CExBalloonTipW& balloon = TheBalloon();
    // A new message takes the place of one still on screen. The returned pointer is the shared
    // object, also when no window could be made, and must not be deleted.
    balloon.Show(x, y, title, text, titleFont, textFont, icon, timeout, width, height, noWrap);
    return &balloon;
}

CExBalloonTipW* ShowBalloonMessage(int x, int y, const char* title, const char* text, HFONT titleFont,
                                   HFONT textFont, HBITMAP icon, UINT timeout, int width, int height,
                                   BOOL noWrap) {
    return ShowBalloonMessage(x, y, Zkwstring(title, CP_ACP), Zkwstring(text, CP_ACP), titleFont, textFont,
                              icon, timeout, width, height, noWrap);
}

void HideBalloonMessage() {
    TheBalloon().Hide();
}

CExBalloonTipW* GetBalloonMessage() {
    return &TheBalloon();
}

CBalloonTipW* ShowBalloon(int x, int y, const std::wstring& title, HFONT titleFont, HBITMAP icon,
                          UINT timeout, int width, int height, BOOL noWrap) {
    // This is a separate object from the message balloon, so the two can be on screen together.
    CBalloonTipW& balloon = ThePlainBalloon();
    balloon.ShowTitle(x, y, title, titleFont, icon, timeout, width, height, noWrap);
    return &balloon;
}

CBalloonTipW* ShowBalloon(int x, int y, const char* title, HFONT titleFont, HBITMAP icon, UINT timeout,
                          int width, int height, BOOL noWrap) {
    return ShowBalloon(x, y, Zkwstring(title, CP_ACP), titleFont, icon, timeout, width, height, noWrap);
}

void HideBalloon() {
    ThePlainBalloon().Hide();
}
