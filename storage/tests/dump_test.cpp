#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/tests/SyncLog.h"
#include "platform/clock.h"
#include "storage/cfgfiles.h"
#include "storage/diskmanager.h"
#include "storage/dump.h"
#include "storage/searchfunc.h"
#include "storage/tests/storetest.h"

using namespace Storvex;
using storvex_test::kNoon;
using storvex_test::ListFiles;
using storvex_test::ParseRecordFile;
using storvex_test::TempDir;

namespace {

// One writer on one simulated root whose free space the test sets.
class DumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDiskSpaceSource([this](const std::wstring& root, uint64_t& freeBytes, uint64_t& totalBytes) {
            freeBytes = (root == root_ ? freeMB_ : 50000) * storvex_test::kMB;
            totalBytes = 100000 * storvex_test::kMB;
            return true;
        });
        root_ = dir_.Root("store");
        CDiskManager::Instance()->SetManagePath({root_});
        // As a recorder starts its writers: with the root it holds.
        ASSERT_EQ(CDiskManager::Instance()->GetCurrentRoot(), root_);
        StartWriter(dump_);
    }
    void TearDown() override {
        dump_.Stop();
        CDiskManager::Destroy();
        SetDiskSpaceSource({});
    }
    static std::vector<uint8_t> Packet(uint8_t type, uint8_t flag, size_t payload) {
        std::vector<uint8_t> p(8 + payload, 0x33);
        const uint8_t head[] = {type, flag, 0, 0, 0, 0, 0, 0};
        std::copy_n(head, sizeof head, p.begin());
        return p;
    }
    // As a recorder starts its writers: with the root it holds, recording continuously.
    void StartWriter(CDump& writer) {
        QSTRecordParam param{};
        param.mode = QST_MODE_FLAGS;
        param.rate = 100;
        writer.SetRoot(root_);
        writer.Start(param);
    }
    static bool WriteTo(CDump& writer, const std::vector<uint8_t>& packet, int32_t sec, int32_t usec = 0) {
        return writer.InputData(packet.data(), static_cast<uint32_t>(packet.size()), StorTime{sec, usec});
    }
    bool Write(const std::vector<uint8_t>& packet, int32_t sec, int32_t usec = 0) {
        return WriteTo(dump_, packet, sec, usec);
    }
    std::string Hour() { return WideToUtf8(root_) + "XBRQ00000005/20240101/2024010112/"; }

    TempDir dir_;
    std::wstring root_;
    uint64_t freeMB_ = 50000;
    CDump dump_{5, "Lobby"};
};

TEST_F(DumpTest, AudioBeforeTheFirstVideoPacketIsRefused) {
    EXPECT_FALSE(Write(Packet(0x21, 0, 20), kNoon));
    EXPECT_EQ(dump_.Error(), QST_STATUS_WRITE);
    EXPECT_TRUE(Write(Packet(0x31, 0, 20), kNoon));
    EXPECT_TRUE(Write(Packet(0x21, 0, 20), kNoon));
}

TEST_F(DumpTest, IndexHoldsAtMost140KeyFrames) {
    for (int i = 0; i < 141; ++i) {
        ASSERT_TRUE(Write(Packet(0x31, 0, 4), kNoon + i * 59 / 141, (i * 1000) % 1000000));
    }
    ASSERT_TRUE(dump_.CloseFile());
    std::vector<std::string> files = ListFiles(Hour());
    ASSERT_EQ(files.size(), 1u);
    storvex_test::ParsedFile f = ParseRecordFile(files[0]);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.records.size(), 141u);
    EXPECT_EQ(f.count, 140u);
    EXPECT_EQ(f.index[139].second, f.records[139].offset);
    EXPECT_TRUE(f.zeroPadding);
}

TEST_F(DumpTest, TimeStepBackOpensTheEarlierMinuteBesideItsClosedFile) {
    ASSERT_TRUE(Write(Packet(0x31, 0, 4), kNoon));
    ASSERT_TRUE(Write(Packet(0x31, 0, 4), kNoon + 60));
    ASSERT_TRUE(Write(Packet(0x31, 0, 4), kNoon + 5));  // the clock stepped back
    ASSERT_TRUE(dump_.CloseFile());
    std::vector<std::string> files = ListFiles(Hour());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(std::filesystem::path(files[0]).filename(), "202401011200.bin");
    EXPECT_EQ(std::filesystem::path(files[1]).filename(), "20240101120001.bin");
    EXPECT_EQ(std::filesystem::path(files[2]).filename(), "20240101120101.bin");
}

