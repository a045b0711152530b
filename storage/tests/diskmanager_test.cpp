#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "storage/diskmanager.h"
#include "storage/searchfunc.h"
#include "storage/tests/storetest.h"

using namespace Storvex;
using storvex_test::ListFiles;
using storvex_test::MakeRecordFile;
using storvex_test::TempDir;

namespace {

constexpr uint64_t kMiB = 1048576;

// The .bin files below a folder. Counted at every space query, so with readdir rather than a
// filesystem iterator that builds a path per entry.
size_t CountBinFiles(const std::string& folder) {
    size_t count = 0;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
        std::string name = entry->d_name;
        if (name[0] == '.') {
            continue;
        }
        if (entry->d_type == DT_DIR) {
            count += CountBinFiles(folder + "/" + name);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0) {
            ++count;
        }
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return count;
}

// Simulated volumes: each root has a size and other programs' files of `usedMB`; each record file
// below it takes `fileBytes`, its size when a test makes it with Record (sparse: next to nothing
// is written).
class DiskManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDiskSpaceSource([this](const std::wstring& folder, uint64_t& freeMB, uint64_t& totalMB) {
            auto it = volumes_.find(folder);
            if (it == volumes_.end()) {
                return false;
            }
            uint64_t used =
                it->second.usedMB * kMiB + CountBinFiles(WideToUtf8(folder)) * it->second.fileBytes;
            totalMB = it->second.totalMB;
            freeMB = used > totalMB * kMiB ? 0 : (totalMB * kMiB - used) / kMiB;
            return true;
        });
    }
    void TearDown() override {
        CDiskManager::Destroy();
        SetDiskSpaceSource({});
    }

    struct Volume {
        uint64_t totalMB;
        uint64_t usedMB;
        uint64_t fileBytes;
    };

    std::wstring AddRoot(const std::string& name, Volume volume) {
        std::wstring root = dir_.Root(name);
        volumes_[root] = volume;
        return root;
    }
    std::string Native(const std::wstring& root) { return WideToUtf8(root); }
    void Record(const std::wstring& root, uint32_t camera, int64_t minute) {
        std::filesystem::resize_file(MakeRecordFile(WideToUtf8(root), camera, minute),
                                     volumes_[root].fileBytes);
    }

    TempDir dir_;
    std::map<std::wstring, Volume> volumes_;
};

TEST_F(DiskManagerTest, NoRootAndTooSmallVolume) {
    CDiskManager* disks = CDiskManager::Instance();
    EXPECT_EQ(disks->AllocSpace(1, 5), kAllocNoRoot);
    EXPECT_EQ(disks->GetCurrentRoot(), L"");
    std::wstring small = AddRoot("small", {80, 0, 0});
    MakeRecordFile(Native(small), 1, 202401010000LL);  // a full root is chosen only when it holds records
    disks->SetManagePath({small});
    EXPECT_EQ(disks->GetCurrentRoot(), small);
    EXPECT_EQ(disks->AllocSpace(1, 5), kAllocTooSmall);
    EXPECT_EQ(ListFiles(Native(small)).size(), 1u);
}

// An empty root without room is never chosen; why it has none is the status a recorder reports.
TEST_F(DiskManagerTest, AnEmptyRootBelowTheMinimumIsTooSmallRatherThanFull) {
    const struct {
        const char* name;
        Volume volume;
        int32_t status;
    } cases[] = {
        {"small", {20, 0, 0}, QST_STATUS_DISK_TOO_SMALL},
        {"filled", {1000, 950, 0}, QST_STATUS_ALL_FULL},
    };
    for (const auto& c : cases) {
        CDiskManager* disks = CDiskManager::Instance();
        disks->SetManagePath({AddRoot(c.name, c.volume)});
        EXPECT_EQ(disks->GetCurrentRoot(), L"") << c.name;
        EXPECT_EQ(disks->NoRootStatus(), c.status) << c.name;
        CDiskManager::Destroy();
    }
}

TEST_F(DiskManagerTest, AdmitsWithAHundredMegabytesFree) {
    std::wstring root = AddRoot("a", {1000, 900, 0});
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});
    EXPECT_EQ(disks->AllocSpace(1, 5), kAllocOk);
    volumes_[root].usedMB = 901;
    EXPECT_EQ(disks->AllocSpace(1, 5), kAllocNothingToDelete);  // nothing recorded to delete
}

