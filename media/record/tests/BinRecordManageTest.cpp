/*
 * Drives the manager of the minute-file recorder, its per-camera writer and the process-wide
 * instance, and checks settings, error codes and the files left in the store. Frames go through
 * the manager into a file for each minute, which changes its name when the minute is closed.
 * Errors, deletions and statistics come back through a sink, so a test feeds frames or makes a
 * request, pumps the virtual clock until the sink or the disk shows the result, and then compares.
 * Removing a camera or ending the manager closes the open minute, which the checks for closed
 * files rely on.
 */
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>
#include <vector>

#include "media/record/BinRecordManage.h"
#include "media/record/BinSearchManage.h"
#include "media/record/tests/RecordTestUtil.h"
#include "tests/DiskTables.h"

using namespace RecordMan;
using record_test::kNoon;
using record_test::MakeFrame;
using record_test::PumpUntil;
using record_test::TempDir;

namespace {

constexpr uint32_t kRecordCamera = 0x51;

// Keeps each kind of report in a list of its own, so that a test can wait for one kind whatever
// else arrives. The newest time is copied out of its pointer and can be read after the call.
struct Events : IBinRecordManageSink {
    void OnWriterError(uint32_t camera, int code) override { writer.emplace_back(camera, code); }
    void OnDeleterError(uint32_t camera, int code) override { deleted.emplace_back(camera, code); }
    void OnStatError(uint32_t camera, int code) override { statErrors.emplace_back(camera, code); }
    void OnStatTime(uint32_t camera, int value) override { time.emplace_back(camera, value); }
    void OnStatSize(uint32_t camera, int value) override { size.emplace_back(camera, value); }
    void OnStatNewestTime(uint32_t camera, const TimeValue* value) override {
        newest.emplace_back(camera, *value);
    }
    std::vector<std::pair<uint32_t, int>> writer, deleted, statErrors, time, size;
    std::vector<std::pair<uint32_t, TimeValue>> newest;
};

class BinRecordManageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(manage_.Register(&events_));
        root_ = dir_.WPath("store");
        const wchar_t* paths[] = {root_.c_str()};
        ASSERT_TRUE(manage_.SetManagePath(paths, 1));
    }
    // The sink is declared after the manager and so destroyed before it; it has to be taken out
    // while it still exists.
    void TearDown() override { manage_.Unregister(&events_); }

    // A failed ASSERT in here ends only this helper: the failure is recorded, but the test that
    // called it goes on.
    void Record(uint32_t from, int seconds) {
        ASSERT_TRUE(record_test::FeedVideo(clock_, manage_, kRecordCamera, from, seconds));
    }

    // Declared first, so the manager is built and destroyed while the clock exists.
    zplat::VirtualClock clock_{1000, int64_t(kNoon) * 1000};
    TempDir dir_;
    std::wstring root_;
    CBinRecordManage manage_;
    Events events_;
};

TEST_F(BinRecordManageTest, SettingsKeepOnlyWhatTheyAllow) {
    // Of 0xFF only the bits in 0x5E are kept: 0x01, 0x20 and 0x80 are dropped, and the call still
    // succeeds.
    EXPECT_TRUE(manage_.SetRecordFlags(0xFF));
    EXPECT_EQ(manage_.GetRecordFlags(), 0x5E);
    // 0 hours is taken as 720, while 17521 is refused and leaves the 48 set before it.
    EXPECT_TRUE(manage_.SetKeepHours(0));
    EXPECT_EQ(manage_.GetKeepHours(), 720);
    EXPECT_TRUE(manage_.SetKeepHours(48));
    EXPECT_FALSE(manage_.SetKeepHours(17521));
    EXPECT_EQ(manage_.GetKeepHours(), 48);
    EXPECT_FALSE(manage_.SetRecordPolicy(3));
    EXPECT_EQ(manage_.GetRecordPolicy(), 1);
    EXPECT_FALSE(manage_.SetReserveSize(-1));
    // A camera that was not added reads as 0 hours and takes no policy of its own.
    EXPECT_EQ(manage_.GetCameraKeepHours(kRecordCamera), 0);
    EXPECT_FALSE(manage_.SetCameraRecordPolicy(kRecordCamera, 2));
}

