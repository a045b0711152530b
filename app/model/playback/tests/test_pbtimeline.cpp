// The remote-playback time line over the playback kernel: searches sent, answers settled level by
// level, the one-second repeat rule across the tick's wrap, the seek proposal, and the refreshes.
#include <gtest/gtest.h>

#include "app/model/playback/PBTimeMan.h"
#include "app/model/playback/tests/PlaybackFixture.h"
#include "app/model/servers/CameraKernelMan.h"
#include "app/model/servers/tests/FakeServerTree.h"
#include "platform/clock.h"

namespace playback_test {
namespace {

// The search strings below spell this id out as 7.
constexpr uint32_t kTimelineCamera = 7;
// The repeat window of the first date answer spans the 32-bit wrap of the tick.
constexpr uint64_t kStartTick = 0xFFFFFFFFull - 500;

// The lines leave out the camera, as the tests use a single one; only the seek proposal keeps its
// argument. Take empties the log, so each check sees just what happened since the one before.
struct TimeLog : IPBDateListChange,
                 IPBHourListChange,
                 IPBMinuListChange,
                 IPBDateChange,
                 IPBHourChange,
                 IPBMinuChange,
                 IPBSecoChange,
                 IPBSeekDate {
    std::vector<std::string> lines;
    void OnPBDateListChange(uint32_t) override { lines.push_back("DateList"); }
    void OnPBHourListChange(uint32_t) override { lines.push_back("HourList"); }
    void OnPBMinuListChange(uint32_t) override { lines.push_back("MinuList"); }
    void OnPBDateChange(uint32_t) override { lines.push_back("Date"); }
    void OnPBHourChange(uint32_t) override { lines.push_back("Hour"); }
    void OnPBMinuChange(uint32_t) override { lines.push_back("Minu"); }
    void OnPBSecoChange(uint32_t) override { lines.push_back("Seco"); }
    void OnPBSeekDate(uint32_t, uint32_t date) override { lines.push_back("Seek:" + std::to_string(date)); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Only the calendar fields are filled; seconds and extra keep their defaults. The time line is
// therefore tested on date, hour, minute and second alone.
TimeValue Clock(uint32_t date, uint8_t hour, uint8_t minute, uint8_t second) {
    TimeValue t;
    t.date = date;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

using Lines = std::vector<std::string>;

class PBTimeLineTest : public PlaybackTest {
protected:
    // The virtual clock exists before SetUp runs, so everything built there already reads the
    // chosen tick.
    PBTimeLineTest() : m_clock(kStartTick) {}
    // The media is opened because the kernel passes answers on only for open cameras. The log is
    // cleared last, so whatever opening and adding the camera sent does not show up in a test's
    // first Searches call.
    void SetUp() override {
        PlaybackTest::SetUp();
        cameraKernel = std::make_unique<CCameraKernelMan>(&cameras, &alarms, &intra);
        cameras.Add(kTimelineCamera, servers_test::Camera(kTimelineCamera, 1));
        timeLine =
            std::make_unique<CPBTimeMan>(&playMode, videoState.get(), cameraKernel.get(), kernel.get());
        timeLine->Register(static_cast<IPBDateListChange*>(&events));
        timeLine->Register(static_cast<IPBHourListChange*>(&events));
        timeLine->Register(static_cast<IPBMinuListChange*>(&events));
        timeLine->Register(static_cast<IPBDateChange*>(&events));
        timeLine->Register(static_cast<IPBHourChange*>(&events));
        timeLine->Register(static_cast<IPBMinuChange*>(&events));
        timeLine->Register(static_cast<IPBSecoChange*>(&events));
        timeLine->Register(static_cast<IPBSeekDate*>(&events));
        videoState->AddCamera(kTimelineCamera);
        kernel->OpenMedia(kTimelineCamera, 2);
        timeLine->AddCamera(kTimelineCamera);
        media.log.clear();
    }
    // The time line holds plain pointers to the camera kernel, the playback kernel and the video
    // state, so it has to go before them.
    void TearDown() override {
        timeLine.reset();
        cameraKernel.reset();
        PlaybackTest::TearDown();
    }
    // The server's answers, as the tree delivers them.
    void Dates(std::vector<uint32_t> dates) {
        // The answer enters at the media manager's sinks and reaches the time line through the
        // playback kernel, so the kernel's own checks apply too. An empty vector arrives as a
        // count of 0.
        for (auto* sink : std::set(media.playbackSinks))
            sink->OnPlaybackGetRecDate(kTimelineCamera, dates.data(), static_cast<uint32_t>(dates.size()));
    }
    // Turns a list of hours into the 24 flags of an answer: {3, 9} sets bytes 3 and 9 to 1. Values
    // must stay within 0 to 23, as they index the array directly.
    void Hours(uint32_t date, std::initializer_list<int> recorded) {
        uint8_t hours[24] = {};
        for (int h : recorded)
            hours[h] = 1;
        for (auto* sink : std::set(media.playbackSinks))
            sink->OnPlaybackGetRecHour(kTimelineCamera, date, hours);
    }
    void Minutes(uint32_t date, uint32_t hour, std::initializer_list<int> recorded) {
        uint8_t minutes[60] = {};
        for (int m : recorded)
            minutes[m] = 1;
        for (auto* sink : std::set(media.playbackSinks))
            sink->OnPlaybackGetRecMinu(kTimelineCamera, date, hour, minutes);
    }
    // Returns and empties the whole media log, not only its search lines, so comparing with an
    // empty list also proves that no other media call was made.
    Lines Searches() { return std::exchange(media.log, {}); }

    zplat::VirtualClock m_clock;
    servers_test::FakeCameraManage cameras;
    servers_test::FakeAlarmManage alarms;
    servers_test::FakeIntraManage intra;
    std::unique_ptr<CCameraKernelMan> cameraKernel;
    std::unique_ptr<CPBTimeMan> timeLine;
    TimeLog events;
};

// An empty first answer gives state 2 and no event, yet it spends the single seek proposal: the
// later answer with two dates gives state 1 and a DateList, but no Seek line.
TEST_F(PBTimeLineTest, FirstEmptyAnswerUsesTheSeekProposalUp) {
    Dates({});
    EXPECT_EQ(videoState->GetDateState(kTimelineCamera), 2);
    EXPECT_EQ(timeLine->GetDate(kTimelineCamera), 0u);
    EXPECT_EQ(events.Take(), Lines{});
    Dates({20240102, 20240105});
    EXPECT_EQ(videoState->GetDateState(kTimelineCamera), 1);
    EXPECT_EQ(events.Take(), Lines{"DateList"});
}

// The two ends of the list are used differently: the proposal names the newest date, 20240105,
// while the current date settles on the earliest, 20240102, whose hours are searched. The 0 is
// left out of the list. The same dates in another order bring neither an event nor a search.
TEST_F(PBTimeLineTest, FirstAnswerListsThenProposesTheNewestDateOnce) {
    Dates({20240105, 0, 20240102});
    EXPECT_EQ(events.Take(), (Lines{"DateList", "Seek:20240105"}));
    EXPECT_EQ(timeLine->GetDateList(kTimelineCamera), (std::set<uint32_t>{20240102, 20240105}));
    EXPECT_EQ(timeLine->GetDate(kTimelineCamera), 20240102u);
    EXPECT_EQ(Searches(), Lines{"SearchHour:7:20240102"});
    Dates({20240102, 20240105});
    EXPECT_EQ(events.Take(), Lines{});
    EXPECT_EQ(Searches(), Lines{});
}

TEST_F(PBTimeLineTest, AnAnswerOfZerosOnlyIsAnEmptyList) {
    Dates({0, 0});
    EXPECT_EQ(videoState->GetDateState(kTimelineCamera), 2);
    EXPECT_TRUE(timeLine->GetDateList(kTimelineCamera).empty());
}

// Each call moves only the first level that differs. From hour 3, the time 9:15:30 first changes
// the hour and asks for its minutes. The answer settles on 14, the earliest; the same time given
// again moves the minute to 15, and only then does 9:15:31 change the second.
TEST_F(PBTimeLineTest, TimesSettleOneLevelPerCall) {
    Dates({20240102});
    Hours(20240102, {3, 9});
    EXPECT_EQ(timeLine->GetHour(kTimelineCamera), 3);
    Searches();
    events.Take();
    timeLine->SetCurrentTime(kTimelineCamera, Clock(20240102, 9, 15, 30));
    EXPECT_EQ(events.Take(), Lines{"Hour"});
    EXPECT_EQ(Searches(), Lines{"SearchMinute:7:20240102:9"});
    Minutes(20240102, 9, {14, 15});
    EXPECT_EQ(events.Take(), Lines{"MinuList"});
    EXPECT_EQ(timeLine->GetMinute(kTimelineCamera), 14);
    timeLine->SetCurrentTime(kTimelineCamera, Clock(20240102, 9, 15, 30));
    EXPECT_EQ(events.Take(), Lines{"Minu"});
    timeLine->SetCurrentTime(kTimelineCamera, Clock(20240102, 9, 15, 31));
    EXPECT_EQ(events.Take(), Lines{"Seco"});
    EXPECT_EQ(timeLine->GetSecond(kTimelineCamera), 31);
    EXPECT_TRUE(timeLine->HasDate(kTimelineCamera));
    // Out-of-range times are ignored.
    timeLine->SetCurrentTime(kTimelineCamera, Clock(20240102, 24, 0, 0));
    // The second stands at 31, so 32 would be logged as a change if the date of 0 did not rule the
    // time out.
    timeLine->SetCurrentTime(kTimelineCamera, Clock(0, 9, 15, 32));
    timeLine->SetCurrentTime(kTimelineCamera, Clock(20240102, 9, 15, 60));
    EXPECT_EQ(events.Take(), Lines{});
}

// The tick wraps 501 ms after the answer. At 999 ms it reads 498 and the missing date must still
// wait; at 1001 ms it reads 500 and the search goes out. A plain comparison of ticks would go
// wrong here.
TEST_F(PBTimeLineTest, AMissingDateWaitsASecondAfterAnAnswerAcrossTheTickWrap) {
    Dates({20240102});
    Searches();
    events.Take();
    m_clock.Advance(999);
    timeLine->SetCurrentTime(kTimelineCamera, Clock(20240110, 1, 0, 0));
    EXPECT_EQ(events.Take(), Lines{});
    m_clock.Advance(2);
    timeLine->SetCurrentTime(kTimelineCamera, Clock(20240110, 1, 0, 0));
    EXPECT_EQ(events.Take(), Lines{"DateList"});
    EXPECT_EQ(Searches(), Lines{"SearchDate:7"});
    EXPECT_EQ(timeLine->GetDate(kTimelineCamera), 0u);
    // The search just sent opens a new one-second wait, so half a second later the same missing
    // date stays quiet.
    m_clock.Advance(500);
    timeLine->SetCurrentTime(kTimelineCamera, Clock(20240110, 1, 0, 0));
    EXPECT_EQ(events.Take(), Lines{});
    EXPECT_EQ(Searches(), Lines{});
}

// SetCurrentTime asks the server again for a date it cannot find; SeekTime takes the time as
// given. Hour 5 is set with an empty minute list, and the unlisted date 20240301 turns the current
// date to 0 while the date list stays as it was.
TEST_F(PBTimeLineTest, SeeksSetDatesAndHoursWithoutRecordingsWithoutSearching) {
    Dates({20240102});
    Hours(20240102, {3});
    Searches();
    events.Take();
    timeLine->SeekTime(kTimelineCamera, Clock(20240102, 5, 0, 0));
    EXPECT_EQ(events.Take(), Lines{"Hour"});
    EXPECT_EQ(timeLine->GetHour(kTimelineCamera), 5);
    EXPECT_EQ(timeLine->GetMinuteList(kTimelineCamera), PBMinuteList{});
    EXPECT_EQ(Searches(), Lines{});
    timeLine->SeekTime(kTimelineCamera, Clock(20240301, 5, 0, 0));
    EXPECT_EQ(events.Take(), Lines{"Date"});
    EXPECT_EQ(timeLine->GetDate(kTimelineCamera), 0u);
    EXPECT_EQ(timeLine->GetDateList(kTimelineCamera), std::set<uint32_t>{20240102});
    EXPECT_EQ(Searches(), Lines{});
}

TEST_F(PBTimeLineTest, ANewHourListWithoutTheCurrentHourMovesToTheEarliest) {
    Dates({20240102});
    Hours(20240102, {3, 9});
    Searches();
    // Hour 3, the current one, is no longer in the list, so the earliest hour left is taken and
    // its minutes are searched.
    Hours(20240102, {7, 9});
    EXPECT_EQ(timeLine->GetHour(kTimelineCamera), 7);
    EXPECT_EQ(Searches(), Lines{"SearchMinute:7:20240102:7"});
    // Answers for another date or hour are dropped.
    Hours(20240103, {1});
    // Hour 9 is in the list but is not the current hour, so its minutes are not taken and the
    // minute stays at -1, meaning none.
    Minutes(20240102, 9, {1});
    EXPECT_EQ(timeLine->GetHour(kTimelineCamera), 7);
    EXPECT_EQ(timeLine->GetMinute(kTimelineCamera), -1);
}

// State 2 triggers no search, while states 1 and 3 do. What is asked for is the first level still
// without an answer: hours while only the date is settled, minutes once the hours have come in.
TEST_F(PBTimeLineTest, CameraBackOnLineAsksForTheFirstMissingLevel) {
    Dates({20240102});
    Searches();
    events.Take();
    cameras.cameras[kTimelineCamera].state = 2;
    timeLine->OnCameraStateChange(kTimelineCamera);
    EXPECT_EQ(Searches(), Lines{});
    // A settled date without an hour list: the hours are asked for, not the dates.
    cameras.cameras[kTimelineCamera].state = 1;
    timeLine->OnCameraStateChange(kTimelineCamera);
    EXPECT_EQ(Searches(), Lines{"SearchHour:7:20240102"});
    EXPECT_EQ(events.Take(), Lines{"HourList"});
    Hours(20240102, {4});
    // The hour answer has already sent a minute search of its own. It is thrown away here so that
    // the next one can only come from the state change.
    Searches();
    events.Take();
    cameras.cameras[kTimelineCamera].state = 3;
    timeLine->OnCameraStateChange(kTimelineCamera);
    EXPECT_EQ(Searches(), Lines{"SearchMinute:7:20240102:4"});
    EXPECT_EQ(events.Take(), Lines{"MinuList"});
}

TEST_F(PBTimeLineTest, FinishedPlaybackClearsAndSearchesTheDatesAgain) {
    Dates({20240102});
    Searches();
    events.Take();
    // The time line hears of play state 3 through the video state. It searches at once, although
    // the clock has not moved since the last answer, so the one-second wait does not hold this
    // search back.
    videoState->SetPlayState(kTimelineCamera, 3);
    EXPECT_EQ(events.Take(), Lines{"DateList"});
    EXPECT_EQ(Searches(), Lines{"SearchDate:7"});
    EXPECT_TRUE(timeLine->GetDateList(kTimelineCamera).empty());
}

TEST_F(PBTimeLineTest, AnswersOutsideRemotePlaybackOrForUnknownCamerasAreDropped) {
    playMode.mode = 1;
    Dates({20240102});
    EXPECT_TRUE(timeLine->GetDateList(kTimelineCamera).empty());
    // The mode is put back first, so that the second answer can only be dropped because the camera
    // was removed.
    playMode.mode = 2;
    timeLine->RemoveCamera(kTimelineCamera);
    Dates({20240102});
    EXPECT_EQ(events.Take(), Lines{});
    EXPECT_TRUE(timeLine->GetDateList(kTimelineCamera).empty());
    EXPECT_EQ(timeLine->GetDate(kTimelineCamera), 0u);
    // Without a camera, hour and minute read -1 because 0 is a valid value for both; the date uses
    // 0, which no answer can put in the list.
    EXPECT_EQ(timeLine->GetHour(kTimelineCamera), -1);
    EXPECT_EQ(timeLine->GetMinute(kTimelineCamera), -1);
    EXPECT_EQ(timeLine->GetSecond(kTimelineCamera), 0);
    EXPECT_FALSE(timeLine->HasDate(kTimelineCamera));
    timeLine->SeekTime(kTimelineCamera, Clock(20240102, 1, 0, 0));
    EXPECT_EQ(events.Take(), Lines{});
}

}  // namespace
}  // namespace playback_test
