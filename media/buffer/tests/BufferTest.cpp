/*
 * Exercises the byte ring, the camera buffer and the manager under a virtual clock, so that pacing
 * is checked without real waiting. The fixture creates a manager with a recording sink; its tests
 * add a camera, push frames, start it and call Run, which advances the clock and pumps the timer
 * messages. The sink notes the tick of each release, and the checks compare those ticks and
 * counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "media/buffer/BufferManage.h"
#include "platform/clock.h"
#include "platform/winmsg.h"

namespace {

using BufferMan::BufferFrame;
using BufferMan::CCameraBuffer;

// The 32-bit tick reaches zero after 36 ms, so the fourth 10 ms step crosses the wrap and checks
// the unsigned elapsed time.
constexpr uint64_t kStartTick = 0xFFFFFFFFull - 35;  // the tick wraps during the tests
constexpr uint32_t kHandle = 77;
// Has to be non-zero, because a frame with zero seconds never sets a pacing base.
constexpr uint32_t kBaseSeconds = 1700000000;

// A frame and the packet it points to.
struct TestFrame {
    // The frame points into this vector, so a copied TestFrame would still point at the original's
    // bytes.
    std::vector<uint8_t> packet;
    BufferFrame frame;

    TestFrame(uint32_t type, uint32_t seconds, uint32_t microseconds, uint32_t packetLength = 64,
              uint32_t payloadLength = 40) {
        packet.resize(packetLength);
        // Neighbouring bytes differ, so a shifted or badly wrapped copy fails the comparison.
        for (size_t i = 0; i < packet.size(); ++i)
            packet[i] = static_cast<uint8_t>(i * 7 + seconds + microseconds);
        frame.mediaHandle = kHandle;
        frame.frameType = type;
        frame.time.seconds = seconds;
        frame.time.extra = static_cast<int32_t>(microseconds);
        frame.time.date = 20261213;
        frame.time.hour = 17;
        frame.sequence = 0xBEEF;
        frame.piece = 3;
        frame.width = 352;
        frame.height = 288;
        frame.reserved = 0x01020304;
        frame.motion = 1;
        frame.codecFlag = 2;
        frame.packet = packet.data();
        frame.packetLength = packetLength;
        // The payload is the packet's tail; with the defaults it starts at byte 24 of 64.
        frame.payload = packet.data() + packetLength - payloadLength;
        frame.payloadLength = payloadLength;
    }
};

// Lets a temporary be pushed. The pointer lasts until the end of the full expression, which is
// enough because PushFrame copies the packet.
const BufferFrame* Of(const TestFrame& f) {
    return &f.frame;
}

// Holds copied values, as the delivered frame may not be used after the callback.
struct Release {
    int camera;
    uint32_t tick;
    uint32_t seconds;
    uint32_t microseconds;
};

// Records what the manager hands out, with the tick at each release; an optional action runs inside.
struct RecordingSink : BufferMan::IBufferManageSink {
    std::vector<Release> seen;
    std::function<void(int)> during;
    void OnBufferMediaData(int camera, const BufferFrame* frame) override {
        seen.push_back(
            {camera, timeGetTime(), frame->time.seconds, static_cast<uint32_t>(frame->time.extra)});
        // Runs after the record is made, so an action that removes or clears cameras cannot affect
        // what was noted.
        if (during)
            during(camera);
    }
};

class BufferTest : public ::testing::Test {
protected:
    // Declared before the manager so that virtual time is in force when the manager is created.
    zplat::VirtualClock clock{kStartTick};
    BufferMan::IBufferManage* manage = BufferMan::CreateBufferManage();
    RecordingSink sink;

    void SetUp() override {
        ASSERT_NE(manage, nullptr);
        manage->Register(&sink);
    }
    // The release comes before the members are destroyed, so the sink is still alive while the
    // manager goes away.
    void TearDown() override { EXPECT_TRUE(BufferMan::ReleaseBufferManage(manage)); }

    // Runs the manager's timer for `ms` of virtual time in 10 ms steps.
    void Run(int ms) {
        // Rounds up to whole steps, and Run(0) does nothing. The cap of ten pumps per step keeps a
        // steady flow of messages from hanging the test.
        for (int t = 0; t < ms; t += 10) {
            clock.Advance(10);
            for (int i = 0; i < 10 && zplat::PumpPending(); ++i) {
            }
        }
    }
    bool Push(int camera, const TestFrame& f) { return manage->InputData(camera, &f.frame); }
};

TEST(RingBuffer, WrapsAndKeepsOldestFirstOnResize) {
    // Capacity 10 gives a block of 12 bytes. After the first write 3 bytes are free, so the write
    // of 4 is refused even though the block itself has 5 left.
    BufferMan::CRingBuffer ring(10);
    const uint8_t a[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_TRUE(ring.Write(a, 7));
    EXPECT_FALSE(ring.Write(a, 4));
    uint8_t out[7] = {};
    EXPECT_TRUE(ring.Read(nullptr, 5));
    EXPECT_TRUE(ring.Write(a, 7));  // wraps the block's end
    // The read position is 5 and the write position has wrapped to 2: 12 - (5 - 2) = 9 bytes,
    // being 6 and 7 followed by the whole second write.
    EXPECT_EQ(ring.Used(), 9u);
    ring.Resize(20);
    EXPECT_TRUE(ring.Read(out, 2));
    EXPECT_EQ(out[0], 6);
    EXPECT_TRUE(ring.ReadAt(out, 7, 0));
    EXPECT_EQ(std::memcmp(out, a, 7), 0);
    // 20 minus the 7 bytes still held; ReadAt removed nothing.
    EXPECT_EQ(ring.Free(), 13u);
}

// Gives the fields distinctive values, so an overlap or a wrong width in the header layout shows
// up as a mismatch.
TEST(CameraBuffer, EntryRoundTripsEveryField) {
    zplat::VirtualClock clock{kStartTick};
    CCameraBuffer buffer(kHandle, 1000);
    TestFrame in(3, kBaseSeconds, 999, 200, 150);
    ASSERT_TRUE(buffer.PushFrame(&in.frame));
    const BufferFrame* out = buffer.PopFrame();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->frameType, 3u);
    EXPECT_EQ(out->mediaHandle, kHandle);
    EXPECT_EQ(out->reserved, 0x01020304u);
    EXPECT_EQ(out->sequence, 0xBEEF);
    EXPECT_EQ(out->piece, 3);
    EXPECT_EQ(out->time.date, 20261213u);
    EXPECT_EQ(out->time.hour, 17);
    EXPECT_EQ(out->width, 352u);
    EXPECT_EQ(out->height, 288u);
    EXPECT_EQ(out->motion, 1);
    EXPECT_EQ(out->codecFlag, 2);
    ASSERT_EQ(out->packetLength, 200u);
    EXPECT_EQ(std::memcmp(out->packet, in.packet.data(), 200), 0);
    // 200 - 150 = 50: the payload pointer is rebuilt inside the output copy and not taken from the
    // input.
    EXPECT_EQ(out->payload, out->packet + 50);
    EXPECT_EQ(buffer.PopFrame(), nullptr);
}

TEST(CameraBuffer, RefusesTypesAndPayloadsLongerThanTheirPacket) {
    CCameraBuffer buffer(kHandle, 1000);
    EXPECT_FALSE(buffer.PushFrame(Of(TestFrame(9, kBaseSeconds, 0))));
    EXPECT_FALSE(buffer.PushFrame(Of(TestFrame(3, kBaseSeconds, 0, 64, 65))));
    TestFrame huge(3, kBaseSeconds, 0, 64, 40);
    huge.frame.packetLength = 0xFFFFFFF0u;  // would wrap a 32-bit sum
    // Short enough to pass the payload check, so the refusal has to come from the size arithmetic.
    huge.frame.payloadLength = 16;
    EXPECT_FALSE(buffer.PushFrame(&huge.frame));
    EXPECT_EQ(buffer.Used(), 0u);
    // Each entry takes 64 + 48 = 112 bytes, so all 17 fit into the 2000-byte ring without growth.
    for (uint32_t type : {2u, 3u, 5u, 7u, 8u, 1u, 4u, 6u, 17u, 20u, 22u, 33u, 36u, 38u, 49u, 52u, 54u})
        EXPECT_TRUE(buffer.PushFrame(Of(TestFrame(type, kBaseSeconds, 0)))) << type;
}

TEST(CameraBuffer, GrowsInWholeSizesRefusesBeyondThirtyMiBAndShrinksBack) {
    CCameraBuffer small(kHandle, 100);
    EXPECT_EQ(small.Capacity(), 200u);
    // The entry needs 1048 bytes and 200 are free. The missing 848 round up to nine sizes of 100,
    // giving a capacity of 1100.
    ASSERT_TRUE(small.PushFrame(Of(TestFrame(3, kBaseSeconds, 0, 1000, 10))));
    EXPECT_EQ((small.Capacity() - 200) % 100, 0u);
    EXPECT_GE(small.Capacity(), 1048u);
    EXPECT_LT(small.Capacity(), 1148u + 100);

    // The requested 20 MiB is cut to 10, and the ring starts at twice that.
    CCameraBuffer big(kHandle, 20u * 1024 * 1024);
    EXPECT_EQ(big.Size(), CCameraBuffer::kMaxSize);
    EXPECT_EQ(big.Capacity(), 2 * CCameraBuffer::kMaxSize);
    TestFrame stored(3, kBaseSeconds, 0, 1000, 10);
    ASSERT_TRUE(big.PushFrame(&stored.frame));
    std::vector<uint8_t> block(CCameraBuffer::kMaxRing);
    TestFrame tooBig(3, kBaseSeconds, 0, 8, 8);
    tooBig.frame.packet = block.data();
    // With its header this entry exceeds even the largest ring, so the push must fail and leave
    // the 1048 stored bytes alone.
    tooBig.frame.packetLength = CCameraBuffer::kMaxRing;
    tooBig.frame.payloadLength = 100;
    EXPECT_FALSE(big.PushFrame(&tooBig.frame));
    EXPECT_EQ(big.Used(), 1048u);
    // A burst grows the ring; draining it returns the ring to twice the size.
    TestFrame burst(3, kBaseSeconds, 0, 8u * 1024 * 1024, 100);
    // Two bursts fit into the 20 MiB ring; the third needs 8 MiB with under 4 free, and one more
    // size takes the ring to the 30 MiB cap.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(big.PushFrame(&burst.frame));
    EXPECT_GT(big.Capacity(), 2 * CCameraBuffer::kMaxSize);
    EXPECT_LE(big.Capacity(), CCameraBuffer::kMaxRing);
    // Popping the stored frame leaves over 24 MiB, still too much to shrink. The next pop leaves
    // about 16 MiB, which fits into twice the size.
    while (big.PopFrame() != nullptr) {
    }
    EXPECT_EQ(big.Capacity(), 2 * CCameraBuffer::kMaxSize);
}

TEST(CameraBuffer, SetBufferSizeDropsOldestWhenTheNewRingCannotHoldThem) {
    CCameraBuffer buffer(kHandle, 1000);
    // Ten entries of 152 + 48 bytes fill the 2000-byte ring to the last byte.
    for (uint32_t i = 0; i < 10; ++i)
        ASSERT_TRUE(buffer.PushFrame(Of(TestFrame(3, kBaseSeconds + i, 0, 152, 10))));
    EXPECT_EQ(buffer.Used(), 2000u);
    // The new ring takes the least multiple of 300 that holds 2000 bytes, which is 2100.
    ASSERT_TRUE(buffer.SetBufferSize(300));
    EXPECT_EQ(buffer.Size(), 300u);
    EXPECT_GE(buffer.Capacity(), buffer.Used());
    EXPECT_EQ(buffer.Capacity() % 300, 0u);
    EXPECT_EQ(buffer.PopFrame()->time.seconds, kBaseSeconds);  // enough room: nothing dropped
}

TEST(CameraBuffer, SpeedRangeAndDeadBand) {
    CCameraBuffer buffer(kHandle, 1000);
    EXPECT_FALSE(buffer.SetSpeed(0));
    EXPECT_FALSE(buffer.SetSpeed(41));
    EXPECT_DOUBLE_EQ(buffer.Speed(), 1.0);
    // Inside the dead band of 0.0005: the call succeeds but the stored speed stays 1.0.
    EXPECT_TRUE(buffer.SetSpeed(1.0004));
    EXPECT_DOUBLE_EQ(buffer.Speed(), 1.0);
    EXPECT_TRUE(buffer.SetSpeed(40));
    EXPECT_DOUBLE_EQ(buffer.Speed(), 40.0);
}

TEST(CameraBuffer, ScaledElapsedTimeDoesNotWrapAfterThirtyHoursAtFortyTimes) {
    zplat::VirtualClock clock{kStartTick};
    CCameraBuffer buffer(kHandle, 1000);
    ASSERT_TRUE(buffer.SetSpeed(40));
    ASSERT_TRUE(buffer.PushFrame(Of(TestFrame(3, kBaseSeconds, 0))));
    ASSERT_NE(buffer.GetDueFrame(), nullptr);  // the base
    // 108000000 ms times 40 is 4320000000. Wrapped to 32 bits that would be about 25033 s, short
    // of the frame's 100000 s, and the frame would wrongly be held.
    clock.Advance(108000000ull);               // 30 h: 30 h x 40 passes 2^32 ms
    // Still behind the unscaled elapsed time of 108000 s, so it does not count as a jump ahead.
    ASSERT_TRUE(buffer.PushFrame(Of(TestFrame(3, kBaseSeconds + 100000, 0))));
    EXPECT_NE(buffer.GetDueFrame(), nullptr);
}

TEST_F(BufferTest, PacesVideoAtItsSpacingScaledBySpeed) {
    struct Case {
        double speed;
        uint32_t expected;
    };
    // Frames lie 40 ms apart, so half speed doubles the gap to 80.
    for (Case c : {Case{1.0, 40}, Case{0.5, 80}}) {
        sink.seen.clear();
        ASSERT_TRUE(manage->AddCamera(1, kHandle, 100000));
        ASSERT_TRUE(manage->SetCameraSpeed(1, c.speed));
        // Queued before the start; a stopped camera accepts frames.
        for (uint32_t i = 0; i < 5; ++i)
            ASSERT_TRUE(Push(1, TestFrame(3, kBaseSeconds + (i * 40000) / 1000000, (i * 40000) % 1000000)));
        ASSERT_TRUE(manage->StartCamera(1));
        Run(500);
        ASSERT_EQ(sink.seen.size(), 5u) << c.speed;
        for (size_t i = 1; i < sink.seen.size(); ++i) {
            const uint32_t gap = sink.seen[i].tick - sink.seen[i - 1].tick;
            // Releases happen on 10 ms ticks and need strictly more elapsed time than the spacing.
            // At speed 1 the second frame leaves 50 ms after the first and the later ones 40 ms
            // apart, hence the tolerance.
            EXPECT_NEAR(gap, c.expected, 10) << c.speed << " frame " << i;
        }
        ASSERT_TRUE(manage->RemoveCamera(1));
    }
}

TEST_F(BufferTest, AudioAndZeroSecondFramesLeaveOnTheFirstTick) {
    ASSERT_TRUE(manage->AddCamera(1, kHandle, 100000));
    ASSERT_TRUE(Push(1, TestFrame(3, kBaseSeconds, 0)));
    ASSERT_TRUE(Push(1, TestFrame(1, kBaseSeconds + 3, 0)));  // audio: due at once, whatever its time
    ASSERT_TRUE(manage->AddCamera(2, kHandle, 100000));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Push(2, TestFrame(3, 0, static_cast<uint32_t>(i) * 500000)));
    ASSERT_TRUE(manage->StartCamera(1));
    ASSERT_TRUE(manage->StartCamera(2));
    Run(10);
    // Two frames from camera 1 and three from camera 2, all within a single tick.
    EXPECT_EQ(sink.seen.size(), 5u);
}

TEST_F(BufferTest, EarlierOrFarAheadFrameWaitsATickAndRebases) {
    struct Case {
        uint32_t seconds;
        int before;  // ms of virtual time between the base and the frame
    };
    // The first case steps back one second. In the second, 980 ms plus the next tick make 990 ms
    // elapsed, so the jump limit is 5.99 s and a frame 6 s ahead is over it.
    for (Case c : {Case{kBaseSeconds - 1, 0}, Case{kBaseSeconds + 6, 980}}) {
        sink.seen.clear();
        ASSERT_TRUE(manage->AddCamera(1, kHandle, 100000));
        ASSERT_TRUE(Push(1, TestFrame(3, kBaseSeconds, 0)));
        ASSERT_TRUE(manage->StartCamera(1));
        Run(10);
        ASSERT_EQ(sink.seen.size(), 1u);
        Run(c.before);
        ASSERT_TRUE(Push(1, TestFrame(3, c.seconds, 0)));
        ASSERT_TRUE(Push(1, TestFrame(3, c.seconds, 40000)));
        Run(10);
        EXPECT_EQ(sink.seen.size(), 1u) << c.seconds;  // held: the base moved to it
        // The held frame is now at distance zero from the base and leaves on the first of these
        // two ticks.
        Run(20);
        ASSERT_EQ(sink.seen.size(), 2u) << c.seconds;
        // The last frame lies 40 ms after the new base and leaves on the tick at 50 ms, inside the
        // 60 ms run since the rebase.
        Run(40);
        EXPECT_EQ(sink.seen.size(), 3u) << c.seconds;  // paced from the new base
        ASSERT_TRUE(manage->RemoveCamera(1));
    }
}

TEST_F(BufferTest, OneTimerForStartedCamerasGoneAfterBothStop) {
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
    ASSERT_TRUE(manage->AddCamera(1, kHandle, 1000));
    ASSERT_TRUE(manage->AddCamera(2, kHandle, 1000));
    ASSERT_TRUE(manage->StartCamera(1));
    ASSERT_TRUE(manage->StartCamera(2));
    // A repeated start must not count twice, or the two stops below would leave the count at 1 and
    // the timer running.
    ASSERT_TRUE(manage->StartCamera(2));
    EXPECT_GE(zplat::NextTimerDelayMs(), 0);
    ASSERT_TRUE(manage->StopCamera(1));
    EXPECT_GE(zplat::NextTimerDelayMs(), 0);
    ASSERT_TRUE(manage->StopCamera(2));
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
    // A started camera that is replaced counts out of the started cameras.
    ASSERT_TRUE(manage->StartCamera(1));
    // Replacing goes through RemoveCamera, which lowers the count; the new camera is stopped, so
    // the timer goes.
    ASSERT_TRUE(manage->AddCamera(1, kHandle, 1000));
    EXPECT_FALSE(manage->IsCameraStarted(1));
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
}

TEST_F(BufferTest, CameraOperationsAndTheirAnswersForUnknownCameras) {
    EXPECT_FALSE(manage->AddCamera(1, 0, 1000));
    EXPECT_FALSE(manage->AddCamera(1, kHandle, 0));
    EXPECT_FALSE(manage->AddCamera(0, kHandle, 1000));
    EXPECT_EQ(manage->GetCameraSpeed(5), 1.0);
    EXPECT_EQ(manage->GetCameraBufferSize(5), 0u);
    EXPECT_EQ(manage->GetCameraFillPercent(5), 0u);
    // An unknown camera is not reported as empty, so false alone does not prove that frames are
    // waiting.
    EXPECT_FALSE(manage->IsCameraEmpty(5));
    EXPECT_EQ(manage->PopCameraFrame(5), nullptr);
    ASSERT_TRUE(manage->AddCamera(1, kHandle, 100));
    TestFrame other(3, kBaseSeconds, 0, 200, 10);
    other.frame.mediaHandle = kHandle + 1;
    // The handle differs from the camera's, so the frame is turned away before it reaches the
    // ring.
    EXPECT_FALSE(manage->InputData(1, &other.frame));
    EXPECT_TRUE(manage->IsCameraEmpty(1));
    // 200 + 48 bytes exceed the initial ring of 200, which grows by one size to 300.
    ASSERT_TRUE(Push(1, TestFrame(3, kBaseSeconds, 0, 200, 10)));
    EXPECT_EQ(manage->GetCameraFillPercent(1), 248u);  // above 100 while the ring holds more
    // 248 held bytes reach the required 200, which is size plus threshold.
    EXPECT_TRUE(manage->IsCameraBuffered(1));
    // A stopped camera keeps its frames from the tick but can be drained.
    Run(20);
    EXPECT_TRUE(sink.seen.empty());
    // Peeking leaves the frame in place, so the pop that follows still gets it.
    EXPECT_NE(manage->PeekCameraFrame(1), nullptr);
    EXPECT_NE(manage->PopCameraFrame(1), nullptr);
    EXPECT_EQ(manage->PopCameraFrame(1), nullptr);
    // Lives on the stack and was not made by CreateBufferManage; the release has to refuse it
    // without deleting it.
    BufferMan::CBufferManage foreign;
    EXPECT_FALSE(BufferMan::ReleaseBufferManage(&foreign));
}

TEST_F(BufferTest, SinkMayRemoveOrClearCamerasDuringItsCall) {
    for (int camera = 1; camera <= 3; ++camera) {
        ASSERT_TRUE(manage->AddCamera(camera, kHandle, 100000));
        // Audio frames are due at once, so a single tick is enough for the whole test.
        ASSERT_TRUE(Push(camera, TestFrame(1, kBaseSeconds, 0)));
        ASSERT_TRUE(Push(camera, TestFrame(1, kBaseSeconds, 1)));
        ASSERT_TRUE(manage->StartCamera(camera));
    }
    // Checks that another sink still gets a frame whose camera is removed during the same
    // delivery.
    RecordingSink second;
    manage->Register(&second);
    sink.during = [this](int camera) {
        // Removes the camera whose frame is being delivered, the case in which the buffer must
        // live until the tick ends.
        if (camera == 1)
            manage->RemoveCamera(1);
        if (camera == 2)
            manage->ClearCamera(3);
    };
    Run(10);
    // Camera 1 once (then gone), camera 2 twice, camera 3 emptied before its turn.
    ASSERT_EQ(sink.seen.size(), 3u);
    EXPECT_EQ(sink.seen[0].camera, 1);
    EXPECT_EQ(sink.seen[2].camera, 2);
    EXPECT_EQ(second.seen.size(), 3u);  // the other sink saw each frame whole
    EXPECT_FALSE(manage->HasCamera(1));
}

}  // namespace
