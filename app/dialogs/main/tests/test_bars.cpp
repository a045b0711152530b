// The three bottom bars on their templates over the real play settings: the live bar's layout and
// preset-layout commands, toggles, resize and lock; the playback bars' speed lists, toggles and Esc.
#include <algorithm>
#include <filesystem>
#include <iterator>

#include "app/core/AppWindows.h"
#include "app/core/SkinStartup.h"
#include "app/core/VideoRoads.h"
#include "app/dialogs/main/DlgBottomRealtime.h"
#include "app/dialogs/main/PlaybackBars.h"
#include "app/dialogs/main/tests/PanelLocator.h"
#include "app/dialogs/media/TelvaneVideo.h"
#include "app/util/HiddenWindow.h"
#include "app/model/settings/PlaySettingMan.h"
#include "app/skin/NVRControl.h"
#include "app/skin/ui/ZkSegSlider.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "base/PathUtil.h"
#include "platform/ui/dialog.h"

namespace paneltest {
namespace {

// Swaps the fake speeds for the real play settings, so a command sent to a bar changes a setting
// that the test can read back, and a changed setting can reach the bar.
struct BarLocator : PanelLocator {
    using PanelLocator::PanelLocator;
    // Built after the base class, so the store and switches it points to already exist.
    CPlaySettingMan play{&store, &switches};
    IPLaySettingMan* GetPlaySettingMan() override { return &play; }
};

// The main window as the bars see it: a hidden window keeping the commands it is sent.
class MainWindow : public IAppWindows {
public:
    // Passes itself as the window's owner, which is how the static Procedure finds the object
    // again.
    MainWindow() : m_window(&Procedure, L"optivra-test bar main", &s_classRefs, this) {}
    int ChooseDisplay(RECT&, int&) override { return 0; }
    INT_PTR RunMainWindow(const RECT&) override { return 0; }
    HWND GetMainWindow() override { return m_window.GetHandle(); }
    // Answers as if the user had cancelled, so no test stops to wait for a click.
    int RunMessageBox(const std::wstring&, const std::wstring&, BOOL) override { return IDCANCEL; }
    std::unique_ptr<CDialog> MakeDialog(AppDialog, const AppDialogArgs&) override { return nullptr; }
    // Message and wParam in the order of arrival; lParam is not kept.
    std::vector<std::pair<UINT, WPARAM>> received;

private:
    // Keeps system and menu commands and answers them itself. Since SC_CLOSE does not reach
    // DefWindowProcW, a test can ask for a close and still have its window afterwards.
    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_SYSCOMMAND || message == WM_COMMAND) {
            // A message that comes while the window has no owner set is answered but not kept.
            if (auto* self = CHiddenWindow::GetOwner<MainWindow>(window))
                self->received.emplace_back(message, wParam);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    static inline LONG volatile s_classRefs = 0;
    CHiddenWindow m_window;
};

// Builds what a bar needs before one is made: folder, locator, main window, texts, skin and a host
// window. Tests then call Make for the bar they want, drive it with Command, and compare the
// settings, the button rows and the call log.
class BarsTest : public ::testing::Test {
protected:
    BarsTest() {
        std::filesystem::create_directories(Folder());
        locator_ = std::make_unique<BarLocator>(Utf8ToWide(Folder().string()));
        InstallInitializeMan(locator_.get());
        SetAppWindows(&main_);
        int current = 1033;
        int fallback = 1033;
        InitSkinAndLanguage(GetModuleDirW(), current, fallback);
        zui::SetResourceFolder(GetModuleDirW() + L"/resources");
        // The host has the same 399 by 65 size that Make gives the bar.
        host_.CreateEx(0, L"BarHost", L"", WS_POPUP, 0, 0, 399, 65, nullptr, 0);
        CallLog().clear();
    }
    ~BarsTest() override {
        // A test that goes through several bars has already destroyed its last one, so bar_ may be
        // null here. The bar's window goes before its host, and both go while the texts and the
        // locator are still in place.
        if (bar_ != nullptr)
            bar_->DestroyWindow();
        bar_.reset();
        host_.DestroyWindow();
        UninitSkinAndLanguage();
        SetAppWindows(nullptr);
        // Uninstalled before the locator is destroyed, so the global pointer does not outlive it.
        InstallInitializeMan(nullptr);
        locator_.reset();
        std::filesystem::remove_all(Folder());
        CallLog().clear();
    }
    static std::filesystem::path Folder() {
        return std::filesystem::temp_directory_path() / ("bars_" + std::to_string(getpid()));
    }
    template <class Bar>
    Bar* Make(UINT templateId) {
        // bar_ owns the bar through its base type, while the caller gets a pointer of the exact
        // type. A bar made earlier must have its window destroyed first, because the assignment
        // only deletes the object.
        auto bar = std::make_unique<Bar>(&host_);
        Bar* raw = bar.get();
        bar_ = std::move(bar);
        EXPECT_TRUE(raw->Create(templateId, &host_));
        // Gives resize tests a known starting width of 399.
        raw->MoveWindow(0, 0, 399, 65, TRUE);
        // Drops what creation and the first layout logged.
        CallLog().clear();
        return raw;
    }
    template <class Control = CWnd>
    Control* Item(int id) {
        // Null when the bar has no such control or it is of another type, so a test can also use
        // it to show that a control is missing.
        return dynamic_cast<Control*>(bar_->GetDlgItem(id));
    }
    // SendMessage returns after the bar has handled the command, so the results can be checked at
    // once. The lParam is 0 rather than a control's handle.
    void Command(int id, int code = BN_CLICKED) { bar_->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
    // The picture row shows a button's state; for a toggle 0 is off and 1 is on. The id must
    // belong to a CZkButtonST, as the result of the cast is not checked.
    UINT Row(int id) { return Item<CZkButtonST>(id)->GetImageRow(); }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> log = CallLog();
        CallLog().clear();
        return log;
    }
    CRect RectOf(int id) { return bar_->GetControlRect(Item(id)); }
    // The same object that the bars get from the locator.
    IPLaySettingMan& Play() { return locator_->play; }

