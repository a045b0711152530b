#pragma once
// Finds, for each opened camera of a directory, the media server that carries it: a second
// directory connection of its own asks the directory on demand, one media-server connection is
// opened per answered record, and the cameras attach to matching connections. The connection
// closes after five idle minutes.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "serverconn/DServer.h"
#include "serverconn/ServerTimer.h"

namespace ServerMan {

class CCameraItemDServer2;
class CDServerItem2;
class CMediaServerItem;
class CMediaServerItemDServer;
struct ServerLoginParam;

// Directory media-server kind asked for a camera media type, and whether an answer of a kind is
// accepted for a media type.
int32_t RequestKindOfMediaType(uint32_t mediaType);
bool KindAcceptsMediaType(int32_t kind, uint32_t mediaType);

class CDServerItemHelper final : public ServerConn::IServerTimerSink {
public:
    CDServerItemHelper(CDServerItem2* owner, ServerConn::IDServer* dserver, const ServerLoginParam* login,
                       uint8_t option);
    ~CDServerItemHelper();
    CDServerItemHelper(const CDServerItemHelper&) = delete;
    CDServerItemHelper& operator=(const CDServerItemHelper&) = delete;

    void AttachCamera(CCameraItemDServer2* camera);
    void DetachCamera(uint32_t cameraId);
    void RemoveCamera(uint32_t cameraId);
    void SetPassword(const wchar_t* password);
    void ResendAlarmEnable();
    void ResendAlarmList();
    // A connection lost (reason 2) or failed (reason 4); called from inside its own callback.
    void OnMediaServerLost(CMediaServerItemDServer* connection, int32_t reason);
    CDServerItem2* Owner() { return m_owner; }
    // Directory-listed media servers ask here for their connection parameters, or withdraw.
    void AddPendingSubServer(CMediaServerItem* item);
    void RemovePendingSubServer(uint32_t directoryId);

    // The resolver connection's directory events.
    void OnConnect(uint32_t handle, int32_t result);
    void OnLogin(uint32_t handle, int32_t result);
    void OnDisconnect(uint32_t handle);
    void OnVerifyRequest(uint32_t handle);
    void OnMediaServers(uint32_t handle, int32_t status, int32_t kind, uint32_t count,
                        const ServerConn::MSConnRequest* servers);
    void OnMediaServersEx(uint32_t handle, int32_t status, int32_t kind, uint32_t count,
                          const ServerConn::DServerCameraPath* cameras);
    void OnCameraUnavailable(uint32_t handle, int32_t status, int32_t kind, uint32_t count,
                             const ServerConn::DServerCameraState* states);
    void OnCameraDSExInfo(uint32_t handle, int32_t status, uint32_t count,
                          const ServerConn::DServerCameraCaps* caps);
    void OnSubServerParams(uint32_t handle, int32_t status, uint32_t count,
                           const ServerConn::MSConnRequest* records);

    void OnTimer(ServerConn::IServerTimer* timer, int32_t arg) override;

private:
    struct Connection {
        std::unique_ptr<CMediaServerItemDServer> item;
        std::set<uint32_t> cameras;
    };

    bool HasPending() const { return !m_pending.empty() || !m_pendingSubServers.empty(); }
    void ConnectDirectory();
    void SendRequests();
    void ResetRequests();
    void RestartIdle();
    void ScheduleRetry(uint32_t ms);
    // Hands a connection to the media server's records, or destroys it when no camera stayed.
    void Adopt(std::unique_ptr<CMediaServerItemDServer> item, const std::vector<uint32_t>& cameraIds,
               int32_t kind);
    void DestroyConnection(CMediaServerItemDServer* connection);

    CDServerItem2* m_owner;
    ServerConn::IDServer* m_dserver;
    std::map<uint32_t, CCameraItemDServer2*> m_attached;
    std::map<uint32_t, CCameraItemDServer2*> m_pending;
    std::map<uint32_t, CCameraItemDServer2*> m_requested;
    std::map<uint32_t, CMediaServerItem*> m_pendingSubServers;
    std::map<uint32_t, CMediaServerItem*> m_requestedSubServers;
    std::map<uint32_t, std::vector<CMediaServerItemDServer*>> m_cameraServers;
    std::map<CMediaServerItemDServer*, Connection> m_serverCameras;
    // Connections that ended inside their own callback wait here until it has returned.
    std::vector<std::unique_ptr<CMediaServerItemDServer>> m_finished;
    std::wstring m_address;
    uint16_t m_port = 0;
    std::wstring m_user;
    std::wstring m_password;
    uint8_t m_option;
    uint32_t m_handle = 0;
    bool m_loggedIn = false;
    ServerConn::IServerTimer* m_sendTimer = nullptr;
    ServerConn::IServerTimer* m_retryTimer = nullptr;
    uint32_t m_retryInterval = 0;
    ServerConn::IServerTimer* m_idleTimer = nullptr;
    ServerConn::IServerTimer* m_checkTimer = nullptr;
    ServerConn::IServerTimer* m_reapTimer = nullptr;
};

}  // namespace ServerMan
