#include <string>
#include <vector>

#include "SettingsFixture.h"
#include "app/model/live/WindowTimerMan.h"
#include "app/model/settings/CameraAlarmMan.h"
#include "app/model/settings/PlayModeMan.h"
#include "platform/clock.h"

namespace {

using settings_test::SettingsTest;

struct Opener : IRealTimeInitMan {
    bool OpenMedia(uint32_t camera) override { return Log("open", camera); }
    bool CloseMedia(uint32_t camera) override { return Log("close", camera); }
    bool CloseUnusedMedia() override {
        calls.push_back("unused");
        return true;
    }
    bool Log(const char* what, uint32_t camera) {
        calls.push_back(std::string(what) + " " + std::to_string(camera));
        return true;
    }
    // Empties the log as it returns it, so each check sees just the calls made since the last
    // Take().
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

struct Cameras : zelk::IZelkObservable<ICameraAppendSink>, zelk::IZelkObservable<ICameraPreRemoveSink> {
    void OnCameraAppend(uint32_t camera) override {
        zelk::IZelkObservable<ICameraAppendSink>::Notify(
            zelk::COperator<ICameraAppendSink, &ICameraAppendSink::OnCameraAppend, uint32_t>(camera));
    }
    void OnCameraPreRemove(uint32_t camera) override {
        zelk::IZelkObservable<ICameraPreRemoveSink>::Notify(
            zelk::COperator<ICameraPreRemoveSink, &ICameraPreRemoveSink::OnCameraPreRemove, uint32_t>(
                camera));
    }
};

struct Downloads : IPBDownMan {
    // IsDownloading answers from this set. The append and finish events change it before they
    // notify, so a sink that asks during the event gets the new state.
    std::set<uint32_t> downloading;
    bool IsDownloading(uint32_t camera) override { return downloading.count(camera) != 0; }
    void OnPBDownFlowRate(uint32_t) override {}
    void OnPBDownPercent(uint32_t) override {}
    void OnPBDownTime(uint32_t) override {}
    void OnPBDownBPS(uint32_t) override {}
    void OnPBDownState(uint32_t) override {}
    void OnPBDownStateText(uint32_t) override {}
    void AppendCamera(uint32_t, uint32_t, const PBDownInfo*) override {}
    void RemoveCamera(uint32_t) override {}
    void FinishCamera(uint32_t) override {}
    int GetCount() override { return static_cast<int>(downloading.size()); }
    uint32_t GetCamera(int) override { return 0; }
    bool CountData(uint32_t, const MediaFrame*) override { return false; }
    PBDownInfo GetRequest(uint32_t) override { return {}; }
    DataSizeInfo GetFlowRate(uint32_t) override { return {}; }
    uint32_t GetPercent(uint32_t) override { return 0; }
    TimeValue GetTime(uint32_t) override { return {}; }
    uint32_t GetBPS(uint32_t) override { return 0; }
    uint8_t GetState(uint32_t) override { return 0; }
    std::wstring GetStateText(uint32_t) override { return {}; }
    void SetFailText(uint32_t, const std::wstring&) override {}
    void OnPBDownAppendCamera(uint32_t camera) override {
        downloading.insert(camera);
        zelk::IZelkObservable<IPBDownAppendCameraSink>::Notify(
            zelk::COperator<IPBDownAppendCameraSink, &IPBDownAppendCameraSink::OnPBDownAppendCamera,
                            uint32_t>(camera));
    }
    void OnPBDownRemoveCamera(uint32_t) override {}
    void OnPBDownFinishCamera(uint32_t camera) override {
        downloading.erase(camera);
        zelk::IZelkObservable<IPBDownFinishCameraSink>::Notify(
            zelk::COperator<IPBDownFinishCameraSink, &IPBDownFinishCameraSink::OnPBDownFinishCamera,
                            uint32_t>(camera));
    }
};

class MotionAlarmWatch : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        Open().SetAlarmMotion(1);
        playMode_ = std::make_unique<CPlayModeMan>(store_.get());
        playMode_->SetPlayMode(1);
        // Built last because it takes raw pointers to the objects above. Motion alarm and play
        // mode are both 1 by now, the state in which added cameras get opened.
        watch_ = std::make_unique<CCameraAlarmMan>(man_.get(), &cameras_, &cameras_, &opener_, &downloads_,
                                                   playMode_.get(), &timers_);
    }
    void TearDown() override {
        // The watch goes before the play mode and the fixture's own objects, since it was given
        // pointers to them.
        watch_.reset();
        playMode_.reset();
        SettingsTest::TearDown();
    }
    void Tick() {
        // Moving the clock makes the timer due; the pump then lets it run.
        clock_.Advance(CCameraAlarmMan::kOpenPeriodMs);
        zplat::PumpPending();
    }
    using Calls = std::vector<std::string>;

