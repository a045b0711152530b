// The server-type probe against the simulated media server on loopback: which family answers, over
// which path, and how a refused login is reported.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tests/PumpUntil.h"
#include "network/NetworkInterface.h"
#include "network/tests/NetTestUtil.h"
#include "platform/clock.h"
#include "platform/winmsg.h"
#include "serverconn/ServerType.h"
#include "tools/simserver/SimServer.h"

namespace {

using namespace ServerConn;

// Starts the server-type probe against servers with different families, transports and accounts,
// against a closed port and against a peer that stays silent. In each test one sink receives the
// result and the link, and the test pumps messages until the result is no longer negative. The
// probe is destroyed before the network layer is closed. The silent-peer test pumps by hand,
// because it also has to move the virtual clock.
class ResultSink : public IServerTypeSink {
public:
    void OnServerType(const wchar_t*, uint16_t, const wchar_t*, const wchar_t*, int32_t r,
                      int32_t l) override {
        result = r;
        link = l;
    }
    int32_t result = -1;
    int32_t link = -1;
};

TEST(ProbeAgainstSimulatedServer, FindsTheFamilyAndThePath) {
    // Expected links are 1 for TCP and 2 for UDP. The first row offers both and expects 1, so TCP
    // has to win when it is there; a refused login still reports the link it was refused over.
    struct Case {
        const char* name;
        bool directory;
        bool offerTcp;
        bool offerUdp;
        const wchar_t* user;
        const wchar_t* password;
        int32_t result;
        int32_t link;
    } cases[] = {
        {"media server over TCP", false, true, true, L"admin", L"admin", kProbeMediaServer, 1},
        {"media server over UDP only", false, false, true, L"admin", L"admin", kProbeMediaServer, 2},
        {"wrong password", false, true, false, L"admin", L"nope", kProbeWrongPassword, 1},
        {"account that always fails", false, true, false, L"locked", L"admin", kProbeWrongPassword, 1},
        {"unknown user", false, true, false, L"nobody", L"admin", kProbeWrongUser, 1},
        {"directory server", true, true, true, L"admin", L"admin", kProbeDirectoryServer, 1},
        {"directory server, wrong password", true, true, false, L"admin", L"nope", kProbeWrongPassword, 1},
    };
    for (const Case& c : cases) {
        SimServer::SimOptions options;
        options.cameras = 1;
        options.directory = c.directory;
        options.offerTcp = c.offerTcp;
        options.offerUdp = c.offerUdp;
        // Each case gets its own server, and it must be started before the probe because the port
        // is read from it.
        SimServer::CSimServer sim(options);
        std::string error;
        ASSERT_TRUE(sim.Start(error)) << error;
        NetworkInit();
        ResultSink sink;
        IServerType* probe = CreateServerType(&sink);
        probe->GetServerType(L"127.0.0.1", sim.Port(), c.user, c.password, false, 0);
        // Not a fatal check: a time-out must still reach the clean-up below, or the next case
        // would start with the network layer open.
        EXPECT_TRUE(PumpUntil([&] { return sink.result >= 0; })) << c.name;
        EXPECT_EQ(sink.result, c.result) << c.name;
        EXPECT_EQ(sink.link, c.link) << c.name;
        EXPECT_TRUE(DestroyServerType(probe));
        NetworkFini();
    }
}

// Both transports are refused at once: the probe fails within moments, not after the UDP
// handshake's last resend.
TEST(ProbeAgainstSimulatedServer, AClosedPortFailsAtOnce) {
    NetworkInit();
    ResultSink sink;
    IServerType* probe = CreateServerType(&sink);
    const auto start = std::chrono::steady_clock::now();
    probe->GetServerType(L"127.0.0.1", nettest::FreePort(), L"admin", L"admin", false, 0);
    EXPECT_TRUE(PumpUntil([&] { return sink.result >= 0; }, 3000));
    // Measured in real time, so the failure has to come from the refusals themselves.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(sink.result, kProbeNoConnection);
    // No transport connected, so no link is reported.
    EXPECT_EQ(sink.link, 0);
    EXPECT_TRUE(DestroyServerType(probe));
    NetworkFini();
}

// A peer that takes the connection and never answers the logins fails at the probe's 60 s login
// time-out, on the virtual clock.
TEST(ProbeAgainstSimulatedServer, ASilentPeerFailsAtTheLoginTimeOut) {
    // Declared outside the inner block, so the peer outlives the probe and keeps its connection
    // open throughout.
    nettest::RawPeer silent;
    const uint16_t port = silent.Listen();
    {
        // In place before the network layer starts and until after it has closed, so the probe's
        // timers run on virtual time from beginning to end.
        zplat::VirtualClock clock(1000);
        NetworkInit();
        ResultSink sink;
        IServerType* probe = CreateServerType(&sink);
        probe->GetServerType(L"127.0.0.1", port, L"admin", L"admin", false, 0);
        uint32_t waited = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Two limits end the loop if no result comes: 120 s of virtual time and 20 s of real time.
        while (sink.result < 0 && waited < 120000 && std::chrono::steady_clock::now() < deadline) {
            zplat::PumpPending();
            pollfd p{zplat::QueueFd(), POLLIN, 0};
            // Waits at most 1 ms of real time for a message, then 100 ms of virtual time pass, so
            // the 60 s time-out takes about 600 rounds.
            poll(&p, 1, 1);
            clock.Advance(100);
            waited += 100;
        }
        EXPECT_EQ(sink.result, kProbeLoginFailed);
        // The TCP connection itself was made, so the link is 1 although the login failed.
        EXPECT_EQ(sink.link, 1);
        EXPECT_GE(waited, 60000u);
        // Allows ten steps of 100 ms beyond the time-out.
        EXPECT_LE(waited, 61000u);
        EXPECT_TRUE(DestroyServerType(probe));
        NetworkFini();
    }
}

}  // namespace
