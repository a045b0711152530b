// The public TCP connections, acceptors and timers end to end on loopback, with the virtual clock
// driving every timer of the library.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "network/NetworkInterface.h"
#include "network/NetworkRegistry.h"
#include "network/Reactor.h"
#include "network/tests/NetTestSinks.h"
#include "network/tests/NetTestUtil.h"
#include "platform/clock.h"
#include "platform/trace.h"

using nettest::kLoopback;

namespace {

// Virtual milliseconds that Run adds in each pump round; the nested loop in
// ReleasingInsideACallbackThatRunsAMessageLoop steps by the same amount.
constexpr uint32_t kTcpTickMs = 12;
// One idle period of a framed connection. The silent-peer test counts in it too: 16 periods are
// 160 seconds and still tolerated, the 17th at 170 seconds drops the peer.
constexpr uint32_t kKeepAliveMs = 10000;

using nettest::AptSink;
using nettest::ConSink;

struct TimerSink : INetTimerSink {
    void OnTimer(int arg, INetTimer* timer) override {
        // The argument is recorded before the hook runs, so a hook that destroys the timer still
        // leaves its firing in args.
        args.push_back(arg);
        if (onTimer) {
            onTimer(timer);
        }
    }
    std::vector<int> args;
    std::function<void(INetTimer*)> onTimer;
};

// Both ends of a loopback connection live in this process, so one connected pair counts as 2.
int Live(int counter) {
    return NetworkRegistry::GetCount(counter);
}

// TearDown expects nothing to be left alive, so each test has to destroy its own connections,
// acceptors and timers before it returns. The clock is a member, so it exists before NetworkInit
// and is still there when NetworkFini runs.
class NetTcpConTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NetworkInit(), 0); }
    void TearDown() override {
        NetworkFini();
        // A missing reactor shows that the inits and finis of this thread balanced. A test that
        // calls NetworkInit again must undo it itself, or this check fails.
        EXPECT_EQ(CReactor::GetInstance(), nullptr);
        nettest::ExpectNothingLive();
    }

    // Pumps while the clock moves one reactor tick per round, as it would in real time.
    bool Run(const std::function<bool()>& done, int timeoutMs = 5000) {
        // The condition is asked again in each round, and several tests use that to send or read
        // from inside it. Such a condition has to cope with being called many times.
        return nettest::PumpUntil(done, timeoutMs, [this] { clock.Advance(kTcpTickMs); });
    }
    // Moves the clock by ms at once and lets the reactor catch up.
    void Elapse(uint32_t ms) {
        clock.Advance(ms);
        // The condition is never true, so the pump runs to its limit of 20 while the clock stands
        // still. Timers therefore see exactly the time set above, which the tests that check the
        // edge of a period depend on; Run would add 12 ms a round.
        nettest::PumpUntil([] { return false; }, 20);
    }

    // A framed connection from this thread to an acceptor of this thread.
    INetConnection* ConnectPair(ConSink& client, AptSink& apt, INetAcceptor*& acceptor, uint16_t& port) {
        // The acceptor is open before Connect is called, and the wait covers both sides because
        // the client's report and the accept may fall in different rounds. A connect result of 0
        // is success. The checks are EXPECT because gtest's ASSERT needs a function returning
        // void. The caller has to destroy the returned connection, apt.accepted[0] and the
        // acceptor.
        acceptor = CreateTcpAcceptor(&apt);
        port = nettest::FreePort();
        EXPECT_EQ(acceptor->Open(port, kLoopback), port);
        INetConnection* con = CreateTcpCon(&client);
        EXPECT_EQ(con->Connect(kLoopback, port, 2, 0), 0);
        EXPECT_TRUE(Run([&] { return !client.connects.empty() && !apt.accepted.empty(); }));
        EXPECT_EQ(client.connects, std::vector<int>{0});
        return con;
    }

    // A framed connection from this thread to a raw peer that reads and writes bytes itself.
    void ConnectToPeer(ConSink& client, nettest::RawPeer& peer, INetConnection*& con) {
        // The connection comes back through a parameter so that the function can return void and
        // use ASSERT. A failed ASSERT leaves only this function, hence the ASSERT_NO_FATAL_FAILURE
        // around the calls.
        const uint16_t port = peer.Listen();
        con = CreateTcpCon(&client);
        ASSERT_EQ(con->Connect(kLoopback, port, 2, 0), 0);
        ASSERT_TRUE(Run([&] { return peer.TryAccept() && !client.connects.empty(); }));
    }

    zplat::VirtualClock clock{5000};
};

