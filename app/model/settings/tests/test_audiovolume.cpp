/*
 * Checks how CAudioVolumeMan routes audio frames, sets the volume and restarts its two sessions.
 * The manager gets its sessions from the factory functions below, and each FakeSession writes its
 * calls to g_calls under the name "live" or "playback". PlaySetting and ActiveCamera are fakes
 * whose state a test changes directly before raising the event by hand. The fixture empties the
 * log after construction, and Take hands over what has gathered since the last call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/servers/tests/NullPlaySetting.h"
#include "app/model/settings/AudioVolumeMan.h"

namespace {

// Global because the factories are plain function pointers and cannot carry a fixture. Both
// sessions share it, so it also shows the order of calls between them.
std::vector<std::string> g_calls;

struct FakeSession final : ViewerMan::IAudioSession {
    explicit FakeSession(std::string name) : name(std::move(name)) {}
    // The comma runs the log first; the value returned is that of the assignment, true.
    bool Open() override { return Log("open"), ready = true; }
    void Close() override { Log("close"), ready = false; }
    bool IsReady() override { return ready; }
    bool InputAudioData(int type, const uint8_t*, uint32_t length) override {
        Log("data " + std::to_string(type) + " " + std::to_string(length));
        return true;
    }
    uint32_t GetMinVolume() override { return 0; }
    uint32_t GetMaxVolume() override { return 100; }
    uint32_t GetVolume() override { return volume; }
    bool SetVolume(uint32_t v) override {
        Log("volume " + std::to_string(v));
        volume = v;
        return true;
    }
    void Log(const std::string& what) { g_calls.push_back(name + " " + what); }
    std::string name;
    bool ready = false;
    uint32_t volume = 50;
};

int g_sessions = 0;
ViewerMan::IAudioSession* CreateSession() {
    // Names go by order of creation: the first session is "live", later ones "playback". This
    // relies on the manager making its live session first and on g_sessions being 0 before each
    // manager.
    return new FakeSession(g_sessions++ == 0 ? "live" : "playback");
}
bool ReleaseSession(ViewerMan::IAudioSession* session) {
    // Deleted as the type it was created with, so the interface needs no virtual destructor.
    delete static_cast<FakeSession*>(session);
    return true;
}
ViewerMan::IAudioVolume* CreateNoVolume() {
    // With no volume object, the volume calls reach the sessions, where the log shows them.
    return nullptr;
}

struct PlaySetting : NullPlaySetting {
    bool audio = true;
    bool GetPlayAudio() override { return audio; }
    // Ignored; tests write to audio and then call OnPlayAudio, which keeps the change and the
    // event separate.
    void SetPlayAudio(bool) override {}
    uint32_t GetPBPlayType() override { return 1; }
    uint32_t GetPBLocalPlayType() override { return 1; }
    uint32_t GetPBDownPlayType() override { return 1; }
    uint32_t GetPBDownPlaySpeed() override { return 1; }
    uint32_t GetPBPlaySource() override { return 2; }
    int GetRTLayout() override { return 4; }
    int GetPBLayout() override { return 1; }
    int GetPBLocalLayout() override { return 1; }
    void OnRTPlayRecord() override {}
    void OnRTPlayRecordAVI() override {}
    void OnPBPlayRecord() override {}
    void OnPBPlayRecordAVI() override {}
    void OnPlayRecordLOC() override {}
    void OnPlayRTRealtime() override {}
    void OnPlayMic() override {}
    void OnRTShowType() override {}
    void OnRTShowFilter() override {}
    void OnPBShowType() override {}
    void OnPBShowFilter() override {}
    void OnPBPlaySource() override {}
    void OnPlayAudio() override {
        zelk::IZelkObservable<IPlayAudioSink>::Notify(
            zelk::COperator<IPlayAudioSink, &IPlayAudioSink::OnPlayAudio>());
    }
};

struct ActiveCamera : IActiveCameraMan {
    uint32_t camera = 0;
    void SetActive(int, uint32_t c, bool) override { camera = c; }
    int GetActiveIndex() override { return 0; }
    uint32_t GetActiveCamera() override { return camera; }
    void OnActiveCamera() override {
        zelk::IZelkObservable<IActiveCameraSink>::Notify(
            zelk::COperator<IActiveCameraSink, &IActiveCameraSink::OnActiveCamera>());
    }
    void OnActiveIndex(int) override {}
};

struct VolumeSink : IVolumeSink {
    void OnVolume() override { ++raised; }
    int raised = 0;
};

class AudioRouting : public ::testing::Test {
protected:
    AudioRouting() {
        g_calls.clear();
        g_sessions = 0;
        // A camera is active before the manager is built, so the manager does not start from
        // camera 0.
        active_.camera = 7;
        man_ = std::make_unique<CAudioVolumeMan>(
            &settings_, &active_,
            ViewerMan::AudioParts{&CreateSession, &ReleaseSession, &CreateNoVolume, nullptr});
        man_->Register(&volumeSink_);
        // Opening the sessions during construction is not part of what the tests compare.
        g_calls.clear();
    }
    bool Play(uint32_t camera, uint32_t type) {
        uint8_t bytes[3] = {1, 2, 3};
        MediaFrame frame;
        frame.type = type;
        frame.data = bytes;
        frame.size = 3;
        return man_->PlayAudioFrame(camera, &frame);
    }
    // Empties the log while returning it, so each comparison covers only the calls since the last
    // one.
    std::vector<std::string> Take() { return std::exchange(g_calls, {}); }

    PlaySetting settings_;
    ActiveCamera active_;
    VolumeSink volumeSink_;
    // Declared last and so destroyed first, while the settings, the active camera and the sink it
    // refers to still exist.
    std::unique_ptr<CAudioVolumeMan> man_;
};

TEST_F(AudioRouting, FramesOfTheActiveCameraGoToTheirSession) {
    EXPECT_TRUE(Play(7, 1));
    EXPECT_TRUE(Play(7, 49));
    EXPECT_TRUE(Play(7, 38));
    EXPECT_FALSE(Play(7, 2));
    EXPECT_FALSE(Play(8, 1));
    // Type 1 reaches the live session unchanged, 49 arrives at playback as 17 and 38 at live as
    // 19. Type 2 and the frame of camera 8 are refused and leave no entry.
    EXPECT_EQ(Take(), (std::vector<std::string>{"live data 1 3", "playback data 17 3", "live data 19 3"}));
    settings_.audio = false;
    EXPECT_FALSE(Play(7, 1));
    EXPECT_TRUE(Take().empty());
}

TEST_F(AudioRouting, VolumeAndRestarts) {
    EXPECT_EQ(man_->GetVolume(), 50);
    // 50 is the volume the sessions begin with, so this is no change: neither session is called
    // and no event is raised.
    man_->SetVolume(50);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(volumeSink_.raised, 0);
    man_->SetVolume(80);
    EXPECT_EQ(Take(), (std::vector<std::string>{"live volume 80", "playback volume 80"}));
    EXPECT_EQ(volumeSink_.raised, 1);

    // Camera 0 means none is active, and the sessions are left as they are.
    active_.camera = 0;
    active_.OnActiveCamera();
    EXPECT_TRUE(Take().empty());
    active_.camera = 9;
    active_.OnActiveCamera();
    // Both sessions are closed before either is opened again.
    const std::vector<std::string> restart{"live close", "playback close", "live open", "playback open"};
    EXPECT_EQ(Take(), restart);
    // Switching audio off does not even close the sessions; only switching it on restarts them.
    settings_.audio = false;
    settings_.OnPlayAudio();
    EXPECT_TRUE(Take().empty());
    settings_.audio = true;
    settings_.OnPlayAudio();
    EXPECT_EQ(Take(), restart);
}

}  // namespace
