#pragma once
// msclient's road over the server tree: logs in by address or DDNS name, waits for the logged-in
// state, prints the tree of groups and cameras with their states, and plays one camera's live
// stream by its key.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serverman/ServerManInst.h"
#include "serverman/ServerManSinks.h"
#include "tools/msclient/MsRoad.h"

namespace MsClient {

// The failure a server state means, or empty while the login is still under way.
std::string StateFailure(int32_t state, const std::string& host);

class CMsTreeRoad : public CMsRoad, public ServerMan::IServerManageSink, public ServerMan::IMediaManageSink {
public:
    using CMsRoad::CMsRoad;
    ~CMsTreeRoad() override;

    // Sees every frame of the played camera as the tree delivers it, while it plays.
    using FrameTap = std::function<void(const ServerMan::MediaFrameRecord& frame)>;
    void SetFrameTap(FrameTap tap) { m_tap = std::move(tap); }

    void OnServerSubLogin(uint32_t) override {}
    void OnServerSubPreLogout(uint32_t) override {}
    void OnServerSubLogout(uint32_t) override {}
    void OnServerSubMove(uint32_t) override {}
    void OnServerStateChange(uint32_t key) override;
    void OnServerTypeChange(uint32_t key) override;
    void OnServerRename(uint32_t) override {}
    void OnServerCameraList(uint32_t key) override;
    void OnServerNeedSMSCheck(uint32_t) override {}
    void OnServerReparam(uint32_t) override {}
    void OnServerReUserType(uint32_t) override {}
    void OnServerRePrivilige(uint32_t) override {}
    void OnServerAnalyzeResult(uint32_t, const ServerMan::AnalyzeResult*) override {}
    void OnServerMSDeviceInfo(uint32_t) override {}
    void OnServerMSServerType(uint32_t) override {}
    void OnServerMSDeviceAlarm(uint32_t, const ServerMan::DeviceAlarmRecord*) override {}

    void OnMediaResetBuffer(uint32_t) override {}
    void OnMediaData(uint32_t key, const ServerMan::MediaFrameRecord* frame) override;

private:
    struct CListLater : INetTimerSink {
        CMsTreeRoad* road = nullptr;
        void OnTimer(int arg, INetTimer* timer) override;
    };

    void Start() override;
    void Stop() override {}  // the facade closes everything when it is released
    bool RefuseDirectory();
    void ListCameras();
    std::vector<uint32_t> GroupsInTreeOrder();

    ServerMan::IServerManInst* m_inst = nullptr;
    uint32_t m_server = 0;
    uint32_t m_camera = 0;
    CListLater m_list;
    FrameTap m_tap;
    INetTimer* m_listTimer = nullptr;
};

}  // namespace MsClient
