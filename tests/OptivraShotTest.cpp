// optivra-shot against the simulated server, as the demo runs them: separate processes on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "app/model/live/VideoRectMan.h"
#include "tests/OptivraShotFixture.h"
#include "tests/SmallDisk.h"

namespace {

using namespace zelk_test;

TEST_F(OptivraShot, LogsInSwitchesModeAndLayoutSavesPicturesAndQuits) {
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string main = (root_ / "main.png").string();
    const std::string video = (root_ / "video.png").string();
    Child shot(LoggedInShot(
        port, {"mode", "1",          "layout", "4",  "open", "camera#0", "0",   "open",       "camera#1",
               "1",    "shot",       "main",   main, "shot", "video",    video, "wait-video", "0",
               "20",   "wait-video", "1",      "20", "tree", "live",     "quit"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    for (const char* line : {"step 1 login ok", "step 2 mode ok", "step 3 layout ok", "step 4 open ok",
                             "step 5 open ok", "step 6 shot ok", "step 7 shot ok", "step 8 wait-video ok",
                             "step 9 wait-video ok", "step 10 tree ok", "step 11 quit ok"})
        EXPECT_NE(shot.Out().find(line), std::string::npos) << line << "\n" << shot.Out();
    // The live panel's tree: the local root, the server, its two groups and the four cameras, the
    // two opened ones, once their windows show the picture, with the image of a shown camera.
    for (const char* line : {"item 0 14 ", "item 1 5 Group 1\n", "item 2 7 Camera 1\n", "item 2 7 Camera 3\n",
                             "item 2 6 Camera 2\n", "item 2 6 Camera 4\n", "tree live items=8\n"})
        EXPECT_NE(shot.Out().find(line), std::string::npos) << line << "\n" << shot.Out();
    QImage area(QString::fromStdString(video));
    ASSERT_FALSE(area.isNull());
    // A window without a camera (window 2, bottom left) is the idle colour; windows 0 and 1 may
    // already show their pictures.
    EXPECT_EQ(area.pixel(area.width() / 4, area.height() / 2 + 10) & 0xFFFFFF, 0x11141Bu);
    EXPECT_FALSE(QImage(QString::fromStdString(main)).isNull());

    // A wrong password fails the login step and the run.
    Child refused({ZELK_OPTIVRA_SHOT_PATH, "--timeout", "3", "login", address, "admin", "nope", "quit"});
    EXPECT_EQ(refused.Wait(60000), 1) << refused.Out() << refused.Err();
    EXPECT_NE(refused.Out().find("step 1 login fail"), std::string::npos) << refused.Out();
    EXPECT_EQ(refused.Out().find("step 2"), std::string::npos) << refused.Out();
    // The tree holds 4 cameras: a fifth cannot be opened.
    Child fifth(
        {ZELK_OPTIVRA_SHOT_PATH, "login", address, "admin", "admin", "open", "camera#4", "0", "quit"});
    EXPECT_EQ(fifth.Wait(60000), 1) << fifth.Out() << fifth.Err();
    EXPECT_NE(fifth.Out().find("step 2 open fail 4 camera(s) in the tree"), std::string::npos) << fifth.Out();
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// The share of the window's pixels in the empty area's colour.
double IdleShare(const QImage& area, const RECT& window) {
    int idle = 0;
    int all = 0;
    for (int y = window.top; y < window.bottom; y += 2) {
        for (int x = window.left; x < window.right; x += 2) {
            idle += (area.pixel(x, y) & 0xFFFFFF) == 0x11141Bu ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 1.0 : double(idle) / all;
}

// The live bar's layout menu chooses nine windows; the remote tree lists the server's cameras.
TEST_F(OptivraShot, TheLiveBarsLayoutMenuAndTheRemoteTree) {
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    Child shot(LoggedInShot(port, {"mode", "1", "bar-layout", "9", "mode", "2", "tree", "remote", "quit"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    for (const char* line : {"step 3 bar-layout ok layout 9", "step 5 tree ok", "item 2 ", "Camera 4\n"})
        EXPECT_NE(shot.Out().find(line), std::string::npos) << line << "\n" << shot.Out();
}

TEST_F(OptivraShot, OpenedCamerasPlayInTheirWindows) {
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const std::string video = (root_ / "video.png").string();
    Child shot(LoggedInShot(port, {"layout", "4", "open", "camera#0", "0", "open", "camera#1", "1",
                                   "wait-video", "2", "20", "frames", "2", "shot", "video", video, "quit"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    EXPECT_NE(shot.Out().find("step 5 wait-video ok 2 window(s) with a picture"), std::string::npos)
        << shot.Out();
    // The frames step counts the 4 windows' pictures; the 2 playing ones paint and keep moving.
    const size_t frames = shot.Out().find("step 6 frames ok frames=");
    ASSERT_NE(frames, std::string::npos) << shot.Out();
    long painted = 0;
    int windows = 0;
    int moving = 0;
    long least = 0;
    ASSERT_EQ(
        std::sscanf(shot.Out().c_str() + frames, "step 6 frames ok frames=%ld windows=%d moving=%d least=%ld",
                    &painted, &windows, &moving, &least),
        4)
        << shot.Out();
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(moving, 2);
    EXPECT_GT(least, 0);
    EXPECT_GE(painted, 2 * least);
    QImage area(QString::fromStdString(video));
    ASSERT_FALSE(area.isNull());
    CVideoRectMan grid;
    grid.SetArea(0, 0, area.width(), area.height(), 4);
    // Windows 0 and 1 hold decoded pictures; 2 and 3 stay empty but for the product name.
    for (int window = 0; window < 4; ++window) {
        const double idle = IdleShare(area, grid.GetRect(window));
        if (window < 2)
            EXPECT_LT(idle, 0.05) << "window " << window;
        else
            EXPECT_GT(idle, 0.9) << "window " << window;
    }
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// A camera whose frames are stamped by its capture clock, exactly 40 ms apart, and arrive 25 a
// second: its single window paints about as many pictures as arrive.
TEST_F(OptivraShot, ASteadilyStampedStreamPaintsItsPictures) {
    std::vector<std::string> steady = kServerArgs;
    steady.insert(steady.begin() + 1, "--steady-stamps");
    Child server(steady);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    constexpr int kSeconds = 4;
    Child shot(LoggedInShot(port, {"layout", "1", "open", "camera#0", "0", "wait-video", "1", "20", "frames",
                                   std::to_string(kSeconds), "quit"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    const size_t frames = shot.Out().find("step 5 frames ok frames=");
    ASSERT_NE(frames, std::string::npos) << shot.Out();
    long painted = 0;
    ASSERT_EQ(std::sscanf(shot.Out().c_str() + frames, "step 5 frames ok frames=%ld", &painted), 1);
    // 25 a second arrive; a loaded machine under the sanitizers is granted two fifths less.
    EXPECT_GE(painted, kSeconds * 25 * 3 / 5) << shot.Out();
}

TEST_F(OptivraShot, RemotePlaybackShowsTheNewestRecordedDayAndDownloadsARange) {
    // Recordings are named by UTC days on both sides.
    setenv("TZ", "UTC", 1);
    tzset();
    const time_t started = time(nullptr);
    Child server(
        {ZELK_SIMSERVER_PATH, "--port", "0", "--cameras", "4", "--user", "admin", "--password", "admin"});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.ReadUntil([&] { return server.Out().find('\n') != std::string::npos; }, 10000));
    unsigned port = 0;
    ASSERT_EQ(sscanf(server.Out().c_str(), "simserver listening on 127.0.0.1:%u", &port), 1) << server.Out();
    const fs::path records = root_ / "records";
    StoreRecordPath(records);
    const std::string yesterday = LocalDay(started - 86400);
    const std::string video = (root_ / "playback.png").string();
    Child shot(LoggedInShot(
        port,
        {"mode", "2", "open", "camera#1", "0", "wait-video", "1", "30", "timeline", "30", "shot", "video",
         video, "download-range", "camera#2", yesterday + "120000", yesterday + "120004", "both", "quit"},
        {"--timeout", "30"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(120000), 0) << shot.Out() << shot.Err();
    unsetenv("TZ");
    tzset();
    const std::string& out = shot.Out();
    for (const char* line :
         {"step 3 open ok", "step 4 wait-video ok", "step 5 timeline ok", "step 7 download-range ok"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

    // The newest recorded day is the server's start day; playback stands on its first hour, the
    // hours up to the start are recorded, later ones not.
    const time_t ended = time(nullptr);
    const std::string date = Field(out, "date");
    EXPECT_TRUE(date == LocalDay(started) || date == LocalDay(ended)) << out;
    const std::string hours = Field(out, "hours");
    ASSERT_EQ(hours.size(), 24u) << out;
    EXPECT_EQ(hours[0], '*');
    const int last = date == LocalDay(started) ? LocalHour(started) : LocalHour(ended);
    for (int hour = 1; hour < 24; ++hour)
        EXPECT_EQ(hours[size_t(hour)], hour <= last ? '3' : '.') << hour << " " << hours;
    EXPECT_EQ(Field(out, "minutes").size(), 60u);

    // The window shows a picture, not only the idle colour.
    QImage area(QString::fromStdString(video));
    ASSERT_FALSE(area.isNull());
    int painted = 0;
    for (int y = 0; y < area.height(); y += 4) {
        for (int x = 0; x < area.width(); x += 4)
            painted += (area.pixel(x, y) & 0xFFFFFF) != 0x11141Bu ? 1 : 0;
    }
    EXPECT_GT(painted, 100);

    EXPECT_EQ(Field(out, "finished"), "1") << out;
    // File names hold the camera's name, blanks included.
    const std::string files = Field(out, "files", "\n");
    EXPECT_NE(files.find(records.string()), std::string::npos) << out;
    // Both formats are written. Camera 2 sends MPEG-4 behind a media data header, so the AVI holds
    // its pictures, in the tagged form: each frame behind that header with the camera's texts, under
    // the program's own FOURCC, which FFmpeg reads only with its MPEG-4 decoder named.
    EXPECT_NE(files.find(".bin"), std::string::npos) << out;
    const std::vector<std::string> avis = FilesEndingIn(files, ".avi");
    ASSERT_EQ(avis.size(), 1u) << out;
    ProbedVideo probed;
    std::string error;
    ASSERT_TRUE(ProbeVideo(avis[0], probed, error)) << error;
    EXPECT_EQ(probed.tag, "qbxd");
    EXPECT_EQ(probed.width, 352);
    EXPECT_EQ(probed.height, 288);
    const int frames = probed.frames;
    EXPECT_GE(frames, 75) << "three of the four seconds at least";
    // Every chunk decodes as MPEG-4 to a whole 352x288 picture.
    EXPECT_EQ(DecodedPictures(avis[0], 352, 288), frames);
    server.Signal(SIGTERM);
    server.Wait(10000);
}

TEST_F(OptivraShot, ALocalRecordingPlaysInLocalPlayback) {
    setenv("TZ", "UTC", 1);
    tzset();
    const fs::path folder = root_ / "local";
    Child record({ZELK_STORVEXCTL_PATH, "record", "--root", folder.string(), "--camera", "7", "--start",
                  "2026-03-11 09:05:00", "--minutes", "2"});
    ASSERT_EQ(record.Wait(120000), 0) << record.Out() << record.Err();
    const std::string video = (root_ / "local.png").string();
    Child shot({ZELK_OPTIVRA_SHOT_PATH,
                "--config",
                (root_ / "config").string(),
                "--timeout",
                "30",
                "mode",
                "4",
                "local-folders",
                folder.string(),
                "open",
                "camera#0",
                "0",
                "wait-video",
                "1",
                "30",
                "timeline",
                "30",
                "shot",
                "video",
                video,
                "tree",
                "local",
                "quit"});
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(120000), 0) << shot.Out() << shot.Err();
    unsetenv("TZ");
    tzset();
    const std::string& out = shot.Out();
    EXPECT_NE(out.find("step 4 wait-video ok"), std::string::npos) << out;
    // Its day and hour, with the two recorded minutes: playback stands in the first one.
    EXPECT_EQ(Field(out, "date"), "20260311") << out;
    EXPECT_EQ(Field(out, "hours"), std::string(9, '.') + "*" + std::string(14, '.')) << out;
    EXPECT_EQ(Field(out, "minutes"), std::string(5, '.') + "*3" + std::string(53, '.')) << out;
    // The local panel's tree: its root and the recorded camera below it, shown in a window.
    EXPECT_NE(out.find("tree local items=2"), std::string::npos) << out;
    EXPECT_NE(out.find("item 1 7 "), std::string::npos) << out;
}

// The login dialog, opened by the Config menu's command: a login that ends with the dialog closed
// and the port stored, a wrong password logged in the dialog, a port beyond 16 bits refused.
// The keyboard steers the camera of the active window: a held arrow starts slowly, speeds up every
// half second and stops on release; a snapshot with type 0 lands in the snapshot folder by itself.
TEST_F(OptivraShot, AHeldArrowSteersTheCameraAndASnapshotSavesItself) {
    std::vector<std::string> args = kServerArgs;
    args.push_back("--ptz-log");
    Child server(args);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const fs::path snaps = root_ / "snaps";
    Child shot(LoggedInShot(
        port, {"layout",   "4",   "open",         "camera#0", "0",    "wait-video",   "1",
               "20",       "set", "SnapShotType", "0",        "set",  "SnapShotPath", snaps.string(),
               "snapshot", "0",   "focus",        "video",    "key",  "down",         "Left",
               "idle",     "2",   "key",          "up",       "Left", "quit"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    ASSERT_TRUE(server.ReadUntil(
        [&] {
            const std::string& out = server.Out();
            const size_t moved = out.find("ptz camera=1 code=4 ");
            return moved != std::string::npos && out.find("code=11", moved) != std::string::npos;
        },
        5000))
        << server.Out();

    // The movement of camera 1: code 4 from pan 10 up, every step faster, then the stop. The PTZ
    // page stops the camera once when it becomes active, before any movement.
    std::istringstream lines(server.Out());
    std::vector<int> pans;
    std::string line;
    bool stopped = false;
    while (std::getline(lines, line)) {
        if (line.rfind("ptz camera=1 code=4 ", 0) == 0 && !stopped)
            pans.push_back(std::stoi(Field(line, "pan")));
        stopped = stopped || (!pans.empty() && line == "ptz camera=1 code=11 pan=0 tilt=0");
    }
    EXPECT_TRUE(stopped) << server.Out();
    ASSERT_GE(pans.size(), 3u) << server.Out();
    EXPECT_EQ(pans.front(), 10);
    EXPECT_TRUE(std::is_sorted(pans.begin(), pans.end()) && pans.back() > pans.front()) << server.Out();

    // The snapshot: a BMP of the picture, named after the camera.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(snaps))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".bmp");
    const QImage picture(QString::fromStdString(files[0].string()));
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 16);
    EXPECT_NE(shot.Out().find("snapshot ok " + files[0].string()), std::string::npos) << shot.Out();
    server.Signal(SIGTERM);
    server.Wait(10000);
}

TEST_F(OptivraShot, LogsInThroughTheLoginDialog) {
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const fs::path config = root_ / "config";
    const struct {
        std::string password, address, outcome;
    } cases[] = {{"admin", address, "step 1 login-dialog ok closed state=5"},
                 {"nope", address, "step 1 login-dialog ok open state=3 lines="},
                 {"admin", "127.0.0.1:65536", "step 1 login-dialog ok refused \""}};
    for (const auto& c : cases) {
        Child shot({ZELK_OPTIVRA_SHOT_PATH, "--config", config.string(), "login-dialog", c.address, "admin",
                    c.password, "quit"});
        EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
        EXPECT_NE(shot.Out().find(c.outcome), std::string::npos) << shot.Out();
        EXPECT_NE(shot.Out().find("step 2 quit ok"), std::string::npos) << shot.Out();
        if (&c == &cases[0]) {
            // The settings store (Base64 of its XML) remembers the server's port.
            QFile file(QString::fromStdString((config / "Optivra-11Cfg" / "Optivra-11Cfg.cfg").string()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray text = QByteArray::fromBase64(file.readAll());
            EXPECT_TRUE(text.contains(QByteArray("<LoginPort value=\"") + QByteArray::number(port) + "\""))
                << text.toStdString();
        }
    }
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// Lines of the text that begin with the prefix, in order.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// A preset named in the preset dialog comes back in the camera's list; the camera information shows
// the camera's clock, and its reboot reaches the camera twice.
TEST_F(OptivraShot, PresetsAndCameraInformationReachTheCamera) {
    std::vector<std::string> args = kServerArgs;
    args.push_back("--ptz-log");
    Child server(args);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    Child shot(LoggedInShot(port, {"open", "camera#0", "0", "preset-set", "3", "Gate", "ptz-presets",
                                   "camera-info", "0", "reboot", "quit"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    for (const char* line : {"step 3 preset-set ok", "preset 3-->Gate\n", "step 4 ptz-presets ok",
                             "step 5 camera-info ok", "step 6 quit ok"})
        EXPECT_NE(shot.Out().find(line), std::string::npos) << line << "\n" << shot.Out();
    // The camera's clock, as packed digits turned into a date and time.
    const std::vector<std::string> clock = LinesStarting(shot.Out(), "info 2305 ");
    ASSERT_EQ(clock.size(), 1u) << shot.Out();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    EXPECT_EQ(sscanf(clock[0].c_str() + clock[0].find(": ") + 2, "%4d-%2d-%2d %2d:%2d:%2d", &year, &month,
                     &day, &hour, &minute, &second),
              6)
        << clock[0];
    EXPECT_GE(year, 2000);
    EXPECT_NE(shot.Out().find("info 256 "), std::string::npos) << shot.Out();
    server.ReadUntil([&] { return LinesStarting(server.Out(), "online camera=1 class=4000 ").size() >= 2; },
                     5000);
    const std::vector<std::string> sets = LinesStarting(server.Out(), "preset camera=1 code=20 ");
    EXPECT_EQ(sets, std::vector<std::string>{"preset camera=1 code=20 number=3 name=Gate"}) << server.Out();
    EXPECT_EQ(LinesStarting(server.Out(), "online camera=1 class=4000 word=0").size(), 2u) << server.Out();
    EXPECT_FALSE(LinesStarting(server.Out(), "online camera=1 class=2000000 word=0").empty()) << server.Out();
    server.Signal(SIGTERM);
    server.Wait(10000);
}

TEST_F(OptivraShot, RefusesAnUnknownStep) {
    Child shot({ZELK_OPTIVRA_SHOT_PATH, "dance"});
    EXPECT_EQ(shot.Wait(20000), 2);
    EXPECT_NE(shot.Err().find("unknown step 'dance'"), std::string::npos) << shot.Err();
}

// A message box before the main window (an unreadable settings store) cannot hold the tool: past
// --timeout it closes the program, says why and fails.
TEST_F(OptivraShot, ABoxAtStartUpIsBoundByTheTimeout) {
    fs::create_directories(root_ / "config" / "Optivra-11Cfg");
    std::ofstream(root_ / "config" / "Optivra-11Cfg" / "Optivra-11Cfg.cfg") << "not a settings store";
    const auto since = Clock::now();
    Child shot({ZELK_OPTIVRA_SHOT_PATH, "--config", (root_ / "config").string(), "--timeout", "2", "quit"});
    EXPECT_EQ(shot.Wait(30000), 1) << shot.Out() << shot.Err();
    EXPECT_LT(Clock::now() - since, std::chrono::seconds(30));
    EXPECT_NE(shot.Err().find("did not open its main window within 2 s"), std::string::npos) << shot.Err();
    EXPECT_NE(shot.Err().find("The settings could not be read"), std::string::npos) << shot.Err();
}

// Holding the PTZ page's right button two seconds reaches the camera as movements to the right whose
// pan speed rises every half second, then one stop with both speeds 0.
TEST_F(OptivraShot, HoldingRightRampsThePanAndReleaseStops) {
    std::vector<std::string> args = kServerArgs;
    args.push_back("--ptz-log");
    Child server(args);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    Child shot(
        LoggedInShot(port, {"open", "camera#0", "0", "activate", "0", "ptz-hold", "right", "2000", "quit"}));
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    EXPECT_NE(shot.Out().find("step 4 ptz-hold ok"), std::string::npos) << shot.Out();
    server.ReadUntil(
        [&] {
            return !LinesStarting(server.Out(), "ptz camera=1 code=11 pan=0 tilt=0").empty() &&
                   !LinesStarting(server.Out(), "ptz camera=1 code=5 ").empty();
        },
        5000);
    const std::vector<std::string> all = LinesStarting(server.Out(), "ptz camera=1 ");
    std::vector<int> pans;
    size_t lastMove = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        int code = 0, pan = 0, tilt = 0;
        ASSERT_EQ(sscanf(all[i].c_str(), "ptz camera=1 code=%d pan=%d tilt=%d", &code, &pan, &tilt), 3)
            << all[i];
        if (code == 5) {
            pans.push_back(pan);
            lastMove = i;
        }
    }
    ASSERT_GE(pans.size(), 3u) << server.Out();
    EXPECT_EQ(pans.front(), 10);
    for (size_t i = 1; i < pans.size(); ++i)
        EXPECT_GT(pans[i], pans[i - 1]) << server.Out();
    ASSERT_LT(lastMove + 1, all.size()) << server.Out();
    EXPECT_EQ(all[lastMove + 1], "ptz camera=1 code=11 pan=0 tilt=0");
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// Whether the tool says `ended` (the program and Qt are gone) within 3 s of `since`. The process's
// own end comes after a sanitizer's exit checks, which take seconds of their own on a loaded machine.
bool EndsWithin3s(Child& shot, const std::string& ended, Clock::time_point since) {
    const auto limit = std::chrono::seconds(3);
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since + limit - Clock::now()).count());
    return shot.ReadUntil([&] { return shot.Out().find(ended) != std::string::npos; }, std::max(left, 0)) &&
           Clock::now() - since < limit;
}

// Quitting, or SIGTERM, with the camera information, AVI conversion or download dialog open ends the
// dialog as by Cancel and the program within 3 s, cleanly; so does a step that fails with its
// dialog open, within the step's time limit.
TEST_F(OptivraShot, QuitAndSigtermEndOpenDialogsAndTheProgramPromptly) {
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const struct {
        const char* dialog;
        std::vector<std::string> before;
    } dialogs[] = {{"camera-info", {}}, {"avi-convert", {}}, {"download", {"mode", "2"}}};
    for (const auto& d : dialogs) {
        for (const bool signal : {false, true}) {
            std::vector<std::string> steps = d.before;
            steps.insert(steps.end(), {"open-dialog", d.dialog, "0"});
            if (signal)
                steps.insert(steps.end(), {"idle", "60"});
            else
                steps.push_back("quit");
            Child shot(LoggedInShot(port, steps));
            ASSERT_TRUE(shot.Started());
            const std::string asked = signal ? "idle begin" : "quit ok";
            ASSERT_TRUE(shot.ReadUntil([&] { return shot.Out().find(asked) != std::string::npos; }, 60000))
                << d.dialog << "\n"
                << shot.Out() << shot.Err();
            EXPECT_NE(shot.Out().find("open-dialog ok " + std::string(d.dialog) + " open"), std::string::npos)
                << shot.Out();
            const auto since = Clock::now();
            if (signal)
                shot.Signal(SIGTERM);
            EXPECT_TRUE(EndsWithin3s(shot, "ended 0\n", since))
                << d.dialog << (signal ? " SIGTERM\n" : " quit\n") << shot.Out();
            EXPECT_EQ(shot.Wait(30000), 0) << d.dialog << shot.Out();
        }
    }
    // The AVI conversion finds no camera 7 in an empty folder: the step fails with the dialog open.
    fs::create_directories(root_ / "empty");
    Child failed(
        LoggedInShot(port, {"avi-convert", (root_ / "empty").string(), (root_ / "avi").string(), "7", "quit"},
                     {"--timeout", "3"}));
    ASSERT_TRUE(
        failed.ReadUntil([&] { return failed.Out().find("avi-convert fail") != std::string::npos; }, 60000))
        << failed.Out() << failed.Err();
    EXPECT_TRUE(EndsWithin3s(failed, "ended 1\n", Clock::now())) << failed.Out();
    EXPECT_EQ(failed.Wait(30000), 1) << failed.Out();
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// A setting changed while the settings' disk is full cannot be kept: the program says so, on its
// error stream and to the operator, and the step fails with what it said instead of passing.
TEST_F(OptivraShot, ASettingThatCannotBeSavedFailsItsStepWithTheProgramsWord) {
    SmallDisk disk(512);
    if (!disk.Ready())
        return;
    // Either value changes the setting, whichever is its default.
    Child shot({ZELK_OPTIVRA_SHOT_PATH, "--config", disk.Folder() + "/config", "--timeout", "30", "idle", "3",
                "set", "SnapShotType", "0", "set", "SnapShotType", "1", "quit"});
    ASSERT_TRUE(shot.Started());
    ASSERT_TRUE(shot.ReadUntil([&] { return shot.Out().find("idle begin") != std::string::npos; }, 60000))
        << shot.Out() << shot.Err();
    disk.Fill();
    EXPECT_EQ(shot.Wait(120000), 1) << shot.Out() << shot.Err();
    EXPECT_NE(shot.Out().find(" set fail SnapShotType="), std::string::npos) << shot.Out();
    EXPECT_NE(shot.Out().find("the program said: Settings cannot be saved"), std::string::npos) << shot.Out();
    EXPECT_NE(shot.Err().find("cannot be written; settings are not kept"), std::string::npos) << shot.Err();
}

}  // namespace
