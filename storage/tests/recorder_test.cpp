#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "storage/comanager.h"
#include "storage/diskmanager.h"
#include "storage/searchfunc.h"
#include "storage/storvex.h"
#include "storage/tests/pumpuntil.h"
#include "storage/tests/storetest.h"
#include "tests/DiskTables.h"

using namespace Storvex;
using storvex_test::kNoon;
using storvex_test::ListFiles;
using storvex_test::ParseRecordFile;
using storvex_test::ReadAll;
using storvex_test::TempDir;
using storvex_test::U32;

namespace {

struct RecorderSink : IRecordSink {
    void OnRecordStatus(IRecord*, const QSTErrorInfo* status) override {
        codes.push_back(status->code);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<int32_t> codes;
    std::vector<std::thread::id> threads;
};

// The library under a virtual clock with one simulated roomy volume per test.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRoomyVolume();
        ASSERT_TRUE(QST_InitQSTModule());
        root_ = dir_.Root("store");
        const wchar_t* roots[] = {root_.c_str()};
        QST_SetManagePath(roots, 1);
    }
    void TearDown() override {
        QST_UninitQSTModule();
        SetDiskSpaceSource({});
    }
    static void SetRoomyVolume() {
        SetDiskSpaceSource([](const std::wstring&, uint64_t& freeBytes, uint64_t& totalBytes) {
            freeBytes = 50000 * storvex_test::kMB;
            totalBytes = 100000 * storvex_test::kMB;
            return true;
        });
    }

    // Runs the caller's message loop, moving virtual time by `advanceMs` per round, until the
    // condition holds; at most `rounds` rounds and five seconds.
    bool WaitUntil(const std::function<bool()>& done, int rounds = 20000, uint64_t advanceMs = 20) {
        return storvex_test::PumpUntil(clock_, done, {rounds, 5, advanceMs, false});
    }
    // The input written, not only taken from the queue: a test that moves the clock next must not
    // overtake the worker's last packet.
    bool Drained() {
        // Virtual time stands still here, so only the five seconds bound the wait.
        return WaitUntil([] { return CComManager::Existing()->IsIdle(); }, INT32_MAX, 0);
    }
    // The hour's files all closed and the worker done with what follows the close (index and
    // configuration files), so that they can be read.
    bool Closed(const std::string& hour, size_t count) {
        return WaitUntil([&] {
            return ListFiles(hour).size() == count && ListFiles(hour, "_.bin").empty() &&
                   CComManager::Existing()->IsIdle();
        });
    }

    IRecordEx* MakeRecorder(RecorderSink& sink, uint32_t camera = 0x2a, const char* name = "Gate") {
        QSTCameraEntry entry{};
        entry.cameraId = camera;
        std::snprintf(entry.name, sizeof entry.name, "%s", name);
        return QST_CreateIRecordEx(&entry, 1, &sink);
    }

    static std::vector<uint8_t> Packet(uint8_t type, uint8_t flag, uint16_t seq, size_t payload) {
        std::vector<uint8_t> p(8 + payload, 0x5A);
        const uint8_t head[] = {type, flag, uint8_t(seq >> 8), uint8_t(seq), 0, 0, 0, 0};
        std::copy_n(head, sizeof head, p.begin());
        if (type != 0x11 && payload > 0) {
            p[8] = 1;  // extension header of one byte
        }
        return p;
    }

    static bool Feed(IRecord* recorder, const std::vector<uint8_t>& packet, int32_t sec, int32_t usec,
                     uint32_t camera = 0x2a) {
        QSTInputData input{};
        input.data = packet.data();
        input.length = static_cast<uint32_t>(packet.size());
        input.sec = sec;
        input.usec = usec;
        input.cameraId = camera;
        input.frameType = IsAudioByte(packet[0]) ? 0 : 1;
        return recorder->InputData(&input);
    }
    static bool IsAudioByte(uint8_t type) { return (type >> 4) == 2 || (type >> 4) == 4 || (type >> 4) == 8; }

    // A video packet every ten seconds of the minutes, a key frame at each minute's start, all
    // written by the time it returns.
    void FeedMinutes(IRecord* recorder, int first, int last) {
        for (int32_t s = first * 60; s < last * 60; s += 10) {
            ASSERT_TRUE(Feed(recorder, Packet(0x11, s % 60 == 0 ? 0 : 1, uint16_t(s), 100), kNoon + s, 0));
        }
        ASSERT_TRUE(Drained());
    }

    // A recorder of the camera, started, fed those minutes and stopped; the caller deletes it.
    IRecordEx* RecordMinutes(RecorderSink& sink, int first, int last) {
        IRecordEx* recorder = MakeRecorder(sink);
        QSTRecordParam param = Param(QST_MODE_FLAGS, 0);
        EXPECT_TRUE(recorder->StartEx(&param));
        FeedMinutes(recorder, first, last);
        EXPECT_TRUE(recorder->Stop());
        return recorder;
    }

    static QSTRecordParam Param(int32_t mode, uint8_t flags) {
        QSTRecordParam param{};
        param.mode = mode;
        param.schedule[0] = flags;
        param.rate = 512;
        return param;
    }

