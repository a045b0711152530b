/*
 * Turns button messages into pan, tilt, lens, preset and cruise commands for the active camera,
 * and turns the camera's answers back into enabled or disabled controls. Requests go out through
 * the online command manager and their answers arrive later through the sinks, which drop those
 * for a camera that is no longer active. Two layers decide what can be pressed: m_permissions
 * records what the answers allow, and UpdateControls narrows that by state, type, capabilities and
 * rights. A held button lives in m_heldCommand and the two speed values, which the press sets, the
 * ramp timer raises and StopHolding clears.
 */
#include "app/dialogs/media/DlgPTZ.h"

#include <algorithm>
#include "app/skin/ui/ControlSetting.h"
#include <initializer_list>
#include <memory>
#include <string>

#include "app/core/CameraRights.h"
#include "app/core/DeviceKind.h"
#include "app/core/InitializeMan.h"
#include "app/core/TelvaneApp.h"
#include "app/dialogs/media/DlgPresetSchedule.h"
#include "app/dialogs/media/DlgPresetSetting.h"
#include "app/dialogs/media/PaneCommands.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoPTZKitMan.h"
#include "app/model/live/PTZCaps.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangText.h"

namespace {

// The stop command goes through PTZControl like the movements, while 16 to 19 go through
// PresetCommand.
constexpr int kPTZStop = 11;
constexpr int kGoToPreset = 16;
constexpr int kQueryPresets = 17;
constexpr int kStartCruise = 18;
constexpr int kStopCruise = 19;
constexpr uint32_t kOnline = 1;
constexpr uint32_t kSpeedMin = 1;
constexpr uint32_t kSpeedMax = 100;
constexpr int kPTZLabelIds[] = {2606, 2612, 2617};

// The held buttons and the PTZ command each sends, in the order of the panel's button array.
struct HeldButton {
    int id;
    int command;
};
// The commands run from 1 to 15 without 11, which is kPTZStop.
constexpr HeldButton kHeldButtons[] = {
    {CDlgPTZ::kUpLeft, 1},    {CDlgPTZ::kUp, 2},         {CDlgPTZ::kUpRight, 3},    {CDlgPTZ::kLeft, 4},
    {CDlgPTZ::kRight, 5},     {CDlgPTZ::kDownLeft, 6},   {CDlgPTZ::kDown, 7},       {CDlgPTZ::kDownRight, 8},
    {CDlgPTZ::kZoomIn, 9},    {CDlgPTZ::kZoomOut, 10},   {CDlgPTZ::kFocusNear, 12}, {CDlgPTZ::kFocusFar, 13},
    {CDlgPTZ::kIrisOpen, 14}, {CDlgPTZ::kIrisClose, 15},
};
// These follow the 14 held buttons in m_buttons and take elements 14 and 15, which fills the array
// of 16. A button added to either table needs a larger array.
constexpr int kPopupButtons[] = {CDlgPTZ::kPresetEditor, CDlgPTZ::kCruiseSchedule};

// Returns 0 for an id that is not in the table; OnButtonDown reads a final command of 0 as nothing
// to hold.
int CommandOfButton(int id) {
    for (const HeldButton& button : kHeldButtons) {
        if (button.id == id)
            return button.command;
    }
    return 0;
}

bool IsOneOf(uint32_t type, std::initializer_list<uint32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Types that pan and tilt but have neither lens controls nor a cruise.
bool IsPanTiltOnly(uint32_t type) {
    // UpdateControls takes iris, focus and cruise away from these types whatever their capability
    // flags say.
    return IsOneOf(type, {168, 176, 178});
}

// Types whose presets take no cruise.
bool IsNoCruise(uint32_t type) {
    return IsOneOf(type,
                   {0, 0x40000016, 0x40000017, 0x40000018, 0x40000019, 0x80000016, 0x80000017, 0x80000018});
}

}  // namespace

// The managers are fetched in the initializer list because the registrations below need them.
// Events can arrive from here on, before the window exists, which is why handlers that touch
// controls depend on a check of m_hWnd.
CDlgPTZ::CDlgPTZ(CWnd* parent)
    : CDialogChild(kTemplate, parent),
      m_cameraKernelMan(GetCameraKernelMan()),
      m_cameraExInfoMan(GetCameraExInfoMan()),
      m_onlineCmdKernelMan(GetOnlineCmdKernelMan()),
      m_serverKernelMan(GetServerKernelMan()),
      m_activeCameraMan(GetActiveCameraMan()) {
    zelk::RegisterSink<IActiveCameraSink>(m_activeCameraMan, this);
    zelk::RegisterSink<ICameraStateChangeSink>(m_cameraKernelMan, this);
    zelk::RegisterSink<ICameraGetTypeSink>(m_cameraKernelMan, this);
    zelk::RegisterSink<ICameraReMSTypeSink>(m_cameraKernelMan, this);
    zelk::RegisterSink<ICameraGetPresetInfoSink>(m_onlineCmdKernelMan, this);
    zelk::RegisterSink<ICameraQueryAutoScanSink>(m_onlineCmdKernelMan, this);
    zelk::RegisterSink<ICameraQueryPresetScheduleSink>(m_onlineCmdKernelMan, this);
    zelk::RegisterSink<ICameraPCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::RegisterSink<ICameraTCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::RegisterSink<ICameraZCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::RegisterSink<ICameraIrisCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::RegisterSink<ICameraFocusCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::RegisterSink<ICameraPresetCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::RegisterSink<ICameraPTZExInfoSink>(m_cameraExInfoMan, this);
    zelk::RegisterSink<IServerPriviligeSink>(m_serverKernelMan, this);
}

// Mirrors the constructor one for one. A sink added there must be removed here too, or its manager
// could be left with a pointer to a destroyed panel.
CDlgPTZ::~CDlgPTZ() {
    zelk::UnregisterSink<IActiveCameraSink>(m_activeCameraMan, this);
    zelk::UnregisterSink<ICameraStateChangeSink>(m_cameraKernelMan, this);
    zelk::UnregisterSink<ICameraGetTypeSink>(m_cameraKernelMan, this);
    zelk::UnregisterSink<ICameraReMSTypeSink>(m_cameraKernelMan, this);
    zelk::UnregisterSink<ICameraGetPresetInfoSink>(m_onlineCmdKernelMan, this);
    zelk::UnregisterSink<ICameraQueryAutoScanSink>(m_onlineCmdKernelMan, this);
    zelk::UnregisterSink<ICameraQueryPresetScheduleSink>(m_onlineCmdKernelMan, this);
    zelk::UnregisterSink<ICameraPCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::UnregisterSink<ICameraTCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::UnregisterSink<ICameraZCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::UnregisterSink<ICameraIrisCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::UnregisterSink<ICameraFocusCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::UnregisterSink<ICameraPresetCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::UnregisterSink<ICameraPTZExInfoSink>(m_cameraExInfoMan, this);
    zelk::UnregisterSink<IServerPriviligeSink>(m_serverKernelMan, this);
}

void CDlgPTZ::DoDataExchange(CDataExchange* dx) {
    // The index runs on through both loops, so the held buttons fill elements 0 to 13 and the
    // popup buttons 14 and 15.
    int index = 0;
    for (const HeldButton& button : kHeldButtons)
        DDX_Control(dx, button.id, m_buttons[index++]);
    for (int id : kPopupButtons)
        DDX_Control(dx, id, m_buttons[index++]);
    DDX_Control(dx, kCruiseStart, m_cruiseStart);
    DDX_Control(dx, kCruiseStop, m_cruiseStop);
    DDX_ControlRow(dx, kPTZLabelIds, m_labels);
    DDX_Control(dx, kPanSpeed, m_panEdit);
    DDX_Control(dx, kTiltSpeed, m_tiltEdit);
    DDX_Control(dx, kPresetList, m_presets);
}

BOOL CDlgPTZ::OnInitDialog() {
    CDialogChild::OnInitDialog();
    for (CZkButtonBar& button : m_buttons)
        SkinButton(&button, 4, 1);
    for (CZkButtonST* button : {&m_cruiseStart, &m_cruiseStop}) {
        SkinButton(button, 4, 1);
        button->SetTextColor(RGB(255, 255, 255), 0);
    }
    for (CZkStaticText& label : m_labels) {
        SkinStatic(&label);
        LoadControlFont(&label, zelk::role::Small_Text);
    }
    for (CZkEditBase* edit : {&m_panEdit, &m_tiltEdit}) {
        SkinEdit(edit, RGB(0, 0, 0));
        // Three digits are enough for the maximum of 100 but still admit 101 to 999, so the range
        // is checked again in OnSpeedKillFocus.
        edit->SetLimitText(3);
        edit->SetReadOnly(FALSE);
    }
    SkinComboBox(&m_presets, 4, 1, RGB(0, 0, 0));
    // UpdateControls visits just the ids found in this map, so it has to be filled before the
    // first call. An id left out here would never be enabled or disabled.
    for (const HeldButton& button : kHeldButtons)
        m_permissions[button.id] = true;
    m_permissions[kPresetList] = true;
    m_permissions[kCruiseStart] = true;
    m_permissions[kCruiseStop] = true;
    // Both popup buttons start off and wait for the camera: the preset list turns on the editor,
    // the schedule answer turns on the schedule.
    m_permissions[kPresetEditor] = false;
    m_permissions[kCruiseSchedule] = false;
    UpdateControls();
    if (ITelvaneMan* telvane = GetTelvaneMan()) {
        SetDlgItemInt(kPanSpeed, telvane->GetPanSpeed(), FALSE);
        SetDlgItemInt(kTiltSpeed, telvane->GetTiltSpeed(), FALSE);
    }
    // A camera may already be active when the page is created, and no change event would follow
    // for it, so the handler is run by hand.
    OnActiveCamera();
    return TRUE;
}

// The base handler is not called, so cancelling does not end the page here but passes the request
// to the main window.
void CDlgPTZ::OnCancel() {
    SendCloseToMainWindow();
}

void CDlgPTZ::OnShowWindow(BOOL show, UINT status) {
    CDialogChild::OnShowWindow(show, status);
    if (!show)
        HideBalloonTip();
}

// Play mode 1 counts as live; without a play mode manager the answer is false, which leaves the
// page inactive.
bool CDlgPTZ::IsLive() {
    IPlayModeMan* playMode = GetPlayModeMan();
    return playMode != nullptr && playMode->GetPlayMode() == 1;
}

// The order matters: the null check and HasCamera come before the rights test, so that test sees
// just known cameras.
bool CDlgPTZ::CanControl(uint32_t camera) {
    return IsLive() && m_cameraKernelMan != nullptr && m_cameraKernelMan->HasCamera(camera) &&
           IsPTZSteerable(camera, m_cameraKernelMan, m_serverKernelMan, m_cameraExInfoMan);
}

// Clears the hold without sending a stop to the camera; callers that want the movement to end send
// kPTZStop themselves. The window check is needed because ResetForCamera can get here before the
// window is created.
void CDlgPTZ::StopHolding() {
    // The ramp runs while a button is held; a press starts it again.
    if (m_hWnd != nullptr)
        KillTimer(kRampTimer);
    m_heldCommand = 0;
    m_panValue = 10;
    m_tiltValue = 10;
}

// Both cruise buttons are on until OnCameraQueryAutoScan tells which one applies, while the popup
// buttons are off until their answers come. The old presets go at once, so a number from the
// previous camera cannot be chosen for the new one.
void CDlgPTZ::ResetPermissions() {
    m_presets.ShowDropDown(FALSE);
    m_presets.ResetContent();
    m_permissions[kCruiseStart] = true;
    m_permissions[kCruiseStop] = true;
    m_permissions[kPresetEditor] = false;
    m_permissions[kCruiseSchedule] = false;
    UpdateControls();
}

// Nothing is returned here: the answers come to OnCameraGetPresetInfo and OnCameraQueryAutoScan.
// The queries go out even without steering rights, but the stop needs them. The schedule is not
// asked for yet, since OnCameraGetPresetInfo does that once the presets are in.
void CDlgPTZ::QueryCamera(uint32_t camera) {
    PresetInfo query;
    m_onlineCmdKernelMan->PresetCommand(camera, kQueryPresets, &query);
    if (CanControl(camera))
        m_onlineCmdKernelMan->PTZControl(camera, kPTZStop, 0, 0);
    m_onlineCmdKernelMan->QueryAutoScan(camera);
}

void CDlgPTZ::ResetForCamera() {
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    if (IsLive() && m_hWnd != nullptr) {
        ResetPermissions();
        if (camera != 0)
            QueryCamera(camera);
    }
    // Outside the condition on purpose of order: a hold ends on a camera change even when the page
    // is not live or has no window.
    StopHolding();
}

void CDlgPTZ::UpdateControls() {
    if (!IsLive() || m_hWnd == nullptr)
        return;
    // The narrowing below works on a copy, so an offline spell or a lost right does not erase what
    // the answers have granted, and the next call can bring it back. With no active camera the
    // copy is applied as it stands.
    std::map<int, bool> states = m_permissions;
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    if (camera != 0 && m_cameraKernelMan->GetCameraState(camera) != kOnline) {
        for (auto& [id, state] : states)
            state = false;
    } else if (camera != 0) {
        const bool ok = CanControl(camera);
        const uint32_t type = m_cameraKernelMan->GetCameraType(camera);
        // Pan-tilt-only types are domes, and domes are what IsPTZCameraType adds to the full types.
        const bool fullOrDome = IsPTZCameraType(type);
        const bool panTiltOnly = IsPanTiltOnly(type);
        ICameraExInfoMan* ex = m_cameraExInfoMan;
        // For types that IsPTZCameraType accepts the type alone is enough; others need the
        // capability flag reported for the camera. Steering rights are required in both cases.
        const bool pan = ok && (fullOrDome || ex->GetPCapaInfo(camera));
        const bool tilt = ok && (fullOrDome || ex->GetTCapaInfo(camera));
        // Zoom has its own type test, so a type that passes as fullOrDome does not get zoom from
        // that alone.
        const bool zoom = ok && (IsZoomCameraType(type) || ex->GetZCapaInfo(camera));
        const bool iris = ok && !panTiltOnly && (fullOrDome || ex->GetIrisCapaInfo(camera));
        const bool focus = ok && !panTiltOnly && (fullOrDome || ex->GetFocusCapaInfo(camera));
        const bool presets = ok && (fullOrDome || ex->GetPresetCapaInfo(camera));
        // Cruise builds on presets and then drops the listed types. Type 168, for example, is
        // pan-tilt-only, so cruise, iris and focus are false even if the camera reports all of
        // them.
        const bool cruise = presets && !IsNoCruise(type) && !panTiltOnly;
        const std::map<int, bool> available = {
            {kLeft, pan},
            {kRight, pan},
            {kUp, tilt},
            {kDown, tilt},
            {kUpLeft, pan && tilt},
            {kUpRight, pan && tilt},
            {kDownLeft, pan && tilt},
            {kDownRight, pan && tilt},
            {kZoomIn, zoom},
            {kZoomOut, zoom},
            {kIrisOpen, iris},
            {kIrisClose, iris},
            {kFocusNear, focus},
            {kFocusFar, focus},
            {kPresetList, presets},
            {kPresetEditor, presets},
            {kCruiseStart, cruise},
            {kCruiseStop, cruise},
            {kCruiseSchedule, cruise},
        };
        // A control needs both layers. While a cruise runs, the permission is false for start and
        // true for stop, so a camera with cruise gets just the stop button. An id missing from the
        // table above is disabled, so a new control must be added there as well.
        for (auto& [id, state] : states) {
            const auto it = available.find(id);
            state = state && it != available.end() && it->second;
        }
    }
    for (const auto& [id, state] : states) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(state ? TRUE : FALSE);
    }
}

