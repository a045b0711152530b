/*
 * Holds the connection to one media server and mirrors its cameras and groups into the shared
 * server manager tree. A timer starts each dial, either straight to the server or through a
 * directory helper; login results arrive as callbacks, and a successful login arms the timer that
 * asks for the camera list. The list reply is merged in a fixed order: cameras, then groups, then
 * the placing of cameras in groups. Changes reach the rest of the program as sink notices. Nearly
 * every step depends on m_handle, which is zero while no connection is open, and on
 * m_requestedState, the state the connection itself has reached.
 */
#include "serverman/server/MediaServerItem.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "base/TextConv.h"
#include "serverconn/MediaData.h"
#include "serverman/ServerManInstImp.h"
#include "serverman/camera/CameraItemNormal.h"
#include "serverman/group/GroupItem.h"
#include "serverman/group/GroupRemoval.h"
#include "serverman/group/ParentsFirst.h"
#include "serverman/server/DServerResolver.h"

namespace ServerMan {
namespace {

// The short delay serves first dials, user requests and password changes; the middle one follows a
// lost connection. The long one follows a failed attempt and also paces list requests and media
// checks.
constexpr uint32_t kRetryOnDemandMs = 500;
constexpr uint32_t kRetryLostMs = 5000;
constexpr uint32_t kRetryFailedMs = 60000;
constexpr uint32_t kExInfoBatch = 100;
// Bits 2 and 3: listed by a directory, logged in through the server manager's tree.
constexpr uint32_t kDirectoryListedFlags = 0xC;

}  // namespace

// A null login leaves port 0 and empty credentials, which is how the directory constructor below
// calls it. A filter pointer with a count of 0 leaves m_filter empty, and ApplyCameras takes an
// empty filter to admit every camera.
CMediaServerItem::CMediaServerItem(CServerManInst* inst, uint32_t key, uint32_t parentKey,
                                   const wchar_t* name, const wchar_t* secondName, int32_t state,
                                   const ServerLoginParam* login, uint32_t flags, uint32_t filterCount,
                                   const uint32_t* filter)
    : CServerItem(inst, key, parentKey, kServerTypeMedia, name, secondName, state, flags),
      m_port(login == nullptr ? 0 : static_cast<uint16_t>(login->port)),
      m_requestedState(state) {
    if (login != nullptr) {
        m_address = login->host == nullptr ? L"" : login->host;
        m_user = login->user == nullptr ? L"" : login->user;
        m_password = login->password == nullptr ? L"" : login->password;
    }
    if (filter != nullptr)
        m_filter.insert(filter, filter + filterCount);
    m_server = ServerConn::CreateMediaServer(this, this, this, this);
    m_connectTimer = ServerConn::CreateServerTimer(this);
    m_listTimer = ServerConn::CreateServerTimer(this);
    m_mediaTimer = ServerConn::CreateServerTimer(this);
    // Dialing is left to OnTimer, which chooses the direct or the directory path by m_link. The
    // directory constructor sets m_link only after this constructor has finished.
    if (m_connectTimer != nullptr)
        m_connectTimer->Start(kRetryOnDemandMs, 0);
    if (m_mediaTimer != nullptr)
        m_mediaTimer->Start(kRetryFailedMs, 0);
}

// Used for servers reached through a directory. In this code only these items get m_link and
// m_connParam, so a non-null m_link also means that m_connParam exists.
CMediaServerItem::CMediaServerItem(CServerManInst* inst, uint32_t key, uint32_t second, uint32_t directoryId,
                                   const wchar_t* name, const wchar_t* secondName, int32_t state,
                                   CDServerItemHelper* link)
    : CMediaServerItem(inst, key, directoryId, name, secondName, state, nullptr, kDirectoryListedFlags, 0,
                       nullptr) {
    m_link = link;
    m_second = second;
    m_enabled = state != kServerOffline;
    m_connParam = std::make_unique<CConnDServerParamHelper>();
}

// Order matters here. Cameras go before groups, so RemoveGroup finds none to move to the server
// root and announce. Both go before m_server is destroyed, because the camera items were given
// that pointer, and the handle is closed while the command interface still exists.
CMediaServerItem::~CMediaServerItem() {
    m_listAnnounced = true;
    RemoveCameras();
    RemoveGroups();
    if (m_handle != 0 && m_server != nullptr)
        m_server->GetMSCommand()->Close(m_handle);
    m_handle = 0;
    m_loggedIn = false;
    m_passwordChanged = false;
    ServerConn::DestroyMediaServer(m_server);
    for (ServerConn::IServerTimer* timer : {m_connectTimer, m_listTimer, m_mediaTimer}) {
        if (timer != nullptr) {
            timer->Stop();
            ServerConn::DestroyServerTimer(timer);
        }
    }
    if (m_link != nullptr)
        m_link->RemovePendingSubServer(m_parentKey);
}

// ---- login machine ----

void CMediaServerItem::ApplyRequestedState(int32_t state) {
    // The real connection state is remembered even while the directory has the server disabled and
    // offline is shown. UpdateFromDirectory can then bring it back on enabling, and code that
    // sends commands tests m_requestedState, not the shown state.
    m_requestedState = state;
    SetState(m_enabled ? state : kServerOffline);
}

// Cameras are told before the server, each by its own key, since the connection parameters they
// share have just been set or reset.
void CMediaServerItem::AnnounceConnParam() {
    for (auto& [id, node] : m_cameras)
        m_inst->Sink()->OnCameraConnServerParam(node.item->GetCameraKey());
    m_inst->Sink()->OnServerReparam(m_key);
}

// Does nothing for a directly dialed server. Disabling withdraws a pending dial but leaves an open
// m_handle alone, and enabling dials soon only if no connection is open.
void CMediaServerItem::UpdateFromDirectory(const DirectoryServerEntry& entry) {
    if (m_link == nullptr)
        return;
    m_second = entry.second;
    SetSecondName(AnsiToWide(entry.text == nullptr ? "" : entry.text).c_str());
    SetServerName(entry.name == nullptr ? L"" : entry.name, false);
    const bool enabled = entry.enabled != 0;
    if (enabled != m_enabled) {
        m_enabled = enabled;
        if (!enabled)
            m_link->RemovePendingSubServer(m_parentKey);
        else if (m_handle == 0)
            m_connectTimer->Start(kRetryOnDemandMs, 0);
    }
    // Run even when the enabled flag did not change; it recomputes the shown state from the
    // remembered one.
    ApplyRequestedState(m_requestedState);
}

// The answer to AddPendingSubServer: the directory side supplies the parameters and the connection
// to go through. A non-zero m_handle makes it return at once, so a second offer cannot replace a
// connection already open or in progress.
void CMediaServerItem::OpenFromDirectory(const ServerConn::MSConnRequest* params,
                                         ServerConn::IDServer* dserver) {
    if (m_link == nullptr || params == nullptr || dserver == nullptr || m_handle != 0 || m_server == nullptr)
        return;
    // OnTimer rearmed the connect timer when it asked the directory; left running, it would ask
    // again during this attempt.
    m_connectTimer->Stop();
    m_listTimer->Stop();
    ApplyRequestedState(kServerConnecting);
    m_loggedIn = false;
    m_passwordChanged = false;
    m_opening = true;
    m_failedWhileOpening = false;
    const int32_t handle = m_server->GetMSCommand()->OpenFromDServer3(params, dserver, 0);
    m_opening = false;
    if (m_failedWhileOpening)
        return;
    m_handle = handle;
    if (m_handle == 0) {
        LoginFailure(kServerConnectFailed);
        return;
    }
    // Parameters are stored only once a handle exists, so LoginFailure can tell by their presence
    // whether there is anything to withdraw.
    m_connParam->SetFromSubServerParams(*params);
    AnnounceConnParam();
}

// Direct dial. The two flags cover callbacks that arrive before Open returns. Say OnConnect
// reports failure for handle 9 inside the call: IsOurs adopts 9, OnConnect sets m_handle back to 0
// and runs LoginFailure, and m_failedWhileOpening then keeps the returned 9 from being stored as a
// live handle.
void CMediaServerItem::OpenConnection() {
    ApplyRequestedState(kServerConnecting);
    m_loggedIn = false;
    m_passwordChanged = false;
    // The record borrows the member strings' buffers, so the strings must not change during the
    // Open call.
    ServerConn::MSServerRecord record{m_address.c_str(), m_port, m_user.c_str(), m_password.c_str()};
    m_opening = true;
    m_failedWhileOpening = false;
    // Without a server object the handle is 0, which takes the same failure path as a refused Open
    // and so is retried later.
    int32_t handle = m_server == nullptr ? 0
                                         : m_server->GetMSCommand()->Open(&record, GetFlagBit0() ? 1 : 0,
                                                                          GetFlagBit1() ? 1 : 0, 0);
    m_opening = false;
    if (m_failedWhileOpening)
        return;
    m_handle = handle;
    if (m_handle == 0)
        LoginFailure(kServerConnectFailed);
}

// Filters out callbacks for earlier handles. During an open call m_handle is still 0, so the first
// non-zero handle reported is adopted as the new one; outside such a call an unknown handle is
// refused.
bool CMediaServerItem::IsOurs(int32_t handle) {
    if (m_opening && m_handle == 0 && handle != 0)
        m_handle = handle;
    return handle != 0 && handle == m_handle;
}

// Common end of every failed or lost connection. It always arms the long retry, so callers that
// want a shorter one must restart the timer after this returns. Callers with a handle clear
// m_handle first.
void CMediaServerItem::LoginFailure(int32_t state) {
    m_loggedIn = false;
    m_connectTimer->Stop();
    m_listTimer->Stop();
    m_connectTimer->Start(kRetryFailedMs, 0);
    ApplyRequestedState(state);
    // The test for held parameters means that repeated failures announce the loss once, not on
    // every retry.
    if (m_connParam && m_connParam->GetParam() != nullptr) {
        m_connParam->ResetParam();
        AnnounceConnParam();
    }
}

// Serves all three timers, told apart by pointer. The connect timer is stopped before a direct
// dial, because the dial's failure path may arm it again during the call.
void CMediaServerItem::OnTimer(ServerConn::IServerTimer* timer, int32_t) {
    if (timer == m_connectTimer) {
        m_connectTimer->Stop();
        if (m_link == nullptr) {
            OpenConnection();
        } else {
            // The directory side dials; ask it again now and then.
            m_connectTimer->Start(kRetryFailedMs, 0);
            if (m_enabled)
                m_link->AddPendingSubServer(this);
        }
    } else if (timer == m_listTimer) {
        m_listTimer->Stop();
        if (m_loggedIn) {
            // Armed before the request goes out, so a list that fails or never arrives is asked
            // for again after a minute. A good reply stops the timer in OnCameraList.
            m_listTimer->Start(kRetryFailedMs, 0);
            m_server->GetMSCommand()->GetCameraList(m_handle);
        }
    } else if (timer == m_mediaTimer) {
        if (m_handle != 0)
            for (auto& [id, node] : m_cameras)
                node.item->CheckMedia();
        m_mediaTimer->Start(kRetryFailedMs, 0);
    }
}

// Success needs no action here, since the state moves on only when the login result arrives.
void CMediaServerItem::OnConnect(int32_t handle, int32_t result) {
    if (!IsOurs(handle) || result == 0)
        return;
    m_failedWhileOpening = m_opening;
    m_handle = 0;
    LoginFailure(kServerConnectFailed);
}

// Takes a successful login to the connected state and schedules the list request. On failure,
// results 2 and 3 are passed on unchanged as the state, and any other becomes kServerLoginFailed.
void CMediaServerItem::OnLogin(int32_t handle, int32_t result) {
    if (!IsOurs(handle))
        return;
    ServerConn::IMSCommand* command = m_server->GetMSCommand();
    if (result == 0) {
        m_loggedIn = true;
        uint16_t version = command->GetProtocolVersion(handle);
        // 0xFFFF is not stored as a version, so a version learned at an earlier login stays in
        // place.
        if (version != 0xFFFF) {
            if (!m_version)
                m_version = std::make_unique<ServerVersionInfo>();
            m_version->version = version;
        }
        ApplyRequestedState(kServerConnected);
        int32_t kind = command->GetUserType(handle);
        // Kinds 0 and 1 leave the stored kind as it was, and an unchanged kind sends no notice.
        if (kind != 0 && kind != 1 && kind != m_serverKind) {
            m_serverKind = kind;
            m_inst->Sink()->OnServerMSServerType(m_key);
        }
        m_listTimer->Start(kRetryOnDemandMs, 0);
        return;
    }
    m_failedWhileOpening = m_opening;
    m_handle = 0;
    LoginFailure(result == 2 || result == 3 ? result : kServerLoginFailed);
    // The flag is cleared at the start of each dial, so it is set here only if the password
    // changed while this attempt was running. The new password is then tried after half a second
    // instead of a minute.
    if (m_passwordChanged) {
        m_connectTimer->Stop();
        m_listTimer->Stop();
        m_connectTimer->Start(kRetryOnDemandMs, 0);
    }
}

void CMediaServerItem::OnDisconnect(int32_t handle, int32_t) {
    if (!IsOurs(handle))
        return;
    m_failedWhileOpening = m_opening;
    m_handle = 0;
    m_loggedIn = false;
    // The cameras stay in the tree and only lose their command handle; the next good list attaches
    // the new one.
    for (auto& [id, node] : m_cameras)
        if (node.item->HasCommandConn())
            node.item->DetachCommandHandle(kCameraDisconnected);
    LoginFailure(kServerDisconnected);
    // Replaces the one-minute retry that LoginFailure has just armed with the five-second one.
    m_connectTimer->Stop();
    m_listTimer->Stop();
    m_connectTimer->Start(kRetryLostMs, 0);
}

// With a handle but no completed login nothing is started, because OnLogin arms the list timer
// itself. True is returned in that case too.
bool CMediaServerItem::Refresh() {
    if (m_handle == 0)
        m_connectTimer->Start(kRetryOnDemandMs, 0);
    else if (m_requestedState == kServerConnected && m_loggedIn)
        m_listTimer->Start(kRetryOnDemandMs, 0);
    return true;
}

// Refused for directory servers, which do not log in with the password held here. On a live
// session the connection is kept and only the media check is brought forward; the new password is
// used at the next dial.
bool CMediaServerItem::SetPassword(const wchar_t* password) {
    if (m_link != nullptr)
        return false;
    m_password = password == nullptr ? L"" : password;
    m_passwordChanged = true;
    if (m_handle == 0)
        m_connectTimer->Start(kRetryOnDemandMs, 0);
    else if (m_requestedState == kServerConnected && m_loggedIn)
        m_mediaTimer->Start(kRetryOnDemandMs, 0);
    return true;
}

// The result points into this object and is refilled on each call. Its password pointer may go
// stale after SetPassword, so callers should not keep it.
const ServerLoginParam* CMediaServerItem::LoginParam() {
    m_login = {m_address.c_str(), m_port, m_user.c_str(), m_password.c_str()};
    return &m_login;
}

const ServerAddressInfo* CMediaServerItem::GetServerAddress() {
    if (m_link != nullptr)
        return nullptr;
    m_addressInfo = {m_address.c_str(), m_port};
    return &m_addressInfo;
}

const ServerConn::ConnAddressInfo* CMediaServerItem::GetPeerAddress() {
    return m_handle == 0 ? nullptr : m_server->GetMSCommand()->GetPeerAddress(m_handle);
}

const ServerConn::ConnAddressInfo* CMediaServerItem::GetLocalAddress() {
    return m_handle == 0 ? nullptr : m_server->GetMSCommand()->GetLocalAddress(m_handle);
}

// True means only that the request was accepted; the answer arrives later in OnDeviceInfo.
bool CMediaServerItem::RequestDeviceInfo() {
    if (m_requestedState != kServerConnected)
        return false;
    return m_server->GetMSCommand()->GetDeviceInfo(m_handle) != 0;
}

// An unchanged value returns early without sending. While not connected the value is only stored,
// and SendAlarmSettings delivers it after the next camera list.
bool CMediaServerItem::SetAlarmEnable(uint8_t value) {
    if (value == m_alarmEnable)
        return true;
    if (!CServerItem::SetAlarmEnable(value))
        return false;
    if (m_requestedState == kServerConnected)
        m_server->GetMSCommand()->Request102(m_handle, value);
    return true;
}

bool CMediaServerItem::SetAlarmList(uint32_t count, const AlarmEntry* entries) {
    CServerItem::SetAlarmList(count, entries);
    if (m_requestedState == kServerConnected) {
        // Built from m_alarmList after the base class call, so the server receives the list as
        // stored rather than the caller's array.
        std::vector<ServerConn::MSWordPair> copy;
        for (const AlarmEntry& entry : m_alarmList)
            copy.push_back({entry.first, entry.second});
        m_server->GetMSCommand()->Request43(m_handle, static_cast<uint32_t>(copy.size()), copy.data());
    }
    return true;
}

// Brings a newly connected server up to date with settings made while it was away, and asks for
// its device information.
void CMediaServerItem::SendAlarmSettings() {
    if (m_requestedState != kServerConnected)
        return;
    ServerConn::IMSCommand* command = m_server->GetMSCommand();
    command->Request102(m_handle, m_alarmEnable);
    std::vector<ServerConn::MSWordPair> copy;
    for (const AlarmEntry& entry : m_alarmList)
        copy.push_back({entry.first, entry.second});
    command->Request43(m_handle, static_cast<uint32_t>(copy.size()), copy.data());
    RequestDeviceInfo();
}

// ---- server notices ----

void CMediaServerItem::OnServerFlags(int32_t, int32_t status, const uint32_t* flags) {
    // A failed reply keeps the previous flags, while a good one always replaces them. For example,
    // flags of 0x3 and 0xFF are stored as 0x1 and 0xC0; if bit 0 of the first word is clear, or
    // the pointer is null, the result is a default record.
    if (status != 0)
        return;
    if (!m_flagInfo)
        m_flagInfo = std::make_unique<ServerFlagInfo>();
    *m_flagInfo = ServerFlagInfo{};
    if (flags != nullptr && (flags[0] & 0x1) != 0) {
        m_flagInfo->words[0] = 0x1;
        m_flagInfo->words[1] = flags[1] & 0xC0;
    }
}

void CMediaServerItem::OnAlarmMemo(int32_t, const ServerConn::MSAlarmMemo* record) {
    if (record == nullptr)
        return;
    AlarmMemoRecord copy;
    std::copy(record->words.begin(), record->words.end(), copy.words);
    // Written after the copy, so word 5 holds the memo length whatever the copy put there.
    copy.words[5] = record->memoLength;
    m_inst->Sink()->OnAlarmReserved(m_key, &copy);
}

void CMediaServerItem::OnLogItem(int32_t, uint32_t count, const ServerConn::MSLogItem* records) {
    for (uint32_t i = 0; records != nullptr && i < count; ++i) {
        const AlarmLogItem item = ToAlarmLogItem(records[i]);
        m_inst->Sink()->OnAlarmLogItem(m_key, &item);
    }
}

void CMediaServerItem::OnAnalyzeResult(int32_t, const ServerConn::MSWordPair* record) {
    if (record == nullptr)
        return;
    // The two words change places: a record of 7 and 9 is passed on as 9 and 7.
    AnalyzeResult swapped{record->second, record->first};
    m_inst->Sink()->OnServerAnalyzeResult(m_key, &swapped);
}

void CMediaServerItem::OnDeviceInfo(int32_t, int32_t status, const ServerConn::MSDeviceInfo* record) {
    if (status != 0 || record == nullptr)
        return;
    auto info = std::make_unique<ServerDeviceInfo>();
    info->version = record->version;
    info->main = record->main;
    info->sub = record->sub;
    // Entries are copied for this one combination only. For others the three numbers are still
    // stored and announced, with the entries left at their default.
    if (info->version == 1 && info->main == 2 && info->sub == 1)
        info->entries = record->records;
    m_deviceInfo = std::move(info);
    m_inst->Sink()->OnServerMSDeviceInfo(m_key);
}

void CMediaServerItem::OnDeviceAlarm(int32_t, int32_t status, const ServerConn::MSDeviceAlarm* record) {
    if (status != 0 || record == nullptr)
        return;
    DeviceAlarmRecord alarm;
    std::copy(record->words.begin(), record->words.end(), alarm.words);
    // Bit 0x20000 is tested first, so a record with both bits set is reported for the server
    // alone. With only 0x10000 set, word 1 is looked up as a camera id, and an unknown id is
    // dropped.
    if (alarm.words[0] & 0x20000) {
        m_inst->Sink()->OnServerMSDeviceAlarm(m_key, &alarm);
    } else if (alarm.words[0] & 0x10000) {
        if (CCameraItemNormal* camera = Camera(alarm.words[1]))
            m_inst->Sink()->OnCameraMSDeviceAlarm(camera->GetCameraKey(), &alarm);
    }
}

// ---- camera list ----

CCameraItemNormal* CMediaServerItem::Camera(uint32_t cameraId) {
    auto it = m_cameras.find(cameraId);
    return it == m_cameras.end() ? nullptr : it->second.item.get();
}

CCameraItem* CMediaServerItem::ReplyCamera(uint32_t cameraId) {
    return Camera(cameraId);
}

IServerManInstImpSink* CMediaServerItem::ReplySink() {
    return m_inst->Sink();
}

// Gives 0 for an id that is not in the map, including one the filter kept out.
uint32_t CMediaServerItem::GetCameraKeyFromID(uint32_t cameraId) {
    CCameraItemNormal* camera = Camera(cameraId);
    return camera == nullptr ? 0 : camera->GetCameraKey();
}

// Compares handles directly instead of through IsOurs, so a list reply can never adopt a handle.
void CMediaServerItem::OnCameraList(int32_t handle, int32_t status, uint32_t groupCount,
                                    const ServerConn::MSGroupRecord* groups, uint32_t cameraCount,
                                    const ServerConn::MSCameraRecord* cameras,
                                    const ServerConn::MSCameraDetail* details) {
    if (handle != m_handle)
        return;
    if (status != 0) {
        // The list timer asks again; until then the operator sees why the server has no cameras.
        if (m_enabled)
            SetState(kServerCameraListFailed);
        return;
    }
    // Puts the connection state back on show after an earlier list failure, which changed only the
    // shown state and not m_requestedState.
    ApplyRequestedState(m_requestedState);
    if (cameras == nullptr)
        cameraCount = 0;
    if (groups == nullptr)
        groupCount = 0;
    // Cameras that survived a disconnect get the new handle here; newly listed ones get theirs in
    // ApplyCameras.
    for (auto& [id, node] : m_cameras)
        if (!node.item->HasCommandConn())
            node.item->AttachCommandHandle(m_handle);
    SendAlarmSettings();
    // Placing must come last: it looks up both maps, and ApplyGroups may still send cameras of a
    // vanished group to the server root.
    ApplyCameras(cameraCount, cameras, details);
    ApplyGroups(groupCount, groups);
    PlaceCameras(cameraCount, cameras);
    // With a good list in hand polling ends, until Refresh or a new login arms the timer again.
    m_listTimer->Stop();
    m_connectTimer->Stop();
}

// Mark and sweep over m_cameras: all marks are cleared, listed cameras are marked, and the
// unmarked ones are removed. A camera left out of the reply therefore disappears, and an empty
// reply removes them all.
void CMediaServerItem::ApplyCameras(uint32_t count, const ServerConn::MSCameraRecord* cameras,
                                    const ServerConn::MSCameraDetail* details) {
    IServerManInstImpSink* sink = m_inst->Sink();
    for (auto& [id, node] : m_cameras)
        node.present = false;
    for (uint32_t i = 0; i < count; ++i) {
        const ServerConn::MSCameraRecord& entry = cameras[i];
        uint32_t id = entry.cameraId;
        // Skipping a filtered id also leaves it unmarked, so it is never kept by accident.
        if (id == 0 || (!m_filter.empty() && m_filter.count(id) == 0))
            continue;
        std::wstring name = entry.name == nullptr ? L"" : entry.name;
        std::string serial = entry.serial == nullptr ? "" : entry.serial;
        auto it = m_cameras.find(id);
        CCameraItemNormal* item = nullptr;
        if (it == m_cameras.end()) {
            uint32_t key = m_inst->NewCameraKey(id);
            // Key 0 or a key already held by another item means the camera cannot be added; the
            // rest of the list goes on.
            if (key == 0 || m_inst->GetCameraItem(key) != nullptr)
                continue;
            auto created = std::make_unique<CCameraItemNormal>(
                key, id, 0, name.c_str(), AnsiToWide(serial).c_str(), m_inst, m_server, this);
            item = created.get();
            m_cameraKeys[key] = id;
            m_cameras[id] = CameraNode{std::move(created), true};
            // The camera enters both maps and the tree before the sink hears of it, so a listener
            // can already look it up.
            m_inst->GetServerManTree()->AddCameraToServer(key, m_key);
            sink->OnCameraAppend(item);
            item->AttachCommandHandle(m_handle);
        } else if (!it->second.present) {
            // A second row with the same id finds the mark set and is skipped below, so the first
            // row wins.
            it->second.present = true;
            item = it->second.item.get();
        } else {
            continue;
        }
        item->ApplyCameraRecord(name, serial);
        item->RefreshAfterList();
        // Details run parallel to the camera rows, so they are indexed by the row number i, which
        // also counts skipped rows.
        if (details != nullptr)
            item->ApplyQuality(details[i].qualityWord, details[i].quality1, details[i].quality2,
                               details[i].state);
        if (m_inst->ResortCamera(item->GetCameraKey()))
            sink->OnCameraMove(item->GetCameraKey());
    }
    // The callback erases the entry from m_cameras itself and sends the removal notices.
    RemoveUnkept(
        m_cameras, [](const CameraNode& node) { return node.present; },
        [this](uint32_t id) { RemoveCamera(id); });
    // Announced once in the item's lifetime, after the first good list, even if that list is
    // empty.
    if (!m_listAnnounced) {
        m_listAnnounced = true;
        sink->OnServerCameraList(m_key);
    }
}

// Same mark and sweep for groups, with parents handled before children because a child needs its
// parent's key. If group 5 under group 2 is listed ahead of group 2, the reordering puts 2 first
// and 5 then finds it.
void CMediaServerItem::ApplyGroups(uint32_t count, const ServerConn::MSGroupRecord* groups) {
    IServerManInstImpSink* sink = m_inst->Sink();
    IServerManTree* tree = m_inst->GetServerManTree();
    std::vector<std::pair<uint32_t, uint32_t>> links;
    links.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        links.emplace_back(groups[i].groupId, groups[i].parentId);
    std::vector<const ServerConn::MSGroupRecord*> ordered;
    for (size_t i : OrderParentsFirst(links))
        ordered.push_back(&groups[i]);
    for (auto& [id, node] : m_groups)
        node.present = false;
    for (const ServerConn::MSGroupRecord* entry : ordered) {
        uint32_t parentKey = 0;
        if (entry->parentId != 0) {
            auto parent = m_groups.find(entry->parentId);
            // A parent whose key was refused has no item: such a group is skipped.
            if (parent == m_groups.end() || !parent->second.present)
                continue;
            parentKey = parent->second.item->GetGroupKey();
        }
        std::wstring name = entry->name == nullptr ? L"" : entry->name;
        auto it = m_groups.find(entry->groupId);
        if (it == m_groups.end()) {
            uint32_t key = m_inst->NewGroupKey(entry->groupId);
            if (key == 0 || m_inst->GetGroupItem(key) != nullptr)
                continue;
            auto created = std::make_unique<CGroupItem>(key, entry->groupId, 2, 0, name.c_str(), m_inst);
            CGroupItem* item = created.get();
            m_groupKeys[key] = entry->groupId;
            m_groups[entry->groupId] = GroupNode{std::move(created), true};
            if (parentKey != 0)
                tree->AddGroup(key, parentKey);
            else
                tree->AddGroupToServer(key, m_key);
            sink->OnGroupAppend(item);
            if (m_inst->ResortGroup(key))
                sink->OnGroupMove(key);
        } else if (!it->second.present) {
            it->second.present = true;
            CGroupItem* item = it->second.item.get();
            uint32_t key = item->GetGroupKey();
            item->ApplyGroupName(name);
            item->ApplyGroupType(2);
            item->ApplyGroupFlags(0);
            // Below one of our groups the server is ours; only a top group's server is asked,
            // since asking walks up the whole chain of parents.
            if (tree->GetParentGroupFromGroup(key) == parentKey &&
                (parentKey != 0 || tree->GetParentServerFromGroup(key) == m_key)) {
                if (m_inst->ResortGroup(key))
                    sink->OnGroupMove(key);
            } else {
                if (parentKey == 0)
                    tree->MoveGroupToServer(key, m_key);
                else
                    tree->MoveGroup(key, parentKey);
                m_inst->ResortGroup(key);
                sink->OnGroupMove(key);
            }
        }
    }
    RemoveUnkept(
        m_groups, [](const GroupNode& node) { return node.present; },
        [this](uint32_t id) { RemoveGroup(id); });
}

// Moves a grouped camera directly below the server. One already there is only sorted again and
// announced if its position changed.
void CMediaServerItem::SendCameraToRoot(uint32_t cameraKey) {
    IServerManTree* tree = m_inst->GetServerManTree();
    if (tree->GetParentGroupFromCamera(cameraKey) != 0) {
        tree->MoveCameraToServer(cameraKey, m_key);
        m_inst->ResortCamera(cameraKey);
        m_inst->Sink()->OnCameraMove(cameraKey);
    } else if (m_inst->ResortCamera(cameraKey)) {
        m_inst->Sink()->OnCameraMove(cameraKey);
    }
}

// Puts each camera where the list says. Only its first usable row counts: if camera 7 is listed in
// known groups 3 and 4, in that order, it goes to 3. Rows without a group, or naming a group not
// in m_groups, count for nothing, and a camera with no usable row goes to the server root.
void CMediaServerItem::PlaceCameras(uint32_t count, const ServerConn::MSCameraRecord* cameras) {
    IServerManTree* tree = m_inst->GetServerManTree();
    std::map<uint32_t, std::vector<uint32_t>> members;
    std::set<uint32_t> counted;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = cameras[i].cameraId;
        uint32_t group = cameras[i].groupId;
        if (id == 0 || group == 0 || m_cameras.count(id) == 0 || m_groups.count(group) == 0 ||
            counted.count(id))
            continue;
        counted.insert(id);
        members[group].push_back(id);
    }
    for (auto& [id, node] : m_cameras)
        if (counted.count(id) == 0)
            SendCameraToRoot(node.item->GetCameraKey());
    // Walks the group tree breadth first from the server's first group, each group queuing its
    // next sibling and its first child.
    std::deque<uint32_t> queue;
    if (uint32_t first = tree->GetFirstChildGroupFromServer(m_key))
        queue.push_back(first);
    // Bounded by the number of groups: each is queued once, from its predecessor or its parent.
    for (size_t steps = 0; !queue.empty() && steps <= m_groups.size(); ++steps) {
        uint32_t groupKey = queue.front();
        queue.pop_front();
        auto keyIt = m_groupKeys.find(groupKey);
        // A group key that is not ours gets no cameras, but the walk still continues through it.
        if (keyIt != m_groupKeys.end()) {
            auto list = members.find(keyIt->second);
            if (list != members.end()) {
                for (uint32_t id : list->second) {
                    uint32_t cameraKey = Camera(id)->GetCameraKey();
                    if (tree->GetParentGroupFromCamera(cameraKey) != groupKey) {
                        tree->MoveCamera(cameraKey, groupKey);
                        m_inst->ResortCamera(cameraKey);
                        m_inst->Sink()->OnCameraMove(cameraKey);
                    } else if (m_inst->ResortCamera(cameraKey)) {
                        m_inst->Sink()->OnCameraMove(cameraKey);
                    }
                }
                members.erase(list);
            }
        }
        if (uint32_t next = tree->GetNextSibGroup(groupKey))
            queue.push_back(next);
        if (uint32_t child = tree->GetFirstChildGroupFromGroup(groupKey))
            queue.push_back(child);
    }
}

