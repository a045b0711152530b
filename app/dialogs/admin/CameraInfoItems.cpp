// The camera information tree's item groups: each first takes its items off the tree, then shows
// what applies to the current camera.
#include <algorithm>

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/dialogs/admin/DlgCameraInfo.h"
#include "app/model/playback/IPBDownMediaKernelMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"
#include "base/TextConv.h"

namespace {

// A missing manager reads as mode 0, which matches neither mode 1 nor mode 2 in the tests below.
int PlayMode() {
    IPlayModeMan* mode = GetPlayModeMan();
    return mode != nullptr ? mode->GetPlayMode() : 0;
}

std::wstring Text(const wchar_t* key) {
    return GetLangText(key);
}

std::wstring Port(int port) {
    // The cast keeps the low 16 bits, so 65616 prints as 80.
    return FormatInteger(uint16_t(port), 1, L'0', 10);
}

// One address group of the connection server's description, with the item ids and keys it shows
// under.
struct AddressGroup {
    uint32_t publicAddress, publicPort, publicTcp, publicUdp;
    const wchar_t *publicAddressKey, *publicPortKey, *publicTcpKey, *publicUdpKey;
    uint32_t localAddress, localPort, localTcp, localUdp;
    const wchar_t *localAddressKey, *localPortKey, *localTcpKey, *localUdpKey;
};

// The row order must match the parts array in UpdateServerAddrItems, which walks both with one
// index. Within a row the ids after localAddress are left free for further local addresses.
constexpr AddressGroup kAddressGroups[] = {
    {7425, 7440, 7441, 7442, L"IDS_PUBLIC_IP", L"IDS_PUBLIC_PORT", L"IDS_PUBLIC_TCP", L"IDS_PUBLIC_UDP", 7472,
     7488, 7489, 7490, L"IDS_LOCAL_IP", L"IDS_LOCAL_PORT", L"IDS_LOCAL_TCP", L"IDS_LOCAL_UDP"},
    {7681, 7696, 7697, 7698, L"IDS_PUBLIC_IP_DIRECT", L"IDS_PUBLIC_PORT_DIRECT", L"IDS_PUBLIC_TCP_DIRECT",
     L"IDS_PUBLIC_UDP_DIRECT", 7728, 7744, 7745, 7746, L"IDS_LOCAL_IP_DIRECT", L"IDS_LOCAL_PORT_DIRECT",
     L"IDS_LOCAL_TCP_DIRECT", L"IDS_LOCAL_UDP_DIRECT"},
    {7937, 7952, 7953, 7954, L"IDS_PUBLIC_IP_RELAY", L"IDS_PUBLIC_PORT_RELAY", L"IDS_PUBLIC_TCP_RELAY",
     L"IDS_PUBLIC_UDP_RELAY", 7984, 8000, 8001, 8002, L"IDS_LOCAL_IP_RELAY", L"IDS_LOCAL_PORT_RELAY",
     L"IDS_LOCAL_TCP_RELAY", L"IDS_LOCAL_UDP_RELAY"},
};
// Five addresses take the ids 7472 to 7476 in the first group. With more than sixteen, the ids
// would run into 7488, the id of the local port.
constexpr size_t kMostLocalAddresses = 5;

// A port pair of a description part: the public pair first, then the local one.
uint16_t PartPort(const DeviceDetailPart& part, size_t index) {
    // A list that is too short reads as port 0, for which no row is shown.
    return index < part.values.size() ? part.values[index] : 0;
}

}  // namespace

void CDlgCameraInfo::UpdateNameItem() {
    Info().HideItem(256);
    Info().ShowItem(256, Text(L"IDS_CAMERANAME"), GetCameraShowName(m_camera));
}

// The row is shown even when the serial is empty, as it is when there is no camera manager.
void CDlgCameraInfo::UpdateSerialItem() {
    Info().HideItem(512);
    std::wstring serial;
    if (ICameraKernelMan* cameras = GetCameraKernelMan()) {
        cameras->GetCameraSerial(serial, m_camera);
    }
    Info().ShowItem(512, Text(L"IDS_SERIALNUMBER"), serial);
}