void CDlgPTZ::OnActiveCamera() {
    ResetForCamera();
}

// Old answers are void after a change in either direction, so they are cleared first. Offline,
// UpdateControls then disables the controls; online, the presets and the cruise state are asked
// for again.
void CDlgPTZ::OnCameraStateChange(uint32_t camera) {
    if (!IsLive() || m_hWnd == nullptr || m_activeCameraMan == nullptr ||
        camera != m_activeCameraMan->GetActiveCamera())
        return;
    ResetPermissions();
    if (m_cameraKernelMan->GetCameraState(camera) == kOnline)
        QueryCamera(camera);
}

void CDlgPTZ::OnCameraGetType(uint32_t camera) {
    OnCameraReMSType(camera);
}
void CDlgPTZ::OnCameraPCapaInfo(uint32_t camera) {
    OnCameraReMSType(camera);
}
void CDlgPTZ::OnCameraTCapaInfo(uint32_t camera) {
    OnCameraReMSType(camera);
}
void CDlgPTZ::OnCameraZCapaInfo(uint32_t camera) {
    OnCameraReMSType(camera);
}
void CDlgPTZ::OnCameraIrisCapaInfo(uint32_t camera) {
    OnCameraReMSType(camera);
}
void CDlgPTZ::OnCameraFocusCapaInfo(uint32_t camera) {
    OnCameraReMSType(camera);
}
void CDlgPTZ::OnCameraPresetCapaInfo(uint32_t camera) {
    OnCameraReMSType(camera);
}
void CDlgPTZ::OnCameraPTZExInfo(uint32_t camera) {
    OnCameraReMSType(camera);
}