    std::unique_ptr<BarLocator> locator_;
    MainWindow main_;
    CWnd host_;
    std::unique_ptr<CBottomBarBase> bar_;
};

TEST_F(BarsTest, LiveBarLayoutCommandsSetTheirWindowCountsWhenAllowed) {
    Make<CDlgBottomRealtime>(141);
    const std::pair<int, int> cases[] = {{32774, 1},  {32775, 4},  {32776, 6},  {32777, 8},  {32778, 9},
                                         {32779, 16}, {40101, 20}, {40102, 24}, {40103, 25}, {32780, 28},
                                         {32781, 36}, {32782, 49}, {32783, 64}};
    // The log is emptied on every pass, so the exact comparison also proves that a command makes
    // one layout call and no more.
    for (const auto& [command, count] : cases) {
        Command(command);
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"Layout.SetLayout " + std::to_string(count) + " 1"})
            << command;
    }
    // The limit itself is still allowed: with 16 as the largest, the commands for 20 and 64
    // windows log nothing and the one for 16 goes through.
    locator_->switches.largest = 16;
    Command(40101);
    Command(32783);
    Command(32779);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Layout.SetLayout 16 1"});
}

// Turning on either automatic mode must turn the other off, in the setting as well as on the
// button. The test goes through both directions, then picks single presets.
TEST_F(BarsTest, LiveBarAutoPagingAndPresetLayoutsExcludeEachOther) {
    Make<CDlgBottomRealtime>(141);
    ASSERT_EQ(Row(2600), 0u);
    Command(2600);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"PresetLayout.SetAutoEnable 0"});
    EXPECT_TRUE(Play().GetRTPlayAutoPage());
    EXPECT_EQ(Row(2600), 1u);

    // The opposite direction: the preset mode goes on, and the paging switched on above must go
    // off without a command of its own.
    Command(32851);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"PresetLayout.SetAutoEnable 1"});
    EXPECT_FALSE(Play().GetRTPlayAutoPage());
    EXPECT_EQ(Row(2600), 0u);

    // With only preset 3 stored, the log shows automatic switching turned off before that preset
    // is selected. The command for a preset that is not stored must not select anything.
    locator_->presets.stored = {3};
    Command(32863);  // preset layout 3
    Command(32862);  // none stored
    Command(32852);
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"PresetLayout.SetAutoEnable 0", "PresetLayout.SelectPresetLayout 3",
                                        "PresetLayout.SetAutoEnable 0"}));
}

