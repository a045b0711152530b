/*
 * Shows one camera's details in a tree and keeps them current while the dialog is open. SetCamera
 * is the single way to change the camera: it closes the old one's media, opens the new one's and
 * rebuilds the tree. Events arrive through the sinks linked in LinkSinks; some refresh single
 * items of the shown camera, others can make the dialog leave its camera or adopt one. A timer
 * keeps asking for the camera's clock, and only a readable answer enables the reboot and clock
 * buttons. A camera of 0 means that none is shown.
 */
#include "app/dialogs/admin/DlgCameraInfo.h"

#include "app/core/AppFunctions.h"
#include "app/core/DeviceKind.h"
#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/model/live/IRealTimeInitMan.h"
#include "app/model/playback/IPlayBackInitMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IModuleConfigMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/LangText.h"
#include "platform/clock.h"

namespace {

constexpr int kPrevCamera = 2719;
constexpr int kNextCamera = 2718;
constexpr int kRebootButton = 2913;
constexpr int kClockButton = 2914;
constexpr int kTreePlace = 2717;
constexpr int kCloseButton = 2510;
// DoDataExchange binds this row to m_buttons in one call, so the two have to be changed together.
constexpr int kButtonIds[] = {kPrevCamera, kNextCamera, kCloseButton, kRebootButton, kClockButton};
constexpr uint32_t kClockItem = 2305;
// Image times after 2038-01-01 00:00 are not dates the cameras write.
constexpr uint32_t kLastImageTime = 2145916800;
constexpr uint32_t kFpsItem = 4864;
constexpr uint32_t kBpsItem = 5120;
// Played back from the automatic source when the dialog opens the media itself.
constexpr uint32_t kAutoSource = 2;
constexpr int kMediaServer = 2;

// Without the service the mode is 0, which IsValidMode refuses. Below, 1 is handled as live view
// and 2 as playback.
int CameraInfoPlayMode() {
    IPlayModeMan* mode = GetPlayModeMan();
    return mode != nullptr ? mode->GetPlayMode() : 0;
}

// Only live view and remote playback show camera information.
bool IsValidMode() {
    const int mode = CameraInfoPlayMode();
    return mode == 1 || mode == 2;
}

// The 0 given without the service matches none of the sources the playback events test for.
uint32_t PlaySource() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    return settings != nullptr ? settings->GetPBPlaySource() : 0;
}

// Gives 0 when there is no camera, no list or no valid mode. The arrows and the search for a
// replacement camera both rely on that 0.
uint32_t PrevCamera(uint32_t camera) {
    ICameraKernelListMan* list = GetCameraKernelListMan();
    return camera != 0 && list != nullptr && IsValidMode() ? list->GetPrevItem(camera) : 0;
}

uint32_t NextCamera(uint32_t camera) {
    ICameraKernelListMan* list = GetCameraKernelListMan();
    return camera != 0 && list != nullptr && IsValidMode() ? list->GetNextItem(camera) : 0;
}

// Two packed decimal digits; -1 when either is above 9.
int PackedPair(uint32_t byte) {
    // The masks drop all but the low byte, so a caller can pass a shifted word as it is. 0x59
    // gives 5 and 9, hence 59; 0x5A gives -1 because its low digit is 10.
    const int high = int(byte >> 4) & 0xF;
    const int low = int(byte) & 0xF;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// The reverse of PackedPair for values from 0 to 99: 59 becomes 5 << 4 | 9, which is 0x59.
uint32_t Packed(int value) {
    return uint32_t((value / 10) << 4 | (value % 10));
}

}  // namespace

