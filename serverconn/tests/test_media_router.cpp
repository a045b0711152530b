/*
 * Drives CMSMediaRouter through fakes to see which routes it lists, which of them it dials and
 * which connection it hands over. Description supplies addresses, ports and flags, StartMedia
 * makes the dialer record its attempts, and LogIn plays the server's side on one of them. Outcomes
 * arrive at Owner, while a virtual clock and direct calls to OnTimer take the place of real
 * waiting. The fixture holds a reference to the network thread for the length of a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "serverconn/MSMediaRouter.h"
#include "serverconn/NetworkUse.h"
#include "serverconn/tests/StrategyFakes.h"

using namespace ServerConn;

namespace {

// The arguments of one OnMediaRouted call. The connection has already been destroyed by the time a
// test looks at it, so the pointer may be compared but not followed.
struct Routed {
    uint32_t cameraId;
    INetConnection* connection;
    uint8_t transport;
    uint8_t serverMode;
    uint8_t streamByte;
    uint32_t session;
};

class Owner : public IMediaRouteOwner {
public:
    std::string RouteUserName() override { return "viewer"; }
    std::string RoutePassword() override { return "pw"; }
    void OnMediaRouted(uint32_t cameraId, INetConnection* connection, uint8_t transport, uint8_t serverMode,
                       uint8_t streamByte, uint32_t session) override {
        routed.push_back({cameraId, connection, transport, serverMode, streamByte, session});
        // The receiver owns the connection it is given and has to destroy it. A null connection
        // means that the request failed and there is nothing to destroy.
        if (connection != nullptr) {
            NetworkDestroyConnection(connection);
        }
    }
    std::vector<Routed> routed;
};

// The endpoint holds raw pointers into the strings and the array of this same object. A copy would
// keep pointing at the original, and changing one of the strings calls for Fix afterwards.
struct Description {
    std::string pub = "20.0.0.1";
    std::string l1 = "10.0.0.1";
    std::string l2 = "10.0.0.2";
    const char* locals[2] = {};
    MSConnEndpoint endpoint;
    MSConnSideInfo side;
    Description(uint16_t sideFlags, uint16_t endpointFlags, uint16_t port80Bits) {
        side.flags = sideFlags;
        side.port80Bits = port80Bits;
        endpoint.flags = endpointFlags;
        for (uint16_t k = 0; k < 4; ++k) {
            // The port number tells where a route came from: 1000 + k is the TCP port of pair k
            // and 1100 + k its UDP port, so U...:1103 is the UDP port of pair 3.
            endpoint.ports[k] = {static_cast<uint16_t>(1000 + k), static_cast<uint16_t>(1100 + k)};
        }
        Fix();
    }
    void Fix() {
        locals[0] = l1.c_str();
        locals[1] = l2.c_str();
        endpoint.localAddresses = locals;
        endpoint.localCount = 2;
        endpoint.publicAddress = pub.c_str();
    }
};

std::vector<std::string> Describe(const std::vector<MSMediaRoute>& routes) {
    std::vector<std::string> out;
    for (const MSMediaRoute& r : routes) {
        out.push_back(std::string(r.transport == 1 ? "T" : "U") + FormatIPv4(r.address) + ":" +
                      std::to_string(r.port) + (r.addressKind == 1 ? " local" : " public") +
                      (r.portGroup == 1 ? " A" : " B"));
    }
    return out;
}

class MediaRouter : public ::testing::Test {
protected:
    void SetUp() override { NetworkThreadAddRef(); }
    void TearDown() override { NetworkThreadRelease(); }

    std::vector<std::string> Started() const {
        std::vector<std::string> out;
        for (const auto& m : dialer.made) {
            out.push_back(FakeDialer::Describe(m.connection));
        }
        return out;
    }
    // Connects an attempt and answers its media login.
    static void LogIn(DialConnection* c, uint32_t session) {
        c->sink->OnConnect(0, c);
        ASSERT_EQ(c->Last()[1], 1);
        Bytes m = MSMessage(2, Bytes(16, 3));
        c->sink->OnReceiveReliable(m.data(), static_cast<int>(m.size()), c);
        ASSERT_EQ(c->Last()[1], 3);
        m = MSMessage(4, BodyBuilder().U32(session).bytes);
        c->sink->OnReceiveReliable(m.data(), static_cast<int>(m.size()), c);
    }

    zplat::VirtualClock clock{0};
    FakeDialer dialer;
    Owner owner;
};

// Local routes come first and use pair 1 alone. Public ones go through the pairs in the order 1,
// 0, 3, 2, which alternates groups A and B, with UDP before TCP. Port 80 closes the list.
TEST_F(MediaRouter, RouteLists) {
    const std::vector<std::string> local = {"U10.0.0.1:1101 local A", "U10.0.0.2:1101 local A",
                                            "T10.0.0.1:1001 local A", "T10.0.0.2:1001 local A"};
    const std::vector<std::string> udpPub = {"U20.0.0.1:1101 public A", "U20.0.0.1:1100 public B",
                                             "U20.0.0.1:1103 public A", "U20.0.0.1:1102 public B"};
    const std::vector<std::string> tcpPub = {"T20.0.0.1:1001 public A", "T20.0.0.1:1000 public B",
                                             "T20.0.0.1:1003 public A", "T20.0.0.1:1002 public B"};
    const std::string t1 = "T10.0.0.1:80 local A", t2 = "T10.0.0.2:80 local A", tp = "T20.0.0.1:80 public A";
    auto cat = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    };
    // Public UDP routes appear in the rows with flags 2 and 2 or 3 and 3. The port 80 value
    // decides the tail: 0 leaves it out, 1 puts the local addresses first, and 2 puts the public
    // one first, or lists it alone when the flags are 1 and 0.
    struct Case {
        const char* name;
        uint16_t side, endpoint, port80;
        std::vector<std::string> mixed;
    } cases[] = {
        {"TLL", 0, 0, 1, cat({local, tcpPub, {t1, t2, tp}})},
        {"TLL without port 80", 0, 0, 0, cat({local, tcpPub})},
        {"ULL", 2, 2, 1, cat({local, udpPub, tcpPub, {t1, t2, tp}})},
        {"UPP", 3, 3, 2, cat({local, udpPub, tcpPub, {tp, t1, t2}})},
        {"TPL", 1, 0, 2, cat({local, tcpPub, {tp}})},
    };
    for (const Case& c : cases) {
        Description d(c.side, c.endpoint, c.port80);
        CMSMediaRouter router(&owner, d.endpoint, d.side, 0);
        EXPECT_EQ(Describe(router.MixedRoutes()), c.mixed) << c.name;
        // The TCP list has to be the mixed list with the UDP routes taken out and the order kept,
        // so it is derived here instead of written out again.
        std::vector<std::string> tcp;
        for (const std::string& r : c.mixed) {
            if (r[0] == 'T') {
                tcp.push_back(r);
            }
        }
        EXPECT_EQ(Describe(router.TcpRoutes()), tcp) << c.name;
    }
}

TEST_F(MediaRouter, WhatStarts) {
    // Route kind 1 dials TCP routes alone and policy 0 restricts nothing. As the rows show, 0x2
    // admits public addresses, 0x4 TCP, 0x10 port 80 and 0x800 group B. With 0x14 no address kind
    // is admitted, so nothing is dialled. When the public address equals the first local one, its
    // routes to ports 1001 and 80 repeat local ones and are dialled once, leaving 7 of 9.
    struct Case {
        const char* name;
        int routeKind;
        MSConnPolicy policy;
        bool samePublic;
        std::vector<std::string> started;
    } cases[] = {
        {"TCP only",
         1,
         0,
         false,
         {"T10.0.0.1:1001", "T10.0.0.2:1001", "T20.0.0.1:1001", "T20.0.0.1:1000", "T20.0.0.1:1003",
          "T20.0.0.1:1002", "T10.0.0.1:80", "T10.0.0.2:80", "T20.0.0.1:80"}},
        {"TCP and port 80 with neither address kind", 2, 0x14, false, {}},
        {"public TCP of group B", 2, 0x2 | 0x4 | 0x800, false, {"T20.0.0.1:1000", "T20.0.0.1:1002"}},
        {"public port 80 only", 2, 0x2 | 0x10, false, {"T20.0.0.1:80"}},
        {"public equals local",
         1,
         0,
         true,
         {"T10.0.0.1:1001", "T10.0.0.2:1001", "T10.0.0.1:1000", "T10.0.0.1:1003", "T10.0.0.1:1002",
          "T10.0.0.1:80", "T10.0.0.2:80"}},
    };
    for (const Case& c : cases) {
        Description d(0, 0, 1);
        if (c.samePublic) {
            d.pub = d.l1;
            // The endpoint still points at the text of the old public address, so the pointers are
            // taken again.
            d.Fix();
        }
        dialer.made.clear();
        CMSMediaRouter router(&owner, d.endpoint, d.side, c.policy);
        // With no route left StartMedia returns false and the camera does not become pending, so
        // no later report is owed to the owner.
        EXPECT_EQ(router.StartMedia(9, c.routeKind, 4), !c.started.empty()) << c.name;
        EXPECT_EQ(Started(), c.started) << c.name;
        EXPECT_EQ(router.IsPending(9), !c.started.empty());
    }
}

TEST_F(MediaRouter, BestRankWinsOrTheTimeLimitDecides) {
    Description d(0, 0, 0);
    CMSMediaRouter router(&owner, d.endpoint, d.side, 0);
    ASSERT_TRUE(router.StartMedia(9, 2, 4));
    // 0 U L1, 1 U L2, 2 T L1, 3 T L2 ...
    DialConnection* rank2 = dialer.made[1].connection;
    clock.Advance(3000);
    LogIn(rank2, 55);
    // The second-ranked attempt logs in at 3000 but is held back, because a better one is still
    // open. At 3000 + 3999 = 6999 the timer does nothing, and one millisecond later the limit of
    // 7000 is reached and the held connection is handed over.
    EXPECT_EQ(router.TimeLimit(9), 7000u);
    EXPECT_TRUE(owner.routed.empty());
    clock.Advance(3999);
    router.OnTimer(0, nullptr);
    EXPECT_TRUE(owner.routed.empty());
    clock.Advance(1);
    router.OnTimer(0, nullptr);
    ASSERT_EQ(owner.routed.size(), 1u);
    EXPECT_EQ(owner.routed[0].connection, rank2);
    EXPECT_EQ(owner.routed[0].transport, 2);
    EXPECT_EQ(owner.routed[0].serverMode, 1);
    EXPECT_EQ(owner.routed[0].streamByte, 4);
    EXPECT_EQ(owner.routed[0].session, 55u);
    EXPECT_TRUE(dialer.made[0].log->released);
    EXPECT_FALSE(router.IsPending(9));

    // Rank 1 logging in is handed over at once; the others are closed.
    dialer.made.clear();
    // Two requests run side by side. The attempts of camera 10 are recorded first, so made[0] is
    // its best route, and its success must leave camera 11 pending.
    ASSERT_TRUE(router.StartMedia(10, 2, 1));
    ASSERT_TRUE(router.StartMedia(11, 1, 1));
    LogIn(dialer.made[0].connection, 77);
    ASSERT_EQ(owner.routed.size(), 2u);
    EXPECT_EQ(owner.routed[1].cameraId, 10u);
    EXPECT_EQ(owner.routed[1].session, 77u);
    EXPECT_TRUE(router.IsPending(11));

    // Every attempt of camera 11 fails: the request fails.
    for (const auto& m : std::vector<FakeDialer::Made>(dialer.made)) {
        if (!m.log->released) {
            m.connection->sink->OnConnect(5, m.connection);
        }
    }
    ASSERT_EQ(owner.routed.size(), 3u);
    EXPECT_EQ(owner.routed[2].cameraId, 11u);
    EXPECT_EQ(owner.routed[2].connection, nullptr);
    EXPECT_FALSE(router.IsPending(11));
}

}  // namespace
