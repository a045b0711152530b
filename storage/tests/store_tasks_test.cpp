// Search, statistics and deletion over a store that the library's own recorder wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "storage/cfgfiles.h"
#include "storage/comanager.h"
#include "storage/searchfunc.h"
#include "storage/storvex.h"
#include "storage/tests/pumpuntil.h"
#include "storage/tests/storetest.h"

using namespace Storvex;
using storvex_test::kCamera;
using storvex_test::kNoon;
using storvex_test::ListFiles;
using storvex_test::MakePacket;
using storvex_test::TempDir;

namespace {

// One sink for every kind of task. The callbacks only store what arrived, and the tests read it
// once the loop has run. A search answer loses its first four bytes and replaces `block`, while
// statistics and deletion results pile up in the order they came.
struct TaskAnswers : ISearchSink, IStatSink, IDeleteSink, IRecordSink {
    void OnSearchCamera(ISearch*, const uint8_t* r) override {
        // The leading word counts the cameras and each takes 44 bytes, so two cameras give a block
        // of 88. With no camera the block stays empty, which Ask() cannot tell from an answer
        // still to come.
        block.assign(r + 4, r + 4 + 44 * storvex_test::U32(std::vector<uint8_t>(r, r + 4), 0));
    }
    // Unlike the camera answer, the block keeps its count word: one day gives 4 + 4 = 8 bytes,
    // with the day itself at offset 4. Only the low byte of the count is read.
    void OnSearchDay(ISearch*, const uint8_t* r) override { block.assign(r + 4, r + 8 + 4 * r[4]); }
    // One byte for each of the 24 hours, so the hour is the index into the block; the minute
    // answer below does the same with 60 bytes.
    void OnSearchHour(ISearch*, uint32_t, const uint8_t* r) override { block.assign(r + 4, r + 28); }
    void OnSearchMinu(ISearch*, uint32_t, int32_t, const uint8_t* r) override { block.assign(r + 4, r + 64); }
    void OnSearchSize(ISearch*, uint32_t, const uint8_t* r) override { block.assign(r + 4, r + 8); }
    void OnSearchTime(ISearch*, const uint8_t*) override {}
    void OnSearchError(ISearch*, const QSTErrorInfo*) override {}
    void OnStatTime(IStat*, int32_t camera, int32_t minutes) override { stats.push_back({camera, minutes}); }
    void OnStatSize(IStat*, int32_t camera, int32_t kb) override { stats.push_back({camera, kb}); }
    // Only the seconds are kept, so that this answer fits the same list as the other two and their
    // common order can be checked.
    void OnStatNewestTime(IStat*, int32_t camera, const StorTime* t) override {
        stats.push_back({camera, t->sec});
    }
    void OnStatError(IStat*, const QSTErrorInfo*) override {}
    void OnDeleterError(IDelete*, const QSTErrorInfo* result) override { deleted.push_back(result->code); }
    void OnRecordStatus(IRecord*, const QSTErrorInfo*) override {}
    std::vector<uint8_t> block;
    std::vector<std::pair<int32_t, int32_t>> stats;
    std::vector<int32_t> deleted;
};

class StoreTasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed figures, half of the volume free, keep the outcome independent of the disk the
        // test runs on. They are in place before the module starts.
        SetDiskSpaceSource([](const std::wstring&, uint64_t& freeBytes, uint64_t& totalBytes) {
            freeBytes = 50000 * storvex_test::kMB;
            totalBytes = 100000 * storvex_test::kMB;
            return true;
        });
        ASSERT_TRUE(QST_InitQSTModule());
        rootA_ = dir_.Root("a");
        rootB_ = dir_.Root("b");
    }
    void TearDown() override {
        QST_UninitQSTModule();
        // An empty source takes the place of the test's own, after the module that could ask it
        // has shut down.
        SetDiskSpaceSource({});
    }
    // Runs the caller's loop until the condition holds, the worker idle before each step.
    bool WaitUntil(const std::function<bool()>& done) {
        return storvex_test::PumpUntil(clock_, done, {100000, 20, 20, true});
    }
    // Records the minutes on the root as the only managed root: a frame a second, type 0x52 (an
    // event of the second kind) during `eventMinute`, 0x50 otherwise.
    void Record(const std::wstring& root, int32_t from, int minutes, int eventMinute) {
        std::vector<int32_t> times;
        for (int s = 0; s < minutes * 60; ++s) {
            times.push_back(from + s);
        }
        // With `from` at noon and `eventMinute` 1, the frames from 12:01:00 to 12:01:59 are
        // events. Times never lie before `from`, so -1 matches none of them.
        Record(root, {{kCamera, "Gate"}}, times, [&](int32_t t) { return (t - from) / 60 == eventMinute; });
    }
    // Each camera sends a frame at each of the times, a key frame at every tenth second; `event`
    // tells a time whose frame is of type 0x52, 0x50 otherwise.
    void Record(const std::wstring& root, const std::vector<QSTCameraEntry>& cameras,
                const std::vector<int32_t>& times, const std::function<bool(int32_t)>& event) {
        const std::string store = WideToUtf8(root);
        // The root may hold records already, so the wait at the end counts only what this
        // recording adds.
        const size_t before = ListFiles(store, ".bin").size();
        const wchar_t* roots[] = {root.c_str()};
        QST_SetManagePath(roots, 1);
        IRecordEx* recorder = QST_CreateIRecordEx(cameras.data(), int32_t(cameras.size()), &answers_);
        ASSERT_NE(recorder, nullptr);
        QSTRecordParam param{};
        param.mode = QST_MODE_FLAGS;
        param.rate = 512;
        ASSERT_TRUE(recorder->StartEx(&param));
        std::set<int32_t> minutes;
        for (const int32_t t : times) {
            // A camera gets one file for each distinct minute, however many frames fall into it.
            // Six minutes sent by five cameras must add 30 files.
            minutes.insert(t / 60);
            for (const QSTCameraEntry& camera : cameras) {
                std::vector<uint8_t> packet =
                    MakePacket(event(t) ? 0x52 : 0x50, t % 10 == 0 ? 0 : 1, uint16_t(t), 100);
                QSTInputData input{};
                input.data = packet.data();
                input.length = uint32_t(packet.size());
                input.sec = t;
                input.cameraId = camera.cameraId;
                input.frameType = 1;
                ASSERT_TRUE(recorder->InputData(&input));
            }
        }
        // Stop() comes only after the queue has been drained, so that every frame sent above has
        // been taken from it by then.
        ASSERT_TRUE(WaitUntil([] { return CComManager::Existing()->RecordInput().IsEmpty(); }));
        ASSERT_TRUE(recorder->Stop());
        // Stopping does not mean that the files are finished. A minute still open has a name
        // ending in "_.bin", so both the full count and the absence of such names are awaited
        // before a caller reads sizes or lists files.
        ASSERT_TRUE(WaitUntil([&] {
            return ListFiles(store, ".bin").size() == before + minutes.size() * cameras.size() &&
                   ListFiles(store, "_.bin").empty();
        }));
        QST_DelIRecord(recorder);
    }
    // The caller's request is evaluated as the argument, so it is already posted when the old
    // block is cleared. This relies on the answer being delivered only while WaitUntil() runs the
    // loop; one delivered during the request itself would be wiped here.
    std::vector<uint8_t> Ask(bool posted) {
        answers_.block.clear();
        EXPECT_TRUE(posted);
        EXPECT_TRUE(WaitUntil([&] { return !answers_.block.empty(); }));
        return answers_.block;
    }

    zplat::VirtualClock clock_{1000};
    TempDir dir_;
    std::wstring rootA_;
    std::wstring rootB_;
    // Handed out as a plain pointer to recorders, searches, statistics and deletions. TearDown()
    // shuts the module down before the fixture's members are destroyed, so the sink outlives the
    // module's use of it.
    TaskAnswers answers_;
};

