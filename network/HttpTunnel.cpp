#include "network/HttpTunnel.h"

#include "network/AcceptorConnector.h"
#include "network/EventHandler.h"
#include "network/Reactor.h"

// The tunnel itself is not in this build yet: its connector fails every connect with the tunnel's
// failure code, reported from the next timer check like any other connect result, and its
// acceptor refuses to listen.
namespace {

uint16_t g_wTunnelPort = 80;

class CConnectorHttp : public IConnector, public CEventHandlerBase {
public:
    CConnectorHttp(CReactor* reactor, IAcceptorConnectorSink* sink) : m_pReactor(reactor), m_pSink(sink) {}
    ~CConnectorHttp() override {
        if (m_pReactor) {
            m_pReactor->CancelTimer(this);
        }
    }

    int Connect(const CInetAddr&, int, int, void*) override {
        return m_pReactor && m_pReactor->ScheduleTimer(this, nullptr, CTimeValue::s_tvZero, 1) != -1 ? 0 : -1;
    }
    int OnTimeout(const CTimeValue&, void*) override {
        m_pSink->OnConnectIndication(CONNECT_FAILED, nullptr);  // the sink may delete us
        return 0;
    }

private:
    CReactor* m_pReactor;
    IAcceptorConnectorSink* m_pSink;
};

class CAcceptorHttp : public IAcceptor {
public:
    int StartListen(const CInetAddr&, int) override { return -1; }
    int StopListen(int) override { return 0; }
};

}  // namespace

uint16_t GetHttpTunnelPort() {
    return g_wTunnelPort;
}

void SetHttpTunnelPort(uint16_t port) {
    g_wTunnelPort = port;
}

IConnector* CreateHttpConnector(CReactor* reactor, IAcceptorConnectorSink* sink) {
    return new CConnectorHttp(reactor, sink);
}

IAcceptor* CreateHttpAcceptor(CReactor*, IAcceptorConnectorSink*) {
    return new CAcceptorHttp;
}