// Each value holds three pairs of digits, the highest byte first: hour, minute, second and year,
// month, day. Time 0x134507 with date 0x240229 is 13:45:07 on 29 February 2024.
std::optional<TimeValue> DecodeCameraClock(uint32_t time, uint32_t date) {
    // Only the low three bytes carry digits.
    if ((time | date) >> 24 != 0) {
        return std::nullopt;
    }
    const int hour = PackedPair(time >> 16);
    const int minute = PackedPair(time >> 8);
    const int second = PackedPair(time);
    const int year = PackedPair(date >> 16);
    const int month = PackedPair(date >> 8);
    const int day = PackedPair(date);
    if (hour < 0 || minute < 0 || second < 0 || year < 0 || month < 0 || day < 0) {
        return std::nullopt;
    }
    // Builds the date as one decimal number: year 24, month 2 and day 29 give 20240000 + 200 + 29
    // = 20240229.
    const TimeValue value =
        DateTimeValue(uint32_t((2000 + year) * 10000 + month * 100 + day), hour, minute, second);
    // PackedPair refuses only wrong digits, so an hour byte of 0x99 arrives here as 99 and has to
    // be caught by this check.
    if (!IsValidDateTime(value)) {
        return std::nullopt;
    }
    return value;
}

// Accepts a decimal date or a count of seconds. The date is tried first because its number is also
// a possible count: 20240229 is taken as that day at midnight, not as a moment in August 1970.
// 20241350 is in the range but no date, so it is read as seconds, as is 1700000000.
std::optional<TimeValue> DecodeImageTime(uint32_t value) {
    const TimeValue date = DateTimeValue(value, 0, 0, 0);
    if (value >= 19700101 && value <= 20371231 && IsValidDateTime(date)) {
        return date;
    }
    // Zero is no time at all, while kLastImageTime itself still passes.
    if (value < 1 || value > kLastImageTime) {
        return std::nullopt;
    }
    TimeValue seconds;
    seconds.seconds = value;
    return seconds;
}

CDlgCameraInfo::CDlgCameraInfo(uint32_t camera, CWnd* parent)
    : CDialogPopup(kTemplate, parent),
      m_camera(camera),
      m_items(std::make_unique<CCameraInfoHelper>(&m_tree)) {}

// The release needs m_camera to know whose media to close, so the member is cleared only
// afterwards.
CDlgCameraInfo::~CDlgCameraInfo() {
    ReleaseCamera();
    m_camera = 0;
}

void CDlgCameraInfo::DoDataExchange(CDataExchange* dx) {
    DDX_ControlRow(dx, kButtonIds, m_buttons);
    DDX_Control(dx, kTreePlace, m_tree);
}

BOOL CDlgCameraInfo::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST& button : m_buttons) {
        SkinButton(&button, 4, 1, zelk::role::Normal_Button);
    }
    LoadControlRect(&m_tree);
    LoadControlFont(&m_tree, zelk::role::Control);
    // The helper got the tree's address in the constructor, but the tree has its window only since
    // the base call above, so it is filled here.
    m_items->Fill();
    IModuleConfigMan* modules = GetModuleConfigMan();
    // Without the module configuration the reboot button is hidden, just as when the configuration
    // does not allow it.
    if (modules == nullptr || !modules->GetCameraReboot()) {
        GetDlgItem(kRebootButton)->ShowWindow(SW_HIDE);
    }
    ICameraKernelMan* cameras = GetCameraKernelMan();
    // The camera given to the constructor may be gone by now. The first one in the list then takes
    // its place, and an empty list leaves the dialog without a camera.
    uint32_t camera = m_camera;
    if (cameras == nullptr || !cameras->HasCamera(camera)) {
        ICameraKernelListMan* list = GetCameraKernelListMan();
        camera = list != nullptr ? list->GetFirstItem() : 0;
    }
    // The constructor's camera holds no reference yet.
    m_camera = 0;
    SetCamera(camera);
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->RegisterList(reinterpret_cast<uintptr_t>(this), &m_tree);
    }
    // Linked only after the first SetCamera, so that events meet a tree already built for a
    // camera.
    LinkSinks(true);
    // The first clock query goes out after one full period, not at once.
    SetTimer(kClockTimer, kClockMs);
    return TRUE;
}