TEST_F(StoreTasksTest, SearchStatisticsAndDeletionOfRecordedMinutes) {
    Record(rootA_, kNoon, 3, 1);
    uint64_t bytes = 0;
    for (const std::string& file : ListFiles(WideToUtf8(rootA_))) {
        bytes += std::filesystem::file_size(file);
    }
    IStat* stat = QST_CreateIStat(&answers_);
    ASSERT_NE(stat, nullptr);
    // The requests are posted from left to right, and the comparison below expects the answers in
    // that same order. Camera 7 has never recorded.
    ASSERT_TRUE(stat->StatTime(kCamera) && stat->StatSize(kCamera) && stat->StatNewestTime(kCamera) &&
                stat->StatTime(7));
    ASSERT_TRUE(WaitUntil([&] { return answers_.stats.size() == 4; }));
    using Stat = std::pair<int32_t, int32_t>;
    // Sizes are told in units of 1000 bytes, rounded down. The newest time is the start of the
    // last minute, 12:02:00, and not its last frame at 12:02:59. A camera without records answers
    // 0 and is no error.
    EXPECT_EQ(answers_.stats, (std::vector<Stat>{{int32_t(kCamera), 3},
                                                 {int32_t(kCamera), int32_t(bytes / 1000)},
                                                 {int32_t(kCamera), kNoon + 120},
                                                 {7, 0}}));
    EXPECT_TRUE(QST_DelIStat(stat));
    EXPECT_FALSE(QST_DelIStat(nullptr));

    // A single minute at 13:00 without events, on the other root, so that the search below has to
    // merge two roots holding the same day.
    Record(rootB_, kNoon + 3600, 1, -1);
    ISearch* searcher = QST_CreateISearch(&answers_);
    const wchar_t* roots[] = {rootA_.c_str(), rootB_.c_str()};
    ASSERT_TRUE(searcher->SetSearchPath(roots, 2));
    std::vector<uint8_t> days = Ask(searcher->SearchDay(kCamera));
    ASSERT_EQ(days.size(), 8u);  // one day, recorded on both roots
    EXPECT_EQ(storvex_test::U32(days, 4), 20240101u);
    std::vector<uint8_t> hours = Ask(searcher->SearchHour(kCamera, 20240101, 0));
    // The lowest bit says that the hour is recorded and the event mask sits above it: mask 0x02
    // gives 2 * 2 + 1 = 5. An hour without events is a plain 1, and the other 22 stay 0.
    EXPECT_EQ(hours[12], 0x02 * 2 + 1);  // the event mask of the hour, from root a
    EXPECT_EQ(hours[13], 1);             // recorded on root b without events
    EXPECT_EQ(std::count(hours.begin(), hours.end(), 0), 22);
    std::vector<uint8_t> minutes = Ask(searcher->SearchMinu(kCamera, 20240101, 12, 0));
    // Minutes use the same encoding: 12:00 and 12:02 are plain records, 12:01 has the event, and
    // 12:03 was never recorded.
    EXPECT_EQ(std::vector<uint8_t>(minutes.begin(), minutes.begin() + 4), (std::vector<uint8_t>{1, 5, 1, 0}));
    std::vector<uint8_t> size = Ask(searcher->SearchSize(kCamera, 20240101));
    uint64_t allBytes = bytes;
    for (const std::string& file : ListFiles(WideToUtf8(rootB_))) {
        allBytes += std::filesystem::file_size(file);
    }
    // The bytes of both roots are added before the division; rounding each root down on its own
    // could come out one lower.
    EXPECT_EQ(storvex_test::U32(size, 0), allBytes / 1000);
    QST_DelISearch(searcher);

    // Exactly the minute 12:01, up to its last microsecond, so its neighbours at 12:00 and 12:02
    // must survive.
    StorTime from{kNoon + 60, 0};
    StorTime to{kNoon + 119, 999999};
    // A range whose end lies before its start gives no task at all.
    EXPECT_EQ(QST_CreateIDelete(kCamera, &to, &from, &answers_), nullptr);
    IDeleteEx* deleter = QST_CreateIDeleteEx(kCamera, &from, &to, &answers_);
    ASSERT_NE(deleter, nullptr);
    const wchar_t* invalid[] = {L"relative"};
    // A relative path is refused, yet the same task still accepts valid roots afterwards.
    EXPECT_FALSE(deleter->SetDeletePath(invalid, 1));
    ASSERT_TRUE(deleter->SetDeletePath(roots, 2));
    ASSERT_TRUE(deleter->Start());
    ASSERT_TRUE(WaitUntil([&] { return !answers_.deleted.empty(); }));
    EXPECT_EQ(answers_.deleted, std::vector<int32_t>{0});
    std::string hourA = WideToUtf8(rootA_) + "XBRQ0000002a/20240101/2024010112/";
    EXPECT_EQ(ListFiles(hourA),
              (std::vector<std::string>{hourA + "20240101120000.bin", hourA + "20240101120200.bin"}));
    // The minute on root b is at 13:00, outside the range, although that root was handed to the
    // task too.
    EXPECT_EQ(ListFiles(WideToUtf8(rootB_)).size(), 1u);
    QST_DelIDelete(deleter);
}

