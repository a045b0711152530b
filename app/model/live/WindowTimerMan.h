#pragma once
#include <map>

#include "app/config/RegisterMan.h"
#include "app/util/HiddenWindow.h"
#include "app/model/live/IWindowTimerMan.h"

// The timers run on a hidden window of the user-interface thread, which also receives the
// system's WM_TIMECHANGE broadcast.
class CWindowTimerMan : public IWindowTimerMan, public ISingletonBase {
public:
    CWindowTimerMan();
    ~CWindowTimerMan() override;

    void OnSystemTimeChange() override;
    uint32_t SetTimer(IWindowTimerSink* sink, uint32_t elapseMs) override;
    void KillTimer(uint32_t timerId) override;
    void ResetTimer(uint32_t timerId, uint32_t elapseMs) override;

    // Null when the window could not be created: then no tick ever arrives.
    HWND GetWindow() const { return m_window.GetHandle(); }

private:
    static LRESULT TimerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnTimer(uint32_t timerId);

    uint32_t m_nextTimerId = 100;
    CHiddenWindow m_window;
    std::map<uint32_t, IWindowTimerSink*> m_timers;
};
