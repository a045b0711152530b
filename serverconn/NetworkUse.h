#pragma once
// Per-thread use count of the network library: the first user on a thread starts networking
// there, the last one stops it. Also the trace and connection-policy settings, which the server
// tree forwards here and which this layer does not act on.
#include <cstdint>

namespace ServerConn {

void NetworkThreadAddRef();
// Must follow an add-ref on the same thread; a thread without a count is left alone.
void NetworkThreadRelease();

bool SetPrintOutput(uint32_t mask);
uint32_t GetPrintOutput();
bool SetPrintType(uint32_t mask);
bool SetPrintContent(uint32_t mask);
bool SetConnectPolicy(uint32_t flags);
// 0: no restriction.
uint32_t GetConnectPolicy();
bool SetNetworkHint(uint32_t hints);
uint32_t GetNetworkHint();

}  // namespace ServerConn
