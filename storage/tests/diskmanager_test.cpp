#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "storage/diskmanager.h"
#include "storage/dump.h"
#include "storage/searchfunc.h"
#include "storage/tests/storetest.h"
#include "tests/DiskTables.h"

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

    // A 200 MB volume, 100 MB free, whose store holds four 10 MiB minutes of camera 3 and has just
    // found room for the next.
    void StartFourMinuteStore(const std::wstring& root) {
        for (int64_t minute : {202401010100LL, 202401010101LL, 202401010102LL, 202401010103LL}) {
            Record(root, 3, minute);
        }
        CDiskManager::Instance()->SetManagePath({root});
        EXPECT_EQ(CDiskManager::Instance()->AllocSpace(3, 5), kAllocOk);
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
        {"filled", {1000, 950, 0}, QST_STATUS_DISK_FULL},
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

// Room is made only from the minutes of cameras that cycle: a camera set not to cycle keeps its own,
// the oldest on the root included, and what only its minutes could free is no room to be made.
TEST_F(DiskManagerTest, ACameraSetNotToCycleKeepsItsMinutesBesideCyclingOnes) {
    std::wstring root = AddRoot("a", {200, 60, 10 * kMiB});
    for (int64_t minute : {202401010100LL, 202401010101LL}) {
        Record(root, 3, minute);
    }
    for (int64_t minute : {202401010102LL, 202401010103LL}) {
        Record(root, 4, minute);
    }
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});  // 100 MB free
    disks->SetCycleRecord(3, false);
    EXPECT_EQ(disks->AllocSpace(4, 5), kAllocOk);
    volumes_[root].foreignBytes = 5 * kMiB;
    EXPECT_EQ(disks->AllocSpace(4, 5), kAllocOk);  // camera 4's oldest goes, not camera 3's
    std::vector<std::string> left = ListFiles(Native(root));
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(std::filesystem::path(left[0]).filename(), "20240101010000.bin");
    EXPECT_EQ(std::filesystem::path(left[1]).filename(), "20240101010100.bin");
    // Camera 4 keeps the minute it closed last while it writes: only camera 3's could make room.
    volumes_[root].foreignBytes = 15 * kMiB;
    EXPECT_EQ(disks->AllocSpace(4, 5), kAllocNothingToDelete);
    EXPECT_EQ(ListFiles(Native(root)).size(), 3u);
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

TEST_F(DiskManagerTest, AShortfallBeyondOneChecksDeletionsIsMadeUpOverTheNextChecks) {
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
    // 250 minutes must go; at most 100 per check, each check admitting the file.
    for (size_t left : {200u, 100u, 50u, 50u}) {
        EXPECT_EQ(disks->AllocSpace(2, 5), kAllocOk) << left;
        EXPECT_EQ(ListFiles(Native(root)).size(), left);
    }
}

TEST_F(DiskManagerTest, RecordsAreDeletedOnlyWhileDeletingCanMakeTheRoom) {
    // Four 10 MiB minutes on 200 MB with 100 MB free; then the store writes minutes and another
    // program's file grows, as each row says, before the next file asks for room. Whatever took
    // the room, the store's oldest minutes make it when they can; when even all of them could not,
    // every one is kept.
    struct Case {
        const char* name;
        int written;
        uint64_t foreignKiB;
        bool leftRoomFile;  // a room file an earlier version left on the root, which says nothing now
        int result;
        size_t left;
    } cases[] = {
        {"own minute", 1, 0, false, kAllocOk, 4},
        {"own minutes", 2, 0, false, kAllocOk, 4},
        {"foreign growth", 0, 1024, false, kAllocOk, 3},
        {"both", 1, 1024, false, kAllocOk, 3},
        {"foreign growth, a room file left", 0, 1024, true, kAllocOk, 3},
        {"all foreign", 0, 100 * 1024, false, kAllocNothingToDelete, 4},  // deleting all four would not
        // Deleting all four would, but the camera keeps the one it closed last while it writes.
        {"foreign growth only the last minute could pay for", 0, 35 * 1024, false, kAllocNothingToDelete, 4},
    };
    for (const Case& c : cases) {
        std::wstring root = AddRoot(c.name, {200, 60, 10 * kMiB});
        if (c.leftRoomFile) {
            // Room for exactly the four minutes above the target, on this volume.
            std::ofstream room(Native(root) + "dvr_xbrq.room.cfg", std::ios::binary);
            room.put('R');
            for (uint64_t value : {uint64_t{140} * kMiB, uint64_t{40} * kMiB, uint64_t{200} * kMiB}) {
                for (int i = 0; i < 8; ++i) {
                    room.put(char(value >> (8 * i)));
                }
            }
        }
        StartFourMinuteStore(root);
        CDiskManager* disks = CDiskManager::Instance();
        for (int i = 0; i < c.written; ++i) {
            Write(root, 3, 202401010104LL + i);
        }
        volumes_[root].foreignBytes = c.foreignKiB * 1024;
        EXPECT_EQ(disks->AllocSpace(3, 5), c.result) << c.name;
        EXPECT_EQ(ListFiles(Native(root)).size(), c.left) << c.name;
        CDiskManager::Destroy();
    }
}

