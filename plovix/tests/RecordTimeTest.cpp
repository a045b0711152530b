// The playback calendar against a scripted playback manager, on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "plovix/AudioMan.h"
#include "plovix/BufferMan.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixIds.h"
#include "plovix/DlgVideo.h"
#include "plovix/RecordTimeMan.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/TimeStatMan.h"
#include "plovix/VideoModel.h"
#include "plovix/VideoRectText.h"
#include "plovix/tests/EventLog.h"
#include "plovix/tests/FakeMedia.h"
#include "serverman/media/MediaManage.h"

namespace plovix {
namespace {

constexpr uint32_t kRecordTimeCamera = 9;
// Days are year, month and day written as one decimal number, so the numerically smallest date is
// also the earliest day.
constexpr uint32_t kDay = 20260314;

// Tests on this fixture play the server. playback_ only counts or records what the calendar asks
// for, and an answer arrives when the test calls Dates, Hours or Minutes, which enter the calendar
// directly through the sink. The events the calendar raises on the control end up in log_.
class RecordTimeTest : public testing::Test {
protected:
    // The tick starts 256 ms before its 32-bit wrap, so a test that advances the clock by a second
    // crosses zero. Mode 2 is set before the calendar is built, because the calendar does nothing
    // in other modes such as 1.
    RecordTimeTest() : clock_(0xFFFFFF00u), control_(plovix_test::NewControl(log_)) {
        playMode_.SetPlayMode(2);
        calendar_ = std::make_unique<CRecordTimeMan>(*control_, calendarKernel_, dates_, texts_, buffers_,
                                                     playMode_, states_, sizes_);
    }
    ~RecordTimeTest() override {
        // The calendar was built on *control_, and members are destroyed only after this body has
        // run. Without the explicit reset it would outlive the reference released on the next
        // line.
        calendar_.reset();
        static_cast<IDispatch*>(control_)->Release();
    }

    // The events since the last call, each as "id arguments-last-first".
    std::vector<std::wstring> Events() {
        std::vector<std::wstring> lines;
        // The swap leaves the log empty, so a test can also call this just to drop events it does
        // not care about.
        lines.swap(log_.lines);
        return lines;
    }

    void Dates(std::vector<uint32_t> dates) {
        playback_.sink->OnPlaybackGetRecDate(kRecordTimeCamera, dates.data(),
                                             static_cast<uint32_t>(dates.size()));
    }

    void Hours(uint32_t date, std::vector<int> marked) {
        // Marked hours are used as indexes and must lie in 0 to 23; nothing checks them.
        uint8_t hours[24] = {};
        for (int hour : marked) {
            hours[hour] = 1;
        }
        playback_.sink->OnPlaybackGetRecHour(kRecordTimeCamera, date, hours);
    }

    void Minutes(uint32_t date, uint32_t hour, std::vector<int> marked) {
        uint8_t minutes[60] = {};
        for (int minute : marked) {
            // Marks here are 3 where Hours uses 1. The calendar still selects such a minute, so a
            // mark need not be 1.
            minutes[minute] = 3;
        }
        playback_.sink->OnPlaybackGetRecMinu(kRecordTimeCamera, date, hour, minutes);
    }

    // A calendar on kDay 10:20 with recordings in hour 10 and minute 20.
    void Known() {
        // The order matters: each answer selects the smallest entry, which decides what the next
        // answer must match. Minutes for hour 10 count only once Hours has made 10 the selected
        // hour.
        calendar_->AddCamera(kRecordTimeCamera);
        Dates({kDay});
        Hours(kDay, {10});
        Minutes(kDay, 10, {20});
        Events();
    }

