#pragma once
// Transport connections to the tunnel port travel through HTTP. This is the one place where the
// transport connections pick the tunnel's connector and acceptor instead of plain TCP ones.
#include <cstdint>

class CReactor;
class IAcceptor;
class IAcceptorConnectorSink;
class IConnector;

// 80 unless a test moves it to a port it may open.
uint16_t GetHttpTunnelPort();
void SetHttpTunnelPort(uint16_t port);

IConnector* CreateHttpConnector(CReactor* reactor, IAcceptorConnectorSink* sink);
IAcceptor* CreateHttpAcceptor(CReactor* reactor, IAcceptorConnectorSink* sink);