// The minute's file closes while the stream pauses, then the stream goes on in that same minute: a
// download cut off by an outage past the idle close, or a recorder restarted for a new rate.
TEST_F(DumpTest, AStreamGoingOnInTheMinuteOfItsClosedFileContinuesIt) {
    zplat::VirtualClock clock(1000);
    for (int day = 0; day < 2; ++day) {
        const int32_t noon = kNoon + day * 86400;
        ASSERT_TRUE(Write(Packet(0x31, 0, 4), noon));
        ASSERT_TRUE(Write(Packet(0x31, 1, 4), noon + 10));
        if (day == 0) {
            for (int tick = 0; tick < 3; ++tick) {
                dump_.CheckIdle();
                clock.Advance(60001);
            }
        } else {
            QSTRecordParam param{};
            param.mode = QST_MODE_FLAGS;
            param.rate = 768;
            dump_.Stop();
            dump_.Start(param);
        }
        ASSERT_TRUE(Write(Packet(0x31, 0, 4), noon + 11));
        ASSERT_TRUE(Write(Packet(0x31, 1, 4), noon + 12));
        ASSERT_TRUE(Write(Packet(0x31, 0, 4), noon + 60));
        ASSERT_TRUE(dump_.CloseFile());
        const std::string date = day == 0 ? "20240101" : "20240102";
        std::vector<std::string> files =
            ListFiles(WideToUtf8(root_) + "XBRQ00000005/" + date + "/" + date + "12/");
        ASSERT_EQ(files.size(), 2u) << day;
        storvex_test::ParsedFile minute = ParseRecordFile(files[0]);
        ASSERT_TRUE(minute.ok);
        EXPECT_EQ(minute.closed, 1);
        std::vector<uint32_t> times;
        for (const auto& record : minute.records) {
            times.push_back(record.milliseconds);
        }
        EXPECT_EQ(times, (std::vector<uint32_t>{0, 10000, 11000, 12000}));
        ASSERT_EQ(minute.count, 2u);
        EXPECT_EQ(minute.index[1].second, minute.records[2].offset);
        EXPECT_EQ(CDiskManager::Instance()->StatTime(5), 2 * (day + 1));
        uint32_t hourTotal = 0;
        uint8_t hourMask = 0;
        CDayCfgParser config(root_ + L"XBRQ00000005/" + Utf8ToWide(date));
        ASSERT_TRUE(config.Find(date + "12", hourTotal, hourMask));
        EXPECT_EQ(hourTotal, std::filesystem::file_size(files[0]) + std::filesystem::file_size(files[1]));
    }
}

// The milliseconds of a record file's packets, as its records say them.
std::vector<uint32_t> RecordTimes(const std::string& path) {
    std::vector<uint32_t> times;
    for (const auto& record : ParseRecordFile(path).records) {
        times.push_back(record.milliseconds);
    }
    return times;
}

