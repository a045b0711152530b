// The control's speaker and microphone over scripted audio objects, the cameras' audio requests, and
// the AVI recorder's rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plovix/AVIRecordMan.h"
#include "plovix/AudioMan.h"
#include "plovix/BufferMan.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/VideoModel.h"
#include "plovix/tests/EventLog.h"
#include "plovix/tests/FakeMedia.h"
#include "serverman/media/MediaManage.h"

namespace plovix {
namespace {

// What the managers did to the audio objects, in order.
std::vector<std::string> g_calls;
// Readiness of the session named "live"; the fixture sets it back to true for each test.
bool g_liveReady = true;

// Writes its open, close, play and volume calls to g_calls under its own name, so a test sees
// which session was used and in what order.
class ScriptedSession final : public ViewerMan::IAudioSession {
public:
    explicit ScriptedSession(std::string name) : name_(std::move(name)) {}
    bool Open() override {
        g_calls.push_back(name_ + " open");
        return true;
    }
    void Close() override { g_calls.push_back(name_ + " close"); }
    // Just the live session can be made unready, which lets a test show that the played one does
    // not depend on it.
    bool IsReady() override { return name_ != "live" || g_liveReady; }
    bool InputAudioData(int type, const uint8_t*, uint32_t) override {
        g_calls.push_back(name_ + " play " + std::to_string(type));
        return true;
    }
    uint32_t GetMinVolume() override { return 0; }
    uint32_t GetMaxVolume() override { return 100; }
    uint32_t GetVolume() override { return volume_; }
    bool SetVolume(uint32_t volume) override {
        g_calls.push_back(name_ + " volume " + std::to_string(volume));
        volume_ = volume;
        return true;
    }

private:
    std::string name_;
    uint32_t volume_ = 50;
};

// The sink is public so that a test can report a volume change itself, as a mixer would. It is
// null until a manager registers.
class ScriptedVolume final : public ViewerMan::IAudioVolume {
public:
    bool Register(ViewerMan::IAudioVolumeSink* sink) override {
        this->sink = sink;
        return true;
    }
    void Unregister(ViewerMan::IAudioVolumeSink*) override { sink = nullptr; }
    bool Open() override {
        g_calls.push_back("mixer open");
        return true;
    }
    void Close() override { g_calls.push_back("mixer close"); }
    bool IsOpen() override { return true; }
    uint32_t GetMinVolume() override { return 0; }
    uint32_t GetMaxVolume() override { return 100; }
    uint32_t GetVolume() override { return 30; }
    bool SetVolume(uint32_t) override { return true; }

    ViewerMan::IAudioVolumeSink* sink = nullptr;
};

class ScriptedCapture final : public ViewerMan::IAudioCapture {
public:
    bool Register(ViewerMan::IAudioCaptureSink*) override { return true; }
    void Unregister(ViewerMan::IAudioCaptureSink*) override {}
    bool Start() override {
        g_calls.push_back("capture start");
        return true;
    }
    void Stop() override { g_calls.push_back("capture stop"); }
    bool IsStarted() override { return false; }
};

int g_sessions = 0;
ScriptedVolume* g_volume = nullptr;

// Sessions are named by the order of creation: the first is "live", the second "played", and so on
// in turn. That relies on the count starting at 0 and on the live session being created first.
// g_volume points to the newest volume and is valid only until that one is released.
ViewerMan::AudioParts Scripted() {
    ViewerMan::AudioParts parts;
    parts.createSession = [] {
        return static_cast<ViewerMan::IAudioSession*>(
            new ScriptedSession(g_sessions++ % 2 == 0 ? "live" : "played"));
    };
    parts.releaseSession = [](ViewerMan::IAudioSession* session) {
        delete static_cast<ScriptedSession*>(session);
        return true;
    };
    parts.createVolume = [] { return static_cast<ViewerMan::IAudioVolume*>(g_volume = new ScriptedVolume); };
    parts.createMixVolume = parts.createVolume;
    parts.releaseVolume = [](ViewerMan::IAudioVolume* volume) {
        delete static_cast<ScriptedVolume*>(volume);
        return true;
    };
    parts.createCapture = [] { return static_cast<ViewerMan::IAudioCapture*>(new ScriptedCapture); };
    parts.releaseCapture = [](ViewerMan::IAudioCapture* capture) {
        delete static_cast<ScriptedCapture*>(capture);
        return true;
    };
    return parts;
}

// log_ is declared before control_, so it exists when the control is created on it and is still
// there when the destructor releases the control. The globals are reset because the tests share
// them.
class AudioTest : public testing::Test {
protected:
    AudioTest() : control_(plovix_test::NewControl(log_)) {
        g_calls.clear();
        g_liveReady = true;
        g_sessions = 0;
    }
    ~AudioTest() override { static_cast<IDispatch*>(control_)->Release(); }

