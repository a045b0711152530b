// UDP transport connections and the reliable UDP connection on loopback: the handshake's resend
// schedule, keep-alives, silent peers, and reliable delivery under scripted loss and duplication.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "network/ByteStream.h"
#include "network/ClientSocketUdp.h"
#include "network/DataBlk.h"
#include "network/NetUdpCon.h"
#include "network/NetworkInterface.h"
#include "network/TransConPdu.h"
#include "network/TransConUdp.h"
#include "network/tests/NetTestSinks.h"
#include "network/tests/NetTestUtil.h"
#include "platform/clock.h"

using nettest::Bytes;
using nettest::ConSink;
using nettest::kLoopback;

namespace {

// A bound UDP socket outside the library that only listens.
struct SilentPeer {
    // Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
    // socket is non-blocking so that the drain loops end with -1 once the queue is empty instead
    // of hanging the test.
    SilentPeer() {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        socklen_t len = sizeof(a);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentPeer() { ::close(fd); }
    void SendTo(uint16_t to, const CDataBlk& d) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        a.sin_port = htons(to);
        ::sendto(fd, d.GetData(), d.GetLength(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // Adds up payload bytes of whatever type. It empties the same queue as Drain, so a datagram
    // counted by one is gone for the other.
    size_t DrainBytes() {
        size_t n = 0;
        uint8_t buf[2048];
        for (ssize_t r; (r = ::recv(fd, buf, sizeof(buf), 0)) > 0;) {
            n += size_t(r);
        }
        return n;
    }
    // Empties the queue and counts the datagrams that have at least the ten-byte head and carry
    // the type in their second byte; others are read and discarded uncounted.
    int Drain(uint8_t type) {
        int n = 0;
        uint8_t buf[2048];
        for (ssize_t r; (r = ::recv(fd, buf, sizeof(buf), 0)) > 0;) {
            n += r >= 10 && buf[1] == type;
        }
        return n;
    }
    int fd;
    uint16_t port;
};

// A transport frame as a peer writes it, with the six-byte address body when one is given.
// The caller releases the block.
CDataBlk* UdpFrame(uint8_t type, const CInetAddr* body = nullptr) {
    const uint32_t size = CTransConPduUdpBase::kHeadSize + (body ? 6 : 0);
    CDataBlk* d = new CDataBlk(size, 0);
    T120_Byte_Stream os(d->GetData(), 0, size);
    CTransConPduUdpBase(type, 1, 0, 0).Encode(os);
    if (body) {
        os << body->GetIP() << body->GetPort();
    }
    // The stream wrote straight into the block's memory, so the length is accounted for here;
    // SendTo uses GetLength as the datagram's size.
    d->Append(size);
    return d;
}

// Gives each test a freshly initialised library and a virtual clock that moves only when Run
// advances it. Timer schedules spanning minutes therefore pass in a few real seconds, and elapsed
// times can be compared as numbers.
class NetUdpConTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NetworkInit(), 0); }
    void TearDown() override {
        // Removed first because the tests' filters capture locals of the test body by reference,
        // and those are gone by now. Shutting the library down could still send.
        SetUdpSendFilter(nullptr);
        NetworkFini();
        nettest::ExpectNothingLive();
    }
    // Advances the virtual clock by stepMs before each round, then dispatches and checks done. The
    // timeout is real time, independent of the steps: 60,000 virtual ms at 1,000 a step take 60
    // rounds. A larger step runs faster but makes observed times coarser.
    bool Run(const std::function<bool()>& done, uint32_t stepMs = 12, int timeoutMs = 10000) {
        return nettest::PumpUntil(done, timeoutMs, [this, stepMs] {
            clock.Advance(stepMs);
            now += stepMs;
        });
    }
    // A reliable UDP connection to an acceptor of this thread.
    INetConnection* ConnectPair(ConSink& client, nettest::AptSink& apt, INetAcceptor*& acceptor) {
        // Waits for both ends, since the client's connect and the server's accept are separate
        // events. The caller owns the returned connection, apt.accepted[0] and the acceptor, and
        // destroys all three before the fixture shuts the library down.
        acceptor = CreateUdpAcceptor(&apt);
        const uint16_t port = nettest::FreePort();
        EXPECT_EQ(acceptor->Open(port, kLoopback), port);
        INetConnection* con = CreateUdpCon(&client);
        EXPECT_EQ(con->Connect(kLoopback, port, 0, 0), 0);
        EXPECT_TRUE(Run([&] { return !client.connects.empty() && !apt.accepted.empty(); }));
        EXPECT_EQ(client.connects, std::vector<int>{0});
        return con;
    }

