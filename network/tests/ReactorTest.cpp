/*
 * Drives the socket reactor and its timers on loopback, with the test thread pumping its own
 * message queue. A handler is registered for a raw socket, a peer writes, connects or closes, and
 * pumping turns the queued notifications into handler calls, which are logged as strings and
 * compared. Nothing reaches a handler until the queue is pumped, so a test can look at pending
 * notifications first. Timer behaviour is checked on a virtual clock, and the last test uses a
 * reactor object of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/NetworkInterface.h"
#include "network/Reactor.h"
#include "network/ReactorWin32AsyncSelect.h"
#include "network/tests/NetTestUtil.h"
#include "platform/clock.h"
#include "platform/winsock.h"

using nettest::PumpUntil;

namespace {

// Logs every reactor call for one socket.
struct SocketHandler : CEventHandlerBase {
    explicit SocketHandler(int fd) : fd(fd) {}
    CM_HANDLE GetHandle() const override { return fd; }
    int OnInput(CM_HANDLE h) override {
        EXPECT_EQ(h, fd);
        calls.push_back("in");
        // The tests set this to -1 to make the reactor drop the handler and call OnClose. The
        // handler never reads the socket, so a byte that was written stays pending in it.
        return inputResult;
    }
    int OnOutput(CM_HANDLE) override {
        calls.push_back("out");
        return 0;
    }
    int OnClose(CM_HANDLE h, int mask) override {
        EXPECT_EQ(h, fd);
        // The mask goes into the logged text, so expectations pin its value: read is 4, write is 8
        // and connect is 2, which makes read plus write "close:12".
        calls.push_back("close:" + std::to_string(mask));
        return 0;
    }
    int Count(const std::string& what) const { return int(std::count(calls.begin(), calls.end(), what)); }

    int fd;
    int inputResult = 0;
    std::vector<std::string> calls;
};

class ReactorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(NetworkInit(), 0);
        reactor = CReactor::GetInstance();
        ASSERT_NE(reactor, nullptr);
    }
    void TearDown() override { NetworkFini(); }

    // A connected loopback pair: the library side is registered, the peer writes.
    void Pair(nettest::RawPeer& listener, nettest::RawPeer& peer) {
        // The listener object serves twice: once TryAccept succeeds, its Fd() is the accepted end,
        // which the tests register with the reactor.
        const uint16_t port = listener.Listen();
        ASSERT_TRUE(peer.Connect(port));
        ASSERT_TRUE(PumpUntil([&] { return listener.TryAccept(); }));
    }

    CReactor* reactor = nullptr;
};

// Peeks without removing, so the check can be repeated and the notification still gets dispatched
// later. Each socket has its own message number, the base plus its descriptor, and using that
// number as both ends of the filter singles out one socket.
bool Queued(int fd) {
    MSG msg;
    const UINT no = WM_REACTOR_SOCKET_BASE + UINT(fd);
    return PeekMessageW(&msg, nullptr, no, no, PM_NOREMOVE) != 0;
}

struct TimerHandler : CEventHandlerBase {
    int OnTimeout(const CTimeValue&, void*) override {
        ++fired;
        return 0;
    }
    int fired = 0;
};

TEST_F(ReactorTest, TheThreadIsWokenOnlyForATimerComingDue) {
    zplat::VirtualClock clock{1000};
    nettest::Pump();
    clock.Advance(1000);
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);  // nothing queued: the thread may sleep on
    TimerHandler h;
    // 100000 microseconds are 100 ms. The clock then moves 80 ms, still too early, and 24 more,
    // which makes 104 and is past the due time.
    ASSERT_EQ(reactor->ScheduleTimer(&h, nullptr, CTimeValue(0, 100000), 1), 0);
    const int wake = zplat::NextTimerDelayMs();
    EXPECT_GE(wake, 100);
    EXPECT_LT(wake, 100 + 12);
    clock.Advance(80);
    nettest::Pump();
    EXPECT_EQ(h.fired, 0);  // never early
    clock.Advance(24);      // at most one tick late
    nettest::Pump();
    EXPECT_EQ(h.fired, 1);
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);  // the one-shot timer is gone: the thread sleeps again
}

TEST_F(ReactorTest, InputReturningMinusOneClosesOnceWithTheOldMask) {
    nettest::RawPeer listener, peer;
    Pair(listener, peer);
    SocketHandler h(listener.Fd());
    h.inputResult = -1;
    ASSERT_EQ(reactor->RegisterHandler(&h, CEventHandlerBase::READ_MASK | CEventHandlerBase::WRITE_MASK), 0);
    ASSERT_EQ(peer.Write("x", 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return h.Count("in") > 0; }));
    // New data and a peer close are both things a registered read handler would be told about, so
    // silence afterwards shows that the handler is really gone.
    peer.Write("y", 1);
    peer.Close();
    PumpUntil([] { return false; }, 100);  // anything further would show up now
    EXPECT_EQ(h.Count("in"), 1);
    EXPECT_EQ(h.Count("close:12"), 1);
    EXPECT_EQ(h.calls.back(), "close:12");
    EXPECT_EQ(reactor->RemoveHandler(&h, CEventHandlerBase::READ_MASK), -1);  // already gone
}

TEST_F(ReactorTest, PeerCloseGivesOneOnClose) {
    nettest::RawPeer listener, peer;
    Pair(listener, peer);
    SocketHandler h(listener.Fd());
    ASSERT_EQ(reactor->RegisterHandler(&h, CEventHandlerBase::READ_MASK), 0);
    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return h.Count("close:4") > 0; }));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(h.Count("close:4"), 1);
}

// A successful connect is reported as output and a refused one as input. Returning -1 from that
// input call also closes the handler with the connect mask, 2.
TEST_F(ReactorTest, ConnectOutcomeReachesOutputOrInput) {
    struct Case {
        bool listening;
        int inputResult;
        std::vector<std::string> want;
    } cases[] = {
        {true, 0, {"out"}},
        {false, 0, {"in"}},
        {false, -1, {"in", "close:2"}},
    };
    for (const Case& c : cases) {
        nettest::RawPeer listener;
        const uint16_t port = c.listening ? listener.Listen() : nettest::FreePort();
        const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        SocketHandler h(s);
        h.inputResult = c.inputResult;
        // Registration has to come before connect: it makes the socket non-blocking, which is why
        // the connect below is expected to fail with WSAEWOULDBLOCK and report its outcome through
        // the queue.
        ASSERT_EQ(reactor->RegisterHandler(&h, CEventHandlerBase::CONNECT_MASK), 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(nettest::kLoopback);
        a.sin_port = htons(port);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), int(sizeof(a))), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        ASSERT_TRUE(PumpUntil([&] { return h.calls.size() >= c.want.size(); }));
        // The wait above ends as soon as enough calls are logged; pumping on lets a surplus call
        // appear before the exact comparison.
        PumpUntil([] { return false; }, 30);
        EXPECT_EQ(h.calls, c.want) << c.listening << " " << c.inputResult;
        // The result is not checked, because in the -1 case the handler has already been removed.
        // The log was compared before this, so a close logged here does no harm.
        reactor->RemoveHandler(&h, CEventHandlerBase::ALL_EVENTS_MASK);
        closesocket(s);
    }
}

TEST_F(ReactorTest, RemovalPurgesOnlyThatSocketsNotifications) {
    nettest::RawPeer listenerA, peerA, listenerB, peerB;
    Pair(listenerA, peerA);
    Pair(listenerB, peerB);
    SocketHandler a(listenerA.Fd()), b(listenerB.Fd());
    ASSERT_EQ(reactor->RegisterHandler(&a, CEventHandlerBase::READ_MASK | CEventHandlerBase::WRITE_MASK), 0);
    ASSERT_EQ(reactor->RegisterHandler(&b, CEventHandlerBase::READ_MASK), 0);
    peerA.Write("a", 1);
    peerB.Write("b", 1);
    // Let the notifications be posted without dispatching them.
    bool queued = false;
    // Waits on the queue's descriptor instead of pumping, since pumping would dispatch the very
    // notifications the test needs to find queued. 200 rounds of at most 10 ms bound the wait to
    // about two seconds.
    for (int round = 0; round < 200 && !queued; ++round) {
        queued = Queued(a.fd) && Queued(b.fd);
        pollfd p{zplat::QueueFd(), POLLIN, 0};
        poll(&p, 1, queued ? 0 : 10);
    }
    ASSERT_TRUE(queued);
    // Dropping one bit of the mask discards everything queued for that socket, even though its
    // other bit stays registered.
    EXPECT_EQ(reactor->RemoveHandler(&a, CEventHandlerBase::WRITE_MASK), 0);  // READ stays registered
    EXPECT_FALSE(Queued(a.fd));
    EXPECT_TRUE(Queued(b.fd));
    ASSERT_TRUE(PumpUntil([&] { return b.Count("in") == 1; }));
    EXPECT_TRUE(a.calls.empty());
    EXPECT_EQ(reactor->RemoveHandler(&a, CEventHandlerBase::WRITE_MASK), -1);  // nothing changes
    // CALL_ON_CLOSE only asks for the OnClose call; it is not part of the mask handed over, which
    // is plain read, 4.
    EXPECT_EQ(reactor->RemoveHandler(&a, CEventHandlerBase::READ_MASK | CEventHandlerBase::CALL_ON_CLOSE), 0);
    EXPECT_EQ(a.calls, std::vector<std::string>{"close:4"});
    reactor->RemoveHandler(&b, CEventHandlerBase::ALL_EVENTS_MASK);
}

// Dropping a removed socket's notifications leaves the thread's quit for its loop.
TEST_F(ReactorTest, RemovalKeepsAQuitAskedFor) {
    nettest::RawPeer listener, peer;
    Pair(listener, peer);
    SocketHandler h(listener.Fd());
    ASSERT_EQ(reactor->RegisterHandler(&h, CEventHandlerBase::READ_MASK), 0);
    // PeekMessage returns WM_QUIT whatever its filter says, so a purge limited to one socket's
    // number can still pick up the quit. The exit code 7 shows that the same quit is there
    // afterwards.
    PostQuitMessage(7);
    EXPECT_EQ(reactor->RemoveHandler(&h, CEventHandlerBase::ALL_EVENTS_MASK), 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(ReactorTest, RegistrationRulesAndNotify) {
    nettest::RawPeer listener, peer;
    Pair(listener, peer);
    SocketHandler h(listener.Fd()), invalid(CM_INVALID_HANDLE);
    EXPECT_EQ(reactor->RegisterHandler(nullptr, CEventHandlerBase::READ_MASK), -1);
    EXPECT_EQ(reactor->RegisterHandler(&invalid, CEventHandlerBase::READ_MASK), -1);
    // CALL_ON_CLOSE names no event, so alone it is refused. Repeating a valid registration
    // succeeds, while removing a bit that was never registered fails.
    EXPECT_EQ(reactor->RegisterHandler(&h, CEventHandlerBase::CALL_ON_CLOSE), -1);
    EXPECT_EQ(reactor->RegisterHandler(&h, CEventHandlerBase::READ_MASK), 0);
    EXPECT_EQ(reactor->RegisterHandler(&h, CEventHandlerBase::READ_MASK), 0);
    EXPECT_EQ(reactor->RemoveHandler(&h, CEventHandlerBase::WRITE_MASK), -1);
    // A notify is a deferred call, whatever the registered mask holds.
    EXPECT_EQ(reactor->NotifyHandler(&h, CEventHandlerBase::WRITE_MASK), 0);
    EXPECT_EQ(reactor->NotifyHandler(nullptr, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return h.Count("out") == 1; }));
    // The mask passed is wider than what is registered, yet OnClose gets only the read bit. The
    // earlier write notify therefore added nothing to the registration.
    EXPECT_EQ(reactor->RemoveHandler(&h, 0x7f), 0);
    EXPECT_EQ(h.calls.back(), "close:4");
}

// A reactor that is not open refuses timers and has no timer queue. Open supplies the queue, Close
// returns the object to refusing, and a second Close still succeeds. The handler's descriptor is
// never registered, so its value plays no part.
TEST_F(ReactorTest, FacadeWithoutImplementationAndCloseTwice) {
    CReactor r;
    SocketHandler h(0);
    EXPECT_EQ(r.ScheduleTimer(&h, nullptr, CTimeValue(1, 0), 1), -1);
    EXPECT_EQ(r.GetTimerQueue(), nullptr);
    ASSERT_EQ(r.Open(), 0);
    EXPECT_NE(r.GetTimerQueue(), nullptr);
    EXPECT_EQ(r.Close(), 0);
    EXPECT_EQ(r.Close(), 0);
    EXPECT_EQ(r.ScheduleTimer(&h, nullptr, CTimeValue(1, 0), 1), -1);
}

}  // namespace