TEST_F(NetTcpConTest, PlainAndReliableMessagesRoundTrip) {
    ConSink client, server;
    AptSink apt(server);
    INetAcceptor* acceptor = nullptr;
    uint16_t port = 0;
    INetConnection* con = ConnectPair(client, apt, acceptor, port);
    EXPECT_EQ(con->GetType(), NET_CON_TCP);
    EXPECT_EQ(acceptor->GetType(), NET_APT_TCP);
    EXPECT_EQ(Live(kCounterTcpCon), 2);

    // Exactly 1 MiB, the largest payload accepted here; the message of 1048577 bytes further down
    // is one byte more and is refused.
    const std::string big(1048576, 'z');
    EXPECT_GT(con->SendData(reinterpret_cast<const uint8_t*>("hello"), 5), 0);
    EXPECT_GT(con->SendReliable(reinterpret_cast<const uint8_t*>("sure"), 4), 0);
    // Head and body arrive joined as the single message "headbody"; the three numbers after them
    // do not show up in what the receiver gets.
    EXPECT_GT(con->SendMediaData(reinterpret_cast<const uint8_t*>("head"), 4,
                                 reinterpret_cast<const uint8_t*>("body"), 4, 1, 0, 7),
              0);
    EXPECT_GE(con->SendData(reinterpret_cast<const uint8_t*>(big.data()), int(big.size())), 0);
    std::string over(1048577, 'o');
    EXPECT_EQ(con->SendData(reinterpret_cast<const uint8_t*>(over.data()), int(over.size())), -1);
    EXPECT_EQ(con->SendTo(reinterpret_cast<const uint8_t*>("x"), 1, kLoopback, port), -1);
    int value = 0;
    // A framed TCP connection refuses the delay query.
    EXPECT_EQ(con->GetOption(NET_OPT_FC_DELAY, &value), -1);
    EXPECT_EQ(con->GetOption(NET_OPT_TRANSPORT_TYPE, &value), 0);
    EXPECT_EQ(value, 2);

    // Four messages were accepted, but the reliable one goes to a list of its own, so data_ ends
    // at three.
    ASSERT_TRUE(Run([&] { return server.data_.size() == 3; }));
    EXPECT_EQ(server.data_[0], "hello");
    EXPECT_EQ(server.data_[1], "headbody");
    EXPECT_EQ(server.data_[2], big);
    EXPECT_EQ(server.reliable, std::vector<std::string>{"sure"});

    INetConnection* accepted = apt.accepted[0];
    EXPECT_GT(accepted->SendReliable(reinterpret_cast<const uint8_t*>("back"), 4), 0);
    ASSERT_TRUE(Run([&] { return client.reliable.size() == 1; }));
    EXPECT_EQ(client.reliable[0], "back");

    NetworkDestroyConnection(con);
    ASSERT_TRUE(Run([&] { return !server.disconnects.empty(); }));
    // Code 5 is what an end reports when the other end has gone away.
    EXPECT_EQ(server.disconnects, std::vector<int>{5});
    EXPECT_TRUE(client.disconnects.empty());  // a released connection calls nobody
    NetworkDestroyConnection(accepted);
    NetworkDestroyAcceptor(acceptor);
}