// A camera's recorder ends and a new one takes it up, again and again, in one minute and across its
// end: live view left and come back to, every live camera closed then a preset layout, a download's
// end. Each new writer goes on with the minute's file, so every packet lands, in order, in one file
// per minute, counted once.
TEST_F(DumpTest, EachNewWriterOfACameraGoesOnWithItsMinutesFile) {
    dump_.Stop();
    const int32_t stints[][2] = {{0, 5}, {15, 20}, {30, 35}, {45, 65}, {75, 80}, {95, 100}};
    std::vector<uint32_t> expected[2];
    for (const auto& [from, to] : stints) {
        CDump writer{5, "Lobby"};
        StartWriter(writer);
        for (int32_t second = from; second <= to; ++second) {
            ASSERT_TRUE(WriteTo(writer, Packet(0x31, second % 5 == 0 ? 0 : 1, 4), kNoon + second))
                << second << " " << writer.Error();
            expected[second / 60].push_back(uint32_t(second % 60) * 1000);
        }
    }
    const std::vector<std::string> files = ListFiles(Hour());
    ASSERT_EQ(files.size(), 2u);
    uint64_t bytes = 0;
    for (size_t minute = 0; minute < 2; ++minute) {
        // Type 0x31: event kind 1 in every minute's mask.
        EXPECT_EQ(std::filesystem::path(files[minute]).filename(),
                  "20240101120" + std::string(1, char('0' + minute)) + "01.bin");
        const storvex_test::ParsedFile file = ParseRecordFile(files[minute]);
        ASSERT_TRUE(file.ok);
        EXPECT_EQ(file.closed, 1);
        EXPECT_EQ(RecordTimes(files[minute]), expected[minute]);
        // Its key frames, every fifth second, all in its index.
        std::vector<uint32_t> keys;
        for (const auto& [milliseconds, offset] : file.index) {
            keys.push_back(milliseconds);
        }
        std::vector<uint32_t> fifths;
        std::copy_if(expected[minute].begin(), expected[minute].end(), std::back_inserter(fifths),
                     [](uint32_t ms) { return ms % 5000 == 0; });
        EXPECT_EQ(keys, fifths);
        bytes += std::filesystem::file_size(files[minute]);
    }
    EXPECT_EQ(CDiskManager::Instance()->StatTime(5), 2);
    uint32_t hourTotal = 0;
    uint8_t hourMask = 0;
    CDayCfgParser config(root_ + L"XBRQ00000005/20240101");
    ASSERT_TRUE(config.Find("2024010112", hourTotal, hourMask));
    EXPECT_EQ(hourTotal, bytes);
}

// Only a file as this process's writer left it is gone on with: one changed, touched or replaced
// since, or a stream whose clock went back behind it, gets the minute's other file, and the first
// stays as it is.
TEST_F(DumpTest, AMinutesFileChangedSinceItsWriterStoppedIsNotGoneOnWith) {
    dump_.Stop();
    namespace fs = std::filesystem;
    const struct {
        const char* change;
        std::function<void(const std::string&)> make;
        int32_t next;  // the second writer's first packet, seconds into the minute
    } cases[] = {
        {"nothing", [](const std::string&) {}, 30},
        {"appended", [](const std::string& path) { std::ofstream(path, std::ios::app) << "x"; }, 30},
        {"touched",
         [](const std::string& path) {
             fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(5));
         },
         30},
        {"replaced",
         [](const std::string& path) {
             const auto written = fs::last_write_time(path);
             fs::copy_file(path, path + ".copy");
             fs::remove(path);
             fs::rename(path + ".copy", path);
             fs::last_write_time(path, written);
         },
         30},
        {"nothing, the clock went back", [](const std::string&) {}, 10},
    };
    for (const auto& c : cases) {
        const int32_t minute = kNoon + 120 * int32_t(&c - cases);
        {
            CDump first{5, "Lobby"};
            StartWriter(first);
            ASSERT_TRUE(WriteTo(first, Packet(0x31, 0, 4), minute + 20));
        }
        std::vector<std::string> files = ListFiles(Hour());
        ASSERT_FALSE(files.empty());
        const std::string left = files.back();
        c.make(left);
        const auto kept = storvex_test::ReadAll(left);
        {
            CDump second{5, "Lobby"};
            StartWriter(second);
            ASSERT_TRUE(WriteTo(second, Packet(0x31, 0, 4), minute + c.next)) << c.change;
        }
        const bool goneOn = std::string(c.change) == "nothing";
        EXPECT_EQ(ListFiles(Hour()).size(), files.size() + (goneOn ? 0 : 1)) << c.change;
        if (goneOn) {
            EXPECT_EQ(RecordTimes(left), (std::vector<uint32_t>{20000, 30000})) << c.change;
        } else {
            EXPECT_EQ(storvex_test::ReadAll(left), kept) << c.change;
        }
    }
}

