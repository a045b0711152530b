/*
 * Cuts a TCP byte stream into messages and frames outgoing ones. Received bytes are joined to the
 * unfinished frame in m_pBuffered, and a loop hands complete frames to the sink. A periodic tick
 * sends keep-alives and watches for a silent peer. Failures close the connection first and report
 * last, because the report may give the object away. The acceptor wraps each new transport in a
 * connection that is already connected and passes it to its own sink.
 */
#include "network/TransConTcp.h"

#include <cstring>

#include "network/AcceptorTcpSocket.h"
#include "network/ConnectorSelect.h"
#include "network/DataBlk.h"
#include "network/HttpTunnel.h"
#include "network/Reactor.h"
#include "network/TransConManager.h"
#include "network/TransConPdu.h"

namespace {
constexpr int kTryPorts = 5;
constexpr int kTryBacklog = 1024;
constexpr int kBacklog = 65536;
constexpr int kKeepConnType = 5;  // connect again with the type of the previous connect
}  // namespace

CTcpTransCon::CTcpTransCon(ITransConSink* sink, ITransport* transport, int type, bool connected)
    : m_bConnected(connected ? 1 : 0), m_nConnType(type), m_pTransport(transport), m_pSink(sink) {}

CTcpTransCon::~CTcpTransCon() {
    Close();
}

int CTcpTransCon::Connect(const char* ip, uint16_t port, void* extra, int connectType) {
    // At most one transport and one connector belong to the connection, so those of an earlier
    // attempt go first.
    if (m_pTransport) {
        m_pTransport->Disconnect(0);
        m_pTransport = nullptr;
    }
    delete m_pConnector;
    m_pConnector = nullptr;

    CInetAddr addr;
    if (!ip || addr.Set(ip, port) == -1) {
        return -1;
    }
    CReactor* reactor = CReactor::GetInstance();
    // The port alone chooses between the HTTP tunnel and plain TCP. The acceptor's Listen decides
    // by the same test, so both ends agree.
    m_pConnector = port == GetHttpTunnelPort()
                       ? CreateHttpConnector(reactor, this)
                       : static_cast<IConnector*>(new CConnectorSelect(reactor, this));
    m_bConnected = 0;
    if (connectType != kKeepConnType) {
        m_nConnType = connectType;
    }
    return m_pConnector->Connect(addr, m_nConnType, kConnectTimeoutMs, extra);
}

// Also restarts the idle count. The result is -1 when the thread has no reactor, which makes the
// acceptor refuse the connection.
int CTcpTransCon::StartKeepAlive() {
    if (!m_pKeepAlive) {
        m_pKeepAlive = new CKeepAliveTimer(this);
    }
    m_nIdleTicks = 0;
    return m_pKeepAlive->Schedule(kKeepAliveMs);
}

int CTcpTransCon::OnConnectIndication(int reason, ITransport* transport) {
    // Runs inside the connector's callback; the connector touches nothing after it returns, so
    // closing deletes it here.
    if (reason == CONNECT_OK) {
        // Stored before Open, so that Close also disconnects a transport that failed to open.
        m_pTransport = transport;
        if (!transport || transport->Open(this) == -1) {
            Close();
            if (m_pSink) {
                m_pSink->OnConnect(TRANSCON_REASON_FAILED);
            }
            return 0;
        }
        // Set before the sink is told, since SendWithBody refuses to send while it is 0 and the
        // sink may send from OnConnect.
        m_bConnected = 1;
        StartKeepAlive();
        if (m_pSink) {
            m_pSink->OnConnect(CONNECT_OK);
        }
        return 0;
    }
    Close();
    if (m_pSink) {
        m_pSink->OnConnect(reason);
    }
    return 0;
}

int CTcpTransCon::Disconnect(int) {
    return Close();
}

// Clearing m_bConnected first makes OnDisconnect and OnReceive return early if the transport calls
// back while it is being closed. Each pointer is nulled once released, so a second call, such as
// the destructor's, finds nothing to do. The sink is not called from here.
int CTcpTransCon::CloseWith(int transportReason) {
    m_bConnected = 0;
    if (m_pKeepAlive) {
        delete m_pKeepAlive;  // cancels itself
        m_pKeepAlive = nullptr;
    }
    delete m_pConnector;
    m_pConnector = nullptr;
    if (m_pTransport) {
        m_pTransport->Disconnect(transportReason);
        m_pTransport = nullptr;
    }
    if (m_pBuffered) {
        m_pBuffered->Release();
        m_pBuffered = nullptr;
    }
    return 0;
}

void CTcpTransCon::ReportDisconnect(int reason) {
    if (m_pSink) {
        m_pSink->OnDisconnect(reason);
    } else if (CTransConManager* manager = CTransConManager::GetInstance()) {
        manager->Release(this);
    }
}