// A sender that offers a refused message again, in plain and media messages of several sizes: every
// accepted message arrives once, whole and in order, and each refusal left the stream as it was.
TEST_F(NetTcpConTest, AReOfferingSenderDeliversEveryAcceptedMessageInOrder) {
    ConSink client, server;
    AptSink apt(server);
    INetAcceptor* acceptor = nullptr;
    uint16_t port = 0;
    INetConnection* con = ConnectPair(client, apt, acceptor, port);
    std::vector<std::string> messages;
    for (int i = 0; i < 90; ++i) {
        // Thirty messages of each size make 10,987,080 bytes, enough to have some refused on the
        // way. Letter and size together repeat only after 78 messages, so a lost, doubled or
        // swapped neighbour shows in the final comparison.
        const size_t size = i % 3 == 0 ? 300000 : i % 3 == 1 ? 65536 : 700;
        messages.emplace_back(size, char('a' + i % 26));
    }
    size_t next = 0;
    int refusals = 0;
    ASSERT_TRUE(Run([&] {
        // Offer until refused, then let the reactor run once.
        while (next < messages.size()) {
            const std::string& m = messages[next];
            const auto* p = reinterpret_cast<const uint8_t*>(m.data());
            // The media call gets the two halves as head and body, which the receiver sees joined
            // again, so both kinds of send can be compared with the same string.
            const int half = int(m.size() / 2);
            // The call alternates by two while the sizes cycle by three, so within six messages
            // each size has gone through both calls.
            const int n = next % 2 ? con->SendData(p, int(m.size()))
                                   : con->SendMediaData(p, half, p + half, int(m.size()) - half, 1, 0, 0);
            // next stays where it is, so the same message is offered again in the next round. Had
            // a refused message left some of its bytes in the stream, the receiver's messages
            // would no longer match.
            if (n < 0) {
                ++refusals;
                break;
            }
            ++next;
        }
        return server.data_.size() == messages.size();
    }));
    EXPECT_GT(refusals, 0);
    EXPECT_EQ(server.data_, messages);
    NetworkDestroyConnection(con);
    ASSERT_TRUE(Run([&] { return !server.disconnects.empty(); }));
    NetworkDestroyConnection(apt.accepted[0]);
    NetworkDestroyAcceptor(acceptor);
}

TEST_F(NetTcpConTest, RawConnectionPassesBytesUnchanged) {
    ConSink client, server;
    AptSink apt(server);
    INetAcceptor* acceptor = CreateRawTcpAcceptor(&apt);
    const uint16_t port = nettest::FreePort();
    ASSERT_EQ(acceptor->Open(port, kLoopback), port);
    INetConnection* con = CreateRawTcpCon(&client);
    ASSERT_EQ(con->Connect(kLoopback, port, 2, 0), 0);
    ASSERT_TRUE(Run([&] { return !client.connects.empty() && !apt.accepted.empty(); }));
    EXPECT_EQ(client.connects, std::vector<int>{0});
    // A raw connection adds no frame, so the result is the plain byte count. The first two bytes
    // are the ones a framed connection sends as its keep-alive; here they must come through as
    // data.
    EXPECT_EQ(con->SendData(reinterpret_cast<const uint8_t*>("\x02\x01raw"), 5), 5);
    // Reliable messages are refused on a raw connection.
    EXPECT_EQ(con->SendReliable(reinterpret_cast<const uint8_t*>("x"), 1), -1);
    std::string got;
    // TCP keeps no message boundaries, so the five bytes may come in several pieces. Each round
    // moves what has arrived into got and empties the sink, so that no piece is counted twice.
    ASSERT_TRUE(Run([&] {
        for (auto& d : server.data_) {
            got += d;
        }
        server.data_.clear();
        return got.size() == 5;
    }));
    EXPECT_EQ(got, std::string("\x02\x01raw", 5));
    EXPECT_EQ(Live(kCounterRawTcpCon), 2);
    // This time the accepted end goes first, so the connecting side is the one to report code 5.
    NetworkDestroyConnection(apt.accepted[0]);
    ASSERT_TRUE(Run([&] { return !client.disconnects.empty(); }));
    EXPECT_EQ(client.disconnects, std::vector<int>{5});
    NetworkDestroyConnection(con);
    NetworkDestroyAcceptor(acceptor);
}

