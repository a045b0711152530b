// net-tcp: bytes through framed TCP connections (one message per SendData) against a raw loopback
// TCP socket pair with the same buffer sizes, in messages of 1 KiB, 64 KiB and 1 MiB. The sender
// either offers a refused message again after one turn of its loop, or waits for OnSend. Figures:
// throughput and the CPU per megabyte of the sending and the receiving thread. The measures: a
// waiting sender of 1 MiB messages over 1 GiB and over 32 messages, and the lowest throughput of
// ours over raw at 64 KiB and 1 MiB.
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
#include "platform/thread.h"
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
    const unsigned long sendingThread = GetCurrentThreadId();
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
        bench::PumpUntil([&] { return counter.bytes >= total; }, bench::Now() + kTimeoutSeconds);
        run.receiveCpu = bench::ThreadCpu() - cpu;
        run.ok = counter.bytes == total;
        done = true;
        bench::Wake(sendingThread);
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
    bench::PumpUntil([&] { return sender.connected != 0; }, deadline);
    const std::vector<uint8_t> buffer(message, 0x42);
    const double wall = bench::Now();
    const double cpu = bench::ThreadCpu();
    for (uint64_t sent = 0; sent < total && sender.connected == 1 && bench::Now() < deadline;) {
        if (con->SendData(buffer.data(), int(message)) >= 0) {
            sent += message;
            continue;
        }
        sender.sendable = false;
        if (waitForOnSend) {
            bench::PumpUntil([&] { return sender.sendable || sender.connected != 1; }, deadline);
        } else {
            bench::PumpFor(0);
        }
    }
    bench::PumpUntil([&] { return done.load(); }, deadline);  // what is still queued goes out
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

// Interleaved runs of ours and raw: prints the pair and the throughput line, and answers the median
// of ours over raw with the spread of the runs' own ratios; a negative median when bytes went missing.
struct Ratio {
    double median = -1;
    double low = 0;
    double high = 0;
};

Ratio Compare(size_t message, uint64_t total, bool waitForOnSend, int runs) {
    std::vector<bench::Sample> oursSend, oursReceive, rawSend, rawReceive;
    std::vector<double> ratios;
    const double mb = double(total) / 1e6;
    for (int i = 0; i < runs; ++i) {
        const Run a = Ours(message, total, waitForOnSend);
        const Run b = Raw(message, total);
        if (!a.ok || !b.ok) {
            std::fprintf(stderr, "net-tcp: a run did not deliver every byte\n");
            return Ratio();
        }
        oursSend.push_back({a.seconds, a.sendCpu, mb});
        oursReceive.push_back({a.seconds, a.receiveCpu, mb});
        rawSend.push_back({b.seconds, b.sendCpu, mb});
        rawReceive.push_back({b.seconds, b.receiveCpu, mb});
        ratios.push_back(b.seconds / std::max(a.seconds, 1e-9));
    }
    const std::string label = std::string(waitForOnSend ? "waiting" : "re-offering") + " sender, " +
                              std::to_string(message / 1024) + " KiB x " + std::to_string(total / message);
    const bench::Sample os = bench::MedianOf(oursSend), rs = bench::MedianOf(rawSend);
    const bench::Sample orc = bench::MedianOf(oursReceive), rr = bench::MedianOf(rawReceive);
    bench::PrintPair(label + ", send", "MB", oursSend, rawSend);
    bench::PrintPair(label + ", receive", "MB", oursReceive, rawReceive);
    Ratio r;
    r.median = os.Rate() / std::max(rs.Rate(), 1e-9);
    r.low = *std::min_element(ratios.begin(), ratios.end());
    r.high = *std::max_element(ratios.begin(), ratios.end());
    std::printf("%s: throughput %.2f of raw (runs %.2f to %.2f), receive CPU %.2f of raw (goal <= 2)\n",
                label.c_str(), r.median, r.low, r.high, orc.CpuPer() / std::max(rr.CpuPer(), 1e-9));
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::ShortMode(argc, argv);
    const uint64_t total = quick ? (8u << 20) : (256u << 20);
    constexpr size_t kMiB = 1 << 20;
    std::printf("net-tcp: %llu MiB per run, median of 3 interleaved runs\n",
                (unsigned long long)(total >> 20));
    // The sending thread keeps the library open across runs, as the application does: what the
    // library keeps per thread outlives one connection.
    NetworkInit();
    double lowest = 1e9;
    for (bool waitForOnSend : {false, true}) {
        for (size_t message : {size_t(1024), size_t(65536), kMiB}) {
            const Ratio r = Compare(message, total, waitForOnSend, 3);
            if (r.median < 0) {
                return 1;
            }
            if (message != 1024) {
                lowest = std::min(lowest, r.median);
            }
        }
    }
    // A waiting sender of 1 MiB messages, over a long stream and over a short burst whose pending
    // buffers are all touched for the first time.
    const Ratio stream = Compare(kMiB, quick ? 64 * kMiB : 1024 * kMiB, true, 3);
    const Ratio burst = Compare(kMiB, 32 * kMiB, true, quick ? 3 : 5);
    if (stream.median < 0 || burst.median < 0) {
        return 1;
    }
    bench::PrintRatio("1MiB-stream", stream.median, 0.8, false);
    bench::PrintRatio("1MiB-x32", burst.median, 0.5, false);
    bench::PrintRatio("lowest", lowest, 0.8, false);
    NetworkFini();
    return 0;
}