// The type and capability events end here. They carry no value besides the camera id, so the whole
// set of controls is worked out again from the managers.
void CDlgPTZ::OnCameraReMSType(uint32_t camera) {
    if (IsLive() && m_activeCameraMan != nullptr && camera == m_activeCameraMan->GetActiveCamera())
        UpdateControls();
}

// The event names a server, not a camera, so it counts if that server is the top one above the
// active camera.
void CDlgPTZ::OnServerPrivilige(uint32_t server) {
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    if (IsLive() && camera != 0 && m_cameraKernelMan->GetTopServerFromCamera(camera) == server)
        UpdateControls();
}

void CDlgPTZ::OnCameraGetPresetInfo(uint32_t camera, const PresetInfoList* list) {
    if (!IsLive() || list == nullptr || m_activeCameraMan == nullptr ||
        camera != m_activeCameraMan->GetActiveCamera() || m_hWnd == nullptr)
        return;
    m_presets.ShowDropDown(FALSE);
    m_presets.ResetContent();
    // Indexed by number for the two passes below. When a number occurs twice, emplace keeps the
    // first name.
    std::map<int, std::wstring> set;
    for (const PresetInfo& preset : list->presets)
        set.emplace(preset.number, preset.name);
    const uint32_t type = m_cameraKernelMan->GetCameraType(camera);
    const auto add = [this](int number, const std::wstring& label) {
        const int index = m_presets.AddString(PresetItemText(number, label));
        // The number travels as item data, so OnPresetChosen need not read it back from the text.
        // The index comes from AddString because a sorted list may place the item elsewhere than
        // at the end.
        m_presets.SetItemData(index, static_cast<DWORD_PTR>(number));
    };
    std::wstring label;
    // First pass: the numbers with a special meaning for this type go to the top. An action is
    // listed whether or not the camera has reported it, a scan just when its number was reported.
    for (int number = 1; number <= list->value; ++number) {
        if (GetPresetActionText(type, number, label) ||
            (set.count(number) != 0 && GetPresetScanText(type, number, label)))
            add(number, label);
    }
    // Second pass: the ordinary presets, skipping the numbers that are actions, scans or out of
    // range for the type. With a list value of 5 and reported presets 2 and 7, number 7 is not
    // reached and 2 is added if it passes these tests.
    for (int number = 1; number <= list->value; ++number) {
        const auto it = set.find(number);
        if (it != set.end() && !IsPresetAction(type, number) && !IsPresetScan(type, number) &&
            !IsPresetOutOfRange(type, number))
            add(number, it->second);
    }
    // The last link in the chain of queries: the answer goes to OnCameraQueryPresetSchedule, which
    // enables the schedule button.
    m_onlineCmdKernelMan->QueryPresetSchedule(camera);
    m_permissions[kPresetEditor] = true;
    UpdateControls();
}