    // Taking the list also empties it, so each comparison covers just the calls since the one
    // before.
    std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        calls.swap(g_calls);
        return calls;
    }

    plovix_test::EventLog log_;
    CPlovix* control_;
};

TEST_F(AudioTest, SpeakerPlaysOnlyWhileOnAndEachKindInItsSession) {
    CAudioVolumeMan speaker(*control_, Scripted());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"live open", "played open", "mixer open"}));
    const uint8_t data[4] = {};
    // The sessions are open since the constructor, yet a speaker that was not opened refuses the
    // block before it reaches them.
    EXPECT_FALSE(speaker.PlayAudio(1, data, 4));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(speaker.OpenAudio());
    // Opening closes both sessions first and then opens them anew.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"live close", "played close", "live open", "played open"}));
    // A session gets a type that can differ from the frame's: 33 reaches the live session as 17,
    // while 20 and 54 reach the played one as 2 and 19. Type 20 plays even with the live session
    // unready; type 4 is refused then, and type 2 is refused although it is ready.
    const struct {
        uint32_t type;
        bool liveReady;
        bool played;
        std::vector<std::string> calls;
    } frames[] = {
        {1, true, true, {"live play 1"}},     {33, true, true, {"live play 17"}},   {4, false, false, {}},
        {20, false, true, {"played play 2"}}, {54, true, true, {"played play 19"}}, {2, true, false, {}}};
    for (const auto& frame : frames) {
        g_liveReady = frame.liveReady;
        EXPECT_EQ(speaker.PlayAudio(frame.type, data, 4), frame.played) << frame.type;
        EXPECT_EQ(Calls(), frame.calls) << frame.type;
    }
    // The current volume again touches nothing; another one goes to both sessions.
    EXPECT_TRUE(speaker.SetVolume(50));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(speaker.SetVolume(70));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"live volume 70", "played volume 70"}));
    speaker.OnActiveCamera(0);
    EXPECT_TRUE(Calls().empty());
    speaker.CloseAudio();
    EXPECT_FALSE(speaker.PlayAudio(1, data, 4));
    // A speaker volume changed elsewhere reaches the page.
    g_volume->sink->OnAudioVolume(12);
    EXPECT_EQ(log_.lines, std::vector<std::wstring>{L"29 12"});
}

// Each mode is set on top of the last. Going from 1 to 2 opens the mixer and starts the capture
// again without a stop in between, setting 2 twice does nothing, and 0 undoes both in reverse
// order, capture first.
TEST_F(AudioTest, TalkModesStartAndStopTheCaptureAndMixerChangesReachThePage) {
    CMicVolumeMan mic(*control_, Scripted());
    const struct {
        int mode;
        std::vector<std::string> calls;
    } steps[] = {{0, {}},
                 {1, {"mixer open", "capture start"}},
                 {2, {"mixer open", "capture start"}},
                 {2, {}},
                 {0, {"capture stop", "mixer close"}}};
    for (const auto& step : steps) {
        EXPECT_TRUE(mic.SetTalkMode(step.mode));
        EXPECT_EQ(mic.GetTalkMode(), step.mode);
        EXPECT_EQ(Calls(), step.calls) << step.mode;
    }
    g_volume->sink->OnAudioVolume(64);
    EXPECT_EQ(log_.lines, std::vector<std::wstring>{L"35 64"});
    // Without a grid the captured block goes nowhere.
    const uint8_t block[99] = {};
    // There is nothing to compare here; the test passes if the call returns.
    mic.OnCaptureData(block, sizeof(block));
}