// Unlinks first, so that no event reaches a tree whose window is going. The media stays open until
// the destructor, and the timer needs no stop because Windows drops a window's timers with the
// window.
void CDlgCameraInfo::OnDestroy() {
    LinkSinks(false);
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->UnregisterList(reinterpret_cast<uintptr_t>(this), &m_tree);
    }
    CDialogPopup::OnDestroy();
}

// One list serves for linking and unlinking, so a sink added here is also taken off again. Each
// sink has to be given to the service that sends its event.
void CDlgCameraInfo::LinkSinks(bool link) {
    using zelk::LinkSink;
    ICameraKernelMan* cameras = GetCameraKernelMan();
    LinkSink<ICameraAppendSink>(cameras, this, link);
    LinkSink<ICameraPreRemoveSink>(cameras, this, link);
    LinkSink<ICameraRemoveSink>(cameras, this, link);
    LinkSink<ICameraRenameSink>(cameras, this, link);
    LinkSink<ICameraGetTypeSink>(cameras, this, link);
    LinkSink<ICameraStateChangeSink>(cameras, this, link);
    LinkSink<ICameraQualityChangeSink>(cameras, this, link);
    LinkSink<ICameraRecordQualityChangeSink>(cameras, this, link);
    LinkSink<ICameraGetImageVersionSink>(cameras, this, link);
    LinkSink<ICameraConnServerParamSink>(cameras, this, link);
    LinkSink<ICameraCommandConnSink>(cameras, this, link);
    LinkSink<ICameraMediaConnSink>(cameras, this, link);
    IVideoCameraMan* windows = GetVideoCameraMan();
    LinkSink<IVideoAppendCameraSink>(windows, this, link);
    LinkSink<IVideoRemoveCameraSink>(windows, this, link);
    ICameraExInfoMan* ex = GetCameraExInfoMan();
    LinkSink<ICameraOnlineExInfoSink>(ex, this, link);
    LinkSink<ICameraPTZExInfoSink>(ex, this, link);
    LinkSink<ICameraRTDownExInfoSink>(ex, this, link);
    LinkSink<ICameraPBDownExInfoSink>(ex, this, link);
    LinkSink<ICameraUpdateImageExInfoSink>(ex, this, link);
    LinkSink<ICameraRTNServerExInfoSink>(ex, this, link);
    LinkSink<ICameraPBNServerExInfoSink>(ex, this, link);
    LinkSink<ICameraPBNServerBKExInfoSink>(ex, this, link);
    LinkSink<ICameraPBSDCardExInfoSink>(ex, this, link);
    LinkSink<ICameraPBNASExInfoSink>(ex, this, link);
    LinkSink<ICameraPCapaInfoSink>(ex, this, link);
    LinkSink<ICameraTCapaInfoSink>(ex, this, link);
    LinkSink<ICameraZCapaInfoSink>(ex, this, link);
    LinkSink<ICameraPresetCapaInfoSink>(ex, this, link);
    LinkSink<ICameraDIntCapaInfoSink>(ex, this, link);
    LinkSink<ICameraTmalCapaInfoSink>(ex, this, link);
    LinkSink<ICameraWirelessCapaInfoSink>(ex, this, link);
    LinkSink<ICameraRTOnlineSink>(ex, this, link);
    LinkSink<ICameraPriExpiredSink>(ex, this, link);
    LinkSink<ICameraPriForbiddenSink>(ex, this, link);
    LinkSink<ICameraPBAutoValidSink>(ex, this, link);
    LinkSink<ICameraPBNServerSink>(ex, this, link);
    LinkSink<ICameraPBNServerValidSink>(ex, this, link);
    LinkSink<ICameraPBNServerBKSink>(ex, this, link);
    LinkSink<ICameraPBNServerBKValidSink>(ex, this, link);
    LinkSink<ICameraPBSDCardSink>(ex, this, link);
    LinkSink<ICameraPBSDCardValidSink>(ex, this, link);
    LinkSink<ICameraPBNASSink>(ex, this, link);
    LinkSink<ICameraPBNASValidSink>(ex, this, link);
    IPBDownMan* downloads = GetPBDownMan();
    LinkSink<IPBDownFinishCameraSink>(downloads, this, link);
    LinkSink<IPBDownRemoveCameraSink>(downloads, this, link);
    LinkSink<IPBDownAppendCameraSink>(downloads, this, link);
    LinkSink<IStatFPSSink>(GetMediaStatMan(), this, link);
    LinkSink<IStatBPSSink>(GetMediaStatMan(), this, link);
    LinkSink<ICameraOnlineCommandSink>(GetOnlineCmdKernelMan(), this, link);
    // Privileges are reported for a server, not for a camera, so the handler compares the server
    // with the shown camera's top server.
    LinkSink<IServerPriviligeSink>(GetServerKernelMan(), this, link);
}

