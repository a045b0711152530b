/*
 * Checks how the recording and snapshot settings are loaded, defaulted and stored, against a
 * registry kept in a temporary folder. The fixture redirects the registry before a test body runs,
 * and the tests create the manager only afterwards, since its constructor already reads and
 * repairs values. settings_ looks at the same key from outside, to plant values beforehand or to
 * see what was really written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/config/ZelkRegister.h"
#include "base/PathUtil.h"
#include "platform/registry.h"
#include "plovix/RegisterMan.h"

namespace fs = std::filesystem;

namespace {

class RegisterMan : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        folder_ = fs::temp_directory_path() / ("plovix_settings_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        zplat::SetRegistryFolder(folder_.string());
    }
    void TearDown() override {
        zplat::SetRegistryFolder("");
        fs::remove_all(folder_);
    }
    // Mirrors the expected choice of drive: D: if it exists, otherwise C:, and an empty path when
    // neither does.
    static std::wstring DefaultFolder(const std::wstring& sub) {
        for (const wchar_t* drive : {L"D:\\", L"C:\\"}) {
            if (DirExistsW(drive)) {
                return drive + sub;
            }
        }
        return L"";
    }

    zelk::CZelkRegister settings_{HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Plovix"};
    fs::path folder_;
};

TEST_F(RegisterMan, FreshHiveGetsDefaultsWritten) {
    plovix::CRegisterMan man(false);
    EXPECT_EQ(man.GetRecordPath(), DefaultFolder(L"Plovix\\Record"));
    EXPECT_EQ(man.GetSnapshotPath(), DefaultFolder(L"Plovix\\Snapshot"));
    EXPECT_EQ(man.GetSnapshotType(), 2);
    std::wstring text;
    int type = 0;
    EXPECT_TRUE(settings_.ReadDword(L"SNAPTYPE", type));
    EXPECT_EQ(type, 2);
    // Without either drive the default is empty, and there is no stored path to compare.
    if (!man.GetRecordPath().empty()) {
        ASSERT_TRUE(settings_.ReadString(L"RECPATH", text));
        EXPECT_EQ(text, man.GetRecordPath());
    }
    EXPECT_TRUE(man.CanSetRecordPath());
    EXPECT_TRUE(man.SetRecordPath(L"C:\\rec"));
    ASSERT_TRUE(settings_.ReadString(L"RECPATH", text));
    EXPECT_EQ(text, L"C:\\rec");
    EXPECT_FALSE(man.SetSnapshotPath(nullptr));
}

TEST_F(RegisterMan, OddSnapshotTypeReadsAndIsRewrittenAsTwo) {
    // Must be planted before the manager is constructed.
    ASSERT_TRUE(settings_.WriteDword(L"SNAPTYPE", 7));
    ASSERT_TRUE(settings_.WriteString(L"SNAPPATH", L"C:\\snaps"));
    plovix::CRegisterMan man(false);
    EXPECT_EQ(man.GetSnapshotType(), 2);
    EXPECT_EQ(man.GetSnapshotPath(), L"C:\\snaps");
    int type = 0;
    ASSERT_TRUE(settings_.ReadDword(L"SNAPTYPE", type));
    EXPECT_EQ(type, 2);
    EXPECT_TRUE(man.SetSnapshotType(1));
    EXPECT_EQ(man.GetSnapshotType(), 1);
    // An out-of-range type is accepted but becomes 2, so success does not mean the value was kept.
    EXPECT_TRUE(man.SetSnapshotType(5));
    EXPECT_EQ(man.GetSnapshotType(), 2);
}

TEST_F(RegisterMan, ProtectedModeRefusesFoldersAndLeavesTheHiveAlone) {
    plovix::CRegisterMan man(true);
    EXPECT_FALSE(man.CanSetRecordPath());
    EXPECT_FALSE(man.CanSetSnapshotPath());
    EXPECT_FALSE(man.SetRecordPath(L"C:\\rec"));
    EXPECT_EQ(man.GetRecordPath(), man.GetTempFolder() + L"\\Plovix\\Record");
    EXPECT_EQ(man.GetSnapshotPath(), man.GetTempFolder() + L"\\Plovix\\Snapshot");
    // The type changes in memory only, as the value count of 0 below confirms.
    EXPECT_TRUE(man.SetSnapshotType(1));
    EXPECT_EQ(man.GetSnapshotType(), 1);
    // Starts at -1 so that the 0 must come from the call.
    int count = -1;
    EXPECT_TRUE(settings_.GetValueCount(count));
    EXPECT_EQ(count, 0);
}

}  // namespace
