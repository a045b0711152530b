/*
 * Drives the objects made by the ViewerMan factory functions from end to end: session, volume,
 * capture and file player run against the silent device and the software mixer, with time moved by
 * hand. A typical test creates an object, registers a recording sink, advances the virtual clock
 * and pumps messages, then compares what the sink or the device's record of played audio holds.
 * That record and the mixer outlive a single test, so the fixture empties the first at the start
 * and restores the second at the end. Objects are released before the sinks registered with them
 * go out of scope.
 */
#include <gtest/gtest.h>

#include <memory>

#include "media/viewer/audio/ViewerManAudioCapture.h"
#include "media/viewer/audio/ViewerManAudioPlay.h"
#include "media/viewer/audio/ViewerManAudioSession.h"
#include "media/viewer/audio/ViewerManAudioVolume.h"
#include "media/viewer/audio/tests/AudioTestUtil.h"
#include "mediakit/AudioCodec.h"

using audiotest::Advance;
using audiotest::Pcm16;

namespace {

// Encodes a tone at `rate` with the codec into packets of one frame each.
std::vector<std::vector<uint8_t>> Encoded(uint8_t codec, uint32_t rate, size_t frameBytes) {
    std::unique_ptr<CAudioCodec> encoder(CreateAudioCodec(codec));
    std::vector<std::vector<uint8_t>> packets;
    // An encoder that cannot be made or opened yields an empty list, so a caller has to check for
    // that before indexing the result.
    if (!encoder || !encoder->Open(codec == kAudioCodecAAC ? 2 : 0, 16, rate, 1))
        return packets;
    std::vector<uint8_t> pcm = Pcm16(audiotest::Tone(440, rate, 0.5));
    // Only whole frames are encoded and the rest of the tone is dropped: half a second at 16000 is
    // 16000 bytes, which gives 7 frames of 2048 and leaves 1664 bytes over.
    for (size_t at = 0; at + frameBytes <= pcm.size(); at += frameBytes) {
        std::vector<uint8_t> out(8192);
        int capacity = static_cast<int>(out.size());
        int n = encoder->Encode(pcm.data() + at, static_cast<int>(frameBytes), out.data(), &capacity);
        // A frame for which the encoder returns no bytes adds no packet, so there can be fewer
        // packets than frames.
        if (n > 0)
            packets.emplace_back(out.begin(), out.begin() + n);
    }
    return packets;
}

class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        zplat::audio::KeepPlayedAudio(true);
        // The result is dropped: audio left by an earlier test would otherwise be counted in this
        // one.
        zplat::audio::TakePlayedAudio();
    }
    void TearDown() override {
        zplat::audio::KeepPlayedAudio(false);
        // The volume test moves controls of the shared mixer; without this a later test would
        // start from the moved values.
        zplat::audio::SetSoftwareMixer(zplat::audio::DefaultMixerLayout());
    }
    zplat::VirtualClock m_clock{0};
};

TEST_F(FacadeTest, SessionFollowsTheStreamType) {
    ViewerMan::IAudioSession* session = ViewerMan::CreateAudioSession();
    uint8_t raw[320] = {};
    EXPECT_FALSE(session->InputAudioData(3, raw, sizeof raw));  // not open
    EXPECT_EQ(session->GetMaxVolume(), 0u);
    ASSERT_TRUE(session->Open());
    EXPECT_TRUE(session->IsReady());
    EXPECT_FALSE(session->InputAudioData(4, raw, sizeof raw));
    // The empty record shows that the refused data was not played either.
    EXPECT_TRUE(zplat::audio::TakePlayedAudio().empty());
    EXPECT_EQ(session->GetMaxVolume(), 100u);
    EXPECT_TRUE(session->SetVolume(60));
    EXPECT_EQ(session->GetVolume(), 60u);

    std::vector<std::vector<uint8_t>> gsm = Encoded(kAudioCodecGSM, 8000, 320);
    ASSERT_FALSE(gsm.empty());
    EXPECT_TRUE(session->InputAudioData(1, gsm[0].data(), static_cast<uint32_t>(gsm[0].size())));
    // Lets the silent device catch up with the first type before the next one arrives; the rates
    // compared at the end need an entry from each.
    Advance(m_clock, 100);
    int accepted = 0;
    for (const std::vector<uint8_t>& packet : Encoded(kAudioCodecAAC, 16000, 2048))
        accepted += session->InputAudioData(18, packet.data(), static_cast<uint32_t>(packet.size())) ? 1 : 0;
    // At least two packets must pass, or the test would say nothing about later packets reusing
    // the renderer.
    EXPECT_GT(accepted, 1);
    Advance(m_clock, 100);
    EXPECT_TRUE(session->InputAudioData(3, raw, sizeof raw));
    EXPECT_EQ(session->GetVolume(), 60u);  // the volume outlives reopening
    Advance(m_clock, 100);
    session->Close();
    EXPECT_FALSE(session->IsReady());

    std::vector<uint32_t> rates;
    for (const zplat::audio::PlayedAudio& played : zplat::audio::TakePlayedAudio())
        rates.push_back(played.rate);
    // One renderer per stream type; the type-18 packets after the first reused theirs.
    EXPECT_EQ(rates, (std::vector<uint32_t>{8000, 16000, 8000}));
    EXPECT_TRUE(ViewerMan::ReleaseAudioSession(session));
    EXPECT_FALSE(ViewerMan::ReleaseAudioSession(nullptr));
}

