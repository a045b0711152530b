#include <functional>
#include <vector>

#include "FakeCameraExInfo.h"
#include "SettingsFixture.h"
#include "app/model/settings/tests/FakePlayMode.h"
#include "app/model/settings/BufferSizeMan.h"

namespace {

using settings_test::SettingsTest;

struct SizeSink : IBufferSizeSink {
    void OnBufferSize(uint32_t camera) override {
        raised.push_back(camera);
        if (onRaise)
            onRaise(camera);
    }
    std::vector<uint32_t> raised;
    std::function<void(uint32_t)> onRaise;
};

constexpr uint32_t kCamera = 7;
constexpr uint32_t kHandle = 70;

class BufferSizing : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        sizes_ = std::make_unique<CBufferSizeMan>(&playMode_, &Open(), &exInfo_);
        sizes_->Register(&sink_);
        sizes_->AddCamera(kCamera, kHandle);
    }
    void TearDown() override {
        sizes_.reset();
        SettingsTest::TearDown();
    }
    // One frame of the camera's stream counting `bytes`, at whole seconds.
    void Frame(uint32_t seconds, uint32_t bytes, uint32_t type = 2, uint32_t handle = kHandle) {
        MediaFrame frame;
        frame.mediaHandle = handle;
        frame.type = type;
        frame.value2 = bytes - 36;
        frame.time.seconds = seconds;
        sizes_->OnMediaFrame(kCamera, &frame);
    }
    // Five closed one-second windows of `rate` bytes each.
    void FeedRate(uint32_t rate) {
        for (uint32_t s = 0; s <= 5; ++s)
            Frame(1000 + s, rate);
    }
    CBufferSizeMan& Sizes(int mode, int bufferType) {
        playMode_.mode = mode;
        man_->SetBufferType(bufferType);
        return *sizes_;
    }

    FakePlayMode playMode_;
    FakeCameraExInfo exInfo_;
    SizeSink sink_;
    std::unique_ptr<CBufferSizeMan> sizes_;
};

TEST_F(BufferSizing, SizesByModeTypeRateAndDownloadFacts) {
    EXPECT_EQ(Sizes(1, 1).GetBufferSize(kCamera), 0x100000u);
    EXPECT_EQ(Sizes(1, 1).GetBufferSize(99), 0x100000u);  // no record: an unmeasured camera
    EXPECT_EQ(Sizes(4, 1).GetBufferSize(kCamera), 0u);
    EXPECT_EQ(Sizes(1, 0).GetBufferSize(kCamera), 0u);
    EXPECT_EQ(IBufferSizeMan::GetDefaultBufferSize(), 0x200000);

    struct Case {
        int mode;
        int type;
        uint32_t rate;
        bool down;
        uint32_t size;
    };
    const Case cases[] = {
        {1, 1, 100000, false, 507904}, {1, 3, 800000, true, 0xA00000},     {2, 2, 1000, true, 32768},
        {2, 2, 1000, false, 32768},    {1, 3, 286331154, false, 0xA00000},  // 15 x rate does not fit in 32
                                                                            // bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Sizes(c.mode, c.type);
        exInfo_.rtDown.clear();
        exInfo_.pbDown.clear();
        if (c.down)
            (c.mode == 1 ? exInfo_.rtDown : exInfo_.pbDown).insert(kCamera);
        sizes_->UpdateBufferSize(kCamera);
        FeedRate(c.rate);
        EXPECT_EQ(sizes_->GetBufferSize(kCamera), c.size);
    }
}

TEST_F(BufferSizing, OnlyANoticeableChangeIsRaisedAndTakesEffect) {
    Sizes(1, 1);
    FeedRate(249036);  // would be 1,245,184: under a quarter more
    EXPECT_TRUE(sink_.raised.empty());
    EXPECT_EQ(sizes_->GetBufferSize(kCamera), 0x100000u);
    sizes_->UpdateBufferSize(kCamera);
    EXPECT_TRUE(sink_.raised.empty());  // 1 MiB before and after
    FeedRate(265420);
    EXPECT_EQ(sink_.raised, std::vector<uint32_t>{kCamera});
    EXPECT_EQ(sizes_->GetBufferSize(kCamera), 1327104u);
    EXPECT_FALSE(sizes_->UpdateBufferSize(kCamera));  // back to 1 MiB: a fifth of the old size
    EXPECT_EQ(sink_.raised.size(), 1u);
}

TEST_F(BufferSizing, GapsCloseWindowsAndOtherStreamsAreNotCounted) {
    Sizes(1, 1);
    // A frame 6 seconds on closes the open window without adding empty seconds.
    for (uint32_t s : {100u, 101u, 102u, 103u, 104u, 110u})
        Frame(s, 100000);
    EXPECT_EQ(sizes_->GetBufferSize(kCamera), 507904u);

    // A frame 3 seconds after the window start closes three windows, the last two empty:
    // the average is 3/5 of the rate.
    sizes_->UpdateBufferSize(kCamera);
    for (uint32_t s : {200u, 201u, 202u, 205u})
        Frame(s, 100000);
    EXPECT_EQ(sizes_->GetBufferSize(kCamera), 294912u);

    // Audio opens no window, and a second stream of the same camera is not counted.
    sizes_->UpdateBufferSize(kCamera);
    sizes_->AddCamera(kCamera, kHandle + 1);
    for (uint32_t s = 300; s <= 305; ++s) {
        Frame(s, 100000, 4);
        Frame(s, 100000, 2, kHandle + 1);
    }
    EXPECT_EQ(sizes_->GetBufferSize(kCamera), 0x100000u);
}

TEST_F(BufferSizing, AListenerMayDropTheCameraItHearsOf) {
    Sizes(1, 1);
    sink_.onRaise = [this](uint32_t camera) { sizes_->RemoveCamera(camera); };
    for (uint32_t s = 0; s <= 8; ++s)
        Frame(1000 + s * 3, 200000);
    EXPECT_EQ(sink_.raised, std::vector<uint32_t>{kCamera});
    EXPECT_EQ(sizes_->GetBufferSize(kCamera), 0x100000u);
}

}  // namespace