// The order matters: the release still needs the old m_camera, and the new media is opened before
// the tree is built. The query count starts again so that the new camera gets its full number of
// tries. Passing 0 leaves an empty tree and disabled buttons.
void CDlgCameraInfo::SetCamera(uint32_t camera) {
    ReleaseCamera();
    m_camera = camera;
    m_clockQueries = 0;
    AcquireCamera();
    RefreshAll();
    UpdateNavButtons();
    // Only the camera's clock answer shows that it takes commands.
    GetDlgItem(kRebootButton)->EnableWindow(FALSE);
    GetDlgItem(kClockButton)->EnableWindow(FALSE);
}

void CDlgCameraInfo::AcquireCamera() {
    if (m_camera == 0) {
        return;
    }
    // While a download holds the camera's media the dialog opens none of its own.
    IPBDownMan* downloads = GetPBDownMan();
    // Remembered because ReleaseCamera must close only what was opened here, even if the download
    // has ended by then.
    m_opened = downloads == nullptr || !downloads->IsDownloading(m_camera);
    if (m_opened) {
        if (CameraInfoPlayMode() == 1) {
            if (IRealTimeInitMan* live = GetRealTimeInitMan()) {
                live->OpenMedia(m_camera);
            }
        } else if (IPlayBackInitMan* playback = GetPlayBackInitMan()) {
            playback->OpenMedia(m_camera, kAutoSource, false);
        }
    }
    // Asked for even when a download keeps the dialog from opening media. The answer comes later
    // through OnCameraConnServerParam.
    RequestConnServerParam();
}

void CDlgCameraInfo::RequestConnServerParam() {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    IServerKernelMan* servers = GetServerKernelMan();
    if (cameras == nullptr) {
        return;
    }
    // The camera itself is asked in every case; the result only decides whether the top server is
    // asked as well.
    const bool askedCamera = cameras->RequestConnServerParam(m_camera);
    const uint32_t parent = cameras->GetParentServerFromCamera(m_camera);
    // A camera without a parent server has no other way to be asked, so its own request has to do.
    if (parent == 0 || servers == nullptr) {
        return;
    }
    // A media server's camera answers over its own connection; other cameras are asked through
    // their top server as well.
    if (askedCamera && servers->GetServerType(parent) == kMediaServer) {
        return;
    }
    // Also reached for a media server's camera when the direct request failed.
    servers->RequestCameraConnParam(cameras->GetTopServerFromCamera(m_camera), m_camera);
}

// Closes nothing if AcquireCamera opened nothing. Clearing m_opened makes a repeated call do
// nothing, as in the destructor after the dialog was left without a camera.
void CDlgCameraInfo::ReleaseCamera() {
    if (m_camera != 0 && m_opened) {
        if (CameraInfoPlayMode() == 1) {
            if (IRealTimeInitMan* live = GetRealTimeInitMan()) {
                live->CloseMedia(m_camera);
            }
        } else if (IPlayBackInitMan* playback = GetPlayBackInitMan()) {
            playback->CloseMedia(m_camera);
        }
    }
    m_opened = false;
}

