/*
 * Moves messages over TCP in two ways: framed, where a leading type byte says which sink method
 * gets the message, and raw, where bytes pass through unchanged. Sends go down to a transport
 * object, and its events come back up to the sink with the connection itself as an argument.
 * Acceptors wrap each incoming transport in a connection and pass that to their own sink. Such a
 * connection has no sink of its own until someone calls SetSink, and events that arrive before
 * then are dropped.
 */
#include "network/NetTcpCon.h"

#include <cstring>

#include "network/AcceptorTcpSocket.h"
#include "network/ConnectorSelect.h"
#include "network/DataBlk.h"
#include "network/NetworkRegistry.h"
#include "network/Reactor.h"
#include "network/TransConTcp.h"

namespace {
constexpr int kConnectTimeoutMs = 30000;
constexpr int kRawBacklog = 65536;
// Used for outgoing connections and for the acceptor alike, so both build the same type of
// transport connection.
constexpr int kFramedTcpType = 2;
}  // namespace

// ---- framed connection ----

CNetTcpConnection::CNetTcpConnection(INetConnectionSink* sink, int media)
    : m_nMedia(media), m_pTransCon(nullptr), m_pSink(sink) {
    m_pTransCon = new CTcpTransCon(this, nullptr, kFramedTcpType, false);
}

// No connect call precedes an accepted connection, so the flag starts at 1; otherwise SendMessage
// would refuse everything.
CNetTcpConnection::CNetTcpConnection(CTcpTransCon* transCon, int media)
    : m_nMedia(media), m_pTransCon(transCon), m_bConnected(1) {}

CNetTcpConnection::~CNetTcpConnection() {
    // Cleared first, so that an event raised during teardown cannot reach the sink through a
    // half-destroyed connection.
    m_pSink = nullptr;
    delete m_pTransCon;  // closes without callbacks
}

int CNetTcpConnection::Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) {
    if (!m_pTransCon) {
        return -1;
    }
    return m_pTransCon->Connect(DottedText(ip), port, reinterpret_cast<void*>(extra), connectType);
}

void CNetTcpConnection::Disconnect(int) {
    // Cleared before the transport is told, so sends are refused from here on. The transport
    // object itself lives until the destructor.
    m_bConnected = 0;
    if (m_pTransCon) {
        m_pTransCon->Disconnect(0);
    }
}

// Both framed data and reliable messages go out through here. The limit covers the two parts
// together without the type byte, and the sum is taken in 64 bits so that two large lengths cannot
// overflow an int. Returns -1 if refused, otherwise the transport's result.
int CNetTcpConnection::SendMessage(uint8_t type, const uint8_t* a, int aLen, const uint8_t* b, int bLen) {
    if (aLen < 0 || bLen < 0 || (aLen && !a) || (bLen && !b) || int64_t(aLen) + bLen > kMaxPayload ||
        !m_bConnected || !m_pTransCon) {
        return -1;
    }
    // A sender that offers again after a refusal is answered before anything is built.
    int room = 1;
    // Only a successful query that reports 0 refuses the message; if the option fails, the send
    // goes ahead.
    if (m_pTransCon->GetOption(TRANSPORT_GET_SEND_ROOM, &room) == 0 && room == 0) {
        return -1;
    }
    // The last part goes down as it is, behind a block of the type byte and the part before it.
    const uint8_t* body = bLen ? b : a;
    const uint32_t bodyLen = uint32_t(bLen ? bLen : aLen);
    // With a 7-byte head and a 1000-byte body, the block holds 8 bytes and the 1000 go down
    // uncopied. With a alone, say 500 bytes, leadLen is 0, the block holds just the type byte and
    // a becomes the body.
    const uint32_t leadLen = uint32_t(bLen ? aLen : 0);
    CDataBlk* blk = new CDataBlk(leadLen + 1, kHeadRoom);
    uint8_t* p = blk->GetData();
    p[0] = type;
    if (leadLen) {
        std::memcpy(p + 1, a, leadLen);
    }
    blk->Append(leadLen + 1);
    const int result = m_pTransCon->SendWithBody(*blk, body, bodyLen);
    // Gives up this function's hold on the block whether or not the send succeeded.
    blk->Release();
    return result;
}

