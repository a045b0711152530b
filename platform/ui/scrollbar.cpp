/*
 * Gives windows their Win32 scroll state and puts a QScrollBar behind the scroll bar control. A
 * window's own two bars live in scroll_, one SCROLLINFO per direction, while a CScrollBar keeps
 * its state in info_ and is reached through SBM_ messages when the bar is SB_CTL. Both kinds pass
 * through Merge on the way in and Copy on the way out, so they keep the same limits. User input
 * runs the other way: a Qt action becomes a WM_HSCROLL or WM_VSCROLL to the parent, and the thumb
 * settles where the parent has set it.
 */
#include <QScrollBar>
#include <algorithm>

#include "platform/ui/controls.h"

namespace {

// Windows' rules: the page is at most the range's size, the position stays where a whole page fits.
void Merge(SCROLLINFO& state, const SCROLLINFO& in) {
    // Fields outside the mask keep their stored values, but the limits below run over the whole
    // state, so a new range or page alone can still move the position.
    if (in.fMask & SIF_RANGE) {
        state.nMin = in.nMin;
        state.nMax = in.nMax;
    }
    if (in.fMask & SIF_PAGE) {
        state.nPage = in.nPage;
    }
    if (in.fMask & SIF_POS) {
        state.nPos = in.nPos;
    }
    // Counted in long long because nMax - nMin + 1 can overflow an int. When nMax lies below nMin
    // the size is 0 or less, which leaves a page of 0 and the position at nMin.
    const long long size = static_cast<long long>(state.nMax) - state.nMin + 1;
    state.nPage = static_cast<UINT>(std::clamp<long long>(state.nPage, 0, std::max<long long>(size, 0)));
    // The last position that still shows a whole page. With a range of 0 to 99 and a page of 20 it
    // is 99 - 19 = 80, so a requested 95 becomes 80. A page of 0 acts like a page of 1 and lets
    // the position reach nMax.
    const int top = state.nMax - std::max(static_cast<int>(state.nPage) - 1, 0);
    state.nPos = std::clamp(state.nPos, state.nMin, std::max(state.nMin, top));
}

// Writes just the fields the mask asks for; the others in `out` keep what the caller had there.
void Copy(const SCROLLINFO& state, SCROLLINFO* out, UINT mask) {
    if (mask & SIF_RANGE) {
        out->nMin = state.nMin;
        out->nMax = state.nMax;
    }
    if (mask & SIF_PAGE)
        out->nPage = state.nPage;
    if (mask & SIF_POS)
        out->nPos = state.nPos;
    if (mask & SIF_TRACKPOS)
        out->nTrackPos = state.nTrackPos;
}

// Null when the window has no widget or its widget is not a QScrollBar, so callers test the
// result.
QScrollBar* ScrollBarOf(const CWnd* wnd) {
    return qobject_cast<QScrollBar*>(wnd->GetWidget());
}

}  // namespace

// Returns the position after the limits are applied, which may differ from the one asked for. A
// null `info` or an unknown bar gives 0, the same value as a real position of 0.
int CWnd::SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw) {
    if (!info) {
        return 0;
    }
    if (bar == SB_CTL) {
        SendMessage(SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info));
        return GetScrollPos(SB_CTL);
    }
    if (bar != SB_HORZ && bar != SB_VERT) {
        return 0;
    }
    Merge(scroll_[bar], *info);
    if (redraw) {
        Invalidate();
    }
    return scroll_[bar].nPos;
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const {
    if (!info) {
        return FALSE;
    }
    if (bar == SB_CTL) {
        // SBM_GETSCROLLINFO has no argument for the mask, so it travels in the structure and
        // replaces the caller's fMask.
        info->fMask = mask;
        return static_cast<BOOL>(
            const_cast<CWnd*>(this)->SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    }
    if (bar != SB_HORZ && bar != SB_VERT) {
        return FALSE;
    }
    Copy(scroll_[bar], info, mask);
    return TRUE;
}

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
    // Read before the change, since SetScrollInfo returns the new position and this method owes
    // the old one.
    const int old = GetScrollPos(bar);
    SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(bar, &info, redraw);
    return old;
}

int CWnd::GetScrollPos(int bar) const {
    // Starts at zero, so a failed query reads as position 0.
    SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, &info, SIF_POS);
    return info.nPos;
}

// Page and position are left out of the mask, yet a narrower range can still shrink the one and
// pull in the other through Merge.
void CWnd::SetScrollRange(int bar, int min, int max, BOOL redraw) {
    SCROLLINFO info{sizeof(info), SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(bar, &info, redraw);
}

void CWnd::GetScrollRange(int bar, int* min, int* max) const {
    SCROLLINFO info{sizeof(info), SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, &info, SIF_RANGE);
    if (min)
        *min = info.nMin;
    if (max)
        *max = info.nMax;
}

int SetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info, BOOL redraw) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->SetScrollInfo(bar, info, redraw) : 0;
}

// The fields wanted come from info->fMask, which the caller must fill in before the call.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd && info ? wnd->GetScrollInfo(bar, info, info->fMask) : FALSE;
}

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"ScrollBar", L"", style, rect, parent, id);
}