void CDlgCameraInfo::RefreshAll() {
    Info().ClearTree();
    // Tested only after the clearing, so that a change to no camera empties the tree.
    if (m_camera == 0) {
        return;
    }
    UpdateNameItem();
    UpdateSerialItem();
    UpdateTypeItem();
    UpdateVersionItems();
    UpdatePlayStateItem();
    UpdateConnectStateItem();
    // The clock of a new camera is not known yet. The item comes back with the first readable
    // answer, or as unknown once OnTimer has counted enough queries.
    HideCameraTimeItem();
    UpdateRTQualityItems();
    UpdatePBQualityItems();
    UpdateLocalStatItems();
    UpdateServerAddrItems();
    UpdateCommandConnItems();
    UpdateMediaConnItems();
    HideCapaItems();
    UpdateExInfoItems();
    HidePrivilegeItems();
    HidePriStateItems();
}

// A neighbour of 0 disables its arrow, which covers no camera shown and a mode other than live
// view or playback. It has to run again whenever the list or the mode may have changed.
void CDlgCameraInfo::UpdateNavButtons() {
    GetDlgItem(kPrevCamera)->EnableWindow(PrevCamera(m_camera) != 0);
    GetDlgItem(kNextCamera)->EnableWindow(NextCamera(m_camera) != 0);
}

// The neighbour is looked up again at the click, since the list can have changed after the arrow
// was last updated.
void CDlgCameraInfo::OnPrevCamera() {
    if (const uint32_t camera = PrevCamera(m_camera)) {
        SetCamera(camera);
    }
}

void CDlgCameraInfo::OnNextCamera() {
    if (const uint32_t camera = NextCamera(m_camera)) {
        SetCamera(camera);
    }
}

// Addresses whatever camera is shown and does not test for 0; the callers do that first. Only the
// first parameter is set from the arguments.
void CDlgCameraInfo::SendCommand(uint32_t cls, uint32_t word, uint32_t first) {
    if (IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan()) {
        OnlineCommandParam command;
        command.cls = cls;
        command.command = word;
        command.params[0] = first;
        online->SendOnlineCommand(m_camera, &command);
    }
}

void CDlgCameraInfo::OnReboot() {
    // The camera is tested first, so that no question appears when there is nothing to reboot.
    if (m_camera == 0 ||
        ShowMessageBox(GetLangText(L"IDS_REBOOT_CHECK"), GetLangText(L"IDS_REBOOT"), TRUE) != IDOK) {
        return;
    }
    // Sent twice: a camera busy with the first may miss it.
    SendCommand(kReboot, 0, 0);
    SendCommand(kReboot, 0, 0);
}

void CDlgCameraInfo::OnSyncTime() {
    if (m_camera == 0) {
        return;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Packs this computer's local time the way DecodeCameraClock reads it: 13:45:07 becomes
    // 0x134507. The time travels as the command word and the date as the first parameter.
    const uint32_t time = Packed(now.wHour) << 16 | Packed(now.wMinute) << 8 | Packed(now.wSecond);
    // Only two digits of the year fit: 2024 is sent as 0x24, and decoding adds the 2000 back.
    const uint32_t date = Packed((now.wYear - 2000) % 100) << 16 | Packed(now.wMonth) << 8 | Packed(now.wDay);
    SendCommand(kSetClock, time, date);
}

// Each tick counts and sends one more query. A readable answer sets the count back to 0, so it
// tells how many queries have gone out since the last one.
void CDlgCameraInfo::OnTimer(UINT_PTR id) {
    if (id != kClockTimer || m_camera == 0) {
        return;
    }
    // A camera that does not answer still gets its clock item: the operator sees it is unknown.
    if (m_clockQueries >= kClockTries && !Info().IsItemShown(kClockItem)) {
        Info().ShowItem(kClockItem, GetLangText(L"IDS_CAMERATIME"), GetLangText(L"IDS_CAMERATIME_UNKNOWN"));
    }
    // The asking goes on after the item reads unknown, so a late answer still replaces that text
    // and enables the buttons.
    SendCommand(kClockQuery, 0, 0);
    ++m_clockQueries;
}

void CDlgCameraInfo::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->RequestRefresh(reinterpret_cast<uintptr_t>(this));
    }
}

