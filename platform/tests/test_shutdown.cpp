/*
 * Checks that a power-off request runs the command stored in the registry and reports how it went.
 * Each test writes its command with SetCommand() into a hive in a temporary folder, then calls
 * ExitWindowsEx and looks at the files the command made or at the last error. The hive folder is
 * process-wide state, so it has to be set before the command is written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/shutdown.h"

namespace fs = std::filesystem;

namespace {

// A private hive and folder per test; the command is set in the hive as a multi-string.
class PowerOff : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart; the removal below
        // clears what an earlier run with the same id may have left.
        folder_ = fs::temp_directory_path() / ("poweroff_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        zplat::SetRegistryFolder((folder_ / "registry").string());
    }
    void TearDown() override {
        zplat::SetRegistryFolder("");
        fs::remove_all(folder_);
    }
    static void SetCommand(const std::vector<std::wstring>& command) {
        // A multi-string ends each argument with a zero and the list with one more: {"touch", "x"}
        // becomes touch\0x\0\0, 9 characters. The size passed on is in bytes, so it is multiplied
        // by sizeof(wchar_t).
        std::wstring data;
        for (const std::wstring& argument : command) {
            data += argument + L'\0';
        }
        data += L'\0';
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-11", 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(
            RegSetValueExW(key, L"PowerOffCommand", 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size() * sizeof(wchar_t))),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    fs::path folder_;
};

TEST_F(PowerOff, RunsTheConfiguredCommandWithItsArgumentsTakenLiterally) {
    const fs::path marker = folder_ / "marker";
    // A shell would split this name at the semicolon and run touch x, leaving an x in the current
    // folder.
    const fs::path literal = folder_ / "a;b$(touch x)`id`";
    SetCommand({L"touch", marker.wstring(), literal.wstring()});
    ASSERT_TRUE(ExitWindowsEx(EWX_POWEROFF | EWX_FORCE, 0));
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_TRUE(fs::exists(literal));
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

// The program ignores SIGPIPE for itself; the command it starts has it back at its default, so
// one that sends it to itself ends by it (and fails).
TEST_F(PowerOff, TheCommandStartsWithSIGPIPEAtItsDefault) {
    struct sigaction ignore = {};
    struct sigaction before = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);
    SetCommand({L"sh", L"-c", L"kill -PIPE $$"});
    EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
    // The disposition belongs to the whole process, so it is put back for the tests that follow.
    sigaction(SIGPIPE, &before, nullptr);
}

TEST_F(PowerOff, FailuresAndOtherRequestsAreReported) {
    SetCommand({L"false"});
    EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
    // A program that cannot be started gives a different error from one that ran and failed.
    SetCommand({(folder_ / "no-such-program").wstring()});
    EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF | EWX_FORCE, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

}  // namespace
