// A server and a client of the library in one process on loopback, and hand-made peers that probe
// the server's authentication, all under the virtual clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platevent/HubcastAuth.h"
#include "platevent/HubcastClient.h"
#include "platevent/HubcastServer.h"
#include "platevent/tests/HubTestUtil.h"

using namespace hubcast;
using hubtest::kLoopback;
using hubtest::RawPeer;

namespace {

// Fixture in which the server under test, the client under test and the hand-made peers share one
// virtual clock and report into one recorder. A test acts, lets time run through Run or Elapse
// until a condition holds, then checks what the recorder or a peer has gathered.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(NetworkInit(), 0);
        // Registered before a test can call Listen or Connect, so the first state changes are
        // recorded too.
        hubtest::RegisterRecorder(
            rec, [this](PlatEventCallback cb, void* ctx, int kind) { return server.Register(cb, ctx, kind); },
            [this](PlatEventCallback cb, void* ctx, int kind) { return client.Register(cb, ctx, kind); });
    }
    void TearDown() override {
        // The members are destroyed after TearDown returns, so without these calls client, server
        // and peers would still be running when the network library shuts down.
        client.Stop();
        server.Stop();
        peers.clear();
        NetworkFini();
    }

    // The result has to be checked: false means that the condition was not met. Tests with waits
    // of many seconds pass a larger step.
    bool Run(const std::function<bool()>& done, uint32_t stepMs = 12) {
        return hubtest::Run(clock, done, stepMs);
    }
    // Lets time pass with nothing expected.
    void Elapse(uint32_t ms, uint32_t stepMs = 50) {
        // The signed difference keeps the comparison right when the tick count wraps: with until
        // at 0x10 and the clock at 0xFFFFFFF0 it is -32, so the wait goes on.
        const uint32_t until = GetTickCount() + ms;
        Run([&] { return int32_t(GetTickCount() - until) >= 0; }, stepMs);
    }

    // Each peer sits behind its own pointer, so the returned reference stays valid when the vector
    // grows, until TearDown clears it. A failed connection is recorded as a test failure, but the
    // peer is returned all the same.
    RawPeer& NewPeer(uint16_t port, bool udp = false) {
        peers.push_back(std::make_unique<RawPeer>());
        EXPECT_TRUE(peers.back()->Connect(port, udp));
        EXPECT_TRUE(Run([&] { return peers.back()->connectResult == 0; }));
        return *peers.back();
    }

    // Waits for the peer's next reply and checks its command and status.
    bool Expect(RawPeer& peer, uint16_t command, uint16_t status, std::vector<uint8_t>& body,
                PE_Command_Header& h) {
        // Replies are consumed one per call in order of arrival, so a test has to expect each
        // message the server sends, including those it has no interest in, before it can see a
        // later one.
        if (!Run([&] { return peer.replies.size() > peer.taken; }) || !peer.Take(h, body)) {
            ADD_FAILURE() << "no reply, waiting for command " << command;
            return false;
        }
        // A mismatch is both recorded here and returned, so the log shows the received values and
        // the caller can stop.
        EXPECT_EQ(h.Command, command);
        EXPECT_EQ(h.Status, status);
        return h.Command == command && h.Status == status;
    }

    // The request the server accepts. Tests make their refused variants from it by changing a
    // single field.
    PE_Command_Authenticate_Request AuthRequest() {
        PE_Command_Authenticate_Request r;
        Clear(r);
        r.Name = "raw";
        r.Version = 2;
        return r;
    }

    // Logs a hand-made peer in; its client id.
    uint32_t LogIn(RawPeer& peer) {
        // The login takes four messages: request 1, challenge 2, result 3 and the final answer 4.
        // Stopping after the challenge leaves the connection not logged in.
        peer.Send(AuthRequest());
        std::vector<uint8_t> body;
        PE_Command_Header h;
        PE_Command_Challenge_Request challenge;
        if (!Expect(peer, 2, 0, body, h) || !ReadBody(h, challenge)) {
            return 0;
        }
        PE_Command_Challenge_Result result;
        result.ClientId = challenge.ClientId;
        // The digest is computed from the challenge just received, so it fits this one exchange
        // and has to be made anew for the next.
        result.Digest = ChallengeDigest(challenge.Challenge, SharedMark());
        peer.Send(result);
        // 0 can stand for failure because the server's client ids start at 1.
        return Expect(peer, 4, 0, body, h) ? challenge.ClientId : 0;
    }

    // Declared ahead of server and client so that it is constructed before them and destroyed
    // after them.
    zplat::VirtualClock clock{100000};
    HubcastServerImp server;
    HubcastClientImp client;
    hubtest::Recorder rec;
    std::vector<std::unique_ptr<RawPeer>> peers;
    // Chosen anew for each test, as gtest builds a fixture object per test. The same number serves
    // TCP and UDP.
    const uint16_t port = nettest::FreePort();
};