    zplat::VirtualClock clock_;
    plovix_test::EventLog log_;
    CPlovix* control_;
    CServerKernelMan kernel_;
    // The calendar's playback manager is scripted.
    FakeKernel calendarKernel_;
    // Refers into calendarKernel_, so it has to be declared after it. The managers below likewise
    // take references to members declared above them.
    ScriptedPlayback& playback_{calendarKernel_.media.playback};
    CVideoCameraMan cameras_;
    CVideoPlayModeMan playMode_;
    CVideoCameraStateMan states_;
    CBufferSizeMan sizes_{playMode_};
    CRecordDateMan dates_;
    CVideoTextMan texts_{*control_, cameras_, kernel_, playMode_, dates_};
    CAudioVolumeMan speaker_{*control_};
    CPlayerBufferMan buffers_{*control_, kernel_, playMode_, states_, sizes_, speaker_};
    std::unique_ptr<CRecordTimeMan> calendar_;
};

// Gives count zeros joined by commas, so Zeros(3) is "0,0,0". A count below 1 still gives one
// zero.
std::wstring Zeros(int count) {
    std::wstring text = L"0";
    for (int i = 1; i < count; ++i) {
        text += L",0";
    }
    return text;
}

// A seek moves a running playback (resumed unless paused) and sends no new play request; a camera
// whose playback does not run is left to a new request.
TEST(SeekPlayback, ARunningPlaybackMovesInsteadOfStartingAgain) {
    const struct {
        bool playing;
        bool paused;
        bool moved;
        size_t resumes;
    } cases[] = {{true, false, true, 1}, {true, true, true, 0}, {false, false, false, 0}};
    // The middle case separates moving from resuming: a paused playback gets its new range, but
    // held stays empty because no resume is sent.
    for (const auto& c : cases) {
        ScriptedPlayback playback;
        playback.playing = c.playing;
        ServerMan::PlaybackRequest request;
        request.begin.seconds = 100;
        request.end.seconds = 200;
        request.position.seconds = 150;
        EXPECT_EQ(MovePlayback(playback, 7, request, c.paused), c.moved);
        EXPECT_EQ(playback.playRequests, 0);
        // An assertion rather than an expectation, since ranges[0] is read below and must exist.
        ASSERT_EQ(playback.ranges.size(), c.moved ? 1u : 0u);
        if (c.moved) {
            EXPECT_EQ(playback.ranges[0].begin, 100u);
            EXPECT_EQ(playback.ranges[0].end, 200u);
            EXPECT_EQ(playback.ranges[0].position.seconds, 150u);
        }
        EXPECT_EQ(playback.held.size(), c.resumes);
    }
}

TEST(RecordDateList, ZerosAreLeftOutButATrailingOneKeepsItsComma) {
    // The expected texts fit a comma placed after each non-zero date that is not at the last
    // index. In {5, 6, 0} the 6 is not last, so its comma stays although the 0 after it adds
    // nothing.
    const struct {
        std::vector<uint32_t> dates;
        std::wstring text;
    } cases[] = {{{5, 0, 7}, L"5,7"}, {{5, 6, 0}, L"5,6,"}, {{0}, L""}, {{}, L""}, {{8}, L"8"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DateListText(c.dates.data(), static_cast<uint32_t>(c.dates.size())), c.text) << c.text;
    }
}

TEST_F(RecordTimeTest, DatesSelectTheSmallestAndAskItsHours) {
    calendar_->AddCamera(kRecordTimeCamera);
    EXPECT_EQ(playback_.dateRequests, 1);
    // The zero is skipped both in the published list and when the smallest date is chosen. The
    // list keeps the order of the answer, unsorted, while the selection goes to 20260314.
    Dates({20260316, 0, kDay});
    EXPECT_EQ(dates_.GetDateState(kRecordTimeCamera), 2);
    EXPECT_EQ(playback_.hourRequests, std::vector<uint32_t>{kDay});
    EXPECT_EQ(Events(), (std::vector<std::wstring>{L"18 20260316,20260314 9", L"21 20260314 9"}));
    Hours(kDay, {3, 10});
    // Only the earliest marked hour is asked for; hour 10 gets no request.
    EXPECT_EQ(playback_.minuteRequests, std::vector<uint32_t>{3});
    std::vector<std::wstring> events = Events();
    ASSERT_EQ(events.size(), 2u);
    // The pieces add up to 24 entries, 3 + 1 + 6 + 1 + 13, with the ones at indexes 3 and 10.
    EXPECT_EQ(events[0], L"19 " + Zeros(3) + L",1" + L"," + Zeros(6) + L",1," + Zeros(13) + L" 9");
    EXPECT_EQ(events[1], L"22 s3 9");
    Minutes(kDay, 3, {7});
    events = Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], L"23 s7 9");
    // No answer carries seconds, so choosing a minute sets the second to 0.
    EXPECT_EQ(events[2], L"24 s0 9");
    // Answers for another hour, another day or another camera change nothing.
    Minutes(kDay, 4, {1});
    Hours(20260316, {1});
    playback_.sink->OnPlaybackGetRecDate(kRecordTimeCamera + 1, nullptr, 0);
    EXPECT_TRUE(Events().empty());
    uint32_t date = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    ASSERT_TRUE(calendar_->GetPlayPosition(kRecordTimeCamera, date, hour, minute, second));
    EXPECT_EQ(std::vector<int>({static_cast<int>(date), hour, minute, second}),
              std::vector<int>({static_cast<int>(kDay), 3, 7, 0}));
}

