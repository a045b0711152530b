#pragma once
// The public UDP connections: the reliable UDP connection (kind 2), which is also the carrier below
// every flow-controlled media connection, the UDP acceptor (kind 5), which can also reach a peer from
// its own socket by probing until the peer's connection arrives, and the bare UDP socket (kind 1).
#include <cstdint>
#include <list>

#include "network/ClientSocketUdp.h"
#include "network/InetAddr.h"
#include "network/NetworkInterface.h"
#include "network/TransCon.h"

class CDataBlk;
class CNetTimer;
class CNetUdpAcceptor;
class CTransConUdpAcceptor;

class CNetUdpConnection : public INetConnectionBase, public ITransConSink, public INetTimerSink {
public:
    enum { MSG_DATA = 1, MSG_RELIABLE = 2, MSG_ACK = 3, MSG_PACKED = 0x84, MSG_ACK_PACKING = 0x85 };
    static constexpr int kMaxPayload = 1048576;
    static constexpr int kMaxDatagram = 65507;  // what one IPv4 datagram carries
    static constexpr int kSlots = 500;
    static constexpr int kPackedBlockSize = 1400;
    static constexpr uint32_t kRetransmitMs = 1500;

    explicit CNetUdpConnection(INetConnectionSink* sink);
    // Reaches its peer from the acceptor's socket once Connect names the peer.
    CNetUdpConnection(INetConnectionSink* sink, CNetUdpAcceptor* acceptor);
    // Around an accepted transport connection: starts connected.
    explicit CNetUdpConnection(ITransCon* accepted);
    ~CNetUdpConnection() override;

    int Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) override;
    void Disconnect(int reason) override;
    void SetSink(INetConnectionSink* sink) override { m_pSink = sink; }
    int SendData(const uint8_t* data, int len) override;
    int SendReliable(const uint8_t* data, int len) override;
    // Whether SendReliable would take the message were its window not full.
    bool TakesReliable(const uint8_t* data, int len) const;
    int SendMediaData(const uint8_t* head, int headLen, const uint8_t* body, int bodyLen, int mediaKind,
                      int frameClass, int frameNo) override;
    int SendTo(const uint8_t*, int, uint32_t, uint16_t) override { return -1; }
    int SetOption(int code, void* value) override;
    int GetOption(int code, void* value) override;
    int GetType() override { return NET_CON_UDP; }
    void ResetSink() override { m_pSink = nullptr; }

    // ITransConSink
    void OnConnect(int reason) override;
    void OnDisconnect(int reason) override;
    void OnReceive(CDataBlk& blk) override;
    void OnSend() override;

    // INetTimerSink: the retransmission tick.
    void OnTimer(int arg, INetTimer* timer) override;

    // Used by the acceptor the connection waits on.
    void Attach(ITransCon* transCon);
    void NoAnswer();
    void ForgetAcceptor() { m_pAcceptor = nullptr; }
    // Hands the transport connection back (to be released by whoever holds it).
    ITransCon* TakeTransCon();

private:
    struct Slot {
        uint32_t seq = 0;
        uint16_t packedLen = 0;
        uint8_t packable = 0;
        uint8_t sent = 0;
        CDataBlk* blk = nullptr;
    };

    int SendMessage(const uint8_t* a, int aLen, const uint8_t* b, int bLen);
    void SendSlot(Slot& slot);
    void FreeSlot(Slot& slot);
    void SendAck(uint8_t type, uint32_t seq);
    void OnAck(const uint8_t* p);
    void ReleaseTransCon();

    ITransCon* m_pTransCon = nullptr;
    INetConnectionSink* m_pSink = nullptr;
    CNetUdpAcceptor* m_pAcceptor = nullptr;
    CInetAddr m_RemoteAddr;
    int m_bConnected = 0;
    uint8_t m_bPacking = 0;
    uint32_t m_dwSendSeq = 0;
    uint32_t m_dwExpected = 0;
    int m_nHead = 0;
    int m_nTail = 0;
    Slot m_Slots[kSlots];
    int m_bRecentlySent = 0;
    CNetTimer* m_pTimer;
};

class CNetUdpAcceptor : public INetAcceptorBase, public ITransConAcceptorSink, public INetTimerSink {
public:
    static constexpr int kProbeTicks = 40;
    static constexpr uint32_t kProbeMs = 1000;

    CNetUdpAcceptor(INetAcceptorSink* sink, int media);
    ~CNetUdpAcceptor() override;

    int Open(uint16_t port, uint32_t ip) override;
    int Close() override;
    int GetType() override { return NET_APT_UDP; }
    void ResetSink() override { m_pSink = nullptr; }

    int OnAccept(ITransCon* con) override;
    void OnTimer(int arg, INetTimer* timer) override;

    // A connection that reaches its peer from this acceptor's socket.
    void Register(const CInetAddr& peer, CNetUdpConnection* con);
    void Withdraw(CNetUdpConnection* con);
    CTransConUdpAcceptor* GetTransConAcceptor() { return m_pTransConAcceptor; }

private:
    struct Waiting {
        CInetAddr peer;
        int count;
        CNetUdpConnection* con;
    };
    void SendProbe(const CInetAddr& peer);

    INetAcceptorSink* m_pSink;
    int m_bMedia;
    CTransConUdpAcceptor* m_pTransConAcceptor;
    std::list<Waiting> m_Waiting;
    CNetTimer* m_pTimer;
};

class CNetRawUdpConnection : public INetConnectionBase, public IClientSocketUDPSink {
public:
    CNetRawUdpConnection(INetConnectionSink* sink, uint32_t localIp, uint16_t localPort);
    ~CNetRawUdpConnection() override;

    int Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) override;
    void Disconnect(int reason) override;
    void SetSink(INetConnectionSink* sink) override { m_pSink = sink; }
    int SendData(const uint8_t* data, int len) override;
    int SendTo(const uint8_t* data, int len, uint32_t ip, uint16_t port) override;
    int SetOption(int, void*) override { return -1; }
    int GetOption(int code, void* value) override;
    int GetType() override { return NET_CON_RAW_UDP; }
    void ResetSink() override { m_pSink = nullptr; }

    void OnReceive(CDataBlk& blk, const CInetAddr& from) override;
    void OnClose(int error) override;

private:
    INetConnectionSink* m_pSink;
    CClientSocketUDP m_Socket;
    int m_bBound = 0;
    uint32_t m_dwRemoteIp = 0;
    uint16_t m_wRemotePort = 0;
    CInetAddr m_LastSender;
};
