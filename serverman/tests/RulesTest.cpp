// Quality and model rules, bit-rate tables, camera attributes and the tree's time conversions.
#include <gtest/gtest.h>

#include <cstdlib>

#include "serverman/ServerManInstImp.h"
#include "serverman/TimeConv.h"
#include "serverman/camera/CameraItemNormal.h"
#include "serverman/camera/CameraRules.h"

namespace ServerMan {
namespace {

// The expected lower rate is a quarter of the table's upper rate: 3000 gives 750 and 4000 gives
// 1000. In the second case 625 is 5/8 of 1000 while the lower rate stays 250, a quarter of the
// unscaled 1000. In the third, 16 / 4 = 4 is raised to 5.
TEST(CameraRules, BitRates) {
    struct Case {
        uint32_t type;
        uint32_t resolution;
        uint32_t frameRate;
        uint32_t upper;
        uint32_t lower;
    } cases[] = {
        {133, 8, 30, 3000, 750},          // name 10, row 4
        {0x40000000, 7, 30, 625, 250},    // name 6, row 2, upper scaled by 5/8
        {5, 2, 4, 16, 5},                 // row 0: the lower bound of 5 applies
        {5, 13, 30, 0, 0},                // no such resolution
        {0x8000000C, 8, 30, 4000, 1000},  // 30 at resolution 8 becomes 25, then back to 30 for the table
    };
    for (const Case& c : cases) {
        CameraModel model{c.type, 0, 2, ""};
        EXPECT_EQ(BitrateUpper(model, c.resolution, c.frameRate), c.upper) << c.type;
        EXPECT_EQ(BitrateLower(model, c.resolution, c.frameRate), c.lower) << c.type;
    }
}

// Each case feeds a requested pair through NormaliseQuality. For type 5 a rate of 25 stays 25 in
// video mode 1 but becomes 30 in mode 2, and 12 goes up to 15. Type 133 turns resolution 2 into 3
// and gets 30 even in mode 1. The last case pins the low end: a rate of 0 becomes 1.
TEST(CameraRules, ResolutionsAndFrameRates) {
    struct Case {
        uint32_t type;
        uint32_t videoMode;
        uint32_t resolution;
        uint32_t frameRate;
        uint32_t expectedResolution;
        uint32_t expectedFrameRate;
    } cases[] = {
        {0x4000001C, 2, 12, 30, 8, 30},
        {0x4200001C, 2, 12, 30, 11, 30},
        {5, 2, 25, 25, 0, 30},
        {5, 1, 2, 25, 2, 25},
        {133, 1, 2, 25, 3, 30},
        {5, 2, 2, 12, 2, 15},
        {0, 2, 9, 0, 8, 1},
    };
    for (const Case& c : cases) {
        CameraModel model{c.type, 0, c.videoMode, ""};
        CameraQuality q = NormaliseQuality(
            model, {100, static_cast<uint8_t>(c.resolution), static_cast<uint8_t>(c.frameRate)});
        EXPECT_EQ(q.resolution, c.expectedResolution) << c.type << "/" << c.resolution;
        EXPECT_EQ(q.frameRate, c.expectedFrameRate) << c.type << "/" << c.frameRate;
    }
    // The lists run from the highest code down, so the larger model adds 12 and 11 in front of the
    // common four. Comparing whole vectors checks the order as well as the contents.
    EXPECT_EQ(ResolutionList({0, 0, 0, ""}), (std::vector<uint32_t>{8, 7, 4, 2}));
    EXPECT_EQ(ResolutionList({0x4620001C, 0, 0, ""}), (std::vector<uint32_t>{12, 11, 8, 7, 4, 2}));
    EXPECT_EQ(FrameRateList({5, 0, 1, ""}).front(), 25u);
    // Zero is the answer for a resolution the model has no name for, as with 13 on type 5.
    EXPECT_EQ(ResolutionName({133, 0, 0, ""}, 8), 10u);
    EXPECT_EQ(ResolutionName({5, 0, 0, ""}, 13), 0u);
}

// Gives each test its own instance and one camera with key 1, the key the media test passes to the
// manager.
class CameraItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_inst = static_cast<CServerManInst*>(CreateServerManInst());
        m_camera = std::make_unique<CCameraItemNormal>(1, 100, 0, nullptr, nullptr, m_inst, nullptr, nullptr);
    }
    void TearDown() override {
        // The camera was built with m_inst, so it goes first. Left to the member's own destructor,
        // it would outlive the instance.
        m_camera.reset();
        ReleaseServerManInst(m_inst);
    }
    CServerManInst* m_inst = nullptr;
    std::unique_ptr<CCameraItemNormal> m_camera;
};

