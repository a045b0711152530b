/*
 * Converts IPv4 addresses between numbers and text, looks up host names and reports the two ends
 * of a connection. Zero stands for no address throughout, which lets parsing, lookup and
 * formatting be chained without a separate error value. Numbers are swapped to and from network
 * order at the socket calls, so callers see host order.
 */
#include "serverconn/ServerAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "network/NetworkInterface.h"
#include "platform/winsock.h"

namespace ServerConn {
namespace {

bool IsUdpKind(int kind) {
    return kind == NET_CON_UDP || kind == NET_CON_UDP_MEDIA;
}

bool FillInfo(INetConnection* connection, const sockaddr_in& address, ConnAddressInfo& info) {
    if (address.sin_family != AF_INET) {
        return false;
    }
    // Points into the buffer inet_ntoa reuses, so filling a second info on the same thread
    // overwrites the first one's text.
    info.address = inet_ntoa(address.sin_addr);
    info.port = ntohs(address.sin_port);
    info.linkKind = LinkKindOf(connection, info.port);
    return true;
}

}  // namespace

uint32_t ParseIPv4(const char* text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    const in_addr_t ip = inet_addr(text);
    return ip == INADDR_NONE ? 0 : ntohl(ip);
}

bool ResolveHostAddresses(const char* host, std::vector<std::string>& addresses) {
    if (host == nullptr || *host == '\0') {
        return false;
    }
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0) {
        return false;
    }
    std::vector<std::string> texts;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (in->sin_addr.s_addr != 0) {
            // Copied into a string at once, because the next inet_ntoa call reuses its buffer.
            texts.emplace_back(inet_ntoa(in->sin_addr));
        }
    }
    freeaddrinfo(found);
    addresses = std::move(texts);
    // True even if zero addresses were all that came back, so callers must also check for an empty
    // list.
    return true;
}

bool GetLocalAddresses(std::vector<std::string>& addresses) {
    // The interfaces themselves: the host's name resolves to a loopback alias on many systems, and
    // looking it up may block the calling thread. A loopback address is no use to a server.
    std::vector<std::string> texts;
    for (const uint32_t ip : zplat::LocalIPv4Addresses()) {
        if ((ip >> 24) != 127) {
            texts.push_back(FormatIPv4(ip));
        }
    }
    if (texts.empty()) {
        return false;
    }
    addresses = std::move(texts);
    return true;
}

uint32_t ResolveIPv4(const char* host) {
    std::vector<std::string> addresses;
    if (!ResolveHostAddresses(host, addresses) || addresses.empty()) {
        return 0;
    }
    return ParseIPv4(addresses.front().c_str());
}

// A dotted address returns without a lookup; anything else goes to the resolver, which may block.
uint32_t ParseOrResolveIPv4(const char* text) {
    const uint32_t ip = ParseIPv4(text);
    return ip != 0 ? ip : ResolveIPv4(text);
}

std::string FormatIPv4(uint32_t ip) {
    const char* text = FormatIPv4Text(ip);
    // Zero gives an empty string, since building a string from the null pointer would be
    // undefined.
    return text != nullptr ? text : std::string();
}

const char* FormatIPv4Text(uint32_t ip) {
    if (ip == 0) {
        return nullptr;
    }
    in_addr address{};
    // 0xC0A80001 becomes 192.168.0.1.
    address.s_addr = htonl(ip);
    return inet_ntoa(address);
}

uint32_t GetIPFromString(const char* text) {
    return text == nullptr ? 0 : ParseIPv4(text);
}

uint32_t GetIPFromHostName(const char* host) {
    return host == nullptr ? 0 : ResolveIPv4(host);
}

const char* GetIPString(uint32_t ip) {
    return FormatIPv4Text(ip);
}

uint8_t LinkKindOf(INetConnection* connection, uint16_t port) {
    // Tested before the port, so UDP on port 80 is still reported as UDP. The connection must not
    // be null.
    if (IsUdpKind(connection->GetType())) {
        return kLinkUdp;
    }
    return port == 80 ? kLinkTcp80 : kLinkTcp;
}

bool GetConnPeerAddress(INetConnection* connection, ConnAddressInfo& info) {
    // The peer option hands back a pointer to an address, while the local option below fills a
    // structure supplied by the caller.
    const sockaddr_in* peer = nullptr;
    if (connection == nullptr || connection->GetOption(NET_OPT_PEER_ADDR, &peer) != 0 || peer == nullptr) {
        return false;
    }
    return FillInfo(connection, *peer, info);
}

bool GetConnLocalAddress(INetConnection* connection, ConnAddressInfo& info) {
    sockaddr_in local{};
    if (connection == nullptr || connection->GetOption(NET_OPT_LOCAL_ADDR, &local) != 0) {
        return false;
    }
    // The link kind follows the port of the end asked for: a TCP link from port 50000 to port 80
    // is kind 1 here and kind 3 at the peer.
    return FillInfo(connection, local, info);
}

}  // namespace ServerConn