int CTcpTransCon::SendWithBody(CDataBlk& blk, const uint8_t* body, uint32_t bodyLen) {
    if (!m_bConnected || !m_pTransport) {
        return -1;
    }
    // The length covers both parts, though only blk gets the head: 100 bytes in blk and 65400 of
    // body make 65500, hence the long form and a 6-byte head.
    CTransConPduTcpData head(blk.GetLength() + bodyLen);
    if (blk.Prepend(head.GetSize()) == -1) {
        return -1;
    }
    T120_Byte_Stream os(blk.GetData(), 0, head.GetSize());
    head.Encode(os);
    m_bSent = 1;
    return m_pTransport->SendWithBody(blk, body, bodyLen);
}

void CTcpTransCon::OnKeepAliveTimer() {
    // A frame sent since the last tick already shows the peer that this side is alive, so the
    // keep-alive is skipped.
    if (m_bSent) {
        m_bSent = 0;
    } else if (m_bConnected && m_pTransport) {
        CTransConPduTcpKeepAlive pdu;
        CDataBlk* blk = new CDataBlk(pdu.GetSize(), 0);
        T120_Byte_Stream os(blk->GetData(), 0, pdu.GetSize());
        pdu.Encode(os);
        // Encode wrote straight into the block's memory; Append makes those bytes count as its
        // content.
        blk->Append(pdu.GetSize());
        m_pTransport->SendData(*blk);
        blk->Release();
    }
    // Silence is judged once per window of 17 ticks. Ticks 1 to 16 return here; the 17th, after
    // 170 s, looks at m_bReceived. Data early in one window keeps the connection until the end of
    // the next, so a silent peer is dropped after 170 to 340 s.
    if (++m_nIdleTicks <= kIdleTicksAllowed) {
        return;
    }
    if (m_bReceived) {
        m_bReceived = 0;
        m_nIdleTicks = 0;
        return;
    }
    // Close at once, without a shutdown of the sending side: the peer is gone.
    CloseWith(TRANSCON_REASON_KEEPALIVE);
    ReportDisconnect(TRANSCON_REASON_KEEPALIVE);
}

int CTcpTransCon::SetOption(int code, void* arg) {
    return m_pTransport ? m_pTransport->IoControl(code, arg) : -1;
}

int CTcpTransCon::GetOption(int code, void* arg) {
    return m_pTransport ? m_pTransport->IoControl(code, arg) : -1;
}

void CTcpTransCon::OnDisconnect(int reason) {
    // After a close of our own there is nothing more to report.
    if (!m_bConnected) {
        return;
    }
    Close();
    ReportDisconnect(reason);
}

void CTcpTransCon::OnSend() {
    if (m_pSink) {
        m_pSink->OnSend();
    }
}

// Takes over the caller's reference to blk. The capacity must be at least blk's length, which
// holds for both callers.
CDataBlk* CTcpTransCon::Regrow(CDataBlk* blk, uint32_t capacity) {
    CDataBlk* grown = new CDataBlk(capacity, 0);
    std::memcpy(grown->GetData(), blk->GetData(), blk->GetLength());
    grown->Append(blk->GetLength());
    blk->Release();
    return grown;
}

CDataBlk* CTcpTransCon::GetReadTarget() {
    // Offering the unfinished block lets the transport read straight behind its content; OnReceive
    // recognises it by its address.
    return m_bConnected && m_pBuffered && m_pBuffered->GetSpace() ? m_pBuffered : nullptr;
}