TEST_F(BinRecordManageTest, ManagePathsSkipWhatCannotBeCreated) {
    // With a plain file in the way no folder can be made below it, even by a user with full
    // rights.
    std::ofstream(dir_.Path("blocked")) << "a file, not a folder";
    const std::wstring bad = dir_.WPath("blocked/inner");
    const std::wstring good = dir_.WPath("second") + L"\\";
    // The path that cannot be made and the null are skipped, and the third, without its trailing
    // backslash, becomes entry 0. One usable path is enough for the call to succeed.
    const wchar_t* paths[] = {bad.c_str(), nullptr, good.c_str()};
    ASSERT_TRUE(manage_.SetManagePath(paths, 3));
    ASSERT_EQ(manage_.GetManagePathCount(), 1);
    EXPECT_EQ(std::wstring(manage_.GetManagePath(0)), dir_.WPath("second"));
    EXPECT_EQ(manage_.GetManagePath(-1), nullptr);
    EXPECT_EQ(manage_.GetManagePath(1), nullptr);
    // With no usable path the call fails, and the list set before stays in force.
    const wchar_t* none[] = {bad.c_str()};
    EXPECT_FALSE(manage_.SetManagePath(none, 1));
    EXPECT_EQ(manage_.GetManagePathCount(), 1);
    EXPECT_FALSE(manage_.SetManagePath(nullptr, 1));
}

// A folder whose disk is not there is given to the store as it is, never made beneath the disk.
TEST_F(BinRecordManageTest, AManagePathOnADiskThatIsNotThereIsKeptUnmade) {
    const std::wstring absent = dir_.WPath("usb/rec");
    {
        // The tables have to be in place while the path is set, since it is then that the folder
        // would be made.
        const zelk_test::DiskTables disk(dir_.Path(), dir_.Path("usb"));
        const wchar_t* paths[] = {absent.c_str()};
        EXPECT_TRUE(manage_.SetManagePath(paths, 1));
    }
    ASSERT_EQ(manage_.GetManagePathCount(), 1);
    EXPECT_EQ(std::wstring(manage_.GetManagePath(0)), absent);
    // The parent is checked, so a folder made at either level would show.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("usb")));
}

TEST_F(BinRecordManageTest, DeletionRangesMustBeInOrder) {
    // The seconds decide the order first, and extra decides where they are equal: noon with extra
    // 10 to noon with extra 9 is refused, just like an end one second early.
    TimeValue from, to;
    from.seconds = kNoon;
    from.extra = 10;
    to.seconds = kNoon - 1;
    EXPECT_FALSE(manage_.DeleteRecords(kRecordCamera, &from, &to));
    to.seconds = kNoon;
    to.extra = 9;
    EXPECT_FALSE(manage_.DeleteRecords(kRecordCamera, &from, &to));
    EXPECT_FALSE(manage_.DeleteRecords(0, &from, &from));
    TimeValue old;
    old.date = 19691231;
    EXPECT_FALSE(manage_.DeleteRecords(kRecordCamera, &old, &to));
    // Both ends may be the same moment. Nothing was recorded for the camera, and the deletion
    // still ends with code 0.
    ASSERT_TRUE(manage_.DeleteRecords(kRecordCamera, &from, &from));
    ASSERT_TRUE(PumpUntil(clock_, [&] { return !events_.deleted.empty(); }));
    EXPECT_EQ(events_.deleted[0], std::make_pair(kRecordCamera, 0));
}

// The library's code at a deletion's end reaches the sinks: one that left recordings behind does not
// read as done. A deleter no longer known names camera 0.
TEST_F(BinRecordManageTest, TheCodeThatEndsADeletionIsPassedOn) {
    for (int32_t code : {0, int32_t(QST_ERROR_DELETE)}) {
        // Cleared so that each pass is compared with its own report alone.
        events_.deleted.clear();
        QSTErrorInfo end{};
        end.code = code;
        manage_.OnDeleterError(static_cast<IDelete*>(nullptr), &end);
        EXPECT_EQ(events_.deleted, (std::vector<std::pair<uint32_t, int>>{{0, code}}));
    }
}