// Each of three stream changes must lead to exactly one request for camera 7, with 1 while the
// speaker is open and 0 while it is closed. The managers are declared before the buffers that
// refer to them, so they outlive them.
TEST_F(AudioTest, ReroutedLiveStreamsAskForAudioOnlyWhileTheSpeakerIsOpen) {
    constexpr uint32_t kCamera = 7;
    CAudioVolumeMan speaker(*control_, Scripted());
    FakeKernel kernel;
    CVideoPlayModeMan playMode;
    playMode.SetPlayMode(1);
    CVideoCameraStateMan states;
    CBufferSizeMan sizes(playMode);
    CPlayerBufferMan buffers(*control_, kernel, playMode, states, sizes, speaker);
    buffers.AddCamera(kCamera, 70);
    using Requests = std::vector<std::pair<uint32_t, uint8_t>>;
    // The second change puts the buffer type back to 1 for the next round, and the last one takes
    // 3, then 4, so the second round asks for a type the first did not leave behind.
    for (const bool open : {true, false}) {
        if (open) {
            speaker.OpenAudio();
        } else {
            speaker.CloseAudio();
        }
        const uint8_t expected = open ? 1 : 0;
        // Into the frame buffer, back out of it, then another stream type.
        for (const auto& change : std::vector<std::function<bool()>>{
                 [&] { return buffers.SetBufferType(2); }, [&] { return buffers.SetBufferType(1); },
                 [&] { return buffers.SwitchRTType(open ? 3 : 4); }}) {
            // Drops the requests of the setup and of the change before, so that a single entry is
            // expected each time.
            kernel.media.requests.clear();
            EXPECT_TRUE(change());
            EXPECT_EQ(kernel.media.requests, (Requests{{kCamera, expected}})) << open;
        }
    }
}

// The gate compares with the last accepted piece. After 7/1 a new frame may go on with piece 2, so
// 8/3 is refused and 8/2 taken. The refused 10/1 leaves 9/3 as the last, so 9/5 still belongs to
// the current frame and may skip piece 4. Piece 0 is taken as a new start, as 11/0 shows.
TEST(AVIPieces, APieceOfANewFrameMustFollowTheLastOne) {
    CPieceGate gate;
    const struct {
        uint16_t sequence;
        uint8_t piece;
        bool accepted;
    } frames[] = {{7, 0, true},   {7, 1, true}, {8, 3, false}, {8, 2, true},  {9, 3, true},
                  {10, 1, false}, {9, 5, true}, {11, 0, true}, {11, 9, true}, {12, 10, true}};
    for (const auto& frame : frames) {
        EXPECT_EQ(gate.Accept(frame.sequence, frame.piece), frame.accepted)
            << frame.sequence << "/" << int(frame.piece);
    }
}

TEST(AVIRecord, TheFolderComesWithTheFirstCamera) {
    // The process id keeps test runs at the same time apart. "deep" lies under a folder that is
    // removed first, so both levels have to be created.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("plovix_avi_" + std::to_string(::getpid())) / "deep";
    std::filesystem::remove_all(folder.parent_path());
    CServerKernelMan kernel;
    CVideoPlayModeMan playMode;
    CAVIRecordMan avi(kernel, playMode, folder.wstring());
    avi.StartRecording();
    EXPECT_TRUE(avi.IsRecording());
    EXPECT_FALSE(std::filesystem::exists(folder));
    avi.AddCamera(3, 77, true);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Frames of another stream, of an unknown camera or of an unrecorded type are not written.
    ServerMan::MediaFrameRecord frame;
    frame.cameraId = 78;
    frame.codec = 2;
    EXPECT_FALSE(avi.InputData(3, frame, L"", L"", L""));
    EXPECT_FALSE(avi.InputData(4, frame, L"", L"", L""));
    // The id matches again, so this time the codec alone is the reason for the refusal.
    frame.cameraId = 77;
    frame.codec = 9;
    EXPECT_FALSE(avi.InputData(3, frame, L"", L"", L""));
    avi.StopRecording();
    EXPECT_FALSE(avi.IsRecording());
    std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace plovix
