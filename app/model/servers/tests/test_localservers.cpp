// Local servers filed by device id, and the flat server list with the local servers first.
#include <gtest/gtest.h>

#include "app/model/servers/LocalServerMan.h"
#include "app/model/servers/ServerKernelListMan.h"
#include "app/model/servers/tests/ServersFixture.h"

namespace servers_test {
namespace {

// Runs CLocalServerMan and CServerKernelListMan over the server kernel that the base fixture
// provides. Logging in a device gives a server key, and the local manager files the device id and
// that key so that each can be found from the other. The flat list joins these local servers with
// the kernel's server tree, and the tests walk it from both ends to show that the two directions
// agree. Logouts go through the kernel, and both objects must follow them without being told by
// the test.
class LocalServersTest : public ServersTest {
protected:
    void SetUp() override {
        ServersTest::SetUp();
        local = std::make_unique<CLocalServerMan>(serverKernel.get());
        list = std::make_unique<CServerKernelListMan>(serverKernel.get(), local.get());
    }
    // Released in reverse order of creation: the list was given a pointer to the local manager,
    // and both were given the kernel that the base fixture owns.
    void TearDown() override {
        list.reset();
        local.reset();
        ServersTest::TearDown();
    }
    static LocalServerInfo Device(int id, const wchar_t* name, int port = 9000) {
        LocalServerInfo info;
        info.id = id;
        info.name = name;
        info.address = L"127.0.0.2";
        info.port = port;
        info.password = L"pw";
        return info;
    }
    std::vector<uint32_t> Forwards() {
        std::vector<uint32_t> keys;
        for (uint32_t s = list->GetFirstServer(); s != 0 && keys.size() < 20; s = list->GetNextServer(s))
            keys.push_back(s);
        return keys;
    }
    std::vector<uint32_t> Backwards() {
        std::vector<uint32_t> keys;
        // Walks from the end but inserts at the front, so the result can be compared with the same
        // expected order as Forwards. Key 0 ends the walk and the limit of 20 stops an endless
        // one.
        for (uint32_t s = list->GetLastServer(); s != 0 && keys.size() < 20; s = list->GetPrevServer(s))
            keys.insert(keys.begin(), s);
        return keys;
    }
    std::unique_ptr<CLocalServerMan> local;
    std::unique_ptr<CServerKernelListMan> list;
};

TEST_F(LocalServersTest, LoginFilesTheDeviceUnderItsKey) {
    const uint32_t server = local->LoginLocalServer(Device(7, L"Door"));
    ASSERT_NE(server, 0u);
    EXPECT_EQ(servers.logins.back().type, 2);
    EXPECT_EQ(servers.logins.back().flags & 2, 2u);  // always a LAN login
    // The device id travels with the login as its one value.
    EXPECT_EQ(servers.logins.back().values, std::vector<uint32_t>{7});
    EXPECT_EQ(servers.names[server], L"Door");
    EXPECT_TRUE(local->HasLocalServer(7));
    EXPECT_TRUE(local->IsLocalServerHandle(server));
    EXPECT_EQ(local->GetLocalServerID(server), 7);
    EXPECT_EQ(local->GetLocalServerHandle(7), server);
    EXPECT_EQ(local->GetLocalServerInfoByHandle(server).name, L"Door");

    servers.refuseLogin = true;
    EXPECT_EQ(local->LoginLocalServer(Device(8, L"Gate")), 0u);
    EXPECT_FALSE(local->HasLocalServer(8));
    EXPECT_FALSE(local->UpdateLocalServer(Device(8, L"Gate")));  // not filed: nothing changes
    // A refused login returns key 0, and no name may be stored under that key.
    EXPECT_EQ(servers.names.count(0), 0u);
}

TEST_F(LocalServersTest, UpdateRenamesAndANewPortLogsOut) {
    const uint32_t server = local->LoginLocalServer(Device(7, L"Door"));
    LocalServerInfo renamed = Device(7, L"Front door");
    renamed.password = L"new";
    // A new name or password is applied to the live server, which keeps its key and stays logged
    // in.
    EXPECT_TRUE(local->UpdateLocalServer(renamed));
    EXPECT_EQ(servers.names[server], L"Front door");
    EXPECT_EQ(servers.passwords[server], L"new");
    EXPECT_TRUE(serverKernel->HasServer(server));
    // A changed port, 9000 to 9001, cannot be applied to the live login. The update succeeds by
    // logging the server out, and the device is no longer filed afterwards.
    EXPECT_TRUE(local->UpdateLocalServer(Device(7, L"Front door", 9001)));
    EXPECT_FALSE(serverKernel->HasServer(server));
    EXPECT_FALSE(local->HasLocalServer(7));
    EXPECT_FALSE(local->IsLocalServerHandle(server));
    EXPECT_EQ(local->GetFirstLocalServer(), 0u);
}

TEST_F(LocalServersTest, FlatListRunsLocalServersFirstThenTheTree) {
    const uint32_t local1 = local->LoginLocalServer(Device(1, L"L1"));
    servers.Add(100, {0, 4, 5, 0});    // a directory server between the two local ones
    servers.Add(101, {100, 2, 5, 0});  // and its two sub-servers
    servers.Add(102, {100, 2, 5, 0});
    const uint32_t local2 = local->LoginLocalServer(Device(2, L"L2"));
    // The directory server was added between the two logins, yet both local keys come first,
    // followed by 100 and then its sub-servers.
    const std::vector<uint32_t> expected = {local1, local2, 100, 101, 102};
    EXPECT_EQ(Forwards(), expected);
    EXPECT_EQ(Backwards(), expected);
    // Steps back across the seam, from the first tree server to the last local one.
    EXPECT_EQ(list->GetPrevServer(100), local2);
    EXPECT_EQ(list->GetPrevServer(local1), 0u);
    EXPECT_EQ(list->GetNextServer(102), 0u);
    EXPECT_EQ(local->GetFirstLocalServer(), local1);
    EXPECT_EQ(local->GetNextLocalServer(local1), local2);
    EXPECT_EQ(local->GetPreviousLocalServer(local2), local1);
    EXPECT_EQ(local->GetLastLocalServer(), local2);

    serverKernel->Logout(local1);
    EXPECT_EQ(Forwards(), (std::vector<uint32_t>{local2, 100, 101, 102}));
    serverKernel->Logout(local2);
    // With no local server left, the backward walk has to stop at 100 instead of stepping into an
    // empty local part.
    EXPECT_EQ(Backwards(), (std::vector<uint32_t>{100, 101, 102}));
    EXPECT_EQ(list->GetNextServer(0), 0u);
}

}  // namespace
}  // namespace servers_test