// Two cameras each writing beside the one minute they have, the first asking room for its next one,
// with no room left for that: the disk is too small for them when it could not hold the 100 MB kept
// free beside those four minutes, whatever else is on it; otherwise other files take the room, and
// it is full.
TEST_F(DiskManagerTest, AStoreTooSmallForItsOwnMinutesSaysSoRatherThanFull) {
    const struct {
        const char* name;
        uint64_t totalMB;
        uint64_t otherMB;  // what else the volume holds beside another program's file
        uint64_t foreignMiB;
        int result;
    } cases[] = {{"the store's own minutes", 120, 0, 0, kAllocTooSmall},
                 {"another program's file", 150, 0, 25, kAllocNothingToDelete},
                 {"another program's file on a disk too small anyway", 120, 0, 100, kAllocTooSmall},
                 // Room for the three minutes there are, and not for the fourth the camera asks for.
                 {"the store's own minutes and a little else", 135, 6, 0, kAllocTooSmall}};
    for (const auto& c : cases) {
        std::wstring root = AddRoot(c.name, {c.totalMB, c.otherMB, 10 * kMiB});
        for (uint32_t camera : {1u, 2u}) {
            Record(root, camera, 202401011000LL);
        }
        CDiskManager* disks = CDiskManager::Instance();
        disks->SetManagePath({root});
        for (uint32_t camera : {1u, 2u}) {
            ASSERT_EQ(disks->AllocSpace(camera, 5), kAllocOk) << c.name;
        }
        // The first has closed its minute as it asks; the second writes its next one.
        const std::string open = Native(root) + "XBRQ00000002/20240101/2024010110/20240101100100_.bin";
        std::ofstream(open).close();
        std::filesystem::resize_file(open, 10 * kMiB);
        MarkFileOpen(Utf8ToWide(open), true);
        volumes_[root].foreignBytes = c.foreignMiB * kMiB;
        EXPECT_EQ(disks->AllocSpace(1, 5), c.result) << c.name;
        EXPECT_EQ(ListFiles(Native(root)).size(), 3u) << c.name;
        MarkFileOpen(Utf8ToWide(open), false);
        CDiskManager::Destroy();
    }
}

// A minute removed behind the store's back is not counted on: the deletion that finds it gone
// reads the camera's folders again, and the totals say what the disk holds.
TEST_F(DiskManagerTest, AMinuteDeletedElsewhereLeavesNoTotalsBehind) {
    std::wstring root = AddRoot("a", {200, 60, 10 * kMiB});
    StartFourMinuteStore(root);
    CDiskManager* disks = CDiskManager::Instance();
    std::filesystem::remove(ListFiles(Native(root))[0]);
    volumes_[root].foreignBytes = 10 * kMiB + 1;  // one minute more must go
    EXPECT_EQ(disks->AllocSpace(3, 5), kAllocOk);
    EXPECT_EQ(ListFiles(Native(root)).size(), 2u);
    EXPECT_EQ(disks->StatTime(3), 2);
    EXPECT_EQ(disks->StatSize(3), int32_t(2 * 10 * kMiB / 1000));
}

