/*
 * Gathers the events of the probe, the command connection and the media connection in one object,
 * so that a single step and a single handle describe the whole run. The base class calls Start and
 * Stop; what happens between them is driven by the sink methods, which compare their arguments
 * with m_handle and m_cameraId. Sink methods with an empty body are events that do not affect the
 * run.
 */
#pragma once
// msclient's protocol-level road, kept for what the server tree does not carry: a chosen transport
// (UDP or the web tunnel) and the directory server. It probes the address, logs in to the media
// server, lists its groups and cameras and plays one camera's live media over the protocol layer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serverconn/IntraCmd.h"
#include "serverconn/MSMediaBodies.h"
#include "serverconn/MediaData.h"
#include "serverconn/MediaServer.h"
#include "serverconn/OnlineCmd.h"
#include "serverconn/ServerType.h"
#include "tools/msclient/MsDirectory.h"
#include "tools/msclient/MsRoad.h"

namespace MsClient {

// The road passes itself as sink to the clients it creates, so it must stay in place until its
// destructor has destroyed them.
class CMsProtocolRoad : public CMsRoad,
                        public ServerConn::IServerTypeSink,
                        public ServerConn::IMSCommandSink,
                        public ServerConn::IMSMediaSink {
public:
    using CMsRoad::CMsRoad;
    // Destroys the media-server client, then the directory, then the probe. The first two must
    // keep this order, because a media server opened through the directory may still use it.
    ~CMsProtocolRoad() override;

    // Probe.
    void OnServerType(const wchar_t* address, uint16_t port, const wchar_t* userName, const wchar_t* password,
                      int32_t result, int32_t linkKind) override;
    // Command connection.
    void OnConnect(int32_t handle, int32_t result) override;
    // Leads to the camera list on the direct road, but straight to StartMedia on the directory
    // road, where the camera is already chosen.
    void OnLogin(int32_t handle, int32_t result) override;
    void OnServerFlags(int32_t, int32_t, const uint32_t*) override {}
    void OnDisconnect(int32_t handle, int32_t reason) override;
    // Used on the direct road; the directory road gets its cameras through OnDirectoryCameras
    // instead.
    void OnCameraList(int32_t handle, int32_t status, uint32_t groupCount,
                      const ServerConn::MSGroupRecord* groups, uint32_t cameraCount,
                      const ServerConn::MSCameraRecord* cameras,
                      const ServerConn::MSCameraDetail* details) override;
    void OnCameraQuality(int32_t, int32_t, uint32_t, const ServerConn::MSCameraStatus*) override {}
    void OnRecordQuality(int32_t, int32_t, uint32_t, const ServerConn::MSRecordQuality*) override {}
    void OnRecordTime(int32_t, int32_t, uint32_t, const ServerConn::MSRecordSpan*) override {}
    void OnRecordDate(int32_t, int32_t, uint32_t, uint32_t, const uint32_t*) override {}
    void OnRecordHour(int32_t, int32_t, uint32_t, uint32_t, const uint8_t*) override {}
    void OnRecordMinute(int32_t, int32_t, uint32_t, uint32_t, uint32_t, const uint8_t*) override {}
    void OnResponse103(int32_t, int32_t) override {}
    void OnAlarmMemo(int32_t, const ServerConn::MSAlarmMemo*) override {}
    void OnNotice35(int32_t, const ServerConn::MSTextNotice*) override {}
    void OnResponse107(int32_t, int32_t) override {}
    void OnResponse44(int32_t, int32_t, uint32_t, const ServerConn::MSWordPair*) override {}
    void OnLogItem(int32_t, uint32_t, const ServerConn::MSLogItem*) override {}
    void OnCameraMSExInfo(int32_t, int32_t, uint32_t, const ServerConn::MSCameraExInfo*) override {}
    void OnUpdateImage(int32_t, int32_t, uint32_t, uint32_t, uint8_t) override {}
    void OnPresetSchedule(int32_t, uint32_t, int32_t, const ServerConn::MSPresetSchedule*) override {}
    void OnAnalyzeResult(int32_t, const ServerConn::MSWordPair*) override {}
    void OnDeviceInfo(int32_t, int32_t, const ServerConn::MSDeviceInfo*) override {}
    void OnDeviceAlarm(int32_t, int32_t, const ServerConn::MSDeviceAlarm*) override {}
    void OnCameraDebugInfo(int32_t, int32_t, uint32_t, const char*) override {}
    // Media connection.
    void OnMediaConnect(int32_t handle, uint32_t cameraId, int32_t result) override;
    void OnMediaDisconnect(int32_t handle, uint32_t cameraId, int32_t reason) override;
    void OnResetBuffer(int32_t, uint32_t, uint32_t, int32_t) override {}
    // Status 0 starts the playing time; any other status ends the run.
    void OnResponse51(int32_t handle, uint32_t cameraId, int32_t status) override;
    void OnResponse97(int32_t, uint32_t, int32_t) override {}
    void OnResponse99(int32_t, uint32_t, int32_t) override {}
    void OnResponse53(int32_t, uint32_t, int32_t) override {}
    void OnResponse55(int32_t, uint32_t, int32_t) override {}
    void OnResponse57(int32_t, uint32_t, int32_t) override {}
    void OnResponse67(int32_t, uint32_t, int32_t) override {}
    void OnPlaybackFinish(int32_t, uint32_t) override {}
    void OnResponse59(int32_t, uint32_t, int32_t) override {}
    void OnResponse111(int32_t, uint32_t, int32_t) override {}
    void OnResponse61(int32_t, uint32_t, int32_t) override {}
    void OnResponse63(int32_t, uint32_t, int32_t) override {}
    void OnResponse109(int32_t, uint32_t, int32_t) override {}
    int32_t GetMediaState(int32_t handle, uint32_t cameraId) override;
    void OnMediaData(int32_t handle, uint32_t cameraId, const ServerConn::MediaFrameInfo* frame) override;

private:
    void Start() override;
    // Reached through End, possibly from within a sink method, so it closes connections but
    // destroys no client.
    void Stop() override;
    // Direct road: opens the media server at the address from the options, after the probe has
    // found one there.
    void OpenServer();
    void StartDirectory();
    void OnDirectoryCameras(const std::vector<DirectoryCamera>& cameras);
    // Directory road: opens the media server that the directory named, using the directory's own
    // server client. It does nothing once m_server is set.
    void OpenThroughDirectory(const ServerConn::MSConnRequest& server);
    // Needs m_handle logged in and m_cameraId set.
    void StartMedia();

    // Owned by the road and given back with DestroyServerType in the destructor.
    ServerConn::IServerType* m_probe = nullptr;
    // Null until OpenServer or OpenThroughDirectory creates it. It is owned here and outlasts the
    // connection, which Stop closes earlier.
    ServerConn::IMediaServer* m_server = nullptr;
    // Empty unless the directory option is set.
    std::unique_ptr<CMsDirectory> m_directory;
    // 0 means no open connection. It is cleared before a lost or refused connection is reported,
    // so that Stop does not close it again.
    int32_t m_handle = 0;
    // The server's id of the chosen camera, not its position in the printed list.
    uint32_t m_cameraId = 0;
    // True once CheckMedia has accepted the camera; Stop then ends the media before closing the
    // connection.
    bool m_mediaOpen = false;
};

}  // namespace MsClient
