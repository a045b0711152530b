/*
 * Keeps the live camera tree in step with the device managers. The constructor hands the base
 * class kLiveRules, a table of functions that work out images and tooltips from the managers'
 * current state. Manager events arrive at the sink methods registered through ForEachLiveSink and
 * end in a refresh of a camera, a tip or a server text. Separately, a periodic tick blinks the
 * images and matches the sounds to the pending alarms, with m_alarmPlayers and m_alarmPlaying as
 * parallel arrays under one index. A search result takes its own path, from OnCameraSearch to
 * LoginFoundDevice.
 */
#include "app/dialogs/media/RightRealTimeHelper.h"

#include "app/core/CameraLists.h"
#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/ILocalServerMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangText.h"
#include "base/TextConv.h"

namespace {

// The order of the tests is the priority: a camera with both an analysis and a motion alarm shows
// the analysis image. 0 means no alarm image.
int LiveCameraAlarmImage(uint32_t camera) {
    ICameraExInfoMan* info = GetCameraExInfoMan();
    if (info->GetNVRanalyze(camera)) {
        return kImageCameraAnalysis;
    }
    IVideoSessionMan* sessions = GetVideoSessionMan();
    // The session manager may be null; the camera's own motion and plat flags then decide alone.
    if (info->GetMotion(camera) || info->GetPlat(camera) || (sessions && sessions->GetMotion(camera))) {
        return kImageCameraAlarm;
    }
    return info->GetLinestate(camera) ? kImageCameraLinestate : 0;
}

// Hardware outranks line state, which outranks disk. The disk case comes from the tree entry's
// flag, not from the server manager.
int LiveServerAlarmImage(uint32_t server, const TreeItemEntry& entry) {
    IServerKernelMan* servers = GetServerKernelMan();
    if (servers->GetNVRHardwareState(server)) {
        return kImageServerHardware;
    }
    if (servers->IsServerLinestateAlarm(server)) {
        return kImageServerLinestate;
    }
    return entry.flag ? kImageServerDisk : 0;
}

// Expired and forbidden are tested before the online flag, so a camera that is online but expired
// reads as expired.
std::wstring CameraStateText(uint32_t camera) {
    ICameraExInfoMan* info = GetCameraExInfoMan();
    if (info->GetPriExpired(camera)) {
        return GetLangText(L"IDS_CAMERASTATE_EXPIRED");
    }
    if (info->GetPriForbidden(camera)) {
        return GetLangText(L"IDS_CAMERASTATE_FORBIDDEN");
    }
    return GetLangText(info->GetRTOnline(camera) ? L"IDS_CAMERASTATE_ONLINE" : L"IDS_CAMERASTATE_OFFLINE");
}

// The first value decides whether there is any state to tell, and the second picks online or
// offline. With the first at zero the text is empty.
std::wstring RTNServerText(uint32_t camera) {
    ICameraExInfoMan* info = GetCameraExInfoMan();
    if (!info->GetRTNServerExInfo1(camera)) {
        return {};
    }
    return GetLangText(info->GetRTNServerExInfo2(camera) ? L"IDS_RTNSERVER_ONLINE"
                                                         : L"IDS_RTNSERVER_OFFLINE");
}

std::wstring CameraConnTypeText(uint32_t camera) {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    ICameraExInfoMan* info = GetCameraExInfoMan();
    const int serverType = GetServerKernelMan()->GetServerType(cameras->GetParentServerFromCamera(camera));
    const uint32_t source = cameras->GetMSUserType(camera);
    // Both values are needed: a relay server that is set but offline leaves the camera counted as
    // direct.
    const bool relayed = info->GetRTNServerExInfo1(camera) && info->GetRTNServerExInfo2(camera);
    const wchar_t* relayDependent = relayed ? L"IDS_RTCONNTYPE_RELAYSERVER" : L"IDS_RTCONNTYPE_DIRECT";
    const wchar_t* key = nullptr;
    // For server type 4 a source other than 4 or 5 falls through to the connect mode. Source 2
    // with mode 1 and an offline relay server, for instance, gives the direct text. For other
    // server types an unlisted source returns an empty text, so key is never null at the final
    // lookup.
    if (serverType == 4) {
        switch (source) {
            case 4:
                key = L"IDS_RTCONNTYPE_LINUXNVR";
                break;
            case 5:
                key = L"IDS_RTCONNTYPE_RELAYSERVER";
                break;
            default:
                switch (cameras->GetMSConnectMode(camera)) {
                    case 1:
                        key = relayDependent;
                        break;
                    case 2:
                        key = L"IDS_RTCONNTYPE_DIRECT";
                        break;
                    case 3:
                        key = L"IDS_RTCONNTYPE_RELAYSERVER";
                        break;
                    default:
                        // The 0x8000 bit counts only when the connect mode is none of 1, 2 and 3,
                        // and it then outranks the relay state.
                        key = (cameras->GetCameraExInfo(camera) & 0x8000) ? L"IDS_RTCONNTYPE_AUTORELAY"
                                                                          : relayDependent;
                        break;
                }
        }
    } else {
        switch (source) {
            case 2:
                key = L"IDS_RTCONNTYPE_DIRECT";
                break;
            case 3:
                key = L"IDS_RTCONNTYPE_WINNVR";
                break;
            case 4:
                key = L"IDS_RTCONNTYPE_LINUXNVR";
                break;
            case 5:
                key = L"IDS_RTCONNTYPE_RELAYSERVER";
                break;
            default:
                return {};
        }
    }
    return GetLangText(key);
}

std::wstring LiveCameraTip(uint32_t camera) {
    std::wstring name;
    GetCameraKernelMan()->GetCameraName(name, camera);
    std::wstring tip = FirstTipLine(L"IDS_CAMERANAME", name);
    tip = AppendTipLine(tip, L"IDS_CAMERASTATE", CameraStateText(camera));
    tip = AppendTipLine(tip, L"IDS_RTNSERVER", RTNServerText(camera));
    tip = AppendTipLine(tip, L"IDS_RTCONNTYPE", CameraConnTypeText(camera));
    // Appended by hand instead of through AppendTipLine because it has no label; the double line
    // break leaves one blank line above it.
    if (GetCameraExInfoMan()->GetPBNASExInfo2(camera)) {
        tip += L"\r\n\r\n" + GetLangText(L"IDS_NVR_RECORDING");
    }
    return tip;
}

bool LiveCameraShown(uint32_t camera) {
    return IsRTCameraShown(camera, true);
}

// Entries match the members of CameraTreeRules by position, so a reordering there must be repeated
// here.
const CameraTreeRules kLiveRules{1,
                                 LiveCameraShown,
                                 IsCameraViewRestricted,
                                 LiveCameraAlarmImage,
                                 LiveServerAlarmImage,
                                 LiveCameraTip,
                                 OpenRTCameraInWindow,
                                 OpenRTCameraInFreeWindow,
                                 nullptr};

}  // namespace

