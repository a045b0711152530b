// net-tcp: bytes through framed TCP connections (one message per SendData) against a raw loopback
// TCP socket pair with the same buffer sizes, in messages of 1 KiB, 64 KiB and 1 MiB. The sender
// either offers a refused message again after one turn of its loop, or waits for OnSend. Figures:
// throughput and the CPU per megabyte of the sending and the receiving thread. The ratio is the
// lowest throughput of ours over raw at 64 KiB and 1 MiB.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench.h"
#include "network/NetworkInterface.h"
#include "network/TransportTcp.h"
#include "platform/winmsg.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr double kTimeoutSeconds = 120;

// One run's figures: wall seconds, and the CPU seconds of each side.
struct Run {
    double seconds = 0;
    double sendCpu = 0;
    double receiveCpu = 0;
    bool ok = false;
};

struct Counter : INetConnectionSink, INetAcceptorSink {
    void OnConnect(int result, INetConnection*) override { connected = result == 0 ? 1 : -1; }
    void OnDisconnect(int, INetConnection*) override { connected = -1; }
    void OnReceive(const uint8_t*, int len, INetConnection*) override { bytes += uint64_t(len); }
    void OnSend(INetConnection*) override { sendable = true; }
    int OnAccept(INetConnection* con, INetAcceptor*) override {
        con->SetSink(this);
        accepted = con;
        return 0;
    }
    std::atomic<int> connected{0};
    std::atomic<uint64_t> bytes{0};
    bool sendable = false;
    INetConnection* accepted = nullptr;
};

Run Ours(size_t message, uint64_t total, bool waitForOnSend) {
    Run run;
    std::atomic<int> port{0};
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        NetworkInit();
        Counter counter;
        INetAcceptor* acceptor = CreateTcpAcceptor(&counter);
        for (int p = 40000; p < 41000 && port == 0; ++p) {
            if (acceptor->Open(uint16_t(p), kLoopback) == p) {
                port = p;
            }
        }
        const double cpu = bench::ThreadCpu();
        const double deadline = bench::Now() + kTimeoutSeconds;
        while (counter.bytes < total && bench::Now() < deadline) {
            bench::PumpFor(10);
        }
        run.receiveCpu = bench::ThreadCpu() - cpu;
        run.ok = counter.bytes == total;
        done = true;
        if (counter.accepted) {
            NetworkDestroyConnection(counter.accepted);
        }
        NetworkDestroyAcceptor(acceptor);
        NetworkFini();
    });
    NetworkInit();
    while (port == 0) {
        std::this_thread::yield();
    }
    Counter sender;
    INetConnection* con = CreateTcpCon(&sender);
    const double deadline = bench::Now() + kTimeoutSeconds;
    con->Connect(kLoopback, uint16_t(port), 2, 0);
    while (sender.connected == 0 && bench::Now() < deadline) {
        bench::PumpFor(10);
    }
    const std::vector<uint8_t> buffer(message, 0x42);
    const double wall = bench::Now();
    const double cpu = bench::ThreadCpu();
    for (uint64_t sent = 0; sent < total && sender.connected == 1 && bench::Now() < deadline;) {
        if (con->SendData(buffer.data(), int(message)) >= 0) {
            sent += message;
            continue;
        }
        sender.sendable = false;
        bench::PumpFor(waitForOnSend ? 10 : 0);
        while (waitForOnSend && !sender.sendable && sender.connected == 1 && bench::Now() < deadline) {
            bench::PumpFor(10);
        }
    }
    while (!done && bench::Now() < deadline) {
        bench::PumpFor(1);  // what is still queued goes out
    }
    run.sendCpu = bench::ThreadCpu() - cpu;
    run.seconds = bench::Now() - wall;
    receiver.join();
    NetworkDestroyConnection(con);
    NetworkFini();
    return run;
}

// The raw pair's sockets get the kernel buffer sizes the transport gives its own.
void SetTransportBufferSizes(int fd) {
    const int size = CTransportTcp::kSocketBufferSize;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

Run Raw(size_t message, uint64_t total) {
    Run run;
    sockaddr_in addr{};
    const int listener = bench::ListenLoopback(1, addr);
    if (listener < 0) {
        return run;
    }
    std::thread receiver([&] {
        int fd = accept(listener, nullptr, nullptr);
        SetTransportBufferSizes(fd);
        std::vector<uint8_t> buffer(std::max<size_t>(message, 65536));
        const double cpu = bench::ThreadCpu();
        uint64_t got = 0;
        for (ssize_t n = 1; fd >= 0 && got < total && n > 0;) {
            n = recv(fd, buffer.data(), buffer.size(), 0);
            got += n > 0 ? uint64_t(n) : 0;
        }
        run.receiveCpu = bench::ThreadCpu() - cpu;
        run.ok = got == total;
        close(fd);
    });
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    SetTransportBufferSizes(fd);
    const std::vector<uint8_t> buffer(message, 0x42);
    const double wall = bench::Now();
    const double cpu = bench::ThreadCpu();
    for (uint64_t sent = 0; sent < total;) {
        const ssize_t n = send(fd, buffer.data(), std::min<uint64_t>(message, total - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += uint64_t(n);
    }
    run.sendCpu = bench::ThreadCpu() - cpu;
    receiver.join();
    run.seconds = bench::Now() - wall;
    close(fd);
    close(listener);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::ShortMode(argc, argv);
    const uint64_t total = quick ? (8u << 20) : (256u << 20);
    std::printf("net-tcp: %llu MiB per run, median of 3 interleaved runs\n",
                (unsigned long long)(total >> 20));
    double ratio = 1e9;
    bool ok = true;
    for (bool waitForOnSend : {false, true}) {
        for (size_t message : {size_t(1024), size_t(65536), size_t(1048576)}) {
            std::vector<bench::Sample> oursSend, oursReceive, rawSend, rawReceive;
            const double mb = double(total) / 1e6;
            for (int i = 0; i < 3 && ok; ++i) {
                const Run a = Ours(message, total, waitForOnSend);
                const Run b = Raw(message, total);
                ok = a.ok && b.ok;
                oursSend.push_back({a.seconds, a.sendCpu, mb});
                oursReceive.push_back({a.seconds, a.receiveCpu, mb});
                rawSend.push_back({b.seconds, b.sendCpu, mb});
                rawReceive.push_back({b.seconds, b.receiveCpu, mb});
            }
            if (!ok) {
                std::fprintf(stderr, "net-tcp: a run did not deliver every byte\n");
                return 1;
            }
            const std::string label = std::string(waitForOnSend ? "waiting" : "re-offering") + " sender, " +
                                      std::to_string(message / 1024) + " KiB";
            const bench::Sample os = bench::MedianOf(oursSend), rs = bench::MedianOf(rawSend);
            const bench::Sample orc = bench::MedianOf(oursReceive), rr = bench::MedianOf(rawReceive);
            bench::PrintPair(label + ", send", "MB", os, rs);
            bench::PrintPair(label + ", receive", "MB", orc, rr);
            const double speed = os.Rate() / std::max(rs.Rate(), 1e-9);
            const double receiveCost = orc.CpuPer() / std::max(rr.CpuPer(), 1e-9);
            std::printf("%s: throughput %.2f of raw (goal >= %.1f), receive CPU %.2f of raw (goal <= 2)\n",
                        label.c_str(), speed, message == 1024 ? 0.5 : 0.8, receiveCost);
            if (message != 1024) {
                ratio = std::min(ratio, speed);
            }
        }
    }
    bench::PrintRatio(ratio, 0.8, false);
    return 0;
}
