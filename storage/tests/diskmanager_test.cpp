#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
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
        SetDiskSpaceSource([this](const std::wstring& folder, uint64_t& freeBytes, uint64_t& totalBytes) {
            auto it = volumes_.find(folder);
            if (it == volumes_.end()) {
                return false;
            }
            uint64_t used = it->second.usedMB * kMiB + it->second.foreignBytes +
                            CountBinFiles(WideToUtf8(folder)) * it->second.fileBytes;
            totalBytes = it->second.totalMB * kMiB;
            freeBytes = used > totalBytes ? 0 : totalBytes - used;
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
        uint64_t foreignBytes = 0;  // another program's, beside usedMB
    };

    std::wstring AddRoot(const std::string& name, Volume volume) {
        std::wstring root = dir_.Root(name);
        volumes_[root] = volume;
        return root;
    }
    std::string Native(const std::wstring& root) { return WideToUtf8(root); }
    std::string Record(const std::wstring& root, uint32_t camera, int64_t minute) {
        std::string path = MakeRecordFile(WideToUtf8(root), camera, minute);
        std::filesystem::resize_file(path, volumes_[root].fileBytes);
        return path;
    }
    // A minute this store wrote and closed.
    void Write(const std::wstring& root, uint32_t camera, int64_t minute) {
        ASSERT_TRUE(CDiskManager::Instance()->AddFile(camera, Utf8ToWide(Record(root, camera, minute))));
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
    std::wstring root = AddRoot("a", {200, 4, 20 * kMiB});
    for (int64_t minute : {202401010100LL, 202401010101LL, 202401010200LL, 202401020000LL}) {
        Record(root, 3, minute);
    }
    Record(root, 4, 202401010130LL);
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});  // 5 files: 96 MB free
    disks->SetCycleRecord(3, false);
    EXPECT_EQ(disks->GetKeepHours(3), 720);
    EXPECT_EQ(disks->AllocSpace(3, 5), kAllocFullStop);
    EXPECT_EQ(ListFiles(Native(root)).size(), 5u);

    disks->SetCycleRecord(3, true);
    // Short by less than the next file, as a cycling store stops: one file goes, 116 MB free.
    EXPECT_EQ(disks->AllocSpace(3, 5), kAllocOk);
    std::vector<std::string> left = ListFiles(Native(root));
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(std::filesystem::path(left[0]).filename(), "20240101010100.bin");
    EXPECT_TRUE(disks->IsAllFull());  // a lone root deleting its own records

    Write(root, 3, 202401020001LL);  // 76 MB free: two files must go, camera 4's 01:30, then 3's 01:01
    Write(root, 3, 202401020002LL);
    EXPECT_EQ(disks->AllocSpace(3, 5), kAllocOk);
    left = ListFiles(Native(root));
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(std::filesystem::path(left[0]).filename(), "20240101020000.bin");
    EXPECT_FALSE(std::filesystem::exists(Native(root) + "XBRQ00000004"));
    EXPECT_FALSE(std::filesystem::exists(Native(root) + "XBRQ00000003/20240101/2024010101"));
}

TEST_F(DiskManagerTest, TwoRootsSwitchAndFreeTheOldestHours) {
    std::wstring a = AddRoot("a", {120, 0, 10 * kMiB});
    std::wstring b = AddRoot("b", {186, 0, 10 * kMiB});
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
    std::wstring root = AddRoot("a", {1000, 700, kMiB});
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});
    disks->SetReserveSize(150);
    EXPECT_EQ(disks->AllocSpace(2, 5), kAllocOk);  // 300 MB free
    for (int minute = 0; minute < 50; ++minute) {
        for (int hour = 0; hour < 6; ++hour) {
            Write(root, 2, 202401010000LL + hour * 100 + minute);  // the store fills the disk
        }
    }
    // At most 100 deletions per check; the manager checks again after choosing a root.
    EXPECT_EQ(disks->AllocSpace(2, 5), kAllocNothingToDelete);
    EXPECT_EQ(ListFiles(Native(root)).size(), 300u - 200u);
}