TEST_F(NetTcpConTest, IdleConnectionSendsKeepAliveEveryTenSeconds) {
    nettest::RawPeer peer;
    ConSink client;
    INetConnection* con = nullptr;
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(client, peer, con));
    const std::vector<uint8_t> keepAlive = {2, 1};
    // Moves the clock once, then waits for bytes without moving it further. An empty result means
    // that nothing arrived before the wait ran out.
    auto readAfter = [&](uint32_t ms) {
        Elapse(ms);
        std::vector<uint8_t> got;
        nettest::PumpUntil([&] { return peer.Read(got) && !got.empty(); }, 200);
        return got;
    };
    // Nothing after 9900 ms, then the keep-alive once the remaining 100 ms complete the period.
    EXPECT_TRUE(readAfter(kKeepAliveMs - 100).empty());
    EXPECT_EQ(readAfter(100), keepAlive);
    EXPECT_EQ(readAfter(kKeepAliveMs), keepAlive);
    ASSERT_GT(con->SendData(reinterpret_cast<const uint8_t*>("hi"), 2), 0);
    // No time passes, so this is the data frame alone. The bytes 0, 3 are a big-endian length that
    // counts what follows: the 1 and the two letters.
    EXPECT_EQ(readAfter(0), (std::vector<uint8_t>{2, 2, 0, 3, 1, 'h', 'i'}));
    // Sending does not restart the period, it only makes the next tick skip its keep-alive. A
    // restarted timer would have sent one here, 10000 ms after the data.
    EXPECT_TRUE(readAfter(kKeepAliveMs).empty());  // data went out during this period
    EXPECT_EQ(readAfter(kKeepAliveMs), keepAlive);
    NetworkDestroyConnection(con);
}

TEST_F(NetTcpConTest, SilentPeerIsDroppedOnTheSeventeenthTick) {
    nettest::RawPeer peer;
    ConSink client;
    INetConnection* con = nullptr;
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(client, peer, con));
    // The peer reads but never writes, so its socket stays open while the connection hears nothing
    // from it. Reading the keep-alives away each time leaves the peer's buffer empty for the check
    // on closing below.
    for (int tick = 1; tick <= 16; ++tick) {
        Elapse(kKeepAliveMs);
        std::vector<uint8_t> drained;
        peer.Read(drained);
    }
    EXPECT_TRUE(client.disconnects.empty());
    Elapse(kKeepAliveMs);
    ASSERT_TRUE(Run([&] { return !client.disconnects.empty(); }));
    // Code 7 reports a peer that was silent too long. The connection object remains the test's to
    // destroy after that.
    EXPECT_EQ(client.disconnects, std::vector<int>{7});
    std::vector<uint8_t> rest;
    EXPECT_TRUE(nettest::PumpUntil([&] { return !peer.Read(rest); }, 2000));  // the socket was closed
    NetworkDestroyConnection(con);
}

TEST_F(NetTcpConTest, OverFullBufferingDisconnectsWith16) {
    nettest::RawPeer peer;
    ConSink client;
    INetConnection* con = nullptr;
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(client, peer, con));
    // No complete message ever comes of this head: data_ is still empty at the end, so the chunks
    // sent after it can only pile up in the receiver.
    const uint8_t head[] = {3, 2, 0x7f, 0xff, 0xff, 0xff};
    ASSERT_EQ(peer.Write(head, sizeof(head)), 6);
    const std::vector<uint8_t> chunk(65536, 0x33);
    size_t sent = 0;
    ASSERT_TRUE(Run([&] {
        // Stops offering at 2,500,000 bytes, which 39 full chunks reach with 2,555,904.
        if (sent < 2500000) {
            const ssize_t n = peer.Write(chunk.data(), chunk.size());
            // A write that fails, for instance on a full socket buffer, returns a negative count;
            // it adds nothing and the chunk is tried again in the next round.
            sent += n > 0 ? size_t(n) : 0;
        }
        return !client.disconnects.empty();
    }));
    EXPECT_EQ(client.disconnects, std::vector<int>{16});
    EXPECT_TRUE(client.data_.empty());
    NetworkDestroyConnection(con);
}

