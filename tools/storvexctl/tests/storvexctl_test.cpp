#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/tests/storetest.h"
#include "tests/ChildProcess.h"
#include "tests/SmallDisk.h"

namespace {

struct RunResult {
    int status;
    std::string out;
};

// Runs storvexctl with the arguments (each single-quoted for the shell); stdout is captured.
RunResult Storvexctl(const std::vector<std::string>& args) {
    std::string command = STORVEXCTL_PATH;
    for (const std::string& arg : args) {
        command += " '" + arg + "'";
    }
    command += " 2>/dev/null";
    RunResult run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        run.out.append(chunk, n);
    }
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Camera 42 recorded into the root from 2024-01-01 12:00:00 on; storvexctl's exit status.
int RecordCamera42(const std::string& root, int minutes) {
    return Storvexctl({"record", "--root", root, "--camera", "42", "--start", "2024-01-01 12:00:00",
                       "--minutes", std::to_string(minutes)})
        .status;
}

TEST(Storvexctl, RecordsThreeMinutesAndFindsThem) {
    storvex_test::TempDir dir;
    std::string root = dir.Path() + "/store";
    RunResult record = Storvexctl({"record", "--root", root, "--camera", "42", "--start",
                                   "2024-01-01 12:00:00", "--minutes", "3", "--audio"});
    ASSERT_EQ(record.status, 0);
    std::string hour = root + "/XBRQ0000002a/20240101/2024010112/";
    EXPECT_EQ(record.out,
              hour + "20240101120000.bin\n" + hour + "20240101120100.bin\n" + hour + "20240101120200.bin\n");
    for (const std::string& file : storvex_test::ListFiles(hour)) {
        storvex_test::ParsedFile f = storvex_test::ParseRecordFile(file);
        ASSERT_TRUE(f.ok) << file;
        EXPECT_EQ(f.closed, 1);
        EXPECT_EQ(f.records.size(), 600u);  // five frames a second, each with its audio packet
        ASSERT_EQ(f.count, 20u);            // a key frame every three seconds
        EXPECT_EQ(f.index[0].second, 1200u);
    }
    EXPECT_EQ(Storvexctl({"search", "--root", root}).out, "camera 0000002a Camera 42\n");
    EXPECT_EQ(Storvexctl({"search", "--root", root, "--camera", "0x2a"}).out, "day 20240101\n");
    EXPECT_EQ(Storvexctl({"search", "--root", root, "--camera", "42", "--day", "20240101"}).out,
              "hour 2024010112 mask 00\nminute 202401011200 mask 00\nminute 202401011201 mask 00\n"
              "minute 202401011202 mask 00\n");
}

// The first value ffprobe prints for the entries of the file's first video stream.
std::string ProbeVideo(const std::string& file, const std::string& entries) {
    FILE* probe = popen(("ffprobe -v quiet -select_streams v:0 -show_entries stream=" + entries +
                         " -of csv=p=0 '" + file + "'")
                            .c_str(),
                        "r");
    if (probe == nullptr) {
        return {};
    }
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, probe) != nullptr;
    pclose(probe);
    return read ? line : "";
}

// Two recorded minutes at five frames a second convert to a file that plays two minutes.
TEST(Storvexctl, ConvertedFilePlaysAtTheRecordedRate) {
    storvex_test::TempDir dir;
    std::string root = dir.Path() + "/store";
    const std::string from = "2024-01-01 12:00:00";
    ASSERT_EQ(
        Storvexctl({"record", "--root", root, "--camera", "7", "--start", from, "--minutes", "2"}).status, 0);
    std::string out = dir.Path() + "/avi";
    RunResult convert = Storvexctl({"convert", "--root", root, "--camera", "7", "--from", from, "--to",
                                    "2024-01-01 12:01:59", "--out", out});
    ASSERT_EQ(convert.status, 0);
    const std::string file = out + "/Camera 7_20240101120000.avi";
    ASSERT_EQ(convert.out, file + "\n");
    EXPECT_NEAR(std::atof(ProbeVideo(file, "duration").c_str()), 120.0, 6.0);
}

