// optivra-shot against the simulated server, as the demo runs them: separate processes on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using zelk_test::Child;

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
    Child server(
        {ZELK_SIMSERVER_PATH, "--port", "0", "--cameras", "4", "--user", "admin", "--password", "admin"});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.ReadUntil([&] { return server.Out().find('\n') != std::string::npos; }, 10000));
    unsigned port = 0;
    ASSERT_EQ(sscanf(server.Out().c_str(), "simserver listening on 127.0.0.1:%u", &port), 1) << server.Out();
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
                "quit"});
    ASSERT_TRUE(shot.Started());
    EXPECT_EQ(shot.Wait(60000), 0) << shot.Out() << shot.Err();
    for (const char* line : {"step 1 login ok", "step 2 mode ok", "step 3 layout ok", "step 4 open ok",
                             "step 5 open ok", "step 6 shot ok", "step 7 shot ok", "step 8 quit ok"})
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

TEST_F(OptivraShot, RefusesAnUnknownStep) {
    Child shot({ZELK_OPTIVRA_SHOT_PATH, "dance"});
    EXPECT_EQ(shot.Wait(20000), 2);
    EXPECT_NE(shot.Err().find("unknown step 'dance'"), std::string::npos) << shot.Err();
}

}  // namespace
