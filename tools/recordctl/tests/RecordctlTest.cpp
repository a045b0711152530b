// recordctl as a process against the simulated media server (H.264) on loopback, in a zone half an
// hour off the hour.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/SmallDisk.h"
#include "tools/simserver/SimServer.h"

namespace {

// What one run of a command left. The status stays -1 when the command could not be started or did
// not exit by itself, which no expected status in these tests matches.
struct Output {
    int status = -1;
    std::vector<std::string> lines;
    // The fields of the last line that starts with `head`.
    std::vector<std::string> Fields(const std::string& head) const {
        // Cleared at each match, so the last matching line wins. The head is a field too: "summary
        // video=200 audio=90" gives "summary", "video=200" and "audio=90".
        std::vector<std::string> fields;
        for (const std::string& line : lines) {
            if (line.rfind(head + " ", 0) != 0)
                continue;
            fields.clear();
            std::istringstream in(line);
            for (std::string field; in >> field;)
                fields.push_back(field);
        }
        return fields;
    }
    // The number after "name=" in the last line that starts with `head`, -1 when none.
    long Value(const std::string& head, const std::string& name) const {
        // The "=" belongs to the comparison, so a name that merely begins the same does not match.
        // "refused=0" gives 0, which a test can tell from the -1 of a missing field.
        for (const std::string& field : Fields(head))
            if (field.rfind(name + "=", 0) == 0)
                return std::strtol(field.c_str() + name.size() + 1, nullptr, 10);
        return -1;
    }
    // What follows `head` on the last line that starts with it.
    std::string Rest(const std::string& head) const {
        // Keeps the rest of the line whole, spaces included, which paths and messages need and
        // Fields would split.
        std::string rest;
        for (const std::string& line : lines)
            if (line.rfind(head + " ", 0) == 0)
                rest = line.substr(head.size() + 1);
        return rest;
    }
    size_t Count(const std::string& head) const {
        size_t count = 0;
        // The comparison adds 1 or 0. The space after the head keeps "frame" from counting a line
        // that begins with "frames".
        for (const std::string& line : lines)
            count += line.rfind(head + " ", 0) == 0;
        return count;
    }
};

// Runs a command to its end; its output lines and exit status. The command ends by itself.
Output Execute(const std::string& command) {
    Output run;
    // Drops the error stream. A test that wants it wraps its command in "{ ... 2>&1; }": the inner
    // redirection binds first, so the messages land in the pipe.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[1024];
    // The bound keeps a command that prints without end from holding the test forever. A line
    // longer than the buffer would arrive as several lines.
    for (int n = 0; n < 100000 && std::fgets(line, sizeof line, pipe) != nullptr; ++n) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        run.lines.push_back(text);
    }
    const int status = pclose(pipe);
    // A command ended by a signal has no exit status and is reported as -1, so a crash is not
    // taken for the tool's own failure status 1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Keeps spaces and other special characters from the shell. The text must not contain a single
// quote itself, as that would end the quoting.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// The probe is optional: where it is not installed, the checks that decode the files are skipped
// and the rest of the test still runs.
bool HaveFfprobe() {
    return std::system("ffprobe -version > /dev/null 2>&1") == 0;
}

class RecordctlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before the server and the tool start, so both work in this zone; child processes
        // inherit it. POSIX counts the offset westward, so -05:30 means five and a half hours
        // ahead of UTC, and a mix-up of local and UTC time shifts minutes as well as hours.
        setenv("TZ", "XST-05:30", 1);
        tzset();
        // mkdtemp writes the chosen name into this buffer, so it has to be a writable array.
        char pattern[] = "/tmp/recordctl-test-XXXXXX";
        s_dir = mkdtemp(pattern);
        SimServer::SimOptions options;
        options.cameras = 1;
        options.codec = "h264";
        // One server with one H.264 camera serves all the tests, which keep apart by recording
        // into different roots.
        s_server = new SimServer::CSimServer(options);
        std::string error;
        ASSERT_TRUE(s_server->Start(error)) << error;
    }
    static void TearDownTestSuite() {
        // The server goes before the folder. The removal takes an error code so that a leftover
        // file cannot throw during the clean-up.
        delete s_server;
        std::error_code ec;
        std::filesystem::remove_all(s_dir, ec);
    }
    static std::string Tool(const std::string& arguments) {
        return std::string(RECORDCTL_PATH) + " " + arguments;
    }
    static std::string Root() { return Quote(s_dir + "/store"); }

    static SimServer::CSimServer* s_server;
    static std::string s_dir;
};