// Lines of the text, without their line breaks.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(Storvexctl, PlaysConvertsAndDeletesARecordedMinute) {
    storvex_test::TempDir dir;
    std::string root = dir.Path() + "/store";
    const std::string from = "2024-01-01 12:00:00";
    const std::string to = "2024-01-01 12:00:59";
    ASSERT_EQ(
        Storvexctl({"record", "--root", root, "--camera", "42", "--start", from, "--minutes", "1"}).status,
        0);

    RunResult play =
        Storvexctl({"play", "--root", root, "--camera", "42", "--from", from, "--to", to, "--speed", "32"});
    ASSERT_EQ(play.status, 0);
    std::vector<std::string> frames = Lines(play.out);
    ASSERT_EQ(frames.size(), 296u);  // five a second up to 12:00:59.000
    EXPECT_EQ(frames.front().rfind("2024-01-01 12:00:00.000 type 1 size ", 0), 0u) << frames.front();
    EXPECT_EQ(frames.back().rfind("2024-01-01 12:00:59.000 type 1 size ", 0), 0u) << frames.back();

    // Backwards from the range's end to its start, a minute without record: the key frames up
    // to the end, latest first.
    RunResult back = Storvexctl({"play", "--root", root, "--camera", "42", "--from", "2024-01-01 11:59:00",
                                 "--to", "2024-01-01 12:00:09", "--speed", "-4"});
    ASSERT_EQ(back.status, 0);
    std::vector<std::string> keys;
    for (const std::string& frame : Lines(back.out)) {
        keys.push_back(frame.substr(0, 23));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"2024-01-01 12:00:09.000", "2024-01-01 12:00:06.000",
                                              "2024-01-01 12:00:03.000", "2024-01-01 12:00:00.000"}));

    std::string out = dir.Path() + "/avi";
    RunResult convert =
        Storvexctl({"convert", "--root", root, "--camera", "42", "--from", from, "--to", to, "--out", out});
    ASSERT_EQ(convert.status, 0);
    std::string file = out + "/Camera 42_20240101120000.avi";
    ASSERT_EQ(convert.out, file + "\n");
    EXPECT_EQ(ProbeVideo(file, "codec_name,nb_frames"), "mpeg4,300\n");

    ASSERT_EQ(Storvexctl({"delete", "--root", root, "--camera", "42", "--from", from, "--to", to}).status, 0);
    EXPECT_TRUE(storvex_test::ListFiles(root).empty());
    EXPECT_EQ(Storvexctl({"play", "--root", root, "--camera", "42", "--from", from, "--to", to}).out, "");
}

// Stops the recorder while it writes a minute of the hour folder after at least `closed` closed
// ones: it then holds the root and that open file. Waits for that, and looks again once the
// recorder has stopped (it may have closed the minute in between). False when the recorder ends
// first or two minutes pass.
bool StopMidMinute(zelk_test::Child& recorder, const std::string& hour, size_t closed) {
    auto midMinute = [&] {
        return storvex_test::ClosedFiles(hour).size() >= closed &&
               storvex_test::ListFiles(hour, "_.bin").size() == 1;
    };
    const auto deadline = zelk_test::Clock::now() + std::chrono::minutes(2);
    while (zelk_test::Clock::now() < deadline) {
        if (!midMinute()) {
            if (recorder.Wait(1) >= 0) {
                return false;
            }
            continue;
        }
        if (!recorder.Stop()) {
            return false;
        }
        if (midMinute()) {
            return true;
        }
        recorder.Signal(SIGCONT);
    }
    return false;
}

