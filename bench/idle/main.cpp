// idle: the network thread of a client that holds one logged-in framed TCP connection and does
// nothing, against a thread blocked on an idle socket of its own. Figures: CPU in % of a core and
// wake-ups per second (the thread's voluntary context switches, from /proc). The ratio line gives
// our CPU % of a core, since the baseline's is nil.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench.h"
#include "network/NetworkInterface.h"
#include "platform/winmsg.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

struct Figures {
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
};

// The calling thread's sleeps that were woken so far.
long ThreadSleeps() {
    return bench::StatusValue("/proc/thread-self/status", "voluntary_ctxt_switches");
}

struct Idle : INetConnectionSink {
    void OnConnect(int result, INetConnection*) override { connected = result == 0 ? 1 : -1; }
    void OnDisconnect(int, INetConnection*) override { connected = -1; }
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int connected = 0;
};

// A peer that accepts one connection and keeps it open, reading what comes (keep-alives).
int Listen(uint16_t& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 2) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

void Serve(int listener) {
    int fd = accept(listener, nullptr, nullptr);
    char buffer[256];
    while (fd >= 0 && recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    if (fd >= 0) {
        close(fd);
    }
}

bool Ours(uint16_t port, double seconds, Figures& out) {
    NetworkInit();
    Idle sink;
    INetConnection* con = CreateTcpCon(&sink);
    con->Connect(kLoopback, port, 2, 0);
    const double start = bench::Now();
    while (sink.connected == 0 && bench::Now() - start < 5) {
        zplat::PumpPending();
        pollfd fd{zplat::QueueFd(), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    const bool ok = sink.connected == 1;
    const double cpu = bench::ThreadCpu();
    const long switches = ThreadSleeps();
    const double wall = bench::Now();
    // The thread's loop: it sleeps until its queue has something for it.
    for (double left = seconds; ok && left > 0; left = seconds - (bench::Now() - wall)) {
        zplat::PumpPending();
        pollfd fd{zplat::QueueFd(), POLLIN, 0};
        poll(&fd, 1, int(left * 1000) + 1);
    }
    const double elapsed = bench::Now() - wall;
    out = {(bench::ThreadCpu() - cpu) / elapsed * 100, double(ThreadSleeps() - switches) / elapsed};
    NetworkDestroyConnection(con);
    NetworkFini();
    return ok;
}

bool Raw(uint16_t port, double seconds, Figures& out) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(kLoopback);
    addr.sin_port = htons(port);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        return false;
    }
    const double cpu = bench::ThreadCpu();
    const long switches = ThreadSleeps();
    const double wall = bench::Now();
    for (double left = seconds; left > 0; left = seconds - (bench::Now() - wall)) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, int(left * 1000) + 1);
    }
    const double elapsed = bench::Now() - wall;
    out = {(bench::ThreadCpu() - cpu) / elapsed * 100, double(ThreadSleeps() - switches) / elapsed};
    close(fd);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::ShortMode(argc, argv);
    const double seconds = quick ? 0.25 : 30;
    uint16_t port = 0;
    const int listener = Listen(port);
    if (listener < 0) {
        return 1;
    }
    std::printf("idle: %.2f s, one connection each, median of 3 interleaved runs\n", seconds);
    std::vector<double> ourCpu, ourWakeups, rawCpu, rawWakeups;
    for (int run = 0; run < 3; ++run) {
        Figures ours, raw;
        std::thread peer(Serve, listener);
        const bool ok = Ours(port, seconds, ours);
        peer.join();
        std::thread rawPeer(Serve, listener);
        const bool rawOk = Raw(port, seconds, raw);
        rawPeer.join();
        if (!ok || !rawOk) {
            std::fprintf(stderr, "idle: a connection could not be made\n");
            return 1;
        }
        ourCpu.push_back(ours.cpuPercent);
        ourWakeups.push_back(ours.wakeupsPerSecond);
        rawCpu.push_back(raw.cpuPercent);
        rawWakeups.push_back(raw.wakeupsPerSecond);
    }
    close(listener);
    std::printf("ours: %.3f %% of a core, %.1f wake-ups/s; baseline: %.3f %% of a core, %.1f wake-ups/s\n",
                bench::Median(ourCpu), bench::Median(ourWakeups), bench::Median(rawCpu),
                bench::Median(rawWakeups));
    bench::PrintRatio(bench::Median(ourCpu), 0.5, true);
    return 0;
}