// A minute that a writable disk will not let go is left there, out of the lists, and told once: the
// next oldest goes in its place, and the store cycles on past it, also once the camera is read
// again from its folders. It stays counted: it is on the disk.
TEST_F(DiskManagerTest, AMinuteThatCannotBeRemovedIsLeftAndTheNextOldestGoes) {
    std::wstring root = AddRoot("a", {200, 60, 10 * kMiB});
    StartFourMinuteStore(root);
    CDiskManager* disks = CDiskManager::Instance();
    ASSERT_EQ(disks->TakeLeftOnDisk(), 0);
    const std::vector<std::string> four = ListFiles(Native(root));
    MarkFileOpen(Utf8ToWide(four[0]), true);  // its removal is refused, and it stays
    volumes_[root].foreignBytes = 5 * kMiB;
    EXPECT_EQ(disks->AllocSpace(3, 5), kAllocOk);
    EXPECT_EQ(ListFiles(Native(root)), (std::vector<std::string>{four[0], four[2], four[3]}));
    EXPECT_EQ(disks->TakeLeftOnDisk(), 1);
    EXPECT_EQ(disks->StatTime(3), 3);
    // Read again from its folders (its oldest was deleted elsewhere): the minute left there is no
    // list's oldest.
    Write(root, 3, 202401010104LL);
    std::filesystem::remove(four[2]);
    volumes_[root].foreignBytes = 15 * kMiB;
    EXPECT_EQ(disks->AllocSpace(3, 5), kAllocOk);
    const std::vector<std::string> now = ListFiles(Native(root));
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], four[0]);
    EXPECT_EQ(std::filesystem::path(now[1]).filename(), "20240101010400.bin");
    EXPECT_EQ(disks->TakeLeftOnDisk(), 0);
    MarkFileOpen(Utf8ToWide(four[0]), false);
}

// After the clock was set back, the minutes named later than the one about to be written were
// recorded before the step: they go first (each camera's from its earliest), then the oldest.
TEST_F(DiskManagerTest, AfterTheClockWasSetBackTheMinutesNamedLaterGoFirst) {
    std::wstring root = AddRoot("a", {200, 40, 10 * kMiB});
    for (int64_t minute : {202401021200LL, 202401021201LL, 202401021202LL, 202401021203LL}) {
        Record(root, 3, minute);
    }
    Record(root, 4, 202401021159LL);
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});
    ASSERT_EQ(disks->AllocSpace(3, 5, 202401011200LL), kAllocOk);  // 110 MB free
    // Camera 3 a day back: each round closes its minutes, then asks room for the next one.
    const struct {
        std::vector<int64_t> written;
        int64_t next;
        std::vector<std::string> left;  // camera 3's, then camera 4's
        int64_t newest;                 // camera 3's, as seconds
    } rounds[] = {
        {{202401011200LL, 202401011201LL, 202401011202LL},
         202401011203LL,
         {"20240101120000", "20240101120100", "20240101120200", "20240102120200", "20240102120300",
          "20240102115900"},
         1704196980},  // 2024-01-02 12:03
        {{202401011203LL, 202401011204LL},
         202401011205LL,
         {"20240101120000", "20240101120100", "20240101120200", "20240101120300", "20240101120400",
          "20240102115900"},
         1704110640},  // 2024-01-01 12:04
        {{202401011205LL},
         202401011206LL,
         {"20240101120000", "20240101120100", "20240101120200", "20240101120300", "20240101120400",
          "20240101120500"},
         1704110700},
        {{202401011206LL},
         202401011207LL,
         {"20240101120100", "20240101120200", "20240101120300", "20240101120400", "20240101120500",
          "20240101120600"},
         1704110760},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.next);
        for (int64_t minute : round.written) {
            Write(root, 3, minute);
        }
        EXPECT_EQ(disks->AllocSpace(3, 5, round.next), kAllocOk);
        std::vector<std::string> left;
        for (const std::string& path : ListFiles(Native(root))) {
            left.push_back(std::filesystem::path(path).stem().string());
        }
        EXPECT_EQ(left, round.left);
        EXPECT_EQ(disks->StatNewestTime(3).sec, round.newest);
    }
}

