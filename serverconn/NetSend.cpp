/*
 * Passes bytes to the connection's reliable send and returns its result, or -1 when the connection
 * is null.
 */
#include "serverconn/NetSend.h"

#include "network/NetworkInterface.h"

namespace ServerConn {

int SendReliableBytes(INetConnection* connection, const uint8_t* data, int32_t length) {
    if (connection == nullptr) {
        return -1;
    }
    return connection->SendReliable(data, length);
}

}  // namespace ServerConn
