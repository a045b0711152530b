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

namespace ServerMan {

class CCameraItemDServer2;
class CDServerItemHelper;

class CMediaServerItemDServer : public ServerConn::IMSCommandSink,
                                public ServerConn::IMSMediaSink,
                                public ServerConn::IMSOnlineCmdSink,
                                public ServerConn::IMSIntraCmdSink {
public:
    // Null when the connection could not be opened.
    static std::unique_ptr<CMediaServerItemDServer> Open(const ServerConn::MSConnRequest& record,
                                                         ServerConn::IDServer* dserver,
                                                         CDServerItemHelper* resolver, int32_t kind);
    static std::unique_ptr<CMediaServerItemDServer> Open(const ServerConn::MSConnPairRequest& record,
                                                         ServerConn::IDServer* dserver,
                                                         CDServerItemHelper* resolver, int32_t kind);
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
    void OnServerFlags(int32_t, int32_t, const uint32_t*) override {}
    void OnDisconnect(int32_t handle, int32_t reason) override;
    void OnCameraList(int32_t handle, int32_t status, uint32_t groupCount,
                      const ServerConn::MSGroupRecord* groups, uint32_t cameraCount,
                      const ServerConn::MSCameraRecord* cameras,
                      const ServerConn::MSCameraDetail* details) override;
    void OnCameraQuality(int32_t handle, int32_t status, uint32_t cameraId,
                         const ServerConn::MSCameraStatus* record) override;
    void OnRecordQuality(int32_t handle, int32_t status, uint32_t cameraId,
                         const ServerConn::MSRecordQuality* record) override;
    void OnRecordTime(int32_t handle, int32_t status, uint32_t count,
                      const ServerConn::MSRecordSpan* records) override;
    void OnRecordDate(int32_t handle, int32_t status, uint32_t cameraId, uint32_t count,
                      const uint32_t* days) override;
    void OnRecordHour(int32_t handle, int32_t status, uint32_t cameraId, uint32_t word,
                      const uint8_t* hours) override;
    void OnRecordMinute(int32_t handle, int32_t status, uint32_t cameraId, uint32_t first, uint32_t second,
                        const uint8_t* minutes) override;
    void OnResponse103(int32_t, int32_t) override {}
    void OnAlarmMemo(int32_t handle, const ServerConn::MSAlarmMemo* record) override;
    void OnNotice35(int32_t, const ServerConn::MSTextNotice*) override {}
    void OnResponse107(int32_t, int32_t) override {}
    void OnResponse44(int32_t, int32_t, uint32_t, const ServerConn::MSWordPair*) override {}
    void OnLogItem(int32_t handle, uint32_t count, const ServerConn::MSLogItem* records) override;
    void OnCameraMSExInfo(int32_t handle, int32_t status, uint32_t count,
                          const ServerConn::MSCameraExInfo* records) override;
    void OnUpdateImage(int32_t handle, int32_t status, uint32_t first, uint32_t second,
                       uint8_t result) override;
    void OnPresetSchedule(int32_t handle, uint32_t cameraId, int32_t status,
                          const ServerConn::MSPresetSchedule* record) override;
    void OnAnalyzeResult(int32_t handle, const ServerConn::MSWordPair* record) override;
    void OnDeviceInfo(int32_t, int32_t, const ServerConn::MSDeviceInfo*) override {}
    void OnDeviceAlarm(int32_t, int32_t, const ServerConn::MSDeviceAlarm*) override {}
    void OnCameraDebugInfo(int32_t handle, int32_t status, uint32_t cameraId, const char* text) override;

    // IMSMediaSink
    void OnMediaConnect(int32_t handle, uint32_t cameraId, int32_t result) override;
    void OnMediaDisconnect(int32_t handle, uint32_t cameraId, int32_t reason) override;
    void OnResetBuffer(int32_t handle, uint32_t cameraId, uint32_t value, int32_t status) override;
    void OnResponse51(int32_t handle, uint32_t cameraId, int32_t status) override;
    void OnResponse97(int32_t handle, uint32_t cameraId, int32_t status) override;
    void OnResponse99(int32_t, uint32_t, int32_t) override {}
    void OnResponse53(int32_t, uint32_t, int32_t) override {}
    void OnResponse55(int32_t, uint32_t, int32_t) override {}
    void OnResponse57(int32_t, uint32_t, int32_t) override {}
    void OnResponse67(int32_t, uint32_t, int32_t) override {}
    void OnPlaybackFinish(int32_t handle, uint32_t cameraId) override;
    void OnResponse59(int32_t, uint32_t, int32_t) override {}
    void OnResponse111(int32_t, uint32_t, int32_t) override {}
    void OnResponse61(int32_t handle, uint32_t cameraId, int32_t status) override;
    void OnResponse63(int32_t handle, uint32_t cameraId, int32_t status) override;
    void OnResponse109(int32_t, uint32_t, int32_t) override {}
    int32_t GetMediaState(int32_t handle, uint32_t cameraId) override;
    void OnMediaData(int32_t handle, uint32_t cameraId, const ServerConn::MediaFrameInfo* frame) override;

    // IMSOnlineCmdSink
    void OnCommand40000(int32_t, uint32_t, int32_t) override {}
    void OnCameraType(int32_t handle, uint32_t cameraId, int32_t error,
                      const ServerConn::OnlineCameraTypeInfo* info) override;
    void OnVideoMode(int32_t handle, uint32_t cameraId, int32_t error,
                     const ServerConn::OnlineVideoModeInfo* info) override;
    void OnCommand257(int32_t handle, uint32_t cameraId, int32_t error, uint32_t value) override;
    void OnQueryAutoScan(int32_t handle, uint32_t cameraId, int32_t error, uint32_t value) override;
    void OnGetControlDO(int32_t handle, uint32_t cameraId, int32_t error,
                        const ServerConn::OnlineControlDO* info) override;
    void OnImageVersion(int32_t handle, uint32_t cameraId, int32_t error,
                        const ServerConn::OnlineImageVersion* info) override;
    void OnSDRecordStatus(int32_t handle, uint32_t cameraId, int32_t error,
                          const ServerConn::OnlineSDRecordStatus* info) override;
    void OnGetPreset(int32_t handle, uint32_t cameraId, int32_t error, uint8_t maxCount, uint16_t count,
                     const ServerConn::OnlinePresetEntry* entries) override;
    void OnPTZOPos(int32_t handle, uint32_t cameraId, int32_t error,
                   const ServerConn::OnlinePTZPos* position) override;
    void OnBadCommandReply(int32_t, uint32_t, int32_t) override {}
    void OnBadReply(int32_t, uint32_t, int32_t) override {}
    void OnOnlineCommand(int32_t handle, uint32_t cameraId,
                         const ServerConn::OnlineCommandParam* command) override;

    // IMSIntraCmdSink
    void OnMailInfo(int32_t handle, uint32_t cameraId, int32_t status,
                    const ServerConn::IntraMailInfo* info) override;
    void OnNTPInfo(int32_t handle, uint32_t cameraId, int32_t status,
                   const ServerConn::IntraNTPInfo* info) override;
    void OnTMALInfo(int32_t handle, uint32_t cameraId, int32_t status,
                    const ServerConn::IntraTMALInfo* info) override;
    void OnLinuxTestCmd(int32_t handle, uint32_t cameraId, int32_t status,
                        const ServerConn::IntraTestCommand* info) override;

private:
    CCameraItemDServer2* Camera(uint32_t cameraId);
    void Lost(int32_t reason);

    int32_t m_handle = 0;
    ServerConn::IMediaServer* m_server = nullptr;
    int32_t m_kind;
    CDServerItemHelper* m_resolver;
    bool m_connected = false;
    bool m_listed = false;
    CConnDServerParamHelper m_param;
    std::map<uint32_t, CCameraItemDServer2*> m_cameras;
};

}  // namespace ServerMan