TEST_F(BinRecordManageTest, CamerasAreAddedOnceAndRefuseForeignFrames) {
    EXPECT_FALSE(manage_.AddCamera(0, L"zero"));
    ASSERT_TRUE(manage_.AddCamera(kRecordCamera, L"Gate"));
    // Adding the camera again succeeds although the name differs, and the single RemoveCamera
    // below is still enough to end its recording.
    ASSERT_TRUE(manage_.AddCamera(kRecordCamera, L"Gate 2"));
    EXPECT_TRUE(manage_.IsCameraRecording(kRecordCamera));
    EXPECT_EQ(manage_.GetCameraKeepHours(kRecordCamera), 720);
    // InputData takes no camera id here: the manager goes by the one in the frame, and refuses a
    // camera that was not added.
    auto foreign = MakeFrame(kRecordCamera + 1, 2, true, 0, kNoon, 0);
    EXPECT_FALSE(manage_.InputData(&foreign.frame, 0));
    for (uint32_t type : {9u, 0u, 16u}) {
        auto frame = MakeFrame(kRecordCamera, type, true, 0, kNoon, 0);
        EXPECT_FALSE(manage_.InputData(&frame.frame, 0)) << type;
    }
    // Times are refused at both ends of the accepted range: a date before 1970 here, and a moment
    // too far ahead below.
    auto old = MakeFrame(kRecordCamera, 2, true, 0, 0, 0);
    old.frame.time.date = 19691231;
    EXPECT_FALSE(manage_.InputData(&old.frame, 0));
    auto late = MakeFrame(kRecordCamera, 2, true, 0, 2145916801u, 0);
    EXPECT_FALSE(manage_.InputData(&late.frame, 0));
    manage_.RemoveCamera(kRecordCamera);
    EXPECT_FALSE(manage_.IsCameraRecording(kRecordCamera));
}

// Threads that ask for the process-wide manager at once all get the one the first built, which
// counts one start of the storage library.
TEST(BinRecordManageEndTest, ThreadsAskingAtOnceShareOneManager) {
    // An instance left by an earlier test is ended first, so that the threads below really compete
    // to build one.
    EndBinRecordManage();
    // The library delivers on the thread that started it: this one.
    InitStorage();
    // Taken after this thread's own start, which holds the count above 0. The manager's start then
    // only raises the count, and the library is not started on a worker thread.
    const int before = StorageCount();
    constexpr int kThreads = 8;
    // The latch holds every thread until all eight have arrived. Without it the first call might
    // be over before the last thread is even created.
    std::latch start(kThreads);
    // Each thread writes a slot of its own, and the slots are read after the joins, so they need
    // no lock.
    std::vector<IBinRecordManage*> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            got[i] = GetBinRecordManage();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::count(got.begin(), got.end(), got[0]), kThreads);
    // A second manager built in the race would have added a start of its own and shown here as a
    // higher count.
    EXPECT_EQ(StorageCount(), before + 1);
    EndBinRecordManage();
    UninitStorage();
}

// Ending the process-wide manager, as at exit: when that returns, every camera's minute is closed,
// none left under its open name.
TEST(BinRecordManageEndTest, EndingTheProcessWideManagerClosesEveryMinuteBeforeItReturns) {
    zplat::VirtualClock clock{1000, int64_t(kNoon) * 1000};
    TempDir dir;
    const std::wstring root = dir.WPath("store");
    const wchar_t* paths[] = {root.c_str()};
    IBinRecordManage* manage = GetBinRecordManage();
    ASSERT_TRUE(manage->SetManagePath(paths, 1));
    // Each of the four cameras is fed the same two seconds, so each has one minute open when the
    // manager is ended.
    const uint32_t cameras[] = {kRecordCamera, kRecordCamera + 1, kRecordCamera + 2, kRecordCamera + 3};
    for (uint32_t camera : cameras) {
        ASSERT_TRUE(manage->AddCamera(camera, L"Gate"));
        ASSERT_TRUE(record_test::FeedVideo(clock, *manage, camera, kNoon, 2));
    }
    EndBinRecordManage();
    // No start of the library may be left counted once the manager has ended.
    EXPECT_EQ(StorageCount(), 0);
    std::vector<std::string> closed, open;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path("store"))) {
        const std::string name = entry.path().filename().string();
        // An open name ends in ".bin" too, so it has to be tested first; the other way round an
        // open file would be counted as closed.
        if (name.ends_with("_.bin"))
            open.push_back(name);
        else if (name.ends_with(".bin"))
            closed.push_back(name);
    }
    EXPECT_EQ(closed.size(), std::size(cameras));
    EXPECT_EQ(open, std::vector<std::string>{});
}

