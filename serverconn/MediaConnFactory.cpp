/*
 * Holds a single factory pair, built on first use and returned by mutable reference, so
 * replacements reach later callers.
 */
#include "serverconn/MediaConnFactory.h"

#include "network/NetworkInterface.h"

namespace ServerConn {
namespace {

INetConnection* CreateUdp(INetConnectionSink* sink) {
    return CreateUdpMediaCon(sink);
}

}  // namespace

MediaConnFactory& MediaConnections() {
    static MediaConnFactory factory{&CreateTcpMediaCon, &CreateUdp};
    return factory;
}

}  // namespace ServerConn