BOOL CDlgCameraInfo::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Other notifications from the same buttons go on to the base class.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kCloseButton:
                OnCancel();
                return TRUE;
            case kPrevCamera:
                OnPrevCamera();
                return TRUE;
            case kNextCamera:
                OnNextCamera();
                return TRUE;
            case kRebootButton:
                OnReboot();
                return TRUE;
            case kClockButton:
                OnSyncTime();
                return TRUE;
            default:
                break;
        }
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

// The shown camera is left only when the mode is no longer valid. A dialog showing none adopts the
// event's camera in a valid mode, and for other cameras only the arrows can change.
void CDlgCameraInfo::OnCameraValidChange(uint32_t camera) {
    if (IsCurrent(camera)) {
        if (!IsValidMode()) {
            // Neighbours exist only in a valid mode: the dialog shows no camera.
            const uint32_t next = NextCamera(camera);
            SetCamera(next != 0 ? next : PrevCamera(camera));
        }
    } else if (m_camera == 0 && IsValidMode()) {
        SetCamera(camera);
    }
    UpdateNavButtons();
}

// ---- events

void CDlgCameraInfo::OnCameraAppend(uint32_t camera) {
    if (m_camera == 0 && IsValidMode()) {
        SetCamera(camera);
    }
    UpdateNavButtons();
}

// Runs while the camera is still in the list, since its neighbours are found from its own place
// there. The next camera is preferred, then the previous one: the last of three gives way to the
// second, and a lone camera leaves the dialog empty.
void CDlgCameraInfo::OnCameraPreRemove(uint32_t camera) {
    if (IsCurrent(camera)) {
        const uint32_t next = NextCamera(camera);
        SetCamera(next != 0 ? next : PrevCamera(camera));
    }
}

// Before the removal the leaving camera still counted as a neighbour, so the arrows are worked out
// again now that it is gone.
void CDlgCameraInfo::OnCameraRemove(uint32_t) {
    UpdateNavButtons();
}

// The sinks hear of every camera the service handles, so this and the handlers like it first drop
// events for cameras not shown.
void CDlgCameraInfo::OnCameraRename(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateNameItem();
    }
}

void CDlgCameraInfo::OnCameraGetType(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateTypeItem();
    }
}

void CDlgCameraInfo::OnCameraStateChange(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateConnectStateItem();
    }
}

void CDlgCameraInfo::OnCameraQualityChange(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateRTQualityItems();
    }
}

void CDlgCameraInfo::OnCameraRecordQualityChange(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdatePBQualityItems();
    }
}

void CDlgCameraInfo::OnCameraGetImageVersion(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateVersionItems();
    }
}

// Refreshes the items that change when the camera enters or leaves a window or a download. Window
// events pass true to include the local statistics, download events pass false.
void CDlgCameraInfo::UpdateShownItems(bool localStats) {
    UpdatePlayStateItem();
    UpdateRTQualityItems();
    UpdatePBQualityItems();
    if (localStats) {
        UpdateLocalStatItems();
    }
    UpdateDownItems();
}

void CDlgCameraInfo::OnVideoAppendCamera(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateShownItems(true);
    }
}

void CDlgCameraInfo::OnVideoRemoveCamera(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateShownItems(true);
    }
}

void CDlgCameraInfo::OnPBDownFinishCamera(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateShownItems(false);
    }
}

void CDlgCameraInfo::OnPBDownRemoveCamera(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateShownItems(false);
    }
}

void CDlgCameraInfo::OnPBDownAppendCamera(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateShownItems(false);
    }
}

void CDlgCameraInfo::OnCameraOnlineExInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateOnlineItem();
    }
}