TEST_F(NetTcpConTest, ConnectingToAClosedPortReportsOnce) {
    ConSink client;
    INetConnection* con = CreateTcpCon(&client);
    // Connect returns 0 although nobody listens on the port: the failure is reported later,
    // through the sink.
    ASSERT_EQ(con->Connect(kLoopback, nettest::FreePort(), 2, 0), 0);
    EXPECT_TRUE(client.connects.empty());  // never from inside Connect
    ASSERT_TRUE(Run([&] { return !client.connects.empty(); }));
    // Goes past the 30-second connect timeout that the next test relies on, so a timeout left
    // running after the refusal would show as a second report.
    Elapse(31000);
    ASSERT_EQ(client.connects.size(), 1u);
    EXPECT_TRUE(client.connects[0] == 5 || client.connects[0] == 14);
    EXPECT_EQ(con->SendData(reinterpret_cast<const uint8_t*>("x"), 1), -1);
    NetworkDestroyConnection(con);
}

TEST_F(NetTcpConTest, ConnectType3ClosesItsConnectionAndTimesOut) {
    nettest::RawPeer peer;
    const uint16_t port = peer.Listen();
    ConSink client;
    INetConnection* con = CreateRawTcpCon(&client);
    ASSERT_EQ(con->Connect(kLoopback, port, 3, 0), 0);
    ASSERT_TRUE(Run([&] { return peer.TryAccept(); }));
    std::vector<uint8_t> got;
    EXPECT_TRUE(Run([&] { return !peer.Read(got); }));  // the connection that succeeded was closed
    EXPECT_TRUE(client.connects.empty());
    // Type 3 never reports the connection that succeeded, so the sink first hears of the attempt
    // when the 30 seconds are over, with code 9.
    Elapse(30000);
    ASSERT_TRUE(Run([&] { return !client.connects.empty(); }));
    EXPECT_EQ(client.connects, std::vector<int>{9});
    EXPECT_EQ(con->Connect(kLoopback, port, 7, 0), -1);  // an unknown connect type
    NetworkDestroyConnection(con);
}

TEST_F(NetTcpConTest, DestroyingConnectionsInsideTheirOwnCallbackIsClean) {
    ConSink clientA, clientB, server;
    AptSink apt(server);
    INetAcceptor* acceptor = nullptr;
    uint16_t port = 0;
    ConnectPair(clientA, apt, acceptor, port);  // released from inside its own callback below
    INetConnection* b = CreateTcpCon(&clientB);
    ASSERT_EQ(b->Connect(kLoopback, port, 2, 0), 0);
    ASSERT_TRUE(Run([&] { return !clientB.connects.empty() && apt.accepted.size() == 2; }));

    // Two releases inside one callback: the first connection is still on the stack when the
    // second is released, so neither may be deleted before the callback returns.
    clientA.onReceive = [&](INetConnection* self) {
        // Both releases take the connections out of use at once but put off deleting them, which
        // is why self can still be called two lines down.
        NetworkDestroyConnection(self);
        NetworkDestroyConnection(b);
        self->SendData(reinterpret_cast<const uint8_t*>("late"), 4);  // still a valid object
    };
    // Two frames in one read: the receive loop goes on after the first callback.
    apt.accepted[0]->SendData(reinterpret_cast<const uint8_t*>("one"), 3);
    apt.accepted[0]->SendData(reinterpret_cast<const uint8_t*>("two"), 3);
    // Both accepted ends share the one server sink, so two disconnects mean that both released
    // connections have closed.
    ASSERT_TRUE(Run([&] { return server.disconnects.size() == 2; }));
    // "two" is not delivered: a connection released during "one" calls its sink no more, even if
    // the second frame has already been read.
    EXPECT_EQ(clientA.data_, std::vector<std::string>{"one"});
    EXPECT_EQ(Live(kCounterTcpCon), 2);  // the two accepted ones

    // A timer released from inside its own callback.
    TimerSink ts;
    INetTimer* timer = CreateNetTimer(&ts);
    ts.onTimer = [](INetTimer* self) { NetworkDestroyTimer(self); };
    timer->Schedule(1000, 3);
    // The timer repeats, so a second period would add another 3 to args if the release inside the
    // first callback had not stopped it.
    Elapse(1000);
    Elapse(1000);
    EXPECT_EQ(ts.args, std::vector<int>{3});

    for (INetConnection* c : apt.accepted) {
        NetworkDestroyConnection(c);
    }
    NetworkDestroyAcceptor(acceptor);
}

