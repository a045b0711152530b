#pragma once
// TCP tunnelled through HTTP: two TCP connections, one opened with a GET that carries data from the
// server and one opened with a POST that carries data to it, used together as one byte stream. The
// connector or acceptor that made the pair drives the handshake through the events below; the
// layers above see an ordinary transport.
#include <cstdint>
#include <vector>

#include "network/HttpTunnel.h"
#include "network/InetAddr.h"
#include "network/Transport.h"

class CTransportHttp;
class CTransportStub;

// What a tunnel reports to the connector or acceptor that made it.
enum HttpTunnelEvent {
    HTTP_EVENT_GET_DONE = 1,     // connecting: reply and id received; accepting: reply sent
    HTTP_EVENT_BAD_REPLY = 2,    // connecting: reply malformed, too long or not 200
    HTTP_EVENT_TUNNEL_DONE = 3,  // connecting: POST sent; accepting: POST with id received
    HTTP_EVENT_FAILED = 4,       // a leg dropped before establishment, or a bad request
    HTTP_EVENT_PROXY_AUTH = 5,   // connecting: the proxy answered 407
};

class IHttpEventSink {
public:
    virtual void OnHttpEvent(int event, CTransportHttp* transport) = 0;
    virtual ~IHttpEventSink() = default;
};

// The tunnel hears both legs through stubs, so it knows which leg spoke.
class ITransportHttpSink {
public:
    virtual void OnDisconnect(int reason, CTransportStub* stub) = 0;
    virtual void OnReceive(CDataBlk& blk, CTransportStub* stub) = 0;
    virtual void OnSend(CTransportStub* stub) = 0;
    virtual ~ITransportHttpSink() = default;
};

class CTransportStub : public ITransportSink {
public:
    explicit CTransportStub(ITransportHttpSink* sink) : m_pSink(sink) {}

    void OnDisconnect(int reason) override { m_pSink->OnDisconnect(reason, this); }
    void OnReceive(CDataBlk& blk) override { m_pSink->OnReceive(blk, this); }
    void OnSend() override { m_pSink->OnSend(this); }

    ITransport* m_pTransport = nullptr;  // the leg this stub listens to

private:
    ITransportHttpSink* m_pSink;
};

class CTransportHttp : public ITransport, public ITransportHttpSink {
public:
    static constexpr uint32_t kHeaderSize = 1024;
    static constexpr uint32_t kMaxLeftover = 2048576;

    // Connecting side: the GET and POST name target; proxy (may be null) adds the proxy's form.
    CTransportHttp(IHttpEventSink* sink, const CInetAddr& target, const HttpProxyInfo* proxy);
    // Accepting side: id is what the GET reply hands out.
    CTransportHttp(IHttpEventSink* sink, uint32_t id);
    ~CTransportHttp() override;

    // ITransport
    int Open(ITransportSink* sink) override;
    int Disconnect(int reason) override;
    void ChangeSink(ITransportSink*) override {}
    int SendData(CDataBlk& blk) override;
    int IoControl(int code, void* arg) override;

    // ITransportHttpSink
    void OnDisconnect(int reason, CTransportStub* stub) override;
    void OnReceive(CDataBlk& blk, CTransportStub* stub) override;
    void OnSend(CTransportStub* stub) override;

    // Takes the first connection as the receiving leg; the connecting side sends its GET on it.
    // A failure is reported as HTTP_EVENT_FAILED.
    void OpenLegA(ITransport* leg);
    // Connecting side: takes the second connection as the sending leg, sends the POST and the id,
    // and reports HTTP_EVENT_TUNNEL_DONE (or HTTP_EVENT_FAILED).
    void OpenLegB(ITransport* leg);
    // Accepting side pairing: the GET transport gives up its connection, which becomes the sending
    // leg of the POST transport.
    ITransport* TakeLegA();
    void Establish(ITransport* sendingLeg);
    // Hands what followed the handshake in the same read to the sink above.
    void DeliverLeftover();

    uint32_t GetId() const;

private:
    enum class HeaderState { Reading, Done };

    void ReadHeader(CDataBlk& blk);
    // Both return the bytes of the header and id when complete, 0 while more is needed, -1 when
    // the tunnel failed (the event is already reported).
    int ParseRequest();
    int ParseReply();
    int SendRequest(bool post);
    int SendOn(ITransport* leg, const uint8_t* data, uint32_t len);
    void Report(int event);
    void DropLegs(int reason);

    int m_nSide;
    IHttpEventSink* m_pEventSink;
    ITransportSink* m_pUpper = nullptr;
    CTransportStub m_StubA{this};
    CTransportStub m_StubB{this};
    bool m_bEstablished = false;
    bool m_bParked = false;
    bool m_bPost = false;  // accepting side: the request was a POST
    uint8_t m_Id[4] = {};

    uint8_t m_Header[kHeaderSize] = {};
    uint32_t m_dwHeaderLen = 0;
    HeaderState m_HeaderState = HeaderState::Reading;
    std::vector<uint8_t> m_Leftover;

    CInetAddr m_Target;
    bool m_bProxied = false;
    HttpProxyInfo m_Proxy{};
};