// Sizes of the runs of arrivals that are closer than half a flush period to each other.
std::vector<size_t> Batches(const std::vector<hubtest::Added>& added) {
    std::vector<size_t> sizes;
    for (size_t i = 0; i < added.size(); ++i) {
        // The first arrival opens a run without looking back, which keeps added[i - 1] in range.
        // Two arrivals on one tick and a third a whole flush period later give sizes 2 and 1; an
        // empty list gives no sizes.
        if (i == 0 || added[i].tick - added[i - 1].tick > HubcastServerItem::kFlushMs / 2) {
            sizes.push_back(0);
        }
        ++sizes.back();
    }
    return sizes;
}

TEST_F(SessionTest, ClientLogsInReceivesSerialsInBatchesAndReportsEvents) {
    // Added before anyone is connected, so the whole list is waiting when the client logs in and
    // has to go out in several flushes.
    for (int i = 0; i < 120; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof(serial), "SN%03d", i);
        ASSERT_EQ(server.Addserial(serial, ("camera " + std::to_string(i)).c_str()), 1);
    }
    ASSERT_EQ(server.Listen(port), 1);
    // No time runs between Listen and this check, so the state must be reported before Listen
    // returns.
    EXPECT_EQ(rec.serverStates, std::vector<int>{3});
    ASSERT_EQ(client.Connect(kLoopback, port, "front desk"), 1);
    EXPECT_EQ(client.Event(1, 5, "SN001", "early"), -1);  // not logged in yet

    ASSERT_TRUE(Run([&] { return rec.logins.size() == 1 && rec.ClientReached(1, 7); }));
    EXPECT_EQ(rec.logins[0].name, "front desk");
    EXPECT_EQ(rec.logins[0].ip, kLoopback);
    EXPECT_NE(rec.logins[0].port, 0);
    EXPECT_EQ(client.Item(1)->State(), 7);
    // The first connection to log in is kept, the other given up; 7 is reported once.
    std::vector<int> slots = {client.Item(1)->SlotStateOf(0), client.Item(1)->SlotStateOf(1)};
    // Either connection may win the race to log in, so the slots are compared without regard to
    // order. The expected list relies on kEmpty being smaller than kAuthenticated.
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<int>{HubcastClientItem::kEmpty, HubcastClientItem::kAuthenticated}));
    EXPECT_EQ(std::count(rec.clientStates.begin(), rec.clientStates.end(), std::make_pair(1, 7)), 1);

    ASSERT_TRUE(Run([&] { return rec.added.size() == 120; }));
    // 120 serials at no more than 50 per flush make 50, 50 and 20.
    EXPECT_EQ(Batches(rec.added), (std::vector<size_t>{50, 50, 20}));
    EXPECT_EQ(rec.added[0].serial, "SN000");
    EXPECT_EQ(rec.added[0].text, "camera 0");

    EXPECT_EQ(client.Event(1, 42, "SN005", "door open"), 1);
    // The results differ by cause: 0 for a serial the client does not know, -1 for an empty serial
    // or a session number that does not exist. Session number 0 addresses the sessions as a group,
    // and the result is then the number reached.
    EXPECT_EQ(client.Event(1, 42, "UNKNOWN", "x"), 0);
    EXPECT_EQ(client.Event(1, 42, "", "x"), -1);
    EXPECT_EQ(client.Event(7, 42, "SN005", "x"), -1);
    EXPECT_EQ(client.Event(0, 43, "SN006", nullptr), 1);  // the sessions it was sent on
    ASSERT_TRUE(Run([&] { return rec.events.size() == 2; }));
    EXPECT_EQ(rec.events[0].clientId, rec.logins[0].clientId);
    EXPECT_EQ(rec.events[0].code, 42);
    EXPECT_EQ(rec.events[0].serial, "SN005");
    EXPECT_EQ(rec.events[0].text, "door open");
    EXPECT_EQ(rec.events[1].code, 43);
    EXPECT_EQ(rec.events[1].text, "");

    EXPECT_EQ(server.Delserial("SN007"), 1);
    EXPECT_EQ(server.Delserial("SN007"), 0);
    EXPECT_EQ(server.Delserial(""), -1);
    // The client forgets the serial when the server's request arrives, not when Delserial returns.
    // The Event call below would otherwise still find SN007.
    ASSERT_TRUE(Run([&] { return rec.removed.size() == 1; }));
    EXPECT_EQ(rec.removed[0].second, "SN007");
    EXPECT_EQ(client.Event(1, 1, "SN007", ""), 0);
    EXPECT_EQ(rec.wrongSelf, 0);

    EXPECT_EQ(client.Disconnect(1), 1);
    // The server learns of the disconnect over the network, so the logout needs time to run, and
    // it carries the id given at login.
    ASSERT_TRUE(Run([&] { return rec.logouts.size() == 1; }));
    EXPECT_EQ(rec.logouts[0], rec.logins[0].clientId);
}