// The tips name what the buttons do; none is a caption waiting for its number.
TEST_F(BarsTest, LiveBarTipsNameTheirCommands) {
    Make<CDlgBottomRealtime>(141);
    const std::pair<int, const wchar_t*> cases[] = {{2649, L"IDS_SNAP"},
                                                    {2653, L"IDS_LAYOUT"},
                                                    {2853, L"IDS_TITLE_PRESETLAYOUT"},
                                                    {2870, L"IDS_TITLE_CAMERASEARCH"},
                                                    {2667, L"IDS_ALLSTOP"}};
    for (const auto& [id, key] : cases) {
        std::wstring tip;
        EXPECT_TRUE(bar_->ToolTip().GetText(tip, Item(id), 0)) << id;
        EXPECT_EQ(tip, GetLangText(key)) << id;
        // empty() is asked first because back() on an empty string is undefined.
        EXPECT_FALSE(tip.empty() || tip.back() == L'#') << id;
    }
}

TEST_F(BarsTest, LiveBarTogglesFollowTheirSettings) {
    Make<CDlgBottomRealtime>(141);
    // Pairs a button with the getter of its setting as a member pointer, so one loop can check
    // them all.
    struct Case {
        int button;
        bool (IPLaySettingMan::*get)();
    };
    const Case cases[] = {{2648, &IPLaySettingMan::GetRTPlayPreview},
                          {2668, &IPLaySettingMan::GetRTPlayRecord}};
    // Two clicks on each button: the first must turn the setting and the button on, the second
    // must turn both off. This relies on the settings starting off in a fresh store.
    for (const Case& c : cases) {
        Command(c.button);
        EXPECT_TRUE((Play().*c.get)()) << c.button;
        EXPECT_EQ(Row(c.button), 1u);
        Command(c.button);
        EXPECT_FALSE((Play().*c.get)()) << c.button;
        EXPECT_EQ(Row(c.button), 0u);
    }
    // The starting value is read, not assumed. If it is 0, the button starts in row 0 and one
    // click must give a non-zero setting and row 1; otherwise the reverse.
    const int realtime = Play().GetPlayRTRealtime();
    EXPECT_EQ(Row(2901), realtime != 0 ? 1u : 0u);
    Command(2901);
    EXPECT_EQ(Play().GetPlayRTRealtime() != 0, realtime == 0);
    EXPECT_EQ(Row(2901), realtime == 0 ? 1u : 0u);

    // The microphone menu's three modes; the bar follows the setting.
    const std::pair<int, int> mics[] = {{32834, 2}, {32833, 1}, {32835, 0}};
    // The mode number is also the button's row, so command 32834 gives mode 2 and row 2.
    // Successive modes differ, so each step after the first needs a real change.
    for (const auto& [command, mode] : mics) {
        Command(command);
        EXPECT_EQ(Play().GetPlayMic(), mode);
        EXPECT_EQ(Row(2796), UINT(mode));
    }

    // Sound for every camera in audio mode 0, with the volume bar adjustable only while on.
    Play().SetAudioMode(0);
    Command(2646);
    EXPECT_TRUE(Play().GetPlayAudio());
    EXPECT_EQ(Row(2646), 1u);
    Command(2646);
    EXPECT_FALSE(Play().GetPlayAudio());
    EXPECT_EQ(Row(2646), 0u);
}