namespace {

// One list serves both registering and unregistering, so the two cannot drift apart; a new sink
// interface needs its line here. The casts pick the exact base subobject, as each sink base has
// its own address within the helper.
template <class Register>
void ForEachLiveSink(CRightRealTimeHelper* self, Register reg) {
    reg(GetServerKernelMan(), static_cast<IServerCameraListSink*>(self));
    reg(GetCameraKernelMan(), static_cast<ICameraReMSTypeSink*>(self));
    ICameraExInfoMan* info = GetCameraExInfoMan();
    reg(info, static_cast<ICameraRTOnlineSink*>(self));
    reg(info, static_cast<ICameraRTOnlineExSink*>(self));
    reg(info, static_cast<ICameraRTNServerExInfoSink*>(self));
    reg(info, static_cast<ICameraMotionSink*>(self));
    reg(info, static_cast<ICameraPlatSink*>(self));
    reg(info, static_cast<ICameraLinestateSink*>(self));
    reg(info, static_cast<ICameraNVRanalyzeSink*>(self));
    reg(GetVideoSessionMan(), static_cast<ISessionMotionSink*>(self));
    reg(GetPlaySettingMan(), static_cast<IRTShowTypeSink*>(self));
    reg(GetPlaySettingMan(), static_cast<IRTShowFilterSink*>(self));
    reg(GetConfigSettingMan(), static_cast<IAlarmMotionEnableSink*>(self));
    reg(GetConfigSettingMan(), static_cast<IAlarmPlatEnableSink*>(self));
    reg(GetCameraSearchMan(), static_cast<ICameraSearchSink*>(self));
}

}  // namespace