// Each connection kind authenticates on its own: the statuses over TCP and over UDP.
class AuthenticationTest : public SessionTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Transports, AuthenticationTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Udp" : "Tcp"; });

TEST_P(AuthenticationTest, RequestsAreAnsweredWithTheirStatus) {
    const bool udp = GetParam();
    if (udp && !hubtest::HasUdpMedia()) {
        GTEST_SKIP() << "no UDP media connections in the network library";
    }
    ASSERT_EQ(server.Listen(port), 1);
    struct Case {
        const char* what;
        std::function<void(RawPeer&)> send;
        uint16_t status;
    };
    // Each case is a request with a different flaw, followed by one without, so each status can be
    // tied to its cause.
    const Case cases[] = {
        {"short body", [](RawPeer& p) { p.SendRaw(1, std::vector<uint8_t>(87, 0)); }, 1},
        {"version 1",
         [this](RawPeer& p) {
             auto r = AuthRequest();
             r.Version = 1;
             p.Send(r);
         },
         2},
        {"wrong mark",
         [this](RawPeer& p) {
             auto r = AuthRequest();
             r.SharedMark[19] = 1;
             p.Send(r);
         },
         3},
        {"accepted", [this](RawPeer& p) { p.Send(AuthRequest(), 0x1234); }, 0},
    };
    uint32_t clientId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection per case keeps the refusals apart, as the server gives up a connection
        // after three failures.
        RawPeer& peer = NewPeer(port, udp);
        c.send(peer);
        std::vector<uint8_t> body;
        PE_Command_Header h;
        ASSERT_TRUE(Expect(peer, 2, c.status, body, h));
        PE_Command_Challenge_Request challenge;
        // A refusal also comes as a full challenge record, with client id and mode filled in.
        ASSERT_TRUE(ReadBody(h, challenge));
        // The four cases expect 1, 2, 3 and 4, so a refused connection uses up its id as well.
        EXPECT_EQ(challenge.ClientId, ++clientId);  // ids count the accepted connections
        EXPECT_EQ(challenge.Mode, 1);
        // The reply repeats the number sent with the request. The accepted case is the one that
        // sends 0x1234; the others leave the number at its default.
        EXPECT_EQ(h.ReplyTo, c.status == 0 ? 0x1234u : 0u);
    }
    // An accepted request is not yet a login: none of the cases answers its challenge.
    EXPECT_TRUE(rec.logins.empty());
}

