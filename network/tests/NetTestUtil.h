#pragma once
// Helpers for tests that run the reactor: pumping the thread's queue with bounds, loopback ports
// and a plain socket peer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/winmsg.h"

namespace nettest {

constexpr uint32_t kLoopback = 0x7f000001;

// Dispatches the thread's messages until done() holds; waits on the queue's descriptor between
// rounds. False when the bound passes first.
// eachRound runs before every round (a test moves its virtual clock there).
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000,
                      const std::function<void()>& eachRound = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int round = 0; round < 1000000; ++round) {
        if (eachRound) {
            eachRound();
        }
        zplat::PumpPending();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pollfd p{zplat::QueueFd(), POLLIN, 0};
        poll(&p, 1, 10);
    }
    return false;
}

// Dispatches whatever is ready now.
inline void Pump() {
    zplat::PumpPending();
}

// A loopback port free for both TCP and UDP at the moment: servers under test listen on
// both, and a UDP port of the same number held by a parallel test would fail them.
inline uint16_t FreePort() {
    uint16_t port = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        socklen_t len = sizeof(a);
        ::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::getsockname(tcp, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any = a;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool udpFree = ::bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof(any)) == 0;
        ::close(udp);
        ::close(tcp);
        if (udpFree) {
            break;
        }
    }
    return port;
}

// A plain non-blocking socket peer on loopback, outside the library.
class RawPeer {
public:
    RawPeer() = default;
    RawPeer(RawPeer&& other) noexcept
        : m_Listen(std::exchange(other.m_Listen, -1)), m_Fd(std::exchange(other.m_Fd, -1)) {}
    RawPeer& operator=(RawPeer&&) = delete;
    ~RawPeer() {
        Close();
        if (m_Listen >= 0) {
            ::close(m_Listen);
        }
    }
    // A small receive buffer makes the sender's queue fill up quickly.
    uint16_t Listen(int receiveBuffer = 0) {
        m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (receiveBuffer) {
            ::setsockopt(m_Listen, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        socklen_t len = sizeof(a);
        ::bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(m_Listen, 4);
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    bool TryAccept() {
        if (m_Fd < 0) {
            m_Fd = ::accept4(m_Listen, nullptr, nullptr, SOCK_NONBLOCK);
        }
        return m_Fd >= 0;
    }
    // Hands the accepted connection over, so the listener can accept the next one.
    RawPeer TakeAccepted() {
        RawPeer accepted;
        accepted.m_Fd = std::exchange(m_Fd, -1);
        return accepted;
    }
    bool Connect(uint16_t port) {
        m_Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        a.sin_port = htons(port);
        const bool ok = ::connect(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        const int flags = 1;
        ::ioctl(m_Fd, FIONBIO, &flags);
        return ok;
    }
    // Reads what has arrived; false once the other side closed.
    bool Read(std::vector<uint8_t>& out) {
        uint8_t buf[65536];
        for (int i = 0; i < 1000; ++i) {
            const ssize_t n = ::recv(m_Fd, buf, sizeof(buf), 0);
            if (n > 0) {
                out.insert(out.end(), buf, buf + n);
                continue;
            }
            return n < 0;  // 0: closed; -1 with EAGAIN: open, nothing more now
        }
        return true;
    }
    ssize_t Write(const void* p, size_t n) { return ::send(m_Fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT); }
    void Close() {
        if (m_Fd >= 0) {
            ::close(m_Fd);
            m_Fd = -1;
        }
    }
    int Fd() const { return m_Fd; }

private:
    int m_Listen = -1;
    int m_Fd = -1;
};

}  // namespace nettest