// Record's tip says so while recording waits for a live camera, or a camera for the next minute
// because the store holds this one in full, and no longer once it goes on.
TEST_F(BarsTest, LiveBarRecordTipSaysWhenRecordingWaits) {
    auto* bar = Make<CDlgBottomRealtime>(141);
    // Recording stays on through all the steps; only the tip may change, and the button must stay
    // in row 1.
    Play().SetRTPlayRecord(true);
    const struct {
        bool waiting;
        bool minuteKept;
        int notice;
        const wchar_t* tip;
    } steps[] = {
        {true, false, kRecordWaitsForLive, L"IDS_STOP_RECORD_WAITS"},
        {false, false, kRecordGoesOnLive, L"IDS_STOP_RECORD"},
        {false, true, kRecordMinuteKept, L"IDS_STOP_RECORD_MINUTEKEPT"},
        {false, false, kRecordGoesOn, L"IDS_STOP_RECORD"},
    };
    // The recorder's fields are set before the notice is sent, so a bar that asks the recorder
    // while handling the notice finds the matching state. Each waiting step is followed by one
    // that ends it, which shows the tip changing in both directions.
    for (const auto& step : steps) {
        locator_->recordRT.waiting = step.waiting;
        locator_->recordRT.minuteKept = step.minuteKept;
        bar->OnRecordNotice(step.notice);
        std::wstring tip;
        Item<CZkButtonST>(2668)->GetToolTipText(tip);
        EXPECT_EQ(tip, GetLangText(step.tip)) << step.notice;
        // If a lookup without a text gave back its key, both sides of the check above would hold
        // that key and agree. This check catches that.
        EXPECT_NE(tip, std::wstring(step.tip)) << "no text for " << step.notice;
        EXPECT_EQ(Row(2668), 1u);
    }
}

// Record is the operator's: leaving live view, and the live bar's close-all, close every live camera
// and its recording with it, and leave Record on, its button pressed, for the cameras to record
// again as they open.
TEST_F(BarsTest, LeavingLiveViewOrClosingEveryLiveCameraLeavesRecordOn) {
    Make<CDlgBottomRealtime>(141);
    CTelvaneVideo video;
    // Two ways to close the live cameras, run through the same checks. The functions refer to
    // video and to the fixture, which both outlive the loop.
    const struct {
        const char* what;
        std::function<void()> close;
    } cases[] = {
        {"live view left", [&video] { video.OnPrePlayMode(); }},
        {"close-all", [this] { Command(2667); }},
    };
    locator_->layout.SetLayout(4, false);
    // Gives the fake kernel an entry for each camera before it is opened, with ids 101 and 102.
    for (uint32_t camera : {1u, 2u})
        locator_->cameraStates.cameras[camera].id = 100 + camera;
    for (const auto& c : cases) {
        Play().SetRTPlayRecord(true);
        // Opened again on every pass, since the case before has closed them. Camera 1 goes to
        // window 0 and camera 2 to window 1.
        for (uint32_t camera : {1u, 2u})
            ASSERT_TRUE(OpenRTCameraInWindow(camera, int(camera) - 1, false, true)) << c.what;
        // Opening logs calls too; from here the log holds only what closing does.
        CallLog().clear();
        c.close();
        const std::vector<std::string> log = TakeLog();
        // Looks for the two removals anywhere in the log, so other calls made while closing, and
        // their order, do not matter.
        for (const char* closed : {"RecordRT.RemoveCamera 1", "RecordRT.RemoveCamera 2"})
            EXPECT_NE(std::find(log.begin(), log.end(), closed), log.end()) << c.what << ": " << closed;
        // The OR of the two camera numbers is 0 only when both are 0, so one check covers both
        // windows.
        EXPECT_EQ(locator_->videoCameras.GetCamera(0) | locator_->videoCameras.GetCamera(1), 0u) << c.what;
        EXPECT_TRUE(Play().GetRTPlayRecord()) << c.what;
        EXPECT_EQ(Row(2668), 1u) << c.what;
    }
}

