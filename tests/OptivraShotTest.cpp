// optivra-shot against the simulated server, as the demo runs them: separate processes on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/live/VideoRectMan.h"
#include "tests/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using zelk_test::Child;

// The simulated server with 4 cameras on a free loopback port.
const std::vector<std::string> kServerArgs = {
    ZELK_SIMSERVER_PATH, "--port", "0", "--cameras", "4", "--user", "admin", "--password", "admin"};

// The port the started server announces; 0 when it did not start or say so.
unsigned ListeningPort(Child& server) {
    unsigned port = 0;
    if (!server.Started() ||
        !server.ReadUntil([&] { return server.Out().find('\n') != std::string::npos; }, 10000) ||
        sscanf(server.Out().c_str(), "simserver listening on 127.0.0.1:%u", &port) != 1)
        return 0;
    return port;
}

class OptivraShot : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("optivra_shot_" + std::to_string(getpid()));
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(OptivraShot, LogsInSwitchesModeAndLayoutSavesPicturesAndQuits) {
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string main = (root_ / "main.png").string();
    const std::string video = (root_ / "video.png").string();
    Child shot({ZELK_OPTIVRA_SHOT_PATH,
                "--config",
                (root_ / "config").string(),
                "login",
                address,
                "admin",
                "admin",
                "mode",
                "1",
                "layout",
                "4",
                "open",
                "camera#0",
                "0",
                "open",
                "camera#1",
                "1",
                "shot",
                "main",
                main,
                "shot",
                "video",
                video,
                "tree",
                "live",
                "quit"});
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    for (const char* line :
         {"step 1 login ok", "step 2 mode ok", "step 3 layout ok", "step 4 open ok", "step 5 open ok",
          "step 6 shot ok", "step 7 shot ok", "step 8 tree ok", "step 9 quit ok"})
        EXPECT_NE(shot.Out().find(line), std::string::npos) << line << "\n" << shot.Out();
    // The live panel's tree: the local root, the server, its two groups and the four cameras, the
    // two opened ones with the image of a shown camera.
    for (const char* line : {"item 0 14 ", "item 1 5 Group 1\n", "item 2 7 Camera 1\n", "item 2 7 Camera 3\n",
                             "item 2 6 Camera 2\n", "item 2 6 Camera 4\n", "tree live items=8\n"})
        EXPECT_NE(shot.Out().find(line), std::string::npos) << line << "\n" << shot.Out();
    QImage area(QString::fromStdString(video));
    ASSERT_FALSE(area.isNull());
    // An empty video area is the idle colour.
    EXPECT_EQ(area.pixel(2, 2) & 0xFFFFFF, 0x11141Bu);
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

TEST_F(OptivraShot, OpenedCamerasPlayInTheirWindows) {
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const std::string video = (root_ / "video.png").string();
    Child shot({ZELK_OPTIVRA_SHOT_PATH,
                "--config",
                (root_ / "config").string(),
                "login",
                "127.0.0.1:" + std::to_string(port),
                "admin",
                "admin",
                "layout",
                "4",
                "open",
                "camera#0",
                "0",
                "open",
                "camera#1",
                "1",
                "wait-video",
                "2",
                "20",
                "shot",
                "video",
                video,
                "quit"});
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    EXPECT_NE(shot.Out().find("step 5 wait-video ok 2 window(s) with a picture"), std::string::npos)
        << shot.Out();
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

TEST_F(OptivraShot, RefusesAnUnknownStep) {
    Child shot({ZELK_OPTIVRA_SHOT_PATH, "dance"});
    EXPECT_EQ(shot.Wait(20000), 2);
    EXPECT_NE(shot.Err().find("unknown step 'dance'"), std::string::npos) << shot.Err();
}

}  // namespace
