#pragma once
// The media router of a media server behind a directory server: for each camera whose media are
// asked for, a connection on every usable route of one list at once, a media login on each, and
// the best one that logs in in time handed to the owner.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "network/NetworkInterface.h"
#include "serverconn/DServer.h"
#include "serverconn/MediaServerCompose.h"
#include "serverconn/ServerConnHelper.h"

namespace ServerConn {

struct MSMediaRoute {
    uint32_t address = 0;
    uint16_t port = 0;
    uint8_t transport = 0;  // 1 TCP, 2 UDP
    uint32_t connectType = 0;
    uint8_t addressKind = 0;  // 1 a local address of the media server, 0 its public one
    uint8_t portGroup = 0;    // 1 group A, 0 group B
};

// What the router needs of the media-server client that owns it.
class IMediaRouteOwner {
public:
    virtual std::string RouteUserName() = 0;
    virtual std::string RoutePassword() = 0;
    // connection: null when the request failed.
    virtual void OnMediaRouted(uint32_t cameraId, INetConnection* connection, uint8_t transport,
                               uint8_t serverMode, uint8_t streamByte, uint32_t session) = 0;

protected:
    ~IMediaRouteOwner() = default;
};

class CMSMediaRouter : public INetConnectionSink, public INetTimerSink, public IMediaServerComposeSink {
public:
    static constexpr uint32_t kLongestWait = 90000;

    CMSMediaRouter(IMediaRouteOwner* owner, const MSConnEndpoint& endpoint, const MSConnSideInfo& side,
                   MSConnPolicy policy);
    CMSMediaRouter(const CMSMediaRouter&) = delete;
    CMSMediaRouter& operator=(const CMSMediaRouter&) = delete;
    ~CMSMediaRouter() override;

    // routeKind 1: TCP routes only; any other value: UDP and TCP. False when nothing could start.
    bool StartMedia(uint32_t cameraId, int routeKind, uint8_t streamByte);
    void CancelMedia(uint32_t cameraId);
    void CancelAll();
    bool IsPending(uint32_t cameraId) const { return m_pending.count(cameraId) != 0; }
    uint32_t TimeLimit(uint32_t cameraId) const;
    const std::vector<MSMediaRoute>& TcpRoutes() const { return m_tcp; }
    const std::vector<MSMediaRoute>& MixedRoutes() const { return m_mixed; }

    void OnConnect(int result, INetConnection* connection) override;
    void OnDisconnect(int reason, INetConnection* connection) override;
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) override;
    void OnTimer(int arg, INetTimer* timer) override;
    void OnMessage(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                   INetConnection* connection) override;

private:
    struct AttemptInfo {
        uint32_t cameraId = 0;
        MSMediaRoute route;
        std::unique_ptr<CMediaServerCompose> assembler;
        uint32_t session = 0;
        uint32_t clockStart = 0;
        uint32_t budget = 0;
    };
    struct Pending {
        std::unique_ptr<CServerConnHelper> attempts;
        uint8_t streamByte = 0;
    };

    bool Allowed(const MSMediaRoute& route) const;
    void OnAttemptConnected(INetConnection* connection);
    void DropAttempt(INetConnection* connection);
    void Decide(uint32_t cameraId);
    void HandOver(uint32_t cameraId, INetConnection* best, const AttemptInfo& info);
    void Fail(uint32_t cameraId);
    void Forget(INetConnection* connection);
    std::vector<INetConnection*> ConnectionsOf(uint32_t cameraId) const;

    IMediaRouteOwner* m_owner;
    MSConnPolicy m_policy;
    std::vector<MSMediaRoute> m_tcp;
    std::vector<MSMediaRoute> m_mixed;
    std::map<INetConnection*, AttemptInfo> m_attempts;
    std::map<uint32_t, Pending> m_pending;
    INetTimer* m_timer = nullptr;
};

}  // namespace ServerConn
