// Recording onto a real small file system: the free space the disk manager reads is the volume's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "storage/diskmanager.h"
#include "storage/dump.h"
#include "storage/tests/storetest.h"
#include "tests/SmallDisk.h"

using namespace Storvex;
using storvex_test::ClosedFiles;
using storvex_test::kNoon;

namespace {

constexpr int kPacketsPerMinute = 4;
constexpr size_t kPacketBytes = 256 * 1024;

// One writer records 1 MiB minutes on a 103 MiB volume: with the 100 MB it keeps free, three
// minutes fit and it records cyclically from the start.
class SmallDiskRecording : public ::testing::Test {
protected:
    void TearDown() override { CDiskManager::Destroy(); }

    // Writes minute m; true when every packet was taken.
    static bool Minute(CDump& dump, int m) {
        bool taken = true;
        for (int i = 0; i < kPacketsPerMinute; ++i) {
            std::vector<uint8_t> packet =
                storvex_test::MakePacket(0x50, i == 0 ? 0 : 1, uint16_t(i), kPacketBytes);
            taken = dump.InputData(packet.data(), uint32_t(packet.size()),
                                   StorTime{kNoon + m * 60 + i * 15, 0}) &&
                    taken;
        }
        return taken;
    }
};

TEST_F(SmallDiskRecording, AnotherFileGrowingWhileRecordingKeepsEveryMinute) {
    zelk_test::SmallDisk disk(103 * 1024);
    if (!disk.Ready()) {
        return;
    }
    std::filesystem::create_directories(disk.Folder() + "/store");
    const std::wstring root = Utf8ToWide(disk.Folder() + "/store/");
    CDiskManager::Instance()->SetManagePath({root});
    CDump dump(5, "Lobby");
    QSTRecordParam param{};
    param.mode = QST_MODE_FLAGS;
    param.rate = 100;
    dump.SetRoot(root);
    dump.Start(param);

    // The store alone: its oldest minutes make room for its new ones.
    int m = 0;
    for (; m < 12; ++m) {
        ASSERT_TRUE(Minute(dump, m)) << m << " error " << dump.Error();
    }
    const std::vector<std::string> kept = ClosedFiles(disk.Folder() + "/store");
    ASSERT_GE(kept.size(), 2u);
    ASSERT_LT(kept.size(), 11u);

    // Another file grows by 1 MiB a minute while the camera records: it ends with the disk full.
    std::ofstream foreign(disk.Folder() + "/foreign.bin", std::ios::binary);
    const std::string block(1048576, 'x');
    for (; m < 20; ++m) {
        foreign.write(block.data(), std::streamsize(block.size())).flush();
        Minute(dump, m);
    }
    EXPECT_EQ(dump.Error(), QST_STATUS_DISK_FULL);
    const std::vector<std::string> now = ClosedFiles(disk.Folder() + "/store");
    for (const std::string& file : kept) {
        EXPECT_TRUE(std::find(now.begin(), now.end(), file) != now.end()) << file << " was deleted";
    }
}

}  // namespace