TEST_F(SessionTest, RefusedAnswersGetAFreshChallengeAndAreLimited) {
    ASSERT_EQ(server.Listen(port), 1);
    RawPeer& peer = NewPeer(port);
    std::vector<uint8_t> body;
    PE_Command_Header h;

    // A result with no challenge open is answered with command 5, which names the command refused.
    // It does not count as a failure: if this one and the late one below did, the limit of three
    // would be reached before the second challenge.
    PE_Command_Challenge_Result early;
    early.ClientId = 1;
    peer.Send(early);  // before any authentication request
    ASSERT_TRUE(Expect(peer, 5, 0, body, h));
    PE_Command_Wrongcommand_Report report;
    ASSERT_TRUE(ReadBody(h, report));
    EXPECT_EQ(report.Command, 3);

    peer.Send(AuthRequest());
    PE_Command_Challenge_Request first;
    ASSERT_TRUE(Expect(peer, 2, 0, body, h));
    ASSERT_TRUE(ReadBody(h, first));
    PE_Command_Challenge_Result guess;
    guess.ClientId = first.ClientId;
    peer.Send(guess);  // wrong digest: failure 1
    ASSERT_TRUE(Expect(peer, 4, 5, body, h));

    // The right answer to the old challenge no longer counts: the client must ask again.
    PE_Command_Challenge_Result late;
    late.ClientId = first.ClientId;
    late.Digest = ChallengeDigest(first.Challenge, SharedMark());
    peer.Send(late);
    ASSERT_TRUE(Expect(peer, 5, 0, body, h));

    peer.Send(AuthRequest());
    PE_Command_Challenge_Request second;
    ASSERT_TRUE(Expect(peer, 2, 0, body, h));
    ASSERT_TRUE(ReadBody(h, second));
    // If the challenge were repeated, the digest made for the first one would still fit.
    EXPECT_NE(second.Challenge, first.Challenge);
    PE_Command_Challenge_Result wrongId;
    // The digest is right and the id alone is off by one, so status 4 must come from the id; a
    // wrong digest gave 5 above.
    wrongId.ClientId = second.ClientId + 1;
    wrongId.Digest = ChallengeDigest(second.Challenge, SharedMark());
    peer.Send(wrongId);  // failure 2
    ASSERT_TRUE(Expect(peer, 4, 4, body, h));

    auto old = AuthRequest();
    old.Version = 1;
    peer.Send(old);  // failure 3: the server gives the connection up
    ASSERT_TRUE(Expect(peer, 2, 2, body, h));
    // Refused requests and refused answers share one count. The third refusal still gets its reply
    // before the connection is dropped.
    ASSERT_TRUE(Run([&] { return peer.dropped; }));
    EXPECT_TRUE(rec.logins.empty());
}

TEST_F(SessionTest, ConnectionsThatNeverLogInAreDropped) {
    ASSERT_EQ(server.Listen(port), 1);
    RawPeer& silent = NewPeer(port);
    const uint32_t start = GetTickCount();
    ASSERT_TRUE(Run([&] { return silent.dropped; }, 1000));
    EXPECT_GE(GetTickCount() - start, HubcastServerImp::kAuthTimeoutMs);
    // The lower bound shows that the connection is not cut early. The two check periods on top
    // leave room for the time until a check notices the timeout and for the 1000 ms steps.
    EXPECT_LE(GetTickCount() - start, HubcastServerImp::kAuthTimeoutMs + 2 * HubcastServerImp::kAuthCheckMs);
}