SimServer::CSimServer* RecordctlTest::s_server = nullptr;
std::string RecordctlTest::s_dir;

// One long test on purpose of its data: each step works on the store the recording made, and the
// deletion comes last because it empties that store.
TEST_F(RecordctlTest, RecordsSearchesPlaysConvertsAndDeletes) {
    const Output record = Execute(Tool("record --host 127.0.0.1 --port " + std::to_string(s_server->Port()) +
                                       " --user admin --password admin --camera 1 --seconds 8 --root " +
                                       Root() + " --avi " + Quote(s_dir + "/live")));
    ASSERT_EQ(record.status, 0);
    const long video = record.Value("summary", "video");
    // The key under which the camera was recorded is read from the summary; the later commands
    // need it and it need not be the 1 given to --camera.
    const long camera = record.Value("summary", "camera");
    EXPECT_GT(video, 150);  // 8 s at 25 frames a second, give or take the start
    EXPECT_EQ(record.Value("summary", "refused"), 0);
    ASSERT_GT(camera, 0);
    const std::string key = std::to_string(camera);

    std::vector<std::string> live;
    for (const auto& entry : std::filesystem::directory_iterator(s_dir + "/live"))
        live.push_back(entry.path().filename().string());
    ASSERT_EQ(live.size(), 1u);
    EXPECT_TRUE(std::regex_match(live[0], std::regex(R"(Camera 1-\d{17}\.avi)"))) << live[0];

    const Output cameras = Execute(Tool("search --root " + Root()));
    ASSERT_EQ(cameras.status, 0);
    // The name "Camera 1" contains a space, so it fills two fields.
    EXPECT_EQ(cameras.Fields("camera"), (std::vector<std::string>{"camera", key, "Camera", "1"}));
    const Output search = Execute(Tool("search --root " + Root() + " --camera " + key));
    ASSERT_EQ(search.status, 0);
    // Six fields: the word, the key, and a date and a time for each end of the range.
    ASSERT_EQ(search.Fields("range").size(), 6u);
    EXPECT_EQ(search.Count("day"), 1u);
    // A recording of 8 seconds can run across a minute or an hour, so the number of lines is not
    // fixed.
    EXPECT_GE(search.Count("minutes"), 1u);

    const Output play = Execute(Tool("play --root " + Root() + " --camera " + key + " --speed 16"));
    ASSERT_EQ(play.status, 0);
    const long played = play.Value("summary", "video");
    EXPECT_LE(played, video);
    EXPECT_GE(played, video - 30);  // from the first key frame on
    EXPECT_GT(play.Value("summary", "audio"), 0);
    std::string last;
    for (const std::string& line : play.lines) {
        if (line.rfind("frame ", 0) != 0 || line.find(" 3 ", 29) != 29)  // video frames, H.264
            continue;
        // The 23 characters after "frame " are the date, time and milliseconds. They are padded
        // with zeros, so comparing them as text compares the times; equal times are allowed.
        const std::string time = line.substr(6, 23);
        EXPECT_LE(last, time) << line;
        last = time;
    }
    const Output pulled = Execute(Tool("play --root " + Root() + " --camera " + key + " --pull"));
    ASSERT_EQ(pulled.status, 0);
    // Pulled and pushed playback of the same range must deliver the same number of video frames.
    EXPECT_EQ(pulled.Value("summary", "video"), played);

    const Output convert =
        Execute(Tool("convert --root " + Root() + " --camera " + key + " --out " + Quote(s_dir + "/avi")));
    ASSERT_EQ(convert.status, 0);
    ASSERT_GE(convert.Value("summary", "files"), 1);
    const Output stat = Execute(Tool("stat --root " + Root() + " --camera " + key));
    ASSERT_EQ(stat.status, 0);
    EXPECT_GT(stat.Value("stat", "kilobytes"), 0);
    if (HaveFfprobe()) {
        // Taken with Rest because the path may contain spaces.
        const std::string file = convert.Rest("file");
        const Output probe = Execute(
            "ffprobe -v error -count_frames -select_streams v -show_entries "
            "stream=codec_name,nb_read_frames -of csv=p=0 " +
            Quote(file));
        ASSERT_EQ(probe.status, 0);
        ASSERT_FALSE(probe.lines.empty());
        const std::string h264 = "h264,";
        ASSERT_EQ(probe.lines[0].rfind(h264, 0), 0u) << probe.lines[0];
        // The probe prints codec and decoded frame count as "h264,200"; the number starts right
        // after the comma.
        const long frames = std::strtol(probe.lines[0].c_str() + h264.size(), nullptr, 10);
        // Allows 5 percent either way: with 200 frames played, 190 to 210 pass.
        EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(played), played * 0.05);
        EXPECT_EQ(Execute("ffprobe -v error " + Quote(s_dir + "/live/" + live[0])).status, 0);
    }

    // No range is given, so everything goes, and afterwards the camera itself must no longer be
    // listed.
    ASSERT_EQ(Execute(Tool("delete --root " + Root() + " --camera " + key)).status, 0);
    EXPECT_EQ(Execute(Tool("search --root " + Root())).Count("camera"), 0u);
}

