/*
 * Tests the video buffer's speed codes, its handling of camera records and its paced release of
 * frames, then the per-camera states and their change events. The buffer tests that hold frames
 * run on a virtual clock, so time moves only when a test advances it. Small sinks collect what the
 * managers raise, and the expectations read those collections.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/model/live/VideoBufferMan.h"
#include "app/model/live/VideoStateMan.h"
#include "platform/clock.h"
#include "platform/winmsg.h"

namespace {

// The factor starts at 0.0 on each pass, so a refused code such as 3 or 32 must leave zero behind.
// Accepted fractions are the literal four-digit values: code 38 gives 0.1667, not exactly one
// sixth.
TEST(VideoBuffer, SpeedCodes) {
    const struct {
        int code;
        bool known;
        double factor;
    } cases[] = {{1, true, 1.0},     {16, true, 16.0},   {34, true, 0.5}, {38, true, 0.1667},
                 {44, true, 0.0833}, {48, true, 0.0625}, {3, false, 0.0}, {0, false, 0.0},
                 {32, false, 0.0},   {-1, false, 0.0}};
    for (const auto& c : cases) {
        double factor = 0.0;
        EXPECT_EQ(SpeedFactor(c.code, factor), c.known) << c.code;
        EXPECT_DOUBLE_EQ(factor, c.factor) << c.code;
    }
}

// Keeps the ids and not the frame pointer, so nothing here depends on the frame living past the
// callback.
struct Released : IBufMediaDataSink {
    void OnBufMediaData(uint32_t camera, const MediaFrame* frame) override {
        cameras.push_back(camera);
        handles.push_back(frame->mediaHandle);
    }
    std::vector<uint32_t> cameras;
    std::vector<uint32_t> handles;
};

// The frame points at the caller's bytes without copying them, so that array must outlive the
// frame. The last argument is an offset: 0, 1 and 2 give stamps one second apart.
MediaFrame Frame(uint32_t media, const uint8_t* data, uint32_t size, uint32_t second) {
    MediaFrame frame;
    frame.mediaHandle = media;
    frame.type = 2;
    frame.width = 352;
    frame.height = 288;
    frame.data = data;
    frame.size = size;
    frame.time.seconds = 1700000000 + second;
    return frame;
}

TEST(VideoBuffer, RecordFirstBufferLaterAndForeignStreamsRefused) {
    zplat::VirtualClock clock(0x20000000);
    CVideoBufferMan man;
    constexpr uint32_t camera = 0x80000001u;  // above the signed range
    // Size 0 makes a record without a buffer. Such a camera counts as not empty, yet its fill
    // level is 0 percent.
    man.AddCamera(camera, 11, 0);
    EXPECT_FALSE(man.IsEmpty(camera));
    EXPECT_EQ(man.GetFillPercent(camera), 0);
    man.AddCamera(camera, 22, 4096);  // the first record stays
    uint8_t data[100] = {1, 2, 3};
    MediaFrame own = Frame(11, data, sizeof data, 0);
    MediaFrame foreign = Frame(22, data, sizeof data, 0);
    EXPECT_FALSE(man.PushFrame(camera, &own));  // no buffer yet
    EXPECT_TRUE(man.SetBufferSize(camera, 32 * 1024));
    EXPECT_TRUE(man.IsEmpty(camera));
    // Handle 22 does not match the record's 11, so the frame is refused although a buffer now
    // exists.
    EXPECT_FALSE(man.PushFrame(camera, &foreign));
    EXPECT_TRUE(man.PushFrame(camera, &own));
    MediaFrame peeked;
    // This only looks: the same frame still comes out of GetHeadFrameInfo afterwards.
    man.GetTailFrameInfo(&peeked, camera);
    EXPECT_EQ(peeked.mediaHandle, 11u);
    EXPECT_EQ(peeked.size, sizeof data);
    MediaFrame popped;
    man.GetHeadFrameInfo(&popped, camera);
    EXPECT_EQ(popped.mediaHandle, 11u);
    EXPECT_EQ(popped.data[0], 1);
    // Nothing is left, so the call must blank the frame it is given; otherwise popped would still
    // show handle 11.
    man.GetHeadFrameInfo(&popped, camera);
    EXPECT_EQ(popped.data, nullptr);
    EXPECT_EQ(popped.mediaHandle, 0u);
    EXPECT_EQ(popped.size, 0u);
    EXPECT_FALSE(man.SetSpeed(camera, 3));
    // Size 0 takes the buffer away, which brings back the answers seen right after the first
    // AddCamera.
    EXPECT_TRUE(man.SetBufferSize(camera, 0));
    EXPECT_FALSE(man.IsEmpty(camera));
    EXPECT_EQ(man.GetFillPercent(camera), 0);
    man.RemoveCamera(camera);
    EXPECT_FALSE(man.SetBufferSize(camera, 4096));
}

TEST(VideoBuffer, PacedOutputRaisesTheCamerasFrames) {
    zplat::VirtualClock clock(0x20000000);
    CVideoBufferMan man;
    Released released;
    man.Register(&released);
    man.AddCamera(7, 5, 32 * 1024);
    uint8_t data[64] = {};
    for (uint32_t i = 0; i < 3; ++i) {
        MediaFrame frame = Frame(5, data, sizeof data, i);
        frame.time.extra = 0;
        ASSERT_TRUE(man.PushFrame(7, &frame));
    }
    man.StartPlay(7);
    EXPECT_TRUE(man.IsPlaying(7));
    // Release needs both steps: the clock moves, then pending messages are pumped. The limit of
    // 400 rounds makes a missing frame fail the test instead of hanging it.
    for (int i = 0; i < 400 && released.cameras.size() < 3; ++i) {
        clock.Advance(10);
        zplat::PumpPending();
    }
    EXPECT_EQ(released.cameras, (std::vector<uint32_t>{7, 7, 7}));
    // The sink is declared after the manager and so is destroyed first; it has to be unregistered
    // before that.
    man.StopPlay(7);
    man.Unregister(&released);
}

struct StateSinks : IDateStateSink, IBufferStateSink, IPlayStateSink {
    // The manager keeps a separate observer list for each sink type, so every Register call names
    // its base.
    explicit StateSinks(IVideoStateMan& man) {
        man.zelk::IZelkObservable<IDateStateSink>::Register(this);
        man.zelk::IZelkObservable<IBufferStateSink>::Register(this);
        man.zelk::IZelkObservable<IPlayStateSink>::Register(this);
    }
    void OnDateState(uint32_t) override { ++date; }
    void OnBufferState(uint32_t) override { ++buffer; }
    void OnPlayState(uint32_t) override { ++play; }
    int date = 0, buffer = 0, play = 0;
};

TEST(VideoStates, RaisedOnChangeOnlyAndMediaPlayStateSilent) {
    CVideoStateMan man(nullptr);
    StateSinks sinks(man);
    man.SetBufferState(3, 6);  // not added: ignored
    EXPECT_EQ(man.GetBufferState(3), 0);
    man.AddCamera(3);
    man.SetBufferState(3, 6);
    // The repeated value must raise nothing: the buffer count below stays at 1.
    man.SetBufferState(3, 6);
    man.SetPlayState(3, 4);
    man.SetDateState(3, 1);
    // Two different values are stored, but the play count stays at the 1 that SetPlayState caused.
    man.SetMediaPlayState(3, 4);
    man.SetMediaPlayState(3, 5);
    EXPECT_EQ(man.GetMediaPlayState(3), 5);
    EXPECT_EQ(sinks.buffer, 1);
    EXPECT_EQ(sinks.play, 1);
    EXPECT_EQ(sinks.date, 1);
    // Adding a known camera again must not reset it, so the buffer state is still 6.
    man.AddCamera(3);
    EXPECT_EQ(man.GetBufferState(3), 6);
    man.RemoveCamera(3);
    EXPECT_EQ(man.GetPlayState(3), 0);
}

}  // namespace