void CDlgCameraInfo::UpdateTypeItem() {
    Info().HideItem(768);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    ICameraExInfoMan* ex = GetCameraExInfoMan();
    // Both managers feed the model text, so without either of them the row stays off.
    if (cameras == nullptr || ex == nullptr) {
        return;
    }
    std::wstring serial;
    cameras->GetCameraSerial(serial, m_camera);
    Info().ShowItem(768, Text(L"IDS_TYPE"),
                    GetCameraModelText(cameras->GetCameraType(m_camera), cameras->GetCameraChannel(m_camera),
                                       ex->Get3GCapaInfo(m_camera), ex->GetWirelessCapaInfo(m_camera),
                                       ex->GetDIntCapaInfo(m_camera), ex->GetICRCapaInfo(m_camera),
                                       ex->GetTmalCapaInfo(m_camera), serial));
}

// The group appears only if at least one version is nonzero, and each version row only for its own
// nonzero value. Only the head id 1024 is hidden before the rebuild, so the rows under it depend
// on being taken off together with their head.
void CDlgCameraInfo::UpdateVersionItems() {
    Info().HideItem(1024);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    const uint32_t boot = cameras != nullptr ? cameras->GetBootloaderVersion(m_camera) : 0;
    const uint32_t firmware = cameras != nullptr ? cameras->GetFirmwareVersion(m_camera) : 0;
    if (boot == 0 && firmware == 0) {
        return;
    }
    Info().ShowItem(1024, Text(L"IDS_CAMERA_VERSION"), L"");
    if (firmware != 0) {
        Info().ShowItem(1280, Text(L"IDS_FIRMWARE_VERSION"), FormatVersion3Text(firmware));
    }
    if (boot != 0) {
        Info().ShowItem(1536, Text(L"IDS_BOOTLOADER_VERSION"), FormatPackedVersionText(boot));
    }
    // The camera manager cannot be null here: without it both versions are 0 and the method has
    // already returned. The row is left out when the stored time does not decode.
    if (const std::optional<TimeValue> time = DecodeImageTime(cameras->GetUpdateTime(m_camera))) {
        Info().ShowItem(1792, Text(L"IDS_UPDATETIME"), FormatDateTime(*time));
    }
}

namespace {

bool InWindow(uint32_t camera) {
    IVideoCameraMan* windows = GetVideoCameraMan();
    // A negative index means no window shows the camera; a missing manager counts the same.
    return windows != nullptr && windows->GetIndex(camera) >= 0;
}

bool Downloading(uint32_t camera) {
    IPBDownMan* downloads = GetPBDownMan();
    return downloads != nullptr && downloads->IsDownloading(camera);
}

// Goes from the camera to its parent server and asks that server's type. Without either manager
// the result is 0, for which QualityServer answers false.
int ServerType(uint32_t camera) {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    IServerKernelMan* servers = GetServerKernelMan();
    return cameras != nullptr && servers != nullptr
               ? servers->GetServerType(cameras->GetParentServerFromCamera(camera))
               : 0;
}

// A quality is shown for a server of type 2, or of type 4 while the camera is in a window.
bool QualityServer(uint32_t camera) {
    const int type = ServerType(camera);
    return type == 2 || (type == 4 && InWindow(camera));
}

}  // namespace

// A download takes precedence over a window, so a camera that has both shows the download's
// source. In a window with a play mode other than 1 or 2 the row appears with an empty value; with
// neither download nor window there is no row.
void CDlgCameraInfo::UpdatePlayStateItem() {
    Info().HideItem(2048);
    std::wstring value;
    if (Downloading(m_camera)) {
        IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan();
        value = GetPlaySourceDownText(media != nullptr ? media->GetPlaySource(m_camera) : 0);
    } else if (InWindow(m_camera)) {
        if (PlayMode() == 1) {
            value = Text(L"IDS_RTPLAY");
        } else if (PlayMode() == 2) {
            IPBMediaKernelMan* media = GetPBMediaKernelMan();
            value = GetPlaySourceText(media != nullptr ? media->GetPlaySource(m_camera) : 0);
        }
    } else {
        return;
    }
    Info().ShowItem(2048, Text(L"IDS_PLAYSTATE"), value);
}