// The first notice goes out while the item still exists; the last one comes when item, map entries
// and tree node are gone, so listeners then have only the key. The key is copied at the start
// because erasing the entry destroys its source.
void CMediaServerItem::RemoveCamera(uint32_t cameraId) {
    auto it = m_cameras.find(cameraId);
    if (it == m_cameras.end())
        return;
    uint32_t key = it->second.item->GetCameraKey();
    m_inst->Sink()->OnCameraPreRemove(key);
    it->second.item->StopMedia();
    it->second.item.reset();
    m_cameraKeys.erase(key);
    m_cameras.erase(it);
    m_inst->GetServerManTree()->RemoveCamera(key);
    m_inst->Sink()->OnCameraRemove(key);
}

// Removes a group with its branch. On entering each group its cameras are sent to the server root,
// so they outlive the group; a key that is not ours is turned down.
void CMediaServerItem::RemoveGroup(uint32_t groupId) {
    auto top = m_groups.find(groupId);
    if (top == m_groups.end())
        return;
    IServerManTree* tree = m_inst->GetServerManTree();
    auto enter = [this, tree](uint32_t key) {
        if (m_groupKeys.count(key) == 0)
            return false;
        for (uint32_t camera = tree->GetFirstChildCameraFromGroup(key); camera != 0;) {
            // Read before the move, because afterwards the camera's next sibling would be one at
            // the server root.
            uint32_t next = tree->GetNextSibCamera(camera);
            SendCameraToRoot(camera);
            camera = next;
        }
        return true;
    };
    auto leave = [this, tree](uint32_t key) {
        ForgetGroup(*m_inst->Sink(), *tree, m_groupKeys, m_groups, key);
    };
    RemoveGroupBranch(*tree, top->second.item->GetGroupKey(), enter, leave);
}

