/*
 * Tests the sound file player on the virtual clock: completion, repeating, restarting, stopping
 * and files that cannot be played. The fixture writes a tone of two seconds, and the tests move to
 * fixed times after the start and look at the sink, the player's answers and the record of played
 * audio. The player notices the end of a sound by a timer of 500 ms, so completion is checked some
 * time after the end, not at it. Pumping is what lets that timer run.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "media/viewer/audio/IZelkPlaySoundFile.h"
#include "media/viewer/audio/tests/AudioTestUtil.h"
#include "platform/winmsg.h"

using audiotest::Advance;

namespace {

struct Completions : IPlaySoundSink {
    void OnPlaySoundComplete(const std::wstring& file) override { files.push_back(file); }
    std::vector<std::wstring> files;
};

// The player is ended through its own Release, so the unique_ptr must not delete it.
struct SoundFileDeleter {
    void operator()(IZelkPlaySoundFile* player) const { player->Release(); }
};

// Copies byte by byte, which is right only for ASCII text.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

class PlaySoundFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = m_dir.File("tone.wav");
        zplat::audio::WriteWavFile(path, 8000, 16, 1, audiotest::Pcm16(audiotest::Tone(440, 8000, 2.0)));
        m_tone = Wide(path);
        zplat::audio::KeepPlayedAudio(true);
        zplat::audio::TakePlayedAudio();
    }
    void TearDown() override {
        // Releases the player while the sink, the clock and the folder still exist.
        m_player.reset();
        zplat::audio::KeepPlayedAudio(false);
    }
    // Advances to `ms` after the start, pumping.
    void RunTo(uint64_t ms) {
        // `ms` counts from the start of the test and must not lie before the last call's: the
        // unsigned difference would wrap to a huge advance.
        Advance(m_clock, ms - m_now);
        m_now = ms;
    }

    zplat::VirtualClock m_clock{1000};
    uint64_t m_now = 0;
    audiotest::TempDir m_dir;
    std::wstring m_tone;
    Completions m_sink;
    // Declared last, so it is made after the clock and the sink and destroyed before them.
    std::unique_ptr<IZelkPlaySoundFile, SoundFileDeleter> m_player{CreatePlaySoundFile()};
};

TEST_F(PlaySoundFileTest, PlayedOnceItCompletesAfterItsEndAndStaysLoaded) {
    SoundId sound = m_player->PlayFile(m_tone, 0, &m_sink);
    ASSERT_NE(sound, 0u);
    EXPECT_EQ(m_player->GetDuration(sound), 2000u);
    EXPECT_EQ(m_player->FindFile(m_tone), sound);
    RunTo(1990);
    EXPECT_TRUE(m_sink.files.empty());
    EXPECT_EQ(m_player->IsFinished(sound), 0);
    RunTo(2500);
    EXPECT_EQ(m_sink.files, std::vector<std::wstring>{m_tone});
    EXPECT_EQ(m_player->GetFile(sound), m_tone);
    EXPECT_EQ(m_player->IsFinished(sound), 1);
    RunTo(4000);
    EXPECT_EQ(m_sink.files.size(), 1u);
}

TEST_F(PlaySoundFileTest, ItPollsOnlyWhileASoundIsLoaded) {
    // -1 means that no timer is pending: a player without sounds costs no wake-ups.
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
    m_player->Stop(m_player->PlayFile(m_tone, 0, &m_sink));
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
    m_player->PlayFile(m_tone, 1000, nullptr);
    EXPECT_EQ(zplat::NextTimerDelayMs(), 500);
    m_player->StopAll();
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
}

TEST_F(PlaySoundFileTest, RepeatedItLoopsForTheRepeatTimeThenCompletesOnce) {
    SoundId sound = m_player->PlayFile(m_tone, 5000, &m_sink);
    ASSERT_NE(sound, 0u);
    EXPECT_EQ(m_player->GetRepeat(sound), 5000u);
    RunTo(5000);
    EXPECT_TRUE(m_sink.files.empty());
    // The repeat time ends at 5000, in the middle of the third pass; 600 ms more covers one timer
    // period.
    RunTo(5600);
    EXPECT_EQ(m_sink.files.size(), 1u);
    RunTo(8000);
    EXPECT_EQ(m_sink.files.size(), 1u);
    m_player->Stop(sound);
    EXPECT_EQ(m_player->GetFile(sound), L"");
    // Started at 0, 2 and 4 seconds: three outputs, about five seconds of tone.
    std::vector<zplat::audio::PlayedAudio> played = zplat::audio::TakePlayedAudio();
    EXPECT_EQ(played.size(), 3u);
}

TEST_F(PlaySoundFileTest, TheSameNameWhilePlayingRestartsTheSameSound) {
    SoundId sound = m_player->PlayFile(m_tone, 0, &m_sink);
    RunTo(1000);
    EXPECT_EQ(m_player->PlayFile(m_tone, 0, &m_sink), sound);
    // The first start would have ended at 2000, the restart at 1000 moves the end to 3000. Nothing
    // may be reported at 2600.
    RunTo(2600);
    EXPECT_TRUE(m_sink.files.empty());
    RunTo(3500);
    EXPECT_EQ(m_sink.files.size(), 1u);
    EXPECT_EQ(m_player->Replay(sound), 1);
    // The replay starts at 3500 and ends at 5500, so a second completion would have come by now.
    RunTo(6000);
    EXPECT_EQ(m_sink.files.size(), 1u);  // the completion was not re-armed by a replay
}

TEST_F(PlaySoundFileTest, WithoutASinkItPlaysSilently) {
    SoundId sound = m_player->PlayFile(m_tone, 0, nullptr);
    ASSERT_NE(sound, 0u);
    RunTo(3000);
    EXPECT_EQ(m_player->IsFinished(sound), 1);
    EXPECT_TRUE(m_sink.files.empty());
}

TEST_F(PlaySoundFileTest, FilesThatCannotPlayAndUnknownIdentifiers) {
    std::string text = m_dir.File("notes.wav");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is played.
    std::ofstream(text) << "not a sound";
    std::wstring longName = m_tone;
    // The added folder and the `..` after it cancel out as text, but make the name 264 characters
    // longer.
    longName.insert(longName.rfind(L'/'), L"/" + std::wstring(260, L'a') + L"/..");
    const std::wstring bad[] = {Wide(m_dir.File("missing.wav")), Wide(text), longName, L""};
    for (const std::wstring& file : bad)
        EXPECT_EQ(m_player->PlayFile(file, 0, &m_sink), 0u) << file.size();
    const SoundId unknown = 12345;
    EXPECT_EQ(m_player->GetRepeat(unknown), 0u);
    EXPECT_EQ(m_player->GetDuration(unknown), 0u);
    EXPECT_EQ(m_player->GetFile(unknown), L"");
    EXPECT_EQ(m_player->Replay(unknown), 0);
    EXPECT_EQ(m_player->IsFinished(unknown), 0);
    EXPECT_EQ(m_player->FindFile(L"nothing"), 0u);
    m_player->Stop(unknown);
}

// Uses a player of its own, because Release is called here directly and the fixture's would be
// released again in TearDown. Time then runs past the tone's end at 2000 to show that the sink is
// no longer called.
TEST_F(PlaySoundFileTest, ReleaseStopsAndDeletes) {
    IZelkPlaySoundFile* player = CreatePlaySoundFile();
    ASSERT_NE(player->PlayFile(m_tone, 0, &m_sink), 0u);
    RunTo(500);
    EXPECT_EQ(player->Release(), 0);
    RunTo(3000);
    EXPECT_TRUE(m_sink.files.empty());
    // The half second played before the release still counts as one output.
    ASSERT_EQ(zplat::audio::TakePlayedAudio().size(), 1u);
}

}  // namespace