void CDlgCameraInfo::UpdateConnectStateItem() {
    Info().HideItem(2304);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    const uint32_t state = cameras != nullptr ? cameras->GetCameraState(m_camera) : 0;
    // State 0, which also stands for a missing manager, leaves the row off.
    if (state != 0) {
        Info().ShowItem(2304, Text(L"IDS_CONNECTSTATE"), GetCameraStateText(state));
    }
}

void CDlgCameraInfo::HideCameraTimeItem() {
    Info().HideItem(2305);
}

// Builds one quality group with its header at head and its rows at fixed steps above it. A head of
// 2560 gives rows 2816, 3072 and 3328, just below 3584, the head of the recorded quality, so a
// further row would need new ids.
void CDlgCameraInfo::ShowQualityItems(uint32_t head, const wchar_t* key, const CameraQualityInfo& quality) {
    // A bit rate alone does not bring the group up: with frame rate and resolution both 0, even
    // the header is left out.
    if (quality.frameRate == 0 && quality.resolution == 0) {
        return;
    }
    Info().ShowItem(head, Text(key), L"");
    Info().ShowItem(head + 256, Text(L"IDS_FRAMERATE"),
                    GetFrameRateText(quality.frameRate) + L" " + Text(L"IDS_FPS"));
    Info().ShowItem(head + 512, Text(L"IDS_RESOLUTION"), GetResolutionText(m_camera, quality.resolution));
    Info().ShowItem(head + 768, Text(L"IDS_BITRATE"),
                    FormatNumberW(int32_t(quality.bitrate), 1, L'0', 10) + L" " + Text(L"IDS_KBPS"));
}

// Live quality needs play mode 1 as well as a server whose type shows quality; a change in either
// calls for another run.
void CDlgCameraInfo::UpdateRTQualityItems() {
    Info().HideItem(2560);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    if (cameras != nullptr && PlayMode() == 1 && QualityServer(m_camera)) {
        ShowQualityItems(2560, L"IDS_RTQUALITY", cameras->GetQuality(m_camera));
    }
}

void CDlgCameraInfo::UpdatePBQualityItems() {
    Info().HideItem(3584);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    // A download shows its recorded quality whatever the play mode and server type. Otherwise both
    // mode 2 and a quality server are needed.
    if (cameras != nullptr && (Downloading(m_camera) || (PlayMode() == 2 && QualityServer(m_camera)))) {
        ShowQualityItems(3584, L"IDS_PBQUALITY", cameras->GetRecordQuality(m_camera));
    }
}

void CDlgCameraInfo::UpdateLocalStatItems() {
    Info().HideItem(4608);
    IMediaStatMan* stats = GetMediaStatMan();
    // These figures are shown only for a camera in a window, so a download without one gets no
    // local statistics.
    if (stats == nullptr || !InWindow(m_camera)) {
        return;
    }
    Info().ShowItem(4608, Text(L"IDS_LOCALSTAT"), L"");
    Info().ShowItem(4864, Text(L"IDS_FRAMERATE"), FormatFpsText(uint32_t(stats->GetFPS(m_camera))));
    Info().ShowItem(5120, Text(L"IDS_BITRATE"), FormatByteRateText(uint32_t(stats->GetBPS(m_camera))));
}

