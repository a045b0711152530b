/*
 * Checks the software gain, the player and its renderer against simulated sound devices whose
 * output is recorded. Tests write packets, advance the virtual clock to make the device consume
 * them, close, and then take the recording to compare bytes and rates. Further tests lose the
 * sound buffer or make single set-up steps fail, and check the trace text and the recovery.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "media/viewer/audio/ADRenderer.h"
#include "media/viewer/audio/AudioPlay.h"
#include "media/viewer/audio/tests/AudioTestUtil.h"
#include "mediakit/AudioCodec.h"

using audiotest::Advance;
using audiotest::Pcm16;

namespace {

struct PlayerDeleter {
    void operator()(IAudioPlay* player) const { player->Release(); }
};
using PlayerPtr = std::unique_ptr<IAudioPlay, PlayerDeleter>;

class AudioPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        zplat::audio::SetTestDevices({}, {});
        zplat::audio::FailStep("");
        zplat::audio::KeepPlayedAudio(true);
        // Takes and discards what an earlier test may have left, so the counts of recorded outputs
        // start from nothing.
        zplat::audio::TakePlayedAudio();
    }
    void TearDown() override {
        zplat::audio::KeepPlayedAudio(false);
        zplat::audio::FailStep("");
    }
    zplat::VirtualClock m_clock{0};
};

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
    // The packet may lie anywhere within the surrounding silence, so any unbroken occurrence
    // counts.
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(AudioGain, StepsAndScaling) {
    const struct {
        uint32_t volume;
        // The cases sit on both sides of each step: 40 and 41, 53 and 54. Below 50 a step takes
        // ten volume points, above it between three and four, so 0 gives -5 and 100 gives 15.
        int steps;
    } cases[] = {{0, -5}, {9, -4}, {40, -1}, {41, 0}, {50, 0}, {53, 0}, {54, 1}, {100, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(GainSteps(c.volume), c.steps) << c.volume;

    std::vector<uint8_t> quiet = Pcm16({1000, -1000});
    ApplySoftwareGain(quiet.data(), static_cast<uint32_t>(quiet.size()), 16, GainSteps(0));
    // Each step down multiplies by 0.75 and cuts the fraction: 1000, 750, 562, 421, 315, 236.
    // Scaling once by the combined factor would give 237.
    EXPECT_EQ(quiet, Pcm16({236, -236}));
    std::vector<uint8_t> loud = Pcm16({2000, -2000, 1});
    ApplySoftwareGain(loud.data(), static_cast<uint32_t>(loud.size()), 16, GainSteps(100));
    // Loud samples stop at the 16-bit limits and do not wrap. The sample 1 stays 1 because the
    // fraction is cut after every step.
    EXPECT_EQ(loud, Pcm16({32767, -32768, 1}));
    // 8-bit samples scale around the silence byte.
    std::vector<uint8_t> bytes = {0x80, 0x90, 0x70};
    ApplySoftwareGain(bytes.data(), 3, 8, -1);
    // 0x90 lies 16 above the silence byte 0x80; three quarters of that is 12, which gives 0x8C.
    // 0x70 lies 16 below and becomes 0x74.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x80, 0x8C, 0x74}));
}

TEST_F(AudioPlayTest, OpenChecksTheDeviceIndexAndTouchesNoDevice) {
    zplat::audio::SetTestDevices({"card-a"}, {});
    PlayerPtr player(CreateAudioPlayer());
    // One card is listed, so index 1 is past the end, while 0 and -1 are accepted.
    EXPECT_FALSE(player->Open(nullptr, 1, 8000, 16, 1, 0, 0));
    EXPECT_FALSE(player->IsOpen());
    EXPECT_TRUE(player->Open(nullptr, 0, 8000, 16, 1, 0, 0));
    EXPECT_TRUE(player->Open(nullptr, -1, 8000, 16, 1, 0, 0));
    EXPECT_TRUE(player->IsOpen());
    player->Close();
    // No packet was played, so nothing may have been recorded: opening the player alone must not
    // start a device.
    EXPECT_TRUE(zplat::audio::TakePlayedAudio().empty());
    EXPECT_FALSE(player->Open(nullptr, -1, 8000, 16, 1, 200, 0));  // no such codec
}

TEST_F(AudioPlayTest, VolumeClampsAndRaw16BitPcmReachesTheDeviceScaled) {
    PlayerPtr player(CreateAudioPlayer());
    uint32_t low = 1, high = 1;
    player->GetVolumeRange(&low, &high);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 100u);
    EXPECT_TRUE(player->SetVolume(150));
    EXPECT_EQ(player->GetVolume(), 100u);
    // As an unsigned number -1 is 4294967295, so it is clamped to 100 like any other value above
    // the range.
    EXPECT_TRUE(player->SetVolume(static_cast<uint32_t>(-1)));
    EXPECT_EQ(player->GetVolume(), 100u);
    // Volume 0 is five steps down and not mute, so the packet can still be found in the output.
    EXPECT_TRUE(player->SetVolume(0));

    ASSERT_TRUE(player->Open(nullptr, -1, 8000, 16, 1, 0, 0));
    std::vector<int16_t> samples(400);
    // A rising ramp has no repeated stretch, so a match in the recording can come only from this
    // packet in its right order.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(1000 + i);
    std::vector<uint8_t> packet = Pcm16(samples);
    const std::vector<uint8_t> original = packet;
    ASSERT_TRUE(player->Play(packet.data(), static_cast<uint32_t>(packet.size())));
    // Gain has to be applied to a copy, since callers may use their packet again.
    EXPECT_EQ(packet, original);  // the caller's packet is left alone
    Advance(m_clock, 500);
    player->Close();

    std::vector<int16_t> scaled = samples;
    for (int16_t& s : scaled) {
        int v = s;
        // Repeats the five steps of volume 0 with a cut to int after each; one multiplication by
        // the combined factor would differ in some samples.
        for (int i = 0; i < 5; ++i)
            v = static_cast<int>(v * 0.75);
        s = static_cast<int16_t>(v);
    }
    std::vector<zplat::audio::PlayedAudio> played = zplat::audio::TakePlayedAudio();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].rate, 8000u);
    EXPECT_TRUE(Contains(played[0].bytes, Pcm16(scaled)));
}

TEST_F(AudioPlayTest, SilenceLoopsWithoutPacketsAndAnOversizedPacketIsRefused) {
    CADRenderer renderer(nullptr, nullptr);
    EXPECT_EQ(renderer.Write(reinterpret_cast<const uint8_t*>("ab"), 2), CADRenderer::kNoSoundBuffer);
    ASSERT_EQ(renderer.Open(8000, 16, 1), CADRenderer::kOk);
    // At 8 kHz, 16 bits and one channel, 16,000 bytes are one second, the largest write accepted
    // here; one byte more is refused.
    std::vector<uint8_t> second(16000, 1);
    EXPECT_EQ(renderer.Write(second.data(), 16000), CADRenderer::kOk);
    std::vector<uint8_t> tooLarge(16001, 1);
    EXPECT_EQ(renderer.Write(tooLarge.data(), 16001), CADRenderer::kTooLarge);  // after dropping the queue
    Advance(m_clock, 1000);
    renderer.Close();
    std::vector<zplat::audio::PlayedAudio> played = zplat::audio::TakePlayedAudio();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].bytes.size(), 16000u);
    // The accepted second was filled with ones. Zeros throughout show that the refused write
    // emptied the queue and that the device went on playing silence.
    EXPECT_TRUE(
        std::all_of(played[0].bytes.begin(), played[0].bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(AudioPlayTest, AnAacStreamAt16kHzRebuildsTheRenderer) {
    std::unique_ptr<CAudioCodec> encoder(CreateAudioCodec(kAudioCodecAAC));
    ASSERT_TRUE(encoder && encoder->Open(2, 16, 16000, 1));
    std::vector<uint8_t> pcm = Pcm16(audiotest::Tone(440, 16000, 0.128));
    std::vector<std::vector<uint8_t>> packets;
    for (size_t at = 0; at + 2048 <= pcm.size(); at += 2048) {
        std::vector<uint8_t> out(8192);
        int capacity = static_cast<int>(out.size());
        // The encoder may give no output while it collects input, so only positive lengths become
        // packets.
        int n = encoder->Encode(pcm.data() + at, 2048, out.data(), &capacity);
        if (n > 0)
            packets.emplace_back(out.begin(), out.begin() + n);
    }
    ASSERT_FALSE(packets.empty());

    PlayerPtr player(CreateAudioPlayer());
    // The player is opened for 8 kHz on purpose, while the packets carry 16 kHz audio.
    ASSERT_TRUE(player->Open(nullptr, -1, 8000, 16, 1, kAudioCodecAAC, 2));
    bool played = false;
    // Play stands on the left of the || so that it runs for every packet, even after one has
    // succeeded.
    for (const std::vector<uint8_t>& packet : packets)
        played = player->Play(packet.data(), static_cast<uint32_t>(packet.size())) || played;
    EXPECT_TRUE(played);
    Advance(m_clock, 200);
    player->Close();
    std::vector<zplat::audio::PlayedAudio> outputs = zplat::audio::TakePlayedAudio();
    ASSERT_FALSE(outputs.empty());
    // The last output is checked because one at the earlier rate may come before it.
    EXPECT_EQ(outputs.back().rate, 16000u);
}

TEST_F(AudioPlayTest, ALostBufferIsRestoredFromTheNotificationThread) {
    audiotest::TraceLog trace;
    CADRenderer renderer(nullptr, nullptr);
    ASSERT_EQ(renderer.Open(8000, 16, 1), CADRenderer::kOk);
    // 100 lost restores are more than the 26 attempts expected below, so this round cannot
    // succeed.
    zplat::audio::LoseBuffers(100);
    Advance(m_clock, 63);
    // Restoring happens on another thread, so moving the clock is not enough and the test has to
    // wait for the calls.
    ASSERT_TRUE(audiotest::PumpUntil([] { return zplat::audio::RestoreCalls() >= 26; }, 10000));
    EXPECT_EQ(zplat::audio::RestoreCalls(), 26);  // then it gave up until the next block
    EXPECT_TRUE(trace.Contains(L"WAVEERROR:88780096 RestoreData::Restore"));

    // A buffer that comes back on the third call is refilled from the queue and plays on.
    zplat::audio::LoseBuffers(2);
    std::vector<int16_t> samples(400);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(7000 + i);
    const std::vector<uint8_t> marker = Pcm16(samples);
    // The renderer is used without a player here, so no gain is applied and the marker must come
    // out unchanged.
    ASSERT_EQ(renderer.Write(marker.data(), static_cast<uint32_t>(marker.size())), CADRenderer::kOk);
    Advance(m_clock, 500);
    // Two failed calls and the third that succeeds; the 26 from the first round are no longer
    // counted.
    EXPECT_EQ(zplat::audio::RestoreCalls(), 3);
    renderer.Close();
    std::vector<zplat::audio::PlayedAudio> played = zplat::audio::TakePlayedAudio();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(Contains(played[0].bytes, marker));
}

// Pairs the name of a step to fail with the trace line that the failure must leave.
struct FailingStep {
    const char* step;
    const wchar_t* trace;
};

class AudioPlayFailTest : public AudioPlayTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(AudioPlayFailTest, AFailingStepIsTracedAndThePacketDropped) {
    audiotest::TraceLog trace;
    PlayerPtr player(CreateAudioPlayer());
    ASSERT_TRUE(player->Open(nullptr, -1, 8000, 16, 1, 0, 0));
    // The failure is set after Open, which does not touch the device; it shows up in the first
    // Play, where the renderer is built.
    zplat::audio::FailStep(GetParam().step);
    std::vector<uint8_t> packet(320, 0);
    EXPECT_FALSE(player->Play(packet.data(), 320));
    EXPECT_TRUE(trace.Contains(GetParam().trace)) << trace.Text();
    zplat::audio::FailStep("");
    // This also shows that a half-finished build leaves nothing behind that blocks a new one.
    EXPECT_TRUE(player->Play(packet.data(), 320));  // the next packet builds the renderer again
}

// The test runs once per row. The traces name InitDirectSound for the first two steps and
// CreateRenderBuffer for the other four.
INSTANTIATE_TEST_SUITE_P(
    Steps, AudioPlayFailTest,
    ::testing::Values(
        FailingStep{"DirectSoundCreate", L"WAVEERROR:88780078 InitDirectSound:DirectSoundCreate"},
        FailingStep{"SetCooperativeLevel", L"WAVEERROR:80004005 InitDirectSound:SetCooperativeLevel"},
        FailingStep{"CreateSoundBuffer", L"WAVEERROR:80004005 CreateRenderBuffer::CreateSoundBuffer"},
        FailingStep{"QueryInterface", L"WAVEERROR:80004002 CreateRenderBuffer::QueryInterface"},
        FailingStep{"Lock", L"WAVEERROR:80004005 CreateRenderBuffer::Lock"},
        FailingStep{"Play", L"WAVEERROR:80004005 CreateRenderBuffer::Play"}));

}  // namespace