TEST_F(RecordTimeTest, NoDatesGiveStateOneAndAnEmptyListWithoutJump) {
    calendar_->AddCamera(kRecordTimeCamera);
    Dates({});
    // State 1 means answered but empty, unlike 0 for a camera whose dates are not held and 2 for
    // one with dates.
    EXPECT_EQ(dates_.GetDateState(kRecordTimeCamera), 1);
    EXPECT_TRUE(playback_.hourRequests.empty());
    // The two spaces enclose the empty list text.
    EXPECT_EQ(Events(), std::vector<std::wstring>{L"18  9"});
    calendar_->RemoveCamera(kRecordTimeCamera);
    EXPECT_EQ(dates_.GetDateState(kRecordTimeCamera), 0);
    EXPECT_EQ(Events(), std::vector<std::wstring>{L"18  9"});
}

TEST_F(RecordTimeTest, FramesOfAnUnknownDayAskAtMostOncePerSecond) {
    Known();
    const int asked = playback_.dateRequests;
    // The dates were answered just now: a frame of a day they lack waits.
    calendar_->OnPlayPosition(kRecordTimeCamera, 20260401, 0, 0, 0, false, false);
    EXPECT_EQ(playback_.dateRequests, asked);
    EXPECT_TRUE(Events().empty());
    // Across the wrap of the tick the elapsed time counts one less: a second passes at 1001 ms.
    clock_.Advance(1000);
    // The tick went from 0xFFFFFF00 to 744. Counted as 255 up to the largest value plus 744, that
    // is 999 ms, one short of the limit; the next millisecond makes it 1000.
    calendar_->OnPlayPosition(kRecordTimeCamera, 20260401, 0, 0, 0, false, false);
    EXPECT_EQ(playback_.dateRequests, asked);
    clock_.Advance(1);
    calendar_->OnPlayPosition(kRecordTimeCamera, 20260401, 0, 0, 0, false, false);
    EXPECT_EQ(playback_.dateRequests, asked + 1);
    // Asking again first publishes an empty date list, before an answer comes.
    EXPECT_EQ(Events().front(), L"18  9");
    // Each frame names a different unknown day, which shows that the limit runs from the last
    // request and not per day. These five end 500 ms after it.
    for (int i = 0; i < 5; ++i) {
        clock_.Advance(100);
        calendar_->OnPlayPosition(kRecordTimeCamera, 20260402 + static_cast<uint32_t>(i), 0, 0, 0, false,
                                  false);
    }
    EXPECT_EQ(playback_.dateRequests, asked + 1);
    clock_.Advance(500);
    // Now 1000 ms have passed since the last request, with no wrap in between, so exactly one
    // second is enough.
    calendar_->OnPlayPosition(kRecordTimeCamera, 20260410, 0, 0, 0, false, false);
    EXPECT_EQ(playback_.dateRequests, asked + 2);
}