// Kind 1 gives a single address and port, kind 2 up to three groups of public and local addresses
// taken from the camera's description. For another kind the whole group stays off.
void CDlgCameraInfo::UpdateServerAddrItems() {
    Info().HideItem(5376);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    if (cameras == nullptr) {
        return;
    }
    const uint32_t kind = cameras->GetConnServerType(m_camera);
    if (kind == 1) {
        const DeviceTextInfo address = cameras->GetConnServerAddr(m_camera);
        if (address.text.empty()) {
            return;
        }
        Info().ShowItem(5376, Text(L"IDS_SERVERADDR"), L"");
        Info().ShowItem(6144, Text(L"IDS_IP"), address.text);
        // Tested after the cut to 16 bits, to agree with what Port prints: 65536 counts as no
        // port.
        if (uint16_t(address.value) != 0) {
            Info().ShowItem(6400, Text(L"IDS_PORT"), Port(int(address.value)));
        }
        return;
    }
    if (kind != 2) {
        return;
    }
    // The description's first three parts in order; each part's first port pair is its public one,
    // the second its local one.
    const DeviceDetailInfo detail = cameras->GetCameraDetail(m_camera);
    // The same order as the rows of kAddressGroups, since the loop below pairs them by index.
    const DeviceDetailPart* parts[] = {&detail.direct, &detail.relayA, &detail.relayB};
    // Ports are shown only beside an address, so a description holding nothing but ports must not
    // leave a bare header in the tree.
    const bool any = std::any_of(std::begin(parts), std::end(parts), [](const DeviceDetailPart* part) {
        return !part->text.empty() || !part->list.empty();
    });
    if (!any) {
        return;
    }
    Info().ShowItem(5376, Text(L"IDS_SERVERADDR"), L"");
    // Merges equal ports into one row: TCP 8000 with UDP 8000 gives a single row under the
    // combined key, 8000 with 8001 gives two, and 8000 with 0 gives only the TCP row. Two zeros
    // give none.
    const auto showPorts = [this](uint16_t tcp, uint16_t udp, uint32_t both, uint32_t tcpItem,
                                  uint32_t udpItem, const wchar_t* bothKey, const wchar_t* tcpKey,
                                  const wchar_t* udpKey) {
        if (tcp != 0 && tcp == udp) {
            Info().ShowItem(both, Text(bothKey), Port(tcp));
            return;
        }
        if (tcp != 0) {
            Info().ShowItem(tcpItem, Text(tcpKey), Port(tcp));
        }
        if (udp != 0) {
            Info().ShowItem(udpItem, Text(udpKey), Port(udp));
        }
    };
    for (size_t g = 0; g < std::size(kAddressGroups); ++g) {
        const AddressGroup& ids = kAddressGroups[g];
        const DeviceDetailPart& part = *parts[g];
        if (!part.text.empty()) {
            Info().ShowItem(ids.publicAddress, Text(ids.publicAddressKey), part.text);
            // Within a pair the TCP port comes first: values 0 and 1 are the public TCP and UDP
            // ports, 2 and 3 the local ones.
            showPorts(PartPort(part, 0), PartPort(part, 1), ids.publicPort, ids.publicTcp, ids.publicUdp,
                      ids.publicPortKey, ids.publicTcpKey, ids.publicUdpKey);
        }
        // Local ports depend on a local address, so without one they are skipped even if they are
        // set.
        if (part.list.empty()) {
            continue;
        }
        // A single address keeps the plain label. Several are numbered from 1 while their ids
        // count from 0, so in the first group the second address is labelled 2 and has id 7473.
        // Addresses past kMostLocalAddresses are dropped.
        if (part.list.size() == 1) {
            Info().ShowItem(ids.localAddress, Text(ids.localAddressKey), part.list[0]);
        } else {
            for (size_t i = 0; i < std::min(part.list.size(), kMostLocalAddresses); ++i) {
                Info().ShowItem(ids.localAddress + uint32_t(i),
                                Text(ids.localAddressKey) + std::to_wstring(i + 1), part.list[i]);
            }
        }
        showPorts(PartPort(part, 2), PartPort(part, 3), ids.localPort, ids.localTcp, ids.localUdp,
                  ids.localPortKey, ids.localTcpKey, ids.localUdpKey);
    }
}

// Shared by the command and the media connection. A head of 8960 gives the address 9216, the port
// 9472 and the type 10240, all below 10496, where the media group starts. An empty address
// suppresses the whole group, its type included.
void CDlgCameraInfo::ShowConnItems(uint32_t head, const wchar_t* key, const CameraConnInfo& conn) {
    if (conn.address.empty()) {
        return;
    }
    Info().ShowItem(head, Text(key), L"");
    Info().ShowItem(head + 256, Text(L"IDS_IP"), conn.address);
    // Only the port row is optional; the connection type is shown even when the port is 0.
    if (uint16_t(conn.port) != 0) {
        Info().ShowItem(head + 512, Text(L"IDS_PORT"), Port(conn.port));
    }
    Info().ShowItem(head + 1280, Text(L"IDS_CONNECTTYPE"), GetConnTypeText(conn.type));
}

