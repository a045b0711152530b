// Where the browser control's copy of the library behaves otherwise than the program's: frame
// classes reassembled, the play mode told to the peer, lost pieces asked for, and the jitter
// buffer's bounds. Built into both test programs; each checks the column of its own build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/ClientSocketUdp.h"
#include "network/FlowControl.h"
#include "network/NetMediaCon.h"
#include "network/NetworkInterface.h"
#include "network/tests/NetTestSinks.h"
#include "network/tests/NetTestUtil.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

using nettest::Bytes;
using nettest::ConSink;
using nettest::kLoopback;

namespace {

#if defined(ZELK_NETWORK_IN_CONTROL)
constexpr bool kControl = true;
#else
constexpr bool kControl = false;
#endif

// Takes what goes down and refuses the delay query, so the jitter buffer paces from its first tick.
struct QuietCon : INetConnectionBase {
    int Connect(uint32_t, uint16_t, int, intptr_t) override { return 0; }
    void Disconnect(int) override {}
    void SetSink(INetConnectionSink*) override {}
    int SendData(const uint8_t*, int) override { return 0; }
    int SendMediaData(const uint8_t*, int, const uint8_t*, int, int, int, int) override { return 0; }
    int SendTo(const uint8_t*, int, uint32_t, uint16_t) override { return -1; }
    int SetOption(int, void*) override { return 0; }
    int GetOption(int, void*) override { return -1; }
    int GetType() override { return NET_CON_TCP_MEDIA; }
    void ResetSink() override {}
};

class BuildVariantTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NetworkInit(), 0); }
    // The filter goes too, should a case have stopped half-way.
    void TearDown() override {
        NetworkFini();
        SetUdpSendFilter(nullptr);
        nettest::ExpectNothingLive();
    }
    zplat::VirtualClock clock{5000};
};

TEST_F(BuildVariantTest, FrameClassesReassembled) {
    const struct {
        int cls;
        bool program;
        bool control;
    } cases[] = {{0, true, true}, {14, true, true}, {15, false, true}, {59, false, true}, {60, false, false}};
    QuietCon con;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        FCReceiver receiver;
        const std::vector<uint8_t> piece = {
            fc::kPiece, uint8_t(c.cls), 0, 0, 0, 7, 0, 3, 1, 0, 0, 9, 'a', 'b', 'c'};
        const int n = receiver.ReceivePiece(piece.data(), int(piece.size()), &con);
        const bool handedUp = n == fc::kPrefixLen + 3 && FCReceiver::ReassemblyBuffer()[3] == c.cls;
        EXPECT_EQ(handedUp, kControl ? c.control : c.program);
    }
}

// The receiving side is put in a play mode; a frame of three pieces then loses its middle piece once.
TEST_F(BuildVariantTest, ModeToldToThePeerAndLostPiecesAskedFor) {
    const struct {
        int mode;
        int programByte, controlByte;
        bool programAsks, controlAsks;
    } cases[] = {{0, 1, 1, false, true}, {1, 2, 1, true, true}, {2, 2, 2, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ConSink client, server;
        nettest::AptSink apt(server);
        INetAcceptor* acceptor = CreateUdpMediaAcceptor(&apt);
        const uint16_t port = nettest::FreePort();
        ASSERT_EQ(acceptor->Open(port, kLoopback), port);
        INetConnection* con = CreateUdpMediaCon(&client);
        ASSERT_EQ(con->Connect(kLoopback, port, 0, 0), 0);
        auto run = [&](const std::function<bool()>& done, uint32_t stepMs) {
            return nettest::PumpUntil(done, 10000, [&] { clock.Advance(stepMs); });
        };
        ASSERT_TRUE(run([&] { return !client.connects.empty() && !apt.accepted.empty(); }, 1));

        std::vector<int> modeBytes;
        bool asked = false;
        bool lost = false;
        SetUdpSendFilter([&](const uint8_t* d, int len) {
            if (len <= 12 || d[1] != 7 || d[10] != 1) {
                return UdpSendFate::Pass;
            }
            const uint8_t* m = d + 11;  // past the transport head and the message type
            if (m[0] == fc::kMode) {
                modeBytes.push_back(m[1]);
            } else if (m[0] == fc::kNack) {
                asked = true;
            } else if (m[0] == fc::kPiece && m[9] == 1 && zplat::LoadBE16(m + 2) == 0 && !lost) {
                lost = true;
                return UdpSendFate::Drop;
            }
            return UdpSendFate::Pass;
        });
        int mode = c.mode;
        ASSERT_EQ(apt.accepted[0]->SetOption(NET_OPT_FC_PLAYMODE, &mode), 0);
        const int expected = kControl ? c.controlByte : c.programByte;
        EXPECT_EQ(modeBytes, (std::vector<int>{expected, expected}));

        const std::string body(3000, 'b');
        ASSERT_EQ(con->SendMediaData(Bytes("h"), 1, Bytes(body), int(body.size()), 2, 0, 1), 0);
        // A NACK goes out as the last piece arrives; a second of virtual time is ample to see none.
        int rounds = 0;
        run([&] { return asked || ++rounds > 100; }, 10);
        EXPECT_TRUE(lost);
        EXPECT_EQ(asked, kControl ? c.controlAsks : c.programAsks);

        SetUdpSendFilter(nullptr);
        NetworkDestroyConnection(con);
        for (INetConnection* a : apt.accepted) {
            NetworkDestroyConnection(a);
        }
        NetworkDestroyAcceptor(acceptor);
    }
}

// Video fed in a burst, all at one instant: how much of it the jitter buffer lets go at once.
TEST_F(BuildVariantTest, JitterBufferBounds) {
    std::vector<uint32_t> tenMsApart;
    for (uint32_t i = 0; i < 150; ++i) {
        tenMsApart.push_back(i * 10);
    }
    const struct {
        const char* name;
        std::vector<uint32_t> stampsMs;
        size_t program, control;
    } cases[] = {
        {"150 items", tenMsApart, 1, 51},
        {"a jump of 1.6 s", {0, 1600, 1640, 1680}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConSink sink;
        CNetJitterBufferCon jitter(&sink, new QuietCon);
        clock.Advance(CNetJitterBufferCon::kTickMs);
        nettest::Pump();
        for (uint32_t stamp : c.stampsMs) {
            std::string m(7, '\0');
            m[0] = 2;
            zplat::StoreBE32(reinterpret_cast<uint8_t*>(m.data()) + 1, 60 + stamp / 1000);
            zplat::StoreBE16(reinterpret_cast<uint8_t*>(m.data()) + 5, uint16_t(stamp % 1000));
            m += "v";
            jitter.OnReceive(Bytes(m), int(m.size()), nullptr);
        }
        EXPECT_EQ(sink.data_.size(), kControl ? c.control : c.program);
    }
}

}  // namespace
