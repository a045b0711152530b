#pragma once
// The framed TCP transport connection: every SendData becomes one frame, every complete frame
// received one OnReceive, whatever the TCP segmentation. Keep-alives go out every 10 s while idle;
// a peer silent for 17 ticks is dropped.
#include "network/AcceptorConnector.h"
#include "network/TransCon.h"
#include "network/Transport.h"

class CKeepAliveTimer;
class CDataBlk;

class CTcpTransCon : public ITransCon, public IAcceptorConnectorSink, public ITransportSink {
public:
    static constexpr uint32_t kKeepAliveMs = 10000;
    static constexpr int kIdleTicksAllowed = 16;
    static constexpr uint32_t kMaxBuffered = 2048576;  // 0x1F4240
    static constexpr int kConnectTimeoutMs = 30000;

    CTcpTransCon(ITransConSink* sink, ITransport* transport, int type, bool connected);
    ~CTcpTransCon() override;

    // ITransCon
    int Connect(const char* ip, uint16_t port, void* extra, int connectType) override;
    int Disconnect(int reason) override;
    int SendData(CDataBlk& blk) override { return SendWithBody(blk, nullptr, 0); }
    // One frame of blk's data and bodyLen bytes of body behind it (read during the call only).
    int SendWithBody(CDataBlk& blk, const uint8_t* body, uint32_t bodyLen);
    void SetSink(ITransConSink* sink) override { m_pSink = sink; }
    void OnKeepAliveTimer() override;
    int Close() override { return CloseWith(0); }
    int SetOption(int code, void* arg) override;
    int GetOption(int code, void* arg) override;

    // IAcceptorConnectorSink
    int OnConnectIndication(int reason, ITransport* transport) override;

    // ITransportSink
    void OnDisconnect(int reason) override;
    void OnReceive(CDataBlk& blk) override;
    void OnSend() override;
    // The block of an incomplete frame while it has room for more of it.
    CDataBlk* GetReadTarget() override;

    // Starts the keep-alive ticks of a connection that is connected.
    int StartKeepAlive();

private:
    int CloseWith(int transportReason);
    // A block of that capacity holding blk's data; blk is released.
    static CDataBlk* Regrow(CDataBlk* blk, uint32_t capacity);
    // Last action of every failure: tell the sink, or hand an orphan to the thread's manager.
    void ReportDisconnect(int reason);

    int m_bReceived = 0;
    int m_bSent = 0;
    int m_bConnected = 0;
    int m_nIdleTicks = 0;
    int m_nConnType;
    CDataBlk* m_pBuffered = nullptr;
    CKeepAliveTimer* m_pKeepAlive = nullptr;
    IConnector* m_pConnector = nullptr;
    ITransport* m_pTransport;
    ITransConSink* m_pSink;
};

class CTransConTcpAcceptor : public IAcceptorConnectorSink, public ITransConAcceptor {
public:
    CTransConTcpAcceptor(ITransConAcceptorSink* sink, int type) : m_pSink(sink), m_nType(type) {}
    ~CTransConTcpAcceptor() override;
    int Init() { return 0; }

    int Listen(const char* ip, uint16_t port, int tryFollowing) override;
    int StopListen(int reason) override;
    int OnConnectIndication(int reason, ITransport* transport) override;

private:
    IAcceptor* m_pLowApt = nullptr;
    ITransConAcceptorSink* m_pSink;
    int m_nType;
};