TEST(BinRecordWriterTest, RateFollowsKeyFramesAndFlagsKeepTheirMask) {
    zplat::VirtualClock clock(1000);
    TempDir dir;
    // The owner is declared before the writer, which is built with a pointer to it, and so
    // outlives it.
    CBinRecordManage owner;
    const std::wstring root = dir.WPath("store");
    const wchar_t* paths[] = {root.c_str()};
    ASSERT_TRUE(owner.SetManagePath(paths, 1));
    CBinRecordWriter writer(&owner, kRecordCamera);
    ASSERT_TRUE(writer.Start());
    EXPECT_EQ(writer.GetRecordRate(), 512);
    // The rate changes at key frames: 0 leaves 512 as it is, 768 takes over, 1024 on a frame that
    // is not a key frame is passed over, and 6001 is refused, after which the rate reads 0.
    struct Step {
        bool key;
        uint16_t rate;
        uint16_t expected;
    } steps[] = {{true, 0, 512}, {true, 768, 768}, {true, 768, 768}, {false, 1024, 768}, {true, 6001, 0}};
    uint16_t sequence = 0;
    for (const Step& step : steps) {
        auto frame = MakeFrame(kRecordCamera, 2, step.key, sequence++, kNoon, 0);
        writer.InputData(&frame.frame, step.rate);
        EXPECT_EQ(writer.GetRecordRate(), step.expected) << step.rate;
    }
    // A rate the library refuses left the writer idle; a new start records again.
    EXPECT_FALSE(writer.IsRecording());
    ASSERT_TRUE(writer.Start());
    // Neither bit of 0x21 is among those the manager keeps, as 0x21 & 0x5E is 0, so the flags read
    // 0. The call succeeds all the same, and the recording goes on.
    EXPECT_TRUE(writer.SetFlags(0x21));
    EXPECT_EQ(writer.GetFlags(), 0);
    EXPECT_TRUE(writer.IsRecording());
    EXPECT_FALSE(writer.SetPolicy(0));
    EXPECT_FALSE(writer.SetKeepHours(17521));
}

// The store's failures become the writer's error codes; its notice that a cycling store makes room
// over its oldest minutes is no error, and "room again" says that a waiting recording goes on.
TEST(BinRecordWriterTest, RecorderStatusBecomesWriterErrorCodes) {
    zplat::VirtualClock clock(1000);
    CBinRecordManage owner;
    Events events;
    owner.Register(&events);
    // The writer is not started: its status handler is called directly, with no recorder behind
    // it, and the codes reach the sink through the owner.
    CBinRecordWriter writer(&owner, kRecordCamera);
    const struct {
        int32_t status;
        int code;  // 0: not reported
    } cases[] = {
        {QST_STATUS_ALL_FULL, 0},
        {QST_STATUS_NOT_FULL, kWriterResumed},
        {QST_STATUS_DISK_FULL, kWriterStorageFull},
        {QST_STATUS_WRITE, kWriterFailed},
        {QST_STATUS_CREATE_FILE, kWriterFailed},
        {QST_STATUS_NO_ROOT, kWriterNoRoot},
        {QST_STATUS_DISK_TOO_SMALL, kWriterDiskTooSmall},
        {QST_STATUS_MINUTE_KEPT, kWriterMinuteKept},
        {QST_STATUS_READ_ONLY, kWriterReadOnly},
        {QST_STATUS_MINUTE_LEFT, kWriterMinuteLeft},
    };
    // Comparing the whole list at the end checks the order as well, and that the status with code
    // 0 sent nothing.
    std::vector<std::pair<uint32_t, int>> expected;
    for (const auto& c : cases) {
        QSTErrorInfo info{};
        info.code = c.status;
        writer.OnRecordStatus(nullptr, &info);
        if (c.code != 0)
            expected.emplace_back(kRecordCamera, c.code);
    }
    EXPECT_EQ(events.writer, expected);
    owner.Unregister(&events);
}