CRightRealTimeHelper::CRightRealTimeHelper(CTreeCtrl* tree) : CCameraTreeCore(tree, kLiveRules) {
    ForEachLiveSink(this, [](auto* manager, auto* sink) { zelk::RegisterSink(manager, sink); });
    for (auto& player : m_alarmPlayers) {
        player = ViewerMan::CreateAudioPlay();
        // A slot stays null when no player could be made, and its alarm is then silent:
        // UpdateAlarmSound and the destructor skip null slots.
        if (player) {
            player->Register(this);
        }
    }
}

// Each player is stopped and detached before its release, so it holds no pointer to the helper
// afterwards. The manager sinks are unregistered in this body, while the sink bases and the tree
// core are still whole.
CRightRealTimeHelper::~CRightRealTimeHelper() {
    for (auto& player : m_alarmPlayers) {
        if (player) {
            player->Stop();
            player->Unregister(this);
            ViewerMan::ReleaseAudioPlay(player);
            player = nullptr;
        }
    }
    ForEachLiveSink(this, [](auto* manager, auto* sink) { zelk::UnregisterSink(manager, sink); });
}

// --- tooltips, blinking, sounds ---

void CRightRealTimeHelper::OnBlinkCameras() {
    // Flipped once before the loop, so all cameras get their image for the same blink phase.
    m_cameraBlink = !m_cameraBlink;
    for (const auto& [camera, entry] : m_cameras) {
        SetImageOnChange(entry.item, GetCameraImage(camera));
    }
}

// Called again on each tick, so it must change nothing while the wanted file already plays. A clip
// that ends has its flag cleared by OnPlayComplete, and the next call with play set starts it
// again; that is how a sound repeats for as long as its alarm lasts.
void CRightRealTimeHelper::UpdateAlarmSound(int index, bool play, const std::wstring& file) {
    ViewerMan::IAudioPlay* player = m_alarmPlayers[index];
    if (!player) {
        return;
    }
    if (play) {
        const wchar_t* current = player->GetFile();
        // A changed file stops the old clip and the next test starts the new one in the same call.
        // An emptied file name stops the clip and starts nothing. The player's file may be null
        // and then compares as empty.
        if (m_alarmPlaying[index] && (file.empty() || file != (current ? current : L""))) {
            player->Stop();
            m_alarmPlaying[index] = 0;
        }
        // The flag is set only when PlayFile succeeds, so a file that fails to play is tried again
        // on the next call.
        if (!m_alarmPlaying[index] && !file.empty() && player->PlayFile(file.c_str(), 0)) {
            m_alarmPlaying[index] = 1;
        }
    } else if (m_alarmPlaying[index]) {
        player->Stop();
        m_alarmPlaying[index] = 0;
    }
}

