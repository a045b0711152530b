#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/tests/storetest.h"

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
        ASSERT_EQ(f.count, 12u);            // a key frame every five seconds
        EXPECT_EQ(f.index[0].second, 1200u);
    }
    EXPECT_EQ(Storvexctl({"search", "--root", root}).out, "camera 0000002a Camera 42\n");
    EXPECT_EQ(Storvexctl({"search", "--root", root, "--camera", "0x2a"}).out, "day 20240101\n");
    EXPECT_EQ(Storvexctl({"search", "--root", root, "--camera", "42", "--day", "20240101"}).out,
              "hour 2024010112 mask 00\nminute 202401011200 mask 00\nminute 202401011201 mask 00\n"
              "minute 202401011202 mask 00\n");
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
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Storvexctl(args).status, 2) << (args.empty() ? "" : args[0]) << " " << args.size();
    }
}

}  // namespace
