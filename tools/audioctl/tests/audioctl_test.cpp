/*
 * Runs the audioctl program as a child process on the silent device and judges it from outside, by
 * exit status, printed lines and dumped WAV. The sound tests write a 440 Hz tone into a temporary
 * folder, pass its path to the program and read the dump back as samples. Those samples are then
 * checked by the power at chosen frequencies or by the loudness of short pieces. Each run is a new
 * process, so no program state carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "media/viewer/audio/tests/AudioTestUtil.h"

namespace {

struct RunResult {
    // The exit code, or -1 when the pipe could not be opened or the program did not exit normally.
    int status;
    std::string out;
};

// Runs audioctl on the silent device with the arguments (each single-quoted for the shell).
RunResult Audioctl(const std::vector<std::string>& args) {
    std::string command = "OPTIVRA_AUDIO=silent " AUDIOCTL_PATH;
    // The quoting keeps spaces intact, but an argument must not itself contain a single quote.
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    // Error output joins the normal output, so tests can look for messages such as "cannot be
    // played" in `out`.
    command += " 2>&1";
    RunResult run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char chunk[4096];
    size_t n;
    // Reads to the end of the output before pclose, so the program never writes into a closed
    // pipe.
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        run.out.append(chunk, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

using Folder = audiotest::TempDir;

std::string ToneWav(const Folder& folder, const std::string& name, double seconds) {
    std::string path = folder.File(name);
    zplat::audio::WriteWavFile(path, 8000, 16, 1, audiotest::Pcm16(audiotest::Tone(440, 8000, seconds)));
    return path;
}

// The 16-bit mono samples of a WAV that audioctl wrote (44-byte header).
std::vector<int16_t> ReadDump(const std::string& path, uint32_t* rate) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    // A missing or short file gives no samples and leaves *rate alone, so callers start it at 0
    // and their rate check fails. The rate is stored low byte first: 40 1F 00 00 is 0x1F40, or
    // 8000.
    if (file.size() < 44)
        return samples;
    *rate = file[24] | (file[25] << 8) | (file[26] << 16) | (static_cast<uint32_t>(file[27]) << 24);
    for (size_t i = 44; i + 1 < file.size(); i += 2)
        samples.push_back(static_cast<int16_t>(file[i] | (file[i + 1] << 8)));
    return samples;
}

// Power of one frequency (Goertzel).
double Power(const std::vector<int16_t>& samples, double hz, uint32_t rate) {
    double k = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (int16_t x : samples) {
        double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The result is not scaled by length, so compare powers only over the same samples.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

int Count(const std::string& text, const std::regex& pattern) {
    return static_cast<int>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

TEST(Audioctl, TalkBackLoopDeliversGsmAndPlaysTheTone) {
    Folder folder;
    std::string tone = ToneWav(folder, "tone.wav", 1.0);
    std::string dump = folder.File("dump.wav");
    RunResult run = Audioctl({"loop", "--seconds", "3", "--capture-from", tone, "--dump", dump});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Count(run.out, std::regex("second \\d+ deliveries=\\d+ bytes=\\d+\n")), 3) << run.out;
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(run.out, summary, std::regex("summary deliveries=(\\d+) frame=(\\d+)")));
    // A GSM frame is 33 bytes for 20 ms, so 99 bytes carry 60 ms and three seconds make 3000 / 60
    // = 50 deliveries.
    EXPECT_NEAR(std::stoi(summary[1]), 50, 4);
    EXPECT_EQ(summary[2], "99");

    uint32_t rate = 0;
    std::vector<int16_t> played = ReadDump(dump, &rate);
    EXPECT_EQ(rate, 8000u);
    ASSERT_GT(played.size(), 8000u);
    double peak = Power(played, 440, rate);
    for (double other : {220.0, 330.0, 550.0, 660.0, 880.0, 1500.0})
        EXPECT_GT(peak, 10 * Power(played, other, rate)) << other;
}

TEST(Audioctl, RepeatedSoundCompletesOnceAfterTheRepeatTime) {
    Folder folder;
    std::string tone = ToneWav(folder, "tone.wav", 2.0);
    std::string dump = folder.File("dump.wav");
    // Without --seconds the program ends at its first completion, so the 2-second tone must be
    // repeated until 5000 ms have passed.
    RunResult run = Audioctl({"play", tone, "--repeat", "5000", "--dump", dump});
    ASSERT_EQ(run.status, 0) << run.out;
    std::smatch complete;
    ASSERT_TRUE(std::regex_search(run.out, complete, std::regex("complete ms=(\\d+)\n"))) << run.out;
    EXPECT_GE(std::stoi(complete[1]), 5000);
    EXPECT_LE(std::stoi(complete[1]), 5600);
    EXPECT_NE(run.out.find("summary completions=1\n"), std::string::npos) << run.out;

    // The tone plays in 20 ms pieces; those with sound add up to about five seconds.
    uint32_t rate = 0;
    std::vector<int16_t> played = ReadDump(dump, &rate);
    ASSERT_EQ(rate, 8000u);
    int loud = 0;
    // 160 samples at 8000 Hz are 20 ms; a shorter rest at the end is ignored.
    for (size_t at = 0; at + 160 <= played.size(); at += 160) {
        int peak = 0;
        for (size_t i = at; i < at + 160; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(played[i])));
        loud += peak > 6000 ? 1 : 0;
    }
    // 250 loud pieces make exactly 5.0 seconds; the margin accepts about 210 to 290.
    EXPECT_NEAR(loud * 0.02, 5.0, 0.8);
}

TEST(Audioctl, MissingFileAndVolumeAndDevices) {
    RunResult missing = Audioctl({"play", "/no/such/alarm.wav"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("cannot be played"), std::string::npos) << missing.out;

    RunResult volume = Audioctl({"volume", "--set", "40"});
    EXPECT_EQ(volume.status, 0) << volume.out;
    EXPECT_EQ(volume.out, "volume 40 range 0..100\n");
    // A number outside the range passes the parser and is refused later, hence 1 and not 2.
    EXPECT_EQ(Audioctl({"volume", "--set", "120"}).status, 1);

    RunResult devices = Audioctl({"devices"});
    EXPECT_EQ(devices.status, 0);
    EXPECT_EQ(devices.out, "playback -1 Primary Sound Driver\ncapture -1 Primary Sound Capture Driver\n");
    EXPECT_EQ(Audioctl({"loop"}).status, 2);
}

}  // namespace