void CRightRealTimeHelper::UpdateCameraAlarmSounds() {
    IConfigSettingMan* settings = GetConfigSettingMan();
    ICameraExInfoMan* info = GetCameraExInfoMan();
    // Both settings must be on. With either off, the calls below still run with play false, which
    // stops a sound already playing.
    const bool on = settings->GetAlarmAudio() && settings->GetAlarmMotion();
    UpdateAlarmSound(
        0, on && (!info->GetMotionCamerasUnacked().empty() || !info->GetPlatCamerasUnacked().empty()),
        settings->GetAlarmAudioCamera());
    // Camera and server line state alarms share this slot, so the sound ends only when both lists
    // are empty.
    UpdateAlarmSound(1,
                     on && (!info->GetLinestateCamerasUnacked().empty() ||
                            !GetServerKernelMan()->GetLinestateAlarmServers().empty()),
                     settings->GetAlarmAudioLinestate());
    UpdateAlarmSound(2, on && !info->GetNVRanalyzeCamerasUnacked().empty(),
                     settings->GetAlarmAudioNVRanalyze());
}

void CRightRealTimeHelper::UpdateServerAlarmSound() {
    IConfigSettingMan* settings = GetConfigSettingMan();
    const bool on = settings->GetAlarmAudio() && settings->GetAlarmMotion();
    // Slot 3 is left to this method alone, while UpdateCameraAlarmSounds drives slots 0 to 2.
    UpdateAlarmSound(3, on && !GetServerKernelMan()->GetNVRHardwareServers().empty(),
                     settings->GetAlarmAudioNVRhardware());
}

void CRightRealTimeHelper::OnPlayComplete(ViewerMan::IAudioPlay* player) {
    for (int i = 0; i < 4; ++i) {
        // The player is matched by pointer, since the callback carries no index. Only the flag
        // changes here; whether to play again is left to the next tick.
        if (m_alarmPlayers[i] == player) {
            m_alarmPlaying[i] = 0;
        }
    }
}

// --- commands ---

void CRightRealTimeHelper::ShowCameraDebugInfo(uint32_t camera) {
    // The call below needs its leading ::, without which the method would call itself endlessly.
    if (IsTreeCamera(camera)) {
        ::ShowCameraDebugInfo(camera);
    }
}

void CRightRealTimeHelper::OnCameraSearch(int deviceId) {
    ICameraSearchMan* search = GetCameraSearchMan();
    if (!search->GetSearchEnabled()) {
        return;
    }
    LocalServerInfo found = search->GetSearchResult(deviceId);
    // Only results with an id and a device value of 1 go on to a login.
    if (found.id == 0 || found.deviceValue != 1) {
        return;
    }
    // The fallback name is filled in before the comparison below, so an unnamed device is compared
    // under the name it would log in with.
    if (found.name.empty()) {
        found.name = found.deviceText.empty() ? GetLangText(L"IDS_CAMERANAME_UNKNOWN") : found.deviceText;
    }
    ILocalServerMan* local = GetLocalServerMan();
    if (local->HasLocalServer(found.id)) {
        const LocalServerInfo stored = local->GetLocalServerInfo(found.id);
        // A known device is left alone only if name, address and port are unchanged and it still
        // accepts the stored password. A port moved from 80 to 81 is enough for a new login. The
        // password check comes last, so it is skipped once a field differs.
        if (stored.name == found.name && stored.address == found.address && stored.port == found.port &&
            search->CheckDevicePassword(found.id, WideToAnsi(stored.password))) {
            return;
        }
        LoginFoundDevice(found, true);
    } else if (GetConfigSettingMan()->GetAutoSearchCamera()) {
        // An unknown device is logged in only when automatic search is on; it has no earlier login
        // to replace.
        LoginFoundDevice(found, false);
    }
}

void CRightRealTimeHelper::LoginFoundDevice(LocalServerInfo info, bool relogin) {
    ICameraSearchMan* search = GetCameraSearchMan();
    if (search->HasDevicePassword(info.id)) {
        // Taken from the settings under the device id, whereas OnCameraSearch tried the password
        // of the local server record. A device that has no password skips this block and keeps the
        // info as passed in.
        info.password = GetConfigSettingMan()->GetCameraPass(info.id);
        // An announcement on the LAN proves nothing: a stored password goes only to a device
        // that answers its check, and a failing device neither logs in nor logs the known one out.
        if (info.password.empty() || !search->CheckDevicePassword(info.id, WideToAnsi(info.password))) {
            return;
        }
    }
    ILocalServerMan* local = GetLocalServerMan();
    if (relogin) {
        // The old login is dropped only after the password check above has passed. A zero handle
        // means there is nothing to log out.
        if (const uint32_t server = local->GetLocalServerHandle(info.id)) {
            GetServerKernelMan()->Logout(server);
        }
    }
    local->LoginLocalServer(info);
}

