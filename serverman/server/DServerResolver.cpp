/*
 * Finds the media servers that carry a directory server's cameras, over a directory connection of
 * its own, and shares one media connection among cameras where it can. A camera without a usable
 * connection waits in m_pending; a timer then opens the directory connection or, once logged in,
 * sends the requests and moves the camera to m_requested. Replies go through Adopt, which opens
 * the media connection and moves the camera to m_attached, while refusals and losses put it back
 * in m_pending. Sub servers pass through a similar pair of pending and requested maps. Directory
 * events whose handle is not the current m_handle are ignored.
 */
#include "serverman/server/DServerResolver.h"

#include <algorithm>

#include "base/TextConv.h"
#include "serverman/ServerManInstImp.h"
#include "serverman/camera/CameraItemDServer.h"
#include "serverman/server/DServerItem.h"
#include "serverman/server/MediaServerItem.h"
#include "serverman/server/MediaServerItemDServer.h"

namespace ServerMan {
namespace {

// Used to gather requests: several cameras attached within half a second go out together instead
// of one by one.
constexpr uint32_t kResolverShortWaitMs = 500;
// The quicker retry, used when the directory connection drops or a media server is lost with
// reason 2.
constexpr uint32_t kResolverLostRetryMs = 5000;
// The slower retry, used after a failed connect or login and for media servers lost with other
// reasons.
constexpr uint32_t kResolverRetryMs = 60000;
constexpr uint32_t kResolverIdleMs = 300000;
constexpr uint32_t kResolverCheckMs = 60000;
constexpr size_t kResolverSerialsPerRequest = 64;

// The kind an existing connection must have to carry a camera of this media type; -1: none.
int32_t ReuseKindOfMediaType(uint32_t mediaType) {
    // Types that share a kind can share a connection: a type 6 camera may join a connection of
    // kind 2 opened for a type 5 camera. The -1 matches no connection, so such a camera goes
    // through the directory.
    switch (mediaType) {
        case 2:
            return 1;
        case 4:
            return 3;
        case 5:
        case 6:
            return 2;
        case 8:
            return 5;
        case 16:
        case 17:
            return 0;
        default:
            return -1;
    }
}

// Maps the directory's refusal code to the camera state to show; a code outside 113 to 116 falls
// back to 8.
uint32_t StateOfUnavailable(uint32_t code) {
    switch (code) {
        case 113:
            return 5;  // expired
        case 114:
            return 6;  // forbidden
        case 115:
            return 7;  // outside the viewing time
        case 116:
            return 9;  // forward limit reached
        default:
            return 8;  // exception
    }
}

}  // namespace

// Turns the "none" result of -1 into 0, so a request carries a valid kind even for an unlisted
// media type. For example, type 4 gives 3 and type 7 gives 0.
int32_t RequestKindOfMediaType(uint32_t mediaType) {
    return std::max(ReuseKindOfMediaType(mediaType), 0);
}

// Checks a reply against the camera that asked. This is wider than the reuse mapping: a type 2
// camera asks with kind 1, yet a reply of kind 2, 3 or 5 is accepted for it too.
bool KindAcceptsMediaType(int32_t kind, uint32_t mediaType) {
    switch (kind) {
        case 0:
            return mediaType == 16 || mediaType == 17;
        case 1:
            return mediaType == 2;
        case 2:
            return mediaType == 2 || mediaType == 5 || mediaType == 6;
        case 3:
        case 5:
            return mediaType == 2 || mediaType == 4 || mediaType == 8;
        default:
            return false;
    }
}

// Copies the login texts into members, with null taken as empty, because ConnectDirectory needs
// them again at each reconnect. No connection is opened here; that waits until something is
// pending. Only the media check starts right away.
CDServerItemHelper::CDServerItemHelper(CDServerItem2* owner, ServerConn::IDServer* dserver,
                                       const ServerLoginParam* login, uint8_t option)
    : m_owner(owner), m_dserver(dserver), m_option(option) {
    if (login != nullptr) {
        m_address = login->host == nullptr ? L"" : login->host;
        m_port = static_cast<uint16_t>(login->port);
        m_user = login->user == nullptr ? L"" : login->user;
        m_password = login->password == nullptr ? L"" : login->password;
    }
    m_sendTimer = ServerConn::CreateServerTimer(this);
    m_retryTimer = ServerConn::CreateServerTimer(this);
    m_idleTimer = ServerConn::CreateServerTimer(this);
    m_checkTimer = ServerConn::CreateServerTimer(this);
    m_reapTimer = ServerConn::CreateServerTimer(this);
    m_checkTimer->Start(kResolverCheckMs, 0);
}

CDServerItemHelper::~CDServerItemHelper() {
    // The timers go first, so that none of them can call OnTimer while the connections below are
    // being torn down.
    for (ServerConn::IServerTimer* t : {m_sendTimer, m_retryTimer, m_idleTimer, m_checkTimer, m_reapTimer})
        ServerConn::DestroyServerTimer(t);
    if (m_handle != 0)
        m_dserver->Disconnect(m_handle);
    m_finished.clear();
    m_serverCameras.clear();
}

// ---- cameras ----

void CDServerItemHelper::AttachCamera(CCameraItemDServer2* camera) {
    // An existing connection is reused only when the directory listed this camera for it and its
    // kind fits the media type. In that case the directory is not asked at all.
    const uint32_t id = camera->GetCameraID();
    const int32_t kind = ReuseKindOfMediaType(camera->GetMediaType());
    auto list = m_cameraServers.find(id);
    if (list != m_cameraServers.end()) {
        for (CMediaServerItemDServer* connection : list->second) {
            if (kind >= 0 && connection->Kind() == kind) {
                m_attached[id] = camera;
                connection->AttachCamera(camera);
                return;
            }
        }
    }
    m_pending.emplace(id, camera);
    // The idle timer must not close the directory connection while a request waits. Starting the
    // send timer again with each camera lets a burst end up in one batch.
    m_idleTimer->Stop();
    m_sendTimer->Start(kResolverShortWaitMs, 0);
}

// Takes the camera out of all three waiting and attached maps and off its connections, closing
// those left without cameras. Connections that still serve others stay listed for this id, so a
// later AttachCamera can reuse them.
void CDServerItemHelper::DetachCamera(uint32_t cameraId) {
    m_attached.erase(cameraId);
    m_pending.erase(cameraId);
    m_requested.erase(cameraId);
    // A destroyed connection changes this camera's list, so walk a copy.
    auto list = m_cameraServers.find(cameraId);
    if (list == m_cameraServers.end())
        return;
    const std::vector<CMediaServerItemDServer*> connections = list->second;
    for (CMediaServerItemDServer* connection : connections) {
        // The copied list may name a connection that is already gone; the lookup compares only the
        // pointer, so it is checked before being used.
        auto node = m_serverCameras.find(connection);
        if (node == m_serverCameras.end())
            continue;
        if (connection->HasCamera(cameraId))
            connection->DetachCamera(cameraId, 0);
        if (!connection->HasCameras())
            DestroyConnection(connection);
    }
}

// Goes further than DetachCamera: it also forgets which surviving connections could carry this
// camera, so no later attach finds them by its id.
void CDServerItemHelper::RemoveCamera(uint32_t cameraId) {
    DetachCamera(cameraId);
    // Looked up only after DetachCamera, which may have erased this entry along with the last
    // connection.
    auto list = m_cameraServers.find(cameraId);
    if (list == m_cameraServers.end())
        return;
    for (CMediaServerItemDServer* connection : list->second) {
        auto node = m_serverCameras.find(connection);
        if (node != m_serverCameras.end())
            node->second.cameras.erase(cameraId);
    }
    m_cameraServers.erase(list);
}

// Unlinks the connection from every camera's list, drops lists that become empty, and hands the
// object to m_finished. Once its node is gone, a second call or a late loss report for the same
// connection returns at the lookup.
void CDServerItemHelper::DestroyConnection(CMediaServerItemDServer* connection) {
    auto node = m_serverCameras.find(connection);
    if (node == m_serverCameras.end())
        return;
    for (uint32_t id : node->second.cameras) {
        auto list = m_cameraServers.find(id);
        if (list == m_cameraServers.end())
            continue;
        auto& v = list->second;
        v.erase(std::remove(v.begin(), v.end(), connection), v.end());
        if (v.empty())
            m_cameraServers.erase(list);
    }
    // The connection may be the caller of this chain: delete it once its callback has returned.
    m_finished.push_back(std::move(node->second.item));
    m_serverCameras.erase(node);
    // The delete happens in OnTimer, after the present call chain has unwound.
    m_reapTimer->Start(1, 0);
}

// The new password is used at the next connect; an open connection is left as it is. If a retry is
// already waiting, perhaps because the old password failed, it is brought forward to half a
// second.
void CDServerItemHelper::SetPassword(const wchar_t* password) {
    m_password = password == nullptr ? L"" : password;
    if (m_handle == 0 && m_retryTimer->IsActive()) {
        m_retryTimer->Start(kResolverShortWaitMs, 0);
        m_retryInterval = kResolverShortWaitMs;
    }
}

void CDServerItemHelper::ResendAlarmEnable() {
    for (auto& [connection, node] : m_serverCameras)
        connection->SendAlarmEnable();
}

void CDServerItemHelper::ResendAlarmList() {
    for (auto& [connection, node] : m_serverCameras)
        connection->SendAlarmList();
}

// Keeps the shorter of the waiting and the requested interval. With 60000 ms running, a request
// for 5000 restarts the timer at 5000; with 5000 running, a request for 60000 changes nothing. The
// comparison uses the interval as started, not the time left.
void CDServerItemHelper::ScheduleRetry(uint32_t ms) {
    if (!m_retryTimer->IsActive()) {
        m_idleTimer->Stop();
        m_retryTimer->Start(ms, 0);
        m_retryInterval = ms;
    } else if (m_retryInterval > ms) {
        m_retryTimer->Start(ms, 0);
        m_retryInterval = ms;
    }
}

// Moves the cameras the connection was carrying back to pending and schedules a new lookup, since
// the directory may name another server. Cameras that are merely listed for it are skipped.
void CDServerItemHelper::OnMediaServerLost(CMediaServerItemDServer* connection, int32_t reason) {
    auto node = m_serverCameras.find(connection);
    if (node == m_serverCameras.end())
        return;
    for (uint32_t id : node->second.cameras) {
        if (!connection->HasCamera(id))
            continue;
        // Read before the detach, so the camera pointer is in hand whatever the detach changes.
        CCameraItemDServer2* camera = m_attached.count(id) != 0 ? m_attached[id] : nullptr;
        connection->DetachCamera(id, static_cast<uint32_t>(reason));
        if (camera != nullptr) {
            m_attached.erase(id);
            m_pending.emplace(id, camera);
        }
        ScheduleRetry(reason == 2 ? kResolverLostRetryMs : kResolverRetryMs);
    }
    // Must follow the loop, because it erases the node whose camera set the loop walks.
    DestroyConnection(connection);
}

// ---- the resolver connection ----

void CDServerItemHelper::ConnectDirectory() {
    // Stops the timers that could send, reconnect or close while the login is under way; OnLogin
    // or ResetRequests starts the next one.
    m_sendTimer->Stop();
    m_retryTimer->Stop();
    m_idleTimer->Stop();
    m_retryInterval = 0;
    m_loggedIn = false;
    m_handle = m_dserver->Connect(WideToAnsi(m_address).c_str(), m_port, WideToAnsi(m_user).c_str(),
                                  WideToAnsi(m_password).c_str(), m_option, 0);
    // A zero handle means the attempt did not start and no event will match it, so the retry has
    // to be armed here.
    if (m_handle == 0)
        ResetRequests();
}

// Returns to the state without a session. Requests still unanswered go back to pending, as their
// replies can no longer arrive, and are sent again after the next login. Callers clear m_handle
// first.
void CDServerItemHelper::ResetRequests() {
    m_loggedIn = false;
    m_pending.insert(m_requested.begin(), m_requested.end());
    m_requested.clear();
    m_pendingSubServers.insert(m_requestedSubServers.begin(), m_requestedSubServers.end());
    m_requestedSubServers.clear();
    m_sendTimer->Stop();
    m_retryTimer->Stop();
    m_idleTimer->Stop();
    m_retryInterval = 0;
    if (HasPending()) {
        m_retryTimer->Start(kResolverRetryMs, 0);
        m_retryInterval = kResolverRetryMs;
    }
}

void CDServerItemHelper::RestartIdle() {
    // An inactive idle timer means a send or retry is scheduled, or no session is in use, so
    // traffic only extends a countdown already running.
    if (m_idleTimer->IsActive())
        m_idleTimer->Start(kResolverIdleMs, 0);
}

// Expects a logged-in connection. Sends everything pending and moves it to the requested maps,
// where the replies look for it.
void CDServerItemHelper::SendRequests() {
    m_sendTimer->Stop();
    m_retryTimer->Stop();
    m_retryInterval = 0;
    m_idleTimer->Start(kResolverIdleMs, 0);
    // Grouped by media type, camera ids ascending within a group.
    std::map<uint32_t, std::vector<std::string>> groups;
    for (auto& [id, camera] : m_pending)
        groups[camera->GetMediaType()].push_back(WideToAnsi(camera->GetCameraSerial()));
    for (auto& [mediaType, serials] : groups) {
        // Splits long lists: 150 serials of one media type go out as 64, 64 and 22. The pointers
        // in texts refer to strings held by groups, which outlives the calls.
        for (size_t first = 0; first < serials.size(); first += kResolverSerialsPerRequest) {
            const size_t end = std::min(serials.size(), first + kResolverSerialsPerRequest);
            std::vector<const char*> texts;
            for (size_t i = first; i < end; ++i)
                texts.push_back(serials[i].c_str());
            const uint32_t n = static_cast<uint32_t>(texts.size());
            m_dserver->Request87(m_handle, n, texts.data());
            m_dserver->Request32(m_handle, RequestKindOfMediaType(mediaType), n, texts.data());
        }
    }
    m_requested.insert(m_pending.begin(), m_pending.end());
    m_pending.clear();
    if (!m_pendingSubServers.empty()) {
        std::vector<uint32_t> ids;
        for (auto& [id, item] : m_pendingSubServers)
            ids.push_back(id);
        m_requestedSubServers.insert(m_pendingSubServers.begin(), m_pendingSubServers.end());
        m_pendingSubServers.clear();
        m_dserver->Request109(m_handle, static_cast<uint32_t>(ids.size()), ids.data());
    }
}

// Queues a sub server for its connection parameters, keyed by its directory id; 0 means it has
// none. The item's own earlier entries are dropped first so it is asked for anew, while another
// item already pending under the id keeps its place.
void CDServerItemHelper::AddPendingSubServer(CMediaServerItem* item) {
    const uint32_t id = item->GetParentKey();
    if (id == 0)
        return;
    if (auto it = m_pendingSubServers.find(id); it != m_pendingSubServers.end() && it->second == item)
        m_pendingSubServers.erase(it);
    if (auto it = m_requestedSubServers.find(id); it != m_requestedSubServers.end() && it->second == item)
        m_requestedSubServers.erase(it);
    m_pendingSubServers.emplace(id, item);
    m_idleTimer->Stop();
    m_sendTimer->Start(kResolverShortWaitMs, 0);
}

void CDServerItemHelper::RemovePendingSubServer(uint32_t directoryId) {
    m_pendingSubServers.erase(directoryId);
    m_requestedSubServers.erase(directoryId);
}

void CDServerItemHelper::OnSubServerParams(uint32_t handle, int32_t status, uint32_t count,
                                           const ServerConn::MSConnRequest* records) {
    if (handle != m_handle)
        return;
    RestartIdle();
    if (status != 0 || records == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = records[i].requestId;
        if (id == 0)
            continue;
        CMediaServerItem* item = nullptr;
        // The requested map is searched first, then the pending one, so a reply also serves an
        // item that was queued again in the meantime.
        if (auto it = m_requestedSubServers.find(id); it != m_requestedSubServers.end())
            item = it->second;
        else if (auto p = m_pendingSubServers.find(id); p != m_pendingSubServers.end())
            item = p->second;
        if (item == nullptr)
            continue;
        // Forgotten before opening, so that if opening queues the item again, the new entry is not
        // wiped out.
        RemovePendingSubServer(id);
        // The record belongs to the caller and is const, so the item's own second number is filled
        // into a copy.
        ServerConn::MSConnRequest record = records[i];
        record.deviceId = item->GetSecondNumber();
        item->OpenFromDirectory(&record, m_dserver);
    }
}

void CDServerItemHelper::OnConnect(uint32_t handle, int32_t result) {
    // Success needs no action here, because requests have to wait for OnLogin.
    if (handle != m_handle || result == 0)
        return;
    m_handle = 0;
    ResetRequests();
}

void CDServerItemHelper::OnLogin(uint32_t handle, int32_t result) {
    if (handle != m_handle)
        return;
    if (result != 0) {
        m_handle = 0;
        ResetRequests();
        return;
    }
    m_loggedIn = true;
    m_idleTimer->Stop();
    // Goes through the timer even when nothing is pending; OnTimer then starts the idle countdown
    // instead of sending.
    m_sendTimer->Start(kResolverShortWaitMs, 0);
}

void CDServerItemHelper::OnDisconnect(uint32_t handle) {
    if (handle != m_handle)
        return;
    m_handle = 0;
    ResetRequests();
    // ResetRequests has just armed the 60 second retry; after a dropped session it is replaced
    // with the 5 second one.
    if (HasPending()) {
        m_idleTimer->Stop();
        m_retryTimer->Start(kResolverLostRetryMs, 0);
        m_retryInterval = kResolverLostRetryMs;
    }
}

void CDServerItemHelper::OnVerifyRequest(uint32_t handle) {
    if (handle != m_handle)
        return;
    // The user answers the verification for the main connection only; this connection goes on
    // only when that answer was given and accepted in this session.
    m_dserver->ContinueLogin(handle, m_owner->VerificationPassed() ? 1 : 0);
}

// Takes over a newly opened connection, or null when opening failed, and settles the cameras the
// reply names. Only cameras still requested and of a type that fits the kind count, so a repeated
// or late reply does not attach a camera twice.
void CDServerItemHelper::Adopt(std::unique_ptr<CMediaServerItemDServer> item,
                               const std::vector<uint32_t>& cameraIds, int32_t kind) {
    CMediaServerItemDServer* connection = item.get();
    // Stored before the cameras are attached, so that the connection is already owned and can be
    // found if attaching leads to a callback.
    if (item)
        m_serverCameras[connection].item = std::move(item);
    for (uint32_t id : cameraIds) {
        auto it = m_requested.find(id);
        if (it == m_requested.end() || !KindAcceptsMediaType(kind, it->second->GetMediaType()))
            continue;
        CCameraItemDServer2* camera = it->second;
        m_requested.erase(it);
        if (connection != nullptr) {
            m_cameraServers[id].push_back(connection);
            m_serverCameras[connection].cameras.insert(id);
            m_attached[id] = camera;
            connection->AttachCamera(camera);
        } else {
            // No timer is started for the failed camera. It goes out with the next batch, or after
            // the idle close, when ResetRequests arms a retry for what is pending.
            m_pending.emplace(id, camera);
            camera->SetCameraState(kCameraConnectFailed);
        }
    }
    // No camera in the reply was still waiting for it, so the connection would serve nobody.
    if (connection != nullptr && m_serverCameras[connection].cameras.empty())
        DestroyConnection(connection);
}

void CDServerItemHelper::OnMediaServers(uint32_t handle, int32_t status, int32_t kind, uint32_t count,
                                        const ServerConn::MSConnRequest* servers) {
    if (handle != m_handle)
        return;
    RestartIdle();
    if (status != 0)
        return;
    for (uint32_t i = 0; servers != nullptr && i < count; ++i) {
        // One record stands for one media server, so all the cameras it names share a single
        // connection.
        std::vector<uint32_t> ids;
        for (uint32_t c = 0; servers[i].cameras != nullptr && c < servers[i].cameraCount; ++c)
            ids.push_back(servers[i].cameras[c].cameraId);
        Adopt(CMediaServerItemDServer::Open(servers[i], m_dserver, this, kind), ids, kind);
    }
}

void CDServerItemHelper::OnMediaServersEx(uint32_t handle, int32_t status, int32_t kind, uint32_t count,
                                          const ServerConn::DServerCameraPath* cameras) {
    if (handle != m_handle)
        return;
    RestartIdle();
    if (status != 0)
        return;
    for (uint32_t i = 0; cameras != nullptr && i < count; ++i) {
        // Here each entry names one camera and gets a connection of its own.
        Adopt(CMediaServerItemDServer::Open(cameras[i].request, m_dserver, this, kind),
              {cameras[i].request.cameraId}, kind);
    }
}

void CDServerItemHelper::OnCameraUnavailable(uint32_t handle, int32_t status, int32_t kind, uint32_t count,
                                             const ServerConn::DServerCameraState* states) {
    if (handle != m_handle)
        return;
    RestartIdle();
    if (status != 0)
        return;
    for (uint32_t i = 0; states != nullptr && i < count; ++i) {
        auto it = m_requested.find(states[i].cameraId);
        if (it == m_requested.end() || !KindAcceptsMediaType(kind, it->second->GetMediaType()))
            continue;
        CCameraItemDServer2* camera = it->second;
        m_requested.erase(it);
        // Back to pending, so the camera is asked for again with a later batch, while its state
        // tells the user why there is no picture now.
        m_pending.emplace(states[i].cameraId, camera);
        camera->SetCameraState(StateOfUnavailable(states[i].state));
    }
}

void CDServerItemHelper::OnCameraDSExInfo(uint32_t handle, int32_t status, uint32_t count,
                                          const ServerConn::DServerCameraCaps* caps) {
    if (handle != m_handle || status != 0)
        return;
    for (uint32_t i = 0; caps != nullptr && i < count; ++i) {
        // These flags may arrive before or after the media server reply, so the camera is looked
        // for among the requested ones first and then the attached ones.
        auto it = m_requested.find(caps[i].cameraId);
        if (it == m_requested.end()) {
            it = m_attached.find(caps[i].cameraId);
            if (it == m_attached.end())
                continue;
        }
        it->second->ApplyDirectoryFlags(caps[i].flags);
    }
}

void CDServerItemHelper::OnTimer(ServerConn::IServerTimer* timer, int32_t) {
    // Returns before the Stop below, so the media check keeps repeating while the other timers act
    // once per start.
    if (timer == m_checkTimer) {
        for (auto& [id, camera] : m_attached)
            camera->CheckMedia();
        return;
    }
    timer->Stop();
    if (timer == m_reapTimer) {
        m_finished.clear();
    } else if (timer == m_idleTimer) {
        // Five minutes without directory traffic close only the directory connection; media
        // connections and attached cameras carry on.
        m_dserver->Disconnect(m_handle);
        m_handle = 0;
        m_loggedIn = false;
        ResetRequests();
    } else {
        // The send and retry timers share this path, so whichever fires first does the work and
        // cancels the other.
        m_sendTimer->Stop();
        m_retryTimer->Stop();
        m_retryInterval = 0;
        if (m_handle != 0) {
            if (!m_loggedIn)
                return;  // the login result goes on
            if (HasPending())
                SendRequests();
            else
                m_idleTimer->Start(kResolverIdleMs, 0);
        } else if (HasPending()) {
            ConnectDirectory();
        }
    }
}

}  // namespace ServerMan