// Checks how extra width is shared out: one group of controls keeps its distance from the right
// edge, another stays where it is, and the log takes up the difference.
TEST_F(BarsTest, LiveBarResizeMovesTheRightGroupAndWidensOnlyTheLog) {
    Make<CDlgBottomRealtime>(141);
    const int moved[] = {2796, 2797, 2646, 2656, 2647, 2666, 2667};
    const int kept[] = {2648, 2649, 2652, 2870};
    std::map<int, CRect> before;
    for (int id : moved)
        before[id] = RectOf(id);
    for (int id : kept)
        before[id] = RectOf(id);
    const CRect log = RectOf(2602);

    // From 399 to 499 is 100 pixels more, the shift expected below.
    bar_->MoveWindow(0, 0, 499, 65, TRUE);
    for (int id : moved)
        EXPECT_EQ(RectOf(id).left, before[id].left + 100) << id;
    for (int id : kept)
        EXPECT_EQ(RectOf(id).left, before[id].left) << id;
    EXPECT_EQ(RectOf(2602).left, log.left);
    // The left edge stays and the width grows by 100, so the log's right edge moves along with the
    // right group.
    EXPECT_EQ(RectOf(2602).Width(), log.Width() + 100);

    // An empty or unchanged client rectangle moves nothing.
    bar_->MoveWindow(0, 0, 0, 0, TRUE);
    // Were the empty size taken as the last width, coming back to 499 would move the group by the
    // full 499. Were a repeated size counted again, it would move by another 100. The group must
    // still be 100 from its first place.
    bar_->MoveWindow(0, 0, 499, 65, TRUE);
    bar_->MoveWindow(0, 0, 499, 65, TRUE);
    EXPECT_EQ(RectOf(2666).left, before[2666].left + 100);
}

// Goes through the three bars in turn: lock, check every child, unlock, check again.
TEST_F(BarsTest, LockedBarsLeaveOnlyTheLiveFullScreenButton) {
    for (UINT templateId : {141u, 142u, 143u}) {
        if (templateId == 141)
            Make<CDlgBottomRealtime>(templateId);
        else if (templateId == 142)
            Make<CDlgBottomPBTele>(templateId);
        else
            Make<CDlgBottomPBLocal>(templateId);
        bar_->LockControls(true);
        for (CWnd* child : bar_->GetChildren()) {
            // The exception needs both the live bar's template and the button's id, so on the
            // playback bars each child must be disabled.
            const bool exempt = templateId == 141 && child->GetDlgCtrlID() == 2652;
            EXPECT_EQ(child->IsWindowEnabled() != FALSE, exempt)
                << templateId << " " << child->GetDlgCtrlID();
        }
        // The bar itself must stay enabled: a disabled parent window gets no mouse input for its
        // children either, which would cut off the one button left usable.
        EXPECT_TRUE(bar_->IsWindowEnabled());
        bar_->LockControls(false);
        for (CWnd* child : bar_->GetChildren())
            EXPECT_TRUE(child->IsWindowEnabled()) << templateId << " " << child->GetDlgCtrlID();
        // The window is destroyed before its object, leaving bar_ empty for the next Make.
        bar_->DestroyWindow();
        bar_.reset();
    }
}

