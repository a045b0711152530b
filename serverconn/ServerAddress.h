#pragma once
// Address helpers of the protocol layer: IPv4 numbers to and from text, host-name lookups, and the
// two ends of a connection as the clients report them. Addresses are in host byte order.
#include <cstdint>
#include <string>
#include <vector>

class INetConnection;

namespace ServerConn {

// Link kinds of a connection end.
constexpr uint8_t kLinkTcp = 1;
constexpr uint8_t kLinkUdp = 2;
constexpr uint8_t kLinkTcp80 = 3;

struct ConnAddressInfo {
    // Dotted text in the sockets library's per-thread conversion buffer: valid until the next
    // conversion on this thread, so callers copy it to keep it.
    const char* address = nullptr;
    uint16_t port = 0;
    uint8_t linkKind = 0;
};

// 0 for an empty text, a text that is no dotted address, or 255.255.255.255.
uint32_t ParseIPv4(const char* text);
// Replaces `addresses` with every non-zero address of `host`; false (list untouched) when the name
// is empty or does not resolve.
bool ResolveHostAddresses(const char* host, std::vector<std::string>& addresses);
// Replaces `addresses` with the dotted addresses of this host's interfaces that are up, loopback
// excepted; false (list untouched) when there is none. Never waits on a name lookup.
bool GetLocalAddresses(std::vector<std::string>& addresses);
uint32_t ResolveIPv4(const char* host);
uint32_t ParseOrResolveIPv4(const char* text);
std::string FormatIPv4(uint32_t ip);
// In the sockets library's buffer; null for 0.
const char* FormatIPv4Text(uint32_t ip);
uint32_t GetIPFromString(const char* text);
uint32_t GetIPFromHostName(const char* host);
const char* GetIPString(uint32_t ip);
// 2 for a UDP connection, else 3 on port 80, else 1.
uint8_t LinkKindOf(INetConnection* connection, uint16_t port);
bool GetConnPeerAddress(INetConnection* connection, ConnAddressInfo& info);
bool GetConnLocalAddress(INetConnection* connection, ConnAddressInfo& info);

}  // namespace ServerConn
