/*
 * Runs the host through RunHost and judges it by its exit status and printed output. Runs given
 * the same hive path share the library's registration, so a test registers first and later runs
 * can create the control without naming the library. Each test uses its own hive and removes it at
 * the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "plovix/tests/HostRun.h"

namespace fs = std::filesystem;

namespace {

using plovix_test::HostRun;
using plovix_test::RunHost;

TEST(PlovixHost, RegistersCreatesCallsAndUnloads) {
    // The process id keeps test processes running at the same time apart; a leftover hive with the
    // same id is cleared first.
    const fs::path hive = fs::temp_directory_path() / ("plovixhost_test_" + std::to_string(::getpid()));
    fs::remove_all(hive);
    // Makes the path absolute, and throws if the library does not exist.
    const std::string library = "--library " + fs::canonical(PLOVIX_LIBRARY).string();
    EXPECT_EQ(RunHost(hive, library + " --register").status, 0);

    HostRun run = RunHost(hive, "--step \"call GetVersion\"");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("call GetVersion = \""), std::string::npos) << run.output;
    // Together with the check above, this requires a version that is not empty, whatever its text.
    EXPECT_EQ(run.output.find("call GetVersion = \"\""), std::string::npos) << run.output;
    // The event must be printed directly before the call's result.
    EXPECT_NE(run.output.find("event EventReady\ncall GetVersion = \""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("library unloaded\nsummary calls=1 events=1 failed=0\n"), std::string::npos)
        << run.output;

    run = RunHost(hive, "--step \"call GetVersion 1\" --step \"call GetVersion\"");
    EXPECT_EQ(run.status, 1);
    // 0x8002000E is COM's error for a wrong number of parameters: GetVersion was given one and
    // takes none.
    EXPECT_NE(run.output.find("call GetVersion failed hr=0x8002000E\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("summary calls=1 events=1 failed=1"), std::string::npos) << run.output;

    run = RunHost(hive, "--list");
    EXPECT_NE(run.output.find("method 1 GetVersion\n"), std::string::npos);
    EXPECT_NE(run.output.find("event 43 EventCameraSnapshot3\n"), std::string::npos);

    EXPECT_EQ(RunHost(hive, library + " --unregister").status, 0);
    run = RunHost(hive, "--step \"call GetVersion\"");
    EXPECT_EQ(run.status, 1);
    // The step that worked before now fails at creation, with COM's "class not registered".
    EXPECT_NE(run.output.find("create Vexolt.Plovix failed hr=0x80040154"), std::string::npos) << run.output;
    fs::remove_all(hive);
}

}  // namespace

namespace {

// The page's steps on the control's open dialog: they run inside the dialog's loop, the step after
// the one that ends it waits for the call, a failed step ends the page, and so does a dialog that
// the last step opens.
TEST(PlovixHost, TypeAndPressActOnTheOpenDialog) {
    const fs::path hive =
        fs::temp_directory_path() / ("plovixhost_dialog_test_" + std::to_string(::getpid()));
    fs::remove_all(hive);
    ASSERT_EQ(RunHost(hive, "--library " + fs::canonical(PLOVIX_LIBRARY).string() + " --register").status, 0);
    // Each case needs its exit status, `output` somewhere in the text and `absent` nowhere in it.
    // In the second, the presses are printed before the SnapshotSetting result because that call
    // returns only after press 2 has closed its dialog.
    const struct {
        const char* steps;
        int status;
        const char* output;
        const char* absent;
    } cases[] = {
        {"--step \"press 1\"", 1, "press 1 failed\n", "\ncall "},
        {"--step \"call SnapshotSetting\" --step \"press 1004\" --step \"press 2\" --step \"call "
         "GetVersion\"",
         0, "press 1004\npress 2\ncall SnapshotSetting = 1\ncall GetVersion = \"", " failed\n"},
        // The snapshot folder of that dialog is read-only.
        {"--step \"call SnapshotSetting\" --step \"type 1006 x\" --step \"call GetVersion\"", 1,
         "type 1006 failed\ncall SnapshotSetting = 1\n", "call GetVersion"},
        {"--step \"call ActiveXSetting\"", 0, "call ActiveXSetting = 1\nlibrary unloaded\n", " failed\n"},
    };
    for (const auto& c : cases) {
        // The registration made above serves every case; only the steps differ.
        const HostRun run = RunHost(hive, c.steps);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(c.absent), std::string::npos) << run.output;
    }
    fs::remove_all(hive);
}

}  // namespace