    zplat::VirtualClock clock{5000};
    // Virtual milliseconds advanced by Run since the test began. It starts at 0 although the clock
    // starts at 5000, so it reads directly as elapsed time.
    uint64_t now = 0;
};

// The gaps between sends are 500, 500, 1000, 1500, 2000, 2500, 3000 and 3500 ms. After the ninth
// send at 14,500 the connection waits another 4,000 and reports failure at 18,500.
TEST_F(NetUdpConTest, UnansweredHandshakeFollowsItsResendSchedule) {
    SilentPeer peer;
    ConSink client;
    INetConnection* con = CreateUdpCon(&client);
    ASSERT_EQ(con->Connect(kLoopback, peer.port, 0, 0), 0);
    std::vector<uint64_t> sentAt;
    // Uses PumpUntil rather than Run so that virtual time stands still: the first request belongs
    // to time 0, and no resend can fall due while it is awaited.
    nettest::PumpUntil([&] { return peer.Drain(3) == 1; }, 2000);
    sentAt.push_back(0);
    ASSERT_TRUE(Run(
        [&] {
            // Drained once per 100 ms step, so each resend is stamped with the step in which it
            // went out. The scheduled times are multiples of 100 and therefore match exactly.
            for (int n = peer.Drain(3); n > 0; --n) {
                sentAt.push_back(now);
            }
            return !client.connects.empty();
        },
        100));
    EXPECT_EQ(sentAt, (std::vector<uint64_t>{0, 500, 1000, 2000, 3500, 5500, 8000, 11000, 14500}));
    EXPECT_EQ(client.connects, std::vector<int>{1});
    EXPECT_EQ(now, 18500u);
    NetworkDestroyConnection(con);
}

// Nothing listens at the port: the host's refusal ends the handshake at once, not its last resend.
TEST_F(NetUdpConTest, AClosedPortEndsTheHandshakeAtOnce) {
    ConSink client;
    INetConnection* con = CreateUdpCon(&client);
    ASSERT_EQ(con->Connect(kLoopback, nettest::FreePort(), 0, 0), 0);
    // The virtual clock does not move here, so the resend schedule cannot run out; the failure has
    // to come from the refusal. FreePort closed its sockets before returning, which leaves the
    // port unbound.
    EXPECT_TRUE(nettest::PumpUntil([&] { return !client.connects.empty(); }, 3000));
    EXPECT_EQ(client.connects, std::vector<int>{1});
    // Later refusals and the resend schedule report nothing more.
    Run([] { return false; }, 1000, 200);
    // The condition above never holds, so Run spent its full 200 ms of real time. With waits of
    // about 10 ms a round and 1,000 virtual ms a step, that is around 20 virtual seconds, beyond
    // the 18.5 s the whole schedule takes.
    EXPECT_EQ(client.connects, std::vector<int>{1});
    NetworkDestroyConnection(con);
}

TEST_F(NetUdpConTest, KeepAlivesEveryTenSecondsAndSilentPeerDropped) {
    ConSink client, server;
    nettest::AptSink apt(server);
    INetAcceptor* acceptor = nullptr;
    INetConnection* con = ConnectPair(client, apt, acceptor);
    std::vector<uint64_t> keepAlives;
    SetUdpSendFilter([&](const uint8_t* d, int len) {
        // Both ends live in this process and send through the same filter, so the list mixes the
        // keep-alives of client and server. They are noted before being dropped.
        if (len >= 10 && d[1] == 6) {
            keepAlives.push_back(now);
        }
        return UdpSendFate::Drop;  // the link goes dead both ways
    });
    const uint64_t start = now;
    ASSERT_TRUE(Run([&] { return !client.disconnects.empty() && !server.disconnects.empty(); }, 1000));
    EXPECT_EQ(client.disconnects, std::vector<int>{7});
    EXPECT_EQ(server.disconnects, std::vector<int>{7});
    // Measured until the later of the two disconnects, in steps of 1,000 ms.
    EXPECT_GE(now - start, 90000u);
    EXPECT_LE(now - start, 180000u);
    // Each side sends one keep-alive every 10 s while it hears nothing.
    const auto inFirstMinute =
        std::count_if(keepAlives.begin(), keepAlives.end(), [&](uint64_t t) { return t - start <= 60000; });
    // Two sides times 60 s / 10 s gives 12. One more or less is allowed for a keep-alive that
    // falls near either edge of the minute.
    EXPECT_NEAR(double(inFirstMinute), 12, 1);
    NetworkDestroyConnection(con);
    NetworkDestroyConnection(apt.accepted[0]);
    NetworkDestroyAcceptor(acceptor);
}

// Sends two batches through a filter that loses, repeats and delays datagrams in a fixed pattern,
// then compares everything received with everything sent. The first batch also gets the two ends
// acquainted, so the second can travel packed.
TEST_F(NetUdpConTest, ReliableMessagesArriveOnceInOrderUnderLossAndDuplicates) {
    ConSink client, server;
    nettest::AptSink apt(server);
    INetAcceptor* acceptor = nullptr;
    INetConnection* con = ConnectPair(client, apt, acceptor);
    EXPECT_EQ(con->GetType(), NET_CON_UDP);

    std::vector<std::string> sent;
    for (int i = 0; i < 150; ++i) {
        sent.push_back('m' + std::to_string(i));
        ASSERT_EQ(con->SendReliable(Bytes(sent.back()), int(sent.back().size())), 0) << i;
    }

    int seen = 0;
    size_t largestPacked = 0;
    SetUdpSendFilter([&](const uint8_t* d, int len) {
        // A packed block is recognised by frame type 7 and its marker right after the ten-byte
        // head. It is measured before its fate is chosen, so dropped blocks count towards the
        // largest size too.
        if (len > 10 && d[1] == 7 && d[10] == 0x84) {
            largestPacked = std::max(largestPacked, size_t(len - 10));
        }
        ++seen;
        // The count covers datagrams from both ends, so answers suffer as well as messages. The
        // tests run in order: number 35 is dropped although 7 divides it, 7 and 77 are duplicated,
        // 11 is held, and 55 is dropped.
        if (seen % 5 == 0) {
            return UdpSendFate::Drop;
        }
        return seen % 7 == 0    ? UdpSendFate::Duplicate
               : seen % 11 == 0 ? UdpSendFate::Hold
                                : UdpSendFate::Pass;
    });
    // Steps of 250 virtual ms let resend timers fire soon after a loss. The wait accepts more
    // messages than expected, so a duplicate delivery shows up in the later comparison rather than
    // as a timeout.
    ASSERT_TRUE(Run([&] { return server.reliable.size() >= sent.size(); }, 250, 20000));
    // The peer now knows packed blocks: small messages share datagrams of at most 1,400 bytes.
    for (int i = 0; i < 600; ++i) {
        // Length and letter repeat together only after 97 * 26 = 2,522 messages, so all 600 differ
        // and any swap or repeat breaks the comparison.
        sent.push_back(std::string(size_t(1 + i % 97), char('a' + i % 26)));
        ASSERT_EQ(con->SendReliable(Bytes(sent.back()), int(sent.back().size())), 0) << i;
    }
    ASSERT_TRUE(Run([&] { return server.reliable.size() >= sent.size(); }, 250, 20000));
    EXPECT_EQ(server.reliable, sent);
    // A single message of this batch is at most 97 bytes long, so a block above 1,000 bytes proves
    // that many were packed together.
    EXPECT_GT(largestPacked, 1000u);
    EXPECT_LE(largestPacked, 1400u);

    EXPECT_EQ(con->SendData(Bytes("plain"), 5), 0);
    SetUdpSendFilter(nullptr);
    ASSERT_TRUE(Run([&] { return !server.data_.empty(); }));
    EXPECT_EQ(server.data_[0], "plain");
    NetworkDestroyConnection(con);
    ASSERT_TRUE(Run([&] { return !server.disconnects.empty(); }));
    // An end that is destroyed reaches its peer as reason 3, in contrast to the 7 reported for a
    // silent peer. The filter is already off, so the notice is not lost to it.
    EXPECT_EQ(server.disconnects, std::vector<int>{3});
    NetworkDestroyConnection(apt.accepted[0]);
    NetworkDestroyAcceptor(acceptor);
}

TEST_F(NetUdpConTest, ReliableQueueHoldsAtMost499Messages) {
    ConSink client, server;
    nettest::AptSink apt(server);
    INetAcceptor* acceptor = nullptr;
    INetConnection* con = ConnectPair(client, apt, acceptor);
    // Nothing is acknowledged before we pump again.
    for (int i = 0; i < 499; ++i) {
        ASSERT_EQ(con->SendReliable(Bytes("m"), 1), 0) << i;
    }
    EXPECT_EQ(con->SendReliable(Bytes("over"), 4), -1);
    // One byte more than 1,048,576. It goes out from the accepted end, which has sent no reliable
    // message yet, so the refusal comes from the length and not from a full queue.
    const std::string big(1048577, 'b');
    EXPECT_EQ(apt.accepted[0]->SendReliable(Bytes(big), int(big.size())), -1);
    NetworkDestroyConnection(con);
    NetworkDestroyConnection(apt.accepted[0]);
    NetworkDestroyAcceptor(acceptor);
}

// An IPv4 UDP datagram carries at most 65,507 bytes. The longest accepted message, 65,492, leaves
// 15 of them for heads; in packed form 65,490 leaves 17. Each round tries the last length that
// fits and the first that does not.
TEST_F(NetUdpConTest, AReliableMessageLongerThanADatagramIsRefusedAndHoldsNothingBack) {
    ConSink client, server;
    nettest::AptSink apt(server);
    INetAcceptor* acceptor = nullptr;
    INetConnection* con = ConnectPair(client, apt, acceptor);
    // Lengths with the result each gets; once the peer has acknowledged, messages go packed, whose
    // head is two bytes longer.
    const std::vector<std::pair<int, int>> rounds[] = {{{65492, 0}, {65493, -1}, {1048576, -1}},
                                                       {{65490, 0}, {65491, -1}}};
    std::vector<size_t> expected;
    for (const auto& round : rounds) {
        for (const auto& [len, result] : round) {
            const std::string m(size_t(len), 'r');
            EXPECT_EQ(con->SendReliable(Bytes(m), len), result) << len;
            if (result == 0) {
                expected.push_back(m.size());
            }
        }
        // Follows the refused lengths on purpose: if a refused message stayed queued or used up a
        // place in the order, this one would never be delivered and the wait would fail.
        ASSERT_EQ(con->SendReliable(Bytes("after"), 5), 0);
        expected.push_back(5);
        ASSERT_TRUE(Run([&] { return server.reliable.size() >= expected.size(); }, 250, 10000));
    }
    std::vector<size_t> arrived;
    for (const std::string& m : server.reliable) {
        arrived.push_back(m.size());
    }
    EXPECT_EQ(arrived, expected);
    NetworkDestroyConnection(con);
    NetworkDestroyConnection(apt.accepted[0]);
    NetworkDestroyAcceptor(acceptor);
}

// A forged source address must not turn the acceptor into an amplifier: until the handshake
// completes, everything sent back to a source adds up to no more than what came from it.
TEST_F(NetUdpConTest, AnOpenHandshakeAnswersWithNoMoreBytesThanItWasSent) {
    struct Case {
        const char* name;
        uint8_t type;
        bool body;  // the address it names; answered only with it
    };
    const Case cases[] = {
        {"a request", CTransConPduBase::ConReq, true},
        {"a request without its address", CTransConPduBase::ConReq, false},
        {"a probe", CTransConPduBase::ConReverse, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConSink server;
        nettest::AptSink apt(server);
        INetAcceptor* acceptor = CreateUdpAcceptor(&apt);
        const uint16_t port = nettest::FreePort();
        ASSERT_EQ(acceptor->Open(port, kLoopback), port);
        SilentPeer peer;
        // The request names the acceptor's own address, the one it was sent to.
        const CInetAddr serverAddr("127.0.0.1", port);
        CDataBlk* request = UdpFrame(c.type, c.body ? &serverAddr : nullptr);
        // Read before Release, after which the block may no longer be touched.
        const size_t sent = request->GetLength();
        peer.SendTo(port, *request);
        request->Release();
        // Past the last resend of an answer and the end of the half-open peer.
        size_t back = 0;
        const uint64_t until = now + 60000;
        ASSERT_TRUE(Run(
            [&] {
                // Summed over all 60 rounds, so resends of an answer count against the limit
                // together with the first one.
                back += peer.DrainBytes();
                return now >= until;
            },
            1000));
        EXPECT_LE(back, sent);
        // Silence would also satisfy the limit above, so this checks that requests naming an
        // address are answered at all, and that the one without gets nothing.
        EXPECT_EQ(back > 0, c.body);
        EXPECT_TRUE(apt.accepted.empty());
        NetworkDestroyAcceptor(acceptor);
    }
}

TEST_F(NetUdpConTest, HalfOpenPeersBeyondTheBoundAreForgottenOldestFirst) {
    // Datagrams are handed to the acceptor as if from many sources; it has no socket, so nothing
    // goes out.
    const CInetAddr local("127.0.0.1", 7000);
    CDataBlk* request = UdpFrame(CTransConPduBase::ConReq, &local);
    CDataBlk* ack = UdpFrame(CTransConPduBase::ConAck, &local);
    // Runs once exactly at the bound, where the oldest peer survives, and once with a single peer
    // more, which pushes it out.
    for (const auto& [peers, firstAccepted] : {std::pair{CTransConUdpAcceptor::kMaxHalfOpen, true},
                                               std::pair{CTransConUdpAcceptor::kMaxHalfOpen + 1, false}}) {
        SCOPED_TRACE(peers);
        ConSink server;
        nettest::AptSink apt(server);
        INetAcceptor* acceptor = CreateUdpAcceptor(&apt);
        CTransConUdpAcceptor* transCons = static_cast<CNetUdpAcceptor*>(acceptor)->GetTransConAcceptor();
        for (size_t i = 0; i < peers; ++i) {
            // Each source differs by port alone. The ports have to stay within 16 bits, so this
            // numbering works for a bound of up to 55,535; beyond that they would wrap and repeat.
            transCons->OnReceive(*request, CInetAddr("127.0.0.1", uint16_t(10000 + i)));
        }
        // The first and the last peer complete their handshakes.
        for (const size_t i : {size_t(0), peers - 1}) {
            transCons->OnReceive(*ack, CInetAddr("127.0.0.1", uint16_t(10000 + i)));
        }
        std::vector<uint16_t> accepted;
        for (INetConnection* con : apt.accepted) {
            CInetAddr* remote = nullptr;
            // The option hands back a pointer to the address, so the port is read before the
            // connection is destroyed.
            con->GetOption(0x32005, &remote);
            accepted.push_back(remote->GetPort());
            NetworkDestroyConnection(con);
        }
        std::vector<uint16_t> expected = {uint16_t(10000 + peers - 1)};
        if (firstAccepted) {
            // The first peer's acknowledgement is delivered before the last one's, so port 10000
            // leads the list.
            expected.insert(expected.begin(), 10000);
        }
        EXPECT_EQ(accepted, expected);
        NetworkDestroyAcceptor(acceptor);
        Run([] { return false; }, 1, 50);  // the dropped peers' deferred deletions
    }
    request->Release();
    ack->Release();
}

TEST_F(NetUdpConTest, RawUdpConnectionSendsAndReceivesDatagrams) {
    ConSink a, b;
    const uint16_t portA = nettest::FreePort();
    INetConnection* conA = CreateRawUdpCon(&a, kLoopback, portA);
    INetConnection* conB = CreateRawUdpCon(&b, kLoopback, 0);
    int value = 0;
    EXPECT_EQ(conA->GetOption(NET_OPT_RAW_UDP, &value), 0);
    EXPECT_EQ(value, 1);
    // Bound to a port of the kernel's choice but without a destination, so sending fails until
    // Connect supplies one.
    EXPECT_EQ(conB->SendData(Bytes("x"), 1), -1);  // no remote yet
    ASSERT_EQ(conB->Connect(kLoopback, portA, 0, 0), 0);
    ASSERT_EQ(conB->SendData(Bytes("hi"), 2), 0);
    ASSERT_TRUE(Run([&] { return !a.data_.empty(); }));
    EXPECT_EQ(a.data_[0], "hi");
    // Connect on a raw connection returns 0 without a handshake, and the sink hears no OnConnect.
    EXPECT_TRUE(b.connects.empty());
    NetworkDestroyConnection(conA);
    NetworkDestroyConnection(conB);
}

TEST_F(NetUdpConTest, QueuedDatagramsComeUpInOrderUntilTheSinkLetsTheSocketGo) {
    struct Case {
        const char* name;
        int sent;
        int emptyAt;   // this datagram (from 1) is empty
        // Compared with the number of datagrams handed up so far, which starts at 1, so 0 means
        // never. The same holds for closeAt.
        int deleteAt;  // the sink deletes the socket on this datagram
        int closeAt;   // the sink closes the socket on this datagram
        bool nested;   // the sink runs a message loop on the first datagram
        int handedUp;
    };
    const Case cases[] = {
        {"more than one turn reads", 3 * CClientSocketUDP::kReadsPerTurn + 1, 0, 0, 0, false,
         3 * CClientSocketUDP::kReadsPerTurn + 1},
        {"an empty datagram is dropped", 5, 2, 0, 0, false, 4},
        {"deleted by its sink", 8, 0, 3, 0, false, 3},
        {"closed by its sink", 8, 0, 0, 3, false, 3},
        {"deleted in a message loop its sink runs", 8, 0, 3, 0, true, 3},
    };
    struct Sink : IClientSocketUDPSink {
        void OnReceive(CDataBlk& blk, const CInetAddr&) override {
            got.emplace_back(reinterpret_cast<const char*>(blk.GetData()), blk.GetLength());
            const int n = int(got.size());
            if (n == c->deleteAt) {
                // Deletes the socket from inside its own callback. Clearing the pointer turns the
                // test's final delete into a no-op; a closed socket, by contrast, still exists and
                // is freed there.
                delete socket;
                socket = nullptr;
            } else if (n == c->closeAt) {
                socket->Close();
            } else if (n == 1 && c->nested) {
                // Lets queued datagrams come up inside this call, so the third can delete the
                // socket while the first OnReceive is still on the stack.
                nettest::Pump();
            }
        }
        void OnClose(int) override {}
        const Case* c = nullptr;
        CClientSocketUDP* socket = nullptr;
        std::vector<std::string> got;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        sink.c = &c;
        sink.socket = new CClientSocketUDP(&sink);
        ASSERT_EQ(sink.socket->Listen(CInetAddr("127.0.0.1", 0), 65536), 0);
        CInetAddr local;
        ASSERT_EQ(sink.socket->GetSocket().GetLocalAddr(local), 0);
        SilentPeer peer;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(kLoopback);
        to.sin_port = htons(local.GetPort());
        std::vector<std::string> expected;
        for (int i = 1; i <= c.sent; ++i) {
            const std::string d = i == c.emptyAt ? "" : 'd' + std::to_string(i);
            ASSERT_EQ(::sendto(peer.fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                      ssize_t(d.size()));
            // Skips the empty datagram and stops at the number to be handed up: five sent with the
            // second empty give d1, d3, d4, d5; eight sent with a delete on the third give d1, d2,
            // d3.
            if (!d.empty() && int(expected.size()) < c.handedUp) {
                expected.push_back(d);
            }
        }
        EXPECT_TRUE(nettest::PumpUntil([&] { return int(sink.got.size()) >= c.handedUp; }, 5000));
        // The wait above ends as soon as the count is reached. These extra rounds give surplus
        // datagrams, or messages left over for a deleted socket, the chance to surface before the
        // comparison.
        for (int round = 0; round < 3; ++round) {
            nettest::Pump();
        }
        EXPECT_EQ(sink.got, expected);
        delete sink.socket;
    }
}

}  // namespace