// A volume that does not answer is no usable root, not a small disk: the writers go on with
// another root, and with none left the status is that no root can be used.
TEST_F(DiskManagerTest, ARootWhoseVolumeDoesNotAnswerIsGivenUp) {
    std::wstring a = AddRoot("a", {1000, 0, kMiB});
    std::wstring b = AddRoot("b", {1000, 0, kMiB});
    Record(a, 1, 202401011200LL);
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({a, b});
    ASSERT_EQ(disks->GetCurrentRoot(), a);
    volumes_.erase(a);
    EXPECT_EQ(disks->AllocSpace(1, 5), kAllocOk);
    EXPECT_EQ(disks->GetCurrentRoot(), b);
    volumes_.erase(b);
    EXPECT_EQ(disks->AllocSpace(1, 5), kAllocNoRoot);
    EXPECT_EQ(disks->NoRootStatus(), QST_STATUS_NO_ROOT);
}

// Camera 1's writer, started on the manager's current root, fed a picture at a second after noon.
class NoonWriter {
public:
    NoonWriter() {
        writer_.SetRoot(CDiskManager::Instance()->GetCurrentRoot());
        param_.mode = QST_MODE_FLAGS;
        param_.rate = 100;
        writer_.Start(param_);
    }
    bool Feed(int32_t second) {
        return writer_.InputData(packet_.data(), uint32_t(packet_.size()), {kNoon + second, 0});
    }
    // Recording stopped and started again.
    void Restart() {
        writer_.Stop();
        writer_.Start(param_);
    }
    CDump& Writer() { return writer_; }

private:
    CDump writer_{1, "Camera"};
    QSTRecordParam param_{};
    const std::vector<uint8_t> packet_ = storvex_test::MakePacket(0x50, 0, 1);
};

// The root switch: a root whose disk goes (unmounted, unplugged, or another file system shown in
// its place) is left at the writer's next look, within seconds, for the other root; with none left
// the writer waits and says the disk is not there. Nothing more is written beneath it, not even the
// minute left open on it, also when recording stops and starts again. When the disk is back, a root
// without another is taken again by itself and the rest of the minute in progress is recorded on it.
TEST_F(DiskManagerTest, ARootWhoseDiskGoesIsLeftAndTakenAgainWhenItIsBack) {
    const struct {
        const char* name;
        const char* mountPoint;  // below the test's folder
        zelk_test::DiskTables::Kind kind;
    } cases[] = {
        {"a disk the file system table names", "usb", zelk_test::DiskTables::kNamed},
        {"a removable disk", "media/user/USB", zelk_test::DiskTables::kRemovable},
        {"a disk known by the file system the root was taken on", "disk", zelk_test::DiskTables::kUnnamed},
    };
    for (const auto& c : cases) {
        for (const size_t roots : {1u, 2u}) {
            SCOPED_TRACE(std::string(c.name) + (roots == 1 ? ", one root" : ", two roots"));
            const std::string point = dir_.Path() + "/" + c.mountPoint;
            const zelk_test::DiskTables tables(dir_.Path(), point, c.kind);
            tables.Plug(true);
            const std::wstring disk = AddRoot(std::string(c.mountPoint) + "/rec", {1000, 0, kMiB});
            const std::wstring other = AddRoot("other", {1000, 0, kMiB});
            std::vector<std::wstring> managed{disk, other};
            managed.resize(roots);
            CDiskManager* disks = CDiskManager::Instance();
            disks->SetManagePath(managed);
            NoonWriter writer;
            ASSERT_EQ(writer.Writer().Root(), disk);
            // A minute and the first packet of the next on the disk; then it is pulled out.
            for (int32_t second : {0, 15, 30, 45, 60}) {
                EXPECT_TRUE(writer.Feed(second)) << second;
            }
            tables.Plug(false);
            const std::map<std::string, uintmax_t> beneath = storvex_test::FileSizes(point);
            // Recording turned off and on again meanwhile: the minute left open is neither saved nor
            // renamed where the disk was.
            writer.Restart();
            for (int32_t second : {75, 90, 105, 120}) {
                EXPECT_EQ(writer.Feed(second), roots == 2) << second;
            }
            EXPECT_EQ(storvex_test::FileSizes(point), beneath) << "written beneath the disk";
            if (roots == 1) {
                EXPECT_EQ(writer.Writer().Error(), QST_STATUS_DISK_ABSENT);
                EXPECT_EQ(disks->NoRootStatus(), QST_STATUS_DISK_ABSENT);
            } else {
                EXPECT_EQ(writer.Writer().Root(), other);
            }
            // Back after the first packet of the third minute.
            tables.Plug(true);
            for (int32_t second : {135, 150, 165, 180}) {
                EXPECT_TRUE(writer.Feed(second)) << second;
            }
            writer.Writer().Stop();
            EXPECT_TRUE(std::filesystem::exists(Native(roots == 1 ? disk : other) +
                                                "XBRQ00000001/20240101/2024010112/20240101120200.bin"));
            CDiskManager::Destroy();
            std::filesystem::remove_all(point);
            std::filesystem::remove_all(Native(other));
        }
    }
}