int CNetTcpConnection::SendData(const uint8_t* data, int len) {
    return SendMessage(MSG_DATA, data, len, nullptr, 0);
}

int CNetTcpConnection::SendReliable(const uint8_t* data, int len) {
    return SendMessage(MSG_RELIABLE, data, len, nullptr, 0);
}

int CNetTcpConnection::SendMediaData(const uint8_t* head, int headLen, const uint8_t* body, int bodyLen, int,
                                     int, int) {
    return SendMessage(MSG_DATA, head, headLen, body, bodyLen);
}

int CNetTcpConnection::SetOption(int code, void* value) {
    return m_pTransCon ? m_pTransCon->SetOption(code, value) : -1;
}

int CNetTcpConnection::GetOption(int code, void* value) {
    // TCP answers no delay query. The jitter buffer takes any result other than 1 as the end of
    // its query, so over TCP this -1 lets it start queueing at its first tick.
    if (code == NET_OPT_FC_DELAY || !m_pTransCon) {
        return -1;
    }
    return m_pTransCon->GetOption(code, value);
}

void CNetTcpConnection::OnConnect(int reason) {
    // A failed attempt leaves the flag alone, but the sink still hears the reason.
    if (reason == 0) {
        m_bConnected = 1;
    }
    if (m_pSink) {
        m_pSink->OnConnect(reason, this);
    }
}

void CNetTcpConnection::OnDisconnect(int reason) {
    // Cleared before the sink is called, so a send made from inside its callback is refused.
    m_bConnected = 0;
    if (m_pSink) {
        m_pSink->OnDisconnect(reason, this);
    }
}

void CNetTcpConnection::OnReceive(CDataBlk& blk) {
    if (!m_pSink || blk.GetLength() < 1) {
        return;
    }
    const uint8_t* p = blk.GetData();
    // The length without the type byte: a block of one byte gives the sink an empty message of
    // length 0. Types other than the two below are ignored.
    const int len = int(blk.GetLength()) - 1;
    if (p[0] == MSG_DATA) {
        m_pSink->OnReceive(p + 1, len, this);
    } else if (p[0] == MSG_RELIABLE) {
        m_pSink->OnReceiveReliable(p + 1, len, this);
    }
}

void CNetTcpConnection::OnSend() {
    if (m_pSink) {
        m_pSink->OnSend(this);
    }
}

// ---- raw connection ----

CNetRawTcpConnection::~CNetRawTcpConnection() {
    m_pSink = nullptr;
    Disconnect(0);
}

// Disconnects the transport and forgets it without deleting it. Calling this again does nothing.
void CNetRawTcpConnection::DropTransport() {
    if (m_pTransport) {
        m_pTransport->Disconnect(0);
        m_pTransport = nullptr;
    }
}

int CNetRawTcpConnection::Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) {
    // A repeated Connect abandons the earlier transport and any attempt still under way before it
    // starts anew. The outcome arrives in OnConnectIndication.
    DropTransport();
    delete m_pConnector;
    m_pConnector = new CConnectorSelect(CReactor::GetInstance(), this);
    CInetAddr addr;
    addr.Set(ip, port);
    return m_pConnector->Connect(addr, connectType, kConnectTimeoutMs, reinterpret_cast<void*>(extra));
}

int CNetRawTcpConnection::OnConnectIndication(int reason, ITransport* transport) {
    m_pTransport = transport;
    // A connect counts as successful only once the transport has opened with this object as its
    // sink. If that fails, the transport is dropped and the reason replaced, so the sink is not
    // told of a connection it cannot use.
    if (reason == CONNECT_OK && (!transport || transport->Open(this) == -1)) {
        DropTransport();
        reason = TRANSPORT_REASON_CLOSED;
    }
    if (m_pSink) {
        m_pSink->OnConnect(reason, this);
    }
    return 0;
}

void CNetRawTcpConnection::Disconnect(int) {
    delete m_pConnector;
    m_pConnector = nullptr;
    DropTransport();
}

int CNetRawTcpConnection::SendData(const uint8_t* data, int len) {
    if (!m_pTransport || len < 0 || len > CNetTcpConnection::kMaxPayload || (len && !data)) {
        return -1;
    }
    // Raw data has no type byte, so the leading block is empty and all the bytes travel as the
    // body.
    CDataBlk* blk = new CDataBlk(0, 0);
    const int result = m_pTransport->SendWithBody(*blk, data, uint32_t(len));
    blk->Release();
    return result;
}