// Qt emits actionTriggered after moving the slider position but before the value follows, which
// leaves room to overrule the move in the handler. During a drag the position is left alone so
// that the thumb follows the mouse.
QWidget* CScrollBar::CreateWidget(QWidget* parent) {
    nativeWidget_ = true;
    auto* bar = new QScrollBar((GetStyle() & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [this](int action) {
        QScrollBar* b = ScrollBarOf(this);
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd:
                Notify(SB_LINEDOWN, 0);
                break;
            case QAbstractSlider::SliderSingleStepSub:
                Notify(SB_LINEUP, 0);
                break;
            case QAbstractSlider::SliderPageStepAdd:
                Notify(SB_PAGEDOWN, 0);
                break;
            case QAbstractSlider::SliderPageStepSub:
                Notify(SB_PAGEUP, 0);
                break;
            case QAbstractSlider::SliderMove:
                Notify(SB_THUMBTRACK, b ? b->sliderPosition() : 0);
                break;
            default:
                break;
        }
        // A scroll bar moves only when its owner sets the position: Qt's own move is undone.
        if (b && action != QAbstractSlider::SliderMove) {
            // Reads info_ after Notify has returned: if the parent answered by setting a position,
            // that one is kept, otherwise the thumb goes back to where it was.
            b->setSliderPosition(info_.nPos);
        }
    });
    // The final position goes out before SB_ENDSCROLL, so the parent has it by the time the scroll
    // ends.
    QObject::connect(bar, &QScrollBar::sliderReleased, bar, [this] {
        QScrollBar* b = ScrollBarOf(this);
        Notify(SB_THUMBPOSITION, b ? b->sliderPosition() : 0);
        Notify(SB_ENDSCROLL, 0);
    });
    return bar;
}

// Silent while Apply is at work, so positions set by the program do not come back to the parent as
// user scrolling.
void CScrollBar::Notify(UINT code, int pos) {
    CWnd* parent = GetParent();
    if (!parent || setting_) {
        return;
    }
    // Stored before sending because the message has just 16 bits for the position: 70000 arrives
    // as 4464. A handler gets the full value by asking for SIF_TRACKPOS.
    info_.nTrackPos = pos;
    parent->SendMessage((GetStyle() & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL,
                        MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(m_hWnd));
}

void CScrollBar::Apply() {
    QScrollBar* bar = ScrollBarOf(this);
    if (!bar) {
        return;
    }
    // The range must be set before the value, because Qt clamps a value to the range in force at
    // that moment.
    setting_ = true;
    const int page = static_cast<int>(info_.nPage);
    // Qt's maximum is the last position, not the last row: 0 to 99 with a page of 20 becomes 0 to
    // 80.
    bar->setRange(info_.nMin, std::max(info_.nMin, info_.nMax - std::max(page - 1, 0)));
    bar->setPageStep(std::max(page, 1));
    bar->setValue(info_.nPos);
    setting_ = false;
}

LRESULT CScrollBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case SBM_SETSCROLLINFO: {
            auto* in = reinterpret_cast<SCROLLINFO*>(lParam);
            if (in) {
                Merge(info_, *in);
                Apply();
            }
            return info_.nPos;
        }
        case SBM_GETSCROLLINFO: {
            auto* out = reinterpret_cast<SCROLLINFO*>(lParam);
            if (!out) {
                return FALSE;
            }
            Copy(info_, out, out->fMask);
            return TRUE;
        }
        // Answers with the position before the change, whereas SBM_SETRANGE answers with the one
        // after it.
        case SBM_SETPOS: {
            const int old = info_.nPos;
            SCROLLINFO in{sizeof(in), SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
            Merge(info_, in);
            Apply();
            return old;
        }
        case SBM_GETPOS:
            return info_.nPos;
        case SBM_SETRANGE: {
            SCROLLINFO in{sizeof(in), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
            Merge(info_, in);
            Apply();
            return info_.nPos;
        }
        // Both parameters are pointers to int, and either may be null when that end is not wanted.
        case SBM_GETRANGE:
            if (wParam)
                *reinterpret_cast<int*>(wParam) = info_.nMin;
            if (lParam)
                *reinterpret_cast<int*>(lParam) = info_.nMax;
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

int CScrollBar::GetScrollPos() const {
    return static_cast<int>(const_cast<CScrollBar*>(this)->SendMessage(SBM_GETPOS));
}
int CScrollBar::SetScrollPos(int pos, BOOL redraw) {
    return static_cast<int>(SendMessage(SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
}
void CScrollBar::SetScrollRange(int min, int max, BOOL) {
    SendMessage(SBM_SETRANGE, static_cast<WPARAM>(min), max);
}
BOOL CScrollBar::SetScrollInfo(SCROLLINFO* info, BOOL redraw) {
    return CWnd::SetScrollInfo(SB_CTL, info, redraw) >= 0;
}
BOOL CScrollBar::GetScrollInfo(SCROLLINFO* info, UINT mask) const {
    return CWnd::GetScrollInfo(SB_CTL, info, mask);
}
