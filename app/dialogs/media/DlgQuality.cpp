/*
 * Offers the active camera's frame rates and resolutions in two lists, selects the entries that
 * stand for its current quality, and sends a new choice back. Refresh is the full path: it fills
 * the lists, shows the quality in them and then enables the controls. The play mode picks the
 * source, live or recording quality, and in other modes the fields stay empty. The sink callbacks
 * rerun that path or just the step their event touches. They are registered in the constructor and
 * can therefore arrive before the window exists, which is why the steps that touch controls are
 * guarded by a check of m_hWnd.
 */
#include "app/dialogs/media/DlgQuality.h"

#include <algorithm>
#include "app/skin/ui/ControlSetting.h"

#include "app/core/CameraRights.h"
#include "app/core/DeviceKind.h"
#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/dialogs/media/PaneCommands.h"
#include "app/model/servers/ILocalServerMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"

namespace {

constexpr int kQualityLabelIds[5] = {2625, 2627, 2628, 2630, 2632};
constexpr int kBitRateMin = 1;
constexpr int kBitRateMax = 6000;
constexpr int kLive = 1;
constexpr int kRemotePlayback = 2;

// The range belongs to the list item, not to the wanted rate. Item 25 accepts 20 as well as 60,
// while item 20 falls through to the last line and accepts 20 alone.
bool FrameRateMatches(uint32_t item, uint32_t wanted) {
    if (item == 8 || item == 10)
        return wanted >= 8 && wanted <= 11;
    if (item == 12 || item == 15)
        return wanted >= 12 && wanted <= 19;
    if (item == 25 || item == 30)
        return wanted >= 20;
    return item == wanted;
}

// The class of resolution codes that stand for each other; the code itself outside them.
uint32_t ResolutionClass(uint32_t code) {
    switch (code) {
        case 1:
        case 2:
        case 6:
            return 1;
        case 3:
        case 4:
            return 3;
        case 5:
        case 7:
            return 5;
        default:
            return code;
    }
}

// List order decides, not closeness: for items 2, 1 and a wanted 1 the result is index 0, since 2
// is in the same class.
int FirstMatch(const std::vector<uint32_t>& items, uint32_t wanted) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (ResolutionClass(items[i]) == ResolutionClass(wanted))
            return static_cast<int>(i);
    }
    return -1;
}

// Keeps the order of the list, so an index found in the result can be used directly as a
// selection.
std::vector<uint32_t> ItemValues(const CZkWComboBox& list) {
    std::vector<uint32_t> values;
    for (int i = 0; i < list.GetCount(); ++i)
        values.push_back(static_cast<uint32_t>(list.GetItemData(i)));
    return values;
}

// 0 means no selection, and the callers treat it as a missing choice.
uint32_t SelectedValue(const CZkWComboBox& list) {
    const int index = list.GetCurSel();
    return index < 0 ? 0 : static_cast<uint32_t>(list.GetItemData(index));
}

}  // namespace

// For items 15, 20, 30 and a wanted 25 the result is 2: 15 covers 12 to 19, 20 matches only
// itself, and 30 covers everything from 20 up.
int CDlgQuality::MatchFrameRate(const std::vector<uint32_t>& items, uint32_t wanted) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (FrameRateMatches(items[i], wanted))
            return static_cast<int>(i);
    }
    return -1;
}

int CDlgQuality::MatchResolution(const std::vector<uint32_t>& items, uint32_t wanted) {
    int found = FirstMatch(items, wanted);
    uint32_t code = wanted;
    // A code the camera's list lacks falls back to the nearest smaller picture it offers.
    static constexpr std::pair<uint32_t, uint32_t> kSubstitutes[] = {{12, 11}, {11, 10}, {10, 8},
                                                                     {9, 8},   {8, 7},   {6, 2}};
    // One pass is enough because a row's result can be picked up by a later row, so the order of
    // the rows matters. Wanted 12 with a list of 4 and 7 goes through 11, 10 and 8 to 7 and
    // returns index 1. The row from 6 to 2 cannot find anything itself, as both are in one class;
    // it leads into the step below.
    for (const auto& [from, to] : kSubstitutes) {
        if (found < 0 && code == from) {
            code = to;
            found = FirstMatch(items, code);
        }
    }
    // Codes 1 and 2 try the class of 3 and 4 next, and that class in turn tries the class of 5 and
    // 7. Wanted 6 with a list holding just 5 becomes 2, then 4, and is matched through 7. A code
    // that fails beyond this gives -1.
    if (found < 0 && (code == 1 || code == 2)) {
        code = 4;
        found = FirstMatch(items, code);
    }
    if (found < 0 && (code == 3 || code == 4))
        found = FirstMatch(items, 7);
    return found;
}

