/*
 * Runs CAutoRecordMan against a virtual clock to check when automatic recording starts, is
 * prolonged and ends. Frame feeds stream data for camera 7 and RunTo moves time on and delivers
 * the timer ticks, so seconds of recording pass without waiting. The settings and play mode
 * managers are the real ones, while the locator supplies fake cameras and servers. Times given to
 * RunTo count from the start of the test.
 */
#include <filesystem>
#include <memory>

#include "SettingsFixture.h"
#include "app/core/tests/CoreFakes.h"
#include "app/model/live/VideoCameraMan.h"
#include "app/model/live/WindowTimerMan.h"
#include "app/model/settings/AutoRecordMan.h"
#include "app/model/settings/PlayModeMan.h"
#include "platform/clock.h"

namespace {

using settings_test::SettingsTest;

class AutoRecord : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        Open().SetAutoRecordPath(Under("auto"));
        playMode_ = std::make_unique<CPlayModeMan>(store_.get());
        playMode_->SetPlayMode(1);
        cameras_.cameras[7] = {L"Gate", L"", 0, 0};
        // Installed before the recorder is built, so that its constructor can already find the
        // other managers.
        InstallInitializeMan(&locator_);
        records_ =
            std::make_unique<CAutoRecordMan>(man_.get(), &timers_, &cameras_, playMode_.get(), &windows_);
    }
    void TearDown() override {
        // The recorder goes first because it holds pointers to the play mode and to the settings
        // manager, which the base class frees last.
        records_.reset();
        InstallInitializeMan(nullptr);
        playMode_.reset();
        SettingsTest::TearDown();
    }
    // Advances the virtual clock to that many milliseconds after the start, delivering due ticks.
    void RunTo(uint64_t ms) {
        // The difference is unsigned, so ms must not lie before the last call's value or the clock
        // would leap far ahead.
        clock_.Advance(ms - elapsed_);
        elapsed_ = ms;
        zplat::PumpPending();
    }
    void Frame(uint32_t handle, uint8_t preview, uint32_t type = 2) {
        MediaFrame frame;
        frame.mediaHandle = handle;
        frame.previewFlag = preview;
        frame.type = type;
        frame.time.seconds = 1000;
        frame.time.extra = 999000;
        frame.data = payload_;
        frame.size = sizeof(payload_);
        frame.value2 = sizeof(payload_);
        records_->InputMediaData(7, &frame);
    }

    // Declared before the timers and the recorder, so that it is in place when they are built and
    // outlives them.
    zplat::VirtualClock clock_{0x20000000};
    uint64_t elapsed_ = 0;
    uint8_t payload_[16] = {0, 0, 0, 1, 0x65};
    CWindowTimerMan timers_;
    CVideoCameraMan windows_;
    coretest::FakeLocator locator_;
    coretest::FakeCameraKernel& cameras_ = locator_.cameras;
    std::unique_ptr<CPlayModeMan> playMode_;
    std::unique_ptr<CAutoRecordMan> records_;
};

TEST_F(AutoRecord, KeyFrameShortensAndTriggersProlong) {
    records_->StartAutoRecord(7, 70);  // 30 s until a key frame arrives
    ASSERT_TRUE(records_->IsAutoRecording(7));
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "auto"));
    RunTo(1000);
    Frame(70, 1);  // not a key frame: waits
    EXPECT_EQ(records_->GetAutoRecordInfo(7), nullptr);
    // The key frame comes at 1 s and moves the end from 30 s to 16 s. The new trigger at 11 s
    // moves it to 26 s, hence the checks at 25.9 s and 26.1 s.
    Frame(70, 0);  // the key frame: 15 s from now
    RunTo(11000);
    records_->StartAutoRecord(7, 70);  // 15 s again
    RunTo(25900);
    EXPECT_TRUE(records_->IsAutoRecording(7));
    RunTo(26100);
    EXPECT_FALSE(records_->IsAutoRecording(7));
}

TEST_F(AutoRecord, NoKeyFrameStopsAtTheFirstLongerPeriod) {
    records_->StartAutoRecord(7, 70);
    // Without a key frame the end stays at 30 s.
    Frame(70, 1);
    RunTo(29900);
    EXPECT_TRUE(records_->IsAutoRecording(7));
    RunTo(30100);
    EXPECT_FALSE(records_->IsAutoRecording(7));
}

TEST_F(AutoRecord, StreamTimeRunsOnFromTheLastVideoFrame) {
    records_->StartAutoRecord(7, 70);
    Frame(71, 0);  // another stream's frame is ignored
    EXPECT_EQ(records_->GetAutoRecordInfo(7), nullptr);
    Frame(70, 0, 1);  // audio starts the recording but keeps no time
    EXPECT_EQ(records_->GetAutoRecordInfo(7), nullptr);
    // Not a key frame, yet it sets the time, because the audio frame has already started the
    // recording.
    Frame(70, 1);
    RunTo(2500);
    // 2500 ms after the last video frame, 999000 + 2500000 = 3499000 microseconds: 3 s carry over
    // and 499000 remain.
    const TimeValue* info = records_->GetAutoRecordInfo(7);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->seconds, 1003u);  // 1000 s + 999 ms + 2500 ms
    EXPECT_EQ(info->extra, 499000);
}

TEST_F(AutoRecord, LiveOnlyRightsAndWindowRemoval) {
    locator_.servers.servers[0].privilege = {1, 8, 0};  // the recording right refused
    records_->StartAutoRecord(7, 70);
    EXPECT_FALSE(records_->IsAutoRecording(7));
    locator_.servers.servers[0].privilege = {};

    records_->StartAutoRecord(7, 70);
    // Leaving live view hides the recording but does not end it; it shows again below once the
    // mode is back at 1.
    playMode_->SetPlayMode(2);
    EXPECT_FALSE(records_->IsAutoRecording(7));
    windows_.AppendCamera(0, 7);
    windows_.RemoveCamera(0);  // not in live view: kept
    playMode_->SetPlayMode(1);
    EXPECT_TRUE(records_->IsAutoRecording(7));
    windows_.AppendCamera(0, 7);
    // The same removal in live view ends the recording.
    windows_.RemoveCamera(0);
    EXPECT_FALSE(records_->IsAutoRecording(7));
    records_->StopAutoRecord(7);  // without a record: nothing more
}

}  // namespace