void CDlgPTZ::OnCameraQueryAutoScan(uint32_t camera, bool scanning) {
    if (!IsLive() || m_activeCameraMan == nullptr || camera != m_activeCameraMan->GetActiveCamera())
        return;
    // From here on exactly one of the two is permitted, in place of the both-on state left by
    // ResetPermissions.
    m_permissions[kCruiseStart] = !scanning;
    m_permissions[kCruiseStop] = scanning;
    UpdateControls();
}

void CDlgPTZ::OnCameraQueryPresetSchedule(uint32_t camera, const PresetScheduleInfo*) {
    if (!IsLive() || m_activeCameraMan == nullptr || camera != m_activeCameraMan->GetActiveCamera())
        return;
    m_permissions[kCruiseSchedule] = true;
    UpdateControls();
}

void CDlgPTZ::OnButtonDown(int id) {
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    if (camera == 0)
        return;
    int command = CommandOfButton(id);
    // The kit can replace the command for this camera, so the mapped value is what gets held and
    // repeated, not the one from the table.
    if (IVideoPTZKitMan* kit = GetVideoPTZKitMan())
        command = kit->MapDirection(camera, command);
    // Clears the previous hold first, so a refused press leaves no timer and no old command
    // behind.
    StopHolding();
    // A camera the operator may not steer gets no command at all, not even the first one.
    m_heldCommand = CanControl(camera) ? command : 0;
    if (m_heldCommand == 0)
        return;
    ITelvaneMan* telvane = GetTelvaneMan();
    // The start speed is the stored speed capped at 10: a setting of 60 starts at 10, a setting of
    // 4 starts at 4. The ramp takes it on from there.
    m_panValue = static_cast<int>(std::min<uint32_t>(10, telvane->GetPanSpeed()));
    m_tiltValue = static_cast<int>(std::min<uint32_t>(10, telvane->GetTiltSpeed()));
    m_onlineCmdKernelMan->PTZControl(camera, m_heldCommand, m_panValue, m_tiltValue);
    SetTimer(kRampTimer, kRampPeriod, nullptr);
}

