/*
 * Exercises DirectSound device listing and buffer locking, then the sound-file graph from
 * rendering to stopping. The device tests replace the device lists with made-up names and gather
 * the callbacks in a Listed. The graph tests share a fixture that writes a short tone to a WAV
 * file, and the playback test puts time under a virtual clock, so positions can be compared
 * exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/audio/audiotest.h"
#include "platform/audio/dshow.h"
#include "platform/audio/dsound.h"
#include "platform/clock.h"

namespace {

// Parallel vectors with one entry per callback. hasGuid is kept apart because a null GUID is
// stored as a zeroed one in guids.
struct Listed {
    std::vector<bool> hasGuid;
    std::vector<GUID> guids;
    std::vector<std::string> modules;
};

// Copies the GUID and module name, so the checks do not depend on the enumerator's pointers
// afterwards. Returning TRUE asks for the next device.
BOOL Collect(LPGUID guid, LPCSTR, LPCSTR module, LPVOID context) {
    auto* listed = static_cast<Listed*>(context);
    listed->hasGuid.push_back(guid != nullptr);
    listed->guids.push_back(guid != nullptr ? *guid : GUID{});
    listed->modules.push_back(module);
    return TRUE;
}

TEST(DirectSound, DeviceListsStartWithThePrimaryDeviceAndHashNames) {
    zplat::audio::SetTestDevices({"card-a", "card-b"}, {"mic-a"});
    Listed playback, capture, again;
    DirectSoundEnumerateA(&Collect, &playback);
    DirectSoundCaptureEnumerateA(&Collect, &capture);
    DirectSoundEnumerateA(&Collect, &again);
    EXPECT_EQ(playback.hasGuid, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(playback.modules, (std::vector<std::string>{"", "card-a", "card-b"}));
    EXPECT_EQ(capture.modules, (std::vector<std::string>{"", "mic-a"}));
    // Different names must give different GUIDs, and the same name must give the same GUID in a
    // later enumeration.
    EXPECT_NE(std::memcmp(&playback.guids[1], &playback.guids[2], sizeof(GUID)), 0);
    EXPECT_EQ(std::memcmp(&playback.guids[1], &again.guids[1], sizeof(GUID)), 0);

    IDirectSound* sound = nullptr;
    EXPECT_EQ(DirectSoundCreate(&playback.guids[2], &sound, nullptr), DS_OK);
    sound->Release();
    GUID unknown{1, 2, 3, {4}};
    // sound still holds the released pointer here, so the null check below proves that a failed
    // create clears it.
    EXPECT_EQ(DirectSoundCreate(&unknown, &sound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(sound, nullptr);
    // Empties the lists so the made-up devices do not carry over into later tests.
    zplat::audio::SetTestDevices({}, {});
}

TEST(DirectSound, LockHandsOutTheTwoRegionsOfAWrappingRange) {
    IDirectSound* sound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, 4000, 0, &format};
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void* r1 = nullptr;
    void* r2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // 3000 + 2000 runs 1000 bytes past the 4000-byte buffer, so the range splits into bytes 3000
    // to 3999 and 0 to 999.
    ASSERT_EQ(buffer->Lock(3000, 2000, &r1, &n1, &r2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(n2, 1000u);
    EXPECT_EQ(static_cast<uint8_t*>(r1) - static_cast<uint8_t*>(r2), 3000);
    // Offset 4000 is one past the last byte and is refused even for a short range.
    EXPECT_EQ(buffer->Lock(4000, 10, &r1, &n1, &r2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 0, &r1, &n1, &r2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 4000u);
    // Starts at a value other than the expected 0, so a call that writes nothing is noticed.
    DWORD status = 9;
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    desc.dwBufferBytes = 3999;  // not whole blocks
    IDirectSoundBuffer* odd = nullptr;
    EXPECT_EQ(sound->CreateSoundBuffer(&desc, &odd, nullptr), DSERR_INVALIDPARAM);
    buffer->Release();
    sound->Release();
}

// Gives each test a fresh directory and a tone file. The process id in the name keeps test
// processes running side by side apart.
class SoundGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("graphtest-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        std::vector<uint8_t> pcm;
        for (int i = 0; i < 8000 * 3 / 2; ++i) {  // 1.5 s
            auto s = static_cast<int16_t>(8000 * std::sin(i * 0.3));
            // WAV samples are little-endian, so the low byte goes first.
            pcm.push_back(static_cast<uint8_t>(s & 0xFF));
            pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        }
        m_wav = (m_dir / "tone.wav").string();
        zplat::audio::WriteWavFile(m_wav, 8000, 16, 1, pcm);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // Widens byte by byte, which is correct only for ASCII paths.
    std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    std::filesystem::path m_dir;
    std::string m_wav;
};

TEST_F(SoundGraphTest, RenderFileRefusesWhatItCannotPlay) {
    // This file exists but holds no audio, so it gets past the file check and fails when the
    // container is opened.
    std::string text = (m_dir / "text.mp3").string();
    FILE* f = std::fopen(text.c_str(), "w");
    std::fputs("hello", f);
    std::fclose(f);
    const struct {
        std::string path;
        HRESULT result;
    } cases[] = {{(m_dir / "missing.wav").string(), VFW_E_NOT_FOUND}, {text, VFW_E_UNSUPPORTED_STREAM}};
    for (const auto& c : cases) {
        IGraphBuilder* graph = nullptr;
        ASSERT_EQ(CreateFilterGraph(&graph), S_OK);
        EXPECT_EQ(graph->RenderFile(Wide(c.path).c_str(), nullptr), c.result) << c.path;
        graph->Release();
    }
}

TEST_F(SoundGraphTest, PositionFollowsTheClockFromRunAndStopsAtTheEnd) {
    // Must exist before Run, so that the run's starting tick is already virtual.
    zplat::VirtualClock clock(0);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CreateFilterGraph(&graph), S_OK);
    ASSERT_EQ(graph->RenderFile(Wide(m_wav).c_str(), nullptr), S_OK);
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    LONGLONG duration = 0, position = -1, stop = 0;
    seeking->GetDuration(&duration);
    seeking->GetStopPosition(&stop);
    EXPECT_EQ(duration, 15000000);
    EXPECT_EQ(stop, duration);

    ASSERT_EQ(control->Run(), S_OK);
    clock.Advance(400);
    seeking->GetCurrentPosition(&position);
    EXPECT_EQ(position, 4000000);
    // Seeks to 1 s during the run. 2000 ms later the plain sum would be 30000000, so the position
    // is capped at the stop, 15000000.
    LONGLONG seek = 10000000;
    seeking->SetPositions(&seek, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    clock.Advance(2000);
    seeking->GetCurrentPosition(&position);
    EXPECT_EQ(position, stop);
    OAFilterState state = State_Stopped;
    control->GetState(0, &state);
    EXPECT_EQ(state, State_Running);

    HRESULT hr = control->Stop();
    // Sleep waits in real time even under the virtual clock, so polling gives the stream time to
    // finish without moving the position.
    for (int i = 0; hr == S_FALSE && i < 200; ++i) {
        Sleep(5);
        hr = control->Stop();
    }
    EXPECT_EQ(hr, S_OK);
    control->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);
    clock.Advance(500);
    seeking->GetCurrentPosition(&position);
    EXPECT_EQ(position, stop);
    control->Release();
    seeking->Release();
    graph->Release();
}

}  // namespace