    // Declared before timers_ and watch_, so it is destroyed after them.
    zplat::VirtualClock clock_{0x20000000};
    CWindowTimerMan timers_;
    Opener opener_;
    Cameras cameras_;
    Downloads downloads_;
    std::unique_ptr<CPlayModeMan> playMode_;
    std::unique_ptr<CCameraAlarmMan> watch_;
};

// The tick runs only while a watched camera waits to be opened.
TEST_F(MotionAlarmWatch, OpensAtTheNextTickAndClosesForDownloadsAndRemoval) {
    // -1 means that no timer is pending.
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
    cameras_.OnCameraAppend(3);
    cameras_.OnCameraAppend(4);
    EXPECT_TRUE(opener_.Take().empty());
    EXPECT_EQ(zplat::NextTimerDelayMs(), static_cast<int>(CCameraAlarmMan::kOpenPeriodMs));
    Tick();
    EXPECT_EQ(opener_.Take(), (Calls{"open 3", "open 4"}));
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
    Tick();
    EXPECT_TRUE(opener_.Take().empty());

    downloads_.OnPBDownAppendCamera(3);
    // The download closes camera 3 at once, and the tick below must not reopen it while the
    // download lasts.
    EXPECT_EQ(opener_.Take(), (Calls{"close 3", "unused"}));
    Tick();
    EXPECT_TRUE(opener_.Take().empty());
    downloads_.OnPBDownFinishCamera(3);
    // The finish only puts camera 3 back in the waiting state; the open comes with the next tick.
    EXPECT_TRUE(opener_.Take().empty());
    Tick();
    EXPECT_EQ(opener_.Take(), Calls{"open 3"});

    cameras_.OnCameraPreRemove(4);
    EXPECT_EQ(opener_.Take(), (Calls{"close 4", "unused"}));
    Tick();
    EXPECT_TRUE(opener_.Take().empty());
}

TEST_F(MotionAlarmWatch, ModeAndSettingChangesCloseEverythingOnce) {
    cameras_.OnCameraAppend(3);
    cameras_.OnCameraAppend(4);
    Tick();
    opener_.Take();
    playMode_->SetPlayMode(2);
    // CloseUnusedMedia follows once after the whole batch, not once per camera.
    EXPECT_EQ(opener_.Take(), (Calls{"close 3", "close 4", "unused"}));
    Tick();
    EXPECT_TRUE(opener_.Take().empty());
    // Both cameras are still known after the mode change, so they reopen without being appended
    // again.
    playMode_->SetPlayMode(1);
    Tick();
    EXPECT_EQ(opener_.Take(), (Calls{"open 3", "open 4"}));

    man_->SetAlarmMotion(0);
    EXPECT_EQ(opener_.Take(), (Calls{"close 3", "close 4", "unused"}));
    // No tick runs between these two calls, so the cameras were waiting but not yet open when the
    // setting returns to 0.
    man_->SetAlarmMotion(2);
    man_->SetAlarmMotion(0);
    EXPECT_TRUE(opener_.Take().empty());  // nothing was open
}

}  // namespace
