/*
 * Hands out timer ids and turns the WM_TIMER messages of a hidden window into OnWindowTimer calls
 * on the sink stored for each id. TimerWndProc finds the owning object from the window handle, and
 * OnTimer looks the id up in m_timers. Clock changes arrive at the same window but go to the
 * registered observers.
 */
#include "app/model/live/WindowTimerMan.h"

namespace {

LONG volatile g_timerClassRefs = 0;

}  // namespace

CWindowTimerMan::CWindowTimerMan()
    : m_window(&TimerWndProc, L"optivra-11 windowtimer", &g_timerClassRefs, this) {}

CWindowTimerMan::~CWindowTimerMan() {
    // The window goes with m_window; no sink hears of the timers still set.
    m_timers.clear();
}

void CWindowTimerMan::OnSystemTimeChange() {
    Notify(zelk::COperator<ISystemTimeChangeSink, &ISystemTimeChangeSink::OnSystemTimeChange>());
}

uint32_t CWindowTimerMan::SetTimer(IWindowTimerSink* sink, uint32_t elapseMs) {
    // The lower bound also skips 0 to 99 after the counter wraps. With 100 and 101 taken and the
    // counter at 100, the new id is 102.
    while (m_nextTimerId < 100 || m_timers.count(m_nextTimerId) != 0)
        ++m_nextTimerId;
    uint32_t timerId = m_nextTimerId++;
    m_timers[timerId] = sink;
    if (GetWindow() != nullptr)
        ::SetTimer(GetWindow(), timerId, elapseMs, nullptr);
    return timerId;
}

void CWindowTimerMan::KillTimer(uint32_t timerId) {
    m_timers.erase(timerId);
    if (GetWindow() != nullptr)
        ::KillTimer(GetWindow(), timerId);
}

void CWindowTimerMan::ResetTimer(uint32_t timerId, uint32_t elapseMs) {
    // Setting a timer id that the window already has replaces that timer, so the period starts
    // again and the sink stays.
    if (GetWindow() != nullptr)
        ::SetTimer(GetWindow(), timerId, elapseMs, nullptr);
}

// A tick without an entry was reset for an unknown id or queued before its kill: it stops there.
void CWindowTimerMan::OnTimer(uint32_t timerId) {
    auto it = m_timers.find(timerId);
    if (it == m_timers.end()) {
        ::KillTimer(GetWindow(), timerId);
        return;
    }
    // The iterator is not used after this call, so a sink may kill its own timer from the
    // callback.
    it->second->OnWindowTimer(timerId);
}

LRESULT CWindowTimerMan::TimerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = CHiddenWindow::GetOwner<CWindowTimerMan>(hwnd);
    if (self == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_TIMER:
            self->OnTimer(static_cast<uint32_t>(wParam));
            return 0;
        case WM_TIMECHANGE:
            self->OnSystemTimeChange();
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}
