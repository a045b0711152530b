// Frame and byte rates on the virtual clock: the ring's current rates, the averages with their
// gigabyte carry, the order of the announcements, and the timer that runs only while cameras count.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/model/live/MediaStatMan.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kCamera = 3;
constexpr uint32_t kHandle = 77;

// Ids come from a counter that only grows, so a timer set again after KillTimer gets a new id and
// a test can tell a restart from a timer left running. The interval is ignored; Tick decides when
// timers fire.
struct Timers : IWindowTimerMan {
    std::map<uint32_t, IWindowTimerSink*> running;
    uint32_t next = 1;
    uint32_t SetTimer(IWindowTimerSink* sink, uint32_t) override {
        running[next] = sink;
        return next++;
    }
    void ResetTimer(uint32_t, uint32_t) override {}
    void KillTimer(uint32_t id) override { running.erase(id); }
    void OnSystemTimeChange() override {}
    void Tick() {
        // Walks a copy of the map, because a sink may set or kill timers inside OnWindowTimer, and
        // erasing the current entry would invalidate the iterator.
        for (auto [id, sink] : std::map(running))
            sink->OnWindowTimer(id);
    }
};

// All four sinks append to one list, so the order between different kinds of announcement can be
// compared.
struct StatLog : IStatFPSSink, IStatBPSSink, IStatTotalFPSSink, IStatTotalBPSSink {
    std::vector<std::string> lines;
    void OnStatFPS(uint32_t) override { lines.push_back("FPS"); }
    void OnStatBPS(uint32_t) override { lines.push_back("BPS"); }
    void OnStatTotalFPS(uint32_t) override { lines.push_back("TotalFPS"); }
    void OnStatTotalBPS(uint32_t) override { lines.push_back("TotalBPS"); }
};

class MediaStatTest : public ::testing::Test {
protected:
    MediaStatTest() : clock(5000) {}
    void SetUp() override {
        stats.zelk::IZelkObservable<IStatFPSSink>::Register(&log);
        stats.zelk::IZelkObservable<IStatBPSSink>::Register(&log);
        stats.zelk::IZelkObservable<IStatTotalFPSSink>::Register(&log);
        stats.zelk::IZelkObservable<IStatTotalBPSSink>::Register(&log);
    }
    void Frame(uint32_t type, uint32_t bytes, uint32_t handle = kHandle) {
        MediaFrame frame;
        frame.type = type;
        frame.mediaHandle = handle;
        frame.value2 = bytes;
        stats.CountFrame(kCamera, &frame);
    }
    // Video frames every `periodMs` for `ms`, ticking the timer at every whole second.
    void Run(uint32_t ms, uint32_t periodMs, uint32_t bytes) {
        // The frame is counted before the clock moves, so Run(1000, 40, 100) puts 25 frames at 0
        // to 960 ms and ticks at 1000. `elapsed` lives in the fixture, so a second Run keeps the
        // same second boundaries.
        for (uint32_t t = 0; t < ms; t += periodMs) {
            Frame(2, bytes);
            clock.Advance(periodMs);
            elapsed += periodMs;
            if (elapsed % 1000 == 0)
                timers.Tick();
        }
    }

    zplat::VirtualClock clock;
    uint32_t elapsed = 0;
    Timers timers;
    StatLog log;
    // Declared after the clock and the timers, so it is destroyed before them while its destructor
    // can still kill a running timer.
    CMediaStatMan stats{&timers};
};

TEST_F(MediaStatTest, SteadyVideoReadsItsRateFromTheFirstTickAndAudioNeverCounts) {
    stats.AddCamera(kCamera, kHandle);
    timers.Tick();
    EXPECT_TRUE(log.lines.empty());
    // Types 1 and 17 and a type 2 frame with a foreign handle must not count. The 25 frames that
    // do give 2500, in hundredths per second, and their 2500 bytes give 250000.
    Frame(1, 500);
    Frame(17, 500);
    Frame(2, 500, kHandle + 1);
    Run(1000, 40, 100);
    EXPECT_EQ(stats.GetFPS(kCamera), 2500);
    EXPECT_EQ(stats.GetBPS(kCamera), 250000);
    EXPECT_EQ(stats.GetTotalFPS(kCamera), 2500);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"FPS", "BPS", "TotalFPS", "TotalBPS"}));
    Run(3000, 40, 100);
    EXPECT_EQ(stats.GetFPS(kCamera), 2500);
}

TEST_F(MediaStatTest, ByteRatesCarryWholeGigabytes) {
    stats.AddCamera(kCamera, kHandle);
    Run(1000, 10, 1000);
    EXPECT_EQ(stats.GetBPS(kCamera), 10000000);
    EXPECT_EQ(stats.GetTotalBPS(kCamera), 10000000);

    DataSizeInfo size;
    AddDataSize(size, kGigabyte - 1);
    AddDataSize(size, 6);
    EXPECT_EQ(size.gigabytes, 1u);
    EXPECT_EQ(size.bytes, 5u);
    // The gigabyte enters the average: 2^30 / 2000 s in hundredths, the 5 bytes too few to show.
    EXPECT_EQ(RateOf(size, 2000000), 53687091u);
    // 2^30 bytes in 10 ms is far beyond 32 bits in hundredths per second, so the result stops at
    // the largest value and does not wrap.
    EXPECT_EQ(RateOf(size, 10), 0xFFFFFFFFu);
}

TEST_F(MediaStatTest, ResetAnnouncesEveryNonZeroRateInOrder) {
    stats.AddCamera(kCamera, kHandle);
    Run(2000, 40, 100);
    log.lines.clear();
    stats.ResetCamera(kCamera);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"FPS", "BPS", "TotalFPS", "TotalBPS"}));
    EXPECT_EQ(stats.GetFPS(kCamera), 0);
    log.lines.clear();
    // The rates are already zero, so neither a second reset nor a tick over the emptied ring has a
    // change to announce.
    stats.ResetCamera(kCamera);
    timers.Tick();
    EXPECT_TRUE(log.lines.empty());
    Run(1000, 40, 100);
    EXPECT_EQ(stats.GetFPS(kCamera), 2500);
}

TEST_F(MediaStatTest, TimerRunsWhileCamerasCountAndDiesWithTheManager) {
    {
        CMediaStatMan local(&timers);
        local.AddCamera(1, kHandle);
        local.AddCamera(2, kHandle);
        EXPECT_EQ(timers.running.size(), 1u);
        // Kept to show that the timer set after the last camera left is a new one.
        const uint32_t first = timers.running.begin()->first;
        local.RemoveCamera(1);
        EXPECT_EQ(timers.running.size(), 1u);
        local.RemoveCamera(2);
        EXPECT_TRUE(timers.running.empty());
        local.AddCamera(2, kHandle);
        ASSERT_EQ(timers.running.size(), 1u);
        EXPECT_NE(timers.running.begin()->first, first);
    }
    // The local manager went out of scope with camera 2 still counting, so its destructor had to
    // kill the timer.
    EXPECT_TRUE(timers.running.empty());
    EXPECT_EQ(stats.GetFPS(99), 0);
    EXPECT_EQ(stats.GetTotalBPS(99), 0);
}

}  // namespace
