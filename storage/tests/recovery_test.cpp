#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "base/tests/SyncLog.h"
#include "platform/clock.h"
#include "storage/cfgfiles.h"
#include "storage/diskmanager.h"
#include "storage/dump.h"
#include "storage/searchfunc.h"
#include "storage/storeaccess.h"
#include "storage/storvex.h"
#include "storage/tests/pumpuntil.h"
#include "storage/tests/storetest.h"

using namespace Storvex;
using storvex_test::ClosedFiles;
using storvex_test::kNoon;
using storvex_test::ListFiles;
using storvex_test::MakePacket;
using storvex_test::ParsedFile;
using storvex_test::ParseRecordFile;
using storvex_test::TempDir;

namespace {

constexpr uint32_t kRecoveryCamera = 7;
constexpr int kClosedMinutes = 3;
constexpr int kTornMinuteSeconds = 12;  // complete seconds of 12:03 before the kill
constexpr int kEventSecond = 184;       // 12:03:04 brings an event packet
constexpr const char* kHourKey = "2024010112";

// Each second a video packet (a key frame every ten seconds) and an audio packet.
void WriteSecond(CDump& dump, int second) {
    std::vector<uint8_t> video =
        MakePacket(second == kEventSecond ? 0x31 : 0x50, second % 10 == 0 ? 0 : 1, uint16_t(second), 300);
    std::vector<uint8_t> audio = MakePacket(0x21, 0, uint16_t(second), 40);
    for (const std::vector<uint8_t>& packet : {video, audio}) {
        dump.InputData(packet.data(), uint32_t(packet.size()), StorTime{kNoon + second, 0});
    }
}

// Sizes of the files.
uint64_t SumOfSizes(const std::vector<std::string>& files) {
    uint64_t total = 0;
    for (const std::string& file : files) {
        total += std::filesystem::file_size(file);
    }
    return total;
}

// Every file below the folder with its bytes and time of last change.
using Snapshot = std::map<std::string, std::pair<std::vector<uint8_t>, std::filesystem::file_time_type>>;
Snapshot Take(const std::string& folder) {
    Snapshot shot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            shot[entry.path().string()] = {storvex_test::ReadAll(entry.path().string()),
                                           entry.last_write_time()};
        }
    }
    return shot;
}

class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDiskSpaceSource([this](const std::wstring&, uint64_t& freeBytes, uint64_t& totalBytes) {
            totalBytes = 100000 * storvex_test::kMB;
            // Short of the 100 MB by less than the smallest minute frees.
            freeBytes = ClosedFiles(Camera()).size() > keepFiles_ ? 100 * storvex_test::kMB - 1
                                                                  : 50000 * storvex_test::kMB;
            return true;
        });
        root_ = dir_.Root("store");
    }
    void TearDown() override {
        CDiskManager::Destroy();
        SetDiskSpaceSource({});
    }

    std::string Store() const { return WideToUtf8(root_); }
    std::string Camera() const { return Store() + "XBRQ00000007/"; }
    std::string Hour() const { return Camera() + "20240101/" + kHourKey + "/"; }
    std::string Torn() const { return Hour() + "20240101120300_.bin"; }

    // Records `seconds` seconds from noon with one writer; `last` runs before the writer stops.
    void Record(int seconds, const std::function<void()>& last) {
        CDiskManager::Instance()->SetManagePath({root_});
        CDump dump(kRecoveryCamera, "Gate");
        QSTRecordParam param{};
        param.mode = QST_MODE_FLAGS;
        param.rate = 100;
        dump.SetRoot(root_);
        dump.Start(param);
        for (int second = 0; second < seconds; ++second) {
            WriteSecond(dump, second);
        }
        last();
    }

    // A recording program killed by SIGKILL in the middle of a record of minute 12:03, after
    // the minutes before it were closed.
    void RecordAndKill() {
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            Record(kClosedMinutes * 60 + kTornMinuteSeconds, [this] {
                // The head of the next record and part of its packet reach the disk, the rest never.
                const uint8_t head[12] = {1, 0, 0, 0, 200, 0, 0, 0, 0xE0, 0x2E, 0, 0};
                std::ofstream torn(Torn(), std::ios::binary | std::ios::app);
                torn.write(reinterpret_cast<const char*>(head), sizeof head)
                    .write("partial packet", 14)
                    .flush();
                raise(SIGKILL);
            });
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    // The camera's saved totals, as the next load reads them.
    void ExpectSavedTotals(uint32_t files, uint64_t bytes) {
        CCameraCfgParser saved(root_, kRecoveryCamera);
        EXPECT_TRUE(saved.TotalsValid());
        EXPECT_EQ(saved.FileCount(), files);
        EXPECT_EQ(saved.TotalSize(), bytes);
    }

    TempDir dir_;
    std::wstring root_;
    size_t keepFiles_ = 1000;
};