TEST_F(StoreTasksTest, DeletionRemovesExactlyTheRangeAndEmptyFolders) {
    std::string a = WideToUtf8(rootA_);
    std::string b = WideToUtf8(rootB_);
    auto make = [](const std::string& root, int64_t hour, std::initializer_list<int> minutes) {
        for (int m : minutes) {
            // Hour and minute are joined into one number: 2024010110 * 100 + 5 is 202401011005,
            // whose file is listed as 20240101100500.bin.
            storvex_test::MakeRecordFile(root, kCamera, hour * 100 + m);
        }
    };
    // The first range, 600 to 8459 seconds after 10:00, takes 10:10 and 10:29, the whole 11:00
    // hour and both 10:00 hour files of root b. The second, 2700 to 3059, takes only 10:45 on root
    // b. `left` must follow the order in which ListFiles() returns the paths.
    struct Case {
        const char* name;
        int32_t fromSec;  // since 10:00
        int32_t toSec;
        std::vector<std::string> left;  // relative to the camera folder
    } cases[] = {
        {"10:10:00 to 12:20:59",
         10 * 60,
         2 * 3600 + 20 * 60 + 59,
         {"a/20240101/2024010110/20240101100500.bin", "a/20240101/2024010112/20240101122900.bin",
          "a/20240101/2024010112/20240101123000.bin", "b/20240101/2024010112/20240101124500.bin"}},
        {"10:45 to 10:50",
         45 * 60,
         50 * 60 + 59,
         {"a/20240101/2024010110/20240101100500.bin", "a/20240101/2024010110/20240101101000.bin",
          "a/20240101/2024010110/20240101102900.bin", "a/20240101/2024010111/20240101110500.bin",
          "a/20240101/2024010111/20240101115900.bin", "a/20240101/2024010112/20240101122900.bin",
          "a/20240101/2024010112/20240101123000.bin", "b/20240101/2024010110/20240101102000.bin",
          "b/20240101/2024010112/20240101124500.bin"}},
        {"everything", 0, 3 * 3600, {}},
    };
    const wchar_t* roots[] = {rootA_.c_str(), rootB_.c_str()};
    for (const Case& c : cases) {
        // Every case starts from the same ten files, since the case before it has deleted some of
        // them.
        make(a, 2024010110, {5, 10, 29});
        make(a, 2024010111, {5, 59});
        make(a, 2024010112, {29, 30});
        make(b, 2024010110, {20, 45});
        make(b, 2024010112, {45});
        // Without this the wait below would be satisfied by the previous case's result.
        answers_.deleted.clear();
        StorTime from{kNoon - 7200 + c.fromSec, 0};
        StorTime to{kNoon - 7200 + c.toSec, 0};
        IDeleteEx* deleter = QST_CreateIDeleteEx(kCamera, &from, &to, &answers_);
        ASSERT_TRUE(deleter->SetDeletePath(roots, 2));
        ASSERT_TRUE(deleter->Start());
        ASSERT_TRUE(WaitUntil([&] { return !answers_.deleted.empty(); })) << c.name;
        std::vector<std::string> left;
        for (const std::string& file : ListFiles(dir_.Path())) {
            std::string relative = file.substr(dir_.Path().size() + 1);
            // The slash, four letters and eight digits make 13 characters, so
            // "a/XBRQ0000002a/20240101/..." becomes "a/20240101/...". This holds only while the
            // roots have names of one letter.
            left.push_back(relative.erase(1, 13));  // drop "/XBRQ0000002a"
        }
        EXPECT_EQ(left, c.left) << c.name;
        // Only the first case, the one starting at 600 seconds, empties the 11:00 hour on root a
        // while other hours of that day remain.
        EXPECT_FALSE(std::filesystem::exists(a + "XBRQ0000002a/20240101/2024010111") && c.fromSec == 600)
            << "an emptied hour folder stays: " << c.name;
        EXPECT_EQ(std::filesystem::exists(a + "XBRQ0000002a"), !c.left.empty()) << c.name;
        QST_DelIDelete(deleter);
        std::filesystem::remove_all(a + "XBRQ0000002a");
        std::filesystem::remove_all(b + "XBRQ0000002a");
    }
}