// Until its next look a writer without a root tells why as the look found it, and so does the
// store: a disk plugged in meanwhile is no root that cannot be used, only one not taken up yet.
TEST_F(DiskManagerTest, AWriterWithoutARootTellsWhyAsItsLookFoundIt) {
    const zelk_test::DiskTables tables(dir_.Path(), dir_.Path() + "/usb");
    const std::wstring disk = AddRoot("usb/rec", {1000, 0, kMiB});
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({disk});
    NoonWriter writer;
    EXPECT_FALSE(writer.Feed(0));
    EXPECT_EQ(writer.Writer().Error(), QST_STATUS_DISK_ABSENT);
    tables.Plug(true);
    EXPECT_EQ(disks->NoRootStatus(), QST_STATUS_DISK_ABSENT);
    EXPECT_FALSE(writer.Feed(2));
    EXPECT_EQ(writer.Writer().Error(), QST_STATUS_DISK_ABSENT);
    EXPECT_TRUE(writer.Feed(5));
    writer.Writer().Stop();
}

// Each minute is filed by its own day and hour, wherever it falls beside the camera's oldest and
// newest: after the clock was set back, the deletions still take the minutes in time order, each
// removing its file.
TEST_F(DiskManagerTest, AMinuteIsFiledByItsOwnDayAndHour) {
    const struct {
        const char* name;
        std::vector<int64_t> kept;   // on the disk when the camera is read
        std::vector<int64_t> added;  // closed afterwards, in this order
    } cases[] = {
        {"back an hour, every minute in one hour",
         {202401011200, 202401011201, 202401011202},
         {202401011158, 202401011159}},
        {"back into the oldest of two hours", {202401011150, 202401011201}, {202401011155}},
        {"back a day", {202401020000, 202401020001}, {202401012359}},
        {"forward into a new hour and day", {202401012358}, {202401012359, 202401020000, 202401020001}},
    };
    const uint32_t camera = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring root = AddRoot(c.name, {100000, 0, 0});
        for (int64_t minute : c.kept) {
            MakeRecordFile(Native(root), camera, minute);
        }
        CDiskCamera entry(root, camera, true);
        ASSERT_TRUE(entry.Load());
        std::vector<int64_t> all = c.kept;
        for (int64_t minute : c.added) {
            entry.AddFile(Utf8ToWide(MakeRecordFile(Native(root), camera, minute)));
            all.push_back(minute);
            EXPECT_EQ(entry.Oldest(), *std::min_element(all.begin(), all.end()));
        }
        std::sort(all.begin(), all.end());
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_TRUE(entry.RemoveOldestFile());
            EXPECT_EQ(entry.HasFiles(), i + 1 < all.size());
            EXPECT_EQ(ListFiles(Native(root)).size(), all.size() - i - 1);
            if (i + 1 < all.size()) {
                EXPECT_EQ(entry.Oldest(), all[i + 1]);
            }
        }
        EXPECT_FALSE(std::filesystem::exists(Native(root) + "XBRQ00000005"));
    }
}

