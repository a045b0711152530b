// The PTZ page: the speed ramp of a held button on the virtual clock, the speed fields, what each
// camera type, state and server lets the operator press, and the preset list and its commands.
#include "app/dialogs/media/DlgPTZ.h"
#include "app/dialogs/media/tests/ActivePanelFakes.h"
#include "app/skin/ui/tests/skinui_test.h"
#include "app/text/LangText.h"
#include "platform/clock.h"
#include "platform/winmsg.h"

namespace paneltest {
namespace {

// Operates CDlgPTZ through the messages its controls send and compares the commands that Sent()
// collected as text. In a line such as "ptz 7 5 10 10" the camera comes first, then the command
// and the pan and tilt speeds. Time stands still unless Wait moves the virtual clock, so the ramp
// can be checked step by step. The fakes in the locator decide what the panel may do, and a test
// changes them before Open or calls UpdateControls afterwards.
class PTZPanel : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Two different limits, both above 10, so that pan and tilt finish their ramps at
        // different moments.
        locator.telvane.SetPanSpeed(40);
        locator.telvane.SetTiltSpeed(25);
    }
    // Undoes SetUp in reverse: the panel was made last and goes first, before the base class takes
    // down its part.
    void TearDown() override {
        if (panel) {
            panel->DestroyWindow();
            panel.reset();
        }
        PanelTest::TearDown();
    }
    void Open() {
        panel = std::make_unique<CDlgPTZ>(&parent);
        ASSERT_TRUE(panel->Create(CDlgPTZ::kTemplate, &parent));
        // Drops the commands sent while the panel was created, so a test sees only those it
        // caused.
        Sent().clear();
    }
    void Press(int id) { panel->SendMessage(UM_BUTTON_LBUTTONDOWN, MAKEWPARAM(id, 0), 0); }
    void Release(int id) { panel->SendMessage(UM_BUTTON_LBUTTONUP, MAKEWPARAM(id, 0), 0); }
    // Moves on in steps of 100 ms and handles messages after each, so a 500 ms timer fires at each
    // of its due times and not once for the whole wait. A time that is no multiple of 100 is
    // rounded up.
    void Wait(int ms) {
        for (int t = 0; t < ms; t += 100) {
            clock.Advance(100);
            Pump();
        }
    }
    bool Enabled(int id) { return panel->GetDlgItem(id)->IsWindowEnabled() != 0; }
    // The speed is taken over when the field loses the focus, so setting the text alone would not
    // store anything.
    void TypeSpeed(int id, const std::wstring& text) {
        panel->SetDlgItemText(id, text);
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
    }

    // Declared before panel, so the clock also outlives it should TearDown not have destroyed it.
    zplat::VirtualClock clock{1000};
    skinuitest::RecordingParent parent{400, 300};
    std::unique_ptr<CDlgPTZ> panel;
};

TEST_F(PTZPanel, HoldingRampsTheSpeedsEveryHalfSecondUntilTheSetSpeedsAndReleaseStops) {
    Open();
    Press(CDlgPTZ::kRight);
    // The press sends 10 10 at once. Each 500 ms then adds 6 to pan and 5 to tilt: tilt reaches 25
    // after three steps and stays there, pan reaches 40 after five, at 2500 ms. The remaining 1500
    // ms send nothing, and the release sends command 11 with zero speeds.
    Wait(4000);
    Release(CDlgPTZ::kRight);
    EXPECT_EQ(Sent(),
              (std::vector<std::string>{"ptz 7 5 10 10", "ptz 7 5 16 15", "ptz 7 5 22 20", "ptz 7 5 28 25",
                                        "ptz 7 5 34 25", "ptz 7 5 40 25", "ptz 7 11 0 0"}));
}

TEST_F(PTZPanel, SpeedsOfTenOrLessSendOneCommandBeforeTheRelease) {
    // One speed below 10 and one exactly 10: both are sent as they are with the press, and the
    // four timer periods in the wait add nothing.
    locator.telvane.SetPanSpeed(6);
    locator.telvane.SetTiltSpeed(10);
    Open();
    Press(CDlgPTZ::kUpLeft);
    Wait(2000);
    Release(CDlgPTZ::kUpLeft);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ptz 7 1 6 10", "ptz 7 11 0 0"}));
}

