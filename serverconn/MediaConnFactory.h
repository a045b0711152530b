#pragma once
// Where the probe and the direct client get their media connections: the network library's
// factories, which a test may replace with its own to watch the races step by step.
class INetConnection;
class INetConnectionSink;

namespace ServerConn {

struct MediaConnFactory {
    INetConnection* (*tcp)(INetConnectionSink* sink);
    INetConnection* (*udp)(INetConnectionSink* sink);
};

MediaConnFactory& MediaConnections();

}  // namespace ServerConn
