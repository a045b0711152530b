/*
 * Checks, on virtual time, when CShutdownMan asks the main window to power off. Plan stores a mode
 * and a time of day and then builds the manager on the fixture's timers. Run advances the clock
 * and pumps messages, so a due request has been counted by PowerOffWindow before the next check.
 * SetWall changes the wall clock, which the manager must notice and answer by arming anew.
 */
#include <ctime>

#include "SettingsFixture.h"
#include "app/core/AppWindows.h"
#include "app/util/HiddenWindow.h"
#include "app/model/live/WindowTimerMan.h"
#include "app/model/settings/ShutdownMan.h"
#include "platform/clock.h"
#include "platform/tests/ScopedEnv.h"

namespace {

using settings_test::SettingsTest;

// The main window as the planned shutdown sees it: a hidden window counting the power-off requests.
class PowerOffWindow : public IAppWindows {
public:
    PowerOffWindow() : m_window(&Procedure, L"optivra-test poweroff", &s_classRefs, this) {}
    int ChooseDisplay(RECT&, int&) override { return 3; }
    INT_PTR RunMainWindow(const RECT&) override { return 0; }
    HWND GetMainWindow() override { return m_window.GetHandle(); }
    int RunMessageBox(const std::wstring&, const std::wstring&, BOOL) override { return IDCANCEL; }
    std::unique_ptr<CDialog> MakeDialog(AppDialog, const AppDialogArgs&) override { return nullptr; }
    int requests = 0;

private:
    // A window procedure has no object of its own, so the counter is found through the owner
    // pointer given to CHiddenWindow in the constructor.
    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP_PLAN_SHUTDOWN) {
            if (auto* self = CHiddenWindow::GetOwner<PowerOffWindow>(window))
                ++self->requests;
            return 1;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    static inline LONG volatile s_classRefs = 0;
    CHiddenWindow m_window;
};

constexpr int kHour = 3600;
constexpr uint64_t kHourMs = 3600000;

class PlannedShutdown : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // The C library caches the time zone, so it has to read TZ again after zone_ has changed
        // it.
        tzset();
        SetAppWindows(&main_);
    }
    void TearDown() override {
        // The manager goes first, while the main window it sends requests to is still set.
        shutdown_.reset();
        SetAppWindows(nullptr);
        SettingsTest::TearDown();
        // A zone set inside a test body has been undone by now, so this makes the library read the
        // fixture's UTC again.
        tzset();
    }
    // Plans a power-off at the time of day and builds the manager.
    void Plan(int mode, int time) {
        Open().SetPlanShutdown(mode, time);
        shutdown_ = std::make_unique<CShutdownMan>(man_.get(), &timers_);
    }
    void Run(uint64_t ms) {
        clock_.Advance(ms);
        zplat::PumpPending();
    }
    // Sets the wall clock and lets the time change reach whoever listens.
    static void SetWall(int64_t unixMs) {
        zplat::SetVirtualWallClock(unixMs);
        zplat::PumpPending();
    }
    static int64_t WallMs(int hour, int minute) {
        // WallMs(8, 0) gives (1370563200 + 28800) * 1000 = 1370592000000.
        return (1370563200LL + hour * kHour + minute * 60) * 1000;  // 2013-06-07 in UTC
    }

    // Members are built in this order and destroyed in reverse: zone and virtual clock exist
    // before the timers, and the manager goes before the timers it uses.
    ScopedEnv zone_{"TZ", "UTC"};
    zplat::VirtualClock clock_{0x10000000, WallMs(8, 0)};
    CWindowTimerMan timers_;
    PowerOffWindow main_;
    std::unique_ptr<CShutdownMan> shutdown_;
};

TEST_F(PlannedShutdown, FiresOnceAtTheNextOccurrenceOfTheTime) {
    Plan(2, 9 * kHour);
    // From 08:00 to 09:00 is 3600000 ms, so one millisecond less must not fire.
    Run(kHourMs - 1);
    EXPECT_EQ(main_.requests, 0);
    Run(1);
    EXPECT_EQ(main_.requests, 1);
    // Two more days pass without a second request: the plan is not repeated daily.
    Run(48 * kHourMs);
    EXPECT_EQ(main_.requests, 1);
}

TEST_F(PlannedShutdown, ATimePassedTodayWaitsForTomorrowAndTimesWrapAtMidnight) {
    SetWall(WallMs(10, 0));
    Plan(1, 9 * kHour);
    // At 10:00 the next 09:00 is 23 hours away.
    Run(23 * kHourMs - 1);
    EXPECT_EQ(main_.requests, 0);
    Run(1);
    EXPECT_EQ(main_.requests, 1);

    // Dropping the manager before the clock is set keeps the old plan from being armed again. The
    // window's count carries on, hence 2 below.
    shutdown_.reset();
    SetWall(WallMs(0, 30));
    // 25 hours are 90000 seconds; less a day of 86400 that leaves 3600, half an hour after 00:30.
    Plan(2, 25 * kHour);  // 01:00
    Run(kHourMs / 2);
    EXPECT_EQ(main_.requests, 2);
}

TEST_F(PlannedShutdown, SettingAndClockChangesRearm) {
    Plan(2, 9 * kHour);
    // The jump leaves only half of the hour that was first armed, so the request comes in time
    // only if the wait is worked out again.
    SetWall(WallMs(8, 30));
    Run(kHourMs / 2);
    EXPECT_EQ(main_.requests, 1);

    man_->SetPlanShutdown(2, 10 * kHour);  // 09:00 now
    Run(kHourMs - 1);
    EXPECT_EQ(main_.requests, 1);
    // Mode 0 cancels the wait already armed for 10:00.
    man_->SetPlanShutdown(0, 10 * kHour);
    Run(48 * kHourMs);
    EXPECT_EQ(main_.requests, 1);
}

// Daylight saving ends at 03:00 summer time on 2013-10-27 in this zone: a power-off planned for 03:30
// armed at midnight comes due after 3.5 hours at 02:30 winter time, and waits one hour more.
TEST_F(PlannedShutdown, ADaylightSavingChangeBeforeTheTimeIsWaitedOut) {
    // Overrides the fixture's UTC until the test body ends; tzset makes the change take effect.
    ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    SetWall(1382824800LL * 1000);  // 2013-10-27 00:00 summer time
    Plan(1, 3 * kHour + 1800);
    Run(3 * kHourMs + kHourMs / 2);
    EXPECT_EQ(main_.requests, 0);
    Run(kHourMs - 1);
    EXPECT_EQ(main_.requests, 0);
    Run(1);
    EXPECT_EQ(main_.requests, 1);
}

}  // namespace