// Checks both directions between the list and the setting: a setting changed elsewhere moves the
// selection, and a selection made in the list changes the setting.
TEST_F(BarsTest, PlaybackBarsOfferTheirSpeedsAndFollowTheSetting) {
    struct Case {
        UINT templateId;
        std::vector<uint32_t> codes;
        void (IPLaySettingMan::*set)(int);
        uint32_t (IPLaySettingMan::*get)();
    };
    // The codes stand in list order, so a code's place here is also its index in the combo box.
    // The local bar's list has one entry more, 255, at its end.
    const Case cases[] = {
        {142,
         {1, 2, 4, 8, 16, 34, 36, 40, 48, 256},
         &IPLaySettingMan::SetPBPlaySpeed,
         &IPLaySettingMan::GetPBPlaySpeed},
        {143,
         {1, 2, 4, 8, 16, 34, 36, 40, 48, 256, 255},
         &IPLaySettingMan::SetPBLocalPlaySpeed,
         &IPLaySettingMan::GetPBLocalPlaySpeed},
    };
    for (const Case& c : cases) {
        if (c.templateId == 142)
            Make<CDlgBottomPBTele>(c.templateId);
        else
            Make<CDlgBottomPBLocal>(c.templateId);
        auto* speeds = Item<CZkWComboBox>(2654);
        ASSERT_NE(speeds, nullptr);
        // Collected from the item data, the values that the selection is turned into, and not from
        // the texts shown.
        std::vector<uint32_t> offered;
        for (int i = 0; i < speeds->GetCount(); ++i)
            offered.push_back(uint32_t(speeds->GetItemData(i)));
        EXPECT_EQ(offered, c.codes);
        std::wstring text;
        // Item 1 carries code 2, so it must show the text for that speed.
        speeds->GetItemText(1, text);
        EXPECT_EQ(text, GetLangText(IDS_SPEED_QUICK2));

        (Play().*c.set)(36);
        // Code 36 is the seventh entry, index 6. No command was sent to the bar, so the selection
        // can only have followed the setting.
        EXPECT_EQ(speeds->GetCurSel(), 6);
        (Play().*c.set)(6);  // not offered
        // A speed missing from the list must clear the selection instead of leaving the last one
        // showing.
        EXPECT_EQ(speeds->GetCurSel(), -1);

        // The test sends the selection notice itself, as a user's choice would. Index 3 holds code
        // 8, which must arrive in this bar's own setting.
        speeds->SetCurSel(3);
        Command(2654, CBN_SELCHANGE);
        EXPECT_EQ((Play().*c.get)(), 8u);
        bar_->DestroyWindow();
        bar_.reset();
    }
}

TEST_F(BarsTest, PlaybackTogglesFollowTheirSettingsAndEscClosesTheMainWindow) {
    auto* bar = Make<CDlgBottomPBTele>(142);
    Command(2668);
    EXPECT_TRUE(Play().GetPBPlayRecord());
    EXPECT_EQ(Row(2668), 1u);
    Command(2648);
    EXPECT_TRUE(Play().GetPBPlayPreview());
    EXPECT_EQ(Row(2648), 1u);
    Command(2648);
    EXPECT_FALSE(Play().GetPBPlayPreview());

    // The click may end with the box checked or not. Either way the setting must agree with it:
    // type 2 when checked, 1 when not.
    Command(2657);
    EXPECT_EQ(Play().GetPBPlayType(), Item<CExCheckBox>(2657)->m_nCheck == 1 ? 2u : 1u);
    // Now the other direction: the setting is changed directly and the box must follow.
    Play().SetPBPlayType(2);
    EXPECT_EQ(Item<CExCheckBox>(2657)->m_nCheck, 1u);

    // OnCancel is what a dialog runs on Esc. Here it must send a close command to the main window,
    // which keeps it in its received list.
    bar->OnCancel();
    // Stops the test if nothing came, since back() on an empty vector is undefined.
    ASSERT_FALSE(main_.received.empty());
    EXPECT_EQ(main_.received.back(), (std::pair<UINT, WPARAM>(WM_SYSCOMMAND, SC_CLOSE)));
}

TEST_F(BarsTest, TheLocalBarHidesItsSeekButtonAndHasNoRecordButton) {
    Make<CDlgBottomPBLocal>(143);
    // The seek button must exist before its visibility is asked for, while the record button must
    // be missing from the template altogether.
    ASSERT_NE(Item(2849), nullptr);
    EXPECT_FALSE(Item(2849)->IsWindowVisible());
    EXPECT_EQ(Item(2668), nullptr);
    // The same button id as on the other playback bar, but it must change the local preview
    // setting and leave the remote one off.
    Command(2648);
    EXPECT_TRUE(Play().GetPLPlayPreview());
    EXPECT_FALSE(Play().GetPBPlayPreview());
}