// Cameras named as the store names its day, hour, minute and configuration entries record on every
// day, the day of their name too, and a search finds them by name; so does one whose marker file an
// earlier version named as that day. All the same on a root whose own path ends in a camera
// folder's name, through a link.
TEST_F(StoreTasksTest, CamerasNamedAsTheStoresOwnEntriesRecordAndAreFound) {
    // 0x25 as an earlier version left it (below).
    const std::vector<QSTCameraEntry> cameras = {
        {0x21, "20240102"},     {0x22, "2024010212"}, {0x23, "20240102120000_.bin"},
        {0x24, "dvr_xbrq.cfg"}, {0x25, "20240102"},
    };
    // Noon of the day before (the marker is made then), then 2024-01-02 from its first minute to its
    // last, every sixth hour.
    std::vector<int32_t> times = {kNoon};
    // Noon plus 12 hours is midnight, so these are 00:00, 06:00, 12:00 and 18:00 of 2024-01-02;
    // the last time, added below, is 23:59.
    for (int hour = 0; hour < 24; hour += 6) {
        times.push_back(kNoon + 12 * 3600 + hour * 3600);
    }
    times.push_back(kNoon + 36 * 3600 - 60);
    // The target is relative to the link's own folder, so the second round records into root b
    // through a path that looks like a camera folder.
    std::filesystem::create_directory_symlink("b", dir_.Path() + "/XBRQ00000002");
    for (const std::wstring& root : {rootA_, Utf8ToWide(dir_.Path() + "/XBRQ00000002/")}) {
        SCOPED_TRACE(WideToUtf8(root));
        const std::string store = WideToUtf8(root);
        // As an earlier version left it: named, marked and with a minute of the day before.
        storvex_test::MakeRecordFile(store, 0x25, 202401011100);
        {
            // The inner scope ends this parser before the recorder gets to work on the same
            // camera's folder.
            CCameraCfgParser earlier(root, 0x25);
            earlier.AddName("202401010000", "20240102");
        }
        // An empty regular file now holds the very name that the day's folder needs, so recording
        // on 2024-01-02 works only if the file gives way.
        std::ofstream(store + "XBRQ00000025/20240102");
        ASSERT_TRUE(std::filesystem::is_regular_file(store + "XBRQ00000025/20240102"));
        Record(root, cameras, times, [](int32_t) { return false; });

        ISearch* searcher = QST_CreateISearch(&answers_);
        const wchar_t* roots[] = {root.c_str()};
        ASSERT_TRUE(searcher->SetSearchPath(roots, 1));
        std::vector<uint8_t> found = Ask(searcher->SearchCamera());
        ASSERT_EQ(found.size(), 44 * cameras.size());
        // The answer lists the cameras by ascending id, the order of `cameras`; each entry starts
        // with the id and has the name at offset 4.
        for (size_t i = 0; i < cameras.size(); ++i) {
            EXPECT_EQ(storvex_test::U32(found, 44 * i), cameras[i].cameraId);
            EXPECT_STREQ(reinterpret_cast<const char*>(&found[44 * i + 4]), cameras[i].name);
            char folder[16];
            std::snprintf(folder, sizeof folder, "XBRQ%08x/", cameras[i].cameraId);
            // All times but the first fall on 2024-01-02, each in a minute of its own, which makes
            // five files.
            EXPECT_EQ(ListFiles(store + folder + "20240102").size(), times.size() - 1) << cameras[i].name;
            // The day's last minute, as a search tells it.
            EXPECT_EQ(Ask(searcher->SearchMinu(cameras[i].cameraId, 20240102, 23, 0))[59], 1)
                << cameras[i].name;
            EXPECT_TRUE(std::filesystem::exists(store + folder + cameras[i].name + WideToUtf8(kMarkerSuffix)))
                << cameras[i].name;
        }
        QST_DelISearch(searcher);
    }
}

