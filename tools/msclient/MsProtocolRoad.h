#pragma once
// msclient's engine: probes an address, logs in to the media server, lists its groups and cameras
// and, when asked, plays one camera's live media for a number of seconds, printing one line a
// second and a summary. It runs on the calling thread's network reactor; tests run it in-process.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "network/NetworkInterface.h"
#include "serverconn/IntraCmd.h"
#include "serverconn/MSMediaBodies.h"
#include "serverconn/MediaData.h"
#include "serverconn/MediaServer.h"
#include "serverconn/OnlineCmd.h"
#include "serverconn/ServerType.h"
#include "tools/msclient/MsDirectory.h"

namespace MsClient {

enum class Transport { kTcp, kUdp, kHttp };

struct ClientOptions {
    std::string host;
    uint16_t port = 0;
    std::string user;
    std::string password;
    bool directory = false;
    Transport transport = Transport::kTcp;
    int camera = 0;           // 1-based position in the camera list; 0 lists the cameras only
    int seconds = 5;          // of live media
    int timeoutSeconds = 20;  // for each step before the media flows
};

// Parses the command line; false with a message for a bad one.
bool ParseArguments(int argc, const char* const* argv, ClientOptions& options, std::string& error);

struct MediaTotals {
    uint64_t frames = 0;
    uint64_t bytes = 0;
    uint32_t codec = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t audio = 0;
};

class CMsClient : public ServerConn::IServerTypeSink,
                  public ServerConn::IMSCommandSink,
                  public ServerConn::IMSMediaSink,
                  public INetTimerSink {
public:
    // Lines go to `out`, the failure message to `err`.
    CMsClient(ClientOptions options, FILE* out, FILE* err);
    ~CMsClient();
    CMsClient(const CMsClient&) = delete;
    CMsClient& operator=(const CMsClient&) = delete;

    // Runs to the end on the calling thread, which must have started networking. The exit status:
    // 0 on success, 1 on any failure.
    int Run();
    const MediaTotals& Totals() const { return m_total; }

    // Probe.
    void OnServerType(const wchar_t* address, uint16_t port, const wchar_t* userName, const wchar_t* password,
                      int32_t result, int32_t linkKind) override;
    // Command connection.
    void OnConnect(int32_t handle, int32_t result) override;
    void OnLogin(int32_t handle, int32_t result) override;
    void OnServerFlags(int32_t, int32_t, const uint32_t*) override {}
    void OnDisconnect(int32_t handle, int32_t reason) override;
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
    // One tick a second: the report line and the time limits.
    void OnTimer(int arg, INetTimer* timer) override;

private:
    enum class Step { kProbe, kLogin, kList, kMedia, kPlaying, kDone };

    void OpenServer();
    void StartDirectory();
    void OnDirectoryCameras(const std::vector<DirectoryCamera>& cameras);
    void OpenThroughDirectory(const ServerConn::MSConnRequest& server);
    void StartMedia();
    void Fail(const std::string& message);
    void Finish();
    void End(int status);

    ClientOptions m_options;
    FILE* m_out;
    FILE* m_err;
    Step m_step = Step::kProbe;
    int m_status = 1;
    bool m_looping = false;
    int m_stepSeconds = 0;
    int m_playedSeconds = 0;
    ServerConn::IServerType* m_probe = nullptr;
    ServerConn::IMediaServer* m_server = nullptr;
    std::unique_ptr<CMsDirectory> m_directory;
    INetTimer* m_timer = nullptr;
    int32_t m_handle = 0;
    uint32_t m_cameraId = 0;
    MediaTotals m_second;
    MediaTotals m_total;
};

}  // namespace MsClient
