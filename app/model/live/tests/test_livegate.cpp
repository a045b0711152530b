/*
 * Tests the gate between the server tree's media manager and the live view: opening and closing,
 * frame filtering, time headers and restarts. Calls going out are logged as text by FakeMedia,
 * while frames coming in are fed by Deliver through the sink the kernel registered and end up in
 * Frames. Settings and play mode are the real classes from SettingsStore, so changing them drives
 * the kernel as it would in use. Most tests clear the log between steps to look at one step alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/model/live/RTMediaKernelMan.h"
#include "app/model/live/RealTimeInitMan.h"
#include "app/model/live/VideoStateMan.h"
#include "app/model/live/tests/LiveFakes.h"
#include "platform/byteorder.h"

namespace {

using namespace livetest;

// Records the calls that reach the server tree's media manager.
struct FakeMedia : ServerMan::IMediaManageEx, ServerMan::IMediaRealTimeEx {
    std::vector<std::string> calls;
    // Filled by a test to say which cameras count as running; a start call does not add to it.
    std::set<uint32_t> playing;
    ServerMan::IMediaManageSink* sink = nullptr;
    // A negative value is left out of the text: Log("remove", 3) gives "remove 3", while
    // Log("add", 3, 17) gives "add 3 17".
    void Log(const std::string& call, uint32_t key, int value = -1) {
        calls.push_back(call + " " + std::to_string(key) + (value >= 0 ? " " + std::to_string(value) : ""));
    }
    void Register(ServerMan::IMediaManageSink* s) override { sink = s; }
    bool Unregister(ServerMan::IMediaManageSink*) override {
        sink = nullptr;
        return true;
    }
    bool SetCameraConnType(uint32_t key, uint32_t type) override {
        Log("conn", key, int(type));
        return true;
    }
    void SetConnType(uint32_t) override {}
    uint32_t GetCameraConnType(uint32_t) override { return 0; }
    uint32_t GetConnType() override { return 0; }
    bool SetCameraBufferSize(uint32_t key, uint32_t bytes) override {
        Log("buffer", key, int(bytes));
        return true;
    }
    void SetBufferSize(uint32_t) override {}
    uint32_t GetCameraBufferSize(uint32_t) override { return 4096; }
    uint32_t GetBufferSize() override { return 0; }
    bool AddMediaCamera(uint32_t key, uint32_t type) override {
        Log("add", key, int(type));
        return true;
    }
    bool RemoveMediaCamera(uint32_t key) override {
        Log("remove", key);
        return true;
    }
    uint32_t GetCameraMediaType(uint32_t) override { return 0; }
    bool StopCameraMedia(uint32_t key) override {
        Log("stop", key);
        return true;
    }
    bool SetCameraAudio(uint32_t key, uint8_t on) override {
        Log("audio", key, on);
        return true;
    }
    uint8_t GetCameraAudio(uint32_t) override { return 0; }
    bool SetCameraTalk(uint32_t key, uint8_t on) override {
        Log("talk", key, on);
        return true;
    }
    uint8_t GetCameraTalk(uint32_t) override { return 0; }
    bool SendTalkData(uint32_t key, const uint8_t*, uint32_t length) override {
        // Only the length is logged and the bytes are never read, so a test may pass a null
        // pointer.
        Log("talkdata", key, int(length));
        return true;
    }
    // The same object answers for real-time calls, so both interfaces write to one list and their
    // relative order can be checked.
    ServerMan::IMediaRealTimeEx* GetRealTime() override { return this; }
    ServerMan::IMediaPlaybackEx* GetPlayback() override { return nullptr; }
    void RemoveCamera(uint32_t) override {}
    bool StartRealTime(uint32_t key) override {
        Log("buffered", key);
        return true;
    }
    bool StartRealTimeEx(uint32_t key, uint8_t option) override {
        Log("direct", key, option);
        return true;
    }
    bool IsRealTimeOpen(uint32_t) override { return true; }
    bool IsRealTimePlaying(uint32_t key) override { return playing.count(key) != 0; }
    bool AdaptRealTimeStream(uint32_t key, uint32_t value) override {
        Log("adapt", key, int(value));
        return true;
    }
};

// One object plays three managers. Rights hold for every camera except deniedCamera, and its
// default of 0 denies none of the cameras used here.
struct Fakes : IBufferSizeMan, IActiveCameraMan, ICameraRightMan {
    uint32_t GetBufferSize(uint32_t) override { return 32768; }
    void OnBufferSize(uint32_t) override {}
    void AddCamera(uint32_t, uint32_t) override {}
    void RemoveCamera(uint32_t) override {}
    bool UpdateBufferSize(uint32_t) override { return false; }
    void OnMediaFrame(uint32_t, const MediaFrame*) override {}
    uint32_t GetActiveCamera() override { return active; }
    int GetActiveIndex() override { return -1; }
    void SetActive(int, uint32_t, bool) override {}
    void OnActiveCamera() override {}
    void OnActiveIndex(int) override {}
    bool HasAudioRight(uint32_t camera) override { return camera != deniedCamera; }
    bool HasTalkRight(uint32_t camera) override { return camera != deniedCamera; }
    bool HasRecordRight(uint32_t camera) override { return camera != deniedCamera; }
    uint32_t active = 1;
    uint32_t deniedCamera = 0;
};

struct Frames : IRTMediaDataSink, IRTResetBufferSink {
    void OnRTMediaData(uint32_t camera, const MediaFrame* frame) override {
        cameras.push_back(camera);
        // Copies the frame's fields but not the bytes behind its data pointer, so later checks
        // should read only the fields.
        last = *frame;
    }
    void OnRTResetBuffer(uint32_t camera, uint32_t) override { resets.push_back(camera); }
    std::vector<uint32_t> cameras;
    std::vector<uint32_t> resets;
    MediaFrame last;
};

class LiveGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TZ counts hours west of UTC as positive, hence the minus sign. The tzset call makes the
        // C library take up the new value.
        setenv("TZ", "UTC-2", 1);  // two hours east of UTC, no daylight saving
        tzset();
        playMode->SetPlayMode(1);
        states = std::make_unique<CVideoStateMan>(playMode);
        // The kernel receives plain pointers to the states and the fakes, so the states are built
        // first; fakes is passed three times, once for each interface.
        kernel = std::make_unique<CRTMediaKernelMan>(playMode, settings, &playSetting, &fakes, states.get(),
                                                     &fakes, &fakes, &media);
        kernel->zelk::IZelkObservable<IRTMediaDataSink>::Register(&frames);
        kernel->zelk::IZelkObservable<IRTResetBufferSink>::Register(&frames);
    }
    void TearDown() override {
        // The kernel goes first, while everything it points to is still alive.
        kernel.reset();
        states.reset();
        unsetenv("TZ");
        tzset();
    }
    void Deliver(uint32_t camera, uint32_t type, const uint8_t* data = nullptr, uint32_t length = 0,
                 uint8_t sub = 0) {
        ServerMan::MediaFrameRecord record;
        // Differs from the camera argument on purpose of the check: the ids collected in Frames
        // are those of the argument, not 55.
        record.cameraId = 55;
        record.codec = type;
        record.payload = data;
        record.payloadLength = length;
        record.extraHeader = sub;
        // A recognisable server time; finding 1234 in a frame later shows that it was not
        // replaced.
        record.time.seconds = 1234;
        media.sink->OnMediaData(camera, &record);
    }

    FakeMedia media;
    FakePlaySetting playSetting;
    Fakes fakes;
    Frames frames;
    // Members are initialised in order of declaration, so the store must come before the two
    // pointers taken from it.
    SettingsStore store;
    CConfigSettingMan* settings = store.settings.get();
    CPlayModeMan* playMode = store.playMode.get();
    std::unique_ptr<CVideoStateMan> states;
    std::unique_ptr<CRTMediaKernelMan> kernel;
};

TEST_F(LiveGateTest, OpenerReachesTheKernelOncePerCamera) {
    CRealTimeInitMan opener(kernel.get());
    // Opens are counted for each camera: the second one sends nothing, and the first close only
    // lowers the count. That is why the log still holds just the two calls of the first open.
    opener.OpenMedia(3);
    opener.OpenMedia(3);
    opener.CloseMedia(3);
    EXPECT_EQ(media.calls, (std::vector<std::string>{"add 3 17", "conn 3 2"}));
    // The last open is now matched, so the camera is removed from the media manager.
    opener.CloseMedia(3);
    EXPECT_EQ(media.calls.back(), "remove 3");
    media.calls.clear();
    opener.CloseMedia(3);  // a close without its open closes nothing
    EXPECT_TRUE(media.calls.empty());
}

TEST_F(LiveGateTest, FramesPassOnlyInLiveModeForOpenCamerasAndAllowedTypes) {
    Deliver(1, 2);  // never opened
    kernel->OpenMedia(1);
    kernel->OpenMedia(2);
    fakes.deniedCamera = 2;
    // None of these four types may pass, even for an open camera with all rights.
    for (uint32_t type : {0u, 9u, 16u, 34u})
        Deliver(1, type);
    Deliver(1, 2);
    Deliver(1, 33);
    Deliver(2, 3);
    Deliver(2, 33);  // audio without the right
    // Camera 1 passes types 2 and 33, and camera 2 passes type 3. Its type 33 is dropped for lack
    // of the audio right, and the very first frame because camera 1 was not open yet.
    EXPECT_EQ(frames.cameras, (std::vector<uint32_t>{1, 1, 2}));
    media.sink->OnMediaResetBuffer(1);
    // Outside live mode both frames and buffer resets are held back, so the single reset recorded
    // is the one sent before this switch.
    playMode->SetPlayMode(2);
    Deliver(1, 2);
    media.sink->OnMediaResetBuffer(1);
    playMode->SetPlayMode(1);
    // Back in live mode, the closed camera is still refused, which leaves the total at 3.
    kernel->CloseMedia(1);
    Deliver(1, 2);
    EXPECT_EQ(frames.cameras.size(), 3u);
    EXPECT_EQ(frames.resets, std::vector<uint32_t>{1});
    media.calls.clear();
    // Without the right, a request to turn audio on goes out as off, and the talk data is not sent
    // at all.
    kernel->SetAudio(2, true);
    kernel->SendTalkData(2, nullptr, 4);
    EXPECT_EQ(media.calls, std::vector<std::string>{"audio 2 0"});
}

TEST_F(LiveGateTest, VideoTimeHeaderGivesLocalTimeOrKeepsTheServers) {
    kernel->OpenMedia(1);
    // Lays out the header: length in byte 0, flags in byte 1, seconds from byte 2 and microseconds
    // from byte 6, both little-endian. These fields fill 10 bytes; the rest stays zero.
    auto header = [](uint8_t length, uint8_t flags, uint32_t seconds, uint32_t micro) {
        std::vector<uint8_t> data(16, 0);
        data[0] = length;
        data[1] = flags;
        zplat::StoreLE32(&data[2], seconds);
        zplat::StoreLE32(&data[6], micro);
        return data;
    };
    // Only the first row is valid; each other row changes one thing. Length 9 is too short for the
    // 10 bytes of fields, flag 0x80 is refused, and 1000000 microseconds would already be a full
    // second.
    const struct {
        std::vector<uint8_t> data;
        uint32_t length;
        bool valid;
    } cases[] = {
        {header(10, 0, 1700000000, 250000), 16, true},
        {header(9, 0, 1700000000, 0), 16, false},
        {header(16, 0, 1700000000, 0), 16, false},  // length equals the data length
        {header(10, 0x80, 1700000000, 0), 16, false},
        {header(10, 0, 0x80000000u, 0), 16, false},  // negative as signed 32-bit
        {header(10, 0, 1700000000, 1000000), 16, false},
    };
    for (const auto& c : cases) {
        // The final 1 sets extraHeader, which marks the data as starting with a header.
        Deliver(1, 2, c.data.data(), c.length, 1);
        // The list is emptied after each round, so this proves that a bad header does not cost the
        // frame itself.
        ASSERT_FALSE(frames.cameras.empty());
        if (c.valid) {
            // 2023-11-14 22:13:20 UTC is 2023-11-15 00:13:20 two hours east.
            EXPECT_EQ(frames.last.time.date, 20231115u);
            EXPECT_EQ(frames.last.time.hour, 0);
            EXPECT_EQ(frames.last.time.minute, 13);
            EXPECT_EQ(frames.last.time.extra, 250000);
        } else {
            // A refused header leaves the time Deliver put in the record.
            EXPECT_EQ(frames.last.time.seconds, 1234u) << int(c.data[0]);
        }
        frames.cameras.clear();
    }
}

TEST_F(LiveGateTest, StartAndBufferTypeRestarts) {
    kernel->OpenMedia(1);
    kernel->OpenMedia(2);
    // Both cameras count as running, which makes them subject to a restart when the buffer type
    // changes.
    media.playing = {1, 2};
    playSetting.mic = 2;
    settings->SetBufferType(2);
    // Drops the calls from the opens and from the change to type 2, leaving only what
    // StartRealtime sends.
    media.calls.clear();
    kernel->StartRealtime(2);
    // Type 2 uses the buffered start, followed by audio, talk and buffer size. Audio is 0 because
    // camera 1 is the active one, and 32768 is the size Fakes reports.
    EXPECT_EQ(media.calls,
              (std::vector<std::string>{"buffered 2", "audio 2 0", "talk 2 1", "buffer 2 32768"}));
    EXPECT_EQ(states->GetMediaPlayState(2), 0);  // not added to the states
    media.calls.clear();
    // Going from 2 to 3 restarts nothing, while going to 0 restarts both running cameras.
    settings->SetBufferType(3);
    EXPECT_TRUE(media.calls.empty());
    settings->SetBufferType(0);
    // Four calls for each of two cameras make 8, so camera 2 begins at index 4. Camera 1 is active
    // and gets its audio turned on.
    EXPECT_EQ(media.calls.size(), 8u);
    EXPECT_EQ(media.calls[0], "direct 1 1");
    EXPECT_EQ(media.calls[1], "audio 1 1");
    EXPECT_EQ(media.calls[4], "direct 2 1");
}

}  // namespace
