#pragma once
// The planned power-off: at the time of day of the "plan shutdown" setting the main window is told
// to power the computer off. Re-armed when the setting or the system clock changes.
#include <cstdint>

#include "app/config/RegisterMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/settings/IConfigSettingMan.h"

class CShutdownMan : public IPlanShutdownSink,
                     public ISingletonBase,
                     public IWindowTimerSink,
                     public ISystemTimeChangeSink {
public:
    static constexpr uint32_t kCleanUpPeriodMs = 600000;

    CShutdownMan(IConfigSettingMan* settings, IWindowTimerMan* timers);
    virtual ~CShutdownMan();
    CShutdownMan(const CShutdownMan&) = delete;
    CShutdownMan& operator=(const CShutdownMan&) = delete;

    void OnPlanShutdown() override;
    void OnWindowTimer(uint32_t timerId) override;
    void OnSystemTimeChange() override;

private:
    void Rearm();
    void StartPlannedTimer(int seconds);
    void StopPlannedTimer();

    IConfigSettingMan* m_settings;
    IWindowTimerMan* m_timers;
    uint32_t m_plannedTimer = 0;
    uint32_t m_cleanUpTimer = 0;
    int m_plannedTime = 0;  // seconds after local midnight
};