void CDlgCameraInfo::UpdateCommandConnItems() {
    Info().HideItem(8960);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    // The details are asked for only once the camera is known to have such a connection; otherwise
    // the group just stays hidden.
    if (cameras != nullptr && cameras->HasCommandConn(m_camera)) {
        ShowConnItems(8960, L"IDS_CONNECT_COMMAND", cameras->GetCommandConnInfo(m_camera));
    }
}

void CDlgCameraInfo::UpdateMediaConnItems() {
    Info().HideItem(10496);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    if (cameras != nullptr && cameras->HasMediaConn(m_camera)) {
        ShowConnItems(10496, L"IDS_CONNECT_MEDIA", cameras->GetMediaConnInfo(m_camera));
    }
}

void CDlgCameraInfo::HideCapaItems() {
    Info().HideItem(15104);
}

void CDlgCameraInfo::HidePrivilegeItems() {
    Info().HideItem(17184);
}

void CDlgCameraInfo::HidePriStateItems() {
    Info().HideItem(16896);
}

// Puts the header back before the rows that belong under it. The updaters called here hide their
// own ids first, so each can also run alone to refresh its part without rebuilding the group.
void CDlgCameraInfo::UpdateExInfoItems() {
    Info().HideItem(12032);
    Info().ShowItem(12032, Text(L"IDS_EXINFO"), L"");
    UpdateOnlineItem();
    UpdatePTZItem();
    UpdateImageUpdateItem();
    UpdateDownItems();
    UpdateRTNServerItem();
    UpdatePBNServerItem();
    UpdatePBNServerBKItem();
    UpdatePBSDCardItem();
    UpdatePBNASItem();
}

namespace {

// A status item of the extended information: its text in the name column.
void ShowFlagItem(CInfoHelper& info, uint32_t id, bool shown, const wchar_t* key, const std::wstring& value) {
    // Hiding comes first in both cases, so a flag that has turned off leaves no old row behind and
    // one still on gets its current text.
    info.HideItem(id);
    if (shown) {
        info.ShowItem(id, GetLangText(key), value);
    }
}

}  // namespace

// This row is always shown, unlike the other status rows: the flag picks the text and not whether
// the row appears. A missing manager reads as offline.
void CDlgCameraInfo::UpdateOnlineItem() {
    ICameraExInfoMan* ex = GetCameraExInfoMan();
    const bool online = ex != nullptr && ex->GetOnlineExInfo(m_camera);
    ShowFlagItem(Info(), 12288, true, online ? L"IDS_ONLINE" : L"IDS_OFFLINE", L"");
}

void CDlgCameraInfo::UpdatePTZItem() {
    ICameraExInfoMan* ex = GetCameraExInfoMan();
    ShowFlagItem(Info(), 12544, ex != nullptr && ex->GetPTZExInfo(m_camera), L"IDS_SUPPORT_PTZ", L"");
}

void CDlgCameraInfo::UpdateImageUpdateItem() {
    ICameraExInfoMan* ex = GetCameraExInfoMan();
    ShowFlagItem(Info(), 12800, ex != nullptr && ex->GetUpdateImageExInfo(m_camera),
                 L"IDS_SUPPORT_IMAGEUPDATE", L"");
}

// Both rows are hidden up front because the return for a missing manager comes before ShowFlagItem
// could hide them.
void CDlgCameraInfo::UpdateDownItems() {
    Info().HideItem(13056);
    Info().HideItem(13312);
    ICameraExInfoMan* ex = GetCameraExInfoMan();
    if (ex == nullptr) {
        return;
    }
    bool live = false;
    bool playback = false;
    // During a download only the playback row can appear, even if the camera is also in a live
    // window. In a window the play mode picks the row: mode 1 the live one, mode 2 the playback
    // one. Without either, both stay off.
    if (Downloading(m_camera)) {
        playback = ex->GetPBDownExInfo(m_camera);
    } else if (InWindow(m_camera)) {
        live = PlayMode() == 1 && ex->GetRTDownExInfo(m_camera);
        playback = PlayMode() == 2 && ex->GetPBDownExInfo(m_camera);
    }
    ShowFlagItem(Info(), 13056, live, L"IDS_SUPPORT_RTDOWN", L"");
    ShowFlagItem(Info(), 13312, playback, L"IDS_SUPPORT_PBDOWN", L"");
}