    std::string Store() { return WideToUtf8(root_); }

    zplat::VirtualClock clock_{1000};
    TempDir dir_;
    std::wstring root_;
};

TEST_F(RecorderTest, ThreeMinutesMakeThreeClosedFilesWithIndexAndConfig) {
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    ASSERT_NE(recorder, nullptr);
    QSTRecordParam param = Param(QST_MODE_FLAGS, QST_FLAG_AUDIO);
    ASSERT_TRUE(recorder->StartEx(&param));
    EXPECT_FALSE(recorder->StartEx(&param));  // already started
    // Two packets a second: video (a key frame every tenth second, type 0x11) and audio.
    for (int32_t s = 0; s < 180; ++s) {
        bool key = s % 10 == 0;
        ASSERT_TRUE(Feed(recorder, Packet(0x11, key ? 0 : 1, uint16_t(s), 100 + s), kNoon + s, 250000));
        ASSERT_TRUE(Feed(recorder, Packet(0x21, 0, uint16_t(s), 32), kNoon + s, 500000));
    }
    ASSERT_TRUE(Drained());
    ASSERT_TRUE(recorder->Stop());
    EXPECT_FALSE(recorder->Stop());
    std::string hour = Store() + "XBRQ0000002a/20240101/2024010112/";
    ASSERT_TRUE(Closed(hour, 3));
    std::vector<std::string> files = ListFiles(hour);
    for (int minute = 0; minute < 3; ++minute) {
        char name[32];
        std::snprintf(name, sizeof name, "2024010112%02d00.bin", minute);  // 0x11 carries no event
        ASSERT_EQ(std::filesystem::path(files[minute]).filename(), name);
        storvex_test::ParsedFile f = ParseRecordFile(files[minute]);
        ASSERT_TRUE(f.ok) << name;
        EXPECT_EQ(f.headerLength, 1200);
        EXPECT_EQ(f.closed, 1);
        EXPECT_EQ(f.mask, 0);
        EXPECT_EQ(f.version, 1);
        EXPECT_TRUE(f.zeroPadding);
        ASSERT_EQ(f.records.size(), 120u);
        ASSERT_EQ(f.count, 6u);
        for (uint32_t i = 0; i < f.count; ++i) {
            // Plain variables: the lambda below captures `offset`, which clang 14 cannot do with a
            // structured binding.
            const uint32_t ms = f.index[i].first;
            const uint32_t offset = f.index[i].second;
            EXPECT_EQ(ms, i * 10000 + 250);
            auto record =
                std::find_if(f.records.begin(), f.records.end(),
                             [&](const storvex_test::ParsedRecord& r) { return r.offset == offset; });
            ASSERT_NE(record, f.records.end());
            EXPECT_EQ(record->packet[0], 0x11);
            EXPECT_EQ(record->packet[1], 0);
            EXPECT_EQ(record->milliseconds, ms);
            EXPECT_EQ(record->kind, 1u);
        }
    }
    std::string camera = Store() + "XBRQ0000002a/";
    std::vector<uint8_t> day = ReadAll(camera + "20240101/dvr_xbrq_d.cfg");
    ASSERT_EQ(day.size(), 12u + 17u);
    EXPECT_EQ(day[0], 'L');
    EXPECT_EQ(day[9], 'N');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&day[12])), "2024010112");
    uint64_t bytes = 0;
    for (const std::string& file : files) {
        bytes += std::filesystem::file_size(file);
    }
    EXPECT_EQ(U32(day, 24), bytes);
    std::vector<uint8_t> names = ReadAll(camera + "dvr_xbrq.name.cfg");
    ASSERT_GT(names.size(), 16u);
    EXPECT_EQ(names[0], 'N');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&names[16])), "Gate");
    EXPECT_TRUE(std::filesystem::exists(camera + "Gate"));
    EXPECT_EQ(ReadAll(camera + "dvr_xbrq.cfg")[0], 'L');
    // The statistics are saved by the disk manager's 60 s timer.
    clock_.Advance(60000);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(camera + "dvr_xbrq.data.cfg"); }));
    std::vector<uint8_t> data = ReadAll(camera + "dvr_xbrq.data.cfg");
    ASSERT_EQ(data.size(), 14u);
    EXPECT_EQ(U32(data, 1), bytes);
    EXPECT_EQ(U32(data, 10), 3u);
    EXPECT_TRUE(sink.codes.empty());
    EXPECT_TRUE(QST_DelIRecord(recorder));
}

TEST_F(RecorderTest, TheWorkersTickRunsOnlyUntilAnAddedTaskIsTakenIn) {
    CComManager* manager = CComManager::Existing();
    EXPECT_TRUE(WaitUntil([&] { return !manager->Ticking(); }));
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(manager->Ticking());
    EXPECT_TRUE(WaitUntil([&] { return !manager->Ticking(); }));
    EXPECT_TRUE(QST_DelIRecord(recorder));
}