TEST_F(DiskManagerTest, FullWithoutCyclingStopsAndCyclingDeletesOldestFirst) {
    std::wstring root = AddRoot("a", {200, 0, 25 * kMiB});
    for (int64_t minute : {202401010100LL, 202401010101LL, 202401010200LL, 202401020000LL}) {
        Record(root, 3, minute);
    }
    Record(root, 4, 202401010130LL);
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});  // 5 files: 75 MB free
    disks->SetCycleRecord(3, false);
    EXPECT_EQ(disks->GetKeepHours(3), 720);
    EXPECT_EQ(disks->AllocSpace(3, 5), kAllocFullStop);
    EXPECT_EQ(ListFiles(Native(root)).size(), 5u);

    disks->SetCycleRecord(3, true);
    EXPECT_EQ(disks->AllocSpace(3, 5), kAllocOk);  // one file must go: 100 MB free
    std::vector<std::string> left = ListFiles(Native(root));
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(std::filesystem::path(left[0]).filename(), "20240101010100.bin");
    EXPECT_TRUE(disks->IsAllFull());  // a lone root deleting its own records

    volumes_[root].usedMB = 50;  // two more files must go: camera 4's 01:30, then camera 3's 01:01
    EXPECT_EQ(disks->AllocSpace(3, 5), kAllocOk);
    left = ListFiles(Native(root));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(std::filesystem::path(left[0]).filename(), "20240101020000.bin");
    EXPECT_FALSE(std::filesystem::exists(Native(root) + "XBRQ00000004"));
    EXPECT_FALSE(std::filesystem::exists(Native(root) + "XBRQ00000003/20240101/2024010101"));
}

TEST_F(DiskManagerTest, TwoRootsSwitchAndFreeTheOldestHours) {
    std::wstring a = AddRoot("a", {120, 0, 10 * kMiB});
    std::wstring b = AddRoot("b", {180, 0, 10 * kMiB});
    for (int64_t minute : {202401011000LL, 202401011100LL, 202401011200LL}) {
        Record(a, 1, minute);
    }
    for (int hour = 1; hour <= 9; ++hour) {
        Record(b, 1, 202401010000LL + hour * 100);
    }
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({b, a});
    EXPECT_EQ(disks->GetCurrentRoot(), a);  // the root with the newest records
    EXPECT_EQ(disks->AllocSpace(1, 5), kAllocOk);
    EXPECT_EQ(disks->GetCurrentRoot(), b);
    EXPECT_EQ(ListFiles(Native(a)).size(), 3u);  // A holds the newest records: untouched
    std::vector<std::string> left = ListFiles(Native(b));
    ASSERT_EQ(left.size(), 8u);
    EXPECT_EQ(std::filesystem::path(left[0]).filename(), "20240101020000.bin");
    EXPECT_FALSE(std::filesystem::exists(Native(b) + "XBRQ00000001/20240101/2024010101"));
    std::vector<std::wstring> roots;
    disks->GetRoots(roots);
    EXPECT_EQ(roots, (std::vector<std::wstring>{b, a}));
}

TEST_F(DiskManagerTest, StillShortAfterTheDeletionLimitIsAFailure) {
    std::wstring root = AddRoot("a", {1000, 882, 400 * 1024});  // 300 files of 400 KiB fill the rest
    for (int minute = 0; minute < 50; ++minute) {
        for (int hour = 0; hour < 6; ++hour) {
            Record(root, 2, 202401010000LL + hour * 100 + minute);
        }
    }
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});
    // At most 100 deletions per check; the manager checks again after choosing a root.
    EXPECT_EQ(disks->AllocSpace(2, 5), kAllocNothingToDelete);
    EXPECT_EQ(ListFiles(Native(root)).size(), 300u - 200u);
}

