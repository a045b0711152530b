// The server kernel: logins and logouts with their events, line-state and hardware alarms, and the
// motion-alarm list pushed to every server.
#include <gtest/gtest.h>

#include "app/model/servers/tests/ServersFixture.h"

namespace servers_test {
namespace {

// One object implements all of these sinks, so events of different kinds land in a single log in
// the order they arrive. Tests can then compare whole sequences of "name:server" lines, such as a
// PreLogout followed by the Logout of the same server.
struct ServerListener : IServerLoginExSink,
                        IServerLoginSink,
                        IServerPreLogoutSink,
                        IServerLogoutSink,
                        IServerStateChangeSink,
                        IServerLinestateSink,
                        IServerNVRHardwareSink,
                        IServerMSDeviceAlarmSink,
                        IServerSubLogoutSink {
    EventLog log;
    void OnServerLoginEx(uint32_t s) override { log.Add("LoginEx", s); }
    void OnServerLogin(uint32_t s) override { log.Add("Login", s); }
    void OnServerPreLogout(uint32_t s) override { log.Add("PreLogout", s); }
    void OnServerLogout(uint32_t s) override { log.Add("Logout", s); }
    void OnServerStateChange(uint32_t s) override { log.Add("State", s); }
    void OnServerLinestate(uint32_t s) override { log.Add("Linestate", s); }
    void OnServerNVRHardware(uint32_t s) override { log.Add("Hardware", s); }
    void OnServerMSDeviceAlarm(uint32_t s, const ServerMan::DeviceAlarmRecord*) override {
        log.Add("DeviceAlarm", s);
    }
    void OnServerSubLogout(uint32_t s) override { log.Add("SubLogout", s); }
};

class ServerKernelTest : public ServersTest {
protected:
    // The base fixture runs first because serverKernel is dereferenced right after it. The
    // listener is registered once per sink interface, since each kind of event has its own
    // registration.
    void SetUp() override {
        ServersTest::SetUp();
        CServerKernelMan& k = *serverKernel;
        k.Register<IServerLoginExSink>(&listener);
        k.Register<IServerLoginSink>(&listener);
        k.Register<IServerPreLogoutSink>(&listener);
        k.Register<IServerLogoutSink>(&listener);
        k.Register<IServerStateChangeSink>(&listener);
        k.Register<IServerLinestateSink>(&listener);
        k.Register<IServerNVRHardwareSink>(&listener);
        k.Register<IServerMSDeviceAlarmSink>(&listener);
        k.Register<IServerSubLogoutSink>(&listener);
    }
    // Repeated calls log in to the same address and port, yet each successful one gives a server
    // of its own. The result is the new server's id, or 0 when the tree refuses.
    uint32_t LoginOne(int type = 1) {
        ServerLoginInfo info;
        info.server = L"127.0.0.1";
        info.port = 9000;
        return serverKernel->Login(info, type, false);
    }
    ServerListener listener;
};

TEST_F(ServerKernelTest, LoginFlagsTypesAndEvents) {
    settings->SetConn80Port(true);
    ServerLoginInfo info;
    info.server = L"host";
    const uint32_t a = serverKernel->Login(info, 3, true);
    const uint32_t b = serverKernel->LoginEx(info, 4, false, 42);
    ASSERT_EQ(servers.logins.size(), 2u);
    EXPECT_EQ(servers.logins[0].type, 1);  // anything but 2 and 4 leaves the kind to the tree
    // 3 is bits 0 and 1 together, for a login made with the Conn80Port setting on and the last
    // argument true.
    EXPECT_EQ(servers.logins[0].flags, 3u);
    EXPECT_EQ(servers.logins[1].type, 4);
    EXPECT_EQ(servers.logins[1].values, (std::vector<uint32_t>{42}));
    // A plain login gives one event, while LoginEx gives LoginEx and then Login for the same
    // server. Comparing the whole log also catches extra or reordered events.
    EXPECT_EQ(listener.log.lines,
              (std::vector<std::string>{"Login:" + std::to_string(a), "LoginEx:" + std::to_string(b),
                                        "Login:" + std::to_string(b)}));

    // A refused login must return 0 and stay silent, so listeners don't hear of a server that
    // doesn't exist.
    servers.refuseLogin = true;
    listener.log.lines.clear();
    EXPECT_EQ(LoginOne(), 0u);
    EXPECT_TRUE(listener.log.lines.empty());
}

TEST_F(ServerKernelTest, LogoutAllLogsOutEachServerAndStopsWhenRefused) {
    // A braced list is evaluated from left to right, so keys holds the ids in login order, which
    // the expected sequence below relies on.
    const uint32_t keys[] = {LoginOne(), LoginOne(), LoginOne()};
    listener.log.lines.clear();
    EXPECT_TRUE(serverKernel->Logout(0));
    std::vector<std::string> expected;
    // The servers are logged out one after the other: both events of the first come before the
    // PreLogout of the second.
    for (uint32_t k : keys) {
        expected.push_back("PreLogout:" + std::to_string(k));
        expected.push_back("Logout:" + std::to_string(k));
    }
    EXPECT_EQ(listener.log.lines, expected);
    EXPECT_EQ(servers.GetServerCount(), 0u);

    // A tree that keeps its first server must not make Logout(0) spin.
    LoginOne();
    servers.refuseLogout = true;
    listener.log.lines.clear();
    // The result is still true although the tree refused. The two log lines are what one attempt
    // leaves; trying the same server again would add more.
    EXPECT_TRUE(serverKernel->Logout(0));
    EXPECT_EQ(listener.log.lines.size(), 2u);
}

TEST_F(ServerKernelTest, LinestateAlarmAfterTheFirstValue) {
    const uint32_t s = LoginOne();
    servers.servers[s].type = 2;
    servers.SetState(s, 7);  // first value: offline, silent
    EXPECT_EQ(serverKernel->IsServerLinestateAlarm(s), 0);
    EXPECT_EQ(listener.log.Count("Linestate:" + std::to_string(s)), 0u);
    servers.servers[s].msType = 4;
    // This second value raises the alarm: the flag reads 1 and the server appears in the alarm
    // list.
    servers.SetState(s, 5);
    EXPECT_EQ(serverKernel->IsServerLinestateAlarm(s), 1);
    EXPECT_EQ(serverKernel->GetLinestateAlarmServers(), (std::vector<uint32_t>{s}));
    // The alarm ends by itself after 60 seconds. By then the Linestate event has been logged twice
    // in all, counted from the 0 checked after the first value.
    Seconds(60);
    EXPECT_EQ(serverKernel->IsServerLinestateAlarm(s), 0);
    EXPECT_EQ(listener.log.Count("Linestate:" + std::to_string(s)), 2u);

    // A state change of a server the tree no longer holds raises nothing.
    servers.servers.erase(s);
    listener.log.lines.clear();
    // RaiseAll calls the tree's sinks directly, so the kernel is told about s although its entry
    // is gone. The listener is registered with the kernel, so an empty log means the kernel passed
    // nothing on.
    servers.RaiseAll([s](auto* sink) { sink->OnServerStateChange(s); });
    EXPECT_TRUE(listener.log.lines.empty());
}

TEST_F(ServerKernelTest, HardwareAlarm) {
    const uint32_t s = LoginOne();
    const std::string key = std::to_string(s);
    ServerMan::DeviceAlarmRecord record;
    // The same record is reused for each raise, and words[0] is the one field that changes between
    // them.
    auto raise = [&](uint32_t bits) {
        record.words[0] = bits;
        servers.RaiseAll([&](auto* sink) { sink->OnServerMSDeviceAlarm(s, &record); });
    };
    // These two raises leave one DeviceAlarm event between them, and neither sets a hardware
    // state.
    raise(0);
    raise(0x40);
    EXPECT_EQ(listener.log.Count("DeviceAlarm:" + key), 1u);
    EXPECT_EQ(serverKernel->GetNVRHardwareState(s), 0u);
    raise(0x20001);
    EXPECT_EQ(listener.log.Count("Hardware:" + key), 1u);
    // Counted from the first hardware alarm, the second comes at 30 s, the state still stands at
    // 89 s and is gone at 90 s. Without the restart it would have ended at 60 s.
    Seconds(30);
    raise(0x20002);  // silent, but the minute starts again
    EXPECT_EQ(listener.log.Count("Hardware:" + key), 1u);
    Seconds(59);
    // The newer word replaces the older one: merging 0x20001 and 0x20002 would give 0x20003.
    EXPECT_EQ(serverKernel->GetNVRHardwareState(s), 0x20002u);
    Seconds(1);
    EXPECT_EQ(serverKernel->GetNVRHardwareState(s), 0u);
    // The end of the alarm is reported as well, which makes the second Hardware event.
    EXPECT_EQ(listener.log.Count("Hardware:" + key), 2u);
}

TEST_F(ServerKernelTest, MotionListGoesToEveryServerAndOnConnect) {
    const uint32_t top = LoginOne();
    // Server 50 is put straight into the tree without a login through the kernel, so the push has
    // to reach servers the kernel didn't log in itself.
    servers.Add(50, {top, 2, 5, 0});
    settings->SetAlarmMotion(4);
    // The suffix in 50u matters: the elements of a braced list in a range-for must share one type,
    // and top is unsigned.
    for (uint32_t s : {top, 50u}) {
        // This has to be an ASSERT, because the next checks index element 0 of the list.
        ASSERT_EQ(alarms.lists[s].size(), 1u);
        EXPECT_EQ(alarms.lists[s][0].first, 1u);
        EXPECT_EQ(alarms.lists[s][0].second, 0x1Fu);
    }
    // Going back to 0 must reach the servers too, so that the entry sent before is withdrawn.
    settings->SetAlarmMotion(0);
    EXPECT_TRUE(alarms.lists[50].empty());
    EXPECT_TRUE(alarms.nullList[50]);

    settings->SetAlarmMotion(1);
    const uint32_t late = LoginOne();
    // The check uses count because operator[] would insert an empty list for the server. Login
    // alone sends nothing; the list follows when the state becomes 5.
    EXPECT_EQ(alarms.lists.count(late), 0u);
    servers.SetState(late, 5);
    EXPECT_EQ(alarms.lists[late].size(), 1u);
}

TEST_F(ServerKernelTest, SiblingWalks) {
    // The three declarators are evaluated in order, so a is the oldest sibling and c the newest.
    const uint32_t a = LoginOne(), b = LoginOne(), c = LoginOne();
    EXPECT_EQ(serverKernel->GetFirstSibServer(c), a);
    EXPECT_EQ(serverKernel->GetLastSibServer(a), c);
    // As a parent, 0 stands for the top level, so its last child is c. As a server, 0 has no
    // siblings and the two walks below return 0.
    EXPECT_EQ(serverKernel->GetLastChildServerFromServer(0), c);
    EXPECT_EQ(serverKernel->GetFirstSibServer(0), 0u);
    EXPECT_EQ(serverKernel->GetLastSibServer(0), 0u);
    (void)b;
}

TEST_F(ServerKernelTest, ProtocolVersionByServerType) {
    // Each server that reports gets the pair {11, 22}: type 2 must read the first number and type
    // 4 the second. Type 1 gives 255 even with a report, and so does type 2 without one.
    struct Case {
        int32_t type;
        bool reported;
        int expected;
    } cases[] = {{2, true, 11}, {4, true, 22}, {1, true, 255}, {2, false, 255}};
    for (const Case& c : cases) {
        const uint32_t s = LoginOne();
        servers.servers[s].type = c.type;
        if (c.reported)
            servers.versions[s] = {11, 22};
        // The streamed type and flag show which case failed, since all of them share this line.
        EXPECT_EQ(serverKernel->GetServerProtocolVersion(s), c.expected) << c.type << c.reported;
    }
    EXPECT_EQ(serverKernel->GetServerProtocolVersion(0), 255);
}

}  // namespace
}  // namespace servers_test