TEST_F(RecorderTest, AudioAheadOfTheMinutesFirstVideoKeepsItsTime) {
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    QSTRecordParam param = Param(QST_MODE_FLAGS, QST_FLAG_AUDIO);
    ASSERT_TRUE(recorder->StartEx(&param));
    // The audio of 12:01:00.100 comes before the first video of that minute.
    ASSERT_TRUE(Feed(recorder, Packet(0x11, 0, 1, 64), kNoon + 59, 800000));
    ASSERT_TRUE(Feed(recorder, Packet(0x21, 0, 1, 32), kNoon + 60, 100000));
    ASSERT_TRUE(Feed(recorder, Packet(0x11, 0, 2, 64), kNoon + 60, 200000));
    ASSERT_TRUE(Feed(recorder, Packet(0x21, 0, 2, 32), kNoon + 59, 900000));  // late, of the minute before
    ASSERT_TRUE(Drained());
    ASSERT_TRUE(recorder->Stop());
    std::string hour = Store() + "XBRQ0000002a/20240101/2024010112/";
    ASSERT_TRUE(Closed(hour, 2));
    std::vector<std::string> files = ListFiles(hour);
    storvex_test::ParsedFile first = ParseRecordFile(files[0]);
    storvex_test::ParsedFile second = ParseRecordFile(files[1]);
    ASSERT_EQ(first.records.size(), 2u);
    EXPECT_EQ(first.records[0].milliseconds, 59800u);
    EXPECT_EQ(first.records[1].milliseconds, 60100u);  // read back as 12:01:00.100
    ASSERT_EQ(second.records.size(), 2u);
    EXPECT_EQ(second.records[0].milliseconds, 200u);
    EXPECT_EQ(second.records[1].milliseconds, 0u);  // the nearest time the file can hold
    QST_DelIRecord(recorder);
}

// Sound that comes before a camera's first picture has no minute to go to (a minute begins at a
// picture): it is dropped, and the recorder reports no failure for it; the pictures are recorded.
TEST_F(RecorderTest, SoundBeforeTheFirstPictureIsDroppedWithoutAFailure) {
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    QSTRecordParam param = Param(QST_MODE_FLAGS, QST_FLAG_AUDIO);
    ASSERT_TRUE(recorder->StartEx(&param));
    ASSERT_TRUE(Feed(recorder, Packet(0x21, 0, 1, 32), kNoon, 100000));
    ASSERT_TRUE(Feed(recorder, Packet(0x11, 0, 1, 64), kNoon, 200000));
    ASSERT_TRUE(Drained());
    ASSERT_TRUE(recorder->Stop());
    const std::string hour = Store() + "XBRQ0000002a/20240101/2024010112/";
    ASSERT_TRUE(Closed(hour, 1));
    EXPECT_EQ(ParseRecordFile(ListFiles(hour)[0]).records.size(), 1u);
    // Reports reach the sink on the timer that the waits above have run.
    EXPECT_EQ(sink.codes, std::vector<int32_t>{});
    QST_DelIRecord(recorder);
}

TEST_F(RecorderTest, EventMaskNamesTheFile) {
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    QSTRecordParam param = Param(QST_MODE_FLAGS, 0);
    ASSERT_TRUE(recorder->StartEx(&param));
    ASSERT_TRUE(Feed(recorder, Packet(0x30, 0, 1, 10), kNoon, 0));
    ASSERT_TRUE(Feed(recorder, Packet(0x31, 1, 2, 10), kNoon + 1, 0));
    ASSERT_TRUE(Feed(recorder, Packet(0xF0, 1, 3, 10), kNoon + 2, 0));
    ASSERT_TRUE(Drained());
    recorder->Stop();
    std::string hour = Store() + "XBRQ0000002a/20240101/2024010112/";
    ASSERT_TRUE(Closed(hour, 1));
    EXPECT_EQ(std::filesystem::path(ListFiles(hour)[0]).filename(), "20240101120017.bin");
    EXPECT_EQ(ParseRecordFile(ListFiles(hour)[0]).mask, 0x11);
    QST_DelIRecord(recorder);
}

TEST_F(RecorderTest, ALatePacketAfterTheIdleCloseContinuesTheClosedFile) {
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    QSTRecordParam param = Param(QST_MODE_FLAGS, 0);
    ASSERT_TRUE(recorder->StartEx(&param));
    ASSERT_TRUE(Feed(recorder, Packet(0x31, 0, 1, 10), kNoon, 0));
    ASSERT_TRUE(Drained());
    std::string hour = Store() + "XBRQ0000002a/20240101/2024010112/";
    ASSERT_TRUE(WaitUntil([&] { return ListFiles(hour, "_.bin").size() == 1; }));
    // Minute ticks: the first starts counting the silence, one more than 120 s later closes.
    auto closedOnce = [&] { return ListFiles(hour).size() == 1 && ListFiles(hour, "_.bin").empty(); };
    int ticks = 0;
    for (; ticks < 6 && !closedOnce(); ++ticks) {
        clock_.Advance(60000);
        // Let the worker take each tick before the next, however slow the machine is.
        storvex_test::PumpUntil(clock_, closedOnce, {50, 5, 20, true});
    }
    ASSERT_TRUE(closedOnce());
    EXPECT_GE(ticks, 3);
    std::string closed = ListFiles(hour)[0];
    EXPECT_EQ(std::filesystem::path(closed).filename(), "20240101120001.bin");
    // A late packet of the same minute goes on in the closed file: the minute keeps one file.
    ASSERT_TRUE(Feed(recorder, Packet(0x31, 0, 2, 20), kNoon + 30, 0));
    ASSERT_TRUE(Drained());
    recorder->Stop();
    ASSERT_TRUE(Closed(hour, 1));
    EXPECT_EQ(ListFiles(hour)[0], closed);
    EXPECT_EQ(ParseRecordFile(closed).records.size(), 2u);
    QST_DelIRecord(recorder);
}