TEST_F(SessionTest, LoggedInSessionAnswersEventsQueuesSerialsAndRefusesOtherCommands) {
    ASSERT_EQ(server.Addserial("A1", "first"), 1);
    ASSERT_EQ(server.Listen(port), 1);
    RawPeer& peer = NewPeer(port);
    const uint32_t id = LogIn(peer);
    ASSERT_NE(id, 0u);
    // The host has been told of the login by the time the peer holds the final answer.
    ASSERT_EQ(rec.logins.size(), 1u);
    std::vector<uint8_t> body;
    PE_Command_Header h;
    ASSERT_TRUE(Expect(peer, 33, 0, body, h));
    PE_Command_Addserial_Request add;
    ASSERT_TRUE(ReadBody(h, add));
    EXPECT_EQ(add.Serial, "A1");
    EXPECT_EQ(add.Text, "first");

    // The session survives this refusal, as the events and serials that follow on the same
    // connection show.
    peer.Send(AuthRequest());  // a second authentication on a logged-in connection
    ASSERT_TRUE(Expect(peer, 5, 0, body, h));
    PE_Command_Wrongcommand_Report report;
    ASSERT_TRUE(ReadBody(h, report));
    EXPECT_EQ(report.Command, 1);

    peer.SendRaw(17, std::vector<uint8_t>(10, 0), 99);
    ASSERT_TRUE(Expect(peer, 18, 1, body, h));
    EXPECT_EQ(h.ReplyTo, 99u);
    PE_Command_Event_Request event;
    event.EventCode = 3;
    event.Serial = "A1";
    event.Text = "tamper";
    peer.Send(event);
    ASSERT_TRUE(Expect(peer, 18, 0, body, h));
    ASSERT_EQ(rec.events.size(), 1u);  // the short one did not reach the host
    EXPECT_EQ(rec.events[0].clientId, int(id));
    EXPECT_EQ(rec.events[0].serial, "A1");

    ASSERT_EQ(server.Addserial("A1", "renamed"), 1);  // a known serial is queued again with its new text
    ASSERT_TRUE(Expect(peer, 33, 0, body, h));
    ASSERT_TRUE(ReadBody(h, add));
    EXPECT_EQ(add.Text, "renamed");

    // Within one flush period the last change wins.
    ASSERT_EQ(server.Addserial("B2", "x"), 1);
    ASSERT_EQ(server.Delserial("B2"), 1);
    ASSERT_EQ(server.Delserial("A1"), 1);
    ASSERT_EQ(server.Addserial("A1", "again"), 1);
    // The four calls leave two requests. B2's removal replaced its addition and is sent although
    // the peer never heard of B2; A1's addition replaced its removal and carries the new text.
    ASSERT_TRUE(Expect(peer, 35, 0, body, h));
    PE_Command_Delserial_Request del;
    ASSERT_TRUE(ReadBody(h, del));
    EXPECT_EQ(del.Serial, "B2");
    ASSERT_TRUE(Expect(peer, 33, 0, body, h));
    ASSERT_TRUE(ReadBody(h, add));
    EXPECT_EQ(add.Serial, "A1");
    EXPECT_EQ(add.Text, "again");
    // Time for a leftover request to arrive, so that the check below would notice one.
    Elapse(500);
    EXPECT_EQ(peer.replies.size(), peer.taken);

    NetworkDestroyConnection(peer.con);
    // The peer object lives on until TearDown and must not keep a pointer to a destroyed
    // connection.
    peer.con = nullptr;
    ASSERT_TRUE(Run([&] { return !rec.logouts.empty(); }));
    // Gives a second logout for the same session the chance to show up; the list must hold exactly
    // one.
    Elapse(200);
    EXPECT_EQ(rec.logouts, std::vector<int>{int(id)});
}

TEST_F(SessionTest, ClientLogsInAgainAfterTheServerRestarts) {
    ASSERT_EQ(server.Addserial("A1", "a"), 1);
    ASSERT_EQ(server.Listen(port), 1);
    ASSERT_EQ(client.Connect(kLoopback, port, "desk"), 1);
    ASSERT_TRUE(Run([&] { return rec.logins.size() == 1 && rec.added.size() == 1; }));

    // Port 0 stops listening. The logout and state 0 are reported before the call returns, and the
    // serials are kept for the next Listen.
    EXPECT_EQ(server.Listen(0), 1);
    EXPECT_EQ(rec.logouts, std::vector<int>{rec.logins[0].clientId});
    EXPECT_EQ(rec.serverStates, (std::vector<int>{3, 0}));
    // The client notices the loss through the network, so unlike the server's own reports this
    // takes time.
    ASSERT_TRUE(Run([&] { return rec.clientStates.back().second != 7; }));

    ASSERT_EQ(server.Addserial("B2", "b"), 1);
    ASSERT_EQ(server.Listen(port), 1);
    // Refused attempts wait 30 seconds before the next one.
    ASSERT_TRUE(Run([&] { return rec.logins.size() == 2 && rec.added.size() == 2; }, 1000));
    EXPECT_EQ(rec.added[1].serial, "B2");  // A1 is still known and not reported again
    EXPECT_EQ(rec.clientStates.back(), std::make_pair(1, 7));
}

