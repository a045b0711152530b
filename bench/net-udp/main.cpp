// net-udp: video frames through the UDP media connection (the jitter buffer over the
// flow-controlled connection) against raw UDP datagrams of the same pieces, with no loss and with
// 1 % of the pieces lost, offered as fast as accepted and at 4 MB/s. Figures: throughput, frames
// delivered whole out of those accepted, and CPU per megabyte. The ratio is the lowest share of
// accepted frames our connection delivered whole.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench.h"
#include "network/ClientSocketUdp.h"
#include "network/NetworkInterface.h"
#include "platform/winmsg.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr size_t kFrameBytes = 20000;
constexpr int kPiece = 1280;

struct Outcome {
    double seconds = 0;
    double cpu = 0;
    long offered = 0;
    long accepted = 0;
    long whole = 0;
    bool ok = false;
};

// Every hundredth piece datagram is lost when loss is on.
std::atomic<bool> g_loss{false};
std::atomic<long> g_pieces{0};
bool LosePiece() {
    return g_loss && ++g_pieces % 100 == 0;
}

struct Receiver : INetConnectionSink, INetAcceptorSink {
    void OnConnect(int, INetConnection*) override {}
    void OnDisconnect(int, INetConnection*) override {}
    void OnReceive(const uint8_t* data, int len, INetConnection*) override {
        if (data && len > 0) {
            whole += size_t(len) == kFrameBytes ? 1 : 0;
            last = bench::Now();
        }
    }
    void OnSend(INetConnection*) override {}
    int OnAccept(INetConnection* con, INetAcceptor*) override {
        con->SetSink(this);
        accepted.push_back(con);
        return 0;
    }
    std::atomic<long> whole{0};
    std::atomic<double> last{0};
    std::vector<INetConnection*> accepted;
};

struct Sender : INetConnectionSink {
    void OnConnect(int result, INetConnection*) override { connected = result == 0 ? 1 : -1; }
    void OnDisconnect(int, INetConnection*) override { connected = -1; }
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int connected = 0;
};

// Frames for `seconds`, at `rate` bytes a second (0: as fast as they are accepted).
Outcome Ours(double seconds, double rate, double settleSeconds) {
    Outcome out;
    std::atomic<int> port{0};
    std::atomic<bool> stop{false};
    std::atomic<double> receiveCpu{0};
    Receiver receiver;
    std::thread receiving([&] {
        NetworkInit();
        INetAcceptor* acceptor = CreateUdpMediaAcceptor(&receiver);
        for (int p = 42000; p < 43000 && port == 0; ++p) {
            if (acceptor->Open(uint16_t(p), kLoopback) == p) {
                port = p;
            }
        }
        const double cpu = bench::ThreadCpu();
        while (!stop) {
            bench::PumpFor(5);
        }
        receiveCpu = bench::ThreadCpu() - cpu;
        for (INetConnection* con : receiver.accepted) {
            NetworkDestroyConnection(con);
        }
        NetworkDestroyAcceptor(acceptor);
        NetworkFini();
    });
    NetworkInit();
    while (port == 0) {
        std::this_thread::yield();
    }
    Sender sender;
    INetConnection* con = CreateUdpMediaCon(&sender);
    con->Connect(kLoopback, uint16_t(port), 0, 0);
    bench::PumpUntil([&] { return sender.connected != 0; }, bench::Now() + 5);
    const std::vector<uint8_t> body(kFrameBytes, 0x37);
    const uint8_t head[4] = {'H', 'E', 'A', 'D'};
    const double wall = bench::Now();
    const double cpu = bench::ThreadCpu();
    while (sender.connected == 1 && bench::Now() - wall < seconds) {
        if (rate > 0 && (out.offered + 1) * double(kFrameBytes) > (bench::Now() - wall) * rate) {
            bench::PumpFor(1);
            continue;
        }
        // A refused frame is offered again, with the same number, once the connection had a turn:
        // the wait ends at the next message or when its timer is due.
        const int frameNo = int((out.accepted + 1) & 0xffff);
        if (con->SendMediaData(head, 4, body.data() + 4, int(kFrameBytes - 4), 2, 0, frameNo) == 0) {
            ++out.accepted;
            ++out.offered;
            bench::PumpFor(0);
        } else {
            bench::PumpFor(20);
        }
    }
    // What was lost is sent again: wait for it, for a bounded time.
    const double settle = bench::Now();
    while (receiver.whole < out.accepted && bench::Now() - settle < settleSeconds) {
        bench::PumpFor(5);
    }
    out.seconds = bench::Now() - wall;
    out.cpu = bench::ThreadCpu() - cpu;
    stop = true;
    receiving.join();
    out.cpu += receiveCpu;
    out.whole = receiver.whole;
    out.ok = sender.connected == 1;
    NetworkDestroyConnection(con);
    NetworkFini();
    return out;
}