TEST_F(RecorderTest, PreAndPostEventRecording) {
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    QSTRecordParam param = Param(QST_MODE_FLAGS, 0x02);  // react to event kind 1
    ASSERT_TRUE(recorder->StartEx(&param));
    for (int32_t s = 0; s < 10; ++s) {
        ASSERT_TRUE(Feed(recorder, Packet(0x30, 0, uint16_t(s), 10), kNoon + s, 0));
    }
    ASSERT_TRUE(Feed(recorder, Packet(0x11, 0, 50, 10), kNoon + 10, 0));  // 0x11 is never an event
    ASSERT_TRUE(Feed(recorder, Packet(0x32, 0, 51, 10), kNoon + 11, 0));  // kind 2: not watched
    ASSERT_TRUE(Feed(recorder, Packet(0x31, 0, 60, 10), kNoon + 12, 0));  // the event
    ASSERT_TRUE(Feed(recorder, Packet(0x30, 0, 61, 10), kNoon + 13, 0));
    ASSERT_TRUE(Drained());
    clock_.Advance(56000);  // past the 55 s post-event time
    ASSERT_TRUE(Feed(recorder, Packet(0x30, 0, 62, 10), kNoon + 14, 0));
    ASSERT_TRUE(Drained());
    recorder->Stop();
    std::string hour = Store() + "XBRQ0000002a/20240101/2024010112/";
    ASSERT_TRUE(Closed(hour, 1));
    storvex_test::ParsedFile f = ParseRecordFile(ListFiles(hour)[0]);
    std::vector<uint16_t> sequences;
    for (const auto& r : f.records) {
        sequences.push_back(uint16_t(r.packet[2] << 8 | r.packet[3]));
    }
    // The five seconds before the last buffered packet (from 12:00:06) are written, then the event
    // and what follows it within the post-event time.
    EXPECT_EQ(sequences, (std::vector<uint16_t>{6, 7, 8, 9, 50, 51, 60, 61}));
    EXPECT_EQ(f.mask, 0x03);
    QST_DelIRecord(recorder);
}

TEST_F(RecorderTest, EmptyWeeklyScheduleRecordsNothing) {
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    QSTRecordParam param{};
    param.mode = QST_MODE_WEEKLY;
    param.rate = 100;
    ASSERT_TRUE(recorder->StartEx(&param));
    for (int32_t s = 0; s < 130; s += 5) {
        EXPECT_FALSE(Feed(recorder, Packet(0x31, 0, uint16_t(s), 10), kNoon + s, 0));
    }
    // Code 30 once per minute of packet time, raised at once on the caller's thread.
    EXPECT_EQ(sink.codes, (std::vector<int32_t>{30, 30, 30}));
    recorder->Stop();
    WaitUntil([] { return false; }, 50);
    EXPECT_TRUE(ListFiles(Store()).empty());
    QST_DelIRecord(recorder);
}

TEST_F(RecorderTest, WeeklyScheduleAndHolidayRow) {
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    QSTRecordParam param{};
    param.mode = QST_MODE_WEEKLY;
    param.rate = 100;
    param.schedule[1 * 24 + 12] = QST_FLAG_RECORD_HOUR;  // Monday 12:00
    param.holiday[13] = QST_FLAG_RECORD_HOUR;
    ASSERT_TRUE(recorder->StartEx(&param));
    EXPECT_TRUE(Feed(recorder, Packet(0x31, 0, 1, 10), kNoon, 0));
    EXPECT_FALSE(Feed(recorder, Packet(0x31, 0, 2, 10), kNoon + 3600, 0));
    uint16_t newYear = 101;
    QST_SetHoliday(&newYear, 1);
    EXPECT_TRUE(Feed(recorder, Packet(0x31, 0, 3, 10), kNoon + 3660, 0));  // the holiday row's 13:00
    // An hour the holiday row leaves off falls back to the weekday's row.
    EXPECT_TRUE(Feed(recorder, Packet(0x31, 0, 4, 10), kNoon + 60, 0));
    QST_SetHoliday(nullptr, 0);
    EXPECT_FALSE(Feed(recorder, Packet(0x31, 0, 5, 10), kNoon + 3720, 0));
    EXPECT_EQ(sink.codes, (std::vector<int32_t>{30, 30}));
    QST_DelIRecord(recorder);
}

