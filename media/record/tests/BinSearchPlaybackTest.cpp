/*
 * Checks record search and playback by calling the managers directly and comparing what their
 * sinks were told. The search tests mostly hand hand-built answer blocks to the manager's own
 * callbacks, so they need no recordings. The playback tests first record a short clip into a
 * scratch folder, then create an instance on it, start a play and pump the thread's queue under a
 * virtual clock until the sink has seen what the test waits for. The sinks copy what they are
 * given, and the playback sink can also release an instance from inside a report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/record/BinPlaybackManage.h"
#include "media/record/BinRecordManage.h"
#include "media/record/BinSearchManage.h"
#include "media/record/tests/RecordTestUtil.h"
#include "platform/byteorder.h"

using namespace RecordMan;
using record_test::kNoon;
using record_test::PumpUntil;
using record_test::TempDir;

namespace {

constexpr uint32_t kSearchCamera = 0x33;
constexpr int kSeconds = 4;
constexpr int kFramesPerSecond = 5;

// Day, hour, minute and camera answers replace the previous one, while times, errors and deletions
// pile up, so a test that provokes several of the latter has to clear the vector or expect the
// sum.
struct SearchEvents : IBinSearchManageSink {
    void OnSearchCamera(const uint32_t* cameras, int count) override {
        keys.assign(cameras, cameras + count);
        ++answers;
    }
    void OnSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) override {
        times.push_back({camera, *start, *end});
    }
    void OnSearchDay(uint32_t, const uint32_t* d, int count) override { days.assign(d, d + count); }
    // The answer is an array without a length: 24 entries here, one per hour, and 60 in the minute
    // answer below.
    void OnSearchHour(uint32_t, uint32_t, const uint8_t* h) override { hours.assign(h, h + 24); }
    void OnSearchMinu(uint32_t, uint32_t, int, const uint8_t* m) override { minutes.assign(m, m + 60); }
    void OnSearchSize(uint32_t, uint32_t, uint32_t s) override { size = s; }
    void OnSearchError(int code) override { errors.push_back(code); }
    void OnDeleterError(uint32_t camera, int code) override { deleted.emplace_back(camera, code); }
    struct Range {
        uint32_t camera;
        TimeValue start, end;
    };
    std::vector<uint32_t> keys;
    int answers = 0;
    std::vector<Range> times;
    std::vector<uint32_t> days;
    std::vector<uint8_t> hours, minutes;
    uint32_t size = 0;
    std::vector<int> errors;
    std::vector<std::pair<uint32_t, int>> deleted;
};

// Stores the reports of a play. With `manage` set, it can also release an instance while the
// manager is still inside the call that delivers the report.
struct PlayEvents : IBinPlaybackManageSink {
    void OnPlaybackMediaData(IBinPlaybackInst*, const BinFrame* frame) override {
        // Copies the few fields the tests compare, because the frame pointer is not kept beyond
        // the call.
        frames.push_back({frame->time.seconds, frame->time.extra, frame->index, frame->frameType});
        if (manage != nullptr && releaseOnData) {
            manage->ReleasePlaybackInst(released);
            // Dropping the flag limits this to one release per arming, and it is also the signal
            // the test pumps for.
            releaseOnData = false;
        }
    }
    void OnPlaybackFinish(IBinPlaybackInst* inst) override {
        ++finished;
        if (manage != nullptr && releaseOnFinish) {
            // A release from inside the finish report has to be accepted, not refused because the
            // instance is busy.
            EXPECT_TRUE(manage->ReleasePlaybackInst(inst));
        }
    }
    void OnPlaybackError(IBinPlaybackInst*, int code) override { errors.push_back(code); }
    struct Seen {
        uint32_t seconds;
        int32_t extra;
        uint8_t index;
        uint32_t type;
    };
    std::vector<Seen> frames;
    int finished = 0;
    std::vector<int> errors;
    IBinPlaybackManage* manage = nullptr;
    // The instance that the data report releases. It has to be set before the play starts, since
    // the first frame already uses it.
    IBinPlaybackInst* released = nullptr;
    bool releaseOnFinish = false;
    bool releaseOnData = false;
};

// Builds a camera answer block: a 4-byte little-endian count, then 44 bytes per camera, made of a
// 4-byte number and a 40-byte name. The second entry (i = 1) has its number at 48 and its name at
// 52 to 91, and the third starts at 92.
std::vector<uint8_t> CameraList(const std::vector<std::pair<uint32_t, const char*>>& entries) {
    std::vector<uint8_t> out(4 + entries.size() * 44, 0);
    zplat::StoreLE32(out.data(), static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        zplat::StoreLE32(&out[4 + i * 44], entries[i].first);
        // Copies at most 39 bytes, so the 40th keeps the zero from the vector's fill and a long
        // name still ends.
        std::strncpy(reinterpret_cast<char*>(&out[8 + i * 44]), entries[i].second, 39);
    }
    return out;
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        search_.Register(&events_);
        root_ = dir_.WPath();
    }
    // `events_` is declared after `search_` and is therefore destroyed first; without this call
    // the manager would outlive a sink that is still registered.
    void TearDown() override { search_.Unregister(&events_); }
    zplat::VirtualClock clock_{1000};
    TempDir dir_;
    std::wstring root_;
    CBinSearchManage search_;
    SearchEvents events_;
};

// Camera number 0 is dropped and the rest come back in ascending order: 7, 3, 0 becomes 3, 7. A
// camera that was not in the answer has an empty name, not a null one, which the conversion to
// wstring relies on.
TEST_F(SearchTest, CameraAnswersAreSortedAndNamed) {
    const std::vector<uint8_t> list = CameraList({{7, "Seven"}, {3, "Three"}, {0, "Zero"}});
    search_.OnSearchCamera(static_cast<ISearch*>(nullptr), list.data());
    EXPECT_EQ(events_.keys, (std::vector<uint32_t>{3, 7}));
    EXPECT_EQ(std::wstring(search_.GetCameraName(7)), L"Seven");
    EXPECT_EQ(std::wstring(search_.GetCameraName(5)), L"");
}

TEST_F(SearchTest, TimeAnswersEndWithTheLastMinute) {
    // A 4-byte count and two 20-byte entries, at offsets 4 and 24. In an entry the camera is at
    // +0, the first moment at +4 and the last at +12; the bytes between stay zero.
    std::vector<uint8_t> result(4 + 2 * 20, 0);
    zplat::StoreLE32(result.data(), 2);
    auto put = [&](size_t at, uint32_t camera, uint32_t first, uint32_t last) {
        zplat::StoreLE32(&result[at], camera);
        zplat::StoreLE32(&result[at + 4], first);
        zplat::StoreLE32(&result[at + 12], last);
    };
    put(4, 0, kNoon, kNoon);  // no camera: dropped
    put(24, kSearchCamera, kNoon, kNoon + 120);
    search_.OnSearchTime(static_cast<ISearch*>(nullptr), result.data());
    ASSERT_EQ(events_.times.size(), 1u);
    EXPECT_EQ(events_.times[0].camera, kSearchCamera);
    EXPECT_EQ(events_.times[0].start.seconds, kNoon);
    EXPECT_EQ(events_.times[0].start.hour, 12);
    // The last moment names a minute and the answer covers it to its end: kNoon + 120 is 12:02:00,
    // so the range closes at 12:02:59.999999, which is kNoon + 120 + 59 = kNoon + 179.
    EXPECT_EQ(events_.times[0].end.seconds, kNoon + 179);
    EXPECT_EQ(events_.times[0].end.minute, 2);
    EXPECT_EQ(events_.times[0].end.second, 59);
    EXPECT_EQ(events_.times[0].end.extra, 999999);
}

// Refusals come back from the call itself, while an accepted deletion reports later through the
// queue. The order matters: the first searches must run before a folder has been accepted.
TEST_F(SearchTest, FoldersAndArgumentsAreChecked) {
    const wchar_t* nulls[] = {nullptr, nullptr};
    EXPECT_FALSE(search_.SetSearchPath(nulls, 2));
    EXPECT_FALSE(search_.SearchCamera());
    EXPECT_FALSE(search_.SearchDay(kSearchCamera));
    // A folder the library would cut to another one is refused rather than searched.
    const std::wstring longFolder = L"/" + std::wstring(260, L'x');
    const wchar_t* tooLong[] = {longFolder.c_str()};
    EXPECT_FALSE(search_.SetSearchPath(tooLong, 1));
    const std::wstring withSeparator = root_ + L"/";
    // One usable folder is enough for the call to succeed, even with an overlong one beside it.
    const wchar_t* folders[] = {withSeparator.c_str(), longFolder.c_str()};
    ASSERT_TRUE(search_.SetSearchPath(folders, 2));
    // Hours run from 0 to 23, so 24 is refused, as is camera 0 in the next two calls.
    EXPECT_FALSE(search_.SearchMinu(kSearchCamera, 20240101, 24));
    EXPECT_FALSE(search_.SearchMinu(0, 20240101, 1));
    EXPECT_FALSE(search_.SearchTime(0));
    TimeValue at;
    at.seconds = kNoon;
    // The folder holds no recordings, yet the deletion still ends with a report: code 0, under the
    // camera it was asked for.
    ASSERT_TRUE(search_.DeleteRecords(kSearchCamera, &at, &at));
    ASSERT_TRUE(PumpUntil(clock_, [&] { return !events_.deleted.empty(); }));
    EXPECT_EQ(events_.deleted[0], std::make_pair(kSearchCamera, 0));
}

// The library's code at a deletion's end reaches the sinks: one that left recordings behind does not
// read as done.
TEST_F(SearchTest, TheCodeThatEndsADeletionIsPassedOn) {
    for (int32_t code : {0, int32_t(QST_ERROR_DELETE)}) {
        // Cleared for each code, so that the comparison below sees one entry and not the sum of
        // both rounds.
        events_.deleted.clear();
        QSTErrorInfo end{};
        end.code = code;
        search_.OnDeleterError(static_cast<IDelete*>(nullptr), &end);
        // No deletion was started here, and the sink gets camera 0 with the code unchanged.
        EXPECT_EQ(events_.deleted, (std::vector<std::pair<uint32_t, int>>{{0, code}}));
    }
}

// Recordings of one camera, four seconds from noon, five frames a second, a key frame each second.
class PlaybackTest : public ::testing::Test {
protected:
    // The clip has to be closed on disk before the folder is given to the manager and the instance
    // is created. A failed ASSERT leaves this method early, with `inst_` still null.
    void SetUp() override {
        root_ = dir_.WPath("store");
        ASSERT_TRUE(
            record_test::RecordClip(clock_, dir_.Path("store"), kSearchCamera, L"Yard", kNoon, kSeconds));
        const wchar_t* folders[] = {root_.c_str()};
        ASSERT_TRUE(manage_.SetPlaybackPath(folders, 1));
        manage_.Register(&events_);
        inst_ = manage_.CreatePlaybackInst(&kSearchCamera, 1);
        ASSERT_NE(inst_, nullptr);
    }
    void TearDown() override {
        // Null when SetUp stopped early or when a test has already released the instance itself.
        if (inst_ != nullptr)
            manage_.ReleasePlaybackInst(inst_);
        manage_.Unregister(&events_);
    }
    // The wall clock at the recordings' time: the retention would remove older ones.
    zplat::VirtualClock clock_{1000, int64_t(kNoon) * 1000};
    // Fills in seconds and leaves the dates at their defaults. `from` and `to` bound the play and
    // `at` is where it begins. The tests use a window of 59 seconds over a clip of four, so a play
    // ends where the recordings do, well before `to`.
    static PlayRequest Request(uint32_t from, uint32_t to, uint32_t at, int speed = 16) {
        PlayRequest request;
        request.speed = speed;
        request.start.seconds = from;
        request.end.seconds = to;
        request.position.seconds = at;
        return request;
    }

    TempDir dir_;
    std::wstring root_;
    CBinPlaybackManage manage_;
    PlayEvents events_;
    IBinPlaybackInst* inst_ = nullptr;
};

TEST_F(PlaybackTest, PushPlayDeliversEveryFrameInOrderThenFinishes) {
    const PlayRequest request = Request(kNoon, kNoon + 59, kNoon);
    ASSERT_TRUE(inst_->Play(&request));
    EXPECT_TRUE(inst_->IsPlaying());
    BinFrame frame;
    frame.camera = kSearchCamera;
    // The play was started in push mode, so reading by hand is refused with its own code instead
    // of taking frames away from the sink.
    EXPECT_EQ(inst_->ReadFrame(&frame, false), kReadNotPull);
    ASSERT_TRUE(PumpUntil(clock_, [&] { return events_.finished == 1; }));
    // 4 seconds at 5 frames make 20. By the time the finish is reported, the last frame must
    // already have been delivered.
    ASSERT_EQ(events_.frames.size(), size_t(kSeconds * kFramesPerSecond));
    for (size_t i = 0; i < events_.frames.size(); ++i) {
        // Frame 7, for example, lies at second 7 / 5 = 1 and at 7 % 5 = 2 steps of 200000
        // microseconds, so it is stamped kNoon + 1 and 400000.
        EXPECT_EQ(events_.frames[i].seconds, kNoon + i / kFramesPerSecond) << i;
        EXPECT_EQ(events_.frames[i].extra, int32_t(i % kFramesPerSecond) * 200000) << i;
        EXPECT_EQ(events_.frames[i].type, 3u);
    }
    EXPECT_FALSE(inst_->IsPlaying());
    EXPECT_TRUE(events_.errors.empty());
}

TEST_F(PlaybackTest, RequestsAndSpeedsAreChecked) {
    // A start position equal to the end leaves nothing to play and is refused.
    PlayRequest atEnd = Request(kNoon, kNoon + 59, kNoon + 59);
    EXPECT_FALSE(inst_->Play(&atEnd));
    PlayRequest badSpeed = Request(kNoon, kNoon + 59, kNoon, 3);
    EXPECT_FALSE(inst_->Play(&badSpeed));
    PlayRequest old = Request(kNoon, kNoon + 59, kNoon);
    // With seconds at 0 the date decides, and one before 1970 cannot be turned into seconds.
    old.start.seconds = 0;
    old.start.date = 19691231;
    EXPECT_FALSE(inst_->Play(&old));
    const PlayRequest atStart = Request(kNoon, kNoon + 59, kNoon, 1);
    // The three refused requests must leave the instance able to play.
    ASSERT_TRUE(inst_->Play(&atStart));
    EXPECT_FALSE(inst_->SetPlaySpeed(3));
    EXPECT_TRUE(inst_->SetPlaySpeed(255));
    EXPECT_EQ(inst_->GetPlaySpeed(), 255);
    EXPECT_TRUE(inst_->SetPlaySpeed(256));
    // Starts at a value that neither call yields, so an output left unwritten would show. The two
    // accepted speeds map to neighbouring storage values: 255 to -1 and 256 to 0.
    int32_t value = 99;
    ASSERT_TRUE(StorageSpeed(255, value));
    EXPECT_EQ(value, -1);
    ASSERT_TRUE(StorageSpeed(256, value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(inst_->SetPlayType(3));
    // The queue has not been pumped since Play, and the play time still stands at the requested
    // position.
    EXPECT_EQ(inst_->GetPlayTime().seconds, kNoon);
}

TEST_F(PlaybackTest, SeekWhilePausedStaysPaused) {
    const PlayRequest request = Request(kNoon, kNoon + 59, kNoon, 1);
    ASSERT_TRUE(inst_->Play(&request));
    ASSERT_TRUE(inst_->Pause());
    TimeValue at;
    at.seconds = kNoon + 2;
    ASSERT_TRUE(inst_->Seek(&at));
    EXPECT_TRUE(inst_->IsPaused());
    // The seek shows in the play time at once, without pumping: kNoon + 2 reads 12:00:02.
    EXPECT_EQ(inst_->GetPlayTime().second, 2);
    const size_t before = events_.frames.size();
    // The condition never holds, so this runs its 50 rounds of 20 ms, one second of virtual time,
    // in which a play that had resumed by itself would have had time to deliver frames.
    PumpUntil(
        clock_, [] { return false; }, 50);
    EXPECT_EQ(events_.frames.size(), before);
    EXPECT_TRUE(inst_->Resume());
    EXPECT_FALSE(inst_->IsPaused());
}

TEST_F(PlaybackTest, PullReadsFramesThenPushPlaysAgain) {
    const PlayRequest request = Request(kNoon, kNoon + 59, kNoon);
    // Mode 1 lets the caller pull frames with ReadFrame; mode 2, used further down, delivers them
    // to the sink.
    ASSERT_TRUE(inst_->PlayEx(&request, 1));
    // A pull play has no pause: the caller sets the pace by when it reads.
    EXPECT_FALSE(inst_->Pause());
    EXPECT_FALSE(inst_->IsPaused());
    BinFrame foreign;
    // The caller names the wanted camera in the frame. One that the instance was not created for
    // gets its own code, so it cannot be mistaken for a play without data.
    foreign.camera = kSearchCamera + 1;
    EXPECT_EQ(inst_->ReadFrame(&foreign, false), kReadForeignCamera);
    std::vector<uint32_t> read;
    int result = kReadPending;
    // Each round reads until a frame is not delivered. A pending result returns false, so the
    // queue is pumped and the worker gets time to load more; the finished result ends the wait.
    // `result` lives outside the lambda so that the last code can be checked afterwards.
    PumpUntil(clock_, [&] {
        for (;;) {
            BinFrame frame;
            frame.camera = kSearchCamera;
            result = inst_->ReadFrame(&frame, false);
            if (result != kReadDelivered)
                return result == kReadFinished;
            EXPECT_EQ(frame.camera, kSearchCamera);
            read.push_back(frame.time.seconds);
        }
    });
    EXPECT_EQ(result, kReadFinished);
    EXPECT_EQ(read.size(), size_t(kSeconds * kFramesPerSecond));
    // Back to push delivery on the same instance at the first attempt.
    const PlayRequest push = Request(kNoon, kNoon + 59, kNoon);
    ASSERT_TRUE(inst_->PlayEx(&push, 2));
    const int finished = events_.finished;  // the pulled play may have reported its end too
    ASSERT_TRUE(PumpUntil(clock_, [&] { return events_.finished == finished + 1; }));
    // 20 frames, not 40: the sink got those of the push play and none of the pulled ones.
    EXPECT_EQ(events_.frames.size(), size_t(kSeconds * kFramesPerSecond));
}

// An instance may be released from its own finish or data report. The release is accepted at once,
// a second one is refused, and no frame follows.
TEST_F(PlaybackTest, ReleaseInsideItsOwnReportsWaitsForTheReportToReturn) {
    events_.manage = &manage_;
    events_.releaseOnFinish = true;
    const PlayRequest request = Request(kNoon, kNoon + 59, kNoon);
    ASSERT_TRUE(inst_->Play(&request));
    ASSERT_TRUE(PumpUntil(clock_, [&] { return events_.finished == 1; }));
    // The manager no longer knows the pointer, which shows that the release inside the report took
    // effect.
    EXPECT_FALSE(manage_.ReleasePlaybackInst(inst_));
    inst_ = manage_.CreatePlaybackInst(&kSearchCamera, 1);
    ASSERT_NE(inst_, nullptr);
    events_.releaseOnFinish = false;
    events_.releaseOnData = true;
    events_.released = inst_;
    ASSERT_TRUE(inst_->Play(&request));
    // The flag drops in the first data report, so this returns as soon as the instance has been
    // released from there.
    PumpUntil(clock_, [&] { return !events_.releaseOnData; });
    // Includes the 20 frames of the first play, so the check compares against this count and not
    // against a fixed number.
    const size_t seen = events_.frames.size();
    PumpUntil(
        clock_, [] { return false; }, 50);
    EXPECT_EQ(events_.frames.size(), seen);
    // Already released by the sink; TearDown must not hand the pointer back again.
    inst_ = nullptr;
}

// A storage code without an entry in the table makes the conversion fail. A known one is
// translated, here 2 to type 3, and the remaining fields are carried over under other names.
TEST(PlaybackFrameTest, StoredFramesOutsideTheTableAreNotConverted) {
    QSTFrame stored{};
    stored.frameType = 11;
    stored.sec = static_cast<int32_t>(kNoon);
    BinFrame frame;
    EXPECT_FALSE(FromStorageFrame(stored, kSearchCamera, frame));
    stored.frameType = 2;
    // Despite its name, this field supplies the camera number when the caller passes 0. A camera
    // given by the caller wins, as the last call shows.
    stored.timestamp = 0x99;
    stored.frameFlag = 1;
    stored.eventBits = 4;
    stored.extended = 1;
    ASSERT_TRUE(FromStorageFrame(stored, 0, frame));
    EXPECT_EQ(frame.camera, 0x99u);
    EXPECT_EQ(frame.frameType, 3u);
    EXPECT_EQ(frame.index, 1);
    EXPECT_EQ(frame.motion, 4);
    EXPECT_EQ(frame.codecFlag, 1);
    EXPECT_EQ(frame.time.date, 20240101u);
    ASSERT_TRUE(FromStorageFrame(stored, kSearchCamera, frame));
    EXPECT_EQ(frame.camera, kSearchCamera);
}

// Creating an instance needs an accepted folder and a camera other than 0. The instance can then
// be released through the manager that made it; another manager refuses the pointer and leaves it
// usable.
TEST(PlaybackManageTest, InstancesBelongToTheirManager) {
    zplat::VirtualClock clock(1000);
    TempDir dir;
    CBinPlaybackManage one, other;
    const std::wstring root = dir.WPath();
    const wchar_t* folders[] = {root.c_str()};
    EXPECT_EQ(one.CreatePlaybackInst(&kSearchCamera, 1), nullptr);  // no folder yet
    ASSERT_TRUE(one.SetPlaybackPath(folders, 1));
    const uint32_t zero = 0;
    EXPECT_EQ(one.CreatePlaybackInst(&zero, 1), nullptr);
    IBinPlaybackInst* inst = one.CreatePlaybackInst(&kSearchCamera, 1);
    ASSERT_NE(inst, nullptr);
    EXPECT_FALSE(other.ReleasePlaybackInst(inst));
    EXPECT_TRUE(one.ReleasePlaybackInst(inst));
}

}  // namespace
