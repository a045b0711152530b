#pragma once
// The one place where protocol messages meet the network library's reliable send.
#include <cstdint>
#include <vector>

#include "serverconn/Login.h"
#include "serverconn/MsgBuffer.h"

class INetConnection;

namespace ServerConn {

int SendReliableBytes(INetConnection* connection, const uint8_t* data, int32_t length);

// Builds a message of exactly `size` bytes with `write` and sends it reliably. The buffer is
// wiped afterwards: login messages carry digests and answers that must not linger on the heap.
template <class Write>
int SendMessage(INetConnection* connection, int32_t size, Write&& write) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    CPutBuffer out(bytes.data(), size);
    write(out);
    const int sent = SendReliableBytes(connection, bytes.data(), out.GetPosition());
    WipeSecret(bytes.data(), bytes.size());
    return sent;
}

}  // namespace ServerConn
