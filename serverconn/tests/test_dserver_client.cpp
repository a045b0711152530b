/*
 * Runs the DServer client and the listener for camera connections against fake connections and a
 * virtual clock. A client test calls Connect, finds the dialed paths in dialer.made and plays the
 * network by calling their sinks; the outcome shows in the recorded calls and in the last bytes
 * sent. Login keeps one order: a path is chosen, request 65 goes out, a challenge may be answered,
 * and an accepted reply leads to registration. The listener tests offer connections to OnAccept
 * and watch which are held, released or passed to a waiting strategy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "serverconn/DServerClient.h"
#include "serverconn/DServerListener.h"
#include "serverconn/Login.h"
#include "serverconn/NetworkUse.h"
#include "serverconn/tests/DServerSinkRecorder.h"
#include "serverconn/tests/StrategyFakes.h"

using namespace ServerConn;

namespace {

// Frames a body as a server message, with its length in bytes 4 and 5. byte2 can be set because
// the client reports its high nibble: 0x31 gives 3.
Bytes DMessage(uint8_t command, const Bytes& body, uint8_t byte2 = 0x01) {
    BodyBuilder b;
    b.U8('Z').U8(command).U8(byte2).U8(0x60).U16(static_cast<uint16_t>(body.size())).U16(0);
    b.bytes.insert(b.bytes.end(), body.begin(), body.end());
    return b.bytes;
}

// The long login reply: result, client id, observed address and port, flags, then optionally the
// verification group, the server text and the two extra words.
Bytes LoginReply(uint32_t result, uint32_t observed = 0x01020304, bool verify = false, uint8_t required = 0,
                 bool tail = false) {
    // The short form is 20 bytes. The fields carry no tags, so the tail cannot follow without the
    // 23-byte verification group, and asking for the tail adds that group too.
    BodyBuilder b;
    b.U32(result).U32(77).U32(observed).U16(6000).U16(0x8001).U32(0);
    if (verify || tail) {
        b.U8(0).U8(required).U32(1234).Text("CODE-TEXT", 17);
    }
    if (tail) {
        b.Text("Server name", 40).U32(5).U32(0);
    }
    return b.bytes;
}

// The clock, dialer and sink are members, so they exist before SetUp creates the client and
// outlive its destruction in TearDown. The network thread reference likewise spans the client's
// whole life.
class DServerClient : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkThreadAddRef();
        server = CreateDServer(&sink);
        facade = dynamic_cast<CDServer*>(server);
    }
    void TearDown() override {
        EXPECT_TRUE(DestroyDServer(server));
        NetworkThreadRelease();
    }

    // Feeds a message in on the chosen connection, so a path must have been chosen first. A failed
    // ASSERT leaves only this helper, and the test goes on.
    void Deliver(uint32_t handle, const Bytes& message) {
        CDServerImp* imp = facade->Find(handle);
        ASSERT_NE(imp, nullptr);
        INetConnection* active = imp->Active();
        ASSERT_NE(active, nullptr);
        imp->OnReceiveReliable(message.data(), static_cast<int>(message.size()), active);
    }
    // Gives the fake behind the chosen connection, or null once the handle is gone.
    DialConnection* Active(uint32_t handle) {
        CDServerImp* imp = facade->Find(handle);
        return imp != nullptr ? dialer.Find(imp->Active()) : nullptr;
    }
    // Connects over TCP only and brings the connection up: the login request is out.
    uint32_t ConnectTcp(const char* user = "operator") {
        // The list may still hold earlier connections, so the index of the new one is taken before
        // Connect. Policy 0x80 leaves a single path, which is chosen as soon as it comes up.
        const size_t first = dialer.made.size();
        const uint32_t handle = server->Connect("10.0.0.9", 5000, user, "secret", 0, 0x80);
        EXPECT_NE(handle, 0u);
        DialConnection* c = dialer.made[first].connection;
        // The handle may already be gone after this call, as happens with a user name that is too
        // long.
        c->sink->OnConnect(0, c);
        return handle;
    }

    zplat::VirtualClock clock{1000};
    FakeDialer dialer;
    RecordingDServerSink sink;
    IDServer* server = nullptr;
    CDServer* facade = nullptr;
};

// A refused Connect still uses up a number: after handle 1 come three refusals, and the next
// connection gets 5.
TEST_F(DServerClient, HandlesAreNeverGivenTwice) {
    EXPECT_EQ(server->Connect("10.0.0.1", 5000, "u", "p", 0, 0), 1u);
    EXPECT_EQ(server->Connect("not.an.address", 5000, "u", "p", 0, 0), 0u);
    EXPECT_EQ(server->Connect("0.0.0.0", 5000, "u", "p", 0, 0), 0u);
    EXPECT_EQ(server->Connect("10.0.0.1", 5000, "u", "p", 0, 0x400), 0u);  // no path allowed
    EXPECT_EQ(server->Connect("10.0.0.1", 5000, "u", "p", 0, 0), 5u);
    EXPECT_TRUE(server->Disconnect(1));
    EXPECT_FALSE(server->Disconnect(1));
    // A disconnect asked for by the caller is not reported back to it.
    EXPECT_TRUE(sink.calls.empty());
    // A live handle without a login reply gives 255, an unknown one 0.
    EXPECT_EQ(server->GetReplyNibble2(5), 255);
    EXPECT_EQ(server->GetReplyNibble2(9), 0);
    EXPECT_FALSE(server->Request112(5));  // nothing chosen yet
    // An implementation of the interface that CreateDServer did not make; DestroyDServer has to
    // turn it down.
    struct Other : IDServer {
        uint8_t GetReplyNibble2(uint32_t) override { return 0; }
        uint8_t GetReplyNibble3(uint32_t) override { return 0; }
        const ConnAddressInfo* GetPeerAddress(uint32_t) override { return nullptr; }
        const ConnAddressInfo* GetLocalAddress(uint32_t) override { return nullptr; }
        uint32_t Connect(const char*, uint16_t, const char*, const char*, uint8_t, uint32_t) override {
            return 0;
        }
        bool Disconnect(uint32_t) override { return false; }
        bool ContinueLogin(uint32_t, uint8_t) override { return false; }
        bool Request112(uint32_t) override { return false; }
        bool Request66(uint32_t) override { return false; }
        bool Request32(uint32_t, int32_t, uint32_t, const char* const*) override { return false; }
        bool Request109(uint32_t, uint32_t, const uint32_t*) override { return false; }
        bool Request87(uint32_t, uint32_t, const char* const*) override { return false; }
        bool Request99(uint32_t) override { return false; }
        bool Request101(uint32_t) override { return false; }
    } other;
    EXPECT_FALSE(DestroyDServer(&other));
}

TEST_F(DServerClient, PathsFollowPortFlagAndPolicy) {
    // U is a UDP connection, A one through the shared UDP acceptor, T is TCP. Port 80 is dialed
    // over TCP only, and not twice when it is also the given port. Policy 0x80 keeps TCP on the
    // given port, 0x100 the two UDP paths, 0x200 TCP on port 80. Port 80 under 0x80 leaves
    // nothing, so Connect returns 0.
    struct Case {
        uint16_t port;
        uint8_t tryPort80;
        uint32_t policy;
        std::vector<std::string> made;
    } cases[] = {
        {5000, 1, 0, {"U10.0.0.1:5000", "A10.0.0.1:5000", "T10.0.0.1:5000", "T10.0.0.1:80"}},
        {5000, 0, 0, {"U10.0.0.1:5000", "A10.0.0.1:5000", "T10.0.0.1:5000"}},
        {80, 1, 0, {"T10.0.0.1:80"}},
        {5000, 1, 0x80, {"T10.0.0.1:5000"}},
        {5000, 1, 0x100, {"U10.0.0.1:5000", "A10.0.0.1:5000"}},
        {5000, 1, 0x200, {"T10.0.0.1:80"}},
        {80, 1, 0x80, {}},
    };
    for (const Case& c : cases) {
        dialer.made.clear();
        const uint32_t handle = server->Connect("10.0.0.1", c.port, "u", "p", c.tryPort80, c.policy);
        std::vector<std::string> made;
        for (const auto& m : dialer.made) {
            made.push_back(FakeDialer::Describe(m.connection));
        }
        EXPECT_EQ(made, c.made) << c.port << " " << c.policy;
        EXPECT_EQ(handle != 0, !c.made.empty());
    }
}

// A path that comes up while a better one is pending is held back, and the timer point says how
// long. The point depends on the path's rank and on how long it took to come up.
TEST_F(DServerClient, WorsePathWaitsForABetterOne) {
    struct Case {
        const char* name;
        size_t up;  // index in creation order: 0 rank 2, 1 rank 1, 2 rank 3, 3 rank 4
        uint32_t after;
        uint32_t point;
    } cases[] = {
        {"TCP at 300 ms", 2, 300, 15000},
        {"UDP at 6000 ms", 0, 6000, 12000},
        {"UDP at 500 ms", 0, 500, 1500},
        {"TCP at 80 s", 2, 80000, 90000},
    };
    for (const Case& c : cases) {
        dialer.made.clear();
        const uint32_t handle = server->Connect("10.0.0.1", 5000, "u", "p", 1, 0);
        clock.Advance(c.after);
        DialConnection* up = dialer.made[c.up].connection;
        up->sink->OnConnect(0, up);
        CDServerImp* imp = facade->Find(handle);
        ASSERT_NE(imp, nullptr);
        EXPECT_EQ(imp->Active(), nullptr) << c.name;
        // The point counts from this Connect, not from the clock's zero: the third case starts at
        // 7300 and its path comes up at 7800, yet the point is 1500.
        EXPECT_EQ(imp->TimerPoint(), c.point) << c.name;
        // The best path comes up in time: it is chosen and the others are gone.
        DialConnection* best = dialer.made[1].connection;
        // Nothing ranks above this path, so it is chosen within the call and login request 65 goes
        // out at once.
        best->sink->OnConnect(0, best);
        EXPECT_EQ(imp->Active(), best) << c.name;
        EXPECT_TRUE(dialer.made[c.up].log->released);
        EXPECT_EQ(best->Last()[1], 65);
        EXPECT_EQ(sink.calls.back().op, "connect");
        EXPECT_EQ(sink.calls.back().status, 0);
    }
}

TEST_F(DServerClient, TimerChoosesWhatIsUpOrGivesUp) {
    uint32_t handle = server->Connect("10.0.0.1", 5000, "u", "p", 1, 0);
    DialConnection* tcp80 = dialer.made[3].connection;
    tcp80->sink->OnConnect(0, tcp80);
    // The timer is called by hand, without moving the clock. Only the port 80 path, the lowest
    // rank, is up, so the client settles for it.
    facade->Find(handle)->OnTimer(0, nullptr);
    EXPECT_EQ(Active(handle), tcp80);
    EXPECT_EQ(facade->Find(handle)->Tunnel(), 1);
    EXPECT_EQ(facade->Find(handle)->SideState().port80Bits, 3);

    dialer.made.clear();
    handle = server->Connect("10.0.0.1", 5000, "u", "p", 0, 0);
    // With no path up, the timer ends the attempt: status 1 is reported, the paths are released
    // and the handle is removed.
    facade->Find(handle)->OnTimer(0, nullptr);
    EXPECT_EQ(facade->Find(handle), nullptr);
    EXPECT_EQ(sink.calls.back().op, "connect");
    EXPECT_EQ(sink.calls.back().status, 1);
    for (const auto& m : dialer.made) {
        EXPECT_TRUE(m.log->released);
    }

    // Every path fails: reported once, the handle is gone.
    dialer.made.clear();
    // Emptied because the number of reports is checked below: three failed paths must give one.
    sink.calls.clear();
    handle = server->Connect("10.0.0.1", 5000, "u", "p", 0, 0);
    for (const auto& m : std::vector<FakeDialer::Made>(dialer.made)) {
        // The loop walks a copy of the list, so it stays valid even if a callback changes
        // dialer.made.
        m.connection->sink->OnConnect(5, m.connection);
    }
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].status, 1);
    EXPECT_EQ(facade->Find(handle), nullptr);
}

// Follows one connection through its life: login, challenge, registration, requests, a malformed
// reply, an unknown one and the close.
TEST_F(DServerClient, LoginWithChallengeAndRegistration) {
    const uint32_t handle = ConnectTcp();
    DialConnection* c = Active(handle);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Last(),
              BodyBuilder().U8('Z').U8(65).U8(1).U8(0x60).U16(20).U16(0).Text("operator", 20).bytes);

    const Bytes challenge = Hex("00112233445566778899AABBCCDDEEFF");
    Deliver(handle, DMessage(15, challenge));
    uint8_t expected[16];
    // The answer is made from the hex digest of the password and the 16 challenge bytes. The
    // expected bytes come from ComputeDServerAnswer itself, so this checks its inputs and the
    // framing, not the algorithm.
    const CMD5Digest key("secret");
    ComputeDServerAnswer(expected, key.Hex(), challenge.data());
    Bytes answer = BodyBuilder().U8('Z').U8(16).U8(1).U8(0x60).U16(16).U16(0).bytes;
    answer.insert(answer.end(), expected, expected + 16);
    EXPECT_EQ(c->Last(), answer);

    EXPECT_EQ(server->GetReplyNibble2(handle), 255);
    // Bytes 2 and 3 of this header are 0x31 and 0x60; their high nibbles are the 3 and 6 read back
    // below.
    Deliver(handle, DMessage(2, LoginReply(0, 0x01020304, false, 0, true), 0x31));
    EXPECT_EQ(server->GetReplyNibble2(handle), 3);
    EXPECT_EQ(server->GetReplyNibble3(handle), 6);
    const SinkCall* login = sink.Last("login");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->status, 0);
    // The flags 0x8001 have bits 0 and 15 set, hence the two ones after port 6000. The code 1234
    // is not among the values, since this reply does not ask for verification.
    ASSERT_FALSE(login->nullArray);
    // mask, observed address and port, flag bits 0 and 15, verification, extras.
    EXPECT_EQ(login->values, std::vector<uint32_t>({0x37, 0x01020304, 6000, 1, 1, 0, 0, 5, 0}));
    EXPECT_EQ(login->serials, std::vector<std::string>({"Server name"}));
    // The registration: listener TCP port, observed port, listener UDP port, addresses, flags.
    const Bytes reg = c->Last();
    // The body starts at byte 8, so bytes 8 to 13 are the three 16-bit ports, high byte first.
    ASSERT_GE(reg.size(), 16u);
    EXPECT_EQ(reg[1], 3);
    EXPECT_EQ(reg[8] << 8 | reg[9], facade->GetTcpPort());
    EXPECT_EQ(reg[10] << 8 | reg[11], 6000);
    EXPECT_EQ(reg[12] << 8 | reg[13], facade->GetUdpPort());
    // The server has seen a port only for the transport in use. For the other one the client gives
    // the port of its own listener.
    const DServerSideState side = facade->Find(handle)->SideState();
    EXPECT_EQ(side.clientTcpPort, 6000);  // TCP: the observed port
    EXPECT_EQ(side.clientUdpPort, facade->GetUdpPort());
    // No verification is pending, so there is nothing to continue.
    EXPECT_FALSE(server->ContinueLogin(handle, 1));

    // Requests go out on the chosen connection; replies come back as records.
    const char* texts[] = {"SN1"};
    EXPECT_TRUE(server->Request32(handle, 2, 1, texts));
    EXPECT_EQ(c->Last()[1], 32);
    EXPECT_EQ(c->Last()[12], 4);  // kind 2 goes as code 4
    EXPECT_TRUE(server->Request66(handle));
    // 0x4D is 77, the client id from LoginReply.
    EXPECT_EQ(c->Last(), Hex("5A 42 01 60 00 04 00 00 0000004D"));
    EXPECT_TRUE(server->Request112(handle));
    EXPECT_TRUE(server->Request99(handle));
    EXPECT_TRUE(server->Request101(handle));
    const uint32_t values[] = {1, 2};
    EXPECT_TRUE(server->Request109(handle, 2, values));
    EXPECT_TRUE(server->Request87(handle, 1, texts));
    // Five bytes cannot hold the 12-byte prefix of reply 113. The failure is reported as status 80
    // under that reply, and the connection stays up.
    Deliver(handle, DMessage(113, Bytes(5, 0)));
    ASSERT_NE(sink.Last("113"), nullptr);
    EXPECT_EQ(sink.Last("113")->status, 80);
    Deliver(handle, DMessage(200, {}));  // unknown: dropped
    EXPECT_EQ(sink.calls.back().op, "113");

    // The chosen connection closes.
    c->sink->OnDisconnect(3, c);
    // The reason 3 is not passed on: the report carries status 0.
    EXPECT_EQ(sink.calls.back().op, "disconnect");
    EXPECT_EQ(sink.calls.back().status, 0);
    EXPECT_EQ(facade->Find(handle), nullptr);
}

TEST_F(DServerClient, LoginResultsEndTheConnection) {
    // Server results are turned into the client's own codes; 5 ends as 4. So do bodies that are
    // too short: four zero bytes say success but lack the client id and the rest, and three bytes
    // do not even hold a result.
    struct Case {
        Bytes body;
        int32_t result;
    } cases[] = {
        {LoginReply(1), 3}, {LoginReply(2), 2},   {LoginReply(26), 9}, {LoginReply(27), 10},
        {LoginReply(5), 4}, {Hex("00000000"), 4}, {Hex("000000"), 4},
    };
    for (const Case& c : cases) {
        // A failed login removes its handle, so each case needs a new connection.
        const uint32_t handle = ConnectTcp();
        Deliver(handle, DMessage(2, c.body));
        EXPECT_EQ(sink.calls.back().op, "login");
        EXPECT_EQ(sink.calls.back().status, c.result);
        EXPECT_TRUE(sink.calls.back().nullArray);
        EXPECT_EQ(facade->Find(handle), nullptr);
    }
    const uint32_t handle = ConnectTcp();
    // A challenge one byte short of 16 is not answered and ends the login with status 4.
    Deliver(handle, DMessage(15, Bytes(15, 1)));
    EXPECT_EQ(sink.calls.back().status, 4);
    EXPECT_EQ(facade->Find(handle), nullptr);
}

TEST_F(DServerClient, UserNameWidth) {
    sink.calls.clear();
    // Twenty characters fill the field exactly and go out without a terminator.
    const uint32_t full = ConnectTcp("ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(
        Active(full)->Last(),
        BodyBuilder().U8('Z').U8(65).U8(1).U8(0x60).U16(20).U16(0).Text("ABCDEFGHIJKLMNOPQRST", 20).bytes);
    sink.calls.clear();
    const uint32_t tooLong = ConnectTcp("ABCDEFGHIJKLMNOPQRSTU");
    // The name is turned down when the path comes up. The single report has status 2, the same as
    // for a server result of 2.
    ASSERT_EQ(sink.calls.size(), 1u);  // no connect report
    EXPECT_EQ(sink.calls[0].op, "login");
    EXPECT_EQ(sink.calls[0].status, 2);
    EXPECT_EQ(facade->Find(tooLong), nullptr);
}

TEST_F(DServerClient, VerificationIsTheCallersDecision) {
    for (uint8_t proceed : {1, 0}) {
        const uint32_t handle = ConnectTcp();
        DialConnection* c = Active(handle);
        Deliver(handle, DMessage(2, LoginReply(0, 0, true, 1)));
        // This refers to an entry of sink.calls, so it is read only before ContinueLogin records
        // another call.
        const SinkCall& verify = sink.calls.back();
        ASSERT_EQ(verify.op, "verify");
        EXPECT_EQ(verify.values, std::vector<uint32_t>({1234, 3571}));
        EXPECT_EQ(verify.names[0], L"CODE-TEXT");
        EXPECT_EQ(c->Last()[1], 65);  // nothing registered by this layer
        // With 1 the login is reported as 0 and registration, command 3, goes out; with 0 it ends
        // with status 8 and the handle is removed. An accepted verification is used up, so a
        // second call returns false.
        EXPECT_TRUE(server->ContinueLogin(handle, proceed));
        EXPECT_EQ(sink.calls.back().op, "login");
        if (proceed != 0) {
            EXPECT_EQ(sink.calls.back().status, 0);
            EXPECT_EQ(sink.calls.back().values[0], 0x0Fu);
            EXPECT_EQ(c->Last()[1], 3);
            EXPECT_FALSE(server->ContinueLogin(handle, 1));
        } else {
            EXPECT_EQ(sink.calls.back().status, 8);
            EXPECT_EQ(facade->Find(handle), nullptr);
        }
    }
    // A verification group that does not ask for it registers at once.
    const uint32_t handle = ConnectTcp();
    // The group is present but its required byte is 0, so the login completes without
    // ContinueLogin.
    Deliver(handle, DMessage(2, LoginReply(0, 0, true, 0)));
    EXPECT_EQ(sink.calls.back().op, "login");
    EXPECT_EQ(sink.calls.back().status, 0);
}

TEST_F(DServerClient, RegistrationOverUdpFromALocalAddress) {
    const uint32_t handle = server->Connect("10.0.0.1", 5000, "u", "p", 0, 0x100);
    DialConnection* udp = dialer.made[0].connection;
    // The plain UDP path comes up first but ranks second, so the client still waits, and the
    // shared one is chosen when it follows.
    udp->sink->OnConnect(0, udp);
    DialConnection* shared = dialer.made[1].connection;
    shared->sink->OnConnect(0, shared);
    ASSERT_EQ(Active(handle), shared);
    EXPECT_EQ(shared->acceptor, facade->GetUdpAcceptor());
    // The observed address 0x7F000001 is 127.0.0.1.
    Deliver(handle, DMessage(2, LoginReply(0, 0x7F000001)));
    const DServerSideState side = facade->Find(handle)->SideState();
    EXPECT_EQ(side.flags & 2, 2);
    EXPECT_EQ(side.clientUdpPort, 6000);  // UDP: the observed port
    EXPECT_EQ(side.clientTcpPort, facade->GetTcpPort());
    const bool local = std::find(side.localAddresses.begin(), side.localAddresses.end(), 0x7F000001u) !=
                       side.localAddresses.end();
    EXPECT_EQ(side.flags & 1, local ? 1 : 0);
    // The flags are the last byte of the registration, so the message sent is compared with the
    // state kept.
    EXPECT_EQ(Active(handle)->Last().back(), side.flags);
}

// --- the listener ---

class Listener : public ::testing::Test {
protected:
    void SetUp() override { NetworkThreadAddRef(); }
    void TearDown() override { NetworkThreadRelease(); }

    // Receives results and destroys the connections handed over with them. onResult runs first, so
    // a test can act on the handle while both connections still exist.
    struct Results : IDServerMSConnSink {
        void OnConnResult(uint32_t handle, INetConnection* primary, INetConnection* secondary, uint8_t,
                          uint8_t, uint8_t, uint16_t, uint32_t, uint32_t) override {
            handles.push_back(handle);
            if (onResult) {
                onResult(handle);
            }
            for (INetConnection* c : {primary, secondary}) {
                if (c != nullptr) {
                    NetworkDestroyConnection(c);
                }
            }
        }
        std::vector<uint32_t> handles;
        std::function<void(uint32_t)> onResult;
    };

    FakeConnection* Inbound(int type) {
        // Gives the fake a fixed type, because the type decides whether OnAccept holds a
        // connection.
        struct Typed : FakeConnection {
            Typed(ConnLog* l, int t) : FakeConnection(l), type(t) {}
            int GetType() override { return type; }
            int type;
        };
        // Adding to the end of a deque leaves the addresses of earlier entries valid, and each
        // connection keeps a pointer to its log; a vector could move them. logs.back() is the log
        // of the newest connection.
        return new Typed(&logs.emplace_back(), type);
    }
    static Bytes Announce(uint32_t camera, uint32_t flags = 2) {
        // The message is 1 + 1 + 2 + 4 * 4 = 20 bytes, with the camera id at byte 12.
        return BodyBuilder().U8('P').U8(12).U16(0).U32(flags).U32(0).U32(camera).U32(0).bytes;
    }

    zplat::VirtualClock clock{0};
    FakeDialer dialer;
    std::deque<ConnLog> logs;
    Results results;
};

// A camera request for a TPL strategy that waits for inbound connections only.
struct InboundRequest {
    DServerCameraItem camera;
    MSConnRequest request;
    // request.cameras points at this object's own member, so a copy would still refer to the
    // camera of the first object.
    explicit InboundRequest(uint32_t cameraId) : camera{cameraId, L"", ""} {
        request.endpoint.publicAddress = "20.0.0.1";
        request.side.flags = 1;
        request.cameraCount = 1;
        request.cameras = &camera;
    }
};

TEST_F(Listener, RandomPortsInRange) {
    {
        CDServerMSConnection listener;
        for (uint16_t port : {listener.GetTcpPort(), listener.GetUdpPort()}) {
            EXPECT_GE(port, 5000);
            EXPECT_LE(port, 14999);
        }
        EXPECT_NE(listener.GetUdpAcceptor(), nullptr);
    }
    // When opening is refused 25 times the listener is still constructed, but with TCP port 0 and
    // no UDP acceptor.
    dialer.acceptorRefusals = 25;
    CDServerMSConnection refused;
    EXPECT_EQ(refused.GetTcpPort(), 0);
    EXPECT_EQ(refused.GetUdpAcceptor(), nullptr);
    EXPECT_EQ(dialer.acceptors.back()->opened.size(), 25u);
}

TEST_F(Listener, HandlesAndResults) {
    CDServerMSConnection listener;
    InboundRequest r(5);
    MSConnRequest empty;
    // A null receiver is refused without using a number, so the next handle is 1. The empty
    // request does use up number 2, so the one after it gets 3.
    EXPECT_EQ(listener.OpenCameraConnection(&r.request, nullptr, 0), 0u);
    EXPECT_EQ(listener.OpenCameraConnection(&r.request, &results, 0x1000), 1u);
    EXPECT_EQ(listener.OpenCameraConnection(&empty, &results, 0), 0u);
    const uint32_t second = listener.OpenCameraConnection(&r.request, &results, 0x1000);
    EXPECT_EQ(second, 3u);
    EXPECT_TRUE(listener.SetDeadline(second, 1000));
    // The receiver closes the handle from inside the report; the strategy's own timer reports.
    results.onResult = [&](uint32_t handle) {
        // During its report the handle no longer takes a deadline, but it can still be closed,
        // once. The listener must therefore cope with a handle that goes away inside the callback.
        EXPECT_FALSE(listener.SetDeadline(handle, 1));
        EXPECT_TRUE(listener.CloseConnection(handle));
        EXPECT_FALSE(listener.CloseConnection(handle));
    };
    // At most 50 * 100 ms of virtual time pass. Moving the clock is not enough; pending messages
    // must also be pumped for the timer to run.
    for (int i = 0; i < 50 && results.handles.empty(); ++i) {
        clock.Advance(100);
        zplat::PumpPending();
    }
    // Handle 1 was given no deadline and has not reported, so it is still there to be closed
    // below.
    EXPECT_EQ(results.handles, std::vector<uint32_t>({second}));
    EXPECT_FALSE(listener.SetDeadline(99, 1));
    EXPECT_TRUE(listener.CloseConnection(1));
    EXPECT_FALSE(listener.CloseConnection(1));
}

TEST_F(Listener, InboundOnlyWhileAStrategyWaits) {
    CDServerMSConnection listener;
    FakeConnection* early = Inbound(131);
    listener.OnAccept(early, nullptr);
    EXPECT_TRUE(logs.back().released);  // nobody waits yet
    InboundRequest wants7(7);
    const uint32_t handle = listener.OpenCameraConnection(&wants7.request, &results, 0x1000);
    ASSERT_NE(handle, 0u);

    const int kinds[] = {129, 1};
    // Types 129 and 1 are released even while a strategy waits, whereas 131 and, further down, 3
    // are held.
    for (int kind : kinds) {
        listener.OnAccept(Inbound(kind), nullptr);
        EXPECT_TRUE(logs.back().released) << kind;
    }
    FakeConnection* c = Inbound(131);
    listener.OnAccept(c, nullptr);
    EXPECT_EQ(listener.InboundCount(), 1u);
    // The three bad messages each differ from a good one in one way: 19 bytes, 21 bytes, or
    // command 13 for 12. They are ignored and the connection stays held, so a good announcement
    // can still follow on it.
    Bytes shortAnnounce = Announce(7);
    shortAnnounce.pop_back();
    Bytes longAnnounce = Announce(7);
    longAnnounce.push_back(0);
    Bytes otherCommand = Announce(7);
    otherCommand[1] = 13;
    for (const Bytes& bad : {shortAnnounce, longAnnounce, otherCommand}) {
        c->sink->OnReceiveReliable(bad.data(), static_cast<int>(bad.size()), c);
        EXPECT_EQ(listener.InboundCount(), 1u);
    }
    // Unclaimed: it waits for a strategy that wants camera 9.
    const Bytes for9 = Announce(9);
    c->sink->OnReceiveReliable(for9.data(), 20, c);
    EXPECT_EQ(listener.InboundCount(), 1u);
    InboundRequest wants9(9);
    // A new strategy picks up a connection that announced its camera earlier, so the announcement
    // may come before the request.
    ASSERT_NE(listener.OpenCameraConnection(&wants9.request, &results, 0x1000), 0u);
    EXPECT_EQ(listener.InboundCount(), 0u);
    EXPECT_FALSE(logs.back().released);  // held by the strategy for its pair

    // A claimed announcement goes straight to the strategy.
    FakeConnection* d = Inbound(131);
    listener.OnAccept(d, nullptr);
    const Bytes for7 = Announce(7);
    d->sink->OnReceiveReliable(for7.data(), 20, d);
    EXPECT_EQ(listener.InboundCount(), 0u);

    // Only so many are held, and the unclaimed ones go after 90 s.
    for (size_t i = 0; i < CDServerMSConnection::kMaxInbound + 1; ++i) {
        // One more than the limit is offered, and the last one is released at once.
        listener.OnAccept(Inbound(3), nullptr);
    }
    EXPECT_EQ(listener.InboundCount(), CDServerMSConnection::kMaxInbound);
    EXPECT_TRUE(logs.back().released);
    // At 89999 ms they are still held and at 90000 ms they go, so the limit itself counts as
    // expired.
    clock.Advance(89999);
    listener.OnTimer(0, nullptr);
    EXPECT_EQ(listener.InboundCount(), CDServerMSConnection::kMaxInbound);
    clock.Advance(1);
    listener.OnTimer(0, nullptr);
    EXPECT_EQ(listener.InboundCount(), 0u);
}

}  // namespace
