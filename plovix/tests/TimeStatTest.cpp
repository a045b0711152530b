#include <gtest/gtest.h>

#include "platform/clock.h"
#include "plovix/Plovix.h"
#include "plovix/TimeStatMan.h"
#include "plovix/VideoModel.h"

namespace plovix {
namespace {

TEST(TimeLimits, ElapsedAcrossTheTickWrap) {
    EXPECT_EQ(ElapsedTicks(100, 250), 150u);
    // After the wrap one less than the modular difference.
    EXPECT_EQ(ElapsedTicks(0xFFFFFF00u, 0x10u), 0x10u - 0xFFFFFF00u - 1);
}

class TimeLimitTest : public testing::Test {
protected:
    TimeLimitTest()
        : clock_(0xFFFFF000u),
          limits_(
              [this](uint32_t camera) {
                  stopped_.push_back(camera);
                  const int pane = cameras_.GetPane(camera);
                  cameras_.RemovePane(pane);
                  limits_.SetCameraLimitTime(camera, 0);
                  limits_.SetCameraLimitTime2(camera, 0);
                  return pane >= 0;
              },
              cameras_) {
        cameras_.SetCamera(0, 11);
        cameras_.SetCamera(1, 22);
    }

    zplat::VirtualClock clock_;
    CVideoCameraMan cameras_;
    std::vector<uint32_t> stopped_;
    CTimeLimitMan limits_;
};

TEST_F(TimeLimitTest, GlobalLimitStopsOnlyCamerasWithoutTheirOwnThenSwitchesOff) {
    limits_.SetLimitTime(10);
    limits_.SetCameraLimitTime(22, 60);
    zplat::AdvanceVirtualClock(9999);
    limits_.CheckLimits();
    EXPECT_TRUE(stopped_.empty());
    // Across the 32-bit wrap of the tick the elapsed time counts one millisecond less.
    zplat::AdvanceVirtualClock(2);
    limits_.CheckLimits();
    EXPECT_EQ(stopped_, std::vector<uint32_t>{11});
    cameras_.SetCamera(0, 33);
    zplat::AdvanceVirtualClock(20000);
    limits_.CheckLimits();
    EXPECT_EQ(stopped_, std::vector<uint32_t>{11});  // the global limit is off
    zplat::AdvanceVirtualClock(30000);
    limits_.CheckLimits();
    EXPECT_EQ(stopped_, (std::vector<uint32_t>{11, 22}));
}

TEST_F(TimeLimitTest, LongLimitsDoNotOverflowAndZeroCreatesNothing) {
    // 5,000,000 s x 1000 does not fit 32 bits; the limit must not run out early.
    limits_.SetCameraLimitTime(11, 5000000);
    limits_.SetCameraLimitTime2(22, 0);
    zplat::AdvanceVirtualClock(705032704ull + 1000);  // 5,000,000,000 mod 2^32, and more
    limits_.CheckLimits();
    EXPECT_TRUE(stopped_.empty());
}

TEST_F(TimeLimitTest, LimitsLongerThanTheTickWrapStillRunOut) {
    // 5,000,000 s is more than the 32-bit tick can span; checked in steps across two wraps (each
    // counts one millisecond less), the limit runs out at its length.
    limits_.SetCameraLimitTime(11, 5000000);
    for (int step = 0; step < 5; ++step) {
        zplat::AdvanceVirtualClock(1000000000);
        limits_.CheckLimits();
    }
    EXPECT_TRUE(stopped_.empty());
    zplat::AdvanceVirtualClock(2);
    limits_.CheckLimits();
    EXPECT_EQ(stopped_, std::vector<uint32_t>{11});
}

TEST(MediaStats, RatesOverTheWindowAndTotals) {
    zplat::VirtualClock clock(1000);
    CMediaStatMan stats;
    stats.AddCamera(5, 77);
    ServerMan::MediaFrameRecord frame;
    frame.cameraId = 77;
    frame.codec = 2;
    frame.frameBlockLength = 1000;
    stats.CountFrame(5, frame);
    EXPECT_EQ(stats.GetTotalBytes(5).bytes, 0u);  // counting is off
    stats.SetEnable(true);
    for (int second = 0; second < 6; ++second) {
        for (int i = 0; i < 25; ++i) {
            stats.CountFrame(5, frame);
            zplat::AdvanceVirtualClock(40);
        }
        stats.OnTimer();
        if (second == 4) {
            EXPECT_EQ(stats.GetFPS(5), 2500u) << "after five slots";
        }
    }
    EXPECT_EQ(stats.GetFPS(5), 2500u);
    EXPECT_EQ(stats.GetBPS(5), 2500000u);
    EXPECT_EQ(StatUnits(stats.GetFPS(5)), 25u);
    frame.codec = 1;  // audio counts nothing
    stats.CountFrame(5, frame);
    frame.codec = 2;
    frame.cameraId = 78;  // another camera's frame neither
    stats.CountFrame(5, frame);
    EXPECT_EQ(stats.GetTotalBytes(5).bytes, 150000u);

    // 3 GiB and 100 bytes.
    stats.ResetCamera(5);
    frame.cameraId = 77;
    frame.frameBlockLength = 1u << 30;
    for (int i = 0; i < 3; ++i) {
        stats.CountFrame(5, frame);
    }
    frame.frameBlockLength = 100;
    stats.CountFrame(5, frame);
    EXPECT_EQ(stats.GetTotalBytes(5).gibibytes, 3u);
    EXPECT_EQ(stats.GetTotalBytes(5).bytes, 100u);
    zplat::AdvanceVirtualClock(1000);
    stats.OnTimer();
    EXPECT_EQ(stats.GetTotalBPS(5),
              static_cast<uint32_t>(static_cast<uint64_t>(100 / 1000.0 * 100000) +
                                    static_cast<uint64_t>((1u << 30) / 1000.0 * 3 * 100000)));

    stats.SetEnable(false);
    EXPECT_EQ(stats.GetTotalBytes(5).gibibytes, 0u);
    EXPECT_EQ(StatUnits(154), 1u);
    EXPECT_EQ(StatUnits(155), 2u);
}

}  // namespace
}  // namespace plovix
