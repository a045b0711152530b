/*
 * Repaints registered controls by hiding and showing them, once per burst of requests for a key.
 * RequestRefresh starts or postpones the key's timer, and OnWindowTimer drops that timer and walks
 * the key's controls. m_pending and m_timerKeys mirror each other, so a change to one needs the
 * matching change to the other.
 */
#include "app/model/servers/ListRefreshMan.h"

#include "platform/ui/wnd.h"

namespace {

constexpr uint32_t kRefreshDelayMs = 300;

}  // namespace

CListRefreshMan::~CListRefreshMan() {
    for (const auto& [key, timerId] : m_pending)
        m_timers->KillTimer(timerId);
}

void CListRefreshMan::RegisterList(uintptr_t key, CWnd* control) {
    m_windows[key].insert(control);
}

void CListRefreshMan::UnregisterList(uintptr_t key, CWnd* control) {
    auto it = m_windows.find(key);
    if (it == m_windows.end())
        return;
    it->second.erase(control);
    if (!it->second.empty())
        return;
    // The last control of the key is gone, so a pending timer has nothing left to repaint and goes
    // too.
    m_windows.erase(it);
    auto pending = m_pending.find(key);
    if (pending != m_pending.end()) {
        m_timers->KillTimer(pending->second);
        m_timerKeys.erase(pending->second);
        m_pending.erase(pending);
    }
}

// A request while a refresh is pending moves it to one delay after this request.
void CListRefreshMan::RequestRefresh(uintptr_t key) {
    if (m_windows.count(key) == 0)
        return;
    auto pending = m_pending.find(key);
    if (pending == m_pending.end()) {
        const uint32_t timerId = m_timers->SetTimer(this, kRefreshDelayMs);
        if (timerId == 0)
            return;
        pending = m_pending.emplace(key, timerId).first;
        m_timerKeys[timerId] = key;
    }
    // With requests at 0 and 200 ms the refresh comes at about 500 ms.
    m_timers->ResetTimer(pending->second, kRefreshDelayMs);
}

void CListRefreshMan::OnWindowTimer(uint32_t timerId) {
    auto found = m_timerKeys.find(timerId);
    if (found == m_timerKeys.end())
        return;
    const uintptr_t key = found->second;
    // Killing the timer makes it fire once. Both map entries go before any control is touched, so
    // a request made during the repaint starts a new timer.
    m_timers->KillTimer(timerId);
    m_timerKeys.erase(found);
    m_pending.erase(key);
    auto windows = m_windows.find(key);
    if (windows == m_windows.end())
        return;
    // Showing a control may make its window register or unregister lists: walk a copy and touch
    // only controls still registered.
    const std::set<CWnd*> controls = windows->second;
    for (CWnd* control : controls) {
        if (!IsRegistered(key, control) || !control->IsWindowVisible())
            continue;
        // Hiding a window takes the focus from it, so the focus is noted first and given back
        // afterwards.
        const bool focused = CWnd::GetFocus() == control;
        control->ShowWindow(SW_HIDE);
        control->ShowWindow(SW_SHOW);
        if (focused)
            control->SetFocus();
    }
}

bool CListRefreshMan::IsRegistered(uintptr_t key, CWnd* control) const {
    const auto it = m_windows.find(key);
    return it != m_windows.end() && it->second.count(control) != 0;
}
