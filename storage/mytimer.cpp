/*
 * Runs the timers of several sinks through one hidden window, created at the first start and
 * destroyed at the last stop. A sink's address travels as timer id in the message's wParam, so the
 * window procedure calls the sink without a lookup table. The window belongs to the thread that
 * created it, so starts and stops belong on that thread, and its message loop must run.
 */
#include "storage/mytimer.h"

#include <sstream>
#include <string>

#include "base/TextConv.h"
#include "platform/winmsg.h"

namespace Storvex {

namespace {

LRESULT TimerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        reinterpret_cast<IMyTimerSink*>(wParam)->OnMyTimer(static_cast<uintptr_t>(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The hidden window that carries every window timer of the library.
class CMyTimer {
public:
    CMyTimer() {
        // The procedure's address in the name keeps two copies of this code in one process from
        // registering the same class.
        std::ostringstream name;
        name << reinterpret_cast<const void*>(&TimerWindowProc) << " qstdll timer";
        className_ = AnsiToWide(name.str());
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &TimerWindowProc;
        windowClass.lpszClassName = className_.c_str();
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, className_.c_str(), L"", WS_POPUP | WS_DISABLED, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    }
    virtual ~CMyTimer() {
        // The class can be unregistered only once its window is gone.
        DestroyWindow(window_);
        UnregisterClassW(className_.c_str(), nullptr);
    }
    HWND Window() const { return window_; }

private:
    std::wstring className_;
    HWND window_ = nullptr;
};

CMyTimer* g_timer = nullptr;
int32_t g_running = 0;

}  // namespace

uintptr_t StartMyTimer(IMyTimerSink* sink, uint32_t periodMs) {
    // Counts starts, not sinks: starting a sink twice only resets its one timer, yet takes two
    // stops.
    ++g_running;
    if (g_timer == nullptr) {
        g_timer = new CMyTimer();
    }
    uintptr_t id = reinterpret_cast<uintptr_t>(sink);
    SetTimer(g_timer->Window(), id, periodMs, nullptr);
    return id;
}

void WakeMyTimer(uintptr_t timerId) {
    if (CMyTimer* timer = g_timer) {
        PostMessageW(timer->Window(), WM_TIMER, timerId, 0);
    }
}

void PaceMyTimer(uintptr_t timerId, uint32_t periodMs) {
    CMyTimer* timer = g_timer;
    if (timer == nullptr)
        return;
    // Leaves g_running alone, so a timer paced to 0 still needs its StopMyTimer.
    if (periodMs == 0)
        KillTimer(timer->Window(), timerId);
    else
        SetTimer(timer->Window(), timerId, periodMs, nullptr);
}

void StopMyTimer(uintptr_t timerId) {
    if (g_running <= 0 || g_timer == nullptr) {
        return;
    }
    KillTimer(g_timer->Window(), timerId);
    if (--g_running <= 0) {
        delete g_timer;
        g_timer = nullptr;
    }
}

}  // namespace Storvex