int CDlgQuality::SuggestBitrate(uint32_t upper, uint32_t lower, bool localServer) {
    // On a remote server, 512 and 300 average to 406, which is rounded up to 410. 90 and 37
    // average to 63, which is below 100 and stays as it is. Two zeros give 5.
    uint32_t c = localServer ? upper : (upper + lower) / 2;
    if (c >= 100)
        c = (c + 4) / 5 * 5;
    return c <= 5 ? 5 : static_cast<int>(std::min<uint32_t>(c, kBitRateMax));
}

CDlgQuality::CDlgQuality(CWnd* parent)
    : CDialogChild(kTemplate, parent),
      m_activeCameraMan(GetActiveCameraMan()),
      m_cameraKernelMan(GetCameraKernelMan()),
      m_cameraExInfoMan(GetCameraExInfoMan()),
      m_serverKernelMan(GetServerKernelMan()) {
    zelk::RegisterSink<IActiveCameraSink>(m_activeCameraMan, this);
    zelk::RegisterSink<ICameraQualityChangeSink>(m_cameraKernelMan, this);
    zelk::RegisterSink<ICameraRecordQualityChangeSink>(m_cameraKernelMan, this);
    zelk::RegisterSink<ICameraGetTypeSink>(m_cameraKernelMan, this);
    zelk::RegisterSink<ICameraQualitySettableSink>(m_cameraExInfoMan, this);
    zelk::RegisterSink<ICameraTmalCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::RegisterSink<IServerPriviligeSink>(m_serverKernelMan, this);
}

// Unregisters through the pointers saved at construction, so the sinks leave the same managers
// they joined.
CDlgQuality::~CDlgQuality() {
    zelk::UnregisterSink<IActiveCameraSink>(m_activeCameraMan, this);
    zelk::UnregisterSink<ICameraQualityChangeSink>(m_cameraKernelMan, this);
    zelk::UnregisterSink<ICameraRecordQualityChangeSink>(m_cameraKernelMan, this);
    zelk::UnregisterSink<ICameraGetTypeSink>(m_cameraKernelMan, this);
    zelk::UnregisterSink<ICameraQualitySettableSink>(m_cameraExInfoMan, this);
    zelk::UnregisterSink<ICameraTmalCapaInfoSink>(m_cameraExInfoMan, this);
    zelk::UnregisterSink<IServerPriviligeSink>(m_serverKernelMan, this);
}

void CDlgQuality::DoDataExchange(CDataExchange* dx) {
    DDX_ControlRow(dx, kQualityLabelIds, m_labels);
    DDX_Control(dx, kFrameRate, m_frameRates);
    DDX_Control(dx, kResolution, m_resolutions);
    DDX_Control(dx, kBitRate, m_bitRate);
    DDX_Control(dx, kSet, m_set);
    DDX_Control(dx, kApplyTo, m_applyTo);
}

BOOL CDlgQuality::OnInitDialog() {
    CDialogChild::OnInitDialog();
    for (CZkStaticText& label : m_labels)
        SkinStatic(&label, DT_NOPREFIX);
    for (CZkButtonST* button : {&m_set, &m_applyTo}) {
        SkinButton(button, 4, 1, zelk::role::Normal_Text);
        button->SetTextColor(RGB(255, 255, 255), 0);
    }
    SkinComboBox(&m_frameRates, 4, 1, RGB(0, 0, 0));
    SkinComboBox(&m_resolutions, 4, 1, RGB(0, 0, 0));
    SkinEdit(&m_bitRate, RGB(0, 0, 0));
    // Five characters still admit 99999, so the range is checked in CheckInput.
    m_bitRate.SetLimitText(5);
    Refresh();
    return TRUE;
}

// The page does not end itself; it passes the request on to the main window.
void CDlgQuality::OnCancel() {
    SendCloseToMainWindow();
}

void CDlgQuality::OnShowWindow(BOOL show, UINT status) {
    CDialogChild::OnShowWindow(show, status);
    // A balloon raised by CheckInput must not outlast the page it points at.
    if (!show)
        HideBalloonTip();
}

int CDlgQuality::PlayMode() {
    IPlayModeMan* playMode = GetPlayModeMan();
    return playMode != nullptr ? playMode->GetPlayMode() : 0;
}

uint32_t CDlgQuality::ActiveCamera() {
    return m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
}

bool CDlgQuality::IsActive(uint32_t camera) {
    // Without an active camera ActiveCamera gives 0, so a callback carrying 0 would otherwise
    // count as a match.
    return camera != 0 && camera == ActiveCamera();
}

bool CDlgQuality::IsSettable(uint32_t camera) {
    return m_cameraExInfoMan->GetQualitySettable(camera) && HasQualityRight(camera) &&
           !(m_cameraExInfoMan->GetTmalCapaInfo(camera) && IsCameraKindFixedQuality(camera));
}