// A recorder left without a root says why, once: none usable, or a new store on a full volume
// (never recorded on, so not taken at all). The status reaches the caller's thread from the timer.
// It pauses rather than stops: it asks again, and once room is made, its folder can be made or its
// disk is back, it records by itself and says so, also when it was restarted meanwhile (as the
// program restarts it for a camera's new rate). A root folder that is only missing the store makes
// itself.
TEST_F(RecorderTest, ARecorderWithoutARootSaysWhyAndRecordsOnceThereIsRoom) {
    struct Case {
        const wchar_t* root;
        uint64_t freeMB;
        // By the end: room made, the folder's way cleared or the disk back after the third minute.
        std::vector<int32_t> codes;
        size_t recorded;
    } cases[] = {{L"relative/path", 50000, {QST_STATUS_NO_ROOT}, 0},
                 {nullptr, 50, {QST_STATUS_DISK_FULL, QST_STATUS_NOT_FULL}, 2},
                 {L"blocked", 50000, {QST_STATUS_NO_ROOT, QST_STATUS_NOT_FULL}, 2},
                 {L"missing", 50000, {}, 5},
                 {L"absent", 50000, {QST_STATUS_DISK_ABSENT, QST_STATUS_NOT_FULL}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root == nullptr ? L"a full disk" : c.root);
        SetDiskSpaceSource([c](const std::wstring&, uint64_t& freeBytes, uint64_t& totalBytes) {
            freeBytes = c.freeMB * storvex_test::kMB;
            totalBytes = 100000 * storvex_test::kMB;
            return true;
        });
        const std::wstring name = c.root == nullptr ? L"" : c.root;
        // Blocked: a file where the root's folder goes, until the third minute.
        const std::string blocker = dir_.Path() + "/blocker";
        std::wstring root = c.root == nullptr    ? dir_.Root("fresh")
                            : name == L"missing" ? Utf8ToWide(dir_.Path() + "/missing/")
                            : name == L"blocked" ? Utf8ToWide(blocker + "/root/")
                            : name == L"absent"  ? Utf8ToWide(dir_.Path() + "/usb/rec/")
                                                 : name;
        if (name == L"blocked") {
            std::ofstream(blocker) << "x";
        }
        std::optional<zelk_test::DiskTables> disk;
        if (name == L"absent") {
            disk.emplace(dir_.Path(), dir_.Path() + "/usb");
        }
        const wchar_t* roots[] = {root.c_str()};
        QST_SetManagePath(roots, 1);
        RecorderSink sink;
        IRecordEx* recorder = MakeRecorder(sink);
        QSTRecordParam param = Param(QST_MODE_FLAGS, 0);
        ASSERT_TRUE(recorder->StartEx(&param));
        if (!c.codes.empty()) {
            // Nothing is delivered while the delivery timer has not fired. Virtual time stays short
            // of the minute's tick, which takes a camera that has sent nothing yet for one gone
            // offline, and would have the wait said again once it sends.
            ASSERT_TRUE(WaitUntil([&] { return !sink.codes.empty(); }, 50000, 1));
            EXPECT_EQ(sink.codes, std::vector<int32_t>{c.codes[0]});
            EXPECT_EQ(sink.threads[0], std::this_thread::get_id());
        }
        FeedMinutes(recorder, 0, 3);
        SetRoomyVolume();
        if (name == L"blocked") {
            std::filesystem::remove(blocker);
        }
        if (disk) {
            ASSERT_TRUE(recorder->Stop());
            disk->Plug(true);
            ASSERT_TRUE(recorder->StartEx(&param));
        }
        FeedMinutes(recorder, 3, 5);
        ASSERT_TRUE(recorder->Stop());
        ASSERT_TRUE(WaitUntil(
            [&] { return CComManager::Existing()->IsIdle() && sink.codes.size() >= c.codes.size(); }));
        EXPECT_EQ(sink.codes, c.codes);
        const std::vector<std::string> recorded =
            ListFiles(WideToUtf8(root) + "XBRQ0000002a/20240101/2024010112/");
        EXPECT_EQ(recorded.size(), c.recorded);
        QST_DelIRecord(recorder);
    }
}

// A minute of which the store already holds every recording it can name (another process's, before
// a restart) is not recorded: the recorder says so once, as a wait, and that recording goes on
// once it has recorded a whole minute since.
TEST_F(RecorderTest, AMinuteTheStoreHoldsInFullWaitsForTheNextMinuteOnce) {
    const std::string kept = storvex_test::MakeRecordFile(Store(), 0x2a, 202401011200, 0, 100);
    std::filesystem::copy_file(kept, std::filesystem::path(kept).replace_filename("202401011200.bin"));
    RecorderSink sink;
    IRecordEx* recorder = RecordMinutes(sink, 0, 3);
    ASSERT_TRUE(WaitUntil([&] { return CComManager::Existing()->IsIdle() && sink.codes.size() >= 2; }));
    EXPECT_EQ(sink.codes, (std::vector<int32_t>{QST_STATUS_MINUTE_KEPT, QST_STATUS_NOT_FULL}));
    EXPECT_EQ(ListFiles(Store() + "XBRQ0000002a/20240101/2024010112/").size(), 4u);
    QST_DelIRecord(recorder);
}