// The playback bars at the bottom pane's size and as wide as a maximised window on a 1920 pixel
// screen: the shown controls, the painted labels and legend, and the scale numbers above the hour
// and minute bars never cross, and every hour and minute has a segment to show its recording.
TEST_F(BarsTest, PlaybackBarsLayOutLabelsLegendAndScalesWithoutOverlap) {
    // The size comes from the skin's layout, so the test follows a change made there.
    const CRect pane = zelk::GetNVRControl()->GetRect(134, 134);
    ASSERT_FALSE(pane.IsRectEmpty());
    // These ids count even without the visible style, because the bar paints their texts in their
    // places and they can still collide with a shown control.
    const int painted[] = {2684, 2685, 2694, 2673, 2674, 2706, 2681, 2682, 2683, 2679, 2678, 2680};
    for (UINT templateId : {142u, 143u}) {
        if (templateId == 142)
            Make<CDlgBottomPBTele>(templateId);
        else
            Make<CDlgBottomPBLocal>(templateId);
        // The second width adds 1920 - 1281 = 639 pixels to the pane's own.
        for (int width : {pane.Width(), pane.Width() + 1920 - 1281}) {
            bar_->MoveWindow(0, 0, width, pane.Height(), TRUE);
            std::vector<std::pair<int, CRect>> items;
            for (CWnd* child : bar_->GetChildren()) {
                const int id = child->GetDlgCtrlID();
                // Reads the control's own style bit. IsWindowVisible would also depend on the
                // parent windows, and the host is created without WS_VISIBLE.
                if ((child->GetStyle() & WS_VISIBLE) ||
                    std::count(std::begin(painted), std::end(painted), id))
                    items.emplace_back(id, RectOf(id));
            }
            // The scale numbers have no window, so a rectangle is worked out for them: 15 pixels
            // high above the bar and 7 wider on both sides. A bar from 100 to 340 with its top at
            // 40 gives 93 to 347 across and 25 to 40 down. The negative id marks a scale in a
            // failure message.
            for (int id : {2671, 2672}) {
                const CRect bar = RectOf(id);
                items.emplace_back(-id, CRect(bar.left - 7, bar.top - 15, bar.right + 7, bar.top));
            }
            for (size_t i = 0; i < items.size(); ++i) {
                const CRect& a = items[i].second;
                EXPECT_TRUE(a.left >= 0 && a.right <= width && a.top >= 0 && a.bottom <= pane.Height())
                    << templateId << " width " << width << ": " << items[i].first;
                // Starting at i + 1 compares each pair once and no item with itself.
                for (size_t j = i + 1; j < items.size(); ++j) {
                    CRect both;
                    // Rectangles that only touch do not intersect, so a scale may end exactly
                    // where its bar begins.
                    EXPECT_FALSE(both.IntersectRect(a, items[j].second))
                        << templateId << " width " << width << ": " << items[i].first << " and "
                        << items[j].first;
                }
            }
            // One segment for each hour of a day and each minute of an hour.
            for (const auto& [id, count] : {std::pair{2671, 24}, std::pair{2672, 60}}) {
                for (int segment = 0; segment < count; ++segment) {
                    RECT r{};
                    // The width is looked at only after GetSegmentRect has succeeded. A segment
                    // must be at least one pixel wide, or its recording could not be seen.
                    EXPECT_TRUE(Item<CZkSegSlider>(id)->GetSegmentRect(segment, &r) && r.right > r.left)
                        << templateId << " width " << width << ": bar " << id << " segment " << segment;
                }
            }
        }
        bar_->DestroyWindow();
        bar_.reset();
    }
}

}  // namespace
}  // namespace paneltest