// The stop goes out just for a steerable camera, but the hold is cleared in any case, so the ramp
// ends with the release.
void CDlgPTZ::OnButtonUp() {
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    if (camera != 0 && CanControl(camera))
        m_onlineCmdKernelMan->PTZControl(camera, kPTZStop, 0, 0);
    StopHolding();
}

void CDlgPTZ::OnTimer(UINT_PTR id) {
    if (id != kRampTimer) {
        CDialogChild::OnTimer(id);
        return;
    }
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    if (!IsLive() || camera == 0 || m_heldCommand == 0)
        return;
    // Rights or mode can change while the button is down, so they are tested at each tick before
    // another command is sent.
    if (!CanControl(camera)) {
        StopHolding();
        return;
    }
    // The two speeds are kept between ticks, so each step goes on from the last one. On false no
    // command is repeated. Setting the timer again under the same id replaces it, so the next step
    // is a full 500 ms away.
    if (RampPTZSpeeds(GetTelvaneMan(), m_panValue, m_tiltValue)) {
        m_onlineCmdKernelMan->PTZControl(camera, m_heldCommand, m_panValue, m_tiltValue);
        SetTimer(kRampTimer, kRampPeriod, nullptr);
    }
}

void CDlgPTZ::OnSpeedKillFocus(int id) {
    ITelvaneMan* telvane = GetTelvaneMan();
    const bool pan = id == kPanSpeed;
    // An empty or unreadable field yields 0, which is below the minimum and so takes the same path
    // as a number that is too large.
    const UINT value = GetDlgItemInt(id, nullptr, FALSE);
    if (value >= kSpeedMin && value <= kSpeedMax) {
        if (pan)
            telvane->SetPanSpeed(value);
        else
            telvane->SetTiltSpeed(value);
    } else {
        ShowBalloonTip(
            GetDlgItem(id),
            FormatLangTextNum2(pan ? L"IDS_PAN_INVALID" : L"IDS_TILT_INVALID", kSpeedMin, kSpeedMax), FALSE);
    }
    // Writes back what is stored in both cases: after an entry of 150 the tip appears and the
    // field returns to the last accepted speed.
    SetDlgItemInt(id, pan ? telvane->GetPanSpeed() : telvane->GetTiltSpeed(), FALSE);
}

