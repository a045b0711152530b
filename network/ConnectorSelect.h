#pragma once
// Connects out with a time-out and reports exactly once through OnConnectIndication, always from
// a later reactor callback, never from inside Connect.
#include "network/AcceptorConnector.h"
#include "network/EventHandler.h"

class CReactor;
class CConnectorSelect;
class CTransportTcp;
class ITransport;

// The TCP part: owns the transport while its socket connects.
class CConnectorTcpT : public CEventHandlerBase {
public:
    CConnectorTcpT(CReactor* reactor, CConnectorSelect* owner) : m_pReactor(reactor), m_pOwner(owner) {}
    ~CConnectorTcpT() override { CloseTransport(); }

    int Connect(const CInetAddr& addr);
    void CloseTransport();

    CM_HANDLE GetHandle() const override;
    int OnInput(CM_HANDLE handle) override;
    int OnOutput(CM_HANDLE handle) override;
    int OnClose(CM_HANDLE handle, int mask) override;

private:
    CReactor* m_pReactor;
    CConnectorSelect* m_pOwner;
    CTransportTcp* m_pTransport = nullptr;
};

class CConnectorSelect : public IConnector, public CEventHandlerBase {
public:
    enum { CTYPE_NONE = 0, CTYPE_TCP = 1 << 2 };

    CConnectorSelect(CReactor* reactor, IAcceptorConnectorSink* sink)
        : m_pReactor(reactor), m_pSink(sink), m_TcpConnector(reactor, this) {}
    ~CConnectorSelect() override;

    int Connect(const CInetAddr& addr, int type, int timeoutMs, void* extra) override;
    int OnTimeout(const CTimeValue& now, void* arg) override;
    int OnConnectResult(int reason, CTransportTcp* transport);
    void CancelConnect();

private:
    CReactor* m_pReactor;
    IAcceptorConnectorSink* m_pSink;
    CConnectorTcpT m_TcpConnector;
    int m_nType = CTYPE_NONE;
};
