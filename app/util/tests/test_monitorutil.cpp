/*
 * Checks the monitor and display-mode lookups against a made-up desktop instead of real screens.
 * SetDisplaySource installs the source that later lookups ask, and null leaves them with no
 * displays at all. That setting outlives a single call, so each test sets the source it needs
 * before asking anything. Lookups that find nothing are expected to answer with an all-zero RECT.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "app/util/MonitorUtil.h"

namespace {

bool Same(const RECT& a, const RECT& b) {
    return std::tie(a.left, a.top, a.right, a.bottom) == std::tie(b.left, b.top, b.right, b.bottom);
}

HMONITOR Handle(uintptr_t id) {
    return reinterpret_cast<HMONITOR>(id);
}
HWND Window(uintptr_t id) {
    return reinterpret_cast<HWND>(id);
}

// Two monitors side by side; window 1 on the right one, window 2 far off both.
class TwoMonitors : public IDisplaySource {
public:
    // The work areas are 40 and 24 rows shorter than their monitors, so a mix-up of full and work
    // rectangles shows up in the tests.
    std::vector<MonitorDesc> GetMonitors() override {
        return {{Handle(1), {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
                {Handle(2), {1920, 0, 3200, 1024}, {1920, 0, 3200, 1000}, false}};
    }
    bool GetWindowRectangle(HWND window, RECT& rect) override {
        if (window == Window(1)) {
            rect = {2000, 100, 2400, 400};
            return true;
        }
        if (window == Window(2)) {
            rect = {5000, 5000, 5100, 5100};
            return true;
        }
        // An unknown window leaves the caller's rectangle untouched.
        return false;
    }
    std::vector<DisplayMode> GetDisplayModes() override {
        return {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    }
};

}  // namespace

TEST(MonitorUtil, WithoutDisplaysEverythingIsEmpty) {
    SetDisplaySource(nullptr);
    EXPECT_TRUE(Same(GetPrimaryScreenRect(), RECT{}));
    EXPECT_TRUE(Same(MonitorRectFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONEAREST), RECT{}));
    DisplayModeList* list = EnumDisplayModes();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetDisplayModeCount(list), 0);
    FreeDisplayModeList(list);
}

TEST(MonitorUtil, TwoMonitorsSideBySide) {
    TwoMonitors source;
    SetDisplaySource(&source);
    EXPECT_TRUE(Same(GetPrimaryScreenRect(), RECT{0, 0, 1920, 1080}));
    EXPECT_TRUE(Same(MonitorRectOfHandle(Handle(2)), RECT{1920, 0, 3200, 1024}));
    EXPECT_TRUE(Same(MonitorWorkRectOfHandle(Handle(1)), RECT{0, 0, 1920, 1040}));
    EXPECT_TRUE(Same(MonitorRectOfHandle(nullptr), RECT{}));
    EXPECT_TRUE(Same(MonitorRectOfHandle(Handle(9)), RECT{}));
    EXPECT_TRUE(Same(MonitorRectFromWindow(Window(1), MONITOR_DEFAULTTONULL), RECT{1920, 0, 3200, 1024}));
    EXPECT_TRUE(Same(MonitorRectFromWindow(Window(2), MONITOR_DEFAULTTONULL), RECT{}));
    EXPECT_TRUE(Same(MonitorRectFromWindow(Window(2), MONITOR_DEFAULTTOPRIMARY), RECT{0, 0, 1920, 1080}));
    // Window 2 lies 1800 columns and 3976 rows beyond the right monitor, against 3080 and 3920 for
    // the left one, so the right one is nearer.
    EXPECT_TRUE(Same(WorkRectFromWindow(Window(2), MONITOR_DEFAULTTONEAREST), RECT{1920, 0, 3200, 1000}));
    // The rectangle covers 220 columns of the left monitor and 80 of the right one, and the larger
    // share decides.
    EXPECT_TRUE(
        Same(MonitorRectFromRect(RECT{1700, 0, 2000, 10}, MONITOR_DEFAULTTONULL), RECT{0, 0, 1920, 1080}));
    EXPECT_TRUE(Same(WorkRectFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL), RECT{0, 0, 1920, 1040}));
    EXPECT_TRUE(
        Same(WorkRectFromRect(RECT{-50, -50, -10, -10}, MONITOR_DEFAULTTONEAREST), RECT{0, 0, 1920, 1040}));

    DisplayModeList* list = EnumDisplayModes();
    ASSERT_EQ(GetDisplayModeCount(list), 2);
    const RECT first = GetDisplayModeRect(list, 0);
    const RECT second = GetDisplayModeRect(list, 1);
    // The first mode starts at 0 and is 1920 wide, so its right edge meets the left edge of the
    // second.
    EXPECT_EQ(first.right, second.left);
    EXPECT_TRUE(Same(GetDisplayModeRect(list, 2), RECT{}));
    EXPECT_TRUE(Same(GetDisplayModeRect(nullptr, 0), RECT{}));
    EXPECT_EQ(GetDisplayModeCount(nullptr), 0);
    FreeDisplayModeList(list);
    FreeDisplayModeList(nullptr);
    SetDisplaySource(nullptr);
}
