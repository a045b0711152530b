/*
 * Checks how the wave-out and microphone volumes find their mixer control, convert between its
 * range and percent, and report changes made elsewhere. Each test installs a small mixer layout or
 * makes a mixer step fail, and only then creates the volume, since that is when the volume meets
 * the mixer. Results are read back from the software mixer by control identifier. Changes from
 * outside reach the sinks through the message queue, so tests that expect them have to pump.
 */
#include <gtest/gtest.h>

#include <memory>

#include "media/viewer/audio/MixerVolume.h"
#include "media/viewer/audio/tests/AudioTestUtil.h"

using zplat::audio::MixerControlModel;
using zplat::audio::MixerLayout;
using zplat::audio::MixerLineModel;

namespace {

// Lets a unique_ptr give the volume back through ReleaseAudioVolume instead of deleting it through
// the interface.
struct VolumeDeleter {
    void operator()(IAudioVolume* volume) const { ReleaseAudioVolume(volume); }
};
using VolumePtr = std::unique_ptr<IAudioVolume, VolumeDeleter>;

MixerLineModel Line(DWORD type, DWORD channels, std::vector<MixerControlModel> controls) {
    MixerLineModel line;
    line.componentType = type;
    line.channels = channels;
    line.controls = std::move(controls);
    return line;
}

MixerControlModel Volume(DWORD id, DWORD minimum, DWORD maximum, DWORD value) {
    return {id, MIXERCONTROL_CONTROLTYPE_VOLUME, minimum, maximum, value};
}

// Speakers with a stereo wave-out source whose control is `control`.
MixerLayout SpeakerLayout(MixerControlModel control) {
    MixerLayout layout;
    // The speakers line has no control of its own, which leaves the one on its wave-out source as
    // the only one to find.
    MixerLineModel speakers = Line(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, {});
    speakers.sources.push_back(Line(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 2, {control}));
    layout.destinations.push_back(speakers);
    return layout;
}

struct Heard : IVolumeSink {
    void OnVolume(uint32_t percent) override { values.push_back(percent); }
    std::vector<uint32_t> values;
};

class MixerVolumeTest : public ::testing::Test {
protected:
    // Runs after the test body, whose volumes are released by then, and keeps the layout from
    // reaching the next test.
    void TearDown() override {
        zplat::audio::FailStep("");
        zplat::audio::SetSoftwareMixer(zplat::audio::DefaultMixerLayout());
    }
};

TEST_F(MixerVolumeTest, PercentConversionsAndWrites) {
    zplat::audio::SetSoftwareMixer(SpeakerLayout(Volume(7, 0, 65535, 32768)));
    VolumePtr volume(CreateWaveOutVolume());
    EXPECT_EQ(volume->GetVolume(), 50u);
    EXPECT_TRUE(volume->SetVolume(50));  // the stored value: the mixer is not touched
    EXPECT_EQ(zplat::audio::MixerSetCalls(), 0);
    EXPECT_FALSE(volume->SetVolume(101));
    EXPECT_TRUE(volume->SetVolume(40));
    // 65535 * 40 / 100 is 26214, written to both channels. Half of 65535 is 32767.5, which is cut
    // to 32767 below.
    EXPECT_EQ(zplat::audio::MixerControlValues(7), (std::vector<DWORD>{26214, 26214}));
    EXPECT_TRUE(volume->SetVolume(50));
    EXPECT_EQ(zplat::audio::MixerControlValues(7), (std::vector<DWORD>{32767, 32767}));
    // Cutting 32767 * 100 / 65535 would give 49, so the percentage that was set has to survive its
    // own write.
    EXPECT_EQ(volume->GetVolume(), 50u);

    // Minimum and maximum are equal, so there is no range to divide by; the volume then reads as
    // 25.
    zplat::audio::SetSoftwareMixer(SpeakerLayout(Volume(7, 300, 300, 300)));
    VolumePtr flat(CreateWaveOutVolume());
    EXPECT_EQ(flat->GetVolume(), 25u);
}

TEST_F(MixerVolumeTest, AnOutsideChangeReachesEverySink) {
    // With a range of 0 to 100 the control's value and its percentage are the same number.
    zplat::audio::SetSoftwareMixer(SpeakerLayout(Volume(7, 0, 100, 30)));
    VolumePtr volume(CreateWaveOutVolume());
    Heard first, second;
    volume->Register(&first);
    volume->Register(&second);
    // A null sink must do no harm when the changes below are reported.
    volume->Register(nullptr);
    ASSERT_TRUE(zplat::audio::MoveMixerControl(7, 80));
    ASSERT_TRUE(audiotest::PumpUntil([&] { return !first.values.empty() && !second.values.empty(); }));
    EXPECT_EQ(first.values, std::vector<uint32_t>{80});
    EXPECT_EQ(second.values, std::vector<uint32_t>{80});
    EXPECT_EQ(volume->GetVolume(), 80u);
    volume->Unregister(&second);
    zplat::audio::MoveMixerControl(7, 10);
    ASSERT_TRUE(audiotest::PumpUntil([&] { return first.values.size() == 2; }));
    EXPECT_EQ(second.values.size(), 1u);
}

TEST_F(MixerVolumeTest, WithoutAMixerTheVolumeIsFixed) {
    zplat::audio::SetSoftwareMixer(MixerLayout{});
    VolumePtr volume(CreateWaveOutVolume());
    EXPECT_EQ(volume->GetVolume(), 50u);
    EXPECT_FALSE(volume->SetVolume(60));
    // Both start at 1, so a call that left either unwritten would fail the checks.
    uint32_t low = 1, high = 1;
    volume->GetVolumeRange(&low, &high);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 100u);
    EXPECT_FALSE(ReleaseAudioVolume(nullptr));
}

