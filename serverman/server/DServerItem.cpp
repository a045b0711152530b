/*
 * Keeps the cameras, groups and sub-servers of one directory server in step with the lists that
 * the directory sends. The connect timer opens the connection, a login starts the list timer, and
 * the camera list is followed by groups, members and sub-servers where the directory's version has
 * them. Parts collect in pending lists; a finished list is compared with the known children, which
 * are added, updated or removed with events to the instance's sink. The completion timer ends the
 * load and the idle timer then closes the connection. A second connection, with its own sink,
 * serves the resolver.
 */
#include "serverman/server/DServerItem.h"

#include <algorithm>
#include <deque>
#include <set>

#include "base/TextConv.h"
#include "serverman/ServerManInstImp.h"
#include "serverman/camera/CameraItemDServer.h"
#include "serverman/group/GroupItem.h"
#include "serverman/group/GroupRemoval.h"
#include "serverman/group/ParentsFirst.h"
#include "serverman/server/DServerResolver.h"
#include "serverman/server/MediaServerItem.h"

namespace ServerMan {
namespace {

// Puts a short gap before a connect, before the first list request and before a finished load is
// wound up.
constexpr uint32_t kShortWaitMs = 500;
constexpr uint32_t kLostRetryMs = 5000;
// Serves both as the pause after a failed connection and as the longest wait for the next part of
// a list.
constexpr uint32_t kRetryMs = 60000;
constexpr uint32_t kIdleMs = 300000;
constexpr uint8_t kUnknownVersion = 255;
// Directories from this version on have groups and members.
constexpr uint8_t kGroupsVersion = 2;
// Directories from this version on list the media servers below them.
constexpr uint8_t kSubServersVersion = 5;
// Capability requests carry at most this many serials.
constexpr size_t kSerialsPerRequest = 10;
constexpr int32_t kGroupTypeListed = 3;

int32_t StateOfLogin(int32_t result) {
    switch (result) {
        case 2:
            return kServerWrongUser;
        case 3:
            return kServerWrongPassword;
        case 8:
            return kServerSMSCheckFailed;
        case 9:
            return kServerLocked;
        case 10:
            return kServerExpired;
        // Any other code becomes the general failure, so a result of 7 gives kServerConnectFailed.
        default:
            return kServerConnectFailed;
    }
}

// A reported yes/no value: 2 for yes, 1 for anything else.
int32_t YesNo(uint32_t value) {
    // 0 is not returned, because OnLogin stores 0 for a value the directory did not report.
    return value == 1 ? 2 : 1;
}

}  // namespace

std::vector<DirectoryGroupEntry> OrderGroupsParentsFirst(const std::vector<DirectoryGroupEntry>& entries) {
    // Only the id and parent links go into the ordering; the indices that come back pick the full
    // entries. ApplyGroupList needs this order, since it looks a parent up among the groups it has
    // already created.
    std::vector<std::pair<uint32_t, uint32_t>> links;
    links.reserve(entries.size());
    for (const DirectoryGroupEntry& e : entries)
        links.emplace_back(e.id, e.parent);
    std::vector<DirectoryGroupEntry> ordered;
    for (size_t i : OrderParentsFirst(links))
        ordered.push_back(entries[i]);
    return ordered;
}

CDServerItem2::CDServerItem2(CServerManInst* inst, uint32_t key, uint32_t parentKey, const wchar_t* name,
                             const wchar_t* secondName, int32_t state, const ServerLoginParam* login,
                             uint32_t flags)
    : CServerItem(inst, key, parentKey, kServerTypeDirectory, name, secondName, state, flags) {
    if (login != nullptr) {
        m_address = login->host == nullptr ? L"" : login->host;
        m_port = static_cast<uint16_t>(login->port);
        m_user = login->user == nullptr ? L"" : login->user;
        m_password = login->password == nullptr ? L"" : login->password;
    }
    // The login record points into the member strings, so whoever changes one of them must set the
    // matching pointer again, as SetPassword does.
    m_login = {m_address.c_str(), m_port, m_user.c_str(), m_password.c_str()};
    m_dserver = ServerConn::CreateDServer(this);
    m_connectTimer = ServerConn::CreateServerTimer(this);
    m_listTimer = ServerConn::CreateServerTimer(this);
    m_completionTimer = ServerConn::CreateServerTimer(this);
    m_idleTimer = ServerConn::CreateServerTimer(this);
    // The first connection attempt comes from the timer, after the constructor has finished
    // setting up the resolver.
    m_connectTimer->Start(kShortWaitMs, 0);
    m_resolverSink = std::make_unique<CDServerItemSink>();
    m_resolverDServer = ServerConn::CreateDServer(m_resolverSink.get());
    m_resolver =
        std::make_unique<CDServerItemHelper>(this, m_resolverDServer, &m_login, GetFlagBit0() ? 1 : 0);
    // The sink forwards through this pointer without checking it, so it has to be set before the
    // second connection reports anything.
    m_resolverSink->resolver = m_resolver.get();
}

CDServerItem2::~CDServerItem2() {
    // Every child goes with its removal events; no camera-list event is raised any more.
    m_listReported = true;
    // Must come before the resolver is destroyed: RemoveCamera calls it, and the sub-server items
    // were given a pointer to it.
    RemoveEveryChild();
    for (ServerConn::IServerTimer* timer : {m_connectTimer, m_listTimer, m_completionTimer, m_idleTimer})
        ServerConn::DestroyServerTimer(timer);
    // The resolver goes before the connection object it uses, and the sink goes last because that
    // connection object was created with it.
    m_resolver.reset();
    ServerConn::DestroyDServer(m_resolverDServer);
    m_resolverSink.reset();
    if (m_handle != 0)
        m_dserver->Disconnect(m_handle);
    ServerConn::DestroyDServer(m_dserver);
}

void CDServerItem2::RemoveEveryChild() {
    // With the pending lists gone, each step below sees an empty list, marks its children unseen
    // and removes them. Cameras go first, so removing the groups finds none of them left to move
    // back to the server.
    DropPending();
    ProcessCameraList();
    ProcessGroupLists();
    ProcessSubServerList();
}

// ---- connection ----

void CDServerItem2::Connect() {
    m_connectTimer->Stop();
    // The state is set before the call, so that a handle of 0 can replace it with the failure
    // state straight away.
    SetState(kServerConnecting);
    m_handle = m_dserver->Connect(WideToAnsi(m_address).c_str(), m_port, WideToAnsi(m_user).c_str(),
                                  WideToAnsi(m_password).c_str(), GetFlagBit0() ? 1 : 0, 0);
    if (m_handle == 0)
        ResetConnection(kServerConnectFailed);
}

void CDServerItem2::ResetConnection(int32_t state) {
    // Callers reach this with m_handle already 0. The lists being loaded are dropped, but the
    // known cameras, groups and sub-servers stay, so a lost connection does not empty the tree.
    // The next attempt follows in 60 seconds.
    m_listTimer->Stop();
    m_completionTimer->Stop();
    m_idleTimer->Stop();
    m_connectTimer->Start(kRetryMs, 0);
    DropPending();
    SetState(state);
}

void CDServerItem2::DropPending() {
    // Dropping the lists also makes AcceptPart refuse any parts of the old load that arrive later.
    m_pendingCameras.reset();
    m_pendingGroups.reset();
    m_pendingMembers.reset();
    m_pendingSubServers.reset();
}

bool CDServerItem2::IsBusy() {
    // Asking has a side effect: without a connection, for instance after the idle timer closed it,
    // this schedules a new one in 500 ms. The handle is tested first because an idle disconnect
    // leaves m_state at kServerConnected.
    if (m_handle == 0) {
        m_connectTimer->Start(kShortWaitMs, 0);
        return true;
    }
    // A running list or completion timer means a load is still under way, so other requests wait.
    if (m_state != kServerConnected || m_listTimer->IsActive() || m_completionTimer->IsActive())
        return true;
    // Use of the connection postpones the idle disconnect by another five minutes.
    if (m_idleTimer->IsActive())
        m_idleTimer->Start(kIdleMs, 0);
    return false;
}

void CDServerItem2::OnConnect(uint32_t handle, int32_t result) {
    // A successful connect needs no action here, as the work goes on in OnLogin. Results for an
    // older handle are ignored.
    if (handle != m_handle || result == 0)
        return;
    m_handle = 0;
    ResetConnection(kServerConnectFailed);
}

void CDServerItem2::OnLogin(uint32_t handle, int32_t result, const ServerConn::DServerLoginInfo* info) {
    if (handle != m_handle)
        return;
    if (result != 0) {
        m_handle = 0;
        ResetConnection(StateOfLogin(result));
        return;
    }
    if (m_verificationAsked)
        m_verificationPassed = true;
    // An unknown version leaves the one from an earlier login in place.
    const uint8_t version = m_dserver->GetReplyNibble2(m_handle);
    if (version != kUnknownVersion) {
        if (!m_version)
            m_version = std::make_unique<ServerVersionInfo>();
        *m_version = {0, version};
    }
    // A null info gives a mask of 0, which keeps the code below from reading through the pointer.
    const uint32_t mask = info == nullptr ? 0 : info->mask;
    const bool first = (mask & 0x02) != 0;
    const bool second = (mask & 0x04) != 0;
    // The first word tells which values were reported, the others hold them. A mask of 0x06 with
    // flagBit0 at 1 and flagBit15 at 0 gives 3, 2, 1; a mask of 0x02 alone gives 1, 2, 0.
    m_loginFlags = {(first ? 1 : 0) + (second ? 2 : 0), first ? YesNo(info->flagBit0) : 0,
                    second ? YesNo(info->flagBit15) : 0};
    // Bit 0 of m_loginBits tells whether m_loginFlags holds any reported value; bit 1 does the
    // same for m_loginValues below.
    m_loginBits = (m_loginBits & ~1u) | (first || second ? 1u : 0u);
    const bool value1 = (mask & 0x20) != 0;
    const bool value2 = (mask & 0x40) != 0;
    m_loginValues.words[0] = (value1 ? 1 : 0) + (value2 ? 2 : 0);
    m_loginValues.words[1] = value1 ? info->extra1 : 0;
    m_loginValues.words[2] = value2 ? info->extra2 : 0;
    m_loginBits = (m_loginBits & ~2u) | (value1 || value2 ? 2u : 0u);
    SetState(kServerConnected);
    m_listTimer->Start(kShortWaitMs, 0);
}

void CDServerItem2::OnDisconnect(uint32_t handle, int32_t) {
    if (handle != m_handle)
        return;
    m_handle = 0;
    ResetConnection(kServerDisconnected);
    // Has to follow ResetConnection, which has just set the same timer to 60 seconds; a lost
    // connection is retried after 5.
    m_connectTimer->Start(kLostRetryMs, 0);
}

void CDServerItem2::OnVerifyRequest(uint32_t handle, uint32_t value, uint16_t code, const wchar_t* text) {
    if (handle != m_handle)
        return;
    if (!m_sms)
        m_sms = std::make_unique<SMSCheckInfo>();
    m_verificationAsked = true;
    // Kept in a member because the record below points at its characters, and the application may
    // read it after this call has returned.
    m_smsText = text == nullptr ? L"" : text;
    *m_sms = {value, code, m_smsText.c_str()};
    m_inst->Sink()->OnServerNeedSMSCheck(m_key);
}

bool CDServerItem2::AnswerSMSCheck(bool accept) {
    // Returns false when the connection has gone in the meantime, as there is then no login to
    // continue.
    return m_handle != 0 && m_dserver->ContinueLogin(m_handle, accept ? 1 : 0);
}

void CDServerItem2::OnTimer(ServerConn::IServerTimer* timer, int32_t) {
    // Each timer is used as a one-shot; a branch that wants it again starts it itself.
    timer->Stop();
    if (timer == m_connectTimer) {
        Connect();
    } else if (timer == m_listTimer) {
        // Starts a load from nothing. The list must exist before its parts arrive, and the
        // restarted timer limits the wait: if the cameras are not complete within 60 seconds of
        // the last accepted part, this branch runs again and repeats the request.
        DropPending();
        m_pendingCameras.emplace();
        m_dserver->Request66(m_handle);
        m_listTimer->Start(kRetryMs, 0);
    } else if (timer == m_completionTimer) {
        // Lists that were already processed are skipped. One that timed out is applied as far as
        // it came, and one that was not requested counts as empty. Only then are the lists dropped
        // and the idle time started.
        ProcessCameraList();
        ProcessGroupLists();
        ProcessSubServerList();
        DropPending();
        m_idleTimer->Start(kIdleMs, 0);
    } else if (timer == m_idleTimer) {
        DropPending();
        if (GetFlagBit3())
            return;  // this login keeps its connection
        // The state is left alone, so the server still shows as connected; the next IsBusy call
        // opens the connection again.
        m_dserver->Disconnect(m_handle);
        m_handle = 0;
    }
}

// ---- server-item operations ----

bool CDServerItem2::Refresh() {
    for (auto& [id, node] : m_subServers)
        node.item->Refresh();
    // When busy, a load is already running or IsBusy has just scheduled a connection, so nothing
    // more is needed. Otherwise reconnecting brings a complete new load.
    if (!IsBusy()) {
        m_dserver->Disconnect(m_handle);
        m_handle = 0;
        // Left running, the idle timer could fire after the handle was cleared.
        m_idleTimer->Stop();
        m_connectTimer->Start(kShortWaitMs, 0);
    }
    return true;
}

bool CDServerItem2::RemoveAllChildren() {
    // The flag is raised for a moment so that emptying the list does not raise OnServerCameraList,
    // then put back so that the first real list still does.
    const bool reported = m_listReported;
    m_listReported = true;
    RemoveEveryChild();
    m_listReported = reported;
    return true;
}

bool CDServerItem2::RefreshCameraExInfo(uint32_t cameraKey) {
    // Sub-servers are asked first, and the first one that accepts the key ends the search. The
    // result tells whether the camera was found, not whether a request went out.
    for (auto& [id, node] : m_subServers)
        if (node.item->RefreshCameraExInfo(cameraKey))
            return true;
    auto key = m_cameraKeys.find(cameraKey);
    if (key == m_cameraKeys.end())
        return false;
    if (!IsBusy())
        RequestCameraDSExInfo(WideToAnsi(m_cameras[key->second].item->GetCameraSerial()));
    return true;
}

bool CDServerItem2::RefreshAllCameraExInfo() {
    for (auto& [id, node] : m_subServers)
        node.item->RefreshAllCameraExInfo();
    // The check belongs here because RequestAllCameraDSExInfo sends without testing the
    // connection.
    if (!IsBusy())
        RequestAllCameraDSExInfo();
    return true;
}

bool CDServerItem2::SetPassword(const wchar_t* password) {
    m_password = password == nullptr ? L"" : password;
    // The assignment may have moved the characters, so the login record needs the new address. An
    // open connection is kept and the new password serves the next Connect.
    m_login.password = m_password.c_str();
    m_resolver->SetPassword(m_password.c_str());
    // Without a connection, this replaces a wait of up to 60 seconds with a try in 500 ms.
    if (m_handle == 0)
        m_connectTimer->Start(kShortWaitMs, 0);
    return true;
}

uint32_t CDServerItem2::GetCameraKeyFromID(uint32_t cameraId) {
    auto it = m_cameras.find(cameraId);
    return it == m_cameras.end() ? 0 : it->second.item->GetCameraKey();
}

bool CDServerItem2::SetAlarmEnable(uint8_t value) {
    // An unchanged value counts as success and is not sent again, unlike SetAlarmList, which
    // resends each list the base class accepts.
    if (value == GetAlarmEnable())
        return true;
    if (!CServerItem::SetAlarmEnable(value))
        return false;
    m_resolver->ResendAlarmEnable();
    return true;
}

bool CDServerItem2::SetAlarmList(uint32_t count, const AlarmEntry* entries) {
    if (!CServerItem::SetAlarmList(count, entries))
        return false;
    m_resolver->ResendAlarmList();
    return true;
}

void CDServerItem2::RelayAlarmMemo(const AlarmMemoRecord* memo) {
    // The resolver's alarm events are passed on under this server's key, so the application sees
    // them as coming from the directory server.
    m_inst->Sink()->OnAlarmReserved(m_key, memo);
}

void CDServerItem2::RelayLogItem(const AlarmLogItem* item) {
    m_inst->Sink()->OnAlarmLogItem(m_key, item);
}

void CDServerItem2::RelayAnalyzeResult(const AnalyzeResult* result) {
    m_inst->Sink()->OnServerAnalyzeResult(m_key, result);
}

void CDServerItem2::CDServerItemSink::OnConnect(uint32_t handle, int32_t result) {
    // Calls of the second connection end up here and not in the item's own handlers, which know
    // only m_handle. Arguments the resolver does not take are dropped on the way.
    resolver->OnConnect(handle, result);
}

void CDServerItem2::CDServerItemSink::OnLogin(uint32_t handle, int32_t result,
                                              const ServerConn::DServerLoginInfo*) {
    resolver->OnLogin(handle, result);
}

void CDServerItem2::CDServerItemSink::OnDisconnect(uint32_t handle, int32_t) {
    resolver->OnDisconnect(handle);
}

void CDServerItem2::CDServerItemSink::OnVerifyRequest(uint32_t handle, uint32_t, uint16_t, const wchar_t*) {
    resolver->OnVerifyRequest(handle);
}

void CDServerItem2::CDServerItemSink::OnResponse35(uint32_t handle, int32_t status, int32_t kind, uint32_t,
                                                   uint32_t, uint32_t count,
                                                   const ServerConn::MSConnRequest* servers) {
    resolver->OnMediaServers(handle, status, kind, count, servers);
}

void CDServerItem2::CDServerItemSink::OnResponse122(uint32_t handle, int32_t status, int32_t kind, uint32_t,
                                                    uint32_t, uint32_t count,
                                                    const ServerConn::DServerCameraPath* cameras) {
    resolver->OnMediaServersEx(handle, status, kind, count, cameras);
}

void CDServerItem2::CDServerItemSink::OnResponse118(uint32_t handle, int32_t status, int32_t kind,
                                                    uint32_t count,
                                                    const ServerConn::DServerCameraState* states) {
    resolver->OnCameraUnavailable(handle, status, kind, count, states);
}

void CDServerItem2::CDServerItemSink::OnResponse110(uint32_t handle, int32_t status, uint32_t, uint32_t,
                                                    uint32_t count,
                                                    const ServerConn::MSConnRequest* records) {
    resolver->OnSubServerParams(handle, status, count, records);
}

void CDServerItem2::CDServerItemSink::OnResponse88(uint32_t handle, int32_t status, uint32_t, uint32_t,
                                                   uint32_t count,
                                                   const ServerConn::DServerCameraCaps* caps) {
    // Response 88 can come on either connection: here it goes to the resolver, while the item's
    // own OnResponse88 sets flags on its cameras.
    resolver->OnCameraDSExInfo(handle, status, count, caps);
}

const ServerConn::ConnAddressInfo* CDServerItem2::GetPeerAddress() {
    return m_handle == 0 ? nullptr : m_dserver->GetPeerAddress(m_handle);
}

const ServerConn::ConnAddressInfo* CDServerItem2::GetLocalAddress() {
    return m_handle == 0 ? nullptr : m_dserver->GetLocalAddress(m_handle);
}

const ServerAddressInfo* CDServerItem2::GetServerAddress() {
    // The result points at a member that the next call fills again, and its host text belongs to
    // this item.
    m_addressInfo = {m_login.host, m_port};
    return &m_addressInfo;
}

bool CDServerItem2::RequestCameraDSExInfo(const std::string& serial) {
    // Being busy is reported as success: a load asks for the data of all cameras anyway once its
    // camera list is complete.
    if (IsBusy())
        return true;
    const char* texts[1] = {serial.c_str()};
    return m_dserver->Request87(m_handle, 1, texts);
}

void CDServerItem2::RequestAllCameraDSExInfo() {
    std::vector<std::string> serials;
    for (auto& [id, node] : m_cameras)
        serials.push_back(WideToAnsi(node.item->GetCameraSerial()));
    // 23 cameras go out as three requests of 10, 10 and 3 serials; without cameras nothing is
    // sent.
    for (size_t first = 0; first < serials.size(); first += kSerialsPerRequest) {
        const size_t end = std::min(serials.size(), first + kSerialsPerRequest);
        SendDSExInfo(std::vector<std::string>(serials.begin() + first, serials.begin() + end));
    }
}

void CDServerItem2::SendDSExInfo(const std::vector<std::string>& serials) {
    // The pointers refer to the caller's strings, which stay alive until the request call returns.
    std::vector<const char*> texts;
    for (const std::string& s : serials)
        texts.push_back(s.c_str());
    m_dserver->Request87(m_handle, static_cast<uint32_t>(texts.size()), texts.data());
}

void CDServerItem2::OnResponse88(uint32_t handle, int32_t status, uint32_t, uint32_t, uint32_t count,
                                 const ServerConn::DServerCameraCaps* caps) {
    if (handle != m_handle || status != 0 || caps == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        // A camera may have been removed since the request was sent, so unknown ids are passed
        // over.
        auto it = m_cameras.find(caps[i].cameraId);
        if (it != m_cameras.end())
            it->second.item->ApplyDirectoryFlags(caps[i].flags);
    }
}

// ---- list parts ----

template <class Entry>
bool CDServerItem2::AcceptPart(std::optional<PendingList<Entry>>& list, ServerConn::IServerTimer* timer,
                               int32_t status, uint32_t total, uint32_t start) {
    // Parts are taken only while the timer that guards the list is running. A complete list takes
    // no more, so it is not processed a second time by a repeated part.
    if (status != 0 || !timer->IsActive() || !list || list->complete)
        return false;
    // A total of 0 means that no part has set it yet, so this one must start at 0. Later parts
    // must repeat the total and continue without a gap: with 10 of 25 entries held, a start of 10
    // is accepted and a start of 20 is refused.
    if (list->total == 0) {
        if (start != 0)
            return false;
        list->total = total;
    } else if (total != list->total || start != list->entries.size()) {
        return false;
    }
    return true;
}

void CDServerItem2::OnResponse67(uint32_t handle, int32_t status, uint32_t total, uint32_t start,
                                 uint32_t count, const ServerConn::DServerCameraItem* items) {
    if (handle != m_handle || !AcceptPart(m_pendingCameras, m_listTimer, status, total, start))
        return;
    for (uint32_t i = 0; items != nullptr && i < count; ++i) {
        m_pendingCameras->entries.push_back({items[i].cameraId,
                                             items[i].name == nullptr ? L"" : items[i].name,
                                             items[i].serial == nullptr ? "" : items[i].serial});
    }
    m_listTimer->Start(kRetryMs, 0);
    // An empty list, with a total of 0, is complete after its first part.
    m_pendingCameras->complete = m_pendingCameras->entries.size() == m_pendingCameras->total;
    if (m_pendingCameras->complete)
        OnCameraListDone();
}

void CDServerItem2::OnResponse100(uint32_t handle, int32_t status, uint32_t total, uint32_t start,
                                  uint32_t count, const ServerConn::DServerTextItem* items,
                                  const uint32_t* extra) {
    if (handle != m_handle || !AcceptPart(m_pendingGroups, m_completionTimer, status, total, start))
        return;
    for (uint32_t i = 0; items != nullptr && i < count; ++i) {
        m_pendingGroups->entries.push_back({items[i].first, items[i].second,
                                            items[i].text == nullptr ? L"" : items[i].text,
                                            extra == nullptr ? 0 : extra[i]});
    }
    // Each accepted part of any of the three lists gives the whole load another 60 seconds.
    m_completionTimer->Start(kRetryMs, 0);
    m_pendingGroups->complete = m_pendingGroups->entries.size() == m_pendingGroups->total;
    OnGroupListsDone();
}

void CDServerItem2::OnResponse102(uint32_t handle, int32_t status, uint32_t total, uint32_t start,
                                  uint32_t count, const ServerConn::DServerValuePair* pairs) {
    if (handle != m_handle || !AcceptPart(m_pendingMembers, m_completionTimer, status, total, start))
        return;
    for (uint32_t i = 0; pairs != nullptr && i < count; ++i)
        m_pendingMembers->entries.push_back({pairs[i].first, pairs[i].second});
    m_completionTimer->Start(kRetryMs, 0);
    m_pendingMembers->complete = m_pendingMembers->entries.size() == m_pendingMembers->total;
    OnGroupListsDone();
}

void CDServerItem2::OnCameraListDone() {
    m_listTimer->Stop();
    // Cameras must be in place before the members arrive, because ApplyGroupMembers skips pairs
    // whose camera is not known.
    ProcessCameraList();
    RequestAllCameraDSExInfo();
    // This short wait stands if the directory has nothing more to send; the blocks below replace
    // it with 60 seconds.
    m_completionTimer->Start(kShortWaitMs, 0);
    const uint8_t version = m_dserver->GetReplyNibble2(m_handle);
    // The unknown value 255 needs its own test, since it would pass the comparison. Versions 2 to
    // 4 get groups and members, and versions from 5 on get sub-servers as well.
    if (version != kUnknownVersion && version >= kGroupsVersion) {
        m_completionTimer->Start(kRetryMs, 0);
        m_pendingGroups.emplace();
        m_pendingMembers.emplace();
        m_dserver->Request99(m_handle);
        m_dserver->Request101(m_handle);
    }
    if (version != kUnknownVersion && version >= kSubServersVersion) {
        m_completionTimer->Start(kRetryMs, 0);
        m_pendingSubServers.emplace();
        m_dserver->Request112(m_handle);
    }
}

void CDServerItem2::OnGroupListsDone() {
    // A member pair needs both its group and its place in the list, so neither list is applied
    // until both are complete.
    if (!Done(m_pendingGroups) || !Done(m_pendingMembers))
        return;
    ProcessGroupLists();
    // OnResponse113 makes the opposite check, so whichever side finishes last shortens the wait to
    // 500 ms.
    if (Done(m_pendingSubServers))
        m_completionTimer->Start(kShortWaitMs, 0);
}

void CDServerItem2::OnResponse113(uint32_t handle, int32_t status, uint32_t total, uint32_t start,
                                  uint32_t count, const ServerConn::DServerCameraEntry* entries) {
    if (handle != m_handle || !AcceptPart(m_pendingSubServers, m_completionTimer, status, total, start))
        return;
    for (uint32_t i = 0; entries != nullptr && i < count; ++i) {
        const ServerConn::DServerCameraEntry& e = entries[i];
        // The record's wireId becomes the id under which the sub-server is kept, and its cameraId
        // becomes second. Entries with 0 in either are skipped when the list is applied.
        m_pendingSubServers->entries.push_back({e.wireId, e.cameraId, e.serial == nullptr ? "" : e.serial,
                                                e.name == nullptr ? L"" : e.name, e.flag});
    }
    m_completionTimer->Start(kRetryMs, 0);
    m_pendingSubServers->complete = m_pendingSubServers->entries.size() == m_pendingSubServers->total;
    if (!m_pendingSubServers->complete)
        return;
    ProcessSubServerList();
    if (Done(m_pendingGroups) && Done(m_pendingMembers))
        m_completionTimer->Start(kShortWaitMs, 0);
}

// ---- sub-servers ----

void CDServerItem2::ProcessSubServerList() {
    // The completion timer calls this again after a finished list, which must not be applied
    // twice. A missing list does go on and counts as empty, which removes all sub-servers.
    if (m_pendingSubServers && m_pendingSubServers->processed)
        return;
    for (auto& [id, node] : m_subServers)
        node.seen = false;
    ApplySubServerList();
    RemoveUnkept(
        m_subServers, [](const SubServerNode& node) { return node.seen; },
        [this](uint32_t id) { RemoveSubServer(id); });
}

void CDServerItem2::ApplySubServerList() {
    if (!m_pendingSubServers)
        return;
    m_pendingSubServers->processed = true;
    IServerManInstImpSink* sink = m_inst->Sink();
    for (const SubServerEntry& e : m_pendingSubServers->entries) {
        if (e.id == 0 || e.second == 0)
            continue;
        const DirectoryServerEntry update{e.id, e.second, e.text.c_str(), e.name.c_str(), e.enabled};
        auto it = m_subServers.find(e.id);
        if (it == m_subServers.end()) {
            // With this flag no sub-servers are added, though those already known are still
            // updated.
            if (GetFlagBit2())
                continue;
            const uint32_t key = m_inst->NewServerKey(e.id);
            if (key == 0 || m_inst->GetServerItem(key) != nullptr)
                continue;
            auto item = std::make_unique<CMediaServerItem>(
                m_inst, key, e.second, e.id, e.name.c_str(), AnsiToWide(e.text).c_str(),
                e.enabled != 0 ? kServerConnecting : kServerOffline, m_resolver.get());
            CMediaServerItem* server = item.get();
            // The maps and the tree are filled before the login event, so that a handler can
            // already find the server by its key.
            m_serverKeys[key] = e.id;
            m_subServers[e.id] = {std::move(item), true};
            m_inst->GetServerManTree()->AddServer(key, m_key);
            sink->OnServerSubLogin(server);
            server->UpdateFromDirectory(update);
            if (m_inst->ResortServer(key))
                sink->OnServerSubMove(key);
        } else if (!it->second.seen) {
            // For an id listed twice the first entry wins: a new server is stored as seen, and an
            // updated one is marked here.
            it->second.seen = true;
            it->second.item->UpdateFromDirectory(update);
            const uint32_t key = it->second.item->GetServerKey();
            if (m_inst->ResortServer(key))
                sink->OnServerSubMove(key);
        }
    }
}

void CDServerItem2::RemoveSubServer(uint32_t serverId) {
    auto it = m_subServers.find(serverId);
    if (it == m_subServers.end())
        return;
    // The key is read while the item exists, as the later steps and the final event need it. The
    // first event comes before the item is destroyed, the second once it has left the maps and the
    // tree.
    const uint32_t key = it->second.item->GetServerKey();
    it->second.item->RemoveAllChildren();
    m_inst->Sink()->OnServerSubPreLogout(key);
    it->second.item.reset();
    m_serverKeys.erase(key);
    m_subServers.erase(it);
    m_inst->GetServerManTree()->RemoveServer(key);
    m_inst->Sink()->OnServerSubLogout(key);
}

// ---- cameras ----

void CDServerItem2::ProcessCameraList() {
    if (m_pendingCameras && m_pendingCameras->processed)
        return;
    for (auto& [id, node] : m_cameras)
        node.seen = false;
    ApplyCameraList();
    // Runs after all entries are applied, as only then does a clear seen flag mean that the
    // directory no longer lists the camera.
    RemoveUnkept(
        m_cameras, [](const CameraNode& node) { return node.seen; },
        [this](uint32_t id) { RemoveCamera(id); });
    // The application is told once the first list has been handled, even if it was empty; later
    // changes show up as single camera events.
    if (!m_listReported) {
        m_listReported = true;
        m_inst->Sink()->OnServerCameraList(m_key);
    }
}

void CDServerItem2::ApplyCameraList() {
    if (!m_pendingCameras)
        return;
    m_pendingCameras->processed = true;
    IServerManInstImpSink* sink = m_inst->Sink();
    for (const CameraEntry& e : m_pendingCameras->entries) {
        if (e.id == 0)
            continue;
        auto it = m_cameras.find(e.id);
        if (it == m_cameras.end()) {
            const uint32_t key = m_inst->NewCameraKey(e.id);
            // An entry is skipped if no key can be had for it or the key already belongs to
            // another camera.
            if (key == 0 || m_inst->GetCameraItem(key) != nullptr)
                continue;
            auto item = std::make_unique<CCameraItemDServer2>(key, e.id, e.name.c_str(),
                                                              AnsiToWide(e.serial).c_str(), m_inst, this);
            CCameraItemDServer2* camera = item.get();
            m_cameraKeys[key] = e.id;
            m_cameras[e.id] = {std::move(item), true};
            m_inst->GetServerManTree()->AddCameraToServer(key, m_key);
            // The camera is registered and in the tree before the event; its record is applied
            // afterwards, and a move is reported only if sorting calls for it.
            sink->OnCameraAppend(camera);
            camera->ApplyCameraRecord(e.name, e.serial);
            if (m_inst->ResortCamera(key))
                sink->OnCameraMove(key);
        } else if (!it->second.seen) {
            it->second.seen = true;
            it->second.item->ApplyCameraRecord(e.name, e.serial);
            const uint32_t key = it->second.item->GetCameraKey();
            if (m_inst->ResortCamera(key))
                sink->OnCameraMove(key);
        }
    }
}

void CDServerItem2::RemoveCamera(uint32_t cameraId) {
    auto it = m_cameras.find(cameraId);
    if (it == m_cameras.end())
        return;
    const uint32_t key = it->second.item->GetCameraKey();
    // Handlers can still reach the camera at this point. Its media is closed and the resolver
    // drops the id before the item is destroyed, and the last event carries just the key.
    m_inst->Sink()->OnCameraPreRemove(key);
    it->second.item->CloseMedia();
    m_resolver->RemoveCamera(cameraId);
    it->second.item.reset();
    m_cameraKeys.erase(key);
    m_cameras.erase(it);
    m_inst->GetServerManTree()->RemoveCamera(key);
    m_inst->Sink()->OnCameraRemove(key);
}

void CDServerItem2::MoveCameraToServer(uint32_t cameraId) {
    auto it = m_cameras.find(cameraId);
    if (it == m_cameras.end())
        return;
    const uint32_t key = it->second.item->GetCameraKey();
    IServerManTree* tree = m_inst->GetServerManTree();
    // Leaving a group is reported in any case; a camera already directly below the server is
    // reported only if sorting moves it.
    if (tree->GetParentGroupFromCamera(key) != 0) {
        tree->MoveCameraToServer(key, m_key);
        m_inst->ResortCamera(key);
        m_inst->Sink()->OnCameraMove(key);
    } else if (m_inst->ResortCamera(key)) {
        m_inst->Sink()->OnCameraMove(key);
    }
}

// ---- groups ----

void CDServerItem2::ProcessGroupLists() {
    // Groups are settled before members, which refer to them. If the groups are done but the
    // members timed out, only the members are applied.
    if (!m_pendingGroups || !m_pendingGroups->processed) {
        for (auto& [id, node] : m_groups)
            node.seen = false;
        ApplyGroupList();
        RemoveUnkept(
            m_groups, [](const GroupNode& node) { return node.seen; },
            [this](uint32_t id) { RemoveGroup(id); });
    }
    if (!m_pendingMembers || !m_pendingMembers->processed)
        ApplyGroupMembers();
}

void CDServerItem2::ApplyGroupList() {
    if (!m_pendingGroups)
        return;
    m_pendingGroups->processed = true;
    const std::vector<GroupEntry> ordered = OrderGroupsParentsFirst(m_pendingGroups->entries);

    IServerManInstImpSink* sink = m_inst->Sink();
    IServerManTree* tree = m_inst->GetServerManTree();
    for (const GroupEntry& e : ordered) {
        // 0 places the group directly below the server, which also happens when its parent is not
        // among the known groups.
        uint32_t parentKey = 0;
        if (e.parent != 0) {
            auto parent = m_groups.find(e.parent);
            if (parent != m_groups.end())
                parentKey = parent->second.item->GetGroupKey();
        }
        auto it = m_groups.find(e.id);
        if (it == m_groups.end()) {
            const uint32_t key = m_inst->NewGroupKey(e.id);
            if (key == 0 || m_inst->GetGroupItem(key) != nullptr)
                continue;
            auto item = std::make_unique<CGroupItem>(key, e.id, kGroupTypeListed,
                                                     static_cast<int32_t>(e.value), e.name.c_str(), m_inst);
            CGroupItem* group = item.get();
            m_groupKeys[key] = e.id;
            m_groups[e.id] = {std::move(item), true};
            if (parentKey != 0)
                tree->AddGroup(key, parentKey);
            else
                tree->AddGroupToServer(key, m_key);
            sink->OnGroupAppend(group);
            if (m_inst->ResortGroup(key))
                sink->OnGroupMove(key);
            continue;
        }
        // A repeated id is ignored after its first entry, as in the camera list.
        if (it->second.seen)
            continue;
        it->second.seen = true;
        CGroupItem* group = it->second.item.get();
        const uint32_t key = group->GetGroupKey();
        group->ApplyGroupName(e.name);
        group->ApplyGroupType(kGroupTypeListed);
        group->ApplyGroupFlags(static_cast<int32_t>(e.value));
        // With the parent unchanged, the group is only sorted again among its siblings; otherwise
        // it is moved and the event is raised whatever the sorting returns.
        if (tree->GetParentGroupFromGroup(key) == parentKey) {
            if (m_inst->ResortGroup(key))
                sink->OnGroupMove(key);
            continue;
        }
        if (parentKey != 0)
            tree->MoveGroup(key, parentKey);
        else
            tree->MoveGroupToServer(key, m_key);
        m_inst->ResortGroup(key);
        sink->OnGroupMove(key);
    }
}

void CDServerItem2::ApplyGroupMembers() {
    if (!m_pendingMembers)
        return;
    m_pendingMembers->processed = true;
    // The camera list of the same load is still needed here, because only cameras it contains can
    // be placed.
    if (!m_pendingCameras)
        return;
    std::set<uint32_t> remaining;
    for (const CameraEntry& e : m_pendingCameras->entries)
        remaining.insert(e.id);
    std::set<uint32_t> placed;
    std::map<uint32_t, std::vector<uint32_t>> members;
    for (const MemberEntry& m : m_pendingMembers->entries) {
        // A pair counts only if both its camera and its group are known at this moment.
        if (m.camera == 0 || m.group == 0 || m_cameras.count(m.camera) == 0 || m_groups.count(m.group) == 0)
            continue;
        if (remaining.erase(m.camera) == 0)
            continue;  // a camera joins the group of its first pair only
        placed.insert(m.camera);
        members[m.group].push_back(m.camera);
    }
    // The ids are collected first, so that the map is not being walked while the move events run
    // application code.
    std::vector<uint32_t> unplaced;
    for (auto& [id, node] : m_cameras)
        if (placed.count(id) == 0)
            unplaced.push_back(id);
    for (uint32_t id : unplaced)
        MoveCameraToServer(id);

    IServerManTree* tree = m_inst->GetServerManTree();
    IServerManInstImpSink* sink = m_inst->Sink();
    // Each group queues its next sibling and its first child, which reaches the whole tree from
    // the server's first group. With A and B side by side and A1 below A, the order is A, B, A1.
    std::deque<uint32_t> queue;
    if (uint32_t first = tree->GetFirstChildGroupFromServer(m_key); first != 0)
        queue.push_back(first);
    // Every group of the tree is visited at most once.
    for (size_t visited = 0; !queue.empty() && visited <= tree->GetGroupCount(); ++visited) {
        const uint32_t groupKey = queue.front();
        queue.pop_front();
        auto idIt = m_groupKeys.find(groupKey);
        // A group that is not in this item's map gets no cameras, but its siblings and children
        // are still visited.
        if (idIt != m_groupKeys.end()) {
            auto group = members.find(idIt->second);
            if (group != members.end()) {
                for (uint32_t cameraId : group->second) {
                    const uint32_t cameraKey = m_cameras[cameraId].item->GetCameraKey();
                    // A camera new to the group is moved and reported; one already there is
                    // reported only if sorting changes its place.
                    if (tree->GetParentGroupFromCamera(cameraKey) != groupKey) {
                        tree->MoveCamera(cameraKey, groupKey);
                        m_inst->ResortCamera(cameraKey);
                        sink->OnCameraMove(cameraKey);
                    } else if (m_inst->ResortCamera(cameraKey)) {
                        sink->OnCameraMove(cameraKey);
                    }
                }
                members.erase(group);
            }
        }
        if (uint32_t next = tree->GetNextSibGroup(groupKey); next != 0)
            queue.push_back(next);
        if (uint32_t child = tree->GetFirstChildGroupFromGroup(groupKey); child != 0)
            queue.push_back(child);
    }
}

void CDServerItem2::RemoveGroup(uint32_t groupId) {
    auto top = m_groups.find(groupId);
    // Nothing is left to do if the group has already gone together with the branch of a parent.
    if (top == m_groups.end())
        return;
    IServerManTree* tree = m_inst->GetServerManTree();
    auto enter = [this, tree](uint32_t key) {
        if (m_groupKeys.count(key) == 0)
            return false;
        // The keys are gathered before any camera moves, since moving one would break the sibling
        // chain that the loop follows.
        std::vector<uint32_t> cameras;
        for (uint32_t c = tree->GetFirstChildCameraFromGroup(key); c != 0; c = tree->GetNextSibCamera(c))
            cameras.push_back(c);
        // Cameras outlive their group: they return to the server, and only the camera list decides
        // whether they are removed.
        for (uint32_t c : cameras) {
            auto id = m_cameraKeys.find(c);
            if (id != m_cameraKeys.end())
                MoveCameraToServer(id->second);
        }
        return true;
    };
    auto leave = [this, tree](uint32_t key) {
        ForgetGroup(*m_inst->Sink(), *tree, m_groupKeys, m_groups, key);
    };
    RemoveGroupBranch(*tree, top->second.item->GetGroupKey(), enter, leave);
}

}  // namespace ServerMan