TEST_F(DiskManagerTest, RecordsAreDeletedOnlyForWhatTheStoreWrote) {
    // Four 10 MiB minutes on 200 MB with 100 MB free; then the store writes minutes and another
    // program's file grows, as each row says, before the next file asks for room.
    struct Case {
        const char* name;
        int written;
        uint64_t foreignKiB;
        int result;
        size_t left;
    } cases[] = {
        {"own minute", 1, 0, kAllocOk, 4},                         // its oldest minute makes room for it
        {"own minutes", 2, 0, kAllocOk, 4},                        // two for two
        {"foreign growth", 0, 1024, kAllocNothingToDelete, 4},     // nothing written: nothing deleted
        {"both", 1, 1024, kAllocNothingToDelete, 5},               // the other file took room too
        {"all foreign", 0, 100 * 1024, kAllocNothingToDelete, 4},  // deleting all four would make it
    };
    for (const Case& c : cases) {
        std::wstring root = AddRoot(c.name, {200, 60, 10 * kMiB});
        for (int64_t minute : {202401010100LL, 202401010101LL, 202401010102LL, 202401010103LL}) {
            Record(root, 3, minute);
        }
        CDiskManager* disks = CDiskManager::Instance();
        disks->SetManagePath({root});
        ASSERT_EQ(disks->AllocSpace(3, 5), kAllocOk) << c.name;
        for (int i = 0; i < c.written; ++i) {
            Write(root, 3, 202401010104LL + i);
        }
        volumes_[root].foreignBytes = c.foreignKiB * 1024;
        EXPECT_EQ(disks->AllocSpace(3, 5), c.result) << c.name;
        EXPECT_EQ(ListFiles(Native(root)).size(), c.left) << c.name;
        CDiskManager::Destroy();
    }
}

TEST_F(DiskManagerTest, AnotherFileThatGrowsLittleByLittleStopsTheDeletions) {
    // Each minute the store writes 10 MiB and another file grows by 40 KiB: the first minute's
    // deletion may cover that, the next no longer does, and none follows while it keeps growing.
    std::wstring root = AddRoot("a", {200, 60, 10 * kMiB});
    for (int64_t minute : {202401010100LL, 202401010101LL, 202401010102LL, 202401010103LL}) {
        Record(root, 3, minute);
    }
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});
    ASSERT_EQ(disks->AllocSpace(3, 5), kAllocOk);
    int results[] = {kAllocOk, kAllocNothingToDelete, kAllocNothingToDelete};
    for (int minute = 0; minute < 3; ++minute) {
        Write(root, 3, 202401010104LL + minute);
        volumes_[root].foreignBytes += 40 * 1024;
        EXPECT_EQ(disks->AllocSpace(3, 5), results[minute]) << minute;
    }
    // Two went for the first minute (the first was 40 KiB short); the store wrote two since.
    EXPECT_EQ(ListFiles(Native(root)).size(), 5u);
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

TEST_F(DiskManagerTest, ARootAnotherProcessHoldsIsReadButNeitherRecoveredNorChosen) {
    std::wstring root = AddRoot("a", {100000, 0, 0});
    MakeRecordFile(Native(root), 1, 202401011200LL);
    const std::string open = Native(root) + "XBRQ00000001/20240101/2024010112/20240101120100_.bin";
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t other = fork();
    ASSERT_NE(other, -1);
    if (other == 0) {
        // Another process of the program: takes the root, writes a minute, ends when told.
        close(ready[0]);
        close(done[1]);
        CDiskManager::Instance()->SetManagePath({root});
        std::ofstream(open) << "being written";
        char byte = 0;
        bool told = write(ready[1], &byte, 1) == 1 && read(done[0], &byte, 1) >= 0;
        _exit(told ? 0 : 1);
    }
    close(ready[1]);
    close(done[0]);
    pollfd told{ready[0], POLLIN, 0};
    char byte = 0;
    if (poll(&told, 1, 60000) != 1 || read(ready[0], &byte, 1) != 1) {
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
        FAIL() << "the other process never took the root";
    }

    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});
    EXPECT_EQ(disks->GetCurrentRoot(), L"");
    std::vector<std::wstring> roots;
    disks->GetRoots(roots);
    EXPECT_EQ(roots, std::vector<std::wstring>{root});  // still searched and played here
    EXPECT_EQ(disks->AllocSpace(2, 5), kAllocNoRoot);
    EXPECT_EQ(disks->NoRootStatus(), QST_STATUS_NO_ROOT);
    EXPECT_EQ(storvex_test::ReadAll(open).size(), 13u);  // the other's open minute is left alone

    close(done[1]);
    int status = -1;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(status, 0);
    disks->SetManagePath({root});  // the process that held it has ended
    EXPECT_EQ(disks->GetCurrentRoot(), root);
    EXPECT_TRUE(std::filesystem::exists(open + ".bad"));  // what it left is taken care of now
    EXPECT_EQ(disks->StatTime(1), 1);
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