void CMediaServerItem::RemoveCameras() {
    while (!m_cameras.empty())
        RemoveCamera(m_cameras.begin()->first);
}

void CMediaServerItem::RemoveGroups() {
    // Top groups first: each removal takes its sub-groups with it.
    while (!m_groups.empty()) {
        IServerManTree* tree = m_inst->GetServerManTree();
        uint32_t top = tree->GetFirstChildGroupFromServer(m_key);
        auto id = m_groupKeys.find(top);
        // If the tree's first group is missing or not ours, any remaining group is taken instead,
        // so groups the tree does not show first are still removed.
        RemoveGroup(id != m_groupKeys.end() ? id->second : m_groups.begin()->first);
    }
}

// Empties the tree below the server but leaves the connection open, so the next camera list can
// fill it again.
bool CMediaServerItem::RemoveAllChildren() {
    for (auto& [id, node] : m_cameras)
        node.present = false;
    for (auto& [id, node] : m_groups)
        node.present = false;
    RemoveCameras();
    RemoveGroups();
    return true;
}

// While disconnected this only hastens the dial and returns true, although no request has been
// sent. False means an unknown camera key, or a camera without a command connection on a logged-in
// server.
bool CMediaServerItem::RefreshCameraExInfo(uint32_t cameraKey) {
    auto keyIt = m_cameraKeys.find(cameraKey);
    if (keyIt == m_cameraKeys.end() || keyIt->second == 0)
        return false;
    CCameraItemNormal* camera = Camera(keyIt->second);
    if (camera == nullptr)
        return false;
    if (m_handle == 0) {
        m_connectTimer->Start(kRetryOnDemandMs, 0);
        return true;
    }
    if (m_requestedState == kServerConnected && m_loggedIn) {
        if (!camera->HasCommandConn())
            return false;
        uint32_t id = keyIt->second;
        m_server->GetMSCommand()->GetCameraMSExInfo(m_handle, 1, &id);
    }
    return true;
}

bool CMediaServerItem::RefreshAllCameraExInfo() {
    if (m_handle == 0) {
        m_connectTimer->Start(kRetryOnDemandMs, 0);
        return true;
    }
    if (m_requestedState == kServerConnected && m_loggedIn) {
        // Ids are gathered first because the request takes a contiguous array; cameras without a
        // command connection are left out.
        std::vector<uint32_t> ids;
        for (auto& [id, node] : m_cameras)
            if (node.item->HasCommandConn())
                ids.push_back(id);
        // Sends at most 100 ids at a time: 250 cameras make requests of 100, 100 and 50, and with
        // no ids nothing is sent.
        for (size_t i = 0; i < ids.size(); i += kExInfoBatch) {
            auto n = static_cast<uint32_t>(std::min<size_t>(kExInfoBatch, ids.size() - i));
            m_server->GetMSCommand()->GetCameraMSExInfo(m_handle, n, ids.data() + i);
        }
    }
    return true;
}

// ---- camera-level replies ----

// ---- online and intranet command replies ----

}  // namespace ServerMan