void CDlgPTZ::OnPresetChosen() {
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    // The index is negative when nothing is selected.
    const int index = m_presets.GetCurSel();
    if (camera == 0 || index < 0)
        return;
    // The stop goes first, so a movement still running does not compete with the move to the
    // preset.
    m_onlineCmdKernelMan->PTZControl(camera, kPTZStop, 0, 0);
    PresetInfo preset;
    preset.number = static_cast<int>(m_presets.GetItemData(index));
    m_onlineCmdKernelMan->PresetCommand(camera, kGoToPreset, &preset);
}

void CDlgPTZ::OnCruise(bool start) {
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    if (camera == 0)
        return;
    PresetInfo none;
    m_onlineCmdKernelMan->PresetCommand(camera, start ? kStartCruise : kStopCruise, &none);
    // The buttons are not switched here; the answer to this query does it, so they show what the
    // camera reports rather than what was asked for.
    m_onlineCmdKernelMan->QueryAutoScan(camera);
}

void CDlgPTZ::OnPresetPopup(int button) {
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    std::unique_ptr<CDialog> popup;
    if (button == kCruiseSchedule)
        popup = std::make_unique<CDlgPresetSchedule>(camera, this);
    else
        popup = std::make_unique<CDlgPresetSetting>(camera, this);
    // OnPresetPopupDone runs just when DoModalDialog reports success, so a popup that could not be
    // run leaves the permissions alone.
    INT_PTR result = IDCANCEL;
    if (DoModalDialog(popup.get(), &result))
        OnPresetPopupDone(button, result);
}

