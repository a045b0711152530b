/*
 * Supplies the shared table of connection factories, tick arithmetic and connection teardown.
 */
#include "serverconn/DServerNet.h"

#include "network/NetworkInterface.h"

namespace ServerConn {

DServerNetFactory& DServerConnections() {
    static DServerNetFactory factory{&CreateTcpCon, &CreateTcpMediaCon, &CreateUdpMediaCon,
                                     &CreateTcpMediaAcceptor, &CreateUdpMediaAcceptor};
    return factory;
}

uint32_t ElapsedTicks(uint32_t now, uint32_t start) {
    // Across a wrap, start 0xFFFFFFFE and now 5 give 7 - 1 = 6.
    return now >= start ? now - start : now - start - 1;
}

void DisconnectAndDestroy(INetConnection* connection) {
    if (connection != nullptr) {
        connection->Disconnect(0);
        NetworkDestroyConnection(connection);
    }
}

}  // namespace ServerConn