// On a disk that another program's file has filled, the recording ends as a failure and the AVI
// recording leaves no empty files behind.
TEST_F(RecordctlTest, FullDiskFailsTheRecordingAndLeavesNoEmptyFiles) {
    zelk_test::SmallDisk disk(1024);
    // Where the small disk cannot be set up, the test ends here and counts as passed.
    if (!disk.Ready())
        return;
    disk.Fill();
    const Output record =
        Execute(Tool("record --host 127.0.0.1 --port " + std::to_string(s_server->Port()) +
                     " --user admin --password admin --camera 1 --seconds 3 --root " +
                     Quote(disk.Folder() + "/store") + " --avi " + Quote(disk.Folder() + "/live")));
    EXPECT_GT(record.Value("summary", "video"), 25);  // frames came, and found no room
    // The frames above were accepted and counted, so the failure has to come from the writer's
    // error, not from missing video.
    EXPECT_EQ(record.status, 1);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Folder() + "/live"))
        left.push_back(entry.path().filename().string());
    // Compared as a list rather than by size, so that a failure prints the names of the files
    // left.
    EXPECT_EQ(left, std::vector<std::string>{});
}

// An empty disk smaller than the store's 100 MB minimum is not full: the run says what it is.
TEST_F(RecordctlTest, ADiskBelowTheStoresMinimumSaysSo) {
    zelk_test::SmallDisk disk(20 * 1024);
    if (!disk.Ready())
        return;
    // The tool's own error stream is read here.
    const Output record = Execute("{ " +
                                  Tool("record --host 127.0.0.1 --port " + std::to_string(s_server->Port()) +
                                       " --user admin --password admin --camera 1 --seconds 2 --root " +
                                       Quote(disk.Folder() + "/store")) +
                                  " 2>&1; }");
    EXPECT_EQ(record.status, 1);
    // The text looked for starts after the camera's key, so the test need not know the key.
    EXPECT_NE(
        record.Rest("recordctl:").find(": the disk cannot hold a minute of every recorded camera at once"),
        std::string::npos)
        << record.Rest("recordctl:");
}

