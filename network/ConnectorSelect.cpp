#include "network/ConnectorSelect.h"

#include <cerrno>

#include "network/Reactor.h"
#include "network/TransportTcp.h"
#include "platform/clock.h"
#include "platform/winsock.h"

namespace {
// Modes 3 and 999 name kinds of connection that this connector never starts: only their time-out
// can end them.
constexpr int kTypeMode3 = 28;
constexpr int kTypeMode999 = 24;
constexpr uint32_t kLocalCheckMs = 250;
}  // namespace

CM_HANDLE CConnectorTcpT::GetHandle() const {
    return m_pTransport ? m_pTransport->GetHandle() : CM_INVALID_HANDLE;
}

int CConnectorTcpT::Connect(const CInetAddr& addr) {
    if (m_pTransport) {
        return -1;
    }
    m_pTransport = new CTransportTcp(m_pReactor);
    CSocketTcp& sock = m_pTransport->GetSocket();
    if (sock.Open(0) == -1 || sock.SetNonBlocking() == -1 || !m_pReactor ||
        m_pReactor->RegisterHandler(this, CONNECT_MASK) == -1) {
        CloseTransport();
        return -1;
    }
    if (connect(SOCKET(sock.GetHandle()), addr.GetPtr(), CInetAddr::GetSize()) == 0) {
        // Connected at once: still reported through the reactor, after Connect has returned.
        m_pReactor->NotifyHandler(this, WRITE_MASK);
        return 0;
    }
    if (WSAGetLastError() == WSAEWOULDBLOCK) {
        return 0;
    }
    CloseTransport();
    return -1;
}

void CConnectorTcpT::CloseTransport() {
    if (!m_pTransport) {
        return;
    }
    CTransportTcp* transport = m_pTransport;
    m_pTransport = nullptr;
    transport->Close(0);  // also drops the registration made under the connector
    transport->ChangeSink(nullptr);
    delete transport;
}

int CConnectorTcpT::OnOutput(CM_HANDLE) {
    CTransportTcp* transport = m_pTransport;
    m_pTransport = nullptr;
    if (transport) {
        m_pOwner->OnConnectResult(CONNECT_OK, transport);  // the owner may delete us: nothing after
    }
    return 0;
}

int CConnectorTcpT::OnInput(CM_HANDLE) {
    return -1;
}

int CConnectorTcpT::OnClose(CM_HANDLE, int) {
    CloseTransport();
    m_pOwner->OnConnectResult(CONNECT_FAILED, nullptr);
    return 0;
}

CConnectorSelect::~CConnectorSelect() {
    CancelConnect();
}

int CConnectorSelect::Connect(const CInetAddr& addr, int type, int timeoutMs, void*) {
    switch (type) {
        case 0:
        case 2:
            m_nType = CTYPE_TCP;
            break;
        case 3:
            m_nType = kTypeMode3;
            break;
        case 999:
            m_nType = kTypeMode999;
            break;
        default:
            return -1;
    }
    if ((m_nType & CTYPE_TCP) && m_TcpConnector.Connect(addr) == -1) {
        m_nType &= ~CTYPE_TCP;
    }
    if (m_nType != CTYPE_NONE) {
        if (timeoutMs == 0) {
            return 0;
        }
        m_pReactor->ScheduleTimer(this, reinterpret_cast<void*>(intptr_t(CONNECT_TIMED_OUT)),
                                  CTimeValue::FromMilliseconds(uint32_t(timeoutMs)), 1);
    } else {
        // Reported from the next timer check, never from inside Connect.
        m_pReactor->ScheduleTimer(this, reinterpret_cast<void*>(intptr_t(CONNECT_NOT_STARTED)),
                                  CTimeValue::s_tvZero, 1);
    }
    return 0;
}

int CConnectorSelect::OnConnectResult(int reason, CTransportTcp* transport) {
    if (reason == CONNECT_OK) {
        CInetAddr* peer = nullptr;
        int kind = 0;
        if (transport->IoControl(TRANSPORT_GET_PEER_ADDR, &peer) == 0 &&
            transport->IoControl(TRANSPORT_GET_TYPE, &kind) == 0 && kind == TRANSPORT_TYPE_TCP &&
            peer->GetIP() == 0x7f000001 && peer->GetPort() == 80) {
            // A local port-80 listener that drops us at once is taken as no connection.
            Sleep(kLocalCheckMs);
            int alive = 0;
            transport->IoControl(TRANSPORT_GET_PEER_ALIVE, &alive);
            if (!alive) {
                transport->Disconnect(0);
                transport = nullptr;
                reason = CONNECT_FAILED;
            }
        }
    }
    if (reason == CONNECT_OK) {
        if (m_nType != CTYPE_TCP) {
            // Other kinds are still pending and only their time-out reports: close this connection
            // instead of leaking it while the reactor still knows the socket.
            transport->Close(0);
            delete transport;
            m_nType &= ~CTYPE_TCP;
            return -1;
        }
        m_pReactor->CancelTimer(this);
        m_nType = CTYPE_NONE;
        m_pSink->OnConnectIndication(CONNECT_OK, transport);  // last action: the sink may delete us
        return 0;
    }
    m_TcpConnector.CloseTransport();
    m_nType &= ~CTYPE_TCP;
    if (m_nType != CTYPE_NONE) {
        return 0;
    }
    CancelConnect();
    m_pSink->OnConnectIndication(reason, nullptr);
    return 0;
}

int CConnectorSelect::OnTimeout(const CTimeValue&, void* arg) {
    const int reason = int(intptr_t(arg));
    if (reason != CONNECT_TIMED_OUT && reason != CONNECT_NOT_STARTED) {
        return -1;
    }
    CancelConnect();
    m_nType = CTYPE_NONE;
    m_pSink->OnConnectIndication(reason, nullptr);
    return 0;
}

void CConnectorSelect::CancelConnect() {
    if (m_pReactor) {
        m_pReactor->CancelTimer(this);
    }
    if (m_nType & CTYPE_TCP) {
        m_TcpConnector.CloseTransport();
        m_nType &= ~CTYPE_TCP;
    }
}