void CDlgCameraInfo::OnCameraPTZExInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdatePTZItem();
    }
}

// This handler and the next end in the same call, so either event refreshes the down items as a
// whole.
void CDlgCameraInfo::OnCameraRTDownExInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateDownItems();
    }
}

void CDlgCameraInfo::OnCameraPBDownExInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateDownItems();
    }
}

void CDlgCameraInfo::OnCameraUpdateImageExInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateImageUpdateItem();
    }
}

void CDlgCameraInfo::OnCameraRTNServerExInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateRTNServerItem();
    }
}

void CDlgCameraInfo::OnCameraPBNServerExInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdatePBNServerItem();
    }
}

void CDlgCameraInfo::OnCameraPBNServerBKExInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdatePBNServerBKItem();
    }
}

void CDlgCameraInfo::OnCameraPBSDCardExInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdatePBSDCardItem();
    }
}

void CDlgCameraInfo::OnCameraPBNASExInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdatePBNASItem();
    }
}

// Each single capability event refreshes the whole group, through the same call RefreshAll makes.
void CDlgCameraInfo::OnCameraPCapaInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        HideCapaItems();
    }
}

void CDlgCameraInfo::OnCameraTCapaInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        HideCapaItems();
    }
}

void CDlgCameraInfo::OnCameraZCapaInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        HideCapaItems();
    }
}

void CDlgCameraInfo::OnCameraPresetCapaInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        HideCapaItems();
    }
}

// Refreshes the type item as well, unlike the capability handlers above. The next two handlers
// forward here and so do the same.
void CDlgCameraInfo::OnCameraDIntCapaInfo(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateTypeItem();
        HideCapaItems();
    }
}

void CDlgCameraInfo::OnCameraTmalCapaInfo(uint32_t camera) {
    OnCameraDIntCapaInfo(camera);
}

void CDlgCameraInfo::OnCameraWirelessCapaInfo(uint32_t camera) {
    OnCameraDIntCapaInfo(camera);
}

// Matters only in live view; for playback the handlers further down decide by the play source.
void CDlgCameraInfo::OnCameraRTOnline(uint32_t camera) {
    if (CameraInfoPlayMode() == 1) {
        OnCameraValidChange(camera);
    }
}

// The validity change goes first because it can move the dialog to another camera. The test after
// it then sees whether this camera is still shown, or has just been adopted.
void CDlgCameraInfo::OnCameraPriExpired(uint32_t camera) {
    OnCameraValidChange(camera);
    if (IsCurrent(camera)) {
        HidePriStateItems();
    }
}

void CDlgCameraInfo::OnCameraPriForbidden(uint32_t camera) {
    OnCameraPriExpired(camera);
}

// A playback validity event counts only for the play source it concerns.
void CDlgCameraInfo::OnCameraPBAutoValid(uint32_t camera) {
    if (CameraInfoPlayMode() == 2 && PlaySource() == 2) {
        OnCameraValidChange(camera);
    }
}

// This handler and the ones for the sources 8, 5 and 6 follow one pattern: the mode must be
// playback and the source must match. Each valid-change twin forwards to its partner, so both
// events pass the same test.
void CDlgCameraInfo::OnCameraPBNServer(uint32_t camera) {
    if (CameraInfoPlayMode() == 2 && PlaySource() == 4) {
        OnCameraValidChange(camera);
    }
}

void CDlgCameraInfo::OnCameraPBNServerValid(uint32_t camera) {
    OnCameraPBNServer(camera);
}

void CDlgCameraInfo::OnCameraPBNServerBK(uint32_t camera) {
    if (CameraInfoPlayMode() == 2 && PlaySource() == 8) {
        OnCameraValidChange(camera);
    }
}

void CDlgCameraInfo::OnCameraPBNServerBKValid(uint32_t camera) {
    OnCameraPBNServerBK(camera);
}