// Two recorders on one root, each a process of its own: while the first records, the second is
// refused (the root is not usable to it) and touches nothing of the first's; every minute of the
// first is whole. Once the first has ended, the root records again.
TEST(Storvexctl, ASecondRecorderOnTheRootIsRefusedAndTheFirstKeepsEveryMinute) {
    storvex_test::TempDir dir;
    const std::string root = dir.Path() + "/store";
    const std::string hour = root + "/XBRQ00000001/20240101/2024010112/";
    zelk_test::Child first({STORVEXCTL_PATH, "record", "--root", root, "--camera", "1", "--start",
                            "2024-01-01 12:00:00", "--minutes", "3"});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(StopMidMinute(first, hour, 0));

    zelk_test::Child second({STORVEXCTL_PATH, "record", "--root", root, "--camera", "2", "--start",
                             "2024-01-01 13:00:00", "--minutes", "1"});
    EXPECT_EQ(second.Wait(120000), 1);
    EXPECT_NE(second.Err().find("recorder status 20"), std::string::npos) << second.Err();
    EXPECT_FALSE(std::filesystem::exists(root + "/XBRQ00000002"));

    first.Signal(SIGCONT);
    ASSERT_EQ(first.Wait(120000), 0) << first.Err();
    std::vector<std::string> files = storvex_test::ListFiles(hour);
    ASSERT_EQ(files.size(), 3u);
    for (const std::string& file : files) {
        storvex_test::ParsedFile f = storvex_test::ParseRecordFile(file);
        ASSERT_TRUE(f.ok) << file;
        EXPECT_EQ(f.closed, 1) << file;
        EXPECT_EQ(f.records.size(), 300u) << file;  // five frames a second
        ASSERT_EQ(f.count, 20u) << file;            // a key frame every three seconds, from :00
        EXPECT_EQ(f.index[0], std::make_pair(0u, 1200u)) << file;
    }

    EXPECT_EQ(Storvexctl({"record", "--root", root, "--camera", "2", "--start", "2024-01-01 13:00:00",
                          "--minutes", "1"})
                  .status,
              0);
}

// storvexctl as a child process, with what it says on standard error.
struct Ran {
    int status;
    std::string out;
    std::string err;
};

Ran RunStorvexctl(std::vector<std::string> args) {
    args.insert(args.begin(), STORVEXCTL_PATH);
    zelk_test::Child child(args);
    const int status = child.Wait(180000);
    return {status, child.Out(), child.Err()};
}

// Another process deletes the closed minutes of a camera that a recorder is recording: the open
// minute and every folder above it stay, the recorder goes on and closes it whole. A range that
// takes in the minute being recorded leaves it and says so.
TEST(Storvexctl, ADeletionFromAnotherProcessLeavesTheMinuteBeingRecorded) {
    storvex_test::TempDir dir;
    const std::string root = dir.Path() + "/store";
    const std::string camera = root + "/XBRQ00000001/";
    const std::string hour = camera + "20240101/2024010112/";
    zelk_test::Child recorder({STORVEXCTL_PATH, "record", "--root", root, "--camera", "1", "--start",
                               "2024-01-01 12:00:00", "--minutes", "8"});
    ASSERT_TRUE(recorder.Started());
    ASSERT_TRUE(StopMidMinute(recorder, hour, 2));
    const std::string open = storvex_test::ListFiles(hour, "_.bin")[0];
    const std::string minute = std::filesystem::path(open).filename().string().substr(0, 12);
    char closedUpTo[32];
    std::snprintf(closedUpTo, sizeof closedUpTo, "2024-01-01 12:%02d:59",
                  std::stoi(minute.substr(10, 2)) - 1);
    const struct {
        const char* to;  // 2024-01-01 12:00:00 on
        int status;
    } cases[] = {
        {"", 0},  // the closed minutes: all gone
        {"2024-01-01 12:59:59", 1},
    };
    for (const auto& c : cases) {
        const std::string to = c.to[0] != '\0' ? c.to : closedUpTo;
        Ran deleted = RunStorvexctl(
            {"delete", "--root", root, "--camera", "1", "--from", "2024-01-01 12:00:00", "--to", to});
        EXPECT_EQ(deleted.status, c.status) << to << deleted.err;
        EXPECT_EQ(deleted.err.find("deletion error 18") != std::string::npos, c.status != 0) << deleted.err;
        EXPECT_EQ(storvex_test::ListFiles(root), std::vector<std::string>{open}) << to;
        EXPECT_TRUE(std::filesystem::exists(camera + "dvr_xbrq.cfg")) << to;
        EXPECT_TRUE(std::filesystem::exists(camera + "20240101/dvr_xbrq_d.cfg")) << to;
    }

    recorder.Signal(SIGCONT);
    ASSERT_EQ(recorder.Wait(120000), 0) << recorder.Err();
    const std::vector<std::string> closed = storvex_test::ClosedFiles(hour);
    ASSERT_FALSE(closed.empty());
    EXPECT_EQ(std::filesystem::path(closed[0]).filename().string(), minute + "00.bin");
    for (const std::string& file : closed) {
        storvex_test::ParsedFile f = storvex_test::ParseRecordFile(file);
        ASSERT_TRUE(f.ok) << file;
        EXPECT_EQ(f.records.size(), 300u) << file;  // five frames a second
    }
    EXPECT_EQ(std::filesystem::path(closed.back()).filename().string(), "20240101120700.bin");
}