TEST_F(RecoveryTest, KilledRecorderComesBackCountedSearchableAndPlayable) {
    RecordAndKill();
    std::vector<std::string> closed = ClosedFiles(Hour());
    ASSERT_EQ(closed.size(), size_t(kClosedMinutes));
    // Written at every close, the totals and the hour entry survive the kill.
    ExpectSavedTotals(kClosedMinutes, SumOfSizes(closed));
    uint32_t hourTotal = 0;
    uint8_t hourMask = 0;
    ASSERT_TRUE(CDayCfgParser(Utf8ToWide(Camera() + "20240101")).Find(kHourKey, hourTotal, hourMask));
    EXPECT_EQ(hourTotal, SumOfSizes(closed));
    ParsedFile torn = ParseRecordFile(Torn());
    const uint64_t tornSize = std::filesystem::file_size(Torn());
    EXPECT_FALSE(torn.ok);
    EXPECT_EQ(torn.closed, 0);
    ASSERT_EQ(torn.records.size(), size_t(2 * kTornMinuteSeconds));

    // The restart: the first writer takes up the root, which closes the torn minute and counts it.
    zplat::VirtualClock clock(1000);
    ASSERT_TRUE(QST_InitQSTModule());
    const wchar_t* roots[] = {root_.c_str()};
    QST_SetManagePath(roots, 1);
    EXPECT_FALSE(ListFiles(Store(), "_.bin").empty());  // not while it is only read
    std::vector<base_test::SyncEvent> syncs;
    {
        base_test::SyncLog log;
        EXPECT_EQ(CDiskManager::Instance()->GetCurrentRoot(), root_);
        syncs = log.Events();
    }
    EXPECT_TRUE(ListFiles(Store(), "_.bin").empty());
    std::vector<std::string> files = ClosedFiles(Hour());
    ASSERT_EQ(files.size(), size_t(kClosedMinutes + 1));
    ASSERT_EQ(files.back(), Hour() + "20240101120301.bin");  // the event's mask in its name
    // Written only as a copy of its own that took the open name, on the disk before that; then as a
    // writer's close: on the disk under its open name, then the folder with its closed name.
    ASSERT_EQ(syncs.size(), 3u);
    EXPECT_EQ(syncs[0].path, Torn() + WideToUtf8(kReplacementSuffix));
    EXPECT_EQ(syncs[0].size, tornSize);
    EXPECT_EQ(syncs[1].path, Torn());
    EXPECT_EQ(syncs[1].size, std::filesystem::file_size(files.back()));
    EXPECT_EQ(syncs[2].path + "/", Hour());
    EXPECT_EQ(syncs[2].entries.count("20240101120301.bin"), 1u);
    ParsedFile recovered = ParseRecordFile(files.back());
    ASSERT_TRUE(recovered.ok);  // the torn record is cut off
    EXPECT_EQ(recovered.closed, 1);
    EXPECT_EQ(recovered.mask, 1);
    ASSERT_EQ(recovered.records.size(), torn.records.size());
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (size_t i = 0; i < torn.records.size(); ++i) {
        EXPECT_EQ(recovered.records[i].packet, torn.records[i].packet);
        if (torn.records[i].packet[0] != 0x21 && torn.records[i].packet[1] == 0) {
            keys.emplace_back(torn.records[i].milliseconds, torn.records[i].offset);
        }
    }
    EXPECT_EQ(recovered.index, keys);
    EXPECT_EQ(CDiskManager::Instance()->StatTime(kRecoveryCamera), kClosedMinutes + 1);
    EXPECT_EQ(CDiskManager::Instance()->StatSize(kRecoveryCamera), int32_t(SumOfSizes(files) / 1000));
    ExpectSavedTotals(kClosedMinutes + 1, SumOfSizes(files));
    ASSERT_TRUE(CDayCfgParser(Utf8ToWide(Camera() + "20240101")).Find(kHourKey, hourTotal, hourMask));
    EXPECT_EQ(hourTotal, SumOfSizes(files));
    EXPECT_EQ(hourMask, 1);

    // Searched: every minute, the recovered one with its event.
    struct Minutes : ISearchSink {
        void OnSearchCamera(ISearch*, const uint8_t*) override {}
        void OnSearchDay(ISearch*, const uint8_t*) override {}
        void OnSearchHour(ISearch*, uint32_t, const uint8_t*) override {}
        void OnSearchMinu(ISearch*, uint32_t, int32_t, const uint8_t* r) override {
            bytes.assign(r + 4, r + 64);
        }
        void OnSearchSize(ISearch*, uint32_t, const uint8_t*) override {}
        void OnSearchTime(ISearch*, const uint8_t*) override {}
        void OnSearchError(ISearch*, const QSTErrorInfo*) override {}
        std::vector<uint8_t> bytes;
    } minutes;
    ISearch* searcher = QST_CreateISearch(&minutes);
    ASSERT_TRUE(searcher->SetSearchPath(roots, 1));
    ASSERT_TRUE(searcher->SearchMinu(kRecoveryCamera, 20240101, 12, 0));
    storvex_test::PumpLimits limits{2000, 10, 20, true};
    ASSERT_TRUE(storvex_test::PumpUntil(
        clock, [&] { return !minutes.bytes.empty(); }, limits));
    std::vector<uint8_t> expected(60, 0);
    expected[0] = expected[1] = expected[2] = 1;
    expected[3] = 1 | (1 << 1);
    EXPECT_EQ(minutes.bytes, expected);
    QST_DelISearch(searcher);

    // Played: every frame up to the last complete record.
    struct Frames : IPlaybackSink {
        void OnPlaybackData(IPlayback*, QSTFrame* frame) override { seconds.push_back(frame->sec - kNoon); }
        void OnPlaybackFinish(IPlayback*) override { finished = true; }
        void OnPlaybackError(IPlayback*, const QSTErrorInfo*) override { failed = true; }
        std::vector<int32_t> seconds;
        bool finished = false;
        bool failed = false;
    } frames;
    IPlayback* player = QST_CreateIPlayback(roots, 1, &kRecoveryCamera, 1, &frames);
    QSTPlayParam play{1, 32, {kNoon, 0}, {kNoon + 4 * 60 - 1, 0}};
    ASSERT_TRUE(player->Play(&play));
    ASSERT_TRUE(storvex_test::PumpUntil(
        clock, [&] { return frames.finished || frames.failed; }, limits));
    EXPECT_FALSE(frames.failed);
    std::vector<int32_t> everySecond;
    for (int second = 0; second < kClosedMinutes * 60 + kTornMinuteSeconds; ++second) {
        everySecond.push_back(second);
    }
    EXPECT_EQ(frames.seconds, everySecond);
    QST_DelIPlayback(player);
    QST_UninitQSTModule();
}