TEST_F(NetTcpConTest, ReleasingInsideACallbackThatRunsAMessageLoop) {
    ConSink client, server;
    AptSink apt(server);
    INetAcceptor* acceptor = nullptr;
    uint16_t port = 0;
    ConnectPair(client, apt, acceptor, port);
    int nestedRounds = 0;
    client.onReceive = [&](INetConnection* self) {
        NetworkDestroyConnection(self);
        // A modal loop inside the callback: timers keep firing, but the object below on the stack
        // must survive until the callback returns.
        nettest::PumpUntil([&] { return ++nestedRounds >= 20; }, 1000, [this] { clock.Advance(kTcpTickMs); });
    };
    apt.accepted[0]->SendData(reinterpret_cast<const uint8_t*>("one"), 3);
    apt.accepted[0]->SendData(reinterpret_cast<const uint8_t*>("two"), 3);
    ASSERT_TRUE(Run([&] { return !server.disconnects.empty(); }));
    EXPECT_EQ(client.data_, std::vector<std::string>{"one"});
    NetworkDestroyConnection(apt.accepted[0]);
    NetworkDestroyAcceptor(acceptor);
    // Spare rounds that give the put-off deletion time to happen before the count is read.
    Run([] { return false; }, 50);
    EXPECT_EQ(Live(kCounterTcpCon), 0);
}

TEST_F(NetTcpConTest, TimerReschedulesAndNestedInitKeepsNetworking) {
    TimerSink ts;
    INetTimer* timer = CreateNetTimer(&ts);
    ASSERT_NE(timer, nullptr);
    timer->Schedule(1000, 1);
    timer->Schedule(1500, 7);  // replaces the first schedule
    // The time of the replaced schedule passes without a firing. The new one fires at 1500 ms and
    // again at 3000 ms, both times with argument 7, which shows that a schedule repeats until
    // cancelled.
    Elapse(1000);
    EXPECT_TRUE(ts.args.empty());
    Elapse(500);
    Elapse(1500);
    EXPECT_EQ(ts.args, (std::vector<int>{7, 7}));
    timer->Cancel();
    // Two full periods of the cancelled schedule.
    Elapse(3000);
    EXPECT_EQ(ts.args.size(), 2u);

    // A second init on the same thread returns 1 and is counted, so one NetworkFini takes back
    // just that one and the reactor stays. The cancelled timer can then be scheduled again.
    EXPECT_EQ(NetworkInit(), 1);
    NetworkFini();
    ASSERT_NE(CReactor::GetInstance(), nullptr);
    timer->Schedule(100, 2);
    Elapse(100);
    EXPECT_EQ(ts.args.back(), 2);
    NetworkDestroyTimer(timer);

    // Without a sink the factories create nothing and return null, and the destroy functions must
    // accept null.
    EXPECT_EQ(CreateTcpCon(nullptr), nullptr);
    EXPECT_EQ(CreateNetTimer(nullptr), nullptr);
    EXPECT_EQ(CreateTcpAcceptor(nullptr), nullptr);
    NetworkDestroyConnection(nullptr);
    NetworkDestroyAcceptor(nullptr);
    NetworkDestroyTimer(nullptr);

    std::thread other([] {
        NetworkFini();  // never started on this thread: nothing happens
        // Networking is set up per thread: here the event loop returns 0 at once, although the
        // test's own thread is still initialized.
        EXPECT_EQ(NetworkRunEventLoop(), 0);
    });
    other.join();
}