// The same pieces as plain datagrams; a frame is whole when every piece of it arrived.
Outcome Raw(double seconds, double rate) {
    Outcome out;
    int rx = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof addr;
    bind(rx, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(rx, reinterpret_cast<sockaddr*>(&addr), &length);
    const int pieces = int((kFrameBytes + kPiece - 1) / kPiece);
    std::atomic<bool> stop{false};
    std::atomic<double> receiveCpu{0};
    std::map<uint32_t, int> arrived;
    std::thread receiving([&] {
        const double cpu = bench::ThreadCpu();
        std::vector<uint8_t> buffer(65536);
        while (!stop) {
            pollfd fd{rx, POLLIN, 0};
            if (poll(&fd, 1, 5) > 0) {
                const ssize_t n = recv(rx, buffer.data(), buffer.size(), 0);
                if (n >= 4) {
                    ++arrived[uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 | uint32_t(buffer[2]) << 16];
                }
            }
        }
        receiveCpu = bench::ThreadCpu() - cpu;
    });
    int tx = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    connect(tx, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    std::vector<uint8_t> datagram(12 + kPiece, 0x37);
    const double wall = bench::Now();
    const double cpu = bench::ThreadCpu();
    while (bench::Now() - wall < seconds) {
        if (rate > 0 && (out.offered + 1) * double(kFrameBytes) > (bench::Now() - wall) * rate) {
            usleep(500);
            continue;
        }
        ++out.offered;
        ++out.accepted;
        for (int i = 0; i < pieces; ++i) {
            datagram[0] = uint8_t(out.offered);
            datagram[1] = uint8_t(out.offered >> 8);
            datagram[2] = uint8_t(out.offered >> 16);
            if (!LosePiece()) {
                send(tx, datagram.data(), datagram.size(), 0);
            }
        }
    }
    out.seconds = bench::Now() - wall;
    out.cpu = bench::ThreadCpu() - cpu;
    usleep(100000);  // the last datagrams on their way
    stop = true;
    receiving.join();
    out.cpu += receiveCpu;
    for (const auto& [frame, count] : arrived) {
        out.whole += count == pieces ? 1 : 0;
    }
    out.ok = true;
    close(tx);
    close(rx);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::ShortMode(argc, argv);
    const double seconds = quick ? 0.2 : 5;
    // After the last frame, resends are waited for this long at most.
    const double settle = quick ? 0.3 : 2;
    const int runs = quick ? 1 : 3;
    SetUdpSendFilter([](const uint8_t* d, int len) {
        // Past the 11-byte transport head: a piece datagram of the flow-controlled connection.
        const bool piece = len > 11 && d[1] == 7 && d[10] == 1 && (d[11] == 3 || d[11] == 13);
        return piece && LosePiece() ? UdpSendFate::Drop : UdpSendFate::Pass;
    });
    std::printf("net-udp: %zu-byte frames for %.1f s a run, median of %d interleaved runs\n", kFrameBytes,
                seconds, runs);
    double worst = 1;
    for (bool loss : {false, true}) {
        for (double rate : {0.0, 4e6}) {
            g_loss = loss;
            std::vector<bench::Sample> ours, raw;
            std::vector<double> oursWhole, rawWhole;
            for (int i = 0; i < runs; ++i) {
                const Outcome a = Ours(seconds, rate, settle);
                const Outcome b = Raw(seconds, rate);
                if (!a.ok || !b.ok) {
                    std::fprintf(stderr, "net-udp: a run could not connect\n");
                    return 1;
                }
                ours.push_back({a.seconds, a.cpu, double(a.whole) * kFrameBytes / 1e6});
                raw.push_back({b.seconds, b.cpu, double(b.whole) * kFrameBytes / 1e6});
                oursWhole.push_back(a.accepted ? double(a.whole) / double(a.accepted) : 0);
                rawWhole.push_back(b.accepted ? double(b.whole) / double(b.accepted) : 0);
            }
            const std::string label =
                std::string(loss ? "1 % loss" : "no loss") + (rate > 0 ? ", 4 MB/s" : ", saturation");
            const bench::Sample a = bench::MedianOf(ours), b = bench::MedianOf(raw);
            bench::PrintPair(label, "MB", ours, raw);
            std::printf(
                "%s: whole frames %.1f %% of accepted (raw %.1f %%), CPU per MB %.2f of raw (goal <= 2)\n",
                label.c_str(), bench::Median(oursWhole) * 100, bench::Median(rawWhole) * 100,
                a.CpuPer() / std::max(b.CpuPer(), 1e-9));
            worst = std::min(worst, bench::Median(oursWhole));
        }
    }
    SetUdpSendFilter(nullptr);
    bench::PrintRatio(worst, 1.0, false);
    return 0;
}
