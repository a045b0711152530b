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
    const fs::path hive = fs::temp_directory_path() / ("plovixhost_test_" + std::to_string(::getpid()));
    fs::remove_all(hive);
    const std::string library = "--library " + fs::canonical(PLOVIX_LIBRARY).string();
    EXPECT_EQ(RunHost(hive, library + " --register").status, 0);

    HostRun run = RunHost(hive, "--step \"call GetVersion\"");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("call GetVersion = \""), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("call GetVersion = \"\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("event EventReady\ncall GetVersion = \""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("library unloaded\nsummary calls=1 events=1 failed=0\n"), std::string::npos)
        << run.output;

    run = RunHost(hive, "--step \"call GetVersion 1\" --step \"call GetVersion\"");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("call GetVersion failed hr=0x8002000E\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("summary calls=1 events=1 failed=1"), std::string::npos) << run.output;

    run = RunHost(hive, "--list");
    EXPECT_NE(run.output.find("method 1 GetVersion\n"), std::string::npos);
    EXPECT_NE(run.output.find("event 43 EventCameraSnapshot3\n"), std::string::npos);

    EXPECT_EQ(RunHost(hive, library + " --unregister").status, 0);
    run = RunHost(hive, "--step \"call GetVersion\"");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("create Vexolt.Plovix failed hr=0x80040154"), std::string::npos) << run.output;
    fs::remove_all(hive);
}

}  // namespace