struct VolumeEvents : ViewerMan::IAudioVolumeSink {
    void OnAudioVolume(uint32_t volume) override { values.push_back(volume); }
    std::vector<uint32_t> values;
};

TEST_F(FacadeTest, VolumeRaisesOutsideChangesOnce) {
    ViewerMan::IAudioVolume* volume = ViewerMan::CreateAudioVolume();
    EXPECT_FALSE(volume->SetVolume(40));  // not open
    ASSERT_TRUE(volume->Open());
    // 49151 * 100 / 65535 is 74.9996, and the fraction is cut off, not rounded.
    EXPECT_EQ(volume->GetVolume(), 74u);  // 49151 of 65535
    VolumeEvents events;
    volume->Register(&events);
    EXPECT_FALSE(volume->SetVolume(120));
    EXPECT_EQ(volume->GetVolume(), 74u);
    // The object's own change must stay silent: if it were reported, a 30 would stand before the
    // 100 in the list compared below.
    EXPECT_TRUE(volume->SetVolume(30));
    zplat::audio::MoveMixerControl(2, 65535);
    audiotest::PumpUntil([&] { return !events.values.empty(); });
    // Moving the control to the value it already has must not add a second 100.
    zplat::audio::MoveMixerControl(2, 65535);
    zplat::PumpPending();  // the second change is queued already
    EXPECT_EQ(events.values, std::vector<uint32_t>{100});
    volume->Close();
    // A closed volume answers 50, not the 100 it had last.
    EXPECT_EQ(volume->GetVolume(), 50u);
    EXPECT_TRUE(ViewerMan::ReleaseAudioVolume(volume));

    ViewerMan::IAudioVolume* mic = ViewerMan::CreateAudioMixVolume();
    ASSERT_TRUE(mic->Open());
    EXPECT_TRUE(mic->SetVolume(20));
    // 20 percent of 65535 is exactly 13107; index 0 is the control's first channel.
    EXPECT_EQ(zplat::audio::MixerControlValues(4)[0], 13107u);
    EXPECT_TRUE(ViewerMan::ReleaseAudioVolume(mic));
}

struct CaptureEvents : ViewerMan::IAudioCaptureSink {
    void OnCaptureData(const uint8_t*, uint32_t length) override { lengths.push_back(length); }
    std::vector<uint32_t> lengths;
};

TEST_F(FacadeTest, CaptureDeliversGsmToItsSinks) {
    ViewerMan::IAudioCapture* capture = ViewerMan::CreateAudioCapture();
    CaptureEvents events;
    capture->Register(&events);
    EXPECT_FALSE(capture->IsStarted());
    ASSERT_TRUE(capture->Start());
    EXPECT_TRUE(capture->IsStarted());
    Advance(m_clock, 500);
    ASSERT_TRUE(audiotest::PumpUntil([&] { return events.lengths.size() >= 8; }));
    for (uint32_t length : events.lengths)
        EXPECT_EQ(length, 99u);
    capture->Stop();
    EXPECT_FALSE(capture->IsStarted());
    EXPECT_TRUE(ViewerMan::ReleaseAudioCapture(capture));
}

// Stops the capture from inside its first delivery.
struct StopOnFirst : ViewerMan::IAudioCaptureSink {
    // Counts before it stops the capture, so a delivery made in spite of the stop would still show
    // as a second call.
    void OnCaptureData(const uint8_t*, uint32_t) override {
        ++calls;
        capture->Stop();
    }
    // Has to be set before Start, because the delivery calls through it without a check.
    ViewerMan::IAudioCapture* capture = nullptr;
    int calls = 0;
};