TEST_F(DiskManagerTest, RecordsAreDeletedOnlyWhenThatMakesTheRoom) {
    // Four 10 MiB minutes on 200 MB; another program's file takes the rest but `foreignMB`.
    struct Case {
        uint64_t foreignMB;
        int result;
        size_t left;
    } cases[] = {
        {100, kAllocOk, 0},               // 60 MB free: deleting all four makes the 100 MB
        {101, kAllocNothingToDelete, 4},  // 1 MB short even then: all four are kept
    };
    for (const Case& c : cases) {
        std::wstring root = AddRoot(std::to_string(c.foreignMB), {200, c.foreignMB, 10 * kMiB});
        for (int64_t minute : {202401010100LL, 202401010101LL, 202401010102LL, 202401010103LL}) {
            Record(root, 3, minute);
        }
        CDiskManager* disks = CDiskManager::Instance();
        disks->SetManagePath({root});
        EXPECT_EQ(disks->AllocSpace(9, 5), c.result) << c.foreignMB;
        EXPECT_EQ(ListFiles(Native(root)).size(), c.left) << c.foreignMB;
        CDiskManager::Destroy();
    }
}

TEST_F(DiskManagerTest, ReserveCountsOnEveryRoot) {
    std::wstring root = AddRoot("a", {1000, 0, 0});
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});
    disks->SetReserveSize(850);
    EXPECT_EQ(disks->AllocSpace(1, 5), kAllocOk);
    disks->SetReserveSize(901);
    EXPECT_EQ(disks->AllocSpace(1, 5), kAllocTooSmall);
}

TEST_F(DiskManagerTest, KeepHoursRemovesAtMostTenOldFilesPerCall) {
    std::wstring root = AddRoot("a", {100000, 0, 0});
    for (int minute = 0; minute < 15; ++minute) {
        MakeRecordFile(Native(root), 6, 202401011100LL + minute);
    }
    MakeRecordFile(Native(root), 6, 202401011130LL);
    MakeRecordFile(Native(root), 6, 202401011230LL);
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});
    disks->SetKeepHours(6, 1);
    EXPECT_TRUE(disks->GetCycleRecord(6));
    disks->RemoveOutOfDay(6, -1);  // a writer's first file deletes nothing
    EXPECT_EQ(ListFiles(Native(root)).size(), 17u);
    disks->RemoveOutOfDay(6, 202401011230LL);
    EXPECT_EQ(ListFiles(Native(root)).size(), 7u);
    disks->RemoveOutOfDay(6, 202401011230LL);
    std::vector<std::string> left = ListFiles(Native(root));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(std::filesystem::path(left[0]).filename(), "20240101113000.bin");
}

TEST_F(DiskManagerTest, StatisticsAndReleasedBytes) {
    std::wstring a = AddRoot("a", {100000, 0, 0});
    std::wstring b = AddRoot("b", {100000, 0, 0});
    MakeRecordFile(Native(a), 8, 202401011005LL, 0, 800);
    MakeRecordFile(Native(b), 8, 202401010959LL, 0, 800);
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({a, b});
    EXPECT_EQ(disks->AllocSpace(8, 1), kAllocOk);
    std::wstring current = disks->GetCurrentRoot();
    std::wstring file = Utf8ToWide(MakeRecordFile(WideToUtf8(current), 8, 202401011006LL, 0, 1799));
    ASSERT_TRUE(disks->AddFile(8, file));
    // Without saved totals the scan counted each root's closed file; the close added the third.
    EXPECT_EQ(disks->StatTime(8), 3);
    EXPECT_EQ(disks->StatSize(8), 6);                     // 2,000 bytes on one root, 4,999 on the other
    EXPECT_EQ(disks->StatNewestTime(8).sec, 1704103560);  // 2024-01-01 10:06 UTC
    disks->ReleaseFile(current, 8, 1000000);              // more than the root holds: its bytes fall to 0
    EXPECT_EQ(disks->StatSize(8), 2);
    EXPECT_EQ(disks->StatTime(8), 2);
    disks->ReleaseFile(current, 8, 1);
    disks->ReleaseFile(current, 8, 1);  // the root's count of 0 stays 0
    EXPECT_EQ(disks->StatTime(8), 1);
    disks->SaveStatistics();
    EXPECT_TRUE(std::filesystem::exists(WideToUtf8(current) + "XBRQ00000008/dvr_xbrq.data.cfg"));
}

}  // namespace