// A minute is counted on the root that holds it, though another camera's check made the other
// root current while it was open.
TEST_F(DiskManagerTest, AMinuteIsCountedOnTheRootThatHoldsIt) {
    std::wstring a = AddRoot("a", {120, 0, 10 * kMiB});
    std::wstring b = AddRoot("b", {1000, 0, 10 * kMiB});
    for (int64_t minute : {202401011000LL, 202401011001LL}) {
        Record(a, 1, minute);
        Record(a, 2, minute);
    }
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({a, b});
    ASSERT_EQ(disks->GetCurrentRoot(), a);
    Write(a, 2, 202401011002LL);  // 70 MB free, and A holds the newest minutes: on to B
    ASSERT_EQ(disks->AllocSpace(1, 5), kAllocOk);
    ASSERT_EQ(disks->GetCurrentRoot(), b);
    Write(a, 1, 202401011002LL);  // camera 1's minute, open on A until now
    Write(b, 2, 202401011003LL);
    EXPECT_EQ(disks->StatTime(1), 3);
    EXPECT_EQ(disks->StatTime(2), 4);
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
    ASSERT_EQ(disks->GetCurrentRoot(), root);  // a writer's, as records are deleted only there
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

TEST_F(DiskManagerTest, ARootAnotherProcessWritesOnIsReadButNeitherRecoveredNorChosen) {
    std::wstring root = AddRoot("a", {100000, 0, 0});
    MakeRecordFile(Native(root), 1, 202401011200LL);
    const std::string open = Native(root) + "XBRQ00000001/20240101/2024010112/20240101120100_.bin";
    storvex_test::OtherProcess other([&] {
        // It takes the root as its writers do, and writes a minute.
        CDiskManager::Instance()->SetManagePath({root});
        CDiskManager::Instance()->GetCurrentRoot();
        std::ofstream(open) << "being written";
    });
    ASSERT_TRUE(other.Acted());

    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});
    EXPECT_EQ(disks->GetCurrentRoot(), L"");
    EXPECT_TRUE(disks->RootHeldElsewhere());
    std::vector<std::wstring> roots;
    disks->GetRoots(roots);
    EXPECT_EQ(roots, std::vector<std::wstring>{root});  // still searched and played here
    EXPECT_EQ(disks->StatTime(1), 1);
    EXPECT_EQ(disks->AllocSpace(2, 5), kAllocNoRoot);
    EXPECT_EQ(disks->NoRootStatus(), QST_STATUS_NO_ROOT);
    EXPECT_EQ(storvex_test::ReadAll(open).size(), 13u);  // the other's open minute is left alone

    ASSERT_TRUE(other.End());
    // A writer that asks again once the process that held it has ended takes it up.
    EXPECT_EQ(disks->GetCurrentRoot(), root);
    EXPECT_FALSE(disks->RootHeldElsewhere());
    EXPECT_TRUE(std::filesystem::exists(open + ".bad"));  // what it left is taken care of now
    EXPECT_EQ(disks->StatTime(1), 1);
}

// A process that only reads the store (statistics, a search, a player) leaves it to the writers:
// it holds nothing, changes nothing, and a writer elsewhere takes the root at once.
TEST_F(DiskManagerTest, AProcessThatOnlyReadsHoldsNoRoot) {
    std::wstring root = AddRoot("a", {100000, 0, 0});
    MakeRecordFile(Native(root), 1, 202401011200LL);
    const std::string open = Native(root) + "XBRQ00000001/20240101/2024010112/20240101120100_.bin";
    std::ofstream(open) << "being written";
    // The first minute of an hour another process has just begun to record.
    const std::string begun = Native(root) + "XBRQ00000001/20240101/2024010113/20240101130000_.bin";
    std::filesystem::create_directories(std::filesystem::path(begun).parent_path());
    std::ofstream(begun) << "being written";
    int32_t minutes = -1;
    storvex_test::OtherProcess reader([&] {
        CDiskManager* disks = CDiskManager::Instance();
        disks->SetManagePath({root});
        minutes = disks->StatTime(1);
        CDiskManager::Destroy();
        std::ofstream(Native(root) + "read", std::ios::binary) << minutes;
    });
    ASSERT_TRUE(reader.Acted());
    EXPECT_EQ(storvex_test::ReadAll(Native(root) + "read"), std::vector<uint8_t>{'1'});
    EXPECT_EQ(storvex_test::ReadAll(open).size(), 13u);  // not the reader's to close
    EXPECT_EQ(storvex_test::ReadAll(begun).size(), 13u);

    storvex_test::OtherProcess stillReading([&] {
        CDiskManager::Instance()->SetManagePath({root});
        CDiskManager::Instance()->StatTime(1);
    });
    ASSERT_TRUE(stillReading.Acted());
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root});
    EXPECT_EQ(disks->GetCurrentRoot(), root);
    EXPECT_EQ(disks->AllocSpace(2, 5), kAllocOk);
    EXPECT_TRUE(stillReading.End());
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
