/*
 * Wraps a UDP socket and keeps a process-wide map from handle to object, guarded by a mutex. Bind
 * and JoinGroup both go through Open, which creates, lists and binds the socket and then asks for
 * its events. SetWindow has to come first, since Open passes on the window and message it finds at
 * that moment. Any failure after creation runs through Close, which leaves the object ready for
 * another try.
 */
#include "app/devices/ZkSocket.h"

#include <map>
#include <mutex>

namespace CameraSearchMan {

namespace {

constexpr int kSocketBufferBytes = 1048575;

struct SocketList {
    std::mutex lock;
    std::map<SOCKET, CZkSocket*> open;
};

SocketList& OpenSockets() {
    // Built on first use, which the language makes thread-safe.
    static SocketList list;
    return list;
}

sockaddr_in AddressOf(uint32_t address, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    return to;
}

}  // namespace

CZkSocket* CZkSocket::FromHandle(SOCKET s) {
    SocketList& list = OpenSockets();
    // The lock covers the lookup only; the object still belongs to its owner, who may destroy it
    // later.
    std::lock_guard<std::mutex> guard(list.lock);
    auto it = list.open.find(s);
    return it == list.open.end() ? nullptr : it->second;
}

bool CZkSocket::Open(uint32_t address, uint16_t port, bool shared) {
    if (m_bound) {
        return false;
    }
    if (m_socket == INVALID_SOCKET) {
        m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (m_socket == INVALID_SOCKET) {
            return false;
        }
        SocketList& list = OpenSockets();
        std::lock_guard<std::mutex> guard(list.lock);
        list.open[m_socket] = this;
    }
    const int on = 1;
    // Address reuse has to be set before bind to have an effect on it.
    if (shared) {
        setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    }
    const sockaddr_in local = AddressOf(address, port);
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        Close();
        return false;
    }
    WSAAsyncSelect(m_socket, m_window, m_message, FD_READ | FD_WRITE | FD_CLOSE);
    // A request in each direction; the results are not checked, so a smaller buffer does not fail
    // the open.
    const int size = kSocketBufferBytes;
    setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
    setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    m_bound = true;
    return true;
}

bool CZkSocket::Bind(uint32_t address, uint16_t port) {
    return Open(address, port, false);
}

bool CZkSocket::JoinGroup(uint32_t group, uint16_t port, uint32_t interfaceAddress) {
    if (!Open(INADDR_ANY, port, true)) {
        return false;
    }
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = htonl(group);
    membership.imr_interface.s_addr = htonl(interfaceAddress);
    in_addr outgoing{};
    outgoing.s_addr = htonl(interfaceAddress);
    // The membership chooses the interface that receives the group, IP_MULTICAST_IF the one that
    // sends. If either fails, the socket is already bound, and without Close a retry would be
    // refused.
    if (setsockopt(m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&membership),
                   sizeof membership) != 0 ||
        setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&outgoing),
                   sizeof outgoing) != 0) {
        Close();
        return false;
    }
    return true;
}

bool CZkSocket::EnableBroadcast() {
    const int on = 1;
    // Without this option the system rejects a send to a broadcast address.
    return m_socket != INVALID_SOCKET &&
           setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

int CZkSocket::SendTo(const uint8_t* data, int length, uint32_t address, uint16_t port) {
    if (m_socket == INVALID_SOCKET) {
        return -1;
    }
    const sockaddr_in to = AddressOf(address, port);
    const int sent = sendto(m_socket, reinterpret_cast<const char*>(data), length, 0,
                            reinterpret_cast<const sockaddr*>(&to), static_cast<int>(sizeof to));
    return sent == SOCKET_ERROR ? -1 : sent;
}

void CZkSocket::Close() {
    if (m_socket != INVALID_SOCKET) {
        {
            SocketList& list = OpenSockets();
            std::lock_guard<std::mutex> guard(list.lock);
            // Unlisted before the handle is released: once closed, its number can go to a new
            // socket, whose entry would be erased here instead.
            list.open.erase(m_socket);
        }
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    // Calling Close again changes nothing, so the destructor may follow an explicit one.
    m_bound = false;
}

}  // namespace CameraSearchMan
