// optivra-shot's download, record search and AVI conversion dialogs driven as the operator drives
// them, against the simulated server and recordings made by storvexctl, as separate processes.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "storage/diskmanager.h"
#include "tests/OptivraShotFixture.h"
#include "tests/SmallDisk.h"
#include "tools/simserver/SimServer.h"

namespace {

using namespace zelk_test;

// Recordings are named by UTC days on every side.
class OptivraShotRecords : public OptivraShot {
protected:
    void SetUp() override {
        OptivraShot::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
        OptivraShot::TearDown();
    }
};

// A minute of video, about 60 seconds of pictures, each of which decodes to a whole picture of
// that size.
void ExpectAMinuteOfPictures(const std::string& path, int width, int height, const char* decoder = "mpeg4") {
    ProbedVideo video;
    std::string error;
    ASSERT_TRUE(ProbeVideo(path, video, error)) << error;
    ASSERT_GT(video.fps, 0.0);
    const double seconds = video.frames / video.fps;
    EXPECT_GE(seconds, 55.0) << video.frames << " frames at " << video.fps;
    EXPECT_LE(seconds, 61.0) << video.frames << " frames at " << video.fps;
    EXPECT_EQ(DecodedPictures(path, width, height, decoder), video.frames);
}

// Seconds of sound the file's first audio stream holds as ffprobe reads it; -1 when unread.
double SoundSeconds(const std::string& path) {
    Child probe({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration",
                 "-of", "csv=p=0", path});
    double seconds = -1;
    if (!probe.Started() || probe.Wait(30000) != 0 || sscanf(probe.Out().c_str(), "%lf", &seconds) != 1)
        return -1;
    return seconds;
}

// ffmpeg's warnings of timestamps that do not increase while it reads the whole file: a stated
// rate other than the frames' own gives one about every second.
int TimestampWarnings(const std::string& path, const char* decoder) {
    Child read({"ffmpeg", "-v", "warning", "-c:v", decoder, "-i", path, "-f", "null", "-"});
    if (!read.Started() || read.Wait(60000) != 0)
        return -1;
    int warnings = 0;
    for (size_t at = read.Err().find("non monotonically"); at != std::string::npos;
         at = read.Err().find("non monotonically", at + 1))
        ++warnings;
    return warnings;
}

// An AVI of a minute of the simulated server's 25 frames a second: it states that rate and holds
// every picture, each of which decodes; its sound, when it has any, lasts as long; ffmpeg reads it
// without a timestamp out of order.
void ExpectAMinuteAtTheCamerasRate(const std::string& path, const char* decoder, bool sound) {
    ExpectAMinuteOfPictures(path, 352, 288, decoder);
    ProbedVideo video;
    std::string error;
    ASSERT_TRUE(ProbeVideo(path, video, error)) << error;
    EXPECT_EQ(video.fps, 25.0);
    // None skipped to keep the pace.
    EXPECT_GE(video.frames, 59 * 25);
    if (sound) {
        EXPECT_NEAR(SoundSeconds(path), video.frames / video.fps, 0.01 * video.frames / video.fps);
    }
    EXPECT_EQ(TimestampWarnings(path, decoder), 0);
}

// The remote tree's Download opens the one-camera dialog; one minute from the first recorded one
// downloads as AVI, of the MPEG-4 camera with sound (as its records too) and of the H.264 camera at
// once; the AVI dialog then converts the MPEG-4 camera's downloaded minute.
TEST_F(OptivraShotRecords, AMinuteDownloadedAsAVIThroughTheDownloadDialog) {
    const time_t started = time(nullptr);
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const fs::path records = root_ / "records";
    StoreRecordPath(records);
    // Camera 1 (the tree's first) sends MPEG-4 with sound, camera 4 (its last) H.264.
    const struct {
        const char* k;
        const char* name;
        const char* formats;
        const char* decoder;
        bool sound;
    } cameras[] = {{"0", "Camera 1-", "both", "mpeg4", true}, {"3", "Camera 4-", "avi", "h264", false}};
    std::vector<std::string> steps = {"mode", "2"};
    for (const auto& c : cameras)
        steps.insert(steps.end(), {"download-dialog", c.k, "1", c.formats});
    for (const auto& c : cameras)
        steps.insert(steps.end(), {"wait-download", c.k});
    const fs::path converted = root_ / "converted";
    steps.insert(steps.end(), {"avi-convert", records.string(), converted.string(),
                               std::to_string(SimServer::CSimServer::CameraId(1)), "quit"});
    // Downloads run at the speed code of the settings, 4 by default: a minute takes 15 s.
    Child shot(LoggedInShot(port, steps, {"--timeout", "150"}));
    ASSERT_TRUE(shot.Started());
    ASSERT_TRUE(shot.ReadUntil([&] { return shot.Out().find("step 3 download-dialog") != std::string::npos; },
                               150000))
        << shot.Out() << shot.Err();
    const auto downloadStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        shot.ReadUntil([&] { return shot.Out().find("step 6 wait-download") != std::string::npos; }, 150000))
        << shot.Out() << shot.Err();
    EXPECT_LT(std::chrono::steady_clock::now() - downloadStart, std::chrono::seconds(25));
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    const std::string& out = shot.Out();
    // The files in the folder once both downloads have ended: records of camera 1 only.
    const size_t listed = out.rfind("download camera=");
    const std::string files =
        Field(out.substr(listed == std::string::npos ? out.size() : listed), "files", "\n");
    EXPECT_FALSE(FilesEndingIn(files, ".bin").empty()) << out;
    char store[16];
    snprintf(store, sizeof store, "XBRQ%08x", SimServer::CSimServer::CameraId(1));
    for (const std::string& bin : FilesEndingIn(files, ".bin"))
        EXPECT_NE(bin.find(store), std::string::npos) << bin;
    const std::vector<std::string> avis = FilesEndingIn(files, ".avi");
    ASSERT_EQ(avis.size(), 2u) << out;
    for (const auto& c : cameras) {
        SCOPED_TRACE(c.name);
        // The recording begins at midnight of the day before the server started (the test may have
        // crossed a midnight meanwhile).
        const std::string step = std::string("download-dialog ok from ");
        const size_t at = out.find(step, out.find(std::string("download camera=") + c.k));
        const std::string range = at == std::string::npos
                                      ? ""
                                      : out.substr(at + step.size(), out.find('\n', at) - at - step.size());
        bool named = false;
        for (const std::string& day : {LocalDay(started - 86400), LocalDay(time(nullptr) - 86400)})
            named = named || range == day + "000000 to " + day + "000059";
        EXPECT_TRUE(named) << out;
        EXPECT_NE(out.find(std::string("download camera=") + c.k + " dialog-state=Normal\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(std::string("download camera=") + c.k + " finished=1 state=Download finished\n"),
                  std::string::npos)
            << out;
        const std::string* avi = nullptr;
        for (const std::string& path : avis)
            if (fs::path(path).filename().string().rfind(c.name, 0) == 0)
                avi = &path;
        ASSERT_NE(avi, nullptr) << out;
        EXPECT_EQ(avi->rfind(records.string(), 0), 0u) << out;
        ExpectAMinuteAtTheCamerasRate(*avi, c.decoder, c.sound);
    }
    EXPECT_NE(out.find("step 7 avi-convert ok"), std::string::npos) << out;
    const std::vector<std::string> conversions =
        FilesEndingIn(Field(out, "avi finished=1 files", "\n"), ".avi");
    ASSERT_EQ(conversions.size(), 1u) << out;
    EXPECT_EQ(conversions[0].rfind(converted.string(), 0), 0u) << out;
    ExpectAMinuteAtTheCamerasRate(conversions[0], "mpeg4", true);
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// A camera whose video comes bare cannot be written as AVI: the download says so and does not
// finish, and no file is left behind.
TEST_F(OptivraShotRecords, ADownloadAsAVIOfABareCameraSaysWhyAndDoesNotFinish) {
    std::vector<std::string> args = kServerArgs;
    args.insert(args.end(), {"--bare-camera", "1"});
    Child server(args);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const fs::path records = root_ / "records";
    StoreRecordPath(records);
    // Camera 1 leads the first group, so the tree lists it first.
    Child shot(LoggedInShot(port,
                            {"mode", "2", "download-dialog", "0", "1", "avi", "wait-download", "0", "quit"},
                            {"--timeout", "150"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(240000), 1) << shot.Out() << shot.Err();
    const std::string& out = shot.Out();
    EXPECT_EQ(Field(out, "finished"), "0") << out;
    EXPECT_NE(out.find("state=No AVI written: the video comes without a media data header"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("step 4 wait-download fail"), std::string::npos) << out;
    EXPECT_TRUE(FilesEndingIn(Field(out, "files", "\n"), ".avi").empty()) << out;
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// Quitting, or SIGTERM, while a download runs ends the tool cleanly: the download's watch outlives
// the program's managers.
TEST_F(OptivraShotRecords, QuitOrSigtermDuringADownloadEndsCleanly) {
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    StoreRecordPath(root_ / "records");
    for (const bool signal : {false, true}) {
        // A minute takes 15 s to download, so it still runs when the program ends.
        std::vector<std::string> steps = {"mode", "2", "download-dialog", "2", "1", "bin"};
        if (signal)
            steps.insert(steps.end(), {"idle", "60"});
        else
            steps.push_back("quit");
        Child shot(LoggedInShot(port, steps, {"--timeout", "60"}));
        ASSERT_TRUE(shot.Started());
        const std::string asked = signal ? "idle begin" : "quit ok";
        ASSERT_TRUE(shot.ReadUntil([&] { return shot.Out().find(asked) != std::string::npos; }, 120000))
            << shot.Out() << shot.Err();
        if (signal)
            shot.Signal(SIGTERM);
        EXPECT_EQ(shot.Wait(20000), 0) << (signal ? "SIGTERM\n" : "quit\n") << shot.Out() << shot.Err();
    }
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// The store's minute files under `records` (camera folder, day, hour, file) last written after
// `since`, counted per camera folder.
std::map<std::string, int> MinutesWrittenSince(const fs::path& records, fs::file_time_type since) {
    std::map<std::string, int> written;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(records, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path relative = fs::relative(it->path(), records, ec);
        if (std::distance(relative.begin(), relative.end()) == 4 && it->is_regular_file(ec) &&
            it->last_write_time(ec) > since)
            ++written[relative.begin()->string()];
    }
    return written;
}

// The live cameras with Record on, as the operator opens them: the login, 4 windows, a camera in each.
std::vector<std::string> RecordingLive(int cameras) {
    std::vector<std::string> steps = {"layout", "4"};
    for (int k = 0; k < cameras; ++k)
        steps.insert(steps.end(), {"open", "camera#" + std::to_string(k), std::to_string(k)});
    steps.insert(steps.end(), {"bar", "record"});
    return steps;
}

// The lines of the event log as the last event-log step printed them.
std::vector<std::string> LastEventLog(const std::string& out) {
    const size_t end = out.rfind("\nrecord setting=");
    std::vector<std::string> lines;
    std::istringstream text(out.substr(0, end == std::string::npos ? 0 : end + 1));
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("step ", 0) == 0 || line.rfind("record setting=", 0) == 0)
            lines.clear();
        else if (line.rfind("log ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

int LinesHolding(const std::vector<std::string>& lines, const std::string& text) {
    return int(std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

// The bytes the store's files take below `records`.
uint64_t StoreBytes(const fs::path& records) {
    uint64_t bytes = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(records, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec))
            bytes += it->file_size(ec);
    }
    return bytes;
}

uint64_t FreeBytes(const std::string& folder) {
    struct statvfs volume {};
    return statvfs(folder.c_str(), &volume) == 0 ? uint64_t(volume.f_bavail) * volume.f_frsize : 0;
}

// Another program's file, written until the disk has `left` bytes free.
void FillUntil(const fs::path& file, const std::string& folder, uint64_t left) {
    std::ofstream out(file, std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int blocks = 0; blocks < 4096 && FreeBytes(folder) >= left + block.size() && out; ++blocks)
        out.write(block.data(), std::streamsize(block.size())) << std::flush;
}

// 9 cameras of about 0.55 Mbit/s at 6 pictures a second (4 MB a minute each; they state 700 kbit/s,
// which the store reserves for their minutes) record in a cycle on a disk of their own. Once the
// store holds some of their minutes, another program's file leaves it less free space than the
// 100 MB it keeps before it takes a minute, more than the open minutes still need, and nothing it
// could delete makes that up: for 2 minutes, then the file goes. Record stays on throughout; the
// event log says once that recording waits because the disk is full with other files, and once
// that it goes on; every camera records a new minute within 3 minutes by itself.
TEST_F(OptivraShotRecords, RecordingWaitsForRoomAndGoesOnByItselfWithRecordOn) {
    constexpr int kCameras = 9;
    SmallDisk disk(240 * 1024, 400);
    if (!disk.Ready())
        return;
    std::vector<std::string> args = kServerArgs;
    args.insert(args.end(), {"--cameras", std::to_string(kCameras), "--fps", "6", "--kbps", "700"});
    Child server(args);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const fs::path records = fs::path(disk.Folder()) / "records";
    StoreRecordPath(records, 2);
    std::vector<std::string> steps = {"layout", "9"};
    for (int k = 0; k < kCameras; ++k)
        steps.insert(steps.end(), {"open", "camera#" + std::to_string(k), std::to_string(k)});
    steps.insert(steps.end(), {"bar", "record", "wait-log", "Recording waits:", "240", "wait-log",
                               "Recording goes on:", "240", "event-log", "quit"});
    Child shot(LoggedInShot(port, steps, {"--timeout", "60"}));
    ASSERT_TRUE(shot.Started());
    ASSERT_TRUE(shot.ReadUntil(
        [&] { return MinutesWrittenSince(records, fs::file_time_type::min()).size() == size_t(kCameras); },
        120000))
        << shot.Out() << shot.Err();
    // The cameras' pace, measured while the store holds its first 30 MB.
    const auto begun = std::chrono::steady_clock::now();
    const uint64_t first = StoreBytes(records);
    ASSERT_TRUE(shot.ReadUntil([&] { return StoreBytes(records) >= first + (30u << 20); }, 120000))
        << shot.Out() << shot.Err();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    const uint64_t minuteOfAll = uint64_t(double(StoreBytes(records) - first) * 60.0 / seconds);
    ASSERT_GE(minuteOfAll, uint64_t(kCameras) * (3u << 20)) << "minutes of a real size";
    // What stays free holds the open minutes to their end with room to spare, short of the store's
    // floor.
    constexpr uint64_t kFloor = uint64_t(Storvex::kFullBelowMB) << 20;
    const uint64_t left = std::clamp<uint64_t>(minuteOfAll * 3 / 2, kFloor * 4 / 5, kFloor * 24 / 25);
    ASSERT_GT(left, minuteOfAll * 6 / 5) << minuteOfAll;
    const fs::path other = fs::path(disk.Folder()) / "other.bin";
    FillUntil(other, disk.Folder(), left);
    const auto filled = std::chrono::steady_clock::now();
    ASSERT_TRUE(shot.ReadUntil([&] { return shot.Out().find("wait-log ok") != std::string::npos; }, 150000))
        << shot.Out() << shot.Err();
    ASSERT_TRUE(shot.ReadUntil(
        [&] { return std::chrono::steady_clock::now() - filled >= std::chrono::minutes(2); }, 150000));
    fs::remove(other);
    const auto freed = fs::file_time_type::clock::now();
    const auto everyCameraRecords = [&] {
        return MinutesWrittenSince(records, freed).size() == size_t(kCameras);
    };
    ASSERT_TRUE(shot.ReadUntil(everyCameraRecords, 180000))
        << MinutesWrittenSince(records, freed).size() << " camera(s) recorded\n"
        << shot.Out() << shot.Err();
    EXPECT_EQ(shot.Wait(90000), 0) << shot.Out() << shot.Err();
    const std::string& out = shot.Out();
    const std::vector<std::string> log = LastEventLog(out);
    EXPECT_EQ(LinesHolding(log, "Recording waits:"), 1) << out;
    EXPECT_EQ(LinesHolding(log, "Recording waits: the disk is full with other files"), 1) << out;
    EXPECT_EQ(LinesHolding(log, "Recording goes on:"), 1) << out;
    EXPECT_EQ(out.find("Recording stopped"), std::string::npos) << out;
    EXPECT_NE(out.find("record setting=1 pressed=1 tip=Stop recording\n"), std::string::npos) << out;
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// Two recorded minutes: the AVI dialog converts the first one; the record search lists both,
// deletes the first after asking, and storvexctl no longer finds it.
TEST_F(OptivraShotRecords, TheAVIDialogConvertsAMinuteAndTheRecordSearchDeletesOne) {
    const fs::path folder = root_ / "local";
    const fs::path avi = root_ / "avi";
    fs::create_directories(avi);
    Child record({ZELK_STORVEXCTL_PATH, "record", "--root", folder.string(), "--camera", "7", "--start",
                  "2026-03-11 09:05:00", "--minutes", "2"});
    ASSERT_EQ(record.Wait(120000), 0) << record.Out() << record.Err();
    Child shot({ZELK_OPTIVRA_SHOT_PATH, "--config", (root_ / "config").string(), "--timeout", "60",
                "avi-convert", folder.string(), avi.string(), "7", "record-search", folder.string(),
                "delete-minute", "quit"});
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(180000), 0) << shot.Out() << shot.Err();
    const std::string& out = shot.Out();
    EXPECT_NE(out.find("step 1 avi-convert ok from 20260311090500 to 20260311090559"), std::string::npos)
        << out;
    EXPECT_NE(out.find("avi finished=1 "), std::string::npos) << out;
    const std::vector<std::string> avis = FilesEndingIn(Field(out, "files", "\n"), ".avi");
    ASSERT_EQ(avis.size(), 1u) << out;
    EXPECT_EQ(avis[0].rfind(avi.string(), 0), 0u) << out;
    // storvexctl records 176x144 pictures at five a second.
    ExpectAMinuteOfPictures(avis[0], 176, 144);

    EXPECT_NE(out.find("search camera=7 day=20260311 hour=9 minutes=5,6\n"), std::string::npos) << out;
    EXPECT_NE(out.find("deleted minute=5 asked=1\n"), std::string::npos) << out;
    Child search(
        {ZELK_STORVEXCTL_PATH, "search", "--root", folder.string(), "--camera", "7", "--day", "20260311"});
    ASSERT_EQ(search.Wait(60000), 0) << search.Err();
    EXPECT_EQ(search.Out().find("minute 202603110905 "), std::string::npos) << search.Out();
    EXPECT_NE(search.Out().find("minute 202603110906 "), std::string::npos) << search.Out();
}

// On a store that cannot be changed the record search's deletion removes nothing: the dialog ends
// with the operator told why, and the step fails with it.
TEST_F(OptivraShotRecords, TheRecordSearchTellsWhyADeletionOnAReadOnlyStoreFailed) {
    SmallDisk disk(4096);
    if (!disk.Ready())
        return;
    const fs::path recorded = root_ / "local";
    Child record({ZELK_STORVEXCTL_PATH, "record", "--root", recorded.string(), "--camera", "7", "--start",
                  "2026-03-11 09:05:00", "--minutes", "1"});
    ASSERT_EQ(record.Wait(120000), 0) << record.Out() << record.Err();
    const fs::path folder = fs::path(disk.Folder()) / "local";
    fs::copy(recorded, folder, fs::copy_options::recursive);
    ASSERT_TRUE(disk.MakeReadOnly());
    Child shot({ZELK_OPTIVRA_SHOT_PATH, "--config", (root_ / "config").string(), "--timeout", "30",
                "record-search", folder.string(), "delete-minute", "quit"});
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(120000), 1) << shot.Out() << shot.Err();
    EXPECT_NE(
        shot.Out().find("step 1 record-search fail the program said: The recordings could not be deleted."),
        std::string::npos)
        << shot.Out();
    Child search(
        {ZELK_STORVEXCTL_PATH, "search", "--root", folder.string(), "--camera", "7", "--day", "20260311"});
    ASSERT_EQ(search.Wait(60000), 0) << search.Err();
    EXPECT_NE(search.Out().find("minute 202603110905 "), std::string::npos) << search.Out();
}

// Record is the operator's: leaving live view and closing every live camera leave it on. Recording
// waits meanwhile, with one line in the event log and Record's tip saying so, and goes on with one
// line as the cameras open again: live view's return after a minute of remote playback opens every
// camera that was live, the one being downloaded once its download ends; a preset layout reopens
// them after close-all.
TEST_F(OptivraShotRecords, RecordStaysOnAndTheLiveCamerasRecordAgainAfterPlaybackOrCloseAll) {
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const fs::path records = root_ / "records";
    StoreRecordPath(records);
    std::vector<std::string> steps = RecordingLive(2);
    // Five minutes downloaded at four times their pace outlast the minute in remote playback.
    steps.insert(steps.end(), {"wait-recording", "2", "30", "mode", "2", "download-dialog", "0", "5", "avi",
                               "idle", "50", "mode", "1", "wait-recording", "1", "30"});
    // Its end is told while the other camera records beside its files.
    steps.insert(steps.end(), {"wait-download", "0", "wait-recording", "2", "60"});
    steps.insert(steps.end(),
                 {"start-layout", "1", "bar", "close-all", "wait-log", "Recording waits", "30", "event-log",
                  "bar", "preset-1", "wait-recording", "2", "30", "event-log", "quit"});
    Child shot(LoggedInShot(port, steps, {"--timeout", "60"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(240000), 0) << shot.Out() << shot.Err();
    const std::string& out = shot.Out();
    // Back in live view the camera being downloaded waited for its download's end.
    EXPECT_NE(out.find("wait-recording ok 1 of 1 shown camera(s) recording"), std::string::npos) << out;
    EXPECT_NE(out.find("download camera=0 finished=1 state=Download finished\n"), std::string::npos) << out;
    EXPECT_NE(out.find("record setting=1 pressed=1 tip=Stop recording (it waits: no live camera is open)\n"),
              std::string::npos)
        << out;
    const std::vector<std::string> log = LastEventLog(out);
    EXPECT_EQ(LinesHolding(log, "Recording waits: no live camera is open"), 2) << out;
    EXPECT_EQ(LinesHolding(log, "Recording goes on: live cameras are open again"), 2) << out;
    EXPECT_EQ(out.find("Recording stopped"), std::string::npos) << out;
    EXPECT_NE(out.find("record setting=1 pressed=1 tip=Stop recording\n"), std::string::npos) << out;
    // Each camera recorded before it left and after it came back, in another minute.
    const std::map<std::string, int> minutes = MinutesWrittenSince(records, fs::file_time_type::min());
    ASSERT_EQ(minutes.size(), 2u) << out;
    for (const auto& [camera, count] : minutes)
        EXPECT_GE(count, 2) << camera;
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// The seconds since 1970 of every packet the store's minute files under `records` hold, per camera
// folder, as the files' names and records say them.
std::map<std::string, std::set<int64_t>> RecordedSeconds(const fs::path& records) {
    std::map<std::string, std::set<int64_t>> seconds;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(records, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path relative = fs::relative(it->path(), records, ec);
        const std::string name = it->path().filename().string();
        struct tm minute {};
        if (std::distance(relative.begin(), relative.end()) != 4 || !it->is_regular_file(ec) ||
            sscanf(name.c_str(), "%4d%2d%2d%2d%2d", &minute.tm_year, &minute.tm_mon, &minute.tm_mday,
                   &minute.tm_hour, &minute.tm_min) != 5)
            continue;
        minute.tm_year -= 1900;
        minute.tm_mon -= 1;
        const int64_t start = timegm(&minute);
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto word = [&bytes](size_t at) {
            return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                   uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
        };
        for (size_t at = 1200; at + 12 <= bytes.size(); at += 12 + word(at + 4))
            seconds[relative.begin()->string()].insert(start + word(at + 8) / 1000);
    }
    return seconds;
}

// The operator's everyday view changes with Record on: Playback for a few seconds and back to live
// view, three times, the second return straddling a minute's end, so that one minute sees the
// cameras open three times. Leaving and coming back costs no recorded time beyond the seconds away:
// of each return every camera records all but the first 3 s, short of at most a second.
TEST_F(OptivraShotRecords, LeavingLiveViewAndComingBackCostsOnlyTheSecondsAway) {
    constexpr int kCameras = 4;
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const fs::path records = root_ / "records";
    StoreRecordPath(records);
    std::vector<std::string> steps = RecordingLive(kCameras);
    steps.insert(steps.end(), {"wait-recording", std::to_string(kCameras), "30"});
    // The second of the minute each view change falls on: away (remote playback), back, and so on.
    const char* const changes[] = {"26", "32", "40", "46", "06", "12", "20"};
    for (size_t k = 0; k < std::size(changes); ++k) {
        steps.insert(steps.end(), {"idle-until", changes[k]});
        if (k + 1 < std::size(changes))
            steps.insert(steps.end(), {"mode", k % 2 == 0 ? "2" : "1"});
    }
    steps.insert(steps.end(), {"event-log", "quit"});
    Child shot(LoggedInShot(port, steps, {"--timeout", "70"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(240000), 0) << shot.Out() << shot.Err();
    const std::string& out = shot.Out();
    std::vector<int64_t> at;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        long long moment = 0;
        if (line.find(" idle-until ok at ") != std::string::npos &&
            sscanf(line.c_str() + line.rfind(' '), "%lld", &moment) == 1)
            at.push_back(moment);
    }
    ASSERT_EQ(at.size(), std::size(changes)) << out;
    EXPECT_EQ(out.find("this minute's recordings"), std::string::npos) << out;
    EXPECT_NE(out.find("record setting=1 pressed=1 tip=Stop recording\n"), std::string::npos) << out;
    const std::map<std::string, std::set<int64_t>> recorded = RecordedSeconds(records);
    ASSERT_EQ(recorded.size(), size_t(kCameras)) << out;
    for (const auto& [camera, seconds] : recorded) {
        // Each return, from its 4th second up to the second before it ends.
        for (size_t back = 1; back + 1 < at.size(); back += 2) {
            std::string missed;
            for (int64_t second = at[back] + 3; second < at[back + 1]; ++second) {
                if (seconds.count(second) == 0)
                    missed += " " + std::to_string(second - at[back]);
            }
            EXPECT_LE(std::count(missed.begin(), missed.end(), ' '), 1)
                << camera << ": the return at " << at[back] << " missed its seconds" << missed;
        }
    }
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// Record pressed while the record folder's disk is not there: a removable disk mounted by its label
// below /media (a tmpfs of the test's own there, in its own mount namespace), or a mount point that
// the file system table names (a table of the test's own bound over /etc/fstab). Nothing is made or
// written beneath the disk, the event log says the disk is not there, and once it is plugged in every
// camera records on it by itself. The same when it is pulled out while recording and Record is
// pressed off and on again: nothing beneath, and every camera records again once it is back. 11 to
// 25 s for both disks.
TEST_F(OptivraShotRecords, RecordingWaitsForTheRecordFoldersDiskAndGoesOnWhenItIsThere) {
    SmallDisk disk(150 * 1024, 400);
    if (!disk.Ready())
        return;
    const std::string named = disk.Folder() + "/usbdisk";
    const std::string fstab = disk.Folder() + "/fstab";
    std::ofstream(fstab) << "LABEL=REC " << named << " ext4 defaults,nofail 0 2\n";
    ASSERT_TRUE(disk.Bind(fstab, "/etc/fstab"));
    ASSERT_TRUE(disk.MountBeside("/media", 1024));
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const std::string absent = "Recording waits: the record folder's disk is not there";
    for (const std::string& point : {std::string("/media/root/REC"), named}) {
        SCOPED_TRACE(point);
        const bool removable = point.rfind("/media/", 0) == 0;
        // An empty mount point; a removable disk's label folder is missing.
        if (!removable)
            fs::create_directories(point);
        const std::string plugged = disk.Folder() + "/plugged" + (removable ? "-removable" : "-named");
        ASSERT_TRUE(disk.MountBeside(plugged, 150 * 1024));
        const fs::path records = fs::path(point) / "records";
        StoreRecordPath(records, 2);
        // Steps 8 to 16: the disk said absent, recording goes on once plugged in, the disk said absent
        // once pulled out, Record off and on, the cameras record again, goes on once plugged in again.
        const std::vector<std::string> absentSaid = {"wait-log", absent, "60"};
        const std::vector<std::string> goesOnSaid = {"wait-log", "Recording goes on:", "150"};
        const std::vector<std::string> offAndOn = {"bar", "record", "bar", "record"};
        const std::vector<std::string> recording = {"wait-recording", "4", "60"};
        std::vector<std::string> steps = RecordingLive(4);
        for (const auto& part :
             {absentSaid, goesOnSaid, absentSaid, offAndOn, recording, goesOnSaid, {"event-log", "quit"}})
            steps.insert(steps.end(), part.begin(), part.end());
        Child shot(LoggedInShot(port, steps, {"--timeout", "60"}));
        ASSERT_TRUE(shot.Started());
        // Until the step ends; true when it ended well.
        const auto stepOk = [&shot](int step, const std::string& verb) {
            const std::string ended = "step " + std::to_string(step) + " ";
            return shot.ReadUntil([&] { return shot.Out().find(ended) != std::string::npos; }, 180000) &&
                   shot.Out().find(ended + verb + " ok") != std::string::npos;
        };
        const auto nothingBeneath = [&] {
            return removable ? !fs::exists(point) || fs::is_empty(point) : fs::is_empty(point);
        };
        const auto everyCameraRecords = [&](fs::file_time_type since) {
            return shot.ReadUntil([&] { return MinutesWrittenSince(records, since).size() == 4u; }, 120000);
        };
        // Record pressed with the disk absent; then it is plugged in.
        ASSERT_TRUE(stepOk(8, "wait-log")) << shot.Out() << shot.Err();
        EXPECT_TRUE(nothingBeneath()) << "made beneath the disk";
        fs::create_directories(point);
        ASSERT_TRUE(disk.Bind(plugged, point));
        EXPECT_TRUE(everyCameraRecords(fs::file_time_type::clock::now())) << shot.Out() << shot.Err();
        // Pulled out while recording; Record off and on again.
        ASSERT_TRUE(stepOk(9, "wait-log")) << shot.Out() << shot.Err();
        ASSERT_TRUE(disk.Detach(point));
        ASSERT_TRUE(stepOk(13, "wait-recording")) << shot.Out() << shot.Err();
        EXPECT_TRUE(nothingBeneath()) << "made beneath the disk";
        ASSERT_TRUE(disk.Bind(plugged, point));
        EXPECT_TRUE(everyCameraRecords(fs::file_time_type::clock::now())) << shot.Out() << shot.Err();
        EXPECT_EQ(shot.Wait(180000), 0) << shot.Out() << shot.Err();
        const std::string& out = shot.Out();
        const std::vector<std::string> log = LastEventLog(out);
        EXPECT_GE(LinesHolding(log, absent), 2) << out;
        EXPECT_EQ(LinesHolding(log, "Recording waits:"), LinesHolding(log, absent)) << out;
        EXPECT_EQ(LinesHolding(log, "Recording goes on:"), 2) << out;
        EXPECT_EQ(out.find("Recording stopped"), std::string::npos) << out;
        EXPECT_NE(out.find("record setting=1 pressed=1 tip=Stop recording\n"), std::string::npos) << out;
        EXPECT_TRUE(disk.Unmount(point));
        EXPECT_TRUE(nothingBeneath()) << "written beneath the disk";
        EXPECT_TRUE(disk.Unmount(plugged));
    }
    server.Signal(SIGTERM);
    server.Wait(10000);
}

}  // namespace