TEST_F(RecoveryTest, DeletionAfterACrashTakesTheRecoveredMinuteAndKeepsTotalsTrue) {
    RecordAndKill();
    // Another camera needs room: camera 7's oldest minutes go first. Each start finds the root
    // short of room by less than a next file, as a store that records cyclically leaves it, and
    // makes that room.
    for (size_t keep : {3, 1, 0}) {
        keepFiles_ = keep;
        CDiskManager* disks = CDiskManager::Instance();
        disks->SetManagePath({root_});
        ASSERT_EQ(disks->AllocSpace(9, 1), kAllocOk);
        std::vector<std::string> left = ClosedFiles(Hour());
        ASSERT_EQ(left.size(), keep);
        EXPECT_EQ(disks->StatTime(kRecoveryCamera), int32_t(keep));
        if (keep > 0) {
            EXPECT_EQ(left.back(), Hour() + "20240101120301.bin");
            EXPECT_EQ(disks->StatSize(kRecoveryCamera), int32_t(SumOfSizes(left) / 1000));
            ExpectSavedTotals(uint32_t(keep), SumOfSizes(left));
        }
        CDiskManager::Destroy();
    }
    EXPECT_FALSE(std::filesystem::exists(Camera()));
}

TEST_F(RecoveryTest, AFileWithoutAValidHeaderIsSetAsideAndKept) {
    storvex_test::MakeRecordFile(Store(), kRecoveryCamera, 202401011200);
    std::filesystem::create_directories(Camera() + "20240101/2024010113");
    std::string leftovers[] = {Hour() + "20240101120500_.bin",
                               Camera() + "20240101/2024010113/20240101130000_.bin"};
    for (const std::string& leftover : leftovers) {
        std::ofstream(leftover) << "not a header";
    }
    CDiskManager* disks = CDiskManager::Instance();
    disks->SetManagePath({root_});
    ASSERT_EQ(disks->GetCurrentRoot(), root_);
    for (const std::string& leftover : leftovers) {
        EXPECT_FALSE(std::filesystem::exists(leftover));
        EXPECT_TRUE(std::filesystem::exists(leftover + ".bad")) << leftover;
    }
    EXPECT_EQ(disks->StatTime(kRecoveryCamera), 1);
    keepFiles_ = 0;
    ASSERT_EQ(disks->AllocSpace(9, 1), kAllocOk);
    EXPECT_TRUE(ClosedFiles(Camera()).empty());
    for (const std::string& leftover : leftovers) {
        EXPECT_TRUE(std::filesystem::exists(leftover + ".bad")) << leftover;
    }
}