TEST_F(SessionTest, ClientLogsInOverUdpWhenTcpGoesUnanswered) {
    if (!hubtest::HasUdpMedia()) {
        GTEST_SKIP() << "no UDP media connections in the network library";
    }
    // A bare listener holds the TCP port: the client's TCP connection is taken but never answered.
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    // The address is left at zero, which binds the port on all local addresses. This has to happen
    // before server.Listen, or the server would take the TCP port itself.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ASSERT_EQ(::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(tcp, 4), 0);
    ASSERT_EQ(server.Addserial("U1", "udp"), 1);
    ASSERT_EQ(server.Listen(port), 1);  // the UDP acceptor alone
    ASSERT_EQ(client.Connect(kLoopback, port, "udp only"), 1);
    ASSERT_TRUE(Run([&] { return rec.logins.size() == 1 && rec.added.size() == 1; }));
    // Slot 0 is the TCP connection and slot 1 the UDP one. TCP is given up once UDP has logged in,
    // although it was connected.
    EXPECT_EQ(client.Item(1)->SlotStateOf(0), HubcastClientItem::kEmpty);
    EXPECT_EQ(client.Item(1)->SlotStateOf(1), HubcastClientItem::kAuthenticated);
    EXPECT_EQ(client.Event(1, 4, "U1", "over udp"), 1);
    ASSERT_TRUE(Run([&] { return rec.events.size() == 1; }));
    EXPECT_EQ(rec.events[0].text, "over udp");
    ::close(tcp);
}

TEST_F(SessionTest, ReconnectShortensTheWait) {
    ASSERT_EQ(client.Connect(kLoopback, port, "desk"), 1);
    // Nobody listens: both attempts fail, and the next one waits 30 seconds.
    auto failed = [&](int slot) {
        return client.Item(1)->SlotStateOf(slot) == HubcastClientItem::kNoConnection;
    };
    ASSERT_TRUE(Run([&] { return failed(0) && failed(1); }, 500));
    ASSERT_EQ(server.Listen(port), 1);
    // A second with the server listening and no login shows that the wait is still in force before
    // Reconnect is tried.
    Elapse(1000);
    EXPECT_TRUE(rec.logins.empty());
    EXPECT_EQ(client.Reconnect(1), 1);
    EXPECT_EQ(client.Reconnect(9), -1);
    const uint32_t start = GetTickCount();
    ASSERT_TRUE(Run([&] { return rec.logins.size() == 1; }));
    // Far below the 30 seconds, so the login must be due to Reconnect and not to the regular
    // retry.
    EXPECT_LT(GetTickCount() - start, 3000u);
}

TEST_F(SessionTest, ListenReportsItsStateAndRetriesABusyPort) {
    // Nothing was open, so the call succeeds and no state change is reported.
    EXPECT_EQ(server.Listen(0), 1);
    EXPECT_TRUE(rec.serverStates.empty());

    // Something else holds the port for TCP and UDP.
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ASSERT_EQ(::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(tcp, 1), 0);
    // Both transports must be blocked, since the server counts listening on one of them as
    // success.
    ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    EXPECT_EQ(server.Listen(port), -1);
    EXPECT_EQ(rec.serverStates, std::vector<int>{1});
    ::close(tcp);
    ::close(udp);
    // The server keeps the refused port and tries again by itself: state 3 follows without another
    // call to Listen.
    ASSERT_TRUE(Run([&] { return rec.serverStates.size() == 2; }, 250));
    EXPECT_EQ(rec.serverStates[1], 3);

    EXPECT_EQ(server.Listen(port), 1);  // the same port keeps everything
    EXPECT_EQ(rec.serverStates.size(), 2u);
    const uint16_t other = nettest::FreePort();
    EXPECT_EQ(server.Listen(other), 1);
    // Changing the port closes the old one first, hence 0 and then 3.
    EXPECT_EQ(rec.serverStates, (std::vector<int>{1, 3, 0, 3}));
}