// Two cameras wait for room; one goes offline while it waits. It waits for nothing any more: when
// the other records again, recording goes on, and the next pause is said again.
TEST_F(RecorderTest, ACameraThatGoesOfflineWhileWaitingIsNoLongerWaiting) {
    uint64_t freeMB = 50;
    SetDiskSpaceSource([&freeMB](const std::wstring&, uint64_t& freeBytes, uint64_t& totalBytes) {
        freeBytes = freeMB * storvex_test::kMB;
        totalBytes = 100000 * storvex_test::kMB;
        return true;
    });
    QSTCameraEntry entries[2] = {};
    entries[0].cameraId = 0x2a;
    entries[1].cameraId = 0x2b;
    RecorderSink sink;
    IRecordEx* recorder = QST_CreateIRecordEx(entries, 2, &sink);
    QSTRecordParam param = Param(QST_MODE_FLAGS, 0);
    ASSERT_TRUE(recorder->StartEx(&param));
    auto feed = [&](int minute, std::vector<uint32_t> cameras) {
        for (int32_t s = minute * 60; s < (minute + 1) * 60; s += 10) {
            for (uint32_t camera : cameras) {
                ASSERT_TRUE(Feed(recorder, Packet(0x11, s % 60 == 0 ? 0 : 1, uint16_t(s), 100), kNoon + s, 0,
                                 camera));
            }
        }
        ASSERT_TRUE(Drained());
    };
    auto tick = [&] {
        clock_.Advance(60000);
        ASSERT_TRUE(Drained());
    };
    feed(0, {0x2a, 0x2b});
    tick();
    feed(1, {0x2a});  // 0x2b has gone offline
    tick();
    freeMB = 50000;
    feed(2, {0x2a});
    feed(3, {0x2a});
    freeMB = 50;
    feed(4, {0x2a});
    feed(5, {0x2a});
    ASSERT_TRUE(WaitUntil([&] { return sink.codes.size() >= 3; }));
    EXPECT_EQ(sink.codes,
              (std::vector<int32_t>{QST_STATUS_DISK_FULL, QST_STATUS_NOT_FULL, QST_STATUS_DISK_FULL}));
    ASSERT_TRUE(recorder->Stop());
    ASSERT_TRUE(Drained());
    QST_DelIRecord(recorder);
}

// A disk that holds not quite every camera's minutes refuses them in turn, whichever asks at the
// wrong moment. One camera per recorder, as the program runs them: each says once that it waits,
// and once that recording goes on when the store has taken every minute for a whole minute, not
// each time its own camera records again between the others' refusals.
TEST_F(RecorderTest, CamerasRefusedInTurnWaitOnceAndGoOnOnce) {
    uint64_t freeMB = 50000;
    SetDiskSpaceSource([&freeMB](const std::wstring&, uint64_t& freeBytes, uint64_t& totalBytes) {
        freeBytes = freeMB * storvex_test::kMB;
        totalBytes = 100000 * storvex_test::kMB;
        return true;
    });
    RecorderSink sinks[2];
    IRecordEx* recorders[2] = {MakeRecorder(sinks[0], 0x2a), MakeRecorder(sinks[1], 0x2b)};
    QSTRecordParam param = Param(QST_MODE_FLAGS, 0);
    for (IRecordEx* recorder : recorders) {
        ASSERT_TRUE(recorder->StartEx(&param));
    }
    for (int minute = 0; minute < 8; ++minute) {
        for (int i = 0; i < 2; ++i) {
            // Minutes 1 to 4: the first camera is refused at the odd ones, the second at the even.
            const bool refused = minute >= 1 && minute <= 4 && minute % 2 == (i == 0 ? 1 : 0);
            freeMB = refused ? 50 : 50000;
            for (int32_t s = minute * 60; s < (minute + 1) * 60; s += 10) {
                ASSERT_TRUE(Feed(recorders[i], Packet(0x11, s % 60 == 0 ? 0 : 1, uint16_t(s), 100), kNoon + s,
                                 0, 0x2a + uint32_t(i)));
            }
            ASSERT_TRUE(Drained());
        }
    }
    for (IRecordEx* recorder : recorders) {
        ASSERT_TRUE(recorder->Stop());
    }
    // The every-root-full notice aside, which the program does not tell.
    auto told = [](const RecorderSink& sink) {
        std::vector<int32_t> codes = sink.codes;
        std::erase(codes, QST_STATUS_ALL_FULL);
        return codes;
    };
    ASSERT_TRUE(WaitUntil([&] {
        return CComManager::Existing()->IsIdle() && told(sinks[0]).size() >= 2 && told(sinks[1]).size() >= 2;
    }));
    for (const RecorderSink& sink : sinks) {
        EXPECT_EQ(told(sink), (std::vector<int32_t>{QST_STATUS_DISK_FULL, QST_STATUS_NOT_FULL}));
    }
    for (IRecordEx* recorder : recorders) {
        QST_DelIRecord(recorder);
    }
}

