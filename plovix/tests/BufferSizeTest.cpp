/*
 * Checks how a camera's buffer size follows its measured data rate, and a few small helpers
 * besides. The size tests feed whole seconds of frames and compare the size before and after
 * enough seconds have closed. A fake sink supplies the buffer type and records the cameras whose
 * size changed. The last test builds the chain of managers, so that frames come in through the
 * media sink instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "plovix/AVIRecordMan.h"
#include "plovix/AudioMan.h"
#include "plovix/BufferMan.h"
#include "plovix/MediaSinkMan.h"
#include "plovix/Plovix.h"
#include "plovix/RecordTimeMan.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/TimeStatMan.h"
#include "plovix/VideoModel.h"
#include "plovix/VideoRectText.h"
#include "plovix/VideoSessionMan.h"
#include "plovix/tests/EventLog.h"
#include "serverman/media/MediaManage.h"

namespace plovix {
namespace {

class FakeSink final : public IBufferSizeSink {
public:
    void OnBufferSizeChange(uint32_t camera) override { changed.push_back(camera); }
    int GetBufferType() override { return type; }
    bool GetCameraBufferFlag(uint32_t) override { return flag; }

    int type = 2;
    bool flag = false;
    std::vector<uint32_t> changed;
};

// One second of video of `bytes` per second (25 frames), starting at `second`.
void FeedSecond(CBufferSizeMan& sizes, uint32_t second, uint32_t bytes) {
    ServerMan::MediaFrameRecord frame;
    frame.cameraId = 9;
    frame.codec = 2;
    // For a rate of 250,000 the block is 9,964 long; with the 36 taken off here, 25 frames come to
    // 250,000.
    frame.frameBlockLength = bytes / 25 - 36;
    for (int i = 0; i < 25; ++i) {
        frame.time.seconds = second;
        // Steps of 40,000 end at 960,000, so the 25 frames stay within their second.
        frame.time.extra = i * 40000;
        sizes.OnMediaFrame(1, frame);
    }
}

// A rate of 250,000 gives 38 granules of 32,768, and 57, half as many again, with the flag set.
// Rate 0 gives the unmeasured size, and a high rate is held at the maximum.
TEST(BufferSize, SizeForRate) {
    EXPECT_EQ(BufferSizeFor(1, 2, false, 250000), 1245184u);
    EXPECT_EQ(BufferSizeFor(1, 2, true, 250000), 1867776u);
    EXPECT_EQ(BufferSizeFor(1, 2, false, 0), CBufferSizeMan::kUnmeasuredSize);
    EXPECT_EQ(BufferSizeFor(2, 4, false, 3000000), CBufferSizeMan::kMaxSize);
    EXPECT_EQ(BufferSizeFor(1, 3, false, 100), 32768u);  // at least one granule
    EXPECT_EQ(BufferSizeFor(1, 1, false, 250000), 0u);
    EXPECT_EQ(BufferSizeFor(3, 2, false, 250000), 128u);
}

// At 250,000 the size would be 1,245,184, which is 196,608 above the unmeasured 1,048,576, while a
// quarter of that is 262,144. At 4,000,000 the size goes to the maximum, but not before five
// seconds have closed.
TEST(BufferSize, MeasuredRateTakesEffectOnlyWhenTheSizeMovesEnough) {
    CVideoPlayModeMan mode;
    CBufferSizeMan sizes(mode);
    FakeSink sink;
    sizes.SetSink(&sink);
    sizes.AddCamera(1, 9);
    uint32_t second = 1000000;
    // 250,000 B/s moves the size by less than a quarter of the unmeasured 1 MiB: dropped.
    for (int i = 0; i < 8; ++i) {
        FeedSecond(sizes, second++, 250000);
    }
    EXPECT_EQ(sizes.GetBufferSize(1), CBufferSizeMan::kUnmeasuredSize);
    EXPECT_TRUE(sink.changed.empty());

    CBufferSizeMan fresh(mode);
    fresh.SetSink(&sink);
    fresh.AddCamera(1, 9);
    for (int i = 0; i < 5; ++i) {
        FeedSecond(fresh, second + i, 4000000);
        EXPECT_EQ(fresh.GetBufferSize(1), CBufferSizeMan::kUnmeasuredSize) << i;  // four closed seconds
    }
    // The first frame of this sixth second closes the fifth, and the new size takes effect.
    FeedSecond(fresh, second + 5, 4000000);
    EXPECT_EQ(fresh.GetBufferSize(1), CBufferSizeMan::kMaxSize);
    EXPECT_EQ(sink.changed, std::vector<uint32_t>{1});

    // A jump back in time starts a new measurement; a reset returns to the unmeasured size.
    FeedSecond(fresh, 5000, 4000000);
    EXPECT_EQ(fresh.GetBufferSize(1), CBufferSizeMan::kMaxSize);
    fresh.ResetCamera(1);
    EXPECT_EQ(fresh.GetBufferSize(1), CBufferSizeMan::kUnmeasuredSize);
    // The reset is reported to the sink as well, as the second change.
    EXPECT_EQ(sink.changed.size(), 2u);
}

TEST(BufferSize, OtherModesAndFactors) {
    // The argument is a code, not a factor: 16 gives 16, but 38 gives a sixth and 3 gives normal
    // speed.
    EXPECT_DOUBLE_EQ(PlaySpeedFactor(38), 1.0 / 6);
    EXPECT_DOUBLE_EQ(PlaySpeedFactor(16), 16.0);
    EXPECT_DOUBLE_EQ(PlaySpeedFactor(3), 1.0);

    CVideoBCHSMan bchs;
    // Values run from -128 to 127. The refused 128 leaves the stored set as it was, and camera 5,
    // which was not set, reads 0.
    EXPECT_TRUE(bchs.SetBCHS(4, {127, -128, 0, 0}));
    EXPECT_FALSE(bchs.SetBCHS(4, {128, 0, 0, 0}));
    EXPECT_EQ(bchs.GetBCHS(4).brightness, 127);
    EXPECT_EQ(bchs.GetBCHS(4).contrast, -128);
    EXPECT_EQ(bchs.GetBCHS(5).brightness, 0);
    EXPECT_TRUE(bchs.RemoveBCHS(4));
    EXPECT_FALSE(bchs.RemoveBCHS(4));

    EXPECT_EQ(BufferingText(35), L"buffering[%35]...");
}

TEST(BufferSize, FrameRecordsRoundTripThroughTheBuffer) {
    // The fields get different values, so two that were swapped on the way would show. 513 has a
    // bit in each of its two bytes, so losing either would show too.
    ServerMan::MediaFrameRecord frame;
    frame.cameraId = 3;
    frame.word16 = 513;
    frame.partByte = 2;
    frame.codec = 5;
    frame.extraHeader = 1;
    frame.width = 352;
    frame.frameBlockLength = 77;
    const ServerMan::MediaFrameRecord back = ToFrameRecord(ToBufferFrame(frame));
    EXPECT_EQ(back.cameraId, 3u);
    EXPECT_EQ(back.word16, 513);
    EXPECT_EQ(back.partByte, 2);
    EXPECT_EQ(back.codec, 5u);
    EXPECT_EQ(back.extraHeader, 1);
    EXPECT_EQ(back.width, 352u);
    EXPECT_EQ(back.frameBlockLength, 77u);
}

// Played-back audio reaching a live grid is neither measured nor counted; live audio is measured.
TEST(BufferSize, PlayedBackAudioInALiveGridIsNotMeasured) {
    plovix_test::EventLog log;
    CPlovix* control = plovix_test::NewControl(log);
    // Builds a new set of managers for each audio type, so neither measurement starts from the
    // other's state. The managers take references to ones declared above them, so the order of the
    // declarations has to stay.
    const auto measure = [control](uint8_t audioType) {
        CServerKernelMan kernel;
        CVideoCameraMan cameras;
        cameras.SetCamera(0, 1);
        CVideoSessionMan sessions(*control);
        CVideoPlayModeMan mode;
        mode.SetPlayMode(1);
        CMediaStatMan stats;
        CVideoCameraStateMan states;
        CBufferSizeMan sizes(mode);
        CAudioVolumeMan speaker(*control);
        CPlayerBufferMan buffers(*control, kernel, mode, states, sizes, speaker);
        CRecordDateMan dates;
        CVideoTextMan texts(*control, cameras, kernel, mode, dates);
        CRecordTimeMan calendar(*control, kernel, dates, texts, buffers, mode, states, sizes);
        CAVIRecordMan avi(kernel, mode, std::wstring());
        CVideoActiveMan active(*control, calendar, speaker, mode);
        CMediaSinkMan sink(*control, cameras, sessions, kernel, speaker, calendar, mode, avi, buffers, active,
                           states, dates, sizes, stats);
        // Buffered sizes, while the frames still reach the grid at once.
        FakeSink measured;
        sizes.SetSink(&measured);
        sizes.AddCamera(1, 9);
        stats.AddCamera(1, 9);
        // 250,000 B/s of video (too little to move the unmeasured size) and 3,750,000 B/s of audio.
        ServerMan::MediaFrameRecord frame;
        frame.cameraId = 9;
        for (uint32_t second = 1000000; second < 1000008; ++second) {
            for (int i = 0; i < 25; ++i) {
                frame.time.seconds = second;
                frame.time.extra = i * 40000;
                frame.codec = 2;
                frame.frameBlockLength = 250000 / 25 - 36;
                sink.OnMediaData(1, &frame);
                frame.codec = audioType;
                // With the video this makes 4,000,000 a second, a rate that leads to the maximum,
                // while the video alone stays at the unmeasured size. The final size thus tells
                // whether the audio was measured.
                frame.frameBlockLength = 3750000 / 25 - 36;
                sink.OnMediaData(1, &frame);
            }
        }
        const uint32_t size = sizes.GetBufferSize(1);
        // The fake sink is declared after sizes and so destroyed before it; without this line
        // sizes would be left with a pointer to it.
        sizes.SetSink(nullptr);
        return size;
    };
    EXPECT_EQ(measure(17), CBufferSizeMan::kUnmeasuredSize);
    EXPECT_EQ(measure(1), CBufferSizeMan::kMaxSize);
    // The managers of both runs are gone by now, so nothing of theirs refers to the control any
    // more.
    static_cast<IDispatch*>(control)->Release();
}

}  // namespace
}  // namespace plovix
