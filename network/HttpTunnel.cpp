#include "network/HttpTunnel.h"

#include <cstring>
#include <random>
#include <vector>

#include "network/AcceptorConnector.h"
#include "network/AcceptorTcpSocket.h"
#include "network/ConnectorSelect.h"
#include "network/NetworkInterface.h"
#include "network/TransportHttp.h"

namespace {

uint16_t g_wTunnelPort = 80;

// Opens the GET leg, then the POST leg to the same place, and hands the pair up as one transport.
class CConnectorHttp : public IAcceptorConnectorSink, public IConnector, public IHttpEventSink {
public:
    CConnectorHttp(CReactor* reactor, IAcceptorConnectorSink* sink) : m_pReactor(reactor), m_pSink(sink) {}
    ~CConnectorHttp() override {
        delete m_pConnector;
        if (m_pTunnel) {
            m_pTunnel->Disconnect(0);
        }
    }

    int Connect(const CInetAddr& addr, int type, int timeoutMs, void* extra) override {
        if (m_bBuilding) {
            return -1;
        }
        delete m_pConnector;
        m_Target = addr;
        m_nType = type;
        m_nTimeoutMs = timeoutMs;
        m_bProxied = extra != nullptr;
        if (m_bProxied) {
            std::memcpy(&m_Proxy, extra, sizeof(m_Proxy));
            m_ConnectAddr.Set(m_Proxy.ip, m_Proxy.port);
            // The requests name the target, the socket goes to the proxy.
            m_Proxy.ip = addr.GetIP();
            m_Proxy.port = addr.GetPort();
        } else {
            m_ConnectAddr = addr;
        }
        m_pConnector = new CConnectorSelect(m_pReactor, this);
        m_bBuilding = m_pConnector->Connect(m_ConnectAddr, type, timeoutMs, nullptr) == 0;
        return m_bBuilding ? 0 : -1;
    }

    int OnConnectIndication(int reason, ITransport* transport) override {
        // Every path below may end in the sink above deleting us: nothing touches members after.
        if (reason != CONNECT_OK || !transport) {
            Fail(reason != CONNECT_OK ? reason : CONNECT_FAILED);
        } else if (!m_pTunnel) {
            m_pTunnel = new CTransportHttp(this, m_Target, m_bProxied ? &m_Proxy : nullptr);
            m_pTunnel->OpenLegA(transport);
        } else {
            m_pTunnel->OpenLegB(transport);
        }
        return 0;
    }

    void OnHttpEvent(int event, CTransportHttp* tunnel) override {
        switch (event) {
            case HTTP_EVENT_GET_DONE:
                // Not inside the first connector's callback any more, so it can go.
                delete m_pConnector;
                m_pConnector = new CConnectorSelect(m_pReactor, this);
                if (m_pConnector->Connect(m_ConnectAddr, m_nType, m_nTimeoutMs, nullptr) == -1) {
                    Fail(CONNECT_FAILED);
                }
                break;
            case HTTP_EVENT_TUNNEL_DONE:
                m_pTunnel = nullptr;
                m_bBuilding = false;
                m_pSink->OnConnectIndication(CONNECT_OK, tunnel);
                break;
            case HTTP_EVENT_PROXY_AUTH:
                Fail(NET_REASON_PROXY_AUTH);
                break;
            default:
                Fail(CONNECT_FAILED);
                break;
        }
    }

private:
    void Fail(int reason) {
        // The connector may be the caller; its contract lets the sink delete it from the callback.
        delete m_pConnector;
        m_pConnector = nullptr;
        if (CTransportHttp* tunnel = m_pTunnel) {
            m_pTunnel = nullptr;
            tunnel->Disconnect(reason);
        }
        m_bBuilding = false;
        m_pSink->OnConnectIndication(reason, nullptr);
    }

    CReactor* m_pReactor;
    IAcceptorConnectorSink* m_pSink;
    HttpProxyInfo m_Proxy{};
    bool m_bProxied = false;
    bool m_bBuilding = false;
    CInetAddr m_ConnectAddr;
    CInetAddr m_Target;
    int m_nType = 0;
    int m_nTimeoutMs = 0;
    CConnectorSelect* m_pConnector = nullptr;
    CTransportHttp* m_pTunnel = nullptr;
};

// Answers GETs with the tunnel's reply and id, pairs each POST with the GET whose id it carries and
// hands the pair up.
class CAcceptorHttp : public IAcceptorConnectorSink, public IAcceptor, public IHttpEventSink {
public:
    CAcceptorHttp(CReactor* reactor, IAcceptorConnectorSink* sink)
        : m_pSink(sink), m_pSocket(new CAcceptorTcpSocket(reactor, this)) {}
    ~CAcceptorHttp() override {
        delete m_pSocket;
        for (CTransportHttp* waiting : m_Waiting) {
            waiting->Disconnect(0);
        }
    }

    int StartListen(const CInetAddr& addr, int backlog) override {
        return m_pSocket->StartListen(addr, backlog);
    }
    int StopListen(int reason) override { return m_pSocket->StopListen(reason); }

    int OnConnectIndication(int, ITransport* transport) override {
        if (!transport) {
            return -1;
        }
        auto* tunnel = new CTransportHttp(this, NewId());
        m_Waiting.insert(m_Waiting.begin(), tunnel);
        tunnel->OpenLegA(transport);
        return 0;
    }

    void OnHttpEvent(int event, CTransportHttp* tunnel) override {
        if (event == HTTP_EVENT_GET_DONE) {
            return;  // the GET waits for its POST
        }
        Forget(tunnel);
        if (event != HTTP_EVENT_TUNNEL_DONE) {
            tunnel->Disconnect(0);
            return;
        }
        CTransportHttp* get = nullptr;
        for (CTransportHttp* waiting : m_Waiting) {
            if (waiting->GetId() == tunnel->GetId()) {
                get = waiting;
                break;
            }
        }
        if (!get) {
            // Nothing will ever pair it: close it rather than keep the connection forever.
            tunnel->Disconnect(0);
            return;
        }
        Forget(get);
        ITransport* sendingLeg = get->TakeLegA();
        get->Disconnect(0);
        tunnel->Establish(sendingLeg);
        m_pSink->OnConnectIndication(CONNECT_OK, tunnel);  // may delete us
        tunnel->DeliverLeftover();
    }

private:
    // The id is all that ties a POST to its GET, so it must not be guessable by other hosts.
    uint32_t NewId() {
        for (;;) {
            const uint32_t id = m_Random();
            bool used = false;
            for (CTransportHttp* waiting : m_Waiting) {
                used = used || waiting->GetId() == id;
            }
            if (!used) {
                return id;
            }
        }
    }

    void Forget(CTransportHttp* tunnel) {
        for (auto it = m_Waiting.begin(); it != m_Waiting.end(); ++it) {
            if (*it == tunnel) {
                m_Waiting.erase(it);
                return;
            }
        }
    }

    IAcceptorConnectorSink* m_pSink;
    CAcceptorTcpSocket* m_pSocket;
    std::vector<CTransportHttp*> m_Waiting;  // newest first
    std::random_device m_Random;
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

IAcceptor* CreateHttpAcceptor(CReactor* reactor, IAcceptorConnectorSink* sink) {
    return new CAcceptorHttp(reactor, sink);
}