TEST_F(FacadeTest, ASinkMayStopTheCaptureFromItsDelivery) {
    StopOnFirst sink;
    sink.capture = ViewerMan::CreateAudioCapture();
    sink.capture->Register(&sink);
    ASSERT_TRUE(sink.capture->Start());
    Advance(m_clock, 500, false);  // several frames queued
    ASSERT_TRUE(audiotest::PumpUntil([&] { return sink.calls > 0; }));
    // Gives the frames queued behind the first their chance to arrive; the count must stay at 1.
    zplat::PumpPending();
    EXPECT_EQ(sink.calls, 1);
    EXPECT_FALSE(sink.capture->IsStarted());
    ViewerMan::ReleaseAudioCapture(sink.capture);
}

struct PlayEvents : ViewerMan::IAudioPlaySink {
    void OnPlayComplete(ViewerMan::IAudioPlay* player) override { players.push_back(player); }
    std::vector<ViewerMan::IAudioPlay*> players;
};

TEST_F(FacadeTest, PlayKeepsOneSoundAndReportsOnlyTheLatestFile) {
    audiotest::TempDir dir;
    std::string a = dir.File("a.wav");
    std::string b = dir.File("b.wav");
    zplat::audio::WriteWavFile(a, 8000, 16, 1, Pcm16(audiotest::Tone(440, 8000, 1.0)));
    zplat::audio::WriteWavFile(b, 8000, 16, 1, Pcm16(audiotest::Tone(880, 8000, 1.0)));
    // Widens byte by byte, which is right only for paths in plain ASCII.
    std::wstring wa(a.begin(), a.end());
    std::wstring wb(b.begin(), b.end());

    ViewerMan::IAudioPlay* player = ViewerMan::CreateAudioPlay();
    PlayEvents events;
    player->Register(&events);
    player->Stop();  // never played: nothing happens
    EXPECT_FALSE(player->Play());
    EXPECT_STREQ(player->GetFile(), L"");
    EXPECT_FALSE(player->PlayFile(L"/no/such/file.wav", 0));
    ASSERT_TRUE(player->PlayFile(wa.c_str(), 0));
    Advance(m_clock, 300);
    // The same file again while it still plays restarts its sound: no completion is reported and
    // the record gets no entry of its own for it.
    ASSERT_TRUE(player->PlayFile(wa.c_str(), 0));
    Advance(m_clock, 300);
    ASSERT_TRUE(player->PlayFile(wb.c_str(), 0));  // stops a
    EXPECT_STREQ(player->GetFile(), wb.c_str());
    // The second file lasts 1000 ms, so 1600 passes its end with time left for the completion to
    // be noticed. The first file was stopped and reports nothing, which leaves one event.
    Advance(m_clock, 1600);
    EXPECT_EQ(events.players, std::vector<ViewerMan::IAudioPlay*>{player});
    ASSERT_TRUE(player->PlayRepeat(1500));
    EXPECT_EQ(player->GetRepeat(), 1500u);
    player->Stop();
    // Runs past the 1500 ms of the repeat, to show that Stop also cancels the completion due at
    // its end.
    Advance(m_clock, 2000);
    EXPECT_EQ(events.players.size(), 1u);
    EXPECT_TRUE(ViewerMan::ReleaseAudioPlay(player));
    // a played 0.6 s as one sound started twice, then b.
    std::vector<zplat::audio::PlayedAudio> played = zplat::audio::TakePlayedAudio();
    // The repeat was stopped before the clock moved, so it leaves no third entry.
    ASSERT_EQ(played.size(), 2u);
    // 0.6 s * 8000 samples * 2 bytes is 9600; the tolerance of 1000 bytes is 62.5 ms of sound.
    EXPECT_NEAR(static_cast<double>(played[0].bytes.size()), 9600, 1000);
}

}  // namespace

// Checks both mappings over one table, where 0 means that the frame type has no stream type on
// that side. No row has both. Adding 16 to a live frame type gives its playback counterpart: 4 is
// live type 2, and 20 is playback type 2. Adding 32 raises the stream type by 16, so 36 is live
// type 18.
TEST(AudioStreamType, LiveAndPlayedBackFrameTypes) {
    const struct {
        uint32_t frameType;
        int live;
        int playback;
    } cases[] = {{1, 1, 0},   {4, 2, 0},   {6, 3, 0},  {33, 17, 0}, {36, 18, 0},
                 {38, 19, 0}, {17, 0, 1},  {20, 0, 2}, {22, 0, 3},  {49, 0, 17},
                 {52, 0, 18}, {54, 0, 19}, {2, 0, 0},  {0, 0, 0},   {16, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ViewerMan::LiveAudioStreamType(c.frameType), c.live) << c.frameType;
        EXPECT_EQ(ViewerMan::PlaybackAudioStreamType(c.frameType), c.playback) << c.frameType;
    }
}