// A hand-made server: answers authentication requests with a chosen status, logs connections in,
// and lets the test push serial requests and see the client's answers.
class ScriptedServer : public INetAcceptorSink, public INetConnectionSink {
public:
    // The server owns the accepted connections and the acceptors. As a local of the test body it
    // is gone before TearDown shuts the network library down.
    ~ScriptedServer() override {
        for (INetConnection* con : cons) {
            NetworkDestroyConnection(con);
        }
        for (INetAcceptor* acceptor : acceptors) {
            NetworkDestroyAcceptor(acceptor);
        }
    }
    void Listen(uint16_t port) {
        // Creation may yield null where the network library lacks UDP media, and Open may fail.
        // What remains in acceptors tells a test how many ways a client can get in.
        for (INetAcceptor* acceptor : {CreateTcpMediaAcceptor(this), CreateUdpMediaAcceptor(this)}) {
            if (acceptor && acceptor->Open(port, 0) == port) {
                acceptors.push_back(acceptor);
            } else if (acceptor) {
                NetworkDestroyAcceptor(acceptor);
            }
        }
    }
    int OnAccept(INetConnection* con, INetAcceptor*) override {
        con->SetSink(this);
        cons.push_back(con);
        acceptTicks.push_back(GetTickCount());
        return 0;
    }
    void OnConnect(int, INetConnection*) override {}
    void OnDisconnect(int, INetConnection*) override {}
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    // Plays the server's side of the login: command 1 gets the fixed challenge with the chosen
    // status, command 3 is checked against the digest. Anything else with a readable header is
    // kept as a client's answer, and an unreadable header is dropped.
    int OnReceiveReliable(const uint8_t* data, int length, INetConnection* con) override {
        PE_Command_Header h;
        if (!ReadHeader(data, length, h)) {
            return 0;
        }
        HubcastBuffer body(kBodyBufferSize), message(kMessageBufferSize);
        if (h.Command == 1) {
            PE_Command_Challenge_Request request;
            request.ClientId = 7;
            request.Mode = 1;
            request.Challenge = challenge;
            SendMessage(con, body, message, request, ReplyTo{0, 0, challengeStatus});
        } else if (h.Command == 3) {
            PE_Command_Challenge_Result result;
            ReadBody(h, result);
            const bool right = result.Digest == ChallengeDigest(challenge, SharedMark());
            PE_Command_Authenticate_Result reply;
            reply.ClientId = 7;
            SendMessage(con, body, message, reply, ReplyTo{0, 0, uint16_t(right ? 0 : 5)});
            // The client may log in on more than one connection; the first is kept as the target
            // for the push methods.
            if (right && !loggedIn) {
                loggedIn = con;
            }
        } else {
            answers.emplace_back(h.Command, h.Status);
        }
        return 0;
    }
    template <typename T>
    void Push(const T& record) {
        // Needs a logged-in connection, so tests wait for loggedIn before they push.
        HubcastBuffer body(kBodyBufferSize), message(kMessageBufferSize);
        SendMessage(loggedIn, body, message, record);
    }
    void PushRaw(uint16_t command, int bodyLength) {
        std::vector<uint8_t> body(size_t(bodyLength), 0);
        HubcastBuffer message(kMessageBufferSize);
        SendEncoded(loggedIn, message, command, body.data(), bodyLength, ReplyTo{});
    }