// A power cut loses at most the minute still open: each closed minute's data is on the disk while
// it still has its open name, and its folder is synced once it has its closed name. Every folder a
// writer creates is synced in its parent.
TEST_F(DumpTest, EachClosedMinuteIsOnTheDiskBeforeItTakesItsClosedName) {
    base_test::SyncLog log;
    for (int minute = 0; minute < 3; ++minute) {
        ASSERT_TRUE(Write(Packet(0x31, 0, 4000), kNoon + minute * 60));
        ASSERT_TRUE(Write(Packet(0x31, 1, 4000), kNoon + minute * 60 + 30));
    }
    ASSERT_TRUE(dump_.CloseFile());
    const std::vector<base_test::SyncEvent> events = log.Events();
    const std::vector<std::string> closed = ListFiles(Hour());
    ASSERT_EQ(closed.size(), 3u);
    for (const std::string& file : closed) {
        const std::string name = std::filesystem::path(file).filename().string();
        const auto data = std::find_if(events.begin(), events.end(), [&](const base_test::SyncEvent& e) {
            return !e.folder && e.path == Hour() + name.substr(0, 12) + "00_.bin";
        });
        ASSERT_NE(data, events.end()) << name;
        EXPECT_EQ(data->size, std::filesystem::file_size(file)) << name;
        const auto folder = std::find_if(data, events.end(), [&](const base_test::SyncEvent& e) {
            return e.folder && e.path + "/" == Hour() && e.entries.count(name) != 0;
        });
        EXPECT_NE(folder, events.end()) << name;
    }
    const std::string root = WideToUtf8(root_);
    const struct {
        std::string parent;
        std::string created;
    } folders[] = {{root, "XBRQ00000005"},
                   {root + "XBRQ00000005/", "20240101"},
                   {root + "XBRQ00000005/20240101/", "2024010112"}};
    for (const auto& f : folders) {
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const base_test::SyncEvent& e) {
            return e.folder && e.path + "/" == f.parent && e.entries.count(f.created) != 0;
        })) << f.created;
    }
}

TEST_F(DumpTest, ARootWithoutRoomReportsTheFailure) {
    CDiskManager::Instance()->SetReserveSize(500);
    freeMB_ = 300;  // room for a file, not for the reserve; nothing recorded to delete
    EXPECT_FALSE(Write(Packet(0x31, 0, 4), kNoon));
    EXPECT_EQ(dump_.Error(), QST_STATUS_DISK_FULL);
    EXPECT_TRUE(ListFiles(WideToUtf8(root_)).empty());
    CDiskManager::Instance()->SetReserveSize(0);
    freeMB_ = 50000;
    EXPECT_FALSE(Write(Packet(0x31, 0, 4), kNoon + 1));  // blocked until the next minute
    EXPECT_TRUE(Write(Packet(0x31, 0, 4), kNoon + 60));
}

TEST_F(DumpTest, AForeignFileFillingTheDiskKeepsEveryRecordedMinute) {
    for (int minute = 0; minute < 5; ++minute) {
        ASSERT_TRUE(Write(Packet(0x31, 0, 4), kNoon + minute * 60));
    }
    freeMB_ = 50;  // another program's file: deleting these minutes cannot make 100 MB
    EXPECT_FALSE(Write(Packet(0x31, 0, 4), kNoon + 5 * 60));
    EXPECT_EQ(dump_.Error(), QST_STATUS_DISK_FULL);
    EXPECT_EQ(ListFiles(Hour()).size(), 5u);
    freeMB_ = 50000;
    EXPECT_TRUE(Write(Packet(0x31, 0, 4), kNoon + 6 * 60));
}

TEST_F(DumpTest, RecordingAMinuteAgainNeverLosesAClosedFile) {
    // Time keeps stepping back to 12:00: every packet accepted ends in a file named with a mask
    // of the five event kinds.
    size_t accepted = 0;
    for (int visit = 0; visit < 8; ++visit) {
        accepted += Write(Packet(0x31, 0, 4), kNoon + visit) ? 1 : 0;
        ASSERT_TRUE(Write(Packet(0x31, 0, 4), kNoon + 60 + visit) || visit >= 2);
    }
    ASSERT_TRUE(dump_.CloseFile());
    size_t kept = 0;
    for (const std::string& path : ListFiles(Hour())) {
        std::string name = std::filesystem::path(path).filename().string();
        ASSERT_TRUE(name.size() == 16 || (name.size() == 18 && std::stoi(name.substr(12, 2)) < 32)) << name;
        kept += name.compare(0, 12, "202401011200") == 0 ? ParseRecordFile(path).records.size() : 0;
    }
    EXPECT_EQ(kept, accepted);
    EXPECT_GE(accepted, 2u);
}