TEST_F(BinRecordManageTest, ReserveAboveTheFreeSpaceStopsTheWriterWithAnError) {
    struct statvfs volume {};
    ASSERT_EQ(statvfs(dir_.Path().c_str(), &volume), 0);
    // Free space open to ordinary users, in whole megabytes. The cast comes before the
    // multiplication, so the product is worked out in 64 bits whatever the width of the fields.
    const uint64_t freeMB = uint64_t(volume.f_bavail) * volume.f_frsize / (1024 * 1024);
    ASSERT_LT(freeMB, uint64_t(INT32_MAX));
    ASSERT_TRUE(manage_.AddCamera(kRecordCamera, L"Gate"));
    // The division rounds down, so one megabyte more is above the real free space: 10.7 MB gives
    // 10 and a reserve of 11. The INT32_MAX check above leaves room for the added 1.
    ASSERT_TRUE(manage_.SetReserveSize(static_cast<int>(freeMB + 1)));
    // The next minute's file meets the disk check.
    Record(kNoon + 55, 10);
    // The ten seconds from 12:00:55 cross into 12:01, and the file for that minute is the one
    // refused. The report is not there at once, so it is waited for.
    ASSERT_TRUE(PumpUntil(clock_, [&] { return !events_.writer.empty(); }));
    EXPECT_EQ(events_.writer[0], std::make_pair(kRecordCamera, 2));
    // With the reserve lowered, the minute after takes its file again.
    ASSERT_TRUE(manage_.SetReserveSize(0));
    // 120 seconds after noon is 12:02, the minute in the file name waited for below.
    Record(kNoon + 120, 4);
    // Removing the camera closes the minute, which gives the file its final name without the
    // underscore.
    manage_.RemoveCamera(kRecordCamera);
    ASSERT_TRUE(PumpUntil(clock_, [&] {
        // The folder name ends in the camera id as eight hex digits, 00000051. Below it come the
        // day, the day with its hour, and the file named after the full time of its minute.
        return std::filesystem::exists(dir_.Path("store") +
                                       "/XBRQ00000051/20240101/2024010112/20240101120200.bin");
    }));
}

TEST_F(BinRecordManageTest, RecordedCameraIsSearchedAndCounted) {
    // This character takes two bytes in UTF-8, so the name is 60 bytes long, more than the store
    // keeps.
    ASSERT_TRUE(manage_.AddCamera(kRecordCamera, std::wstring(30, L'\u00e9').c_str()));
    Record(kNoon, 4);
    manage_.RemoveCamera(kRecordCamera);  // closes the minute
    ASSERT_TRUE(PumpUntil(clock_, [&] { return record_test::HasClosedRecordFile(dir_.Path("store")); }));
    CBinSearchManage search;
    // Only the camera list is looked at; the other handlers are there because the interface asks
    // for them. The keys are copied, so they can be read after the call.
    struct Names : IBinSearchManageSink {
        void OnSearchCamera(const uint32_t* cameras, int count) override {
            keys.assign(cameras, cameras + count);
        }
        void OnSearchTime(uint32_t, const TimeValue*, const TimeValue*) override {}
        void OnSearchDay(uint32_t, const uint32_t*, int) override {}
        void OnSearchHour(uint32_t, uint32_t, const uint8_t*) override {}
        void OnSearchMinu(uint32_t, uint32_t, int, const uint8_t*) override {}
        void OnSearchSize(uint32_t, uint32_t, uint32_t) override {}
        void OnSearchError(int) override {}
        void OnDeleterError(uint32_t, int) override {}
        std::vector<uint32_t> keys;
    } names;
    search.Register(&names);
    const wchar_t* paths[] = {root_.c_str()};
    ASSERT_TRUE(search.SetSearchPath(paths, 1));
    ASSERT_TRUE(search.SearchCamera());
    ASSERT_TRUE(PumpUntil(clock_, [&] { return !names.keys.empty(); }));
    EXPECT_EQ(names.keys, std::vector<uint32_t>{kRecordCamera});
    // 30 two-byte characters are kept as the 19 that fit whole in 39 bytes.
    EXPECT_EQ(std::wstring(search.GetCameraName(kRecordCamera)), std::wstring(19, L'\u00e9'));
    // This sink goes out of scope before the search manager does, so it is taken out first.
    search.Unregister(&names);

    // Three separate requests are made, and the wait below is for all three answers in whatever
    // order they come. If it runs out, the lengths of the lists show which one is missing.
    ASSERT_TRUE(manage_.StatNewestTime(kRecordCamera));
    ASSERT_TRUE(manage_.StatSize(kRecordCamera));
    ASSERT_TRUE(manage_.StatTime(kRecordCamera));
    EXPECT_FALSE(manage_.StatTime(0));
    ASSERT_TRUE(PumpUntil(
        clock_, [&] { return !events_.newest.empty() && !events_.size.empty() && !events_.time.empty(); }))
        << events_.newest.size() << events_.size.size() << events_.time.size() << events_.statErrors.size();
    EXPECT_EQ(events_.newest[0].first, kRecordCamera);
    EXPECT_EQ(events_.newest[0].second.date, 20240101u);
    EXPECT_EQ(events_.newest[0].second.hour, 12);
    EXPECT_GT(events_.size[0].second, 0);
    // The four recorded seconds lie within one minute, and the time comes back as 1.
    EXPECT_EQ(events_.time[0].second, 1);
}

}  // namespace
