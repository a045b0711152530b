#pragma once
// Transport connections to the tunnel port travel through HTTP. This is the one place where the
// transport connections pick the tunnel's connector and acceptor instead of plain TCP ones.
#include <cstddef>
#include <cstdint>

class CReactor;
class IAcceptor;
class IAcceptorConnectorSink;
class IConnector;

// The optional proxy a caller hands to a connect towards the tunnel port, as 264 bytes. An empty
// user name means the proxy wants no authorization.
struct HttpProxyInfo {
    uint32_t ip;  // host byte order
    uint16_t port;
    char user[128];  // zero-terminated unless full
    char password[130];
};
static_assert(sizeof(HttpProxyInfo) == 264 && offsetof(HttpProxyInfo, user) == 6 &&
                  offsetof(HttpProxyInfo, password) == 134,
              "callers pass the proxy description as this exact layout");

// 80 unless a test moves it to a port it may open.
uint16_t GetHttpTunnelPort();
void SetHttpTunnelPort(uint16_t port);

IConnector* CreateHttpConnector(CReactor* reactor, IAcceptorConnectorSink* sink);
IAcceptor* CreateHttpAcceptor(CReactor* reactor, IAcceptorConnectorSink* sink);