int CNetRawTcpConnection::SetOption(int code, void* value) {
    return m_pTransport ? m_pTransport->IoControl(code, value) : -1;
}

int CNetRawTcpConnection::GetOption(int code, void* value) {
    return m_pTransport ? m_pTransport->IoControl(code, value) : -1;
}

void CNetRawTcpConnection::OnDisconnect(int reason) {
    if (m_pSink) {
        m_pSink->OnDisconnect(reason, this);
    }
}

void CNetRawTcpConnection::OnReceive(CDataBlk& blk) {
    if (m_pSink) {
        m_pSink->OnReceive(blk.GetData(), int(blk.GetLength()), this);
    }
}

void CNetRawTcpConnection::OnSend() {
    if (m_pSink) {
        m_pSink->OnSend(this);
    }
}

// ---- framed acceptor ----

CNetTcpAcceptor::CNetTcpAcceptor(INetAcceptorSink* sink, int media)
    : m_nMedia(media), m_pSink(sink), m_pTransConAcceptor(new CTransConTcpAcceptor(this, kFramedTcpType)) {
    // After a failed Init the pointer stays null, and Open and Close then return -1.
    if (m_pTransConAcceptor->Init() != 0) {
        delete m_pTransConAcceptor;
        m_pTransConAcceptor = nullptr;
    }
}

CNetTcpAcceptor::~CNetTcpAcceptor() {
    if (m_pTransConAcceptor) {
        m_pTransConAcceptor->StopListen(0);
        delete m_pTransConAcceptor;
    }
}

int CNetTcpAcceptor::Open(uint16_t port, uint32_t ip) {
    return m_pTransConAcceptor ? m_pTransConAcceptor->Listen(DottedText(ip), port, 0) : -1;
}

int CNetTcpAcceptor::Close() {
    return m_pTransConAcceptor ? m_pTransConAcceptor->StopListen(0) : -1;
}

int CNetTcpAcceptor::OnAccept(ITransCon* con) {
    // The cast relies on the acceptor having been created with kFramedTcpType.
    auto* transCon = static_cast<CTcpTransCon*>(con);
    auto* netCon = new CNetTcpConnection(transCon, m_nMedia);
    transCon->SetSink(netCon);
    if (!m_pSink) {
        // The connection owns transCon, so this deletes both.
        delete netCon;
        return 0;
    }
    // In media mode the acceptor that wraps this one counts the connection under its own counter;
    // counting here too would enter it twice.
    if (m_nMedia == 0) {
        NetworkRegistry::Count(kCounterTcpCon, 1);
    }
    return m_pSink->OnAccept(netCon, this);
}

// ---- raw acceptor ----

CNetRawTcpAcceptor::CNetRawTcpAcceptor(INetAcceptorSink* sink)
    : m_pSink(sink), m_pSocket(new CAcceptorTcpSocket(CReactor::GetInstance(), this)) {}

CNetRawTcpAcceptor::~CNetRawTcpAcceptor() {
    delete m_pSocket;
}

int CNetRawTcpAcceptor::Open(uint16_t port, uint32_t ip) {
    CInetAddr addr;
    addr.Set(ip, port);
    // Success returns the requested port rather than 0, so callers should test for -1.
    return m_pSocket->StartListen(addr, kRawBacklog) == -1 ? -1 : port;
}

int CNetRawTcpAcceptor::Close() {
    return m_pSocket ? m_pSocket->StopListen(0) : -1;
}

int CNetRawTcpAcceptor::OnConnectIndication(int, ITransport* transport) {
    if (!transport) {
        return -1;
    }
    auto* con = new CNetRawTcpConnection(transport);
    // The transport is opened before the sink sees the connection, so anything received before the
    // sink calls SetSink is dropped.
    if (transport->Open(con) == -1 || !m_pSink) {
        delete con;  // disconnects the transport
        return -1;
    }
    NetworkRegistry::Count(kCounterRawTcpCon, 1);
    return m_pSink->OnAccept(con, this);
}
