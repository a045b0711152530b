// Download jobs on the virtual clock: progress inside the range, the byte rate over the ring with
// the tick's wrap rule, the order list, the timer's life and the state that follows the camera.
#include <gtest/gtest.h>

#include "app/model/playback/PBDownMan.h"
#include "app/model/servers/CameraKernelMan.h"
#include "app/model/servers/tests/FakeServerTree.h"
#include "app/text/StateText.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kDownCamera = 5;
constexpr uint32_t kHandle = 50;

// The media state is a plain field that ignores the camera number; changing it notifies nobody, so
// a test must call the manager's handler itself.
struct Kernel : CCameraKernelMan {
    using CCameraKernelMan::CCameraKernelMan;
    uint32_t media = 0;
    uint32_t GetMediaState(uint32_t) override { return media; }
};

// Writes the event's name without the camera, so lines from two jobs can't be told apart, but the
// order between different events can be checked.
struct DownLog : IPBDownAppendCameraSink,
                 IPBDownRemoveCameraSink,
                 IPBDownFinishCameraSink,
                 IPBDownFlowRateSink,
                 IPBDownPercentSink,
                 IPBDownTimeSink,
                 IPBDownBPSSink,
                 IPBDownStateSink,
                 IPBDownStateTextSink {
    std::vector<std::string> lines;
    void OnPBDownAppendCamera(uint32_t) override { lines.push_back("Append"); }
    void OnPBDownRemoveCamera(uint32_t) override { lines.push_back("Remove"); }
    void OnPBDownFinishCamera(uint32_t) override { lines.push_back("Finish"); }
    void OnPBDownFlowRate(uint32_t) override { lines.push_back("Flow"); }
    void OnPBDownPercent(uint32_t) override { lines.push_back("Percent"); }
    void OnPBDownTime(uint32_t) override { lines.push_back("Time"); }
    void OnPBDownBPS(uint32_t) override { lines.push_back("BPS"); }
    void OnPBDownState(uint32_t) override { lines.push_back("State"); }
    void OnPBDownStateText(uint32_t) override { lines.push_back("StateText"); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

TimeValue DownAt(uint32_t seconds, int32_t micros = 0) {
    TimeValue t;
    t.seconds = seconds;
    t.extra = micros;
    return t;
}

class PBDownTest : public ::testing::Test {
protected:
    // The start tick is a constructor argument because the clock must be set before SetUp builds
    // the manager; the wrap test passes its own value.
    explicit PBDownTest(uint64_t startTick = 100000) : clock(startTick) {}
    void SetUp() override {
        // The kernel and then the manager are built on pointers to the fixture's fakes, so those
        // are declared earlier and destroyed later.
        kernel = std::make_unique<Kernel>(&cameras, &alarms, &intra);
        cameras.Add(kDownCamera, servers_test::Camera(kDownCamera, 1));
        down = std::make_unique<CPBDownMan>(&timers, kernel.get());
        down->Register(static_cast<IPBDownAppendCameraSink*>(&log));
        down->Register(static_cast<IPBDownRemoveCameraSink*>(&log));
        down->Register(static_cast<IPBDownFinishCameraSink*>(&log));
        down->Register(static_cast<IPBDownFlowRateSink*>(&log));
        down->Register(static_cast<IPBDownPercentSink*>(&log));
        down->Register(static_cast<IPBDownTimeSink*>(&log));
        down->Register(static_cast<IPBDownBPSSink*>(&log));
        down->Register(static_cast<IPBDownStateSink*>(&log));
        down->Register(static_cast<IPBDownStateTextSink*>(&log));
    }
    void Append(uint32_t camera, uint32_t begin, uint32_t end) {
        PBDownInfo request;
        request.begin = DownAt(begin);
        request.end = DownAt(end);
        // The position starts at the beginning of the range, so a first frame at exactly that time
        // changes neither percent nor time.
        request.position = DownAt(begin);
        // The request is gone when this returns, yet GetRequest is read later, so the manager has
        // to keep a copy.
        down->AppendCamera(camera, kHandle, &request);
    }
    // The default handle matches the one given in Append; CountData answers false for a frame with
    // another handle. Only the size is filled in, with no frame data behind it.
    bool Frame(uint32_t type, TimeValue time, uint32_t bytes = 100, uint32_t handle = kHandle) {
        MediaFrame frame;
        frame.mediaHandle = handle;
        frame.type = type;
        frame.time = time;
        frame.size = bytes;
        return down->CountData(kDownCamera, &frame);
    }

    zplat::VirtualClock clock;
    servers_test::FakeCameraManage cameras;
    servers_test::FakeAlarmManage alarms;
    servers_test::FakeIntraManage intra;
    servers_test::FakeWindowTimers timers;
    std::unique_ptr<Kernel> kernel;
    std::unique_ptr<CPBDownMan> down;
    DownLog log;
};

// Percent is in hundredths: 5 of 10 seconds is 5000 and the end is 10000. A frame one microsecond
// before the range or past it moves nothing, type 17 moves nothing even inside it, and a repeated
// time sends no events. Progress can go back, as the last frame at 1000002 gives 2000.
TEST_F(PBDownTest, ProgressCountsVideoInsideTheRangeOnly) {
    Append(kDownCamera, 1000000, 1000010);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Append"});
    EXPECT_FALSE(Frame(2, DownAt(1000005), 100, kHandle + 1));
    struct Case {
        uint32_t type;
        TimeValue time;
        uint32_t percent;
        std::vector<std::string> events;
    } cases[] = {
        {2, DownAt(999999, 999999), 0, {}},  {2, DownAt(1000000), 0, {}},
        {17, DownAt(1000005), 0, {}},        {2, DownAt(1000005, 300), 5000, {"Percent", "Time"}},
        {2, DownAt(1000005, 300), 5000, {}}, {2, DownAt(1000010), 10000, {"Percent", "Time"}},
        {2, DownAt(1000010, 1), 10000, {}},  {3, DownAt(1000002), 2000, {"Percent", "Time"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Frame(c.type, c.time));
        EXPECT_EQ(down->GetPercent(kDownCamera), c.percent) << c.time.seconds << "." << c.time.extra;
        EXPECT_EQ(log.Take(), c.events) << c.time.seconds << "." << c.time.extra;
    }
    EXPECT_EQ(down->GetTime(kDownCamera).seconds, 1000002u);
    EXPECT_EQ(down->GetTime(kDownCamera).extra, 0);
    // Eight accepted frames of 100 bytes each count, also those that moved no progress. The frame
    // with the wrong handle does not, or this would be 900.
    EXPECT_EQ(down->GetFlowRate(kDownCamera).bytes, 800u);
}

TEST_F(PBDownTest, EqualBeginAndEndSecondsKeepZeroPercent) {
    // The range has no length, so there is nothing to divide by and the percent has to stay 0.
    Append(kDownCamera, 1000000, 1000000);
    Frame(2, DownAt(1000000));
    EXPECT_EQ(down->GetPercent(kDownCamera), 0u);
}

TEST_F(PBDownTest, RateFromTheFirstTickAndFlowEveryMeasuredTick) {
    Append(kDownCamera, 1000000, 1000100);
    log.Take();
    // No time has passed and no data has come, so this tick measures nothing and sends not even
    // Flow.
    timers.TickAll();
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
    for (int second = 0; second < 2; ++second) {
        for (int i = 0; i < 100; ++i) {
            // All frames carry the begin time, so no Percent or Time lines mix with the rate
            // events.
            Frame(1, DownAt(1000000), 1000);
            clock.Advance(10);
        }
        timers.TickAll();
        // 100 frames of 1000 bytes over 1000 ms are 100000 bytes per second, and the value is held
        // times 100, giving 10000000.
        EXPECT_EQ(down->GetBPS(kDownCamera), 10000000u);
        // BPS is sent only when the rate changes, so the second round, at the same rate, sends
        // Flow alone.
        EXPECT_EQ(log.Take(), second == 0 ? (std::vector<std::string>{"BPS", "Flow"})
                                          : (std::vector<std::string>{"Flow"}));
    }
}

TEST_F(PBDownTest, OrderListTimerAndTheSecondAppend) {
    Append(kDownCamera, 1, 2);
    Append(9, 1, 2);
    // A second append for a listed camera is ignored: the count stays 2 and the request still
    // begins at 1, not 5.
    Append(kDownCamera, 5, 6);
    EXPECT_EQ(down->GetCount(), 2);
    EXPECT_EQ(down->GetCamera(0), kDownCamera);
    EXPECT_EQ(down->GetCamera(1), 9u);
    // An index past the end answers 0.
    EXPECT_EQ(down->GetCamera(2), 0u);
    EXPECT_EQ(down->GetRequest(kDownCamera).begin.seconds, 1u);
    // Both jobs share one timer, which lives as long as the list has an entry.
    EXPECT_EQ(timers.timers.size(), 1u);
    const uint32_t firstTimer = timers.timers.begin()->first;
    log.Take();
    down->FinishCamera(kDownCamera);
    down->RemoveCamera(9);
    // Removing a camera that is no longer listed still sends Remove, which explains the two Remove
    // lines expected next.
    down->RemoveCamera(9);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Finish", "Remove", "Remove"}));
    EXPECT_TRUE(timers.timers.empty());
    EXPECT_FALSE(down->IsDownloading(kDownCamera));
    Append(kDownCamera, 1, 2);
    ASSERT_EQ(timers.timers.size(), 1u);
    // The next first job starts a new timer with another number, so an old timer number must not
    // be reused.
    EXPECT_NE(timers.timers.begin()->first, firstTimer);
    // Destroying the manager with a job still listed must also end its timer, or it would tick
    // into a dead object.
    down.reset();
    EXPECT_TRUE(timers.timers.empty());
}

TEST_F(PBDownTest, StateFollowsTheCameraBeforeItsText) {
    Append(kDownCamera, 1, 2);
    EXPECT_EQ(down->GetState(kDownCamera), 0);
    EXPECT_EQ(down->GetStateText(kDownCamera), GetCameraStateText(0xFF000001));
    log.Take();
    // Changing the fakes has no effect until the handler is called. From then on the state is 1
    // and the text comes from the media state instead of the camera state.
    cameras.cameras[kDownCamera].state = 1;
    kernel->media = 4;
    down->OnCameraStateChange(kDownCamera);
    EXPECT_EQ(down->GetState(kDownCamera), 1);
    EXPECT_EQ(down->GetStateText(kDownCamera), GetMediaStateText(0xFF000004));
    const auto events = log.Take();
    // Only the first event is checked, because what matters is that State comes before the text
    // event.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "State");
    // Nothing has changed since the last call, so no event is sent; camera 77 has no job, so its
    // change is ignored too.
    down->OnCameraMediaStateChange(kDownCamera);
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
    down->OnCameraStateChange(77);
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

class PBDownWrapTest : public PBDownTest {
protected:
    // Starts the clock 5 ms below the largest 32-bit tick, so the 1000 ms advance in the test
    // carries it past the wrap.
    PBDownWrapTest() : PBDownTest(0xFFFFFFFFull - 5) {}
};

TEST_F(PBDownWrapTest, AWrappedTickMeasuresOneMillisecondShort) {
    Append(kDownCamera, 1000000, 1000100);
    // All the data comes on one tick, before the clock moves, so the rate depends on the wrapped
    // interval alone.
    for (int i = 0; i < 100; ++i)
        Frame(1, DownAt(1000000), 1000);
    clock.Advance(1000);
    timers.TickAll();
    // The tick goes from 4294967290 to 994 after the wrap. The rule adds the 5 ms up to the
    // largest tick to 994 and gets 999, not 1000, so 100000 bytes, times 1000 and times 100, over
    // 999 give 10010010.
    EXPECT_EQ(down->GetBPS(kDownCamera), 10010010u);
}

}  // namespace
