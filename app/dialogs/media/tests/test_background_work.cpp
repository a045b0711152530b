// The refresh helper's viewing-time limits on the virtual clock, and the video area's guard of
// play-mode and layout changes, over the real roads and the road fakes.
#include <map>

#include "app/core/VideoRoads.h"
#include "app/core/tests/RoadLocator.h"
#include "app/model/live/tests/PeriodTimers.h"
#include "app/dialogs/media/RefreshHelper.h"
#include "app/dialogs/media/TelvaneVideo.h"
#include "platform/clock.h"

namespace {

using livetest::PeriodTimers;

// Hands out timers that a test fires by period, so a periodic check runs exactly when the test
// says so.
struct RefreshLocator : coretest::RoadLocator {
    PeriodTimers timers;
    IWindowTimerMan* GetWindowTimerMan() override { return &timers; }
};

// The parameter is the tick the virtual clock starts from, so each test runs once for each
// starting tick listed at the instantiation below.
class RefreshHelperTest : public ::testing::TestWithParam<uint64_t> {
protected:
    RefreshHelperTest() : clock_(GetParam()) {
        InstallInitializeMan(&locator_);
        locator_.layout.SetLayout(4, false);
        locator_.cameras.cameras[5] = {};
        locator_.cameras.cameras[5].top = 1;
        locator_.cameras.cameras[5].id = 105;
        locator_.servers.servers[1].privilege = ServerPrivilegeInfo{2, 0, 60};
        helper_.Start();
    }
    ~RefreshHelperTest() override {
        // Stop runs while the locator is still installed. The members are destroyed only after
        // this body, when the locator is already uninstalled.
        helper_.Stop();
        InstallInitializeMan(nullptr);
        coretest::CallLog().clear();
    }
    // One view-limit check per second; the camera stays as long as it is in a window.
    int SecondsUntilClosed(int most) {
        // The clock moves before the timers fire, so check number s sees s * 1000 ms elapsed: a
        // result of 60 means closed at 60000 ms. A camera still shown after the last check gives
        // -1.
        for (int s = 1; s <= most; ++s) {
            clock_.Advance(1000);
            locator_.timers.Fire(1000);
            if (locator_.videoCameras.GetIndex(5) < 0) {
                return s;
            }
        }
        return -1;
    }
    zplat::VirtualClock clock_;
    RefreshLocator locator_;
    CRefreshHelper helper_;
};

// Near zero and just before the 32-bit tick wraps: the close comes at 60 s, never earlier.
TEST_P(RefreshHelperTest, ASixtySecondLimitClosesAtTheFirstCheckAtOrAfterSixtySeconds) {
    ASSERT_TRUE(OpenRTCameraInWindow(5, 0, false, true));
    ASSERT_EQ(helper_.GetViewLimits().count(5), 1u);
    EXPECT_EQ(SecondsUntilClosed(120), 60);
    EXPECT_EQ(helper_.GetViewLimits().count(5), 0u);
}

// The limit check runs beside the one-second save only while a camera with a limit is shown.
TEST_P(RefreshHelperTest, TheLimitCheckRunsOnlyWhileALimitedCameraIsShown) {
    EXPECT_EQ(locator_.timers.Count(1000), 1u);
    ASSERT_TRUE(OpenRTCameraInWindow(5, 0, false, true));
    EXPECT_EQ(locator_.timers.Count(1000), 2u);
    ASSERT_EQ(SecondsUntilClosed(120), 60);
    EXPECT_EQ(locator_.timers.Count(1000), 1u);
    ASSERT_TRUE(OpenRTCameraInWindow(5, 0, false, true));
    EXPECT_EQ(SecondsUntilClosed(120), 60);
}

// Thirty checks use up half the limit. After the refresh a full 60 must pass again, not the 30
// that were left.
TEST_P(RefreshHelperTest, ARefreshRestartsTheCountdown) {
    ASSERT_TRUE(OpenRTCameraInWindow(5, 0, false, true));
    EXPECT_EQ(SecondsUntilClosed(30), -1);
    locator_.videoCameras.RefreshCamera(5);
    EXPECT_EQ(SecondsUntilClosed(120), 60);
}

// The second start lies 30000 ms below the largest 32-bit value: check 30 lands exactly on it and
// check 31 passes it, so the wrap falls in the middle of a 60-second countdown.
INSTANTIATE_TEST_SUITE_P(Ticks, RefreshHelperTest, ::testing::Values(1000000ull, 0xFFFFFFFFull - 30000));

// Settings 2 to 7 stand for 2, 5, 10, 20, 30 and 60 minutes in milliseconds; 1 and 8, on either
// side of them, give 0.
TEST(RefreshHelper, ResearchPeriods) {
    const std::pair<int, uint32_t> cases[] = {{1, 0},       {2, 120000},  {3, 300000},  {4, 600000},
                                              {5, 1200000}, {6, 1800000}, {7, 3600000}, {8, 0}};
    for (const auto& [setting, period] : cases) {
        EXPECT_EQ(GetResearchPeriod(setting), period) << setting;
    }
}

class PlayModeGuard : public ::testing::Test {
protected:
    PlayModeGuard() {
        InstallInitializeMan(&locator_);
        locator_.layout.SetLayout(16, false);
    }
    ~PlayModeGuard() override {
        InstallInitializeMan(nullptr);
        coretest::CallLog().clear();
    }
    coretest::RoadLocator locator_;
};

// Four windows leave only indexes 0 to 3, so camera 7 can stay in window 2 while camera 8 has to
// leave window 10. The test accepts any remaining window for it, but the active index must follow.
TEST_F(PlayModeGuard, ShrinkingSixteenToFourMovesTheCameraOfWindowTenAndClosesNone) {
    CTelvaneVideo guard;
    // The qualified name calls CVideoCameraMan's own version, passing by an override in the
    // locator's object.
    locator_.videoCameras.CVideoCameraMan::AppendCamera(2, 7);
    locator_.videoCameras.CVideoCameraMan::AppendCamera(10, 8);
    locator_.active.SetActive(10, 8, false);
    locator_.layout.SetLayout(4, true);
    EXPECT_EQ(locator_.videoCameras.GetIndex(7), 2);
    const int moved = locator_.videoCameras.GetIndex(8);
    EXPECT_GE(moved, 0);
    EXPECT_LT(moved, 4);
    EXPECT_EQ(locator_.active.GetActiveCamera(), 8u);
    EXPECT_EQ(locator_.active.GetActiveIndex(), moved);
}

// With no other camera shown, the moved one lands in window 0. That index is a real window and
// must not be taken for having no active window.
TEST_F(PlayModeGuard, ACameraMovedIntoWindowZeroKeepsTheActivation) {
    CTelvaneVideo guard;
    locator_.videoCameras.CVideoCameraMan::AppendCamera(10, 8);
    locator_.active.SetActive(10, 8, false);
    locator_.layout.SetLayout(4, true);
    EXPECT_EQ(locator_.videoCameras.GetIndex(8), 0);
    EXPECT_EQ(locator_.active.GetActiveIndex(), 0);
    EXPECT_EQ(locator_.active.GetActiveCamera(), 8u);
}

}  // namespace
