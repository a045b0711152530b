/*
 * Runs the capturer against simulated devices and a virtual clock, so the number and content of
 * deliveries can be checked exactly. Advancing the clock produces audio, pumping messages lets
 * deliveries reach the Deliveries sink, and the tests then inspect the copied frames. A
 * ramp-shaped source makes each frame's position in the recording readable from its first sample.
 */
#include <gtest/gtest.h>

#include <memory>

#include "media/viewer/audio/AudioCapture.h"
#include "media/viewer/audio/tests/AudioTestUtil.h"

using audiotest::Advance;
using audiotest::PumpUntil;

namespace {

struct Deliveries : IAudioCaptrueSink {
    void OnCaptureData(IAudioCapture*, const uint8_t* data, uint32_t length) override {
        // The bytes are copied, so the tests can look at them after the callback has returned.
        frames.emplace_back(data, data + length);
    }
    std::vector<std::vector<uint8_t>> frames;
};

struct CaptureDeleter {
    void operator()(IAudioCapture* capture) const { capture->Release(); }
};

// A WAV whose sample i holds i, so a delivery tells where in the source it comes from.
std::wstring RampWav(const audiotest::TempDir& dir) {
    std::vector<int16_t> samples(8000 * 8);
    // The mask keeps values from 0 to 32767; sample 32768 starts again at 0, so positions are
    // unique for the first 4.096 seconds.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i & 0x7FFF);
    std::string path = dir.File("ramp.wav");
    zplat::audio::WriteWavFile(path, 8000, 16, 1, audiotest::Pcm16(samples));
    return std::wstring(path.begin(), path.end());
}

int FirstSample(const std::vector<uint8_t>& frame) {
    // Samples are little-endian: bytes E0 01 give 480.
    return static_cast<int16_t>(frame[0] | (frame[1] << 8));
}

class AudioCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { zplat::audio::SetTestDevices({}, {}); }
    void TearDown() override { zplat::audio::SetCaptureSource(L""); }
    zplat::VirtualClock m_clock{0};
    audiotest::TempDir m_dir;
    Deliveries m_sink;
    // Declared last, so it is destroyed first, while the sink and the clock it works with still
    // exist.
    std::unique_ptr<IAudioCapture, CaptureDeleter> m_capture{CreateAudioCapturer()};
};

TEST_F(AudioCaptureTest, GsmDeliversThreeFramesOf33BytesAbout17TimesASecond) {
    ASSERT_TRUE(m_capture->Open(-1, 8000, 16, 1, 74, 0, &m_sink));
    EXPECT_TRUE(m_capture->IsOpen());
    Advance(m_clock, 1000);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.frames.size() >= 16; }));
    EXPECT_EQ(m_sink.frames.size(), 16u);  // 16,000 bytes make 16 frames of 960
    // The first second leaves 16,000 - 16 * 960 = 640 bytes over. They must be carried on: 32,000
    // bytes hold 33 frames, but two seconds counted apart would give 32.
    Advance(m_clock, 1000);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.frames.size() >= 33; }));
    EXPECT_EQ(m_sink.frames.size(), 33u);
    for (const auto& frame : m_sink.frames)
        EXPECT_EQ(frame.size(), 99u);
}

TEST_F(AudioCaptureTest, RawPcmFramesArriveUnchanged) {
    ASSERT_TRUE(zplat::audio::SetCaptureSource(RampWav(m_dir)));
    ASSERT_TRUE(m_capture->Open(-1, 8000, 16, 1, 0, 0, &m_sink));
    Advance(m_clock, 250);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.frames.size() >= 4; }));
    for (size_t f = 0; f < m_sink.frames.size(); ++f) {
        ASSERT_EQ(m_sink.frames[f].size(), 960u);
        // A frame of 960 bytes holds 480 samples, so frame 3 must begin with 1440; a lost or
        // repeated sample would shift this.
        EXPECT_EQ(FirstSample(m_sink.frames[f]), static_cast<int>(f * 480));
    }
}

TEST_F(AudioCaptureTest, AacDeliversAdtsFromFramesOf2048Bytes) {
    ASSERT_TRUE(zplat::audio::SetCaptureSource(L""));
    ASSERT_TRUE(m_capture->Open(-1, 8000, 16, 1, 90, 0, &m_sink));
    Advance(m_clock, 2000);
    // 32,000 bytes make 15 frames; the encoder keeps some back while it collects.
    ASSERT_TRUE(PumpUntil([&] { return !m_sink.frames.empty(); }));
    EXPECT_LT(m_sink.frames.size(), 16u);
    for (const auto& frame : m_sink.frames) {
        // Seven bytes is the length of an ADTS header without a checksum. Its sync word fills the
        // first byte and the upper half of the second; F1 and F9 differ in the MPEG version bit.
        ASSERT_GE(frame.size(), 7u);
        EXPECT_EQ(frame[0], 0xFF);
        EXPECT_TRUE(frame[1] == 0xF1 || frame[1] == 0xF9);
    }
}

TEST_F(AudioCaptureTest, FiveSecondsWithoutTheTimerLoseTheQueue) {
    ASSERT_TRUE(zplat::audio::SetCaptureSource(RampWav(m_dir)));
    ASSERT_TRUE(m_capture->Open(-1, 8000, 16, 1, 0, 0, &m_sink));
    Advance(m_clock, 5000, false);
    ASSERT_TRUE(PumpUntil([&] { return !m_sink.frames.empty(); }));
    // The ring held four seconds; the 65th block found it full, so it starts again there.
    EXPECT_EQ(FirstSample(m_sink.frames[0]), 64 * 500);
}

TEST_F(AudioCaptureTest, DeviceIndexAndReopen) {
    // With no devices listed, index 0 is refused although -1 works in the other tests. With one
    // microphone, 0 is valid and 1 is past the end.
    EXPECT_FALSE(m_capture->Open(0, 8000, 16, 1, 74, 0, &m_sink));
    zplat::audio::SetTestDevices({}, {"mic"});
    std::unique_ptr<IAudioCapture, CaptureDeleter> capture(CreateAudioCapturer());
    EXPECT_FALSE(capture->Open(1, 8000, 16, 1, 74, 0, &m_sink));
    EXPECT_TRUE(capture->Open(0, 8000, 16, 1, 74, 0, &m_sink));
    Advance(m_clock, 70, false);  // one block recorded, its wake-up still queued
    capture->Close();
    EXPECT_FALSE(capture->IsOpen());
    // The wake-up posted before the close is queued already (the thread was joined) and finds
    // nothing to read.
    zplat::PumpPending();
    EXPECT_TRUE(m_sink.frames.empty());
    // An unknown codec must fail and leave the capture closed, even on an object that was open
    // before.
    EXPECT_FALSE(capture->Open(-1, 8000, 16, 1, 200, 0, &m_sink));
    EXPECT_FALSE(capture->IsOpen());
}

}  // namespace