void CDlgQuality::Refresh() {
    if (m_hWnd == nullptr)
        return;
    // The lists have to be filled before ShowQuality, which selects entries by their position in
    // them.
    FillLists();
    ShowQuality();
    UpdateControls();
}

void CDlgQuality::FillLists() {
    // Emptying comes before the mode check, so leaving live or playback mode also removes the old
    // camera's entries.
    m_frameRates.ResetContent();
    m_resolutions.ResetContent();
    m_bitRate.SetWindowText(L"");
    const int mode = PlayMode();
    const uint32_t camera = ActiveCamera();
    if ((mode != kLive && mode != kRemotePlayback) || camera == 0)
        return;
    for (uint8_t code : m_cameraKernelMan->GetRESList(camera)) {
        const int index = m_resolutions.AddString(GetResolutionText(camera, code));
        // The code travels as item data because the text is for display only. The index comes from
        // AddString, as a sorted list may not append.
        m_resolutions.SetItemData(index, code);
    }
    for (uint8_t rate : m_cameraKernelMan->GetFrameRateList(camera)) {
        const int index = m_frameRates.AddString(GetFrameRateText(rate));
        m_frameRates.SetItemData(index, rate);
    }
}

void CDlgQuality::ShowQuality() {
    m_frameRates.ShowDropDown(FALSE);
    m_resolutions.ShowDropDown(FALSE);
    // Everything is blanked first, so with no camera or in another mode no earlier quality stays
    // on show.
    m_frameRates.SetCurSel(-1);
    m_resolutions.SetCurSel(-1);
    m_bitRate.SetWindowText(L"");
    const uint32_t camera = ActiveCamera();
    if (camera == 0)
        return;
    const int mode = PlayMode();
    if (mode == kLive)
        SelectQuality(m_cameraKernelMan->GetQuality(camera));
    else if (mode == kRemotePlayback)
        SelectQuality(m_cameraKernelMan->GetRecordQuality(camera));
}

void CDlgQuality::SelectQuality(const CameraQualityInfo& quality) {
    // A match of -1 leaves the list without a selection, which CheckInput later refuses.
    m_frameRates.SetCurSel(MatchFrameRate(ItemValues(m_frameRates), quality.frameRate));
    m_resolutions.SetCurSel(MatchResolution(ItemValues(m_resolutions), quality.resolution));
    m_bitRate.SetWindowText(L"");
    // A bit rate of 0 is shown as an empty field.
    if (quality.bitrate != 0)
        SetDlgItemInt(kBitRate, quality.bitrate, FALSE);
}

void CDlgQuality::UpdateControls() {
    if (m_hWnd == nullptr)
        return;
    const uint32_t camera = ActiveCamera();
    const bool settable = camera != 0 && PlayMode() == kLive && IsSettable(camera);
    // With no active camera the fields are enabled, but OnSet and OnApplyTo send nothing then. In
    // remote playback settable is false, which makes the page read only.
    const BOOL edit = camera == 0 || settable;
    m_frameRates.EnableWindow(edit);
    m_resolutions.EnableWindow(edit);
    m_bitRate.EnableWindow(edit);
    m_set.EnableWindow(edit);
    // Applying to all also requires the active camera to belong to a local server, the condition
    // OnApplyTo checks again.
    m_applyTo.EnableWindow(camera == 0 || (settable && IsCameraOfLocalServer(camera)));
}

void CDlgQuality::OnSelChange() {
    const uint32_t camera = ActiveCamera();
    const uint32_t rate = SelectedValue(m_frameRates);
    const uint32_t resolution = SelectedValue(m_resolutions);
    // A suggestion needs both choices, because the table is looked up by resolution and rate
    // together. It replaces whatever bit rate was typed before.
    if (PlayMode() != kLive || camera == 0 || rate == 0 || resolution == 0)
        return;
    const int suggestion = SuggestBitrate(m_cameraKernelMan->GetBitRateHigh(camera, resolution, rate),
                                          m_cameraKernelMan->GetBitRateLow(camera, resolution, rate),
                                          IsCameraOfLocalServer(camera));
    SetDlgItemInt(kBitRate, static_cast<UINT>(suggestion), FALSE);
}

bool CDlgQuality::CheckInput() {
    if (SelectedValue(m_frameRates) == 0) {
        ShowBalloonTip(&m_frameRates, GetLangText(L"IDS_FPS_INVALID"), TRUE);
        return false;
    }
    if (SelectedValue(m_resolutions) == 0) {
        ShowBalloonTip(&m_resolutions, GetLangText(L"IDS_RES_INVALID"), TRUE);
        return false;
    }
    // An empty field, or text that is no number, reads as 0 and fails the lower bound, so one
    // range check covers these cases too.
    const UINT bitRate = GetDlgItemInt(kBitRate, nullptr, FALSE);
    if (bitRate < kBitRateMin || bitRate > kBitRateMax) {
        ShowBalloonTip(&m_bitRate, FormatLangTextNum2(L"IDS_BPS_INVALID", kBitRateMin, kBitRateMax), TRUE);
        return false;
    }
    return true;
}