// For the old numbering the conversion swaps 1 with 2, 3 with 4 and 5 with 7, so applying it twice
// restores those codes. Code 6 does not come back: it becomes 1, and 1 becomes 2. Code 8 is left
// alone.
TEST(CameraRules, ResolutionCodesBetweenNumberings) {
    struct Case {
        uint32_t type;
        uint32_t code;
        uint32_t converted;
    } cases[] = {
        // Old code space both ways: the camera's 1, 3, 5 and the list's 2, 4, 7 (6 is small too).
        {133, 1, 2},
        {133, 2, 1},
        {133, 3, 4},
        {133, 4, 3},
        {133, 5, 7},
        {133, 7, 5},
        {133, 6, 1},
        {133, 8, 8},
        {133, 0x105, 7},  // only the low byte counts
        {0x80000001, 3, 4},
        // Models that share the list's numbering, and the unknown type 0, keep every code.
        {5, 1, 1},
        {5, 5, 5},
        {0x47000002, 7, 7},
        {0, 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertResolution({c.type, 0, 0, ""}, c.code), c.converted) << c.type << "/" << c.code;
    }
}

TEST_F(CameraItemTest, AttributesFromReplies) {
    EXPECT_STREQ(m_camera->GetCameraName(), L"");
    EXPECT_STREQ(m_camera->GetCameraSerial(), L"");
    uint8_t flags[20];
    // Twenty set flags give a mask with 17 bits set, so the mask cannot be read as one bit for
    // each flag.
    std::fill(std::begin(flags), std::end(flags), 1);
    m_camera->ApplyCameraType(flags, 0, 0, 7);
    EXPECT_EQ(m_camera->GetCameraCapability(), 0x3F4FBBu);
    EXPECT_EQ(m_camera->GetCameraTypeParam(), 7u);

    m_camera->SetCameraName(L"Door", 1);
    // The record supplies the serial but does not replace the name set just before.
    m_camera->ApplyCameraRecord(L"Server name", "SERIAL");
    EXPECT_STREQ(m_camera->GetCameraName(), L"Door");
    EXPECT_STREQ(m_camera->GetCameraSerial(), L"SERIAL");

    uint8_t mode[5] = {2, 1, 3, 0, 0};
    m_camera->ApplyVideoMode(mode);
    EXPECT_EQ(m_camera->GetVideoMode(), 2u);
    EXPECT_EQ(m_camera->GetVideoStandard(), 0u);
    // The same five mode bytes are applied again once the type is 133. The mode was 2 already, but
    // the standard now reads 2 where type 0 gave 0, so it depends on the model.
    m_camera->ApplyCameraType(flags, 0, 133, 0);
    m_camera->ApplyVideoMode(mode);
    EXPECT_EQ(m_camera->GetVideoStandard(), 2u);

    // The quality is normalised for type 133 on the way in: resolution 2 is stored as 3 and rate
    // 12 as 15. The last argument comes back as the camera state.
    m_camera->ApplyQuality(500, 2, 12, 1);
    EXPECT_EQ(m_camera->GetCameraState(), 1u);
    EXPECT_EQ(m_camera->GetQuality()->resolution, 3u);
    EXPECT_EQ(m_camera->GetQuality()->frameRate, 15u);
}

TEST_F(CameraItemTest, PlaybackChecksItsTimesAndSpeeds) {
    PlaybackRequest request;
    request.begin.seconds = 1000;
    request.end.seconds = 2000;
    // The end of the range is excluded and its beginning included: position 2000 is refused, while
    // 1000 is accepted once the speed is valid. Speed 3 is refused and 256 allowed.
    request.position.seconds = 2000;
    EXPECT_FALSE(m_camera->StartPlayback(&request, 0));
    request.position.seconds = 1000;
    request.playSpeed = 3;
    EXPECT_FALSE(m_camera->StartPlayback(&request, 0));
    request.playSpeed = 256;
    EXPECT_TRUE(m_camera->StartPlayback(&request, 0));
    EXPECT_TRUE(m_camera->IsPlayback());
    EXPECT_FALSE(m_camera->StepPlayback());
    // A request for 16 MiB is cut down to the maximum, not rejected.
    m_camera->OnResetBuffer(0x1000000);
    EXPECT_EQ(m_camera->GetBufferSize(), kMaxBufferSize);
    EXPECT_TRUE(m_camera->StopMedia());
    EXPECT_FALSE(m_camera->IsPlayback());
}

