/*
 * Opens a listening socket, registers it with the reactor for accept events and passes each
 * accepted connection to the sink as a transport. OnInput takes one connection per call.
 * StopListen undoes the setup and serves the destructor, OnClose and a failed start alike, so it
 * may be called in a closed state.
 */
#include "network/AcceptorTcpSocket.h"

#include "network/Reactor.h"
#include "network/TransportTcp.h"
#include "platform/winsock.h"

CAcceptorTcpSocket::~CAcceptorTcpSocket() {
    StopListen(0);
}

int CAcceptorTcpSocket::StartListen(const CInetAddr& addr, int backlog) {
    // A second start is refused without disturbing the listener that is already open.
    if (m_Socket.GetHandle() != CM_INVALID_HANDLE || backlog == 0) {
        return -1;
    }
    // The chain stops at the first failure, and its order matters: the socket must be bound before
    // it listens, and it is registered last, when it can already take connections.
    if (m_Socket.Open(0) == -1 ||
        bind(SOCKET(m_Socket.GetHandle()), addr.GetPtr(), CInetAddr::GetSize()) == SOCKET_ERROR ||
        listen(SOCKET(m_Socket.GetHandle()), backlog) == SOCKET_ERROR || !m_pReactor ||
        m_pReactor->RegisterHandler(this, ACCEPT_MASK) == -1) {
        StopListen(0);
        return -1;
    }
    return 0;
}

int CAcceptorTcpSocket::StopListen(int) {
    if (m_Socket.GetHandle() != CM_INVALID_HANDLE) {
        if (m_pReactor) {
            // The handler is removed before the close, while GetHandle() still returns the handle
            // it was registered with.
            m_pReactor->RemoveHandler(this, ACCEPT_MASK);
        }
        m_Socket.Close(0);
    }
    return 0;
}

int CAcceptorTcpSocket::OnClose(CM_HANDLE, int) {
    StopListen(0);
    return 0;
}

int CAcceptorTcpSocket::OnInput(CM_HANDLE) {
    // Always 0: a failed accept is ignored and listening goes on.
    auto* transport = new CTransportTcp(m_pReactor);
    CInetAddr peer;
    int len = CInetAddr::GetSize();
    const SOCKET s = accept(SOCKET(m_Socket.GetHandle()), peer.GetPtr(), &len);
    if (s == INVALID_SOCKET) {
        delete transport;
        return 0;
    }
    transport->GetSocket().SetHandle(CM_HANDLE(s));
    if (transport->GetSocket().SetNonBlocking() == -1) {
        delete transport;
        return 0;
    }
    // The transport belongs to the sink from here, whatever it answers.
    if (m_pSink) {
        m_pSink->OnConnectIndication(CONNECT_OK, transport);
    } else {
        delete transport;
    }
    return 0;
}