// --- events ---

void CRightRealTimeHelper::OnServerCameraList(uint32_t server) {
    if (IsLocalServer(server)) {
        UpdateServerTextAndTip(server);
    }
}

// The server's text and tip are renewed whenever a camera comes or goes, but only under a local
// server.
void CRightRealTimeHelper::FollowLocalServerOf(uint32_t camera) {
    const uint32_t server = GetCameraKernelMan()->GetParentServerFromCamera(camera);
    if (IsLocalServer(server)) {
        UpdateServerTextAndTip(server);
    }
}

void CRightRealTimeHelper::OnCameraAppend(uint32_t camera) {
    AddCamera(camera);
    FollowLocalServerOf(camera);
}
void CRightRealTimeHelper::OnCameraPreRemove(uint32_t camera) {
    RemoveCamera(camera);
    // The parent is asked of the camera manager, not of the tree, so the lookup does not depend on
    // the node just removed.
    FollowLocalServerOf(camera);
}
void CRightRealTimeHelper::OnCameraRTOnline(uint32_t camera) {
    // The tip's state line reads the online flag, so it is rebuilt along with the refresh.
    UpdateCameraTip(camera);
    RefreshCamera(camera, false);
}
void CRightRealTimeHelper::OnCameraRTOnlineEx(uint32_t camera) {
    RefreshCamera(camera, false);
}
void CRightRealTimeHelper::OnCameraReMSType(uint32_t camera) {
    // The connection line of the tip depends on the camera's source type; nothing else in the tree
    // is renewed here.
    UpdateCameraTip(camera);
}
void CRightRealTimeHelper::OnCameraRTNServerExInfo(uint32_t camera) {
    // Two tip lines use these values: the relay server state and, through the relayed test, the
    // connection type.
    UpdateCameraTip(camera);
}

// Only show type 4 needs the camera refreshed at once. Under other types the next OnBlinkCameras
// pass asks for the image again anyway.
void CRightRealTimeHelper::RefreshOnAlarm(uint32_t camera) {
    if (GetPlaySettingMan()->GetRTShowType() == 4) {
        RefreshCamera(camera, false);
    }
}
void CRightRealTimeHelper::OnCameraMotion(uint32_t camera) {
    RefreshOnAlarm(camera);
}
void CRightRealTimeHelper::OnCameraPlat(uint32_t camera) {
    RefreshOnAlarm(camera);
}
void CRightRealTimeHelper::OnCameraLinestate(uint32_t camera) {
    RefreshOnAlarm(camera);
}
void CRightRealTimeHelper::OnCameraNVRanalyze(uint32_t camera) {
    RefreshOnAlarm(camera);
}
void CRightRealTimeHelper::OnSessionMotion(uint32_t camera) {
    // Session motion goes by the tree mode, not by show type 4 as the four alarm events above do.
    if (IsTreeMode()) {
        RefreshCamera(camera, false);
    }
}
void CRightRealTimeHelper::OnRTShowType() {
    RefreshAllCameras();
}
void CRightRealTimeHelper::OnRTShowFilter() {
    RefreshAllCameras();
}
void CRightRealTimeHelper::OnAlarmMotionEnable() {
    // Switching the alarm setting can affect many cameras at once, so the whole tree is refreshed,
    // under the same show type condition as RefreshOnAlarm.
    if (GetPlaySettingMan()->GetRTShowType() == 4) {
        RefreshAllCameras();
    }
}
void CRightRealTimeHelper::OnAlarmPlatEnable() {
    OnAlarmMotionEnable();
}