void CTcpTransCon::OnReceive(CDataBlk& chunk) {
    if (!m_bConnected) {
        return;
    }
    m_bReceived = 1;
    CDataBlk* cur;
    if (&chunk == m_pBuffered) {
        // Read into place behind what was buffered.
        cur = m_pBuffered;
        m_pBuffered = nullptr;
    } else if (m_pBuffered) {
        const uint32_t buffered = m_pBuffered->GetLength();
        // Summed in 64 bits, so the comparison with the limit cannot be fooled by a wrap.
        const uint64_t total = uint64_t(buffered) + chunk.GetLength();
        if (total > kMaxBuffered) {
            Close();
            ReportDisconnect(TRANSCON_REASON_OVERFLOW);
            return;
        }
        if (m_pBuffered->GetSpace() < chunk.GetLength()) {
            m_pBuffered = Regrow(m_pBuffered, uint32_t(total));
        }
        std::memcpy(m_pBuffered->GetData() + buffered, chunk.GetData(), chunk.GetLength());
        m_pBuffered->Append(chunk.GetLength());
        cur = m_pBuffered;
        // The member stays empty while frames are handed up. If the sink closes the connection
        // meanwhile, CloseWith does not release the block this loop is still reading.
        m_pBuffered = nullptr;
    } else {
        // Takes a reference of its own, so that all three branches leave cur with one to release
        // at the end or to keep in m_pBuffered.
        chunk.AddRef();
        cur = &chunk;
    }

    // Take a 20-byte read: a keep-alive uses 2 and a short head 4, leaving 14. With a length of 5
    // that message is delivered and 9 bytes remain. The next head leaves 5; if it announces 8, the
    // head is put back and 9 bytes wait in m_pBuffered. The condition is tested again for each
    // frame because the sink may have closed the connection.
    while (m_bConnected) {
        const uint32_t len = cur->GetLength();
        if (len < 2) {
            m_pBuffered = cur;
            return;
        }
        const uint8_t version = cur->GetData()[0];
        const uint8_t type = cur->GetData()[1];
        if (type == CTransConPduBase::KeepAlive) {
            cur->Consume(2);
            if (cur->GetLength() == 0) {
                break;
            }
            continue;
        }
        // Any other type is a data frame; its head is 4 bytes in the short form, 6 in the long.
        CTransConPduTcpData head;
        // GetSize needs the real version before Decode can run, to tell whether 4 or 6 bytes must
        // be there.
        head.m_byVersion = version;
        const uint32_t headSize = head.GetSize();
        if (len < headSize) {
            m_pBuffered = cur;
            return;
        }
        T120_Byte_Stream is(cur->GetData(), 0, headSize);
        head.Decode(is);
        cur->Consume(headSize);
        const uint32_t remain = cur->GetLength();
        const uint32_t dataLen = head.m_dwDataLen;
        // Every complete frame is delivered, wherever it falls in a read; the buffer limit bounds
        // how large one can be.
        if (dataLen == remain) {
            if (m_pSink) {
                m_pSink->OnReceive(*cur);
            }
            break;
        }
        if (dataLen < remain) {
            if (m_pSink) {
                // Handed up in place, the frames behind it cut off for the call: no copy.
                cur->SavePos();
                cur->Trim(remain - dataLen);
                m_pSink->OnReceive(*cur);
                cur->RestorePos();
            }
            // Counted from the restored position, so the step lands on the next head even if the
            // sink consumed part of the message.
            cur->Consume(dataLen);
            continue;
        }
        // The next call decodes this head again; its bytes were only just consumed, so the room in
        // front exists.
        cur->Prepend(headSize);  // incomplete: wait for the rest
        // Room for the whole frame now that its length is known: the rest is read in behind what
        // came, each byte copied once. A frame over the limit is never completed.
        const uint64_t frame = uint64_t(headSize) + dataLen;
        // With 4000 bytes in hand of a 100000-byte message, the block grows once, to 100006.
        if (frame <= kMaxBuffered && uint64_t(cur->GetLength()) + cur->GetSpace() < frame) {
            cur = Regrow(cur, uint32_t(frame));
        }
        m_pBuffered = cur;
        return;
    }
    cur->Release();
}

CTransConTcpAcceptor::~CTransConTcpAcceptor() {
    delete m_pLowApt;
}

int CTransConTcpAcceptor::Listen(const char* ip, uint16_t port, int tryFollowing) {
    if (port == 0) {
        return -1;
    }
    // The kind of acceptor follows the port given first. StopListen deletes it, after which the
    // next Listen chooses again.
    if (!m_pLowApt) {
        CReactor* reactor = CReactor::GetInstance();
        m_pLowApt = port == GetHttpTunnelPort()
                        ? CreateHttpAcceptor(reactor, this)
                        : static_cast<IAcceptor*>(new CAcceptorTcpSocket(reactor, this));
    }
    CInetAddr addr;
    if (addr.Set(ip, port) == -1) {
        return -1;
    }
    if (tryFollowing) {
        // Port 65534 gets two tries, 65534 and 65535, as the sum may not pass 16 bits. The caller
        // learns the port from the result.
        for (int i = 0; i < kTryPorts && port + i <= 0xFFFF; ++i) {
            addr.SetPort(uint16_t(port + i));
            if (m_pLowApt->StartListen(addr, kTryBacklog) == 0) {
                return port + i;
            }
        }
        return -1;
    }
    return m_pLowApt->StartListen(addr, kBacklog) == 0 ? port : -1;
}

int CTransConTcpAcceptor::StopListen(int reason) {
    if (m_pLowApt) {
        m_pLowApt->StopListen(reason);
        delete m_pLowApt;
        m_pLowApt = nullptr;
    }
    return 0;
}

int CTransConTcpAcceptor::OnConnectIndication(int, ITransport* transport) {
    if (!transport) {
        return -1;
    }
    // Created as connected, because OnReceive drops whatever arrives while m_bConnected is 0.
    auto* con = new CTcpTransCon(nullptr, transport, m_nType, true);
    if (con->StartKeepAlive() == -1 || transport->Open(con) == -1 || !m_pSink) {
        delete con;  // disconnects the transport
        return -1;
    }
    m_pSink->OnAccept(con);
    return 0;
}
