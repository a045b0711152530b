/*
 * Joins two roles in one object: event handler for the reactor, and acceptor that its owner starts
 * and stops.
 */
#pragma once
// A listening TCP socket that makes one transport per incoming connection.
#include "network/AcceptorConnector.h"
#include "network/EventHandler.h"
#include "network/Socket.h"

class CReactor;

class CAcceptorTcpSocket : public CEventHandlerBase, public IAcceptor {
public:
    // Both pointers are borrowed and never deleted here. The reactor must outlive a listening
    // acceptor, because the destructor removes the handler from it.
    CAcceptorTcpSocket(CReactor* reactor, IAcceptorConnectorSink* sink)
        : m_pReactor(reactor), m_pSink(sink) {}
    ~CAcceptorTcpSocket() override;

    int StartListen(const CInetAddr& addr, int backlog) override;
    int StopListen(int reason) override;

    CM_HANDLE GetHandle() const override { return m_Socket.GetHandle(); }
    int OnInput(CM_HANDLE handle) override;
    int OnClose(CM_HANDLE handle, int mask) override;

private:
    CReactor* m_pReactor;
    IAcceptorConnectorSink* m_pSink;
    CSocketTcp m_Socket;
};