// A minute that cannot be read (here cut inside its header, which root cannot read past either)
// is reported as a read error: the minutes around it still play and convert, and asked alone it is
// no "no record".
TEST(Storvexctl, AMinuteThatCannotBeReadIsReportedAndTheRestPlaysAndConverts) {
    storvex_test::TempDir dir;
    std::string root = dir.Path() + "/store";
    ASSERT_EQ(RecordCamera42(root, 3), 0);
    std::filesystem::resize_file(root + "/XBRQ0000002a/20240101/2024010112/20240101120100.bin", 100);
    const std::string out = dir.Path() + "/avi";
    const struct {
        const char* from;
        const char* to;
        size_t frames;  // played
        bool converts;
    } cases[] = {
        {"2024-01-01 12:00:00", "2024-01-01 12:02:59", 300 + 296, true},
        {"2024-01-01 12:01:00", "2024-01-01 12:01:59", 0, false},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> range = {"--root", root,   "--camera", "42",
                                                "--from", c.from, "--to",     c.to};
        std::vector<std::string> play = {"play", "--speed", "32"};
        play.insert(play.end(), range.begin(), range.end());
        Ran played = RunStorvexctl(play);
        EXPECT_EQ(played.status, 1) << c.from;
        EXPECT_NE(played.err.find("playback error 8\n"), std::string::npos) << played.err;
        EXPECT_EQ(played.err.find("playback error 17"), std::string::npos) << played.err;
        std::vector<std::string> frames = Lines(played.out);
        EXPECT_EQ(frames.size(), c.frames) << c.from;
        for (const std::string& frame : frames) {
            EXPECT_NE(frame.rfind("2024-01-01 12:01:", 0), 0u) << frame;
        }

        std::vector<std::string> convert = {"convert", "--out", out};
        convert.insert(convert.end(), range.begin(), range.end());
        Ran converted = RunStorvexctl(convert);
        EXPECT_EQ(converted.status, 1) << c.from;
        EXPECT_NE(converted.err.find("conversion error 8\n"), std::string::npos) << converted.err;
        EXPECT_EQ(!converted.out.empty(), c.converts) << converted.out;
        if (c.converts) {
            EXPECT_EQ(ProbeVideo(out + "/Camera 42_20240101120000.avi", "codec_name,nb_frames"),
                      "mpeg4,600\n");
        }
    }
}

// A file whose name only looks like a minute's, in an hour folder the range plays ("0a" reads as
// minute 0 and sorts after minute 9): play ends, with the recorded minutes alone.
TEST(Storvexctl, PlayOverAFileThatIsNoMinuteEnds) {
    storvex_test::TempDir dir;
    const std::string root = dir.Path() + "/store";
    ASSERT_EQ(RecordCamera42(root, 2), 0);
    const std::string hour = root + "/XBRQ0000002a/20240101/2024010112/";
    std::filesystem::copy_file(hour + "20240101120100.bin", hour + "20240101120a.bin");
    Ran played = RunStorvexctl({"play", "--root", root, "--camera", "42", "--from", "2024-01-01 12:00:00",
                                "--to", "2024-01-01 12:04:59", "--speed", "32"});
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(Lines(played.out).size(), 600u);  // five frames a second of two minutes
}

