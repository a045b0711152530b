// The directory's connection-parameter record: conversion from the protocol's records, copies
// and comparison.
#include <gtest/gtest.h>

#include "serverconn/DServer.h"
#include "serverman/server/ConnServerParam.h"

namespace ServerMan {
namespace {

// The request keeps the caller's locals pointer, so that array must outlive every use of the
// returned record.
ServerConn::MSConnRequest MakeRequest(const char* const* locals, uint16_t count) {
    ServerConn::MSConnRequest r;
    r.endpoint.publicAddress = "10.1.2.3";
    r.endpoint.localCount = count;
    r.endpoint.localAddresses = locals;
    // Each port gets its own value, so a swapped pair or a wrong order shows up in the flattened
    // list.
    for (uint16_t i = 0; i < 4; ++i)
        r.endpoint.ports[i] = {static_cast<uint16_t>(100 + i), static_cast<uint16_t>(200 + i)};
    r.endpoint.flags = 3;
    r.endpoint.userName = "viewer";
    r.side.observedAddress = "127.0.0.1";
    r.side.clientTcpPort = 1;
    r.side.clientUdpPort = 2;
    r.side.listenerTcpPort = 3;
    r.side.listenerUdpPort = 4;
    r.side.flags = 5;
    return r;
}

TEST(ConnServerParam, DirectRecordDropsEmptyListTexts) {
    const char* locals[3] = {"192.168.0.2", nullptr, "192.168.0.4"};
    const char* withEmpty[3] = {"192.168.0.2", "", "192.168.0.4"};
    const char* const* lists[2] = {locals, withEmpty};
    // A null entry and an empty text are treated alike: both are skipped and the third address
    // moves up to index 1, leaving a count of 2.
    for (const char* const* list : lists) {
        CConnDServerParamHelper helper;
        EXPECT_EQ(helper.GetParam(), nullptr);
        helper.SetFromDirectoryDirect(MakeRequest(list, 3));
        const ConnServerParam* p = helper.GetParam();
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->direct.text, L"10.1.2.3");
        ASSERT_EQ(p->direct.count, 2u);
        EXPECT_STREQ(p->direct.list[1], L"192.168.0.4");
        // The four port pairs are flattened pair by pair into values 0 to 7, and the flags follow
        // at index 8.
        const uint16_t directValues[9] = {100, 200, 101, 201, 102, 202, 103, 203, 3};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(p->direct.values[i], directValues[i]) << i;
        EXPECT_STREQ(p->common.text, L"127.0.0.1");
        const uint16_t commonValues[5] = {1, 2, 3, 4, 5};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(p->common.values[i], commonValues[i]) << i;
        // An unused part has an empty text rather than a null one, but its list pointer is null,
        // so its count must be checked before the list is read.
        EXPECT_STREQ(p->relayA.text, L"");
        EXPECT_EQ(p->relayA.count, 0u);
        EXPECT_EQ(p->relayA.list, nullptr);
    }
}

TEST(ConnServerParam, RelayRecordLeavesTheDirectPartEmpty) {
    ServerConn::MSConnPairRequest pair;
    const ServerConn::MSConnRequest base = MakeRequest(nullptr, 0);
    // In a relay record the pair's direct endpoint lands in relayA and its relayed one in relayB;
    // the result's own direct part is not filled from it.
    pair.direct = base.endpoint;
    pair.relayed = base.endpoint;
    // This is the only difference between the two endpoints, so it alone shows whether they were
    // swapped.
    pair.relayed.publicAddress = "10.9.9.9";
    pair.side = base.side;
    CConnDServerParamHelper helper;
    helper.SetFromDirectoryRelay(pair);
    const ConnServerParam* p = helper.GetParam();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->direct.text, L"");
    EXPECT_EQ(p->direct.count, 0u);
    for (uint16_t v : p->direct.values)
        EXPECT_EQ(v, 0);
    EXPECT_STREQ(p->relayA.text, L"10.1.2.3");
    EXPECT_STREQ(p->relayB.text, L"10.9.9.9");
    EXPECT_EQ(p->relayB.values[8], 3);
}

TEST(ConnServerParam, CopiesAndComparison) {
    const char* locals[2] = {"Host-A", "192.168.0.3"};
    CConnDServerParamHelper a;
    CConnDServerParamHelper b;
    // An empty helper equals null, but a filled one equals neither null nor, in the check below,
    // an empty helper.
    EXPECT_TRUE(a.IsSame(nullptr));
    a.SetFromDirectoryDirect(MakeRequest(locals, 2));
    EXPECT_FALSE(a.IsSame(nullptr));
    EXPECT_FALSE(b.IsSame(a.GetParam()));
    b.SetFromParam(a.GetParam());
    EXPECT_TRUE(b.IsSame(a.GetParam()));
    EXPECT_NE(b.GetParam()->direct.list, a.GetParam()->direct.list);  // b owns its texts

    // Setting from itself keeps the record and its texts.
    const ConnServerParam* held = b.GetParam();
    // The argument points at b's own record, so releasing the old texts before copying would read
    // freed memory. The unchanged pointer shows that the record was kept.
    b.SetFromParam(held);
    EXPECT_EQ(b.GetParam(), held);
    EXPECT_STREQ(b.GetParam()->direct.list[0], L"Host-A");

    // Each row changes at most one thing against a, showing that local texts compare by exact
    // letter case and that the flags count as well.
    struct Case {
        const char* what;
        const char* local;
        uint16_t flags;
        bool same;
    } cases[] = {
        {"equal", "Host-A", 3, true},
        {"letter case differs", "host-a", 3, false},
        {"flag differs", "Host-A", 1, false},
    };
    for (const Case& c : cases) {
        const char* other[2] = {c.local, "192.168.0.3"};
        ServerConn::MSConnRequest r = MakeRequest(other, 2);
        r.endpoint.flags = c.flags;
        CConnDServerParamHelper h;
        h.SetFromDirectoryDirect(r);
        EXPECT_EQ(a.IsSame(h.GetParam()), c.same) << c.what;
    }
    // A reset returns the helper to its initial state, in which GetParam gives null.
    a.ResetParam();
    EXPECT_EQ(a.GetParam(), nullptr);
}

}  // namespace
}  // namespace ServerMan