TEST_F(RecordTimeTest, JumpIntoAnHourWithoutRecordingsSelectsItWithoutRequest) {
    Known();
    const size_t hours = playback_.hourRequests.size();
    const size_t minutes = playback_.minuteRequests.size();
    // Known marked only hour 10, so the calendar can tell from the hours it holds that 15 is
    // empty. It publishes 60 zero minutes itself instead of asking the server.
    calendar_->OnPlayPosition(kRecordTimeCamera, kDay, 15, 5, 30, true, false);
    EXPECT_EQ(playback_.hourRequests.size(), hours);
    EXPECT_EQ(playback_.minuteRequests.size(), minutes);
    const std::vector<std::wstring> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], L"22 s15 9");
    EXPECT_EQ(events[1], L"20 " + Zeros(60) + L" 9");
    // The same position again raises nothing; a later second only its jump.
    calendar_->OnPlayPosition(kRecordTimeCamera, kDay, 15, -1, -1, false, false);
    EXPECT_TRUE(Events().empty());
    // A played minute that the calendar lacks asks for the hour's minutes.
    calendar_->OnPlayPosition(kRecordTimeCamera, kDay, 15, 6, 0, false, false);
    EXPECT_EQ(playback_.minuteRequests.size(), minutes + 1);
}

TEST_F(RecordTimeTest, HeldSeekPlaysFromTheHeldPositionOnceTheFramesCome) {
    Known();
    // Hour 10 and minute 20 are already selected, so only the second changes. The seek is kept
    // back, and no range is sent yet.
    calendar_->OnPlayPosition(kRecordTimeCamera, kDay, 10, 20, 45, true, true);
    EXPECT_TRUE(playback_.ranges.empty());
    EXPECT_EQ(Events(), std::vector<std::wstring>{L"24 s45 9"});
    calendar_->OnPlayPosition(kRecordTimeCamera, kDay, 10, 20, 46, false, false);
    calendar_->OnPlayPosition(kRecordTimeCamera, kDay, 10, 20, 47, false, false);
    // Two frames arrive but only one range goes out, so the held position is used up once. It
    // carries second 45, not the 46 or 47 of the frames.
    ASSERT_EQ(playback_.ranges.size(), 1u);
    EXPECT_EQ(playback_.ranges[0].begin, 1u);
    EXPECT_EQ(playback_.ranges[0].end, 2145916800u);
    const TimeValue& at = playback_.ranges[0].position;
    EXPECT_EQ(std::vector<int>({static_cast<int>(at.date), at.hour, at.minute, at.second}),
              std::vector<int>({static_cast<int>(kDay), 10, 20, 45}));
}

TEST_F(RecordTimeTest, PlaybackEndOnAKnownDayAsksItsHoursAgain) {
    Known();
    const size_t hours = playback_.hourRequests.size();
    // Paused beforehand so that the check below proves the end of playback clears the pause.
    states_.SetPaused(kRecordTimeCamera);
    playback_.sink->OnPlaybackFinish(kRecordTimeCamera);
    EXPECT_FALSE(states_.IsPaused(kRecordTimeCamera));
    EXPECT_EQ(playback_.hourRequests.size(), hours + 1);
    EXPECT_EQ(Events(), std::vector<std::wstring>{L"30 9"});
    // Outside remote playback the calendar keeps still.
    playMode_.SetPlayMode(1);
    playback_.sink->OnPlaybackFinish(kRecordTimeCamera);
    calendar_->OnPlayPosition(kRecordTimeCamera, 20260101, 1, 1, 1, true, false);
    calendar_->FireCalendar(kRecordTimeCamera);
    EXPECT_TRUE(Events().empty());
}

}  // namespace
}  // namespace plovix