// This process's recorder beside another process of the program on the same store, which is
// started first, with the library of its own.
class RecorderBesideAnotherProcess : public RecorderTest {
protected:
    void SetUp() override {}
    void Start(const std::function<void(const std::wstring& root)>& act) {
        const std::wstring root = dir_.Root("store");
        other_ = std::make_unique<storvex_test::OtherProcess>([&] { act(root); });
        ASSERT_TRUE(other_->Acted());
        RecorderTest::SetUp();
    }
    std::unique_ptr<storvex_test::OtherProcess> other_;
};

// A process that only reads the store, as recordctl stat does, keeps no recorder from starting.
TEST_F(RecorderBesideAnotherProcess, RecordsWhileAnotherProcessReadsTheStore) {
    Start([](const std::wstring& root) {
        QST_InitQSTModule();
        const wchar_t* roots[] = {root.c_str()};
        QST_SetManagePath(roots, 1);
        CDiskManager::Instance()->StatTime(0x2a);
    });
    RecorderSink sink;
    IRecordEx* recorder = RecordMinutes(sink, 0, 2);
    EXPECT_TRUE(Closed(Store() + "XBRQ0000002a/20240101/2024010112/", 2));
    EXPECT_EQ(sink.codes, std::vector<int32_t>{});
    QST_DelIRecord(recorder);
    EXPECT_TRUE(other_->End());
}

// A recorder whose root another process records on says so once, asks again at each new minute
// and records from the first minute after the root was let go.
TEST_F(RecorderBesideAnotherProcess, WaitsForTheRootAnotherProcessRecordsOn) {
    Start([](const std::wstring& root) {
        SetRoomyVolume();
        CDiskManager::Instance()->SetManagePath({root});
        CDiskManager::Instance()->GetCurrentRoot();  // as its recorder starts
    });
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    QSTRecordParam param = Param(QST_MODE_FLAGS, 0);
    ASSERT_TRUE(recorder->StartEx(&param));
    FeedMinutes(recorder, 0, 3);
    ASSERT_TRUE(WaitUntil([&] { return !sink.codes.empty(); }));
    EXPECT_FALSE(std::filesystem::exists(Store() + "XBRQ0000002a"));

    ASSERT_TRUE(other_->End());
    FeedMinutes(recorder, 3, 5);
    ASSERT_TRUE(recorder->Stop());
    const std::string hour = Store() + "XBRQ0000002a/20240101/2024010112/";
    ASSERT_TRUE(Closed(hour, 2));
    EXPECT_EQ(std::filesystem::path(ListFiles(hour)[0]).filename(), "20240101120300.bin");
    EXPECT_EQ(sink.codes, (std::vector<int32_t>{QST_STATUS_NO_ROOT, QST_STATUS_NOT_FULL}));
    QST_DelIRecord(recorder);
}

TEST_F(RecorderTest, AnswersOfADeletedRecorderAreDropped) {
    const wchar_t* none[] = {L"relative/path"};
    QST_SetManagePath(none, 1);
    RecorderSink sink;
    IRecordEx* recorder = MakeRecorder(sink);
    QSTRecordParam param = Param(QST_MODE_FLAGS, 0);
    ASSERT_TRUE(recorder->StartEx(&param));
    // Wait until the worker has answered, without running the delivery timer.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (CComManager::Existing()->WaitingResults() == 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{zplat::QueueFd(), POLLIN, 0};
        poll(&fd, 1, 1);
    }
    ASSERT_EQ(CComManager::Existing()->WaitingResults(), 1u);
    EXPECT_TRUE(QST_DelIRecord(recorder));
    EXPECT_TRUE(WaitUntil([] { return CComManager::Existing()->WaitingResults() == 0; }));
    EXPECT_TRUE(sink.codes.empty());
}

TEST_F(RecorderTest, InterleavedRecordersEachGetTheirPackets) {
    RecorderSink sinkA;
    RecorderSink sinkB;
    IRecordEx* a = MakeRecorder(sinkA, 1, "A");
    IRecordEx* b = MakeRecorder(sinkB, 2, "B");
    QSTRecordParam param = Param(QST_MODE_FLAGS, 0);
    ASSERT_TRUE(a->StartEx(&param));
    ASSERT_TRUE(b->StartEx(&param));
    EXPECT_FALSE(Feed(a, Packet(0x31, 0, 9, 10), kNoon, 0, 2));  // not one of A's cameras
    ASSERT_TRUE(Feed(a, Packet(0x31, 0, 1, 10), kNoon, 0, 1));
    ASSERT_TRUE(Feed(a, Packet(0x31, 1, 2, 10), kNoon + 1, 0, 1));
    ASSERT_TRUE(Feed(b, Packet(0x31, 0, 3, 10), kNoon + 1, 0, 2));
    ASSERT_TRUE(Feed(a, Packet(0x31, 1, 4, 10), kNoon + 2, 0, 1));
    ASSERT_TRUE(Drained());
    a->Stop();
    b->Stop();
    std::string hourA = Store() + "XBRQ00000001/20240101/2024010112/";
    std::string hourB = Store() + "XBRQ00000002/20240101/2024010112/";
    ASSERT_TRUE(WaitUntil([&] {
        return ListFiles(hourA).size() == 1 && ListFiles(hourB).size() == 1 &&
               ListFiles(Store(), "_.bin").empty();
    }));
    EXPECT_EQ(ParseRecordFile(ListFiles(hourA)[0]).records.size(), 3u);
    EXPECT_EQ(ParseRecordFile(ListFiles(hourB)[0]).records.size(), 1u);
    QST_DelIRecord(a);
    QST_DelIRecord(b);
}