TEST_F(NetTcpConTest, ConnectionBetweenTwoNetworkThreads) {
    // Zero means that the acceptor is not open yet. The port is published only after Open has
    // succeeded, so the client cannot connect too early.
    std::atomic<int> serverPort{0};
    std::atomic<bool> stop{false};
    std::thread server([&] {
        ASSERT_EQ(NetworkInit(), 0);
        ConSink echo;
        echo.onReceive = [&](INetConnection* con) {
            // The echo goes back as a reliable message, so the client finds it in reliable and not
            // in data_.
            const std::string& last = echo.data_.back();
            con->SendReliable(reinterpret_cast<const uint8_t*>(last.data()), int(last.size()));
        };
        AptSink apt(echo);
        INetAcceptor* acceptor = CreateTcpAcceptor(&apt);
        const uint16_t port = nettest::FreePort();
        ASSERT_EQ(acceptor->Open(port, kLoopback), port);
        serverPort = port;
        nettest::PumpUntil([&] { return stop.load(); }, 10000);
        // The accepted connections and the acceptor are destroyed on the thread that created them,
        // before its networking is shut down.
        for (INetConnection* c : apt.accepted) {
            NetworkDestroyConnection(c);
        }
        NetworkDestroyAcceptor(acceptor);
        NetworkFini();
    });
    ASSERT_TRUE(nettest::PumpUntil([&] { return serverPort.load() != 0; }));
    ConSink client;
    INetConnection* con = CreateTcpCon(&client);
    ASSERT_EQ(con->Connect(kLoopback, uint16_t(serverPort.load()), 2, 0), 0);
    // Setting the hook after Connect is early enough: Connect never reports from inside itself,
    // and this thread does not pump again until Run.
    client.onConnect = [](INetConnection* c) { c->SendData(reinterpret_cast<const uint8_t*>("ping"), 4); };
    // The result is kept and checked only after the join. Leaving the test here with the thread
    // still running would destroy a joinable std::thread, which ends the program.
    const bool echoed = Run([&] { return !client.reliable.empty(); });
    stop = true;
    server.join();
    ASSERT_TRUE(echoed);
    EXPECT_EQ(client.reliable, std::vector<std::string>{"ping"});
    NetworkDestroyConnection(con);
}

TEST(NetworkRegistry, UnloadReportNamesCountersStillRaised) {
    std::wstring trace;
    zplat::SetTraceCapture([&](const std::wstring& text) { trace += text; });
    // With all counters at zero the report writes nothing, so this also needs the tests before it
    // to have left none raised.
    NetworkRegistry::WriteUnloadReport();
    EXPECT_EQ(trace, L"");
    NetworkRegistry::Count(kCounterTcpCon, 1);
    NetworkRegistry::Count(15, 1);  // outside the table: ignored
    NetworkRegistry::WriteUnloadReport();
    // Puts the shared counter back, or later checks that nothing is live would fail.
    NetworkRegistry::Count(kCounterTcpCon, -1);
    // The capture refers to the local string, so it has to be removed before the test returns.
    zplat::SetTraceCapture({});
    EXPECT_EQ(trace, L"TcpCon TSLINDEX count=1\n");
}

}  // namespace