struct MicCase {
    const char* name;
    bool micSource;
    bool destinationControl;
    DWORD expected;  // the control the microphone volume settles on
};

// Adds only the parameter interface: TestWithParam would bring in a second ::testing::Test base
// beside the fixture's.
class MicSearchTest : public MixerVolumeTest, public ::testing::WithParamInterface<MicCase> {};

TEST_P(MicSearchTest, FindsTheRecordingControl) {
    const MicCase& c = GetParam();
    MixerLayout layout;
    MixerLineModel waveIn = Line(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 2, {});
    if (c.destinationControl)
        waveIn.controls.push_back(Volume(12, 0, 100, 20));
    // This source has no control and must be passed over in favour of the next one. The microphone
    // source comes last, so it has to be chosen by its type, not by its place.
    waveIn.sources.push_back(Line(MIXERLINE_COMPONENTTYPE_SRC_LINE, 2, {}));
    waveIn.sources.push_back(Line(MIXERLINE_COMPONENTTYPE_SRC_LINE, 2, {Volume(13, 0, 100, 20)}));
    if (c.micSource)
        waveIn.sources.push_back(Line(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, {Volume(11, 0, 100, 20)}));
    layout.destinations.push_back(waveIn);
    zplat::audio::SetSoftwareMixer(layout);

    VolumePtr mic(CreateMicVolume());
    // Every control starts at 20, so this read cannot tell them apart; the write of 70 shows which
    // one was chosen.
    EXPECT_EQ(mic->GetVolume(), 20u);
    ASSERT_TRUE(mic->SetVolume(70));
    EXPECT_EQ(zplat::audio::MixerControlValues(c.expected)[0], 70u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, MicSearchTest,
                         ::testing::Values(MicCase{"microphone source", true, true, 11},
                                           MicCase{"destination control", false, true, 12},
                                           MicCase{"first source with one", false, false, 13}));

TEST_F(MixerVolumeTest, TheMicrophoneVolumeTracesAFailingStep) {
    audiotest::TraceLog trace;
    zplat::audio::FailStep("mixerOpen");
    VolumePtr mic(CreateMicVolume());
    EXPECT_FALSE(mic->SetVolume(10));
    EXPECT_TRUE(trace.Contains(L"WAVEERROR:1 Initialize::mixerOpen"));
    // Replaces the failing step, so the speaker volume now meets an error of its own. The trace
    // must stay without it, while SetVolume still fails.
    zplat::audio::FailStep("mixerGetID");
    VolumePtr speaker(CreateWaveOutVolume());  // the speaker volume traces nothing
    EXPECT_FALSE(trace.Contains(L"mixerGetID"));
    EXPECT_FALSE(speaker->SetVolume(10));
}

}  // namespace