// A minute the store already holds twice takes no third recording, and the run names that reason
// rather than an unusable root or a failed write.
TEST_F(RecordctlTest, AMinuteRecordedTwiceAlreadyIsTheReasonGiven) {
    // A root of its own, so that what other tests record or delete does not change how many
    // recordings a minute holds.
    const std::string root = s_dir + "/twice";
    const std::string record =
        Tool("record --host 127.0.0.1 --port " + std::to_string(s_server->Port()) +
             " --user admin --password admin --camera 1 --seconds 1 --root " + Quote(root));
    const Output first = Execute(record);
    ASSERT_EQ(first.status, 0);
    // Any recorded file will do: it serves as the content of the copies, and its name and place
    // show where they belong.
    std::filesystem::path recorded;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().extension() == ".bin")
            recorded = entry.path();
    ASSERT_FALSE(recorded.empty());
    // Two recordings of the minute it recorded and of the next few, whenever the next run starts.
    struct tm minute {};
    // The first 12 digits of the file name are the minute, so 202401152359 is 23:59 on 15 January
    // 2024.
    ASSERT_TRUE(strptime(recorded.stem().string().substr(0, 12).c_str(), "%Y%m%d%H%M", &minute));
    // The digits are read and written back as if they were UTC, so the test's zone does not shift
    // them. Adding 60 seconds to 202401152359 gives 202401160000, with the hour and the day
    // carried over.
    const time_t start = timegm(&minute);
    // Three levels up from the file: the hour's folder, the day's folder, then the camera's.
    const std::filesystem::path camera = recorded.parent_path().parent_path().parent_path();
    for (int step = 0; step < 5; ++step) {
        const time_t at = start + step * 60;
        struct tm fields {};
        gmtime_r(&at, &fields);
        char hour[16], name[16];
        std::strftime(hour, sizeof hour, "%Y%m%d%H", &fields);
        std::strftime(name, sizeof name, "%Y%m%d%H%M", &fields);
        // The day's folder is named by the first 8 digits of the hour's, as in
        // 20240115/2024011523.
        const std::filesystem::path folder = camera / std::string(hour, 8) / hour;
        std::filesystem::create_directories(folder);
        // The two file names a minute can have, with and without a trailing "00". One that exists
        // is kept, as it may be the real recording and copy_file would fail on it.
        for (const std::string& kept : {std::string(name) + "00.bin", std::string(name) + ".bin"})
            if (!std::filesystem::exists(folder / kept))
                std::filesystem::copy_file(recorded, folder / kept);
    }
    const Output third = Execute("{ " + record + " 2>&1; }");
    EXPECT_EQ(third.status, 1);
    EXPECT_NE(third.Rest("recordctl:").find(": the store already holds this minute's recordings"),
              std::string::npos)
        << third.Rest("recordctl:");
}

// A deletion on a store that cannot be changed removes nothing, and fails instead of passing for
// done; the recording is still found.
TEST_F(RecordctlTest, DeletionOnAReadOnlyStoreFails) {
    zelk_test::SmallDisk disk(4096);
    if (!disk.Ready())
        return;
    // Recorded on the ordinary disk and copied over, since the small one must be read-only by the
    // time the tool sees it.
    const std::string recorded = s_dir + "/read-only";
    const Output record =
        Execute(Tool("record --host 127.0.0.1 --port " + std::to_string(s_server->Port()) +
                     " --user admin --password admin --camera 1 --seconds 3 --root " + Quote(recorded)));
    ASSERT_EQ(record.status, 0);
    const std::string root = disk.Folder() + "/store";
    std::filesystem::copy(recorded, root, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(disk.MakeReadOnly());
    const std::string camera = std::to_string(record.Value("summary", "camera"));
    EXPECT_EQ(Execute(Tool("delete --root " + Quote(root) + " --camera " + camera)).status, 1);
    // Searching still works on the read-only disk, and it shows that the failed deletion left the
    // camera in place.
    EXPECT_EQ(Execute(Tool("search --root " + Quote(root))).Count("camera"), 1u);
}

TEST_F(RecordctlTest, RefusesBadArguments) {
    const std::string root = Root();
    // In order: no command, an unknown one, key 0, a start before 1970, an end before its start, a
    // key that is no number, and a recording without camera and root. All must exit with 1, which
    // also tells a refusal from a crash, as that gives -1.
    const char* cases[] = {
        "",
        "unknown --root /tmp",
        "search --root /tmp --camera 0",
        "play --root /tmp --camera 5 --from '1969-12-31 23:59:59' --to '1970-01-01 00:00:10'",
        "play --root /tmp --camera 5 --from '2024-01-01 00:00:10' --to '2024-01-01 00:00:00'",
        "stat --root /tmp --camera x",
        "record --host 127.0.0.1 --port 1 --user a --password b --seconds 1",
    };
    for (const char* arguments : cases)
        EXPECT_EQ(Execute(Tool(arguments)).status, 1) << arguments;
}

}  // namespace