TEST_F(RecorderTest, CreateArgumentsAndSettings) {
    RecorderSink sink;
    QSTCameraEntry entries[2] = {{5, "a"}, {0, "b"}};
    EXPECT_EQ(QST_CreateIRecord(entries, 2, &sink), nullptr);
    EXPECT_EQ(QST_CreateIRecord(entries, 1, nullptr), nullptr);
    EXPECT_EQ(QST_CreateIRecord(nullptr, 1, &sink), nullptr);
    EXPECT_FALSE(QST_DelIRecord(nullptr));
    IRecord* recorder = QST_CreateIRecord(entries, 1, &sink);
    ASSERT_NE(recorder, nullptr);
    QSTStartParam bad{};
    bad.mode = 2;
    bad.rate = 6001;
    EXPECT_FALSE(recorder->Start(&bad));
    bad.rate = 0;
    EXPECT_FALSE(recorder->Start(&bad));
    bad.rate = 1;
    bad.mode = 0;
    EXPECT_FALSE(recorder->Start(&bad));
    EXPECT_FALSE(recorder->Stop());
    EXPECT_FALSE(recorder->SetCameraList(entries, 2));
    EXPECT_TRUE(recorder->SetCameraList(entries, 1));
    EXPECT_TRUE(QST_DelIRecord(recorder));

    QST_SetAsynTime(15, 180);
    QST_SetAsynTime(16, 10);
    QST_SetAsynTime(-1, 10);
    QST_SetAsynTime(5, 181);
    ASSERT_TRUE(WaitUntil([] { return CComManager::PostEventSeconds() == 180; }));
    EXPECT_EQ(CComManager::PreEventSeconds(), 15);
    QST_SetAsynTime(5, 55);
    ASSERT_TRUE(WaitUntil([] { return CComManager::PostEventSeconds() == 55; }));

    uint32_t freeMB = 1;
    uint32_t totalMB = 1;
    QST_DiskState(L"\\\\server\\share", &freeMB, &totalMB);
    EXPECT_EQ(freeMB, 0u);
    EXPECT_EQ(totalMB, 0u);
    QST_DiskState(root_.c_str(), &freeMB, &totalMB);
    EXPECT_EQ(freeMB, 50000u);
    EXPECT_EQ(totalMB, 100000u);
}

TEST(Module, InitTwiceUninitTwice) {
    ASSERT_TRUE(QST_InitQSTModule());
    ASSERT_TRUE(QST_InitQSTModule());
    ASSERT_TRUE(QST_UninitQSTModule());
    EXPECT_NE(CComManager::Existing(), nullptr);
    ASSERT_TRUE(QST_UninitQSTModule());
    EXPECT_EQ(CComManager::Existing(), nullptr);
    EXPECT_TRUE(QST_UninitQSTModule());  // already stopped
    EXPECT_EQ(CComManager::Existing(), nullptr);
    QSTCameraEntry entry{5, "a"};
    struct : IRecordSink {
        void OnRecordStatus(IRecord*, const QSTErrorInfo*) override {}
    } sink;
    EXPECT_EQ(QST_CreateIRecord(&entry, 1, &sink), nullptr);  // not running
}

TEST(TaskManager, InputQueueGrowsPerTenCamerasAndResultsKeepEndAnswers) {
    CComManager* manager = CComManager::Instance();
    manager->AdjustRecordCameras(11);
    EXPECT_EQ(manager->RecordInputCapacityCameras(), 20u);
    manager->AdjustRecordCameras(-11);
    manager->AdjustRecordCameras(25);
    EXPECT_EQ(manager->RecordInputCapacityCameras(), 30u);
    manager->AdjustRecordCameras(-25);
    EXPECT_EQ(manager->RecordInputCapacityCameras(), 30u);
    for (int i = 0; i < 600; ++i) {
        auto record = std::make_unique<ResultRecord>();
        record->progress = true;
        manager->PostResult(std::move(record));
    }
    EXPECT_EQ(manager->WaitingResults(), 501u);
    EXPECT_TRUE(manager->PostResult(std::make_unique<ResultRecord>()));  // an end answer is never lost
    EXPECT_EQ(manager->WaitingResults(), 502u);
    CComManager::Destroy();
}

}  // namespace