namespace {

using ExFlag = bool (ICameraExInfoMan::*)(uint32_t);

// A status item of a recording or forwarding place: shown while the camera has one, its value by
// whether that place is up.
void ShowPlaceItem(CInfoHelper& info, uint32_t camera, uint32_t id, ExFlag has, ExFlag up, const wchar_t* key,
                   const wchar_t* upKey, const wchar_t* downKey) {
    ICameraExInfoMan* ex = GetCameraExInfoMan();
    const bool shown = ex != nullptr && (ex->*has)(camera);
    // The second getter is called only when shown is true, which also guarantees that ex is not
    // null. For a row that stays hidden the value is simply empty.
    ShowFlagItem(info, id, shown, key, shown ? GetLangText((ex->*up)(camera) ? upKey : downKey) : L"");
}

}  // namespace

void CDlgCameraInfo::UpdateRTNServerItem() {
    // The first getter tells whether the camera has this place, the second whether it is up;
    // swapping them would hide the row whenever the place is down.
    ShowPlaceItem(Info(), m_camera, 13568, &ICameraExInfoMan::GetRTNServerExInfo1,
                  &ICameraExInfoMan::GetRTNServerExInfo2, L"IDS_SUPPORT_RTNSERVER", L"IDS_RTNSERVER_ONLINE",
                  L"IDS_RTNSERVER_OFFLINE");
}

void CDlgCameraInfo::UpdatePBNServerItem() {
    ShowPlaceItem(Info(), m_camera, 13824, &ICameraExInfoMan::GetPBNServerExInfo1,
                  &ICameraExInfoMan::GetPBNServerExInfo2, L"IDS_SUPPORT_PBNSERVER", L"IDS_PBNSERVER_ONLINE",
                  L"IDS_PBNSERVER_OFFLINE");
}

void CDlgCameraInfo::UpdatePBNServerBKItem() {
    ShowPlaceItem(Info(), m_camera, 14080, &ICameraExInfoMan::GetPBNServerBKExInfo1,
                  &ICameraExInfoMan::GetPBNServerBKExInfo2, L"IDS_SUPPORT_PBNSERVERBK",
                  L"IDS_PBNSERVERBK_ONLINE", L"IDS_PBNSERVERBK_OFFLINE");
}

void CDlgCameraInfo::UpdatePBSDCardItem() {
    // Here the second flag tells recording from not recording, where the server rows tell online
    // from offline.
    ShowPlaceItem(Info(), m_camera, 14336, &ICameraExInfoMan::GetPBSDCardExInfo1,
                  &ICameraExInfoMan::GetPBSDCardExInfo2, L"IDS_SUPPORT_PBSDCARD", L"IDS_SDCARD_RECORDING",
                  L"IDS_SDCARD_NORECORDING");
}

// Works from three flags, one more than ShowPlaceItem can take: the first shows the row, the third
// tells whether the storage is connected, and the second whether it is recording.
void CDlgCameraInfo::UpdatePBNASItem() {
    ICameraExInfoMan* ex = GetCameraExInfoMan();
    const bool shown = ex != nullptr && ex->GetPBNASExInfo1(m_camera);
    std::wstring value;
    // Recording is asked about only while connected, and the two texts are then joined by a slash.
    // A camera that has the storage but no connection to it shows the not-connected text alone.
    if (shown && ex->GetPBNASExInfo3(m_camera)) {
        value = Text(L"IDS_NAS_CONNED") + L"/" +
                Text(ex->GetPBNASExInfo2(m_camera) ? L"IDS_NAS_RECORDING" : L"IDS_NAS_NORECORDING");
    } else if (shown) {
        value = Text(L"IDS_NAS_NOCONNED");
    }
    ShowFlagItem(Info(), 14592, shown, L"IDS_SUPPORT_PBNAS", value);
}
