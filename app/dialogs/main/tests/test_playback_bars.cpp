// The playback bottom bars on their templates, with their logic over recording fakes.
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <QTimer>

#include "app/core/SkinStartup.h"
#include "app/dialogs/main/PlaybackBars.h"
#include "app/dialogs/main/tests/PanelLocator.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "base/PathUtil.h"
#include "platform/ui/dialog.h"

namespace paneltest {
namespace {

using Log = std::vector<std::string>;

// The tests look up and click the same ids on both bars, so the remote and the local template must
// keep these numbers equal.
constexpr int kDateList = 2655;
constexpr int kHourBar = 2671;
constexpr int kMinuteBar = 2672;
constexpr int kSecondSlider = 2675;
constexpr int kPlayButton = 2660;
constexpr int kBack = 2676;
constexpr int kForward = 2677;

// Returns the lines that contain the given part, in their order. Any substring matches, so
// "SetPlayState" finds that call for every camera and every state.
std::vector<std::string> Only(const Log& log, const std::string& part) {
    Log out;
    std::copy_if(log.begin(), log.end(), std::back_inserter(out),
                 [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    return out;
}

// One bar of each kind on its template; the active camera is 1 in window 0 unless a test says not.
class BarTest : public PanelTest, public ::testing::WithParamInterface<int> {
protected:
    // Order matters: language and resource folder are set before Create loads the template, and
    // the mode before Mode() picks the bar class. A bar of the wrong class for its mode would log
    // under other names than LineName() and MediaName() give.
    BarTest() {
        int current = 1033;
        int fallback = 1033;
        InitSkinAndLanguage(GetModuleDirW(), current, fallback);
        zui::SetResourceFolder(GetModuleDirW() + L"/resources");
        SetMode(Mode());
        locator_->active.index = 0;
        locator_->active.camera = 1;
        if (Mode() == 2)
            bar_ = std::make_unique<CDlgBottomPBTele>(nullptr);
        else
            bar_ = std::make_unique<CDlgBottomPBLocal>(nullptr);
        host_.CreateEx(0, L"BarHost", L"", WS_POPUP, 0, 0, 800, 60, nullptr, 0);
        EXPECT_TRUE(bar_->Create(Mode() == 2 ? 142 : 143, &host_));
        // Drops whatever the building of the bar logged, so that a test's first look at the log
        // shows its own calls alone.
        TakeLog();
    }
    // The bar's window goes before its parent, since destroying the host first would take the
    // bar's window down with it. The language is released last, when no window is left to use its
    // texts.
    ~BarTest() override {
        bar_->DestroyWindow();
        bar_.reset();
        host_.DestroyWindow();
        UninitSkinAndLanguage();
    }
    int Mode() const { return GetParam(); }
    // A reference into the fake, not a copy: what a test writes here is what the bar reads through
    // the locator at its next call. Speed() works the same way.
    TimeLine& Line() { return Mode() == 2 ? locator_->remoteLine : locator_->localLine; }
    uint32_t& Speed() { return Mode() == 2 ? locator_->speeds.remote : locator_->speeds.local; }
    // The prefixes under which the fakes of each mode log. With them one expected log serves both
    // parameters.
    std::string LineName() const { return Mode() == 2 ? "PBTime" : "PBLocalTime"; }
    std::string MediaName() const { return Mode() == 2 ? "PBKernel" : "PBMediaLocal"; }
    // The static casts hold only because the constructor picks the class by the same Mode() test;
    // both places must change together.
    CBottomBarHelper* Helper() {
        if (Mode() == 2)
            return static_cast<CDlgBottomPBTele*>(bar_.get())->GetHelper();
        return static_cast<CDlgBottomPBLocal*>(bar_.get())->GetHelper();
    }
    template <class Control>
    Control* Item(int id) {
        // Gives null when the id is missing or its control is of another class, so Control must be
        // the class the template creates for that id.
        return dynamic_cast<Control*>(bar_->GetDlgItem(id));
    }
    // SendMessage returns after the bar has handled the command, so the log is complete as soon as
    // Click returns.
    void Click(int id) { bar_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // The seeks the bar made: the media's start and the time line's move, with their times.
    Log Seeks() {
        // Takes the whole log, so other lines are gone afterwards and a second call starts afresh.
        // The media's lines come first in the result whatever the real order was; the order
        // between the two calls is therefore not tested.
        const Log log = TakeLog();
        Log out = Only(log, MediaName() + ".PlayFrom");
        const Log lines = Only(log, LineName() + ".SeekTime");
        out.insert(out.end(), lines.begin(), lines.end());
        return out;
    }
    // What Seeks() returns for exactly one seek of camera 1. The time is written as date, hour,
    // minute and second without leading zeros, such as "20260311 9 7 30".
    Log Seek(const std::string& time) {
        return {MediaName() + ".PlayFrom 1 " + time, LineName() + ".SeekTime 1 " + time};
    }
    // Also sets hasDate, so a case about a line that has no date must set the fields itself.
    void StandAt(uint32_t date, int hour, int minute, int second) {
        Line().date = date;
        Line().hour = hour;
        Line().minute = minute;
        Line().second = second;
        Line().hasDate = true;
    }
    CWnd host_;
    std::unique_ptr<CBottomBarBase> bar_;
};

// The bar is filled first, so that the empty controls in the second half show real clearing and
// not just their initial state: date index 1, hour 9, second 30 and image row 1 all have to go.
TEST_P(BarTest, WithoutAnActiveCameraTheBarIsEmptyAndOffersPlay) {
    Line().dates = {20260310, 20260311};
    Line().hours[9] = 1;
    StandAt(20260311, 9, 5, 30);
    locator_->states.play[1] = 4;
    Helper()->OnActiveCamera();
    ASSERT_EQ(Item<CZkWComboBox>(kDateList)->GetCount(), 2);
    std::wstring text;
    Item<CZkWComboBox>(kDateList)->GetItemText(1, text);
    EXPECT_EQ(text, L"20260311");
    EXPECT_EQ(Item<CZkWComboBox>(kDateList)->GetCurSel(), 1);
    EXPECT_EQ(Item<CZkSegSlider>(kHourBar)->GetCurSel(), 9);
    EXPECT_EQ(Item<CZkSliderCtrl>(kSecondSlider)->GetPos(), 30);
    EXPECT_EQ(Item<CZkButtonST>(kPlayButton)->GetImageRow(), 1u);

    // The time line still holds two dates and camera 1 is still in play state 4, so the missing
    // active camera is the one reason for the bar to empty.
    locator_->active.camera = 0;
    Helper()->OnActiveCamera();
    EXPECT_EQ(Item<CZkWComboBox>(kDateList)->GetCount(), 0);
    EXPECT_EQ(Item<CZkSegSlider>(kHourBar)->GetCurSel(), -1);
    EXPECT_EQ(Item<CZkSegSlider>(kHourBar)->GetFirstKindSegment(), -1);
    EXPECT_EQ(Item<CZkSegSlider>(kMinuteBar)->GetCurSel(), -1);
    EXPECT_EQ(Item<CZkSliderCtrl>(kSecondSlider)->GetPos(), 0);
    EXPECT_EQ(Item<CZkButtonST>(kPlayButton)->GetImageRow(), 0u);
    std::wstring tip;
    bar_->ToolTip().GetText(tip, Item<CWnd>(kPlayButton), 0);
    EXPECT_EQ(tip, GetLangText(IDS_PLAY));
    // Two empty texts would also compare equal above, for instance if no language had been loaded,
    // so the tip must hold something.
    EXPECT_FALSE(tip.empty());
}

TEST_P(BarTest, ThePlayButtonFollowsPlayStateAndSpeed) {
    struct Case {
        uint32_t speed;
        int state;
        UINT row;
    };
    // The row depends on both values. State 5 gives row 2 at speed 256 but row 0 at speed 1, and
    // state 4 gives row 2 or row 1; states 0 and 3 give row 0 at either speed.
    const Case cases[] = {{256, 3, 0}, {256, 4, 2}, {256, 5, 2}, {256, 0, 0},
                          {1, 3, 0},   {1, 4, 1},   {1, 5, 0},   {1, 0, 0}};
    for (const Case& c : cases) {
        Speed() = c.speed;
        locator_->states.play[1] = c.state;
        Helper()->OnPlayState(1);
        EXPECT_EQ(Item<CZkButtonST>(kPlayButton)->GetImageRow(), c.row) << c.speed << " " << c.state;
    }
    // Speed is still 1 from the last case, so an update for camera 1 would now give row 1. The row
    // staying 0 proves that the call for camera 2 was ignored.
    locator_->states.play[1] = 4;
    Helper()->OnPlayState(2);  // not the active camera
    EXPECT_EQ(Item<CZkButtonST>(kPlayButton)->GetImageRow(), 0u);
}

TEST_P(BarTest, MinuteStepsCrossHoursAndDatesAndStartAtSecondZero) {
    struct Case {
        uint32_t date;
        int hour, minute;
        int button;
        std::string to;
    };
    // The first two cases carry through hour, day, month and, going forward, year; 2026 is no leap
    // year, so the minute before 1 March is on 28 February. An hour and minute of -1 count as 0,
    // so one step forward gives 0:01. The starting second 42 must always become 0.
    const Case cases[] = {{20261231, 23, 59, kForward, "20270101 0 0 0"},
                          {20260301, 0, 0, kBack, "20260228 23 59 0"},
                          {20260311, 9, 59, kForward, "20260311 10 0 0"},
                          {20260311, -1, -1, kForward, "20260311 0 1 0"}};
    for (const Case& c : cases) {
        StandAt(c.date, c.hour, c.minute, 42);
        Click(c.button);
        EXPECT_EQ(Seeks(), Seek(c.to)) << c.date << " " << c.hour << ":" << c.minute;
    }
    // Date 0 means that no day is shown, and there is nothing to step from.
    Line().date = 0;
    Click(kForward);
    EXPECT_EQ(Seeks(), Log{});
}

TEST_P(BarTest, MinuteStepsIgnoreDaylightSaving) {
    const char* saved = std::getenv("TZ");
    // Copied at once, because the string getenv returns may be changed by the setenv that follows.
    const std::string before = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    StandAt(20260329, 1, 59, 0);  // the clocks skip 02:00 to 03:00 that night
    Click(kForward);
    const Log spring = Seeks();
    StandAt(20261025, 2, 59, 0);  // and show 02:00 to 03:00 twice in autumn
    Click(kForward);
    const Log autumn = Seeks();
    // The zone belongs to the whole process, so it is put back for later tests. A variable that
    // was unset is removed again, as an empty TZ is not the same as none.
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    // Adding a minute by way of local time could not give 2:00 in spring, an hour that night
    // lacks, and could give 2:00 again in autumn. The expected times are plain calendar
    // arithmetic.
    EXPECT_EQ(spring, Seek("20260329 2 0 0"));
    EXPECT_EQ(autumn, Seek("20261025 3 0 0"));
}

TEST_P(BarTest, OnlyRecordedSegmentsSeek) {
    Line().dates = {20260311};
    // Bit 0 decides whether a segment exists and the other bits affect its kind: 0x02 gives no
    // segment, 0x01 gives kind 3 and 0x03 gives kind 2. The minute value 0x41 has bit 0 set, so
    // minute 7 can be clicked.
    Line().hours[8] = 0x02;  // not recorded: bit 0 clear
    Line().hours[9] = 0x01;
    Line().hours[10] = 0x03;
    Line().minutes[7] = 0x41;
    StandAt(20260311, 9, 7, 0);
    Helper()->OnActiveCamera();
    int kind = 0;
    EXPECT_FALSE(Item<CZkSegSlider>(kHourBar)->GetSegmentKind(8, &kind));
    EXPECT_TRUE(Item<CZkSegSlider>(kHourBar)->GetSegmentKind(9, &kind));
    EXPECT_EQ(kind, 3);
    EXPECT_TRUE(Item<CZkSegSlider>(kHourBar)->GetSegmentKind(10, &kind));
    EXPECT_EQ(kind, 2);
    TakeLog();
    bar_->SendMessage(UM_SEGSLIDER_LCLICK, kHourBar, 8);
    EXPECT_EQ(Seeks(), Log{});
    bar_->SendMessage(UM_SEGSLIDER_LCLICK, kHourBar, 10);
    EXPECT_EQ(Seeks(), Seek("20260311 10 0 0"));
    // Builds on the click before it: the minute is sought in hour 10, not in the hour 9 where the
    // line stood at first.
    bar_->SendMessage(UM_SEGSLIDER_LCLICK, kMinuteBar, 7);
    EXPECT_EQ(Seeks(), Seek("20260311 10 7 0"));
}

TEST_P(BarTest, ASeekPlaysAndHidesThePictureUntilAKeyFrame) {
    Line().dates = {20260311};
    StandAt(20260311, 9, 7, 0);
    Helper()->OnActiveCamera();
    locator_->states.play[1] = 5;
    TakeLog();
    Helper()->SeekToTime(20260311, 9, 7, 30);
    const Log log = TakeLog();
    EXPECT_EQ(Only(log, "SetPlayState"), Log{"VideoState.SetPlayState 1 4"});
    EXPECT_EQ(Only(log, "ShowSession"), Log{"VideoSession.ShowSession 1 0"});
    // Hour 24 is out of range and date 0 is no day; both are refused before the media or the time
    // line is told.
    Helper()->SeekToTime(20260311, 24, 0, 0);
    Helper()->SeekToTime(0, 9, 0, 0);
    EXPECT_EQ(Seeks(), Log{});
}

TEST_P(BarTest, ADisallowedLayoutChangesNothing) {
    // The limit is inclusive: 28 windows are refused and the layout stays at 4, while 16 are
    // accepted.
    locator_->switches.largest = 16;
    bar_->SendMessage(WM_COMMAND, 32780, 0);  // 28 windows
    EXPECT_EQ(locator_->layout.GetLayout(), 4);
    bar_->SendMessage(WM_COMMAND, 32779, 0);
    EXPECT_EQ(locator_->layout.GetLayout(), 16);
}

TEST_P(BarTest, TheFirstDateAnswerSeeksUnlessTheLineShowsThatDayOrLater) {
    struct Case {
        bool hasDate;
        uint32_t current;
        uint32_t proposed;
        bool seeks;
    };
    // At forward speed a proposed day is sought when the line has no date or shows an earlier one.
    // An equal date counts as already reached, so 20260311 against 20260311 stays put.
    const Case cases[] = {{false, 0, 20260311, true},
                          {true, 20260310, 20260311, true},
                          {true, 20260311, 20260311, false},
                          {true, 20260312, 20260311, false}};
    for (const Case& c : cases) {
        Line().hasDate = c.hasDate;
        Line().date = c.current;
        Helper()->OnPBSeekDate(1, c.proposed);
        EXPECT_EQ(Seeks(), c.seeks ? Seek("20260311 0 0 0") : Log{}) << c.current;
    }
    // Neither an answer for a camera that is not active nor one without a date may move the bar.
    Helper()->OnPBSeekDate(0, 20260311);
    Helper()->OnPBSeekDate(1, 0);
    EXPECT_EQ(Seeks(), Log{});
}

// The values are play modes, 2 for the remote bar and 4 for the local one, so each BarTest case
// runs once on either bar.
INSTANTIATE_TEST_SUITE_P(RemoteAndLocal, BarTest, ::testing::Values(2, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 2 ? std::string("Remote") : std::string("Local");
                         });

// Local playback backwards: seeks go to the end of the period chosen and only an earlier date is
// ahead.
class LocalReverseTest : public BarTest {};

// Each choice lands on the last second of its period: the day gives 23:59:59, hour 9 gives 9:59:59
// and minute 7 gives 9:07:59. At forward speed the same choices start at zero.
TEST_P(LocalReverseTest, AtReverseSpeedSeeksGoToTheEndOfThePeriod) {
    locator_->speeds.local = 255;
    Line().dates = {20260310, 20260311};
    Line().hours[9] = 1;
    Line().minutes[7] = 1;
    StandAt(20260311, 9, 7, 0);
    Helper()->OnActiveCamera();
    TakeLog();
    Item<CZkWComboBox>(kDateList)->SetCurSel(0);
    Helper()->SeekToSelectedDate();
    EXPECT_EQ(Seeks(), Seek("20260310 23 59 59"));
    Item<CZkWComboBox>(kDateList)->SetCurSel(1);
    bar_->SendMessage(UM_SEGSLIDER_LCLICK, kHourBar, 9);
    EXPECT_EQ(Seeks(), Seek("20260311 9 59 59"));
    bar_->SendMessage(UM_SEGSLIDER_LCLICK, kMinuteBar, 7);
    EXPECT_EQ(Seeks(), Seek("20260311 9 7 59"));

    Helper()->OnPBSeekDate(1, 20260312);  // later: behind when playing backwards
    EXPECT_EQ(Seeks(), Log{});
    Helper()->OnPBSeekDate(1, 20260310);
    EXPECT_EQ(Seeks(), Seek("20260310 23 59 59"));
}

// A fixture class of its own keeps these cases off the remote bar, and the BarTest cases are not
// run again under it.
INSTANTIATE_TEST_SUITE_P(Local, LocalReverseTest, ::testing::Values(4));

// The local bar's seek command asks for a time on the shown date and seeks to the answer; without
// an active camera it asks nothing.
class LocalSeekTest : public BarTest {};

TEST_P(LocalSeekTest, TheSeekCommandAsksForATimeOnTheShownDate) {
    Line().dates = {20260311};
    Line().hours[9] = 1;
    Line().minutes[7] = 1;
    StandAt(20260311, 9, 7, 30);
    Helper()->OnActiveCamera();
    TakeLog();
    int asked = 0;
    for (const int end : {IDCANCEL, IDOK}) {
        // The hook runs as the dialog opens, and the zero timer puts the input off until events
        // are processed. The lambda in the timer copies modal and end because the hook has
        // returned by the time it runs.
        zui::SetModalHook([&asked, end](CDialog* modal) {
            ++asked;
            QTimer::singleShot(0, [modal, end] {
                EXPECT_EQ(modal->GetDlgItemText(2655), L"20260311");
                // End puts the focused field (the minutes) at its maximum.
                const HWND time = modal->GetDlgItem(2686)->m_hWnd;
                ::SendMessageW(time, WM_SETFOCUS, 0, 0);
                ::SendMessageW(time, WM_KEYDOWN, VK_END, 0);
                modal->SendMessage(WM_COMMAND, MAKEWPARAM(end, BN_CLICKED), 0);
            });
        });
        Click(2849);
        zui::SetModalHook({});
        // End changes the minutes alone, so 9:07:30 becomes 9:59:30. Minute 59 is not marked as
        // recorded, yet the seek is made: an answer from the dialog is not held to the recorded
        // segments as a click on a bar is. Cancel seeks nothing.
        EXPECT_EQ(Seeks(), end == IDOK ? Seek("20260311 9 59 30") : Log{});
    }
    EXPECT_EQ(asked, 2);

    locator_->active.camera = 0;
    Helper()->OnActiveCamera();
    // This hook just counts, so a dialog opened without an active camera would raise asked to 3.
    zui::SetModalHook([&](CDialog*) { ++asked; });
    Click(2849);
    zui::SetModalHook({});
    EXPECT_EQ(asked, 2);
}

INSTANTIATE_TEST_SUITE_P(Local, LocalSeekTest, ::testing::Values(4));

}  // namespace
}  // namespace paneltest
