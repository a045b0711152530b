#pragma once
// Kind 3 below its jitter buffer: media over a reliable UDP connection in paced pieces that are
// resent on request, and the UDP media acceptor (kind 6).
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "network/FlowControl.h"
#include "network/NetworkInterface.h"

class CNetUdpConnection;
class CNetUdpAcceptor;

class CNetTimer;

class CNetUdpFCCon : public INetConnectionBase, public INetConnectionSink, public INetTimerSink {
public:
    // Takes ownership of udp and becomes its sink.
    explicit CNetUdpFCCon(CNetUdpConnection* udp);
    ~CNetUdpFCCon() override;

    int Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) override;
    void Disconnect(int reason) override;
    void SetSink(INetConnectionSink* sink) override { m_pSink = sink; }
    int SendData(const uint8_t* data, int len) override;
    int SendReliable(const uint8_t* data, int len) override;
    int SendMediaData(const uint8_t* head, int headLen, const uint8_t* body, int bodyLen, int mediaKind,
                      int frameClass, int frameNo) override;
    int SendTo(const uint8_t* data, int len, uint32_t ip, uint16_t port) override;
    int SetOption(int code, void* value) override;
    int GetOption(int code, void* value) override;
    int GetType() override { return NET_CON_UDP_MEDIA; }
    void ResetSink() override { m_pSink = nullptr; }

    void OnConnect(int result, INetConnection* con) override;
    void OnDisconnect(int reason, INetConnection* con) override;
    void OnReceive(const uint8_t* data, int len, INetConnection* con) override;
    void OnSend(INetConnection* con) override;
    int OnReceiveReliable(const uint8_t* data, int len, INetConnection* con) override;
    // The receiver's turn when no datagram comes.
    void OnTimer(int arg, INetTimer* timer) override;

private:
    void SendMode();
    void SendType(uint8_t type);
    // Hands up the held messages the receiver no longer holds media for, or that waited out the
    // give-up time.
    void PassHeld();

    // Reliable messages that arrived while media sent before them was still awaited.
    struct Held {
        uint32_t arrival = 0;
        std::vector<uint8_t> bytes;
    };
    std::deque<Held> m_Held;

    INetConnectionSink* m_pSink = nullptr;
    std::unique_ptr<FCReceiver> m_pReceiver;
    bool m_bTaken = false;  // media has arrived since the receiver was made or last reset
    int m_nPlayMode = 1;
    CNetUdpConnection* m_pUdp;
    uint32_t m_dwRate = 0x1fffffff;
    std::unique_ptr<FCSender> m_pSender;
    std::unique_ptr<CNetTimer> m_pTimer;
};

class CNetUdpFCApt : public INetAcceptorBase, public INetAcceptorSink {
public:
    explicit CNetUdpFCApt(INetAcceptorSink* sink);
    ~CNetUdpFCApt() override;

    int Open(uint16_t port, uint32_t ip) override;
    int Close() override;
    int GetType() override { return NET_APT_UDP_MEDIA; }
    void ResetSink() override { m_pSink = nullptr; }

    int OnAccept(INetConnection* con, INetAcceptor* acceptor) override;
    CNetUdpAcceptor* GetUdpAcceptor() { return m_pAcceptor; }

private:
    INetAcceptorSink* m_pSink;
    CNetUdpAcceptor* m_pAcceptor;
};
