/*
 * Checks local playback in two steps: the camera list on its own, then a whole manager working on
 * a folder with a recorded clip. The fixture registers its sinks, sets the folder and pumps the
 * queue until the search has put the camera into the list. A test then opens the camera, and
 * searches and plays go through the media part, whose answers arrive in the sinks while the queue
 * is pumped. Removing a camera ties both parts together, because its playback has to be closed
 * before the list announces the removal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/record/PBLocalManage.h"
#include "media/record/tests/RecordTestUtil.h"

using namespace PBLocalMan;
using record_test::kNoon;
using record_test::PumpUntil;
using record_test::TempDir;

namespace {

constexpr uint32_t kLocalCamera = 0x44;

// Writes the four kinds of event into one vector, so that a test can compare their order across
// kinds and not just their number.
struct ListEvents : IPBLocalCameraManageSink {
    void OnLocalCameraAppend(uint32_t camera) override { seen.push_back("append " + std::to_string(camera)); }
    void OnLocalCameraPreRemove(uint32_t camera) override {
        seen.push_back("preremove " + std::to_string(camera));
        // Looks at the media part from inside the announcement. A camera that is playing or still
        // has a speed counts as open, which it must no longer be at this point.
        if (media != nullptr)
            openAtPreRemove = media->IsPlaying(camera) || media->GetPlaySpeed(camera) != 0;
    }
    void OnLocalCameraRemove(uint32_t camera) override { seen.push_back("remove " + std::to_string(camera)); }
    void OnLocalCameraRename(uint32_t camera) override { seen.push_back("rename " + std::to_string(camera)); }
    std::vector<std::string> seen;
    IPBLocalMediaManage* media = nullptr;
    bool openAtPreRemove = false;
};

struct MediaEvents : IPBLocalMediaManageSink {
    void OnLocalMediaData(const BinFrame* frame) override { frames.push_back(frame->time.seconds); }
    void OnLocalPlayFinish(uint32_t camera) override {
        ++finished;
        // Closes the camera while its finish report is still running; the close has to be accepted
        // there.
        if (closeOnFinish != nullptr) {
            EXPECT_TRUE(closeOnFinish->CloseCamera(camera));
        }
    }
    void OnLocalSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) override {
        // Kept as three numbers, camera, start and end, so that one comparison covers the answer
        // and an empty vector means that none has come yet.
        range = {camera, start->seconds, end->seconds};
    }
    void OnLocalSearchDay(uint32_t, const uint32_t* d, int count) override { days.assign(d, d + count); }
    void OnLocalSearchHour(uint32_t, uint32_t, const uint8_t* h) override { hours.assign(h, h + 24); }
    void OnLocalSearchMinu(uint32_t, uint32_t, int, const uint8_t* m) override { minutes.assign(m, m + 60); }
    std::vector<uint32_t> frames;
    int finished = 0;
    IPBLocalMediaManage* closeOnFinish = nullptr;
    std::vector<uint32_t> range;
    std::vector<uint32_t> days;
    std::vector<uint8_t> hours, minutes;
};

TEST(PBLocalCameraListTest, WalksInKeyOrderAndKeepsKnownNames) {
    // The list works without the two objects its constructor can take, so this test needs neither
    // a folder nor a clock.
    CPBLocalCameraManage list(nullptr, nullptr);
    ListEvents events;
    EXPECT_FALSE(list.Register(nullptr));
    ASSERT_TRUE(list.Register(&events));
    list.AddCamera(9, L"Nine");
    list.AddCamera(3, L"");
    list.AddCamera(7, L"Seven");
    // Added as 9, 3, 7 but walked as 3, 7, 9. Stepping past either end gives 0.
    EXPECT_EQ(list.GetFirstCamera(), 3u);
    EXPECT_EQ(list.GetNextCamera(7), 9u);
    EXPECT_EQ(list.GetNextCamera(9), 0u);
    EXPECT_EQ(list.GetPrevCamera(3), 0u);
    EXPECT_EQ(list.GetPrevCamera(9), 7u);
    // 5 lies between 3 and 7 but is not in the list: the walk answers 0 and does not go on to a
    // neighbour.
    EXPECT_EQ(list.GetNextCamera(5), 0u);
    EXPECT_EQ(list.GetPrevCamera(5), 0u);
    // An unknown camera has a null name, while a known one without a name has an empty string.
    // Callers must check before they build a string from it.
    EXPECT_EQ(list.GetCameraName(5), nullptr);
    EXPECT_EQ(std::wstring(list.GetCameraName(3)), L"");

    // Drops the append events, so that the checks below see nothing but the renames and the
    // removal.
    events.seen.clear();
    // A known name is replaced neither by the placeholder nor by an empty one, and setting the
    // same name again is no change, so none of these three calls raises an event.
    list.RenameCamera(7, L"Unknown");
    list.RenameCamera(7, L"");
    list.RenameCamera(7, L"Seven");
    EXPECT_TRUE(events.seen.empty());
    list.RenameCamera(3, L"Unknown");  // an empty name takes even the placeholder
    list.RenameCamera(7, L"Gate");
    EXPECT_EQ(std::wstring(list.GetCameraName(3)), L"Unknown");
    EXPECT_EQ(std::wstring(list.GetCameraName(7)), L"Gate");
    list.RemoveCamera(7);
    const std::vector<std::string> expected = {"rename 3", "rename 7", "preremove 7", "remove 7"};
    EXPECT_EQ(events.seen, expected);
    EXPECT_TRUE(list.Unregister(&events));
    EXPECT_EQ(list.GetCameraCount(), 2);
}

// A local folder with four seconds of one camera's recordings.
class PBLocalManageTest : public ::testing::Test {
protected:
    // The sinks are registered before the folder is set, so they are in place when the search it
    // starts adds the camera.
    void SetUp() override {
        root_ = dir_.WPath("store");
        ASSERT_TRUE(record_test::RecordClip(clock_, dir_.Path("store"), kLocalCamera, L"Porch", kNoon, 4));
        manage_ = CreatePBLocalManage();
        ASSERT_NE(manage_, nullptr);
        cameras_ = manage_->GetCameraManage();
        media_ = manage_->GetMediaManage();
        cameras_->Register(&list_);
        media_->Register(&events_);
        list_.media = media_;
        const wchar_t* paths[] = {root_.c_str()};
        ASSERT_TRUE(manage_->SetLocalPath(paths, 1));
        // The camera appears once the search's answer has come through the queue; opening it
        // earlier would fail.
        ASSERT_TRUE(PumpUntil(clock_, [&] { return cameras_->HasCamera(kLocalCamera); }));
    }
    // The sinks go first: they are members of the fixture and must not be called during or after
    // the release. The null check covers a SetUp that stopped while recording the clip.
    void TearDown() override {
        if (manage_ != nullptr) {
            cameras_->Unregister(&list_);
            media_->Unregister(&events_);
            EXPECT_TRUE(ReleasePBLocalManage(manage_));
        }
    }
    static PlayRequest Request() {
        PlayRequest request;
        request.speed = 16;
        request.start.seconds = kNoon;
        request.end.seconds = kNoon + 59;
        request.position.seconds = kNoon;
        return request;
    }

    zplat::VirtualClock clock_{1000, int64_t(kNoon) * 1000};
    TempDir dir_;
    std::wstring root_;
    IPBLocalManage* manage_ = nullptr;
    IPBLocalCameraManage* cameras_ = nullptr;
    IPBLocalMediaManage* media_ = nullptr;
    ListEvents list_;
    MediaEvents events_;
};

TEST_F(PBLocalManageTest, FindsSearchesAndPlaysAnOpenCamera) {
    EXPECT_EQ(std::wstring(cameras_->GetCameraName(kLocalCamera)), L"Porch");
    // Searching needs an open camera, and the play time of one that is not open is zero rather
    // than an error.
    EXPECT_FALSE(media_->SearchDay(kLocalCamera));  // not open
    EXPECT_EQ(media_->GetPlayTime(kLocalCamera).seconds, 0u);
    ASSERT_TRUE(media_->OpenCamera(kLocalCamera));
    // Hour 24 and date 0 are refused by the call itself, so no answer will follow for them.
    EXPECT_FALSE(media_->SearchMinu(kLocalCamera, 20240101, 24));
    EXPECT_FALSE(media_->SearchHour(kLocalCamera, 0));
    ASSERT_TRUE(media_->SearchTime(kLocalCamera));
    ASSERT_TRUE(media_->SearchDay(kLocalCamera));
    ASSERT_TRUE(media_->SearchHour(kLocalCamera, 20240101));
    ASSERT_TRUE(media_->SearchMinu(kLocalCamera, 20240101, 12));
    // Waits for the four answers together, so the test does not depend on the order in which they
    // arrive.
    ASSERT_TRUE(PumpUntil(clock_, [&] {
        return !events_.range.empty() && !events_.days.empty() && !events_.hours.empty() &&
               !events_.minutes.empty();
    }));
    // The clip is four seconds long, but the range runs to the end of its last minute: 12:00:00 to
    // 12:00:59.
    EXPECT_EQ(events_.range, (std::vector<uint32_t>{kLocalCamera, kNoon, kNoon + 59}));
    EXPECT_EQ(events_.days, std::vector<uint32_t>{20240101});
    // The entry for 12 o'clock has its lowest bit set where there are recordings. Within that hour
    // minute 0 is marked and minute 1 stays 0.
    EXPECT_EQ(events_.hours[12] & 1, 1);
    EXPECT_EQ(events_.minutes[0] & 1, 1);
    EXPECT_EQ(events_.minutes[1], 0);

    const PlayRequest request = Request();
    ASSERT_TRUE(media_->Play(kLocalCamera, &request));
    EXPECT_TRUE(media_->IsPlaying(kLocalCamera));
    // Closing from inside the end report: the instance goes once the report has returned.
    events_.closeOnFinish = media_;
    ASSERT_TRUE(PumpUntil(clock_, [&] { return events_.finished == 1; }));
    // Four seconds at five frames each.
    EXPECT_EQ(events_.frames.size(), 20u);
    EXPECT_FALSE(media_->IsPlaying(kLocalCamera));
    // Already closed from inside the finish report, so there is nothing left to close.
    EXPECT_FALSE(media_->CloseCamera(kLocalCamera));
}

// Opening a camera that is already open succeeds and replaces its instance: the running play is
// gone, and later settings apply to the new one. A camera missing from the list cannot be opened.
TEST_F(PBLocalManageTest, ReopeningGivesANewInstance) {
    ASSERT_TRUE(media_->OpenCamera(kLocalCamera));
    const PlayRequest request = Request();
    ASSERT_TRUE(media_->Play(kLocalCamera, &request));
    ASSERT_TRUE(media_->OpenCamera(kLocalCamera));
    EXPECT_FALSE(media_->IsPlaying(kLocalCamera));
    EXPECT_TRUE(media_->SetPlayFlag(kLocalCamera, 1));
    EXPECT_EQ(media_->GetPlayFlag(kLocalCamera), 1);
    EXPECT_FALSE(media_->OpenCamera(kLocalCamera + 1));
}

TEST_F(PBLocalManageTest, ACameraASearchDropsIsClosedBeforeItGoes) {
    ASSERT_TRUE(media_->OpenCamera(kLocalCamera));
    const PlayRequest request = Request();
    ASSERT_TRUE(media_->Play(kLocalCamera, &request));
    // Drops the append event from SetUp, so that the comparison covers the removal alone.
    list_.seen.clear();
    // A search that no longer finds the camera.
    static_cast<CPBLocalManage*>(manage_)->OnSearchCamera(nullptr, 0);
    const std::vector<std::string> expected = {"preremove " + std::to_string(kLocalCamera),
                                               "remove " + std::to_string(kLocalCamera)};
    EXPECT_EQ(list_.seen, expected);
    EXPECT_FALSE(list_.openAtPreRemove);
    EXPECT_FALSE(media_->IsPlaying(kLocalCamera));
    // Runs one second of virtual time. The queue was not pumped between Play and the removal, so a
    // frame arriving now could come from nothing but a play that outlived its camera.
    PumpUntil(
        clock_, [] { return false; }, 50);
    EXPECT_TRUE(events_.frames.empty());
}

TEST_F(PBLocalManageTest, NoFoldersRemoveEveryCamera) {
    ASSERT_TRUE(media_->OpenCamera(kLocalCamera));
    // The call reports failure and still takes effect: the list is empty on return, without
    // pumping, and the open camera goes with it.
    EXPECT_FALSE(manage_->SetLocalPath(nullptr, 1));
    EXPECT_EQ(cameras_->GetCameraCount(), 0);
    // With no folder left there is nothing to search. Releasing a null manager is refused without
    // harm.
    EXPECT_FALSE(manage_->SearchCamera());
    EXPECT_FALSE(ReleasePBLocalManage(nullptr));
}

}  // namespace
