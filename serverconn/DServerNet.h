#pragma once
// Where the directory client and the media-connection strategies get their connections: the
// network library's factories, which a test may replace to watch every attempt.
#include <cstdint>

class INetAcceptor;
class INetConnection;
class INetConnectionSink;
class INetAcceptorSink;

namespace ServerConn {

struct DServerNetFactory {
    INetConnection* (*tcp)(INetConnectionSink* sink);
    INetConnection* (*tcpMedia)(INetConnectionSink* sink);
    INetConnection* (*udpMedia)(INetConnectionSink* sink, INetAcceptor* acceptor);
    INetAcceptor* (*tcpMediaAcceptor)(INetAcceptorSink* sink);
    INetAcceptor* (*udpMediaAcceptor)(INetAcceptorSink* sink);
};

DServerNetFactory& DServerConnections();

// Ticks between two readings of the millisecond counter; across a wrap one less, as the servers'
// own clients count it.
uint32_t ElapsedTicks(uint32_t now, uint32_t start);

// Disconnects and destroys a connection; nothing for null.
void DisconnectAndDestroy(INetConnection* connection);

}  // namespace ServerConn