TEST_F(DumpTest, ACompleteFileUnderTheOpenNameIsKept) {
    std::string open = storvex_test::MakeRecordFile(WideToUtf8(root_), 5, 202401011200, 1);
    std::filesystem::rename(open, Hour() + "20240101120000_.bin");  // its rename failed
    EXPECT_FALSE(Write(Packet(0x31, 0, 4), kNoon));
    EXPECT_EQ(dump_.Error(), QST_STATUS_MINUTE_KEPT);
    EXPECT_EQ(ParseRecordFile(Hour() + "20240101120000_.bin").closed, 1);
}

TEST_F(DumpTest, PreEventTimeAtTheStartOfTheTimeRange) {
    dump_.Stop();
    QSTRecordParam param{};
    param.mode = QST_MODE_FLAGS;
    param.schedule[0] = 0x02;  // by events of the first kind
    param.rate = 100;
    dump_.Start(param);
    EXPECT_TRUE(Write(Packet(0x30, 0, 4), INT32_MIN + 1));  // buffered ahead of an event
}

TEST_F(DumpTest, APartialWriteIsCutBackToTheRecordStart) {
    ASSERT_TRUE(Write(Packet(0x31, 0, 100), kNoon));
    std::string open = Hour() + "20240101120000_.bin";
    uintmax_t before = std::filesystem::file_size(open);
    // Let the file grow by only part of the next record.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = before + 50;
    setrlimit(RLIMIT_FSIZE, &limit);
    bool written = Write(Packet(0x31, 0, 100), kNoon + 1);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_EQ(dump_.Error(), QST_STATUS_WRITE);
    EXPECT_EQ(std::filesystem::file_size(open), before);
    ASSERT_TRUE(Write(Packet(0x31, 1, 30), kNoon + 2));
    ASSERT_TRUE(dump_.CloseFile());
    storvex_test::ParsedFile f = ParseRecordFile(ListFiles(Hour())[0]);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.records[1].packet.size(), 38u);
    EXPECT_EQ(f.count, 1u);
}

TEST_F(DumpTest, LosingEveryRootAndGettingOneBack) {
    ASSERT_TRUE(Write(Packet(0x31, 0, 4), kNoon));
    CDiskManager::Instance()->SetManagePath({});
    EXPECT_FALSE(Write(Packet(0x31, 0, 4), kNoon + 60));
    EXPECT_EQ(dump_.Error(), QST_STATUS_NO_ROOT);
    EXPECT_EQ(dump_.Root(), L"");
    EXPECT_FALSE(Write(Packet(0x31, 0, 4), kNoon + 61));
    std::wstring second = dir_.Root("second");
    CDiskManager::Instance()->SetManagePath({second});
    EXPECT_TRUE(Write(Packet(0x31, 0, 4), kNoon + 120));
    EXPECT_EQ(dump_.Root(), second);
    EXPECT_FALSE(std::filesystem::exists("XBRQ00000005"));  // nothing below the working folder
}

TEST_F(DumpTest, NewRootAtAMinuteChange) {
    std::wstring second = dir_.Root("second");
    CDiskManager::Instance()->SetManagePath({root_, second});
    ASSERT_TRUE(Write(Packet(0x31, 0, 4), kNoon));
    freeMB_ = 50;  // the first root fills up and holds only the newest records
    ASSERT_TRUE(Write(Packet(0x31, 0, 4), kNoon + 60));
    EXPECT_EQ(dump_.Root(), second);
    ASSERT_TRUE(dump_.CloseFile());
    std::string secondStore = WideToUtf8(second);
    EXPECT_EQ(ListFiles(secondStore).size(), 1u);
    EXPECT_EQ(ListFiles(WideToUtf8(root_)).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(secondStore + "XBRQ00000005/20240101/dvr_xbrq_d.cfg"));
    EXPECT_TRUE(std::filesystem::exists(secondStore + "XBRQ00000005/Lobby"));
}

}  // namespace
