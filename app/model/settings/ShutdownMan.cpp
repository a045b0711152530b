#include "app/model/settings/ShutdownMan.h"

#include "app/core/AppWindows.h"
#include "app/core/TimeText.h"
#include "platform/winmsg.h"

namespace {

constexpr int kShutdownSecondsPerDay = 86400;
// A timer that fires while the local clock still shows up to this long before the planned time
// was overtaken by a daylight-saving change, which Linux does not announce as a time change.
constexpr int kLargestClockShift = 2 * 3600;

}  // namespace

CShutdownMan::CShutdownMan(IConfigSettingMan* settings, IWindowTimerMan* timers)
    : m_settings(settings), m_timers(timers) {
    m_settings->zelk::IZelkObservable<IPlanShutdownSink>::Register(this);
    m_timers->Register(this);
    Rearm();
    m_cleanUpTimer = m_timers->SetTimer(this, kCleanUpPeriodMs);
}

CShutdownMan::~CShutdownMan() {
    if (m_cleanUpTimer != 0)
        m_timers->KillTimer(m_cleanUpTimer);
    StopPlannedTimer();
    m_timers->Unregister(this);
    m_settings->zelk::IZelkObservable<IPlanShutdownSink>::Unregister(this);
}

void CShutdownMan::OnPlanShutdown() {
    Rearm();
}

void CShutdownMan::OnSystemTimeChange() {
    Rearm();
}

void CShutdownMan::OnWindowTimer(uint32_t timerId) {
    if (timerId == 0)
        return;
    if (timerId == m_plannedTimer) {
        StopPlannedTimer();
        const int remaining = GetSecondsUntilTimeOfDay(m_plannedTime);
        if (remaining < kShutdownSecondsPerDay && remaining <= kLargestClockShift) {
            StartPlannedTimer(remaining);
            return;
        }
        IAppWindows* windows = GetAppWindows();
        HWND mainWindow = windows != nullptr ? windows->GetMainWindow() : nullptr;
        if (mainWindow != nullptr)
            SendMessageW(mainWindow, WM_APP_PLAN_SHUTDOWN, 0, 0);
    }
    // The clean-up timer has nothing to free: our window layer keeps no temporary handle maps.
}

void CShutdownMan::Rearm() {
    StopPlannedTimer();
    int mode = 0;
    int time = 0;
    m_settings->GetPlanShutdown(mode, time);
    if (mode == 0)
        return;
    m_plannedTime = ((time % kShutdownSecondsPerDay) + kShutdownSecondsPerDay) % kShutdownSecondsPerDay;
    StartPlannedTimer(GetSecondsUntilTimeOfDay(m_plannedTime));
}

void CShutdownMan::StartPlannedTimer(int seconds) {
    m_plannedTimer = m_timers->SetTimer(this, uint32_t(seconds) * 1000u);
}

void CShutdownMan::StopPlannedTimer() {
    if (m_plannedTimer != 0) {
        m_timers->KillTimer(m_plannedTimer);
        m_plannedTimer = 0;
    }
}