TEST_F(PTZPanel, WithoutControlAPressSendsNothingAndTheRampStaysIdle) {
    // Server 3 is the one camera 7 belongs to. With type 3 even the release stays silent: no stop
    // is sent for a movement that never began.
    locator.servers.servers[3].type = 3;
    Open();
    Press(CDlgPTZ::kRight);
    Wait(1000);
    Release(CDlgPTZ::kRight);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PTZPanel, TheRampTimerRunsOnlyWhileAButtonIsHeld) {
    Open();
    // -1 means that no timer is waiting.
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
    Press(CDlgPTZ::kRight);
    EXPECT_EQ(zplat::NextTimerDelayMs(), 500);
    Release(CDlgPTZ::kRight);
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
}

TEST_F(PTZPanel, ASpeedOutsideOneToHundredShowsTheBalloonAndTheStoredSpeedAgain) {
    Open();
    // The rows build on each other: after "100" is accepted the stored pan speed is 100, and the
    // refused tilt "101" falls back to the 1 accepted just before. Both ends of the range, 1 and
    // 100, are valid, and an empty field is refused like 0.
    const struct {
        int field;
        const wchar_t* typed;
        uint32_t stored;
        bool refused;
    } cases[] = {{CDlgPTZ::kPanSpeed, L"0", 40, true},  {CDlgPTZ::kPanSpeed, L"101", 40, true},
                 {CDlgPTZ::kPanSpeed, L"", 40, true},   {CDlgPTZ::kPanSpeed, L"100", 100, false},
                 {CDlgPTZ::kTiltSpeed, L"1", 1, false}, {CDlgPTZ::kTiltSpeed, L"101", 1, true}};
    for (const auto& c : cases) {
        // Hides the balloon of the row before, so that an accepted value really has to leave the
        // text empty.
        HideBalloonMessage();
        TypeSpeed(c.field, c.typed);
        const bool pan = c.field == CDlgPTZ::kPanSpeed;
        EXPECT_EQ(pan ? locator.telvane.GetPanSpeed() : locator.telvane.GetTiltSpeed(), c.stored) << c.typed;
        EXPECT_EQ(panel->GetDlgItemText(c.field), std::to_wstring(c.stored)) << c.typed;
        EXPECT_EQ(
            BalloonText(),
            c.refused ? FormatLangTextNum2(pan ? L"IDS_PAN_INVALID" : L"IDS_TILT_INVALID", 1, 100) : L"")
            << c.typed;
    }
}

TEST_F(PTZPanel, TypeAndCapabilitiesDecideWhatMayBePressed) {
    using P = CDlgPTZ;
    const int directions[] = {P::kUpLeft, P::kUp,       P::kUpRight, P::kLeft,
                              P::kRight,  P::kDownLeft, P::kDown,    P::kDownRight};
    // A known type decides alone: 176 gets all directions although its flags are empty. Type 0
    // falls back on the flags, and pan without tilt allows only left and right, no diagonals. A
    // server of type 3 or a camera in state 2 switches everything off, whatever the type.
    const struct {
        const char* what;
        uint32_t type;
        int serverType;
        uint32_t state;
        Caps caps;
        std::set<int> enabled;
    } cases[] = {
        {"pan-tilt dome",
         176,
         2,
         1,
         {},
         {P::kUpLeft, P::kUp, P::kUpRight, P::kLeft, P::kRight, P::kDownLeft, P::kDown, P::kDownRight,
          P::kPresetList}},
        {"type 0 by its flags",
         0,
         2,
         1,
         Caps{.pan = true, .zoom = true, .focus = true, .preset = true},
         {P::kLeft, P::kRight, P::kZoomIn, P::kZoomOut, P::kFocusNear, P::kFocusFar, P::kPresetList}},
        {"full type with cruise",
         0x80000011,
         2,
         1,
         {},
         {P::kUpLeft, P::kUp, P::kUpRight, P::kLeft, P::kRight, P::kDownLeft, P::kDown, P::kDownRight,
          P::kZoomIn, P::kZoomOut, P::kFocusNear, P::kFocusFar, P::kIrisOpen, P::kIrisClose, P::kPresetList,
          P::kCruiseStart, P::kCruiseStop}},
        {"server of type 3", 0x80000011, 3, 1, {}, {}},
        {"offline camera", 0x80000011, 2, 2, {}, {}},
    };
    Open();
    for (const auto& c : cases) {
        locator.cameraKernel.cameras[7].type = c.type;
        locator.servers.servers[3].type = c.serverType;
        locator.cameraKernel.states[7] = c.state;
        locator.exInfo.caps[7] = c.caps;
        // The panel is opened once, so each row has to have the controls worked out again.
        panel->UpdateControls();
        for (int id : directions)
            EXPECT_EQ(Enabled(id), c.enabled.count(id) != 0) << c.what << " " << id;
        // The preset editor and the cruise schedule are in none of the expected sets, so they must
        // stay disabled in every row; no preset answer has arrived here.
        for (int id : {P::kZoomIn, P::kZoomOut, P::kFocusNear, P::kFocusFar, P::kIrisOpen, P::kIrisClose,
                       P::kPresetList, P::kCruiseStart, P::kCruiseStop, P::kPresetEditor, P::kCruiseSchedule})
            EXPECT_EQ(Enabled(id), c.enabled.count(id) != 0) << c.what << " " << id;
    }
}

