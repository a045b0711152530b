/*
 * Plays a camera's side of the search exchange over UDP. Open binds one socket to the camera's own
 * address and, if configured, a second one that joins the multicast request group. Service drains
 * whichever sockets are open and hands each datagram to Answer, which builds a reply from the
 * configuration and sends it back through the socket the request came in on. Between datagrams
 * only the two request counters change.
 */
#include "tools/devicectl/LanDevice.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/byteorder.h"

namespace devicectl {

namespace {

constexpr uint32_t kRequestGroup = 0xEC050716;  // 236.5.7.22

int OpenSocket(uint32_t address, uint16_t port, bool shared, std::string* error) {
    // Non-blocking mode is what lets Service read until nothing is left; a blocking socket would
    // hang it there.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    // Sharing lets several simulated cameras on one machine listen on the same group port. The
    // probe socket is not shared, so a second camera on the same address and port fails at bind.
    if (shared) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    local.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // The reason is copied before close, which may change errno.
        if (error != nullptr) {
            *error = std::string("bind: ") + std::strerror(errno);
        }
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Binding to port 0 makes the system choose a free port, which getsockname then reads back. Gives
// 0 if a step fails.
uint16_t FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return ok ? ntohs(a.sin_port) : 0;
}

// Takes upper and lower case digits: "7F" becomes 7 * 16 + 15 = 127. After a bad digit the bytes
// before it are already written, so `out` counts only when the result is true.
bool ParseHexBytes(const std::string& text, uint8_t* out, size_t length) {
    if (text.size() != 2 * length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        unsigned value = 0;
        for (size_t j = 0; j < 2; ++j) {
            const char c = text[2 * i + j];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return false;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        out[i] = static_cast<uint8_t>(value);
    }
    return true;
}

CLanDevice::CLanDevice(const LanDeviceConfig& config) : m_config(config) {}

CLanDevice::~CLanDevice() {
    // Descriptors still at -1 were never opened. Sockets from an Open that failed halfway are
    // closed here too.
    for (int fd : {m_probe, m_group}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool CLanDevice::Open(std::string* error) {
    m_probe = OpenSocket(m_config.address, m_config.probePort, false, error);
    if (m_probe < 0) {
        return false;
    }
    if (!m_config.joinGroup) {
        return true;
    }
    // Bound to any address, because a socket bound to the camera's own address would not receive
    // datagrams sent to the group.
    m_group = OpenSocket(INADDR_ANY, m_config.groupPort, true, error);
    if (m_group < 0) {
        return false;
    }
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = htonl(kRequestGroup);
    membership.imr_interface.s_addr = htonl(m_config.address);
    if (setsockopt(m_group, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        if (error != nullptr) {
            *error = std::string("join: ") + std::strerror(errno);
        }
        return false;
    }
    return true;
}

std::vector<int> CLanDevice::Descriptors() const {
    std::vector<int> fds;
    for (int fd : {m_probe, m_group}) {
        if (fd >= 0) {
            fds.push_back(fd);
        }
    }
    return fds;
}

int CLanDevice::Service() {
    int handled = 0;
    for (int fd : Descriptors()) {
        // Bounded: a datagram loop must not keep the owner from its other work.
        for (int i = 0; i < 1024; ++i) {
            uint8_t data[2048];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got =
                recvfrom(fd, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            // Normally this means the queue is empty; any other receive error also ends this
            // socket's turn.
            if (got < 0) {
                break;
            }
            Answer(fd, data, static_cast<size_t>(got), &from, fromLength);
            // Counts datagrams read, including those that Answer ignores.
            ++handled;
        }
    }
    return handled;
}

void CLanDevice::Answer(int fd, const uint8_t* data, size_t length, const void* from, unsigned fromLength) {
    // The header must be complete before its fields are read; shorter or foreign datagrams get no
    // reply.
    if (length < 16 || data[0] != 0x90) {
        return;
    }
    std::vector<uint8_t> out(16, 0);
    out[0] = 0x90;
    zplat::StoreBE32(out.data() + 8, m_config.id);
    if (data[1] == 0x01) {
        ++m_requests;
        out[1] = 0x81;
        // The zero fill pads a short name or serial, and longer ones are cut at 32 and 20 bytes,
        // then without a closing zero. With the 16-byte header the reply is 128 bytes.
        std::vector<uint8_t> body(112, 0);
        std::memcpy(body.data(), m_config.name.data(), std::min<size_t>(m_config.name.size(), 32));
        std::memcpy(body.data() + 32, m_config.serial.data(), std::min<size_t>(m_config.serial.size(), 20));
        body[53] = m_config.kind == 2 ? 0x10 : 0x00;
        body[59] = m_config.keyShift;
        std::memcpy(body.data() + 76, m_config.check, 16);
        zplat::StoreBE16(body.data() + 100, m_config.port);
        std::memcpy(body.data() + 104, m_config.challenge, 8);
        out.insert(out.end(), body.begin(), body.end());
    } else if (data[1] == 0x08 && length >= 48 && zplat::LoadBE32(data + 12) == m_config.id &&
               data[16] == 0x50) {
        // Only queries that carry this camera's id get here. They are counted before answerDetail
        // is tested, so an owner can see that a silent camera was asked.
        ++m_detailQueries;
        if (!m_config.answerDetail) {
            return;
        }
        out[1] = 0x08;
        uint8_t body[28] = {0x50, 0x02, 24, 0};
        zplat::StoreBE32(body + 4, 64);
        zplat::StoreBE32(body + 12, m_config.caps);
        zplat::StoreBE32(body + 24, m_config.caps2);
        out.insert(out.end(), body, body + sizeof body);
    } else {
        return;
    }
    // A repeat of 0 sends nothing, though the request has been counted.
    for (int i = 0; i < m_config.repeat; ++i) {
        sendto(fd, out.data(), out.size(), 0, static_cast<const sockaddr*>(from), fromLength);
    }
}

}  // namespace devicectl