TEST_F(CameraItemTest, MediaManagerKeepsMediaCamerasAndTheirSettings) {
    struct Sink : IMediaManageSink {
        int frames = 0;
        void OnMediaResetBuffer(uint32_t) override {}
        void OnMediaData(uint32_t, const MediaFrameRecord*) override { ++frames; }
    } sink;
    m_inst->Sink()->OnCameraAppend(m_camera.get());
    IMediaManageEx* media = m_inst->GetMediaManage();
    media->Register(&sink);
    MediaFrameRecord frame;
    // The camera is known to the instance but not yet added as a media camera, so its frame does
    // not reach the sink.
    m_inst->Sink()->OnMediaData(1, &frame);
    EXPECT_EQ(sink.frames, 0);

    // Two separate refusals: media type 3 for a known camera, then the valid type 17 for a key
    // that was not appended.
    EXPECT_FALSE(media->AddMediaCamera(1, 3));
    EXPECT_FALSE(media->AddMediaCamera(2, 17));
    media->SetBufferSize(0x1000000);
    EXPECT_EQ(media->GetBufferSize(), kMaxBufferSize);
    // An out-of-range connection type is held to 2, and the camera added afterwards takes that
    // value over.
    media->SetConnType(5);
    EXPECT_EQ(media->GetConnType(), 2u);
    ASSERT_TRUE(media->AddMediaCamera(1, 17));
    EXPECT_EQ(media->GetCameraConnType(1), 2u);
    EXPECT_EQ(media->GetCameraMediaType(1), 17u);
    m_inst->Sink()->OnMediaData(1, &frame);
    // A null frame is dropped, so the count stays at 1.
    m_inst->Sink()->OnMediaData(1, nullptr);
    EXPECT_EQ(sink.frames, 1);

    EXPECT_TRUE(media->GetRealTime()->StartRealTime(1));
    EXPECT_TRUE(media->GetRealTime()->IsRealTimePlaying(1));
    // Removing the media camera also ends its real-time play, both on the camera and in the
    // manager's answer.
    EXPECT_TRUE(media->RemoveMediaCamera(1));
    EXPECT_FALSE(m_camera->IsRealTime());
    EXPECT_FALSE(media->GetRealTime()->IsRealTimePlaying(1));
    // The sink is a local and the camera dies in TearDown, so both are withdrawn while they still
    // exist.
    media->Unregister(&sink);
    m_inst->Sink()->OnCameraRemove(1);
}

TEST(TimeConv, RoundTripsAndRefusesNegativeTimes) {
    TimeValue value;
    value.date = 20240105;
    value.hour = 7;
    value.minute = 3;
    value.second = 9;
    uint32_t seconds = 0;
    // With seconds left at its default, the result is computed from the date and clock fields.
    ASSERT_TRUE(TimeValueToSeconds(seconds, value));
    TimeValue back;
    ASSERT_TRUE(SecondsToTimeValue(back, seconds));
    EXPECT_EQ(back.date, 20240105u);
    EXPECT_EQ(back.hour, 7);
    EXPECT_EQ(back.minute, 3);
    EXPECT_EQ(back.second, 9);

    // A nonzero seconds field wins over the date fields, which are still set. The value lies above
    // 2147483647, so it would not survive a signed 32-bit step.
    value.seconds = 4000000000u;
    ASSERT_TRUE(TimeValueToSeconds(seconds, value));
    EXPECT_EQ(seconds, 4000000000u);

    ASSERT_TRUE(SecondsToTimeValue(back, 0));
    EXPECT_EQ(back.date, 19700101u);
    CalendarRecord calendar{};
    EXPECT_FALSE(SecondsToCalendar(-1, calendar));
    // A negative time yields -1 whatever its size, not a shifted value.
    EXPECT_EQ(UTCToLocalSeconds(-5), -1);
}

}  // namespace
}  // namespace ServerMan