void CDlgCameraInfo::OnCameraPBSDCard(uint32_t camera) {
    if (CameraInfoPlayMode() == 2 && PlaySource() == 5) {
        OnCameraValidChange(camera);
    }
}

void CDlgCameraInfo::OnCameraPBSDCardValid(uint32_t camera) {
    OnCameraPBSDCard(camera);
}

void CDlgCameraInfo::OnCameraPBNAS(uint32_t camera) {
    if (CameraInfoPlayMode() == 2 && PlaySource() == 6) {
        OnCameraValidChange(camera);
    }
}

void CDlgCameraInfo::OnCameraPBNASValid(uint32_t camera) {
    OnCameraPBNAS(camera);
}

void CDlgCameraInfo::OnCameraConnServerParam(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateServerAddrItems();
    }
}

void CDlgCameraInfo::OnCameraCommandConn(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateCommandConnItems();
    }
}

void CDlgCameraInfo::OnCameraMediaConn(uint32_t camera) {
    if (IsCurrent(camera)) {
        UpdateMediaConnItems();
    }
}

// Gives the statistics only for the shown camera and only while it has a place in a video window;
// an index below 0 means it has none. Both callers then need just one null test.
IMediaStatMan* CDlgCameraInfo::ShownStats(uint32_t camera) {
    IVideoCameraMan* windows = GetVideoCameraMan();
    if (!IsCurrent(camera) || windows == nullptr || windows->GetIndex(camera) < 0) {
        return nullptr;
    }
    return GetMediaStatMan();
}

// Replaces only the value, so the tree is not rebuilt at each new measurement.
void CDlgCameraInfo::OnStatFPS(uint32_t camera) {
    if (IMediaStatMan* stats = ShownStats(camera)) {
        Info().SetItemValue(kFpsItem, FormatFpsText(uint32_t(stats->GetFPS(camera))));
    }
}

void CDlgCameraInfo::OnStatBPS(uint32_t camera) {
    if (IMediaStatMan* stats = ShownStats(camera)) {
        Info().SetItemValue(kBpsItem, FormatByteRateText(uint32_t(stats->GetBPS(camera))));
    }
}

// Other answers, such as those to a reboot, are passed over: only the class kClockAnswer with
// command 0 carries a clock. The first parameter holds the time and the second the date.
void CDlgCameraInfo::OnCameraOnlineCommand(uint32_t camera, const OnlineCommandParam* answer) {
    if (!IsCurrent(camera) || answer == nullptr || answer->cls != kClockAnswer || answer->command != 0) {
        return;
    }
    // A garbled clock is dropped rather than shown as some other date.
    const std::optional<TimeValue> clock = DecodeCameraClock(answer->params[0], answer->params[1]);
    // Returning here leaves the query count running and the buttons as they were, so a camera that
    // sends only garbled clocks ends up shown like one that does not answer.
    if (!clock) {
        return;
    }
    m_clockQueries = 0;
    const std::wstring text = FormatDateTime(*clock);
    // The item can already be there from an earlier answer or as the unknown text, and then only
    // its value is replaced.
    if (Info().IsItemShown(kClockItem)) {
        Info().SetItemValue(kClockItem, text);
    } else {
        Info().ShowItem(kClockItem, GetLangText(L"IDS_CAMERATIME"), text);
    }
    // The answer proves that the camera takes commands. Reboot still stays disabled for the kinds
    // IsCameraKindNoUpdate picks out, while the clock can be set on any camera that answered.
    GetDlgItem(kRebootButton)->EnableWindow(!IsCameraKindNoUpdate(camera));
    GetDlgItem(kClockButton)->EnableWindow(TRUE);
}

void CDlgCameraInfo::OnServerPrivilige(uint32_t server) {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    // A camera below several servers is matched by its top one, so an event from a server in
    // between changes nothing.
    if (m_camera != 0 && cameras != nullptr && cameras->GetTopServerFromCamera(m_camera) == server) {
        HidePrivilegeItems();
    }
}
