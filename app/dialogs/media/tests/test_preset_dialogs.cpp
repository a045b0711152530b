// The preset points, the cruise schedule and the digital output dialogs against a recording
// online-command kernel: what each lists, what it sends, and when it closes.
#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/core/DeviceKind.h"
#include "app/core/tests/RoadLocator.h"
#include "app/dialogs/media/DlgCtlDO.h"
#include "app/dialogs/media/DlgPresetSchedule.h"
#include "app/dialogs/media/DlgPresetSetting.h"
#include "app/dialogs/media/tests/PopupFakes.h"
#include "app/model/servers/tests/NullOnlineCmdKernel.h"
#include "app/skin/ui/Balloon.h"
#include "app/text/LangText.h"
#include "platform/clock.h"
#include "platform/ui/dialog.h"
#include "platform/winmsg.h"

namespace mediatest {
namespace {

// The dialogs under test belong to this camera; kCamera + 1 stands for another one, whose answers
// they must ignore.
constexpr uint32_t kCamera = 7;
// Preset kinds: 0x45100000 reserves numbers above 64, scans 90, 92, 93, 94, 98 and 99 and runs a
// function at 97; 0x44000012 reserves above 64 and runs a function at 81.
constexpr uint32_t kScanType = 0x45100000;
constexpr uint32_t kResetType = 0x44000012;

// Records what a dialog sends and answers nothing by itself. The test raises the camera's events
// through the helpers below, so an answer can come late, for another camera, or not at all.
struct Commands : NullOnlineCmdKernel {
    struct Preset {
        uint32_t camera;
        int code, number;
        std::wstring text;
        bool operator==(const Preset&) const = default;
    };
    std::vector<Preset> presets;
    std::vector<PresetScheduleInfo> schedules;
    std::vector<uint32_t> scheduleQueries, outputQueries;
    std::vector<std::pair<int, int>> outputs;
    bool PresetCommand(uint32_t camera, int code, const PresetInfo* preset) override {
        // A missing preset is recorded as -1 and "?", which keeps it apart from a real preset 0
        // with an empty name.
        presets.push_back({camera, code, preset ? preset->number : -1, preset ? preset->name : L"?"});
        return true;
    }
    bool QueryPresetSchedule(uint32_t camera) override {
        scheduleQueries.push_back(camera);
        return true;
    }
    bool SetPresetSchedule(uint32_t, const PresetScheduleInfo* schedule) override {
        // Stored by value, so the test can inspect it after the sender's schedule is gone. The
        // pointer must not be null.
        schedules.push_back(*schedule);
        return true;
    }
    bool QueryControlDO(uint32_t camera) override {
        outputQueries.push_back(camera);
        return true;
    }
    bool SetControlDO(uint32_t, int enable, int interval) override {
        outputs.emplace_back(enable, interval);
        return true;
    }
    // `count` is the number of positions the camera has, not the number of names: 99 positions may
    // come with a single named preset.
    void PresetList(uint32_t camera, int count, std::vector<PresetInfo> named) {
        PresetInfoList list;
        list.value = count;
        list.presets = std::move(named);
        // The list lives on this stack frame, so a sink must take what it needs before the call
        // returns.
        Notify(zelk::COperator<ICameraGetPresetInfoSink, &ICameraGetPresetInfoSink::OnCameraGetPresetInfo,
                               uint32_t, const PresetInfoList*>(camera, &list));
    }
    void Schedule(uint32_t camera, const PresetScheduleInfo& schedule) {
        Notify(zelk::COperator<ICameraQueryPresetScheduleSink,
                               &ICameraQueryPresetScheduleSink::OnCameraQueryPresetSchedule, uint32_t,
                               const PresetScheduleInfo*>(camera, &schedule));
    }
    void Confirm(uint32_t camera) {
        Notify(zelk::COperator<ICameraSetPresetScheduleSink,
                               &ICameraSetPresetScheduleSink::OnCameraSetPresetSchedule, uint32_t>(camera));
    }
    // The output is reported as on each time; only the camera and the interval vary.
    void OutputState(uint32_t camera, int interval) {
        Notify(zelk::COperator<ICameraQueryControlDOSink, &ICameraQueryControlDOSink::OnCameraQueryControlDO,
                               uint32_t, bool, int>(camera, true, interval));
    }
};

// A camera whose state was never set reads as 0, the map's default.
struct StateCameras : coretest::FakeCameraKernel {
    std::map<uint32_t, uint32_t> states;
    uint32_t GetCameraState(uint32_t camera) override { return states[camera]; }
    void ChangeState(uint32_t camera, uint32_t state) {
        // Stored before the event goes out, because the event carries only the camera number and a
        // listener has to ask for the new state.
        states[camera] = state;
        Notify(
            zelk::COperator<ICameraStateChangeSink, &ICameraStateChangeSink::OnCameraStateChange, uint32_t>(
                camera));
    }
};

// Hands the dialogs the two recording kernels above in place of those of the base locator.
struct PresetLocator : coretest::RoadLocator {
    Commands online;
    StateCameras stateCameras;
    IOnlineCmdKernelMan* GetOnlineCmdKernelMan() override { return &online; }
    ICameraKernelMan* GetCameraKernelMan() override { return &stateCameras; }
};

void Pump() {
    // Handling a message in one queue can put another into the other queue, so both are drained
    // several times rather than once.
    for (int i = 0; i < 5; ++i) {
        zplat::PumpPending();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

std::wstring Balloon() {
    CExBalloonTipW* balloon = GetBalloonMessage();
    // A hidden balloon gives an empty string, so an old text cannot pass for a new message.
    return balloon->m_hWnd != nullptr && balloon->IsWindowVisible() ? balloon->GetText() : std::wstring();
}

// Each test starts with camera 7 active and of the scanning type. The dialog runs modally through
// RunModal while the test body plays both the user and the camera.
class PresetDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        InstallInitializeMan(&locator);
        locator.stateCameras.cameras[kCamera].type = kScanType;
        locator.active.SetActive(0, kCamera, false);
    }
    void TearDown() override {
        // The balloon is shared between tests; one left visible would be read by the next.
        HideBalloonMessage();
        InstallInitializeMan(nullptr);
    }
    // Runs the dialog modally with the body inside its loop; the dialog's result.
    static INT_PTR RunModal(CDialog& dialog, const std::function<void()>& body) {
        // The body is queued from the hook and runs once the modal loop turns. Comparing with
        // `dialog` keeps a second dialog opened by the body from starting it again.
        zui::SetModalHook([&dialog, body](CDialog* shown) {
            if (shown == &dialog) {
                QTimer::singleShot(0, body);
            }
        });
        // Returns only when the dialog closes, so the body has to end it, directly or by an event
        // that makes it close.
        const INT_PTR result = dialog.DoModal();
        zui::SetModalHook({});
        EXPECT_NE(result, -1) << "no template";
        return result;
    }
    void ActivateOther() {
        // The change is stored first and announced by hand. A dialog for camera 7 closes itself on
        // it, so some tests use this to end their loop.
        locator.active.SetActive(1, kCamera + 1, false);
        locator.active.Notify(zelk::COperator<IActiveCameraSink, &IActiveCameraSink::OnActiveCamera>());
    }
    static std::vector<std::wstring> TreeTexts(const CDlgPresetSetting& dialog) {
        std::vector<std::wstring> texts;
        // The cap turns a sibling chain that never ends into a failed comparison instead of a
        // hang. The longest list expected here has 71 rows.
        for (HTREEITEM item = dialog.m_tree.GetRootItem(); item != nullptr && texts.size() < 1000;
             item = dialog.m_tree.GetNextSiblingItem(item)) {
            texts.push_back(dialog.m_tree.GetItemText(item));
        }
        return texts;
    }
    static bool Enabled(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled() != 0; }
    static void Select(CDlgPresetSetting& dialog, int number) {
        dialog.m_tree.SelectItem(dialog.FindItem(number));
        // Called directly, so the buttons match the new selection without waiting for a
        // notification from the tree.
        dialog.UpdateControls();
    }

    EnglishTexts texts;
    PresetLocator locator;
};

std::wstring Action(uint32_t type, int n) {
    std::wstring text;
    // Also checks that the type really has a text for this number, so an empty label cannot slip
    // into an expected value.
    EXPECT_TRUE(GetPresetActionText(type, n, text));
    return text;
}
std::wstring Scan(uint32_t type, int n) {
    std::wstring text;
    EXPECT_TRUE(GetPresetScanText(type, n, text));
    return text;
}

TEST_F(PresetDialogs, PresetTreeListsFunctionAndScanPresetsFirstAndSkipsReservedNumbers) {
    CDlgPresetSetting dialog(kCamera, nullptr);
    RunModal(dialog, [&] {
        // Until the camera lists its presets nothing can be changed.
        ASSERT_EQ(locator.online.presets.size(), 1u);
        // Opening the dialog sends one command with code 17, number 0 and no name.
        EXPECT_EQ(locator.online.presets[0], (Commands::Preset{kCamera, 17, 0, L""}));
        for (int id : {2633, 2700, 2635, IDOK}) {
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        }
        locator.online.PresetList(kCamera + 1, 5, {});  // another camera's answer
        EXPECT_TRUE(TreeTexts(dialog).empty());
        // The name given for 90 loses to the scan's own text, and 70 is dropped because this type
        // reserves numbers above 64.
        locator.online.PresetList(kCamera, 99, {{3, L"Gate"}, {90, L"ignored"}, {70, L"reserved"}});
        // Special presets come first, in number order. Of the scans only 90 is labelled, since the
        // camera reported it; 97 is a function and carries its text unreported. With the 64
        // ordinary numbers that makes 71 rows.
        std::vector<std::wstring> expected = {PresetItemText(90, Scan(kScanType, 90)),   L"92", L"93", L"94",
                                              PresetItemText(97, Action(kScanType, 97)), L"98", L"99"};
        for (int n = 1; n <= 64; ++n) {
            expected.push_back(n == 3 ? L"3-->Gate" : std::to_wstring(n));
        }
        EXPECT_EQ(TreeTexts(dialog), expected);
        EXPECT_TRUE(Enabled(dialog, IDOK));
        EXPECT_TRUE(Enabled(dialog, 2635));

        // Eighty positions on a type reserving those above 64: 65 to 80 are not offered.
        locator.stateCameras.cameras[kCamera].type = kResetType;
        // This type's function preset is 81, beyond the 80 positions, so it adds no row and
        // exactly 64 remain.
        locator.online.PresetList(kCamera, 80, {});
        EXPECT_EQ(TreeTexts(dialog).size(), 64u);
        // An answer with no positions empties the tree instead of leaving the old rows.
        locator.online.PresetList(kCamera, 0, {});
        EXPECT_TRUE(TreeTexts(dialog).empty());
        dialog.EndDialog(IDOK);
    });
}

TEST_F(PresetDialogs, SettingAndDeletingSendAtOnceAndRelabelTheItem) {
    CDlgPresetSetting dialog(kCamera, nullptr);
    RunModal(dialog, [&] {
        locator.online.PresetList(kCamera, 99, {{3, L"Gate"}});
        // Drops the command sent on opening, so the list compared at the end holds the edits
        // alone.
        locator.online.presets.clear();
        Select(dialog, 5);
        // The caption tells whether the preset is stored: an unset one offers to add, and after
        // OnSet the same button offers to modify.
        EXPECT_EQ(dialog.GetDlgItem(2633)->GetWindowText(), GetLangText(L"IDS_ADD"));
        EXPECT_EQ(dialog.GetDlgItem(2836)->GetWindowText(), L"");
        EXPECT_FALSE(Enabled(dialog, 2700));
        dialog.GetDlgItem(2836)->SetWindowText(L"Door");
        dialog.OnSet();
        // The label changes although the kernel has sent no answer, so the dialog relabels on its
        // own after sending.
        EXPECT_EQ(dialog.m_tree.GetItemText(dialog.FindItem(5)), L"5-->Door");
        EXPECT_EQ(dialog.GetDlgItem(2633)->GetWindowText(), GetLangText(L"IDS_MODIFY"));
        EXPECT_TRUE(Enabled(dialog, 2700));
        dialog.OnDelete();
        EXPECT_EQ(dialog.m_tree.GetItemText(dialog.FindItem(5)), L"5");
        // A scan preset keeps its scan's name and sends "1"; its name cannot be edited.
        Select(dialog, 90);
        EXPECT_FALSE(Enabled(dialog, 2836));
        EXPECT_TRUE(Enabled(dialog, 2633));
        EXPECT_EQ(dialog.GetDlgItem(2836)->GetWindowText(), Scan(kScanType, 90));
        dialog.OnSet();
        EXPECT_EQ(dialog.m_tree.GetItemText(dialog.FindItem(90)), PresetItemText(90, Scan(kScanType, 90)));
        // With its name fixed, a stored scan preset has nothing left to modify; it can only be
        // deleted.
        EXPECT_FALSE(Enabled(dialog, 2633));
        EXPECT_TRUE(Enabled(dialog, 2700));
        // A stored ordinary preset shows its name.
        Select(dialog, 3);
        EXPECT_EQ(dialog.GetDlgItem(2836)->GetWindowText(), L"Gate");
        // Code 20 stores and 21 deletes. Three changes make three commands, and selecting an item
        // sends none. Preset 90 goes out as "1" although its row shows the scan's name.
        const std::vector<Commands::Preset> sent = {
            {kCamera, 20, 5, L"Door"}, {kCamera, 21, 5, L""}, {kCamera, 20, 90, L"1"}};
        EXPECT_EQ(locator.online.presets, sent);
        dialog.EndDialog(IDOK);
    });
}

TEST_F(PresetDialogs, FunctionPresetsCannotBeChangedAndSurviveClear) {
    CDlgPresetSetting dialog(kCamera, nullptr);
    RunModal(dialog, [&] {
        // 98 is a scan reported as stored, so clearing has one ordinary and one scan preset to
        // remove.
        locator.online.PresetList(kCamera, 99, {{3, L"Gate"}, {98, L"x"}});
        locator.online.presets.clear();
        Select(dialog, 97);
        EXPECT_FALSE(Enabled(dialog, 2633));
        EXPECT_FALSE(Enabled(dialog, 2700));
        // A function preset counts as stored, hence the modify caption on a disabled button.
        EXPECT_EQ(dialog.GetDlgItem(2633)->GetWindowText(), GetLangText(L"IDS_MODIFY"));
        // Calling the handlers directly bypasses the disabled buttons, so this shows that the
        // handlers themselves refuse.
        dialog.OnSet();
        dialog.OnDelete();
        EXPECT_TRUE(locator.online.presets.empty());
        dialog.OnClear();
        // Clearing sends one delete for each stored preset, in number order: 3 before 98, although
        // the tree lists 98 first. The function preset 97 gets none.
        const std::vector<Commands::Preset> sent = {{kCamera, 21, 3, L""}, {kCamera, 21, 98, L""}};
        EXPECT_EQ(locator.online.presets, sent);
        EXPECT_EQ(dialog.m_tree.GetItemText(dialog.FindItem(97)), PresetItemText(97, Action(kScanType, 97)));
        EXPECT_EQ(dialog.m_tree.GetItemText(dialog.FindItem(3)), L"3");
        // Only the function preset is left: nothing to clear.
        EXPECT_FALSE(Enabled(dialog, 2635));
        dialog.EndDialog(IDOK);
    });
}

TEST_F(PresetDialogs, PresetDialogFollowsTheCameraStateAndClosesForAnotherActiveCamera) {
    CDlgPresetSetting dialog(kCamera, nullptr);
    const INT_PTR result = RunModal(dialog, [&] {
        locator.online.PresetList(kCamera, 10, {});
        locator.online.presets.clear();
        // Leaving state 1 disables OK and sends nothing. Coming back to it asks for the presets
        // again, as the second code 17 shows.
        locator.stateCameras.ChangeState(kCamera, 2);
        EXPECT_FALSE(Enabled(dialog, IDOK));
        EXPECT_TRUE(locator.online.presets.empty());
        locator.stateCameras.ChangeState(kCamera, 1);
        ASSERT_EQ(locator.online.presets.size(), 1u);
        EXPECT_EQ(locator.online.presets[0].code, 17);
        // Nothing here calls EndDialog; the dialog closes itself, and the result is that of a
        // cancel.
        ActivateOther();
    });
    EXPECT_EQ(result, IDCANCEL);
}

// Sets the two time edits and adds the range for point 1.
void AddRange(CDlgPresetSchedule& dialog, int fromHour, int fromMinute, int toHour, int toMinute) {
    SYSTEMTIME from{};
    // Month and day are set because a zeroed SYSTEMTIME is not a valid date. Both times share one
    // date, so only hour and minute differ.
    from.wYear = 2000, from.wMonth = 1, from.wDay = 1;
    SYSTEMTIME to = from;
    from.wHour = WORD(fromHour), from.wMinute = WORD(fromMinute);
    to.wHour = WORD(toHour), to.wMinute = WORD(toMinute);
    dialog.m_startTime.SetTime(from);
    dialog.m_endTime.SetTime(to);
    dialog.OnAddRange();
}

void SelectPoint(CDlgPresetSchedule& dialog, int point) {
    // Index -1 addresses all rows: the old selection is cleared first, leaving just the new point
    // selected.
    dialog.m_pointList.SetItemState(-1, 0, LVIS_SELECTED);
    dialog.m_pointList.SetItemState(point, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Called by hand so that the preset list shows this point without relying on the list's
    // notification.
    dialog.ShowPointPresets(point);
}

std::vector<std::wstring> Column(const CListCtrl& list, int column) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        texts.push_back(list.GetItemText(i, column));
    }
    return texts;
}

TEST_F(PresetDialogs, ScheduleRangesAreOrderedAndTouchingOnesRefused) {
    CDlgPresetSchedule dialog(kCamera, nullptr);
    RunModal(dialog, [&] {
        // The default point is listed, but ranges run points 1 to 9 only.
        EXPECT_EQ(Column(dialog.m_pointList, 0).size(), 10u);
        EXPECT_EQ(dialog.m_pointList.GetItemText(0, 0), GetLangText(L"IDS_DEFAULTPOINT"));
        // One fewer than the list above, which also holds the default point.
        EXPECT_EQ(dialog.m_pointCombo.GetCount(), 9);
        // The ends are given the wrong way round, 18:00 to 08:00, and the dialog swaps them
        // instead of refusing.
        AddRange(dialog, 18, 0, 8, 0);
        EXPECT_EQ(Column(dialog.m_rangeList, 0), std::vector<std::wstring>{L"08:00 -- 18:00"});
        dialog.OnDeleteRange();
        EXPECT_TRUE(dialog.Ranges().empty());
        AddRange(dialog, 8, 0, 12, 0);
        // Refused because it starts at 12:00, the very minute the first range ends. One minute
        // later, 12:01, is accepted below.
        AddRange(dialog, 12, 0, 13, 0);
        EXPECT_EQ(Balloon(), GetLangText(L"IDS_ERROR_TIMEINVALID"));
        EXPECT_EQ(dialog.Ranges().size(), 1u);
        AddRange(dialog, 12, 1, 13, 0);
        // Added last but listed first: ranges are kept in order of their start.
        AddRange(dialog, 6, 0, 7, 0);
        const std::vector<std::wstring> ranges = {L"06:00 -- 07:00", L"08:00 -- 12:00", L"12:01 -- 13:00"};
        EXPECT_EQ(Column(dialog.m_rangeList, 0), ranges);
        EXPECT_EQ(Column(dialog.m_rangeList, 1), (std::vector<std::wstring>{L"1", L"1", L"1"}));
        ASSERT_EQ(dialog.Ranges().size(), 3u);
        // A time is packed as hour * 256 + minute, so 12:01 is 3073. Plain number order is
        // therefore time order.
        EXPECT_EQ(dialog.Ranges()[2].start, 12 * 256 + 1);
        dialog.OnCancel();
    });
}

TEST_F(PresetDialogs, ScheduleLoadsFromTheCameraAndSendsOnlyFilledPoints) {
    CDlgPresetSchedule dialog(kCamera, nullptr);
    // Set before the dialog opens. With this type no number is left out of the 255 offered below,
    // unlike the scanning type of the other tests.
    locator.stateCameras.cameras[kCamera].type = 0;
    const INT_PTR result = RunModal(dialog, [&] {
        EXPECT_FALSE(Enabled(dialog, IDOK));
        ASSERT_EQ(locator.online.presets.size(), 1u);
        EXPECT_EQ(locator.online.presets[0].code, 17);
        // Preset numbers travel as one byte: 300 positions offer 1 to 255.
        locator.online.PresetList(kCamera, 300, {{2, L"Hall"}});
        EXPECT_EQ(dialog.m_presetCombo.GetCount(), 255);
        std::wstring text;
        // Rows count from 0 and presets from 1, so row 1 is preset 2.
        dialog.m_presetCombo.GetItemText(1, text);
        EXPECT_EQ(text, L"2-->Hall");
        EXPECT_EQ(locator.online.scheduleQueries, std::vector<uint32_t>{kCamera});
        PresetScheduleInfo received;
        received.value = 1;
        // The entries arrive unsorted, and point 12 lies outside the listed points 0 to 9.
        received.entries = {{0, {1, 2}}, {12, {5}}, {3, {4}}};
        // Point 3 runs from 08:00 to 09:00, in the same hour * 256 + minute form.
        received.items = {{3, 8 * 256, 9 * 256}};
        locator.online.Schedule(kCamera, received);
        EXPECT_TRUE(Enabled(dialog, IDOK));
        EXPECT_EQ(dialog.m_enable.m_nCheck, 1u);
        // The default point's presets appear as soon as the schedule arrives, with no click.
        // Preset 1 has no name and shows its number alone.
        EXPECT_EQ(Column(dialog.m_presetList, 0), (std::vector<std::wstring>{L"1", L"2-->Hall"}));
        EXPECT_EQ(Column(dialog.m_rangeList, 1), std::vector<std::wstring>{L"3"});
        // Point 5 gets preset 2 twice; point 0 is emptied; the box is unticked.
        SelectPoint(dialog, 5);
        // Row 1 is preset 2. Adding it twice keeps both, since a point may hold the same preset
        // more than once.
        dialog.m_presetCombo.SetCurSel(1);
        dialog.OnAddPreset();
        dialog.OnAddPreset();
        SelectPoint(dialog, 0);
        dialog.OnDeletePreset();
        dialog.OnDeletePreset();
        EXPECT_EQ(dialog.m_presetList.GetItemCount(), 0);
        dialog.m_enable.SetCheck(0);
        // OnOK only sends the schedule; the dialog stays open until the camera confirms it.
        dialog.OnOK();
        ASSERT_EQ(locator.online.schedules.size(), 1u);
        const PresetScheduleInfo& sent = locator.online.schedules[0];
        EXPECT_EQ(sent.value, 0u);
        // Sent in point order: 3 as received and 5 as edited. Point 0 is left out because it was
        // emptied, and the received point 12 is not sent back.
        const std::vector<PresetScheduleEntry> points = {{3, {4}}, {5, {2, 2}}};
        EXPECT_EQ(sent.entries, points);
        EXPECT_EQ(sent.items, received.items);
        // Another camera's confirmation does not end the dialog; its own does.
        locator.online.Confirm(kCamera + 1);
        // Proves that the confirmation is matched by camera; without that check, camera 8's answer
        // would have closed this dialog.
        EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
        locator.online.Confirm(kCamera);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(PresetDialogs, APointStopsGrowingAt255Presets) {
    CDlgPresetSchedule dialog(kCamera, nullptr);
    RunModal(dialog, [&] {
        locator.online.PresetList(kCamera, 10, {});
        // An empty schedule still counts as the camera's answer, and every point starts without
        // presets.
        locator.online.Schedule(kCamera, {});
        dialog.m_presetCombo.SetCurSel(0);
        // Five more than the limit: the last five calls change nothing and raise no error.
        for (int i = 0; i < 260; ++i) {
            dialog.OnAddPreset();
        }
        // The presets went to point 0, selected from the start. The stored points and the visible
        // list are both checked, because a limit on one alone would let them drift apart.
        EXPECT_EQ(dialog.Points()[0].presets.size(), 255u);
        EXPECT_EQ(dialog.m_presetList.GetItemCount(), 255);
        ActivateOther();
    });
}

// Uses the same fixture unchanged; the separate name only groups the output tests in a suite of
// their own.
class OutputDialog : public PresetDialogs {};

TEST_F(OutputDialog, GivesUpAfterFourUnansweredQueries) {
    // Timers follow this clock, so eight seconds of waiting pass at once and only when the test
    // advances it.
    zplat::VirtualClock clock(1000);
    CDlgCtlDO dialog(kCamera, 400, 300, &locator.online, nullptr);
    const INT_PTR result = RunModal(dialog, [&] {
        // Centred on the point given.
        CRect window;
        dialog.GetWindowRect(&window);
        // One pixel of slack, because a window with an odd width or height has no exact middle
        // pixel.
        EXPECT_LE(std::abs(window.CenterPoint().x - 400), 1);
        EXPECT_LE(std::abs(window.CenterPoint().y - 300), 1);
        EXPECT_FALSE(Enabled(dialog, IDOK));
        // The interval shown before the camera has answered.
        EXPECT_EQ(dialog.m_seconds.GetWindowText(), L"60");
        // One query goes out on opening and one after each two-second step, so three steps make
        // four.
        for (int tick = 0; tick < 3; ++tick) {
            clock.Advance(2000);
            Pump();
        }
        EXPECT_EQ(locator.online.outputQueries.size(), 4u);
        // An answer for camera 8 neither enables OK nor stops the count towards giving up.
        locator.online.OutputState(kCamera + 1, 30);  // another camera's answer
        EXPECT_FALSE(Enabled(dialog, IDOK));
        // The fourth period ends without an answer: the dialog cancels itself instead of sending a
        // fifth query.
        clock.Advance(2000);
        Pump();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(locator.online.outputQueries, std::vector<uint32_t>(4, kCamera));
    // Giving up must leave the camera's output untouched.
    EXPECT_TRUE(locator.online.outputs.empty());
}

TEST_F(OutputDialog, AnAnswerEnablesOKWhichSendsTheSliderInterval) {
    zplat::VirtualClock clock(1000);
    CDlgCtlDO dialog(kCamera, 400, 300, &locator.online, nullptr);
    const INT_PTR result = RunModal(dialog, [&] {
        locator.online.OutputState(kCamera, 30);
        EXPECT_TRUE(Enabled(dialog, IDOK));
        EXPECT_TRUE(dialog.m_slider.IsWindowEnabled());
        // The answer reported 30, but the slider stays at its own 60: the answer enables the
        // controls without setting the interval.
        EXPECT_EQ(dialog.m_slider.GetPos(), 60);
        // The slider keeps to 10 to 180 and the edit follows it.
        dialog.m_slider.SetPos(5);
        // A position outside the range is moved to the nearest limit, 5 to 10 and 500 to 180, not
        // ignored.
        EXPECT_EQ(dialog.m_slider.GetPos(), 10);
        dialog.m_slider.SetPos(500);
        EXPECT_EQ(dialog.m_slider.GetPos(), 180);
        // The edit follows this message, sent here by hand with the position as its last argument.
        dialog.SendMessage(UM_SLIDER_POSCHANGING, 2916, 180);
        EXPECT_EQ(dialog.m_seconds.GetWindowText(), L"180");
        dialog.m_slider.SetPos(60);
        // The timer stopped with the answer.
        clock.Advance(10000);
        // Ten seconds cover five query periods. A timer still running would have sent more queries
        // and then closed the dialog before OK.
        Pump();
        EXPECT_EQ(locator.online.outputQueries.size(), 1u);
        dialog.OnOK();
    });
    EXPECT_EQ(result, IDOK);
    // The 60 is the slider's position, not the 30 the camera reported, and the output is switched
    // on with it.
    EXPECT_EQ(locator.online.outputs, (std::vector<std::pair<int, int>>{{1, 60}}));
}

}  // namespace
}  // namespace mediatest