// Idle, the delivery does not tick; a backlog larger than one batch still arrives in full.
TEST_F(StoreTasksTest, DeliveryTicksOnlyWhileResultsWait) {
    const auto noQuickTick = [] {
        // A negative delay counts as no timer waiting, and anything over a second as too slow to
        // be the delivery's tick.
        const int delay = zplat::NextTimerDelayMs();
        return delay < 0 || delay > 1000;
    };
    EXPECT_TRUE(WaitUntil(noQuickTick));
    IStat* stat = QST_CreateIStat(&answers_);
    ASSERT_NE(stat, nullptr);
    constexpr size_t kAsked = 130;
    // No camera has recorded here, so each request is answered with 0 minutes, and the camera id
    // alone tells the answers apart.
    for (size_t i = 0; i < kAsked; ++i)
        ASSERT_TRUE(stat->StatTime(int32_t(i)));
    ASSERT_TRUE(WaitUntil([&] { return answers_.stats.size() == kAsked; }));
    // The last answer belongs to the last request, camera 129, so the order also holds across
    // batches.
    EXPECT_EQ(answers_.stats.back(), (std::pair<int32_t, int32_t>{int32_t(kAsked - 1), 0}));
    // Once the backlog has been delivered the quick timer has to be gone again, with the
    // statistics object still alive.
    EXPECT_TRUE(WaitUntil(noQuickTick));
    EXPECT_TRUE(QST_DelIStat(stat));
}

}  // namespace
