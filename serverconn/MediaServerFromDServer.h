#pragma once
// A media server that a directory server lists, reached over whatever path the directory's
// description allows: the directory's listener searches for a logged-in command connection (one
// automatic path, or a direct and a relayed path raced against each other), and the media router
// finds each camera's media connection the same way.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "network/NetworkInterface.h"
#include "serverconn/DServer.h"
#include "serverconn/MSMediaRouter.h"
#include "serverconn/MediaServerImp.h"

namespace ServerConn {

class IMediaServer;

// A counted text of a directory record: a positive length copies exactly that many bytes, a
// negative one reads up to the terminator, 0 or no text gives an empty one.
std::string MakeCountedText(int64_t length, const char* text);

// The connection offered by one path of a race.
struct MSPathCandidate {
    uint8_t active = 0;
    uint8_t resultArrived = 0;
    uint8_t hasConnection = 0;
    uint32_t startTick = 0;
    uint32_t loginTick = 0;
    uint32_t resultTick = 0;
    INetConnection* primary = nullptr;
    INetConnection* secondary = nullptr;
    uint8_t inbound = 0;
    uint8_t viaLocal = 0;
    uint8_t reserved = 0;
    uint16_t serverVersion = 0;
    uint32_t userType = 0;
    int connectMode = 0;
    std::string userName;
    std::string password;
};

class CMediaServerFromDServerImp : public CMediaServerImp,
                                   public IDServerMSConnSink,
                                   public INetTimerSink,
                                   public IMediaRouteOwner {
public:
    using CNCSink = CMSMediaRouter;

    // A camera-list or a device request: one automatic path.
    CMediaServerFromDServerImp(const MSImpBlock& block, const MSConnRequest& request, IDServer* dserver,
                               MSConnPolicy policy, bool deviceRequest);
    // A direct and a relayed path to one camera, raced.
    CMediaServerFromDServerImp(const MSImpBlock& block, const MSConnPairRequest& request, IDServer* dserver,
                               MSConnPolicy policy);
    ~CMediaServerFromDServerImp() override;

    void OnConnect(int, INetConnection*) override {}
    int32_t GetConnectMode() override { return m_connectMode; }
    bool OpenMedia(uint32_t cameraId, int32_t streamKind, uint8_t streamByte) override;
    bool CloseMedia(uint32_t cameraId) override;
    bool KeepMediaConnection(uint32_t cameraId, INetConnection* connection, uint8_t loggedIn,
                             uint32_t session) override;
    bool IsSharedConnection(INetConnection* connection) override;
    void CloseSharedConnection() override;
    uint8_t GetLoginKind() override { return 1; }
    int32_t GetExtraValue() override { return static_cast<int32_t>(m_extraValue); }
    void OnResponse38(uint32_t value, int32_t status) override;
    std::wstring GetUserName() override;
    std::wstring GetPassword() override;
    bool SetPassword(const wchar_t*) override { return false; }
    uint32_t GetRequestId() const { return m_requestId; }

    void OnConnResult(uint32_t handle, INetConnection* primary, INetConnection* secondary, uint8_t inbound,
                      uint8_t viaLocal, uint8_t reserved, uint16_t serverVersion, uint32_t userType,
                      uint32_t loginTick) override;
    void OnTimer(int arg, INetTimer* timer) override;

    std::string RouteUserName() override;
    std::string RoutePassword() override;
    void OnMediaRouted(uint32_t cameraId, INetConnection* connection, uint8_t transport, uint8_t serverMode,
                       uint8_t streamByte, uint32_t session) override;

    uint32_t ConnectionCamera() const { return m_connectionCamera; }

private:
    // Sink of connections that wait here: a candidate's, or the spare one.
    class CConnectSink : public INetConnectionSink {
    public:
        explicit CConnectSink(CMediaServerFromDServerImp* owner) : m_owner(owner) {}
        void OnConnect(int, INetConnection*) override {}
        void OnDisconnect(int reason, INetConnection* connection) override {
            m_owner->OnCandidateDisconnect(connection, reason);
        }
        void OnReceive(const uint8_t*, int, INetConnection*) override {}
        void OnSend(INetConnection*) override {}

    private:
        CMediaServerFromDServerImp* m_owner;
    };

    void Finish();
    IDServerMSConnection* ListenerOf(IDServer* dserver);
    void ChoosePath();
    void OnPathReady(INetConnection* primary, INetConnection* secondary, uint8_t viaLocal, uint8_t reserved,
                     uint16_t version, uint32_t userType);
    void OnCandidateDisconnect(INetConnection* connection, int reason);
    void OnMediaWaitExpired();
    void SendCameraOverCommand();
    bool UseSpare(uint32_t cameraId, uint8_t streamByte);
    void ReleaseCandidates();

    std::string m_userName;
    std::string m_password;
    MSPathCandidate m_direct;
    MSPathCandidate m_relayed;
    int m_connectMode = 1;
    std::set<uint32_t> m_cameras;
    uint32_t m_connectionCamera = 0;
    uint32_t m_requestId = 0;
    uint32_t m_extraValue = 0;
    IDServerMSConnection* m_listener = nullptr;
    INetConnection* m_spare = nullptr;
    INetConnection* m_expectedSecondary = nullptr;
    uint8_t m_spareLoggedIn = 0;
    uint32_t m_spareSession = 0;
    uint8_t m_primaryViaLocal = 0;
    uint8_t m_secondaryMode = 0;
    uint8_t m_waitingFor38 = 0;
    INetTimer* m_mediaWaitTimer = nullptr;
    INetTimer* m_choiceTimer = nullptr;
    std::unique_ptr<CNCSink> m_autoRouter;
    std::unique_ptr<CNCSink> m_directRouter;
    std::unique_ptr<CNCSink> m_relayedRouter;
    uint32_t m_autoHandle = 0;
    uint32_t m_directHandle = 0;
    uint32_t m_relayedHandle = 0;
    std::unique_ptr<CConnectSink> m_holder;
    CNCSink* m_currentRouter = nullptr;
    uint32_t m_chosenHandle = 0;
};

// What IMSCommand's directory opens do for the facade `server`: open a login through the
// directory server `dserver` (an object of CreateDServer). The handle, or 0; the outcome arrives
// at the sinks.
int32_t OpenFromDServer(IMediaServer* server, const MSConnRequest* request, IDServer* dserver,
                        MSConnPolicy policy);
int32_t OpenFromDServer2(IMediaServer* server, const MSConnPairRequest* request, IDServer* dserver,
                         MSConnPolicy policy);
int32_t OpenFromDServer3(IMediaServer* server, const MSConnRequest* request, IDServer* dserver,
                         MSConnPolicy policy);

}  // namespace ServerConn