TEST_F(PTZPanel, ANewActiveCameraIsQueriedStoppedAndItsAnswersFillTheListAndAllowTheEditor) {
    AddCamera(8, 4, 4, 0x80000011);
    locator.exInfo.caps[8].ptz = true;
    Open();
    Activate(8);
    // Activating a camera asks for its presets, stops any movement and asks for its scan state, in
    // this order.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"preset 8 17 0", "ptz 8 11 0 0", "autoscan 8"}));
    EXPECT_FALSE(Enabled(CDlgPTZ::kPresetEditor));
    Sent().clear();
    PresetInfoList answer;
    // Presets above this value are left out: 12 is dropped, while 5 and 3 appear in ascending
    // order.
    answer.value = 10;
    answer.presets = {{5, L"Door"}, {3, L"Gate"}, {12, L"Beyond"}};
    // Delivers the answer to the registered sinks, as the command manager would when the camera
    // replies.
    locator.commands.Raise<ICameraGetPresetInfoSink, &ICameraGetPresetInfoSink::OnCameraGetPresetInfo,
                           uint32_t, const PresetInfoList*>(8, &answer);
    std::vector<std::wstring> items;
    CZkWComboBox* list = static_cast<CZkWComboBox*>(panel->GetDlgItem(CDlgPTZ::kPresetList));
    for (int i = 0; i < list->GetCount(); ++i) {
        std::wstring text;
        list->GetItemText(i, text);
        items.push_back(text);
    }
    EXPECT_EQ(items, (std::vector<std::wstring>{L"3-->Gate", L"5-->Door"}));
    // The schedule is asked for only now, after the presets have arrived.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"schedule 8"}));
    EXPECT_TRUE(Enabled(CDlgPTZ::kPresetEditor));
    Sent().clear();
    list->SetCurSel(1);
    // Setting the selection from code sends no notification, so the test sends it. Entry 1 is
    // "5-->Door", and the command carries preset number 5, not the list index; a stop goes out
    // before it.
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgPTZ::kPresetList, CBN_SELCHANGE), 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ptz 8 11 0 0", "preset 8 16 5"}));
}

TEST_F(PTZPanel, CruiseButtonsFollowTheScanAnswerAndAskAgainAfterAClick) {
    locator.cameraKernel.cameras[7].type = 0x80000011;
    Open();
    locator.commands
        .Raise<ICameraQueryAutoScanSink, &ICameraQueryAutoScanSink::OnCameraQueryAutoScan, uint32_t, bool>(
            7, true);
    // A camera that is already scanning can only be stopped, so the two buttons exclude each
    // other.
    EXPECT_FALSE(Enabled(CDlgPTZ::kCruiseStart));
    EXPECT_TRUE(Enabled(CDlgPTZ::kCruiseStop));
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgPTZ::kCruiseStop, BN_CLICKED), 0);
    // The click does not assume success: after the stop command the scan state is asked for again.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"preset 7 19 0", "autoscan 7"}));
    Sent().clear();
    // Closing the preset editor asks for the presets again even after a cancel, whereas the cruise
    // schedule is asked for again only after OK.
    panel->OnPresetPopupDone(CDlgPTZ::kPresetEditor, IDCANCEL);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"preset 7 17 0"}));
    Sent().clear();
    panel->OnPresetPopupDone(CDlgPTZ::kCruiseSchedule, IDCANCEL);
    EXPECT_TRUE(Sent().empty());
    panel->OnPresetPopupDone(CDlgPTZ::kCruiseSchedule, IDOK);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"schedule 7"}));
}

}  // namespace
}  // namespace paneltest
