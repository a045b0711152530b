/*
 * Checks which connection attempts a strategy makes for a request, which one it reports as the
 * winner, and when it gives up. A test fills a TestRequest, passes it to a factory function and
 * casts the product to CDServerMSConnImp to look at its attempt table. The fixture's dialer
 * records the attempts, and the tests play the network by calling OnConnect, OnDisconnect or
 * StrategyLogIn on the recorded connections. Time comes from a VirtualClock and OnTimer is called
 * by hand, so deadlines are checked to the millisecond. Results land in a ResultSink, which has to
 * outlive the strategy reporting to it, and releases are seen through a ConnLog.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "serverconn/MSConnVariants.h"
#include "serverconn/MsgBuffer.h"
#include "serverconn/NetworkUse.h"
#include "serverconn/tests/StrategyFakes.h"

using namespace ServerConn;

namespace {

// The id placed in the request. A login whose camera list lacks it does not count, which the tests
// provoke with kStrategyCamera + 1.
constexpr uint32_t kStrategyCamera = 42;

// A request whose texts live as long as it does.
struct TestRequest {
    std::string pub = "20.0.0.1";
    std::string l1 = "10.0.0.1";
    std::string l2 = "10.0.0.2";
    // Points into l1 and l2, as request.cameras points to camera. A copied or moved TestRequest
    // would still refer to the old object, so build it in place and leave it there.
    const char* locals[2] = {};
    DServerCameraItem camera{kStrategyCamera, L"cam", "serial"};
    MSConnRequest request;

    // The side's flags come first, then the endpoint's; swapping them turns a TPL request into a
    // TLP one.
    TestRequest(uint16_t sideFlags, uint16_t endpointFlags, uint16_t port80Bits) {
        request.endpoint.flags = endpointFlags;
        request.side.flags = sideFlags;
        request.side.port80Bits = port80Bits;
        for (uint16_t k = 0; k < 4; ++k) {
            // The first number of a pair is dialled over TCP and the second over UDP, so k = 1
            // gives 1001 and 1101. The distinct values let a table row show which pair it came
            // from.
            request.endpoint.ports[k] = {static_cast<uint16_t>(1000 + k), static_cast<uint16_t>(1100 + k)};
        }
        request.endpoint.userName = "viewer";
        request.endpoint.userNameLength = 6;
        request.endpoint.password = "pw";
        request.endpoint.passwordLength = 2;
        request.cameraCount = 1;
        request.cameras = &camera;
        Fix();
    }
    // Call this again after assigning to pub, l1 or l2: an assignment may move the text and leave
    // the request with a stale c_str() pointer.
    void Fix() {
        locals[0] = l1.c_str();
        locals[1] = l2.c_str();
        request.endpoint.localAddresses = locals;
        request.endpoint.localCount = 2;
        request.endpoint.publicAddress = pub.c_str();
    }
};

struct Result {
    // Counts reports rather than just noting one, so a test can tell a single result from a
    // repeated one.
    int calls = 0;
    uint32_t handle = 0;
    INetConnection* primary = nullptr;
    INetConnection* secondary = nullptr;
    uint8_t inbound = 0;
    uint16_t version = 0;
    uint32_t userType = 0;
};

class ResultSink : public IDServerMSConnSink {
public:
    // Copies the arguments before the connections are destroyed below. From then on result.primary
    // and result.secondary serve for comparing addresses and must not be dereferenced. The
    // strategy, for its part, has to be finished with a winner when it makes this call.
    void OnConnResult(uint32_t handle, INetConnection* primary, INetConnection* secondary, uint8_t inbound,
                      uint8_t, uint8_t, uint16_t version, uint32_t userType, uint32_t) override {
        ++result.calls;
        result.handle = handle;
        result.primary = primary;
        result.secondary = secondary;
        result.inbound = inbound;
        result.version = version;
        result.userType = userType;
        // The receiver owns a winner: release it as a real owner would.
        for (INetConnection* c : {primary, secondary}) {
            // Both are null when a strategy reports failure, and secondary may be null for a
            // winner too.
            if (c != nullptr) {
                c->Disconnect(0);
                NetworkDestroyConnection(c);
            }
        }
    }
    Result result;
};

// A listener that opens nothing and reports port 0. Its one adjustable part is the UDP acceptor,
// whose presence decides whether a ULL strategy adds the "A" rows to its table.
class FakeListener : public IDServerMSConnection {
public:
    uint32_t OpenDeviceConnection(const MSConnRequest*, IDServerMSConnSink*, MSConnPolicy) override {
        return 0;
    }
    uint32_t OpenCameraConnection(const MSConnRequest*, IDServerMSConnSink*, MSConnPolicy) override {
        return 0;
    }
    bool CloseConnection(uint32_t) override { return false; }
    bool SetDeadline(uint32_t, uint32_t) override { return false; }
    uint16_t GetTcpPort() override { return 0; }
    uint16_t GetUdpPort() override { return 0; }
    INetAcceptor* GetUdpAcceptor() override { return acceptor; }
    INetAcceptor* GetTcpAcceptor() override { return nullptr; }
    INetAcceptor* acceptor = nullptr;
};

class Strategy : public ::testing::Test {
protected:
    // Holds the network library for the whole test. Connections are deleted in TearDown, so a
    // strategy or sink local to the test body is gone before that happens.
    void SetUp() override { NetworkThreadAddRef(); }
    void TearDown() override { NetworkThreadRelease(); }

    // "class.index kind address:port" for each attempt, in table order.
    std::vector<std::string> Table(const CDServerMSConnImp& s) const {
        std::vector<std::string> rows;
        // Follows the order of the attempt map, by class and then index, so the rows can be
        // compared with a fixed list whatever the order of dialling.
        for (const auto& [key, attempt] : s.Attempts()) {
            rows.push_back(std::to_string(key.cls) + "." + std::to_string(key.index) + " " +
                           FakeDialer::Describe(dialer.Find(attempt.primary)));
        }
        return rows;
    }

    FakeDialer dialer;
    ResultSink sink;
    // A deque because emplace_back leaves references to earlier elements valid; connections hold
    // pointers to these logs while more are added, and a vector could move them.
    std::deque<ConnLog> logs;  // outlive the connections, which the library deletes in TearDown
};

// UDP needs bit 1 in both flag words, so 2/2 gives it while 2/0 and 0/2 do not. Bit 0 is read
// separately for each end: side 0x03 with endpoint 0x02 sets sideP but not endpointP.
TEST_F(Strategy, VariantIsChosenFromTheFlags) {
    struct Case {
        uint16_t side;
        uint16_t endpoint;
        bool udp, sideP, endpointP;
    } cases[] = {
        {0x03, 0x02, true, true, false},   {0x01, 0x03, false, true, true},
        {0x02, 0x02, true, false, false},  {0x02, 0x00, false, false, false},
        {0x00, 0x02, false, false, false}, {0x02, 0x03, true, false, true},
    };
    for (const Case& c : cases) {
        MSConnSideInfo side;
        side.flags = c.side;
        MSConnEndpoint endpoint;
        endpoint.flags = c.endpoint;
        const MSConnVariantLetters l = ChooseVariant(side, endpoint);
        EXPECT_EQ(l.udp, c.udp) << c.side << "/" << c.endpoint;
        EXPECT_EQ(l.sideP, c.sideP);
        EXPECT_EQ(l.endpointP, c.endpointP);
    }
}

// Compares the whole attempt table per variant. The three letters in a case name are U or T for
// UDP or TCP, then P or L for the side, then P or L for the endpoint, as ChooseVariant derives
// them from the flags.
TEST_F(Strategy, ProgrammeTable) {
    // Local addresses are tried on port pair 1 alone, while the public address goes through all
    // four pairs in the order 1, 3, 0, 2, as the lists below show.
    const std::vector<std::string> localUdpTcp = {"1.1 U10.0.0.1:1101", "1.2 U10.0.0.2:1101",
                                                  "3.1 T10.0.0.1:1001", "3.2 T10.0.0.2:1001"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = localUdpTcp;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::vector<std::string> tcpPub5 = {"5.1 T20.0.0.1:1001", "5.2 T20.0.0.1:1003",
                                              "5.3 T20.0.0.1:1000", "5.4 T20.0.0.1:1002"};
    const std::vector<std::string> udpPub5 = {"5.1 U20.0.0.1:1101", "5.2 U20.0.0.1:1103",
                                              "5.3 U20.0.0.1:1100", "5.4 U20.0.0.1:1102"};
    // The same four public TCP rows under another class number, since the class they fall into
    // depends on the variant: 9 for ULL, 7 for UPP, ULP and UPL.
    auto tcpPub = [](int cls) {
        const std::string c = std::to_string(cls) + ".";
        return std::vector<std::string>{c + "1 T20.0.0.1:1001", c + "2 T20.0.0.1:1003",
                                        c + "3 T20.0.0.1:1000", c + "4 T20.0.0.1:1002"};
    };
    // Joins the parts in the order given. That order must be ascending by class, because the
    // result is compared with the sorted attempt map.
    auto cat = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    };
    struct Case {
        const char* name;
        uint16_t side, endpoint, port80;
        // 0 sets no restriction. With 0x2000 the remaining bits say what is allowed, so 0x2000
        // alone leaves nothing to dial, as ConstructionFailures checks.
        MSConnPolicy policy;
        bool acceptor;
        bool sameAddresses;
        std::vector<std::string> table;
        bool accepts;
    } cases[] = {
        {"TLL no port 80", 0, 0, 0, 0, false, false, with(tcpPub5), false},
        {"TLL port 80 by bit 0", 0, 0, 1, 0, false, false,
         cat({with(tcpPub5), {"7.1 T10.0.0.1:80", "7.2 T10.0.0.2:80", "9.1 T20.0.0.1:80"}}), false},
        {"TPP port 80 by bit 1", 1, 1, 2, 0, false, false,
         cat({with(tcpPub5), {"7.1 T20.0.0.1:80", "9.1 T10.0.0.1:80", "9.2 T10.0.0.2:80"}}), false},
        {"TLP", 0, 1, 1, 0, false, false,
         cat({with(tcpPub5), {"7.1 T20.0.0.1:80", "9.1 T10.0.0.1:80", "9.2 T10.0.0.2:80"}}), false},
        {"TPL", 1, 0, 3, 0, false, false, cat({with(tcpPub5), {"11.1 T20.0.0.1:80"}}), true},
        {"ULL with acceptor, bit 0 is not enough for U", 2, 2, 1, 0, true, false,
         cat({with(udpPub5), {"7.1 A20.0.0.1:1101", "7.2 A20.0.0.1:1100"}, tcpPub(9)}), true},
        {"ULL port 80, acceptor refused by policy", 2, 2, 2, 0x2000 | 0x3 | 0x4 | 0x8 | 0x10 | 0xC00 | 0x4000,
         true, false,
         cat({with(udpPub5), tcpPub(9), {"15.1 T10.0.0.1:80", "15.2 T10.0.0.2:80", "17.1 T20.0.0.1:80"}}),
         false},
        {"UPP", 3, 3, 2, 0, false, false,
         cat({with(udpPub5), tcpPub(7), {"9.1 T20.0.0.1:80", "11.1 T10.0.0.1:80", "11.2 T10.0.0.2:80"}}),
         false},
        {"ULP", 2, 3, 0, 0, false, false, cat({with(udpPub5), tcpPub(7)}), false},
        {"UPL", 3, 2, 2, 0, false, false, cat({with(udpPub5), tcpPub(7), {"13.1 T20.0.0.1:80"}}), true},
        {"local TCP of group A only",
         0,
         0,
         1,
         0x2000 | 0x4 | 0x1 | 0x400,
         false,
         false,
         {"3.1 T10.0.0.1:1001", "3.2 T10.0.0.2:1001"},
         false},
        {"one address everywhere: duplicates are not made",
         0,
         0,
         1,
         0,
         false,
         true,
         {"1.1 U10.0.0.1:1101", "3.1 T10.0.0.1:1001", "5.2 T10.0.0.1:1003", "5.3 T10.0.0.1:1000",
          "5.4 T10.0.0.1:1002", "7.1 T10.0.0.1:80"},
         false},
        {"TPL waiting for inbound only", 1, 0, 0, 0x1000, false, false, {}, true},
    };
    for (const Case& c : cases) {
        TestRequest r(c.side, c.endpoint, c.port80);
        if (c.sameAddresses) {
            // The strings change after the constructor took their pointers, hence the second Fix()
            // before the request is used.
            r.l2 = r.pub = r.l1;
            r.Fix();
        }
        // Declared before the strategy, so it is destroyed after it.
        FakeListener listener;
        int acceptorStandIn = 0;
        // The address of an int makes the pointer non-null and nothing more. No INetAcceptor lies
        // behind it, so no method may be called through it.
        listener.acceptor = c.acceptor ? reinterpret_cast<INetAcceptor*>(&acceptorStandIn) : nullptr;
        std::unique_ptr<IDServerMSConnImp> s(
            CreateCameraConnStrategy(1, &sink, &listener, r.request, c.policy));
        auto* base = dynamic_cast<CDServerMSConnImp*>(s.get());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(Table(*base), c.table) << c.name;
        EXPECT_EQ(s->AcceptsInbound(), c.accepts) << c.name;
        // A strategy that takes no inbound connections wants no camera either, not even the one it
        // was made for. One that does take them still turns down a foreign id.
        EXPECT_EQ(s->WantsCamera(kStrategyCamera), c.accepts) << c.name;
        EXPECT_FALSE(s->WantsCamera(kStrategyCamera + 1));
        // The dialer is shared by the loop's cases, so its records are dropped before the next one
        // starts.
        dialer.made.clear();
    }
}

// A strategy left with nothing to do throws while being made instead of reporting to the sink.
// "Inbound only" fails on TLL because that variant takes no inbound connections, whereas the same
// policy on TPL gives a valid strategy with an empty table.
TEST_F(Strategy, ConstructionFailures) {
    struct Case {
        const char* name;
        uint16_t side, endpoint;
        MSConnPolicy policy;
        bool noAddresses, noCameras, device;
        // A std::string, so that EXPECT_EQ compares the text of what() and not two pointers.
        std::string error;
    } cases[] = {
        {"own sockets only allows nothing", 0, 0, 0x2000, false, false, false, "connnull exception"},
        {"inbound only on TLL", 0, 0, 0x1000, false, false, false, "connnull exception"},
        {"inbound refused on ULL with nothing else", 2, 2, 0x0040, false, false, false, "connnull exception"},
        {"no address", 0, 0, 0, true, false, false, "connnull exception"},
        {"no cameras", 0, 0, 0, false, true, false, "camnull exception"},
        {"device id 0", 0, 0, 0, false, false, true, "camempty exception"},
    };
    for (const Case& c : cases) {
        TestRequest r(c.side, c.endpoint, 0);
        if (c.noAddresses) {
            r.l1 = r.l2 = "";
            r.pub = "not an address";
            r.Fix();
        }
        if (c.noCameras) {
            r.request.cameraCount = 0;
        }
        try {
            std::unique_ptr<IDServerMSConnImp> s(
                c.device ? CreateDeviceConnStrategy(1, &sink, nullptr, r.request, c.policy)
                         : CreateCameraConnStrategy(1, &sink, nullptr, r.request, c.policy));
            // Reached when the factory did not throw, which is the failure here.
            ADD_FAILURE() << c.name;
        } catch (const serverconn_exception& e) {
            EXPECT_EQ(e.what(), c.error) << c.name;
        }
        // The caller gets no object after a throw, so whatever had been dialled by then must
        // already be released. A case that dialled nothing passes this loop trivially.
        for (const auto& m : dialer.made) {
            EXPECT_TRUE(m.log->released) << c.name;
        }
        dialer.made.clear();
    }
}

// Adopt makes the graveyard the connection's sink and hands over ownership. Data and a successful
// connect leave a connection where it is; a failed connect or a disconnect releases it, and Clear
// releases the rest.
TEST_F(Strategy, GraveyardKeepsConnectionsUnreadUntilTheyEnd) {
    CDServerMSConnImpGargabe graveyard;
    FakeConnection* failed = new FakeConnection(&logs.emplace_back());
    FakeConnection* closed = new FakeConnection(&logs.emplace_back());
    FakeConnection* quiet = new FakeConnection(&logs.emplace_back());
    for (FakeConnection* c : {failed, closed, quiet}) {
        graveyard.Adopt(c);
        EXPECT_EQ(c->sink, &graveyard);
    }
    const uint8_t data[4] = {1, 2, 3, 4};
    quiet->sink->OnReceive(data, 4, quiet);
    // Code 0 means connected, so quiet stays, whereas the 5 given to failed below ends that
    // connection.
    quiet->sink->OnConnect(0, quiet);
    failed->sink->OnConnect(5, failed);
    closed->sink->OnDisconnect(3, closed);
    EXPECT_EQ(graveyard.Size(), 1u);
    EXPECT_TRUE(logs[0].released);
    EXPECT_TRUE(logs[1].released);
    EXPECT_FALSE(logs[2].released);
    graveyard.Clear();
    EXPECT_TRUE(logs[2].released);
}

// A separate suite name, because GoogleTest does not let TEST and TEST_F share one, and this
// arithmetic needs no fixture.
TEST(StrategyTime, SettleGraceAndWrappedTicks) {
    const struct {
        uint32_t e, settle, grace;
    } cases[] = {{0, 4000, 10000},      {2000, 6000, 12000},   {3000, 7000, 13000},   {4000, 8000, 14000},
                 {16000, 32000, 32000}, {16001, 32001, 32002}, {30000, 46000, 60000}, {60001, 76001, 90000},
                 {70000, 86000, 90000}, {80000, 90000, 90000}};
    for (const auto& c : cases) {
        EXPECT_EQ(CDServerMSConnImp::SettleTime(c.e), c.settle) << c.e;
        EXPECT_EQ(CDServerMSConnImp::GraceTime(c.e), c.grace) << c.e;
    }
    // The arguments are now, then start. Across the wrap, 0xFF ticks up to 0xFFFFFFFF plus 0x100
    // after it give 0x1FF; a plain uint32_t subtraction gives 0x200 and would not pass.
    EXPECT_EQ(ElapsedTicks(0x00000100, 0xFFFFFF00), 0x1FFu);
    EXPECT_EQ(ElapsedTicks(500, 200), 300u);
}

// A lower class number is better. A login in class 5 is held back while classes 1 and 3 may still
// succeed, and is reported once their deadlines have run out.
TEST_F(Strategy, WorseClassWaitsForBetterOnesThenWins) {
    zplat::VirtualClock clock(5000);
    TestRequest r(0, 0, 0);
    r.l2 = "";
    r.Fix();
    std::unique_ptr<IDServerMSConnImp> s(CreateCameraConnStrategy(3, &sink, nullptr, r.request, 0));
    auto* base = dynamic_cast<CDServerMSConnImp*>(s.get());
    // 1.1 UDP local, 3.1 TCP local, 5.1 to 5.4 TCP public.
    ASSERT_EQ(base->AttemptCount(), 6u);
    // Records are in dialling order, so index 2 is 5.1, after 1.1 and 3.1. The next assertion
    // guards that assumption.
    DialConnection* pub = dialer.made[2].connection;
    ASSERT_EQ(FakeDialer::Describe(pub), "T20.0.0.1:1001");

    clock.Advance(2000);
    pub->sink->OnConnect(0, pub);
    for (const auto& [key, attempt] : base->Attempts()) {
        // The first connect at 2000 ms resets the limits: the connected attempt gets
        // GraceTime(2000) = 12000 to log in, and the others SettleTime(2000) = 6000.
        EXPECT_EQ(attempt.deadline, attempt.primary == pub ? 12000u : 6000u) << key.cls << "." << key.index;
    }
    clock.Advance(1000);
    StrategyLogIn(pub, kStrategyCamera);
    // The login at 3000 ms sets the limit for the whole strategy to GraceTime(3000) = 13000.
    EXPECT_EQ(base->OverallLimit(), 13000u);
    EXPECT_EQ(sink.result.calls, 0);  // classes 1 and 3 still pending

    // A camera list without our camera drops only that attempt.
    DialConnection* other = dialer.made[3].connection;
    StrategyLogIn(other, kStrategyCamera + 1);
    EXPECT_TRUE(dialer.made[3].log->released);
    EXPECT_EQ(sink.result.calls, 0);

    // 1000 + 4999 puts the clock 5999 ms after the connect and 7999 ms after construction. Nothing
    // has expired yet, so the 6000 set at the connect is counted from the connect, not from the
    // start.
    clock.Advance(4999);
    base->OnConnect(0, nullptr);  // a report from no attempt of ours changes nothing
    base->OnTimer(0, nullptr);
    EXPECT_EQ(sink.result.calls, 0);
    clock.Advance(1);  // 6000 ms after the first connect: the pending ones expire
    base->OnTimer(0, nullptr);
    ASSERT_EQ(sink.result.calls, 1);
    EXPECT_EQ(sink.result.handle, 3u);
    EXPECT_EQ(sink.result.primary, pub);
    EXPECT_EQ(sink.result.version, 7);
    EXPECT_EQ(sink.result.userType, 2u);
    EXPECT_EQ(base->State(), 2);
    EXPECT_TRUE(dialer.made[0].log->released);
}

// A login in class 1 has no better class to wait for, so it is reported without a timer tick. The
// second half fails every attempt and expects a single report, even after a further OnTimer.
TEST_F(Strategy, BetterClassLoginWinsAtOnceAndFailuresReportOnce) {
    zplat::VirtualClock clock(0xFFFFF000);  // across the tick wrap
    TestRequest r(0, 0, 0);
    std::unique_ptr<IDServerMSConnImp> s(CreateCameraConnStrategy(4, &sink, nullptr, r.request, 0));
    auto* base = dynamic_cast<CDServerMSConnImp*>(s.get());
    DialConnection* udp1 = dialer.made[0].connection;
    // 8000 ticks from 0xFFFFF000 end at 0x0F40, past the wrap. Were elapsed time misread as huge
    // here, the attempts would count as expired and the login could not win.
    clock.Advance(8000);
    StrategyLogIn(udp1, kStrategyCamera);
    ASSERT_EQ(sink.result.calls, 1);
    EXPECT_EQ(sink.result.primary, udp1);
    EXPECT_EQ(base->AttemptCount(), 0u);
    // Starts at 1 because record 0 is the winner, which went to the sink; the losers are the
    // strategy's to release.
    for (size_t i = 1; i < dialer.made.size(); ++i) {
        EXPECT_TRUE(dialer.made[i].log->released);
    }

    ResultSink failed;
    std::unique_ptr<IDServerMSConnImp> f(CreateDeviceConnStrategy(
        5, &failed, nullptr,
        [&] {
            // The lambda returns a copy of the request that lives until the end of this statement.
            // Its address and camera pointers still lead into r, which must therefore stay alive.
            r.request.deviceId = 77;
            return r.request;
        }(),
        0));
    auto* fb = dynamic_cast<CDServerMSConnImp*>(f.get());
    // Collected first, because a failed connect can remove its attempt from the table and would
    // upset a loop still running over it.
    std::vector<DialConnection*> attempts;
    for (const auto& [key, attempt] : fb->Attempts()) {
        attempts.push_back(dialer.Find(attempt.primary));
    }
    for (DialConnection* c : attempts) {
        c->sink->OnConnect(5, c);
    }
    EXPECT_EQ(failed.result.calls, 1);
    EXPECT_EQ(failed.result.primary, nullptr);
    // Failure is reported with null connections and version 0xFFFF.
    EXPECT_EQ(failed.result.version, 0xFFFF);
    fb->OnTimer(0, nullptr);
    EXPECT_EQ(failed.result.calls, 1);
}

// SetDeadline can bring the end forward but not push it back. A first call of 5000 followed 1000
// ms later by 20000 still ends at 5000, while a second call of 1000 ends it at 1000 + 1000 = 2000.
TEST_F(Strategy, DeadlinesFromTheOwner) {
    zplat::VirtualClock clock(1000);
    TestRequest r(0, 0, 0);
    struct Case {
        // expiresAt must be greater than gap, or the unsigned subtraction in the loop wraps to a
        // huge advance.
        uint32_t first, gap, second, expiresAt;  // ms after the first call
    } cases[] = {{5000, 1000, 20000, 5000}, {5000, 1000, 1000, 2000}};
    for (const Case& c : cases) {
        // Fresh for each case, so calls starts at 0, and declared before the strategy so that it
        // outlives it.
        ResultSink results;
        std::unique_ptr<IDServerMSConnImp> s(CreateCameraConnStrategy(1, &results, nullptr, r.request, 0));
        auto* base = dynamic_cast<CDServerMSConnImp*>(s.get());
        s->SetDeadline(c.first);
        clock.Advance(c.gap);
        s->SetDeadline(c.second);
        // Stops 1 ms short of the deadline: 1000 + 3999 = 4999 in the first case, 1000 + 999 =
        // 1999 in the second. The single tick that follows must bring the failure.
        clock.Advance(c.expiresAt - c.gap - 1);
        base->OnTimer(0, nullptr);
        EXPECT_EQ(results.result.calls, 0);
        clock.Advance(1);
        base->OnTimer(0, nullptr);
        EXPECT_EQ(results.result.calls, 1) << c.second;
        EXPECT_EQ(results.result.primary, nullptr);
    }
}

// Makes a connection with a chosen GetType(), the value by which these tests tell UDP (3) from TCP
// (131). The raw pointer is owned by whoever adopts it, and the log must outlive the connection.
FakeConnection* Inbound(ConnLog* log, int type) {
    struct Typed : FakeConnection {
        Typed(ConnLog* l, int t) : FakeConnection(l), type(t) {}
        int GetType() override { return type; }
        int type;
    };
    return new Typed(log, type);
}

// T variants take inbound TCP connections in pairs, and U variants take single UDP connections;
// the wrong kind is released at once. In both, four inbound attempts are the limit.
TEST_F(Strategy, InboundConnections) {
    zplat::VirtualClock clock(0);
    {
        // TPL, inbound only: pairs of TCP connections; the fifth pair is refused.
        TestRequest r(1, 0, 0);
        std::unique_ptr<IDServerMSConnImp> s(CreateCameraConnStrategy(1, &sink, nullptr, r.request, 0x1000));
        auto* base = dynamic_cast<CDServerMSConnImp*>(s.get());
        ConnLog* udpLog = &logs.emplace_back();
        s->AdoptInbound(Inbound(udpLog, 3), 1);
        EXPECT_TRUE(udpLog->released);
        ConnLog* noFlagLog = &logs.emplace_back();
        s->AdoptInbound(Inbound(noFlagLog, 131), 4);
        EXPECT_TRUE(noFlagLog->released);
        std::vector<ConnLog*> pairLogs;
        // Ten connections make five pairs. Entries 0 to 7 fill the four attempts, so 8 and 9 are
        // the pair that finds no room.
        for (int i = 0; i < 10; ++i) {
            pairLogs.push_back(&logs.emplace_back());
            s->AdoptInbound(Inbound(pairLogs.back(), 131), 2);
        }
        EXPECT_EQ(base->AttemptCount(), 4u);
        EXPECT_TRUE(pairLogs[8]->released);
        EXPECT_TRUE(pairLogs[9]->released);
        // The login goes out on the first connection of each pair at once.
        for (const auto& [key, attempt] : base->Attempts()) {
            EXPECT_EQ(key.cls, 7u);
            EXPECT_TRUE(attempt.hasSecondary);
            // The cast holds because the inbound-only policy dials nothing, so each primary here
            // came from Inbound().
            EXPECT_FALSE(static_cast<FakeConnection*>(attempt.primary)->sent.empty());
            // The clock is still at 0, so this is GraceTime(0).
            EXPECT_EQ(attempt.deadline, 10000u);
        }
        // A held connection that closes before its partner is dropped.
        ConnLog* heldLog = &logs.emplace_back();
        FakeConnection* held = Inbound(heldLog, 131);
        s->AdoptInbound(held, 1);
        held->sink->OnDisconnect(3, held);
        EXPECT_TRUE(heldLog->released);
    }
    {
        // ULL: UDP connections; the fifth goes to the graveyard.
        TestRequest r(2, 2, 0);
        std::unique_ptr<IDServerMSConnImp> s(CreateCameraConnStrategy(1, &sink, nullptr, r.request, 0x1000));
        auto* base = dynamic_cast<CDServerMSConnImp*>(s.get());
        // For ULL an empty table does not mean failure while an inbound connection may still come.
        // The answer has turned to true once inbound connections have been adopted, as checked at
        // the end of this block.
        EXPECT_FALSE(s->CanFinishEmpty());
        ConnLog* tcpLog = &logs.emplace_back();
        s->AdoptInbound(Inbound(tcpLog, 131), 1);
        EXPECT_TRUE(tcpLog->released);
        for (int i = 0; i < 5; ++i) {
            s->AdoptInbound(Inbound(&logs.emplace_back(), 3), 1);
        }
        EXPECT_EQ(base->AttemptCount(), 4u);
        // Unlike the surplus TCP pair, which is released, the surplus UDP connection is kept in
        // the graveyard.
        EXPECT_EQ(base->GraveyardSize(), 1u);
        EXPECT_TRUE(s->CanFinishEmpty());
    }
    {
        // ULL with inbound refused by its policy and every outgoing attempt failed: failure only
        // when the overall limit passes.
        TestRequest r(2, 2, 0);
        ResultSink results;
        std::unique_ptr<IDServerMSConnImp> s(
            CreateCameraConnStrategy(1, &results, nullptr, r.request, 0x2000 | 0xF | 0xC00));
        auto* base = dynamic_cast<CDServerMSConnImp*>(s.get());
        std::vector<DialConnection*> attempts;
        for (const auto& [key, attempt] : base->Attempts()) {
            attempts.push_back(dialer.Find(attempt.primary));
        }
        for (DialConnection* c : attempts) {
            c->sink->OnConnect(5, c);
        }
        // A TLL strategy would have reported failure by now, as the device test above shows; ULL
        // keeps waiting although its table has emptied.
        EXPECT_EQ(results.result.calls, 0);
        clock.Advance(90000);
        base->OnTimer(0, nullptr);
        EXPECT_EQ(results.result.calls, 0);
        // The overall limit of 90000 has to be exceeded, not just reached, so failure comes at
        // 90001. The owner's deadline in DeadlinesFromTheOwner takes effect on the exact
        // millisecond.
        clock.Advance(1);
        base->OnTimer(0, nullptr);
        EXPECT_EQ(results.result.calls, 1);
    }
}

}  // namespace