// Call after CheckInput. The narrowing is lossless then: rate and resolution entered the lists as
// single bytes, and a bit rate of at most 6000 fits 16 bits.
CameraQualityInfo CDlgQuality::ReadQuality() {
    CameraQualityInfo quality;
    quality.frameRate = static_cast<uint8_t>(SelectedValue(m_frameRates));
    quality.resolution = static_cast<uint8_t>(SelectedValue(m_resolutions));
    quality.bitrate = static_cast<uint16_t>(GetDlgItemInt(kBitRate, nullptr, FALSE));
    return quality;
}

void CDlgQuality::OnSet() {
    const uint32_t camera = ActiveCamera();
    // Settability and the right are tested before CheckInput, so no balloon appears for a camera
    // that could not be set anyway. IsSettable then adds the thermal condition.
    if (camera != 0 && m_cameraExInfoMan->GetQualitySettable(camera) && HasQualityRight(camera) &&
        CheckInput() && IsSettable(camera))
        m_cameraKernelMan->SetQuality(camera, ReadQuality());
    // Runs in every case, so a refused entry gives way to the quality the kernel holds.
    Refresh();
}

void CDlgQuality::OnApplyTo() {
    const uint32_t camera = ActiveCamera();
    if (PlayMode() != kLive || camera == 0 || !IsCameraOfLocalServer(camera) || !CheckInput())
        return;
    // Read once before the loop, because a quality change reported for the active camera makes
    // ShowQuality rewrite the fields. Unlike in OnSet, an entry refused above stays in place for
    // correction.
    const CameraQualityInfo quality = ReadQuality();
    ILocalServerMan* local = GetLocalServerMan();
    for (uint32_t server = local->GetFirstLocalServer(); server != 0;
         server = local->GetNextLocalServer(server)) {
        const LocalServerInfo info = local->GetLocalServerInfoByHandle(server);
        const uint32_t target =
            m_cameraKernelMan->GetCameraKeyFromIDEx(static_cast<uint32_t>(info.id), server);
        // A key of 0 means that no camera was found for this server; it is skipped, as are cameras
        // that cannot be set, and the loop goes on.
        if (target != 0 && IsSettable(target))
            m_cameraKernelMan->SetQuality(target, quality);
    }
    Refresh();
}

void CDlgQuality::OnActiveCamera() {
    Refresh();
}

void CDlgQuality::OnCameraQualityChange(uint32_t camera) {
    // The offered lists are unaffected by a new quality, so selecting again is enough.
    if (m_hWnd != nullptr && PlayMode() == kLive && IsActive(camera))
        ShowQuality();
}

void CDlgQuality::OnCameraRecordQualityChange(uint32_t camera) {
    if (m_hWnd != nullptr && PlayMode() == kRemotePlayback && IsActive(camera))
        ShowQuality();
}

void CDlgQuality::OnCameraQualitySettable(uint32_t camera) {
    // Needs no window check here, as UpdateControls makes its own.
    if (PlayMode() == kLive && IsActive(camera))
        UpdateControls();
}

void CDlgQuality::OnCameraTmalCapaInfo(uint32_t camera) {
    OnCameraQualitySettable(camera);
}

void CDlgQuality::OnCameraGetType(uint32_t camera) {
    const int mode = PlayMode();
    // Both the lists and the resolution texts are obtained per camera, so a newly known type calls
    // for the full path.
    if ((mode == kLive || mode == kRemotePlayback) && IsActive(camera))
        Refresh();
}

void CDlgQuality::OnServerPrivilige(uint32_t server) {
    const uint32_t camera = ActiveCamera();
    // The event names a server, not a camera, so it is compared with the top server of the active
    // camera.
    if (PlayMode() == kLive && camera != 0 && m_cameraKernelMan->GetTopServerFromCamera(camera) == server)
        UpdateControls();
}

BOOL CDlgQuality::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == kSet && code == BN_CLICKED) {
        OnSet();
        return TRUE;
    }
    if (id == kApplyTo && code == BN_CLICKED) {
        OnApplyTo();
        return TRUE;
    }
    // Typing a bit rate triggers nothing; the field is read when one of the two buttons is
    // clicked.
    if ((id == kFrameRate || id == kResolution) && code == CBN_SELCHANGE) {
        OnSelChange();
        return TRUE;
    }
    return CDialogChild::OnCommand(wParam, lParam);
}