    uint16_t challengeStatus = 0;
    const Bytes16 challenge = {0x5A, 0x5A, 0x5A, 0x5A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<INetAcceptor*> acceptors;
    std::vector<INetConnection*> cons;
    std::vector<uint32_t> acceptTicks;
    INetConnection* loggedIn = nullptr;
    std::vector<std::pair<uint16_t, uint16_t>> answers;
};

TEST_F(SessionTest, RefusedClientReportsFailureAndTriesAgainThirtySecondsLater) {
    ScriptedServer scripted;
    // Set before the client connects, as the status is read when its request arrives.
    scripted.challengeStatus = 3;
    scripted.Listen(port);
    const size_t ways = scripted.acceptors.size();  // TCP, and UDP where the network has it
    ASSERT_EQ(client.Connect(kLoopback, port, "refused"), 1);
    ASSERT_TRUE(Run([&] { return rec.ClientReached(1, 6); }));
    for (size_t slot = 0; slot < ways; ++slot) {
        EXPECT_EQ(client.Item(1)->SlotStateOf(int(slot)), HubcastClientItem::kFailed);
    }
    ASSERT_EQ(scripted.acceptTicks.size(), ways);
    ASSERT_TRUE(Run([&] { return scripted.acceptTicks.size() > ways; }, 1000));
    // The first "ways" entries belong to the first round of attempts, so the entry at that index
    // opens the second. With TCP and UDP that is entry 2 minus entry 0.
    const uint32_t waited = scripted.acceptTicks[ways] - scripted.acceptTicks[0];
    EXPECT_GE(waited, HubcastClientItem::kSlowRetryMs);
    EXPECT_LE(waited, HubcastClientItem::kSlowRetryMs + 2000);
}

TEST_F(SessionTest, ClientAnswersSerialRequestsAndReportsOnlyChanges) {
    ScriptedServer scripted;
    scripted.Listen(port);
    ASSERT_EQ(client.Connect(kLoopback, port, "follower"), 1);
    // The two ends learn of the login at different moments, so both are waited for.
    ASSERT_TRUE(Run([&] { return rec.ClientReached(1, 7) && scripted.loggedIn; }));

    PE_Command_Addserial_Request add;
    add.Serial = "S1";
    add.Text = "one";
    scripted.Push(add);
    scripted.Push(add);  // already known: answered, not reported
    PE_Command_Delserial_Request del;
    del.Serial = "NOPE";
    scripted.Push(del);        // unknown: answered, not reported
    scripted.PushRaw(33, 10);  // short: answered with status 1
    del.Serial = "S1";
    scripted.Push(del);
    ASSERT_TRUE(Run([&] { return scripted.answers.size() == 5; }));
    // 34 answers an addition and 36 a removal, in the order pushed: S1 twice, the unknown NOPE,
    // the short body with status 1, then S1 removed.
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {{34, 0}, {34, 0}, {36, 0}, {34, 1}, {36, 0}};
    EXPECT_EQ(scripted.answers, expected);
    ASSERT_EQ(rec.added.size(), 1u);
    EXPECT_EQ(rec.added[0].serial, "S1");
    ASSERT_EQ(rec.removed.size(), 1u);
    EXPECT_EQ(rec.removed[0].second, "S1");
}

TEST_F(SessionTest, ClientSessionsAndTheirCheckTimer) {
    struct Case {
        uint32_t ip;
        uint16_t port;
    };
    // Refused addresses must leave nothing behind: no check timer, and the next session still gets
    // number 1.
    for (const Case& c : {Case{0, 5000}, Case{0xFFFFFFFF, 5000}, Case{kLoopback, 0}}) {
        EXPECT_EQ(client.Connect(c.ip, c.port, "x"), -1);
    }
    EXPECT_FALSE(client.HasCheckTimer());
    EXPECT_EQ(client.Connect(kLoopback, port, nullptr), 1);
    EXPECT_EQ(client.Connect(kLoopback, port, "b"), 2);
    EXPECT_TRUE(client.HasCheckTimer());
    EXPECT_EQ(client.Event(0, 1, "S", "t"), 0);  // nobody logged in: nothing sent
    EXPECT_EQ(client.Disconnect(3), -1);
    EXPECT_EQ(client.Disconnect(2), 1);
    // The timer lasts as long as one session is left; Disconnect(0) then ends the remaining one
    // and the timer with it.
    EXPECT_TRUE(client.HasCheckTimer());
    EXPECT_EQ(client.Disconnect(0), 1);
    EXPECT_FALSE(client.HasCheckTimer());
    // Addressing the sessions as a group when there are none gives 0, while an unknown number
    // gives -1.
    EXPECT_EQ(client.Reconnect(0), 0);
    // Numbers are not reused: with sessions 1 and 2 gone the next one is 3.
    EXPECT_EQ(client.Connect(kLoopback, port, "c"), 3);
}

}  // namespace