// The active camera is read again because it may have changed while the popup was open. A
// cancelled schedule changes nothing, but the presets are asked for again whatever the editor's
// result. With no active camera the button stays off, as no query is sent.
void CDlgPTZ::OnPresetPopupDone(int button, INT_PTR result) {
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    if (button == kCruiseSchedule) {
        if (result != IDOK)
            return;
        m_permissions[kCruiseSchedule] = false;
        if (camera != 0)
            m_onlineCmdKernelMan->QueryPresetSchedule(camera);
    } else {
        m_permissions[kPresetEditor] = false;
        if (camera != 0) {
            PresetInfo query;
            m_onlineCmdKernelMan->PresetCommand(camera, kQueryPresets, &query);
        }
    }
    UpdateControls();
}

BOOL CDlgPTZ::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if ((id == kPanSpeed || id == kTiltSpeed) && code == EN_KILLFOCUS) {
        OnSpeedKillFocus(id);
        return TRUE;
    }
    if (id == kPresetList && code == CBN_SELCHANGE) {
        OnPresetChosen();
        return TRUE;
    }
    if ((id == kCruiseStart || id == kCruiseStop) && code == BN_CLICKED) {
        OnCruise(id == kCruiseStart);
        return TRUE;
    }
    if ((id == kPresetEditor || id == kCruiseSchedule) && code == BN_CLICKED) {
        OnPresetPopup(id);
        return TRUE;
    }
    return CDialogChild::OnCommand(wParam, lParam);
}

// The held buttons need the press and the release separately, which a click in OnCommand cannot
// give, so they come in as these two messages. The press carries the button id in the low word; a
// release ends the hold whichever button sent it.
LRESULT CDlgPTZ::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_BUTTON_LBUTTONDOWN) {
        OnButtonDown(LOWORD(wParam));
        return 0;
    }
    if (message == UM_BUTTON_LBUTTONUP) {
        OnButtonUp();
        return 0;
    }
    return CDialogChild::WindowProc(message, wParam, lParam);
}
