#pragma once
// The client's end of media connections to media servers behind a directory server: a TCP and a
// UDP media acceptor on random ports (registered with the directory server), the running
// strategies under handles, and inbound connections handed to the strategy that claims them.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "network/NetworkInterface.h"
#include "serverconn/DServer.h"
#include "serverconn/MSConnStrategy.h"

namespace ServerConn {

// The first message a media server sends on a connection it opened to us.
struct MSInboundAnnounce {
    uint32_t flags = 0;
    uint32_t cameraId = 0;
};
bool ReadInboundAnnounce(const uint8_t* data, int32_t length, MSInboundAnnounce& announce);

// Opens the acceptor on a port from 5000 to 14999 drawn from the system's random source; 0 when
// 25 draws found no free port.
uint16_t OpenRandomMediaPort(INetAcceptor* acceptor);

class CDServerMSConnection : public IDServerMSConnection,
                             public INetConnectionSink,
                             public INetAcceptorSink,
                             public INetTimerSink,
                             public IDServerMSConnSink {
public:
    static constexpr uint32_t kInboundWait = 90000;
    // Unannounced or unclaimed inbound connections come from anyone: only so many are held.
    static constexpr size_t kMaxInbound = 16;

    CDServerMSConnection();
    CDServerMSConnection(const CDServerMSConnection&) = delete;
    CDServerMSConnection& operator=(const CDServerMSConnection&) = delete;
    ~CDServerMSConnection() override;

    uint32_t OpenDeviceConnection(const MSConnRequest* request, IDServerMSConnSink* sink,
                                  MSConnPolicy policy) override;
    uint32_t OpenCameraConnection(const MSConnRequest* request, IDServerMSConnSink* sink,
                                  MSConnPolicy policy) override;
    bool CloseConnection(uint32_t handle) override;
    bool SetDeadline(uint32_t handle, uint32_t ms) override;
    uint16_t GetTcpPort() override { return m_tcpPort; }
    uint16_t GetUdpPort() override { return m_udpPort; }
    INetAcceptor* GetUdpAcceptor() override { return m_udpAcceptor; }
    INetAcceptor* GetTcpAcceptor() override { return m_tcpAcceptor; }

    int OnAccept(INetConnection* connection, INetAcceptor* acceptor) override;
    void OnConnect(int, INetConnection*) override {}
    void OnDisconnect(int reason, INetConnection* connection) override;
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) override;
    void OnTimer(int arg, INetTimer* timer) override;
    void OnConnResult(uint32_t handle, INetConnection* primary, INetConnection* secondary, uint8_t inbound,
                      uint8_t viaLocal, uint8_t reserved, uint16_t serverVersion, uint32_t userType,
                      uint32_t loginTick) override;

    size_t InboundCount() const { return m_inbound.size(); }

private:
    struct InboundEntry {
        uint32_t flags = 0;
        uint32_t clockStart = 0;
        uint32_t cameraId = 0;
    };
    using Strategies = std::map<uint32_t, std::unique_ptr<IDServerMSConnImp>>;

    template <class Factory>
    uint32_t Open(Factory factory, const MSConnRequest* request, IDServerMSConnSink* sink,
                  MSConnPolicy policy);
    void CloseHandle(uint32_t handle);
    void OfferPendingInbound(IDServerMSConnImp* strategy);
    bool AnyWaitsForInbound() const;
    void Sweep();
    void Retire(std::unique_ptr<IDServerMSConnImp> strategy);

    uint32_t m_lastHandle = 0;
    uint16_t m_tcpPort = 0;
    uint16_t m_udpPort = 0;
    INetAcceptor* m_tcpAcceptor = nullptr;
    INetAcceptor* m_udpAcceptor = nullptr;
    INetTimer* m_timer = nullptr;
    Strategies m_running;
    std::map<uint32_t, IDServerMSConnSink*> m_sinks;
    Strategies m_finished;
    std::map<INetConnection*, InboundEntry> m_inbound;
    // A strategy that reports may be closed by the receiver of its report: it is deleted after it
    // returns.
    int m_reporting = 0;
    std::vector<std::unique_ptr<IDServerMSConnImp>> m_retired;
};

}  // namespace ServerConn
