/*
 * An object starts in one of the two Open calls, gathers cameras through AttachCamera and gives
 * them up through DetachCamera. Cameras may be attached at any time: m_connected and m_listed
 * decide whether they can use the connection at once or wait for the camera list. The end of the
 * connection is reported to the resolver, and the object does not reopen itself.
 */
#pragma once
// One connection to a media server behind a directory server, opened from a directory answer.
// It is no tree item: the directory's resolver owns it while cameras are attached to it, and it
// routes the protocol's replies to those cameras by camera id.
#include <cstdint>
#include <map>
#include <memory>

#include "serverconn/DServer.h"
#include "serverconn/IntraCmd.h"
#include "serverconn/MediaServer.h"
#include "serverconn/OnlineCmd.h"
#include "serverman/server/ConnServerParam.h"
#include "serverman/server/MediaReplyRouter.h"

namespace ServerMan {

class CCameraItemDServer2;
class CDServerItemHelper;

class CMediaServerItemDServer final : public CMediaReplyRouter {
public:
    // Null when the connection could not be opened.
    static std::unique_ptr<CMediaServerItemDServer> Open(const ServerConn::MSConnRequest& record,
                                                         ServerConn::IDServer* dserver,
                                                         CDServerItemHelper* resolver, int32_t kind);
    static std::unique_ptr<CMediaServerItemDServer> Open(const ServerConn::MSConnPairRequest& record,
                                                         ServerConn::IDServer* dserver,
                                                         CDServerItemHelper* resolver, int32_t kind);
    // Public because std::make_unique has to reach it. It creates the protocol object but no
    // connection; that takes Open.
    CMediaServerItemDServer(CDServerItemHelper* resolver, int32_t kind);
    ~CMediaServerItemDServer();
    CMediaServerItemDServer(const CMediaServerItemDServer&) = delete;
    CMediaServerItemDServer& operator=(const CMediaServerItemDServer&) = delete;

    int32_t Kind() const { return m_kind; }
    void AttachCamera(CCameraItemDServer2* camera);
    void DetachCamera(uint32_t cameraId, uint32_t reason);
    bool HasCamera(uint32_t cameraId) const { return m_cameras.count(cameraId) != 0; }
    bool HasCameras() const { return !m_cameras.empty(); }
    void SendAlarmEnable();
    void SendAlarmList();

    // IMSCommandSink
    void OnConnect(int32_t handle, int32_t result) override;
    void OnLogin(int32_t handle, int32_t result) override;
    // Server flags, and the device replies below, are accepted and dropped for this kind of
    // connection.
    void OnServerFlags(int32_t, int32_t, const uint32_t*) override {}
    void OnDisconnect(int32_t handle, int32_t reason) override;
    void OnCameraList(int32_t handle, int32_t status, uint32_t groupCount,
                      const ServerConn::MSGroupRecord* groups, uint32_t cameraCount,
                      const ServerConn::MSCameraRecord* cameras,
                      const ServerConn::MSCameraDetail* details) override;
    void OnAlarmMemo(int32_t handle, const ServerConn::MSAlarmMemo* record) override;
    void OnLogItem(int32_t handle, uint32_t count, const ServerConn::MSLogItem* records) override;
    void OnAnalyzeResult(int32_t handle, const ServerConn::MSWordPair* record) override;
    void OnDeviceInfo(int32_t, int32_t, const ServerConn::MSDeviceInfo*) override {}
    void OnDeviceAlarm(int32_t, int32_t, const ServerConn::MSDeviceAlarm*) override {}

private:
    CCameraItemDServer2* Camera(uint32_t cameraId);
    CCameraItem* ReplyCamera(uint32_t cameraId) override;
    IServerManInstImpSink* ReplySink() override;
    void Lost(int32_t reason);

    // 0 while there is no connection. Replies about connect, login, loss and camera list count
    // only if they carry this handle.
    int32_t m_handle = 0;
    ServerConn::IMediaServer* m_server = nullptr;
    int32_t m_kind;
    // Borrowed, and used for each relay and loss report, so the resolver has to outlive this
    // object.
    CDServerItemHelper* m_resolver;
    // True from a successful login until the loss, and the condition for sending alarm settings.
    bool m_connected = false;
    // True once a camera list has arrived without error; a new login or a loss clears it.
    bool m_listed = false;
    // Filled after a successful open and handed to each camera as it is attached.
    CConnDServerParamHelper m_param;
    // Keyed by camera id and not owning: a camera has to be detached before it is destroyed, or
    // replies would reach a dead pointer.
    std::map<uint32_t, CCameraItemDServer2*> m_cameras;
};

}  // namespace ServerMan