// On a disk that only the store fills, recording cycles: the oldest minutes make room, the
// recorder says that every disk is full (status 12), and the run is a success.
TEST(Storvexctl, RecordingThatCyclesOnAFullDiskSucceeds) {
    // Just above the store's 100 MB minimum: a few minutes fill it.
    zelk_test::SmallDisk disk(100 * 1024 + 400);
    if (!disk.Ready()) {
        return;
    }
    const std::string root = disk.Folder() + "/store";
    Ran recorded = RunStorvexctl(
        {"record", "--root", root, "--camera", "42", "--start", "2024-01-01 12:00:00", "--minutes", "8"});
    EXPECT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_NE(recorded.err.find("storvexctl: recorder status 12\n"), std::string::npos) << recorded.err;
    const std::string hour = root + "/XBRQ0000002a/20240101/2024010112/";
    const std::vector<std::string> kept = storvex_test::ListFiles(hour);
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(kept.front(), hour + "20240101120000.bin");  // made room
    EXPECT_EQ(kept.back(), hour + "20240101120700.bin");
    std::string listed;
    for (const std::string& file : kept) {
        listed += file + "\n";
    }
    EXPECT_EQ(recorded.out, listed);
}

// A deletion that removes nothing on a store that cannot be changed says so and fails; one with
// nothing to remove there has nothing to fail.
TEST(Storvexctl, DeletionOnAReadOnlyStoreFails) {
    zelk_test::SmallDisk disk(4096);
    if (!disk.Ready()) {
        return;
    }
    storvex_test::TempDir dir;
    const std::string recorded = dir.Path() + "/store";
    ASSERT_EQ(RecordCamera42(recorded, 1), 0);
    const std::string root = disk.Folder() + "/store";
    std::filesystem::copy(recorded, root, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(disk.MakeReadOnly());
    const struct {
        const char* from;
        const char* to;
        int status;
    } cases[] = {
        {"2024-01-01 12:00:00", "2024-01-01 12:00:59", 1},
        {"2024-01-01 13:00:00", "2024-01-01 13:00:59", 0},
    };
    for (const auto& c : cases) {
        Ran deleted =
            RunStorvexctl({"delete", "--root", root, "--camera", "42", "--from", c.from, "--to", c.to});
        EXPECT_EQ(deleted.status, c.status) << c.from << deleted.err;
        EXPECT_EQ(deleted.err.find("deletion error 18") != std::string::npos, c.status != 0) << deleted.err;
        EXPECT_EQ(storvex_test::ListFiles(root).size(), 1u);
    }
}

TEST(Storvexctl, RefusesBadArguments) {
    storvex_test::TempDir dir;
    std::vector<std::vector<std::string>> cases = {
        {},
        {"play"},
        {"record", "--root", dir.Path(), "--camera", "0", "--start", "2024-01-01 00:00:00", "--minutes", "1"},
        {"record", "--root", dir.Path(), "--camera", "1", "--start", "yesterday", "--minutes", "1"},
        {"record", "--root", dir.Path(), "--camera", "1", "--start", "2024-01-01 00:00:00", "--minutes", "0"},
        {"record", "--root", dir.Path(), "--camera", "1", "--start", "2024-01-01 00:00:00", "--minutes", "1",
         "--codec", "vp9"},
        {"search", "--root", dir.Path() + "/missing"},
        {"search", "--root", dir.Path(), "--day", "20240101"},
        {"play", "--root", dir.Path(), "--camera", "1", "--from", "2024-01-01 00:00:10", "--to",
         "2024-01-01 00:00:00"},
        {"play", "--root", dir.Path(), "--camera", "1", "--from", "2024-01-01 00:00:00", "--to",
         "2024-01-01 00:00:10", "--speed", "0"},
        {"convert", "--root", dir.Path(), "--camera", "1", "--from", "2024-01-01 00:00:00", "--to",
         "2024-01-01 00:00:10"},
        {"delete", "--root", dir.Path(), "--camera", "0", "--from", "2024-01-01 00:00:00", "--to",
         "2024-01-01 00:00:10"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Storvexctl(args).status, 2) << (args.empty() ? "" : args[0]) << " " << args.size();
    }
}

}  // namespace