// The camera files as a clean stop leaves them, and as damage or an older program may.
struct SavedTotalsCase {
    const char* name;
    std::function<void(const std::string& camera)> damage;
};

class SavedTotalsTest : public RecoveryTest, public ::testing::WithParamInterface<SavedTotalsCase> {};

TEST_P(SavedTotalsTest, LoadRecountsOnlyTotalsThatDisagreeWithTheDisk) {
    Record(2 * 60, [] {});
    CDiskManager::Destroy();  // a clean stop
    GetParam().damage(Camera());
    for (int load = 0; load < 2; ++load) {
        Snapshot before = Take(Store());
        CDiskManager::Instance()->SetManagePath({root_});
        ASSERT_EQ(CDiskManager::Instance()->GetCurrentRoot(), root_);
        std::vector<std::string> files = ClosedFiles(Hour());
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(CDiskManager::Instance()->StatTime(kRecoveryCamera), 2);
        ExpectSavedTotals(2, SumOfSizes(files));
        // Saved totals that match the disk are taken as they are: the load writes nothing.
        bool untouched = Take(Store()) == before;
        EXPECT_EQ(untouched, load == 1 || std::string(GetParam().name) == "clean") << load;
        CDiskManager::Destroy();
    }
}

void Overwrite(const std::string& path, size_t at, uint8_t value) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(long(at));
    file.put(char(value));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedTotalsTest,
    ::testing::Values(SavedTotalsCase{"clean", [](const std::string&) {}},
                      SavedTotalsCase{"torn",
                                      [](const std::string& camera) {
                                          Overwrite(camera + "dvr_xbrq.data.cfg", 0, 'Z');
                                          Overwrite(camera + "dvr_xbrq.cfg", 0, 'Z');
                                      }},
                      SavedTotalsCase{"missing",
                                      [](const std::string& camera) {
                                          std::filesystem::remove(camera + "dvr_xbrq.data.cfg");
                                          std::filesystem::remove(camera + "dvr_xbrq.cfg");
                                      }},
                      SavedTotalsCase{"stale",
                                      [](const std::string& camera) {
                                          Overwrite(camera + "dvr_xbrq.data.cfg", 13, 40);  // file count
                                      }}),
    [](const ::testing::TestParamInfo<SavedTotalsCase>& info) { return std::string(info.param.name); });

}  // namespace
