// The server and camera model as the program builds it: the composition root's kernels over the
// real server tree, logged in to the simulated media server on loopback. Window timers are a
// stand-in ticked by the test; time is the virtual clock.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/core/InitializeMan.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/IRealTimeInitMan.h"
#include "app/model/live/IVideoTextMan.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IConfigerGroupMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/servers/IServerSettingMan.h"
#include "app/model/servers/ServerSettingMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/servers/tests/FakeServerTree.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/model/settings/ModuleConfigMan.h"
#include "app/model/settings/PlaySettingMan.h"
#include "base/TextConv.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/winmsg.h"
#include "serverman/ServerManInst.h"
#include "serverman/alarm/AlarmManage.h"
#include "network/tests/NetTestUtil.h"
#include "tests/ChildProcess.h"
#include "tests/ModelWait.h"
#include "tools/simserver/SimServer.h"

namespace {

namespace fs = std::filesystem;

struct Telvane : CTelvaneMan {
    std::wstring GetDefaultSnapshotDir(bool) override { return L""; }
    std::wstring GetDefaultTransAVIDir(bool) override { return L""; }
    std::wstring GetDefaultRecordDir(bool) override { return L""; }
    std::wstring GetDefaultAutoRecordDir(bool) override { return L""; }
};

// Every event of the model a test looks at, in order, as "Name:key".
struct ModelLog : IServerLoginSink,
                  IServerPreLogoutSink,
                  IServerLogoutSink,
                  IServerStateChangeSink,
                  ICameraAppendExSink,
                  ICameraAppendSink,
                  ICameraRemoveExSink,
                  ICameraRemoveSink {
    std::vector<std::string> lines;
    void Add(const char* name, uint32_t key) {
        lines.push_back(std::string(name) + ":" + std::to_string(key));
    }
    void OnServerLogin(uint32_t s) override { Add("Login", s); }
    void OnServerPreLogout(uint32_t s) override { Add("PreLogout", s); }
    void OnServerLogout(uint32_t s) override { Add("Logout", s); }
    void OnServerStateChange(uint32_t) override {}
    void OnCameraAppendEx(uint32_t c) override { Add("AppendEx", c); }
    void OnCameraAppend(uint32_t c) override { Add("Append", c); }
    void OnCameraRemoveEx(uint32_t c) override { Add("RemoveEx", c); }
    void OnCameraRemove(uint32_t c) override { Add("Remove", c); }
    size_t Index(const std::string& line) const {
        return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    }
};

class ServerModelE2E : public ::testing::Test {
protected:
    // The simulated server's alarm options; a test sets them before SetUp runs.
    virtual void Configure(SimServer::SimOptions&) {}

    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("servermodel_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "bin");
        zplat::SetRegistryFolder((m_folder / "registry").string());
        m_clock = std::make_unique<zplat::VirtualClock>(1000000);
        m_wait = {m_clock.get(), &m_timers};

        SimServer::SimOptions options = ServerOptions();
        Configure(options);
        m_server = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        ASSERT_TRUE(m_server->Start(error)) << error;

        StandIns standIns;
        // The root's own tree, kept in view to read what the kernels told it.
        standIns.roots[kServerManRoot] = [this] {
            m_tree = ServerMan::CreateServerManInst();
            return ManagedObject{m_tree, [this] { ServerMan::ReleaseServerManInst(m_tree); }};
        };
        const std::wstring bin = Utf8ToWide((m_folder / "bin").string());
        standIns.managers[kRegisterManSlot] = [bin] { return Managed<IRegisterMan>(new CRegisterMan(bin)); };
        standIns.managers[kTelvaneManSlot] = [this] {
            return ManagedObject{static_cast<ITelvaneMan*>(&m_telvane), {}};
        };
        standIns.managers[kWindowTimerManSlot] = [this] {
            return ManagedObject{static_cast<IWindowTimerMan*>(&m_timers), {}};
        };
        ASSERT_NE(CreateInitializeMan(standIns), nullptr);
        ASSERT_NE(GetServerKernelMan(), nullptr);
        ASSERT_NE(GetCameraExInfoMan(), nullptr);
    }
    void TearDown() override {
        DestroyInitializeMan();
        m_server.reset();
        m_clock.reset();
        zplat::SetRegistryFolder("");
        fs::remove_all(m_folder);
    }

    // Nine cameras in two groups, TCP only.
    static SimServer::SimOptions ServerOptions() {
        SimServer::SimOptions options;
        options.cameras = 9;
        options.groups = 2;
        options.offerUdp = false;
        options.clipSeconds = 1;
        return options;
    }

    bool WaitFor(const std::function<bool()>& done, uint64_t virtualMs, uint64_t stepMs = 10) {
        return m_wait.WaitFor(done, virtualMs, stepMs);
    }

    uint32_t LoginToSimServer() {
        ServerLoginInfo info;
        info.server = L"127.0.0.1";
        info.port = m_server->Port();
        info.user = L"admin";
        info.password = L"admin";
        return GetServerKernelMan()->Login(info, 1, false);
    }

    fs::path m_folder;
    std::unique_ptr<zplat::VirtualClock> m_clock;
    std::unique_ptr<SimServer::CSimServer> m_server;
    ServerMan::IServerManInst* m_tree = nullptr;
    Telvane m_telvane;
    servers_test::FakeWindowTimers m_timers;
    e2e::ModelClock m_wait;
};

TEST_F(ServerModelE2E, LoginBuildsTree) {
    IServerKernelMan& servers = *GetServerKernelMan();
    ICameraKernelMan& cameras = *GetCameraKernelMan();
    ModelLog log;
    servers.Register<IServerLoginSink>(&log);
    servers.Register<IServerPreLogoutSink>(&log);
    servers.Register<IServerLogoutSink>(&log);
    cameras.Register<ICameraAppendExSink>(&log);
    cameras.Register<ICameraAppendSink>(&log);
    cameras.Register<ICameraRemoveExSink>(&log);
    cameras.Register<ICameraRemoveSink>(&log);
    GetConfigSettingMan()->SetAlarmMotion(1);

    const uint32_t server = LoginToSimServer();
    ASSERT_NE(server, 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Login:" + std::to_string(server)}));
    ASSERT_TRUE(WaitFor([&] { return servers.GetServerState(server) == 5; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return cameras.GetCameraCount() == 9; }, 5000));

    // The motion-alarm list went to the server once it was connected.
    ServerMan::IAlarmManageEx* alarms = m_tree->GetAlarmManage();
    ASSERT_EQ(alarms->GetAlarmListCount(server), 1u);
    EXPECT_EQ(alarms->GetAlarmList(server)[0].first, 1u);
    EXPECT_EQ(alarms->GetAlarmList(server)[0].second, 0x1Fu);

    // Every camera: appended (extended event first), with facts, in the tree once.
    std::vector<uint32_t> seen;
    for (uint32_t id = 1; id <= 9; ++id) {
        const uint32_t camera =
            cameras.GetCameraKeyFromIDEx(SimServer::CSimServer::CameraId(int(id)), server);
        ASSERT_NE(camera, 0u) << id;
        const std::string key = std::to_string(camera);
        EXPECT_LT(log.Index("AppendEx:" + key), log.Index("Append:" + key)) << id;
        EXPECT_LT(log.Index("Append:" + key), log.lines.size()) << id;
        EXPECT_TRUE(GetCameraExInfoMan()->GetRTOnline(camera)) << id;
        EXPECT_EQ(cameras.GetParentServerFromCamera(camera), server);
        seen.push_back(camera);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());

    // The camera list visits each camera once forwards and the same way back.
    ICameraKernelListMan& list = *GetCameraKernelListMan();
    std::vector<uint32_t> forwards, backwards;
    for (uint32_t c = list.GetFirstItem(); c != 0 && forwards.size() < 20; c = list.GetNextItem(c))
        forwards.push_back(c);
    for (uint32_t c = list.GetLastItem(); c != 0 && backwards.size() < 20; c = list.GetPrevItem(c))
        backwards.insert(backwards.begin(), c);
    EXPECT_EQ(forwards, backwards);
    std::vector<uint32_t> listed = forwards;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, seen);

    // A camera in a video window has its caption: the camera's name over its state (the state's
    // text needs the language files, which this test does not load).
    IVideoTextMan& captions = *GetVideoTextMan();
    captions.AddCamera(seen.front());
    std::wstring name;
    cameras.GetCameraName(name, seen.front());
    const std::wstring caption = captions.GetText(seen.front());
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(caption.substr(0, name.size() + 1), name + L"\n");
    captions.RemoveCamera(seen.front());

    log.lines.clear();
    EXPECT_TRUE(servers.Logout(server));
    ASSERT_GE(log.lines.size(), 2u + 2 * 9);
    EXPECT_EQ(log.lines.front(), "PreLogout:" + std::to_string(server));
    EXPECT_EQ(log.lines.back(), "Logout:" + std::to_string(server));
    for (uint32_t camera : seen) {
        const std::string key = std::to_string(camera);
        EXPECT_LT(log.Index("RemoveEx:" + key), log.Index("Remove:" + key));
        EXPECT_LT(log.Index("Remove:" + key), log.lines.size());
    }
    EXPECT_EQ(cameras.GetCameraCount(), 0u);
    servers.Unregister<IServerLoginSink>(&log);
    servers.Unregister<IServerPreLogoutSink>(&log);
    servers.Unregister<IServerLogoutSink>(&log);
    cameras.Unregister<ICameraAppendExSink>(&log);
    cameras.Unregister<ICameraAppendSink>(&log);
    cameras.Unregister<ICameraRemoveExSink>(&log);
    cameras.Unregister<ICameraRemoveSink>(&log);
}

// The tick of each attempt of one server to connect.
struct ConnectTries : IServerStateChangeSink {
    IServerKernelMan* servers = nullptr;
    uint32_t server = 0;
    std::vector<uint32_t> at;
    void OnServerStateChange(uint32_t s) override {
        if (s == server && servers->GetServerState(s) == 1)
            at.push_back(GetTickCount());
    }
};

// Live frames of one camera as the program receives them, counted while this watch lives.
struct LiveFrames : IRTMediaDataSink {
    explicit LiveFrames(uint32_t key) : camera(key) {
        GetRTMediaKernelMan()->zelk::IZelkObservable<IRTMediaDataSink>::Register(this);
    }
    ~LiveFrames() { GetRTMediaKernelMan()->zelk::IZelkObservable<IRTMediaDataSink>::Unregister(this); }
    LiveFrames(const LiveFrames&) = delete;
    LiveFrames& operator=(const LiveFrames&) = delete;
    void OnRTMediaData(uint32_t c, const MediaFrame*) override { count += c == camera; }
    uint32_t camera;
    int count = 0;
};

// A lost server is tried again 5 s later and, while the tries fail, every 60 s: a refused
// connection fails at once, so the interval never grows by a handshake's resends.
TEST_F(ServerModelE2E, ALostServerIsRetriedOnItsSchedule) {
    IServerKernelMan& servers = *GetServerKernelMan();
    const uint32_t server = LoginToSimServer();
    ASSERT_TRUE(WaitFor([&] { return servers.GetServerState(server) == 5; }, 5000));
    ConnectTries tries;
    tries.servers = &servers;
    tries.server = server;
    servers.Register<IServerStateChangeSink>(&tries);

    m_server.reset();
    ASSERT_TRUE(WaitFor([&] { return servers.GetServerState(server) == 6; }, 5000, 50));
    const uint32_t lost = GetTickCount();
    const std::vector<uint32_t> schedule = {5000, 65000, 125000};
    for (size_t i = 0; i < schedule.size(); ++i) {
        ASSERT_TRUE(
            WaitFor([&] { return tries.at.size() > i; }, schedule[i] + 1000 - (GetTickCount() - lost), 50))
            << i;
        EXPECT_GE(tries.at[i] - lost, schedule[i]) << i;
        EXPECT_LE(tries.at[i] - lost, schedule[i] + 200) << i;
        // Refused while the attempt is still at its start.
        ASSERT_TRUE(WaitFor([&] { return servers.GetServerState(server) == 7; }, 2000)) << i;
        EXPECT_EQ(tries.at.size(), i + 1);
    }
    servers.Unregister<IServerStateChangeSink>(&tries);
}

// A server that comes back after a short or a long outage is logged in by the next try of that
// schedule, the one 65 s after the loss since the one at 5 s was refused, and a camera shown live
// plays again at once: within the retry interval and 3 s of the server's return.
TEST_F(ServerModelE2E, AServerBackAfterAnOutagePlaysAgainAtItsNextTry) {
    IServerKernelMan& servers = *GetServerKernelMan();
    GetPlayModeMan()->SetPlayMode(1);
    const uint32_t server = LoginToSimServer();
    ASSERT_TRUE(WaitFor([&] { return servers.GetServerState(server) == 5; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return GetCameraKernelMan()->GetCameraCount() == 9; }, 5000));
    LiveFrames frames(GetCameraKernelMan()->GetCameraKeyFromIDEx(SimServer::CSimServer::CameraId(1), server));
    ASSERT_TRUE(GetRealTimeInitMan()->OpenMedia(frames.camera));
    ASSERT_TRUE(GetRTMediaKernelMan()->StartRealtime(frames.camera));
    ASSERT_TRUE(m_wait.WaitAtRealPace([&] { return frames.count > 0; }, 5000));

    for (const uint32_t outage : {8000u, 60000u}) {
        const uint16_t port = m_server->Port();
        m_server.reset();
        ASSERT_TRUE(WaitFor([&] { return servers.GetServerState(server) == 6; }, 5000, 50)) << outage;
        const uint32_t lost = GetTickCount();
        WaitFor([] { return false; }, outage, 50);
        ASSERT_EQ(servers.GetServerState(server), 7u) << outage;

        SimServer::SimOptions options = ServerOptions();
        options.port = port;
        m_server = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        ASSERT_TRUE(m_server->Start(error)) << error;
        const uint32_t back = GetTickCount();
        ASSERT_TRUE(WaitFor([&] { return servers.GetServerState(server) == 5; }, 63000, 50)) << outage;
        EXPECT_GE(GetTickCount() - lost, 65000u) << outage;
        const int before = frames.count;
        ASSERT_TRUE(m_wait.WaitAtRealPace([&] { return frames.count > before; }, 3000)) << outage;
        EXPECT_LE(GetTickCount() - back, 63000u) << outage;
    }
    EXPECT_TRUE(GetRealTimeInitMan()->CloseMedia(frames.camera));
}

// What the operator sets is in the settings file for the next start: stored servers, local groups,
// show types and the live layout, read back by a new store and a new play-settings manager.
TEST_F(ServerModelE2E, SettingsRoundTrip) {
    IServerSettingMan& stored = *GetServerSettingMan();
    ServerLoginInfo login;
    login.server = L"127.0.0.1";
    login.port = m_server->Port();
    login.user = L"admin";
    login.password = L"admin";
    const int entry = stored.AddServerSetting(login, false);
    ASSERT_NE(entry, 0);
    stored.SetServerSettingFlagA(entry, true);
    stored.SaveServerSettings();
    auto* store = dynamic_cast<CRegisterMan*>(GetRegisterMan());
    ASSERT_NE(store, nullptr);
    auto* groups = dynamic_cast<IConfigerGroupMan*>(store->GetConfigerGroupMan());
    ASSERT_NE(groups, nullptr);
    const int lobby = groups->AppendGroup(L"Lobby");
    groups->SetCameraGroup(static_cast<int>(SimServer::CSimServer::CameraId(2)), lobby);
    IPLaySettingMan& play = *GetPlaySettingMan();
    play.SetRTShowType(1);
    play.SetPBShowType(2);
    play.SetRTLayout(9);
    store->Save();
    DestroyInitializeMan();

    CRegisterMan again(Utf8ToWide((m_folder / "bin").string()));
    const std::vector<ServerLoginInfo> servers = again.GetServerList();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].port, m_server->Port());
    EXPECT_EQ(servers[0].password, L"admin");
    EXPECT_TRUE(servers[0].first);
    auto* groupsAgain = dynamic_cast<IConfigerGroupMan*>(again.GetConfigerGroupMan());
    ASSERT_NE(groupsAgain, nullptr);
    EXPECT_EQ(groupsAgain->GetGroupName(lobby), L"Lobby");
    EXPECT_EQ(groupsAgain->GetCameraGroup(static_cast<int>(SimServer::CSimServer::CameraId(2))), lobby);
    CModuleConfigMan modules(Utf8ToWide((m_folder / "bin").string()));
    CPlaySettingMan playAgain(&again, &modules);
    EXPECT_EQ(playAgain.GetRTShowType(), 1);
    EXPECT_EQ(playAgain.GetPBShowType(), 2);
    EXPECT_EQ(playAgain.GetRTLayout(), 9);
    CServerSettingMan storedAgain(&again);
    EXPECT_TRUE(storedAgain.GetServerSettingFlagA(storedAgain.GetFirstServerSetting()));
}

// Alarm notices of the simulated server as the camera facts and the server kernel keep them.
struct AlarmLog : ICameraMotionSink, ICameraLinestateSink, ICameraNVRanalyzeSink, IServerNVRHardwareSink {
    int motion = 0, linestate = 0, analysis = 0, hardware = 0;
    uint32_t camera1 = 0, dropped = 0;
    ICameraExInfoMan* facts = nullptr;
    std::vector<uint8_t> values;  // the dropped camera's line state at each of its events
    void OnCameraMotion(uint32_t c) override { motion += c == camera1; }
    void OnCameraLinestate(uint32_t c) override {
        if (c != dropped)
            return;
        ++linestate;
        values.push_back(facts->GetLinestate(c));
    }
    void OnCameraNVRanalyze(uint32_t c) override { analysis += c == camera1; }
    void OnServerNVRHardware(uint32_t) override { ++hardware; }
};

class ServerModelAlarmsE2E : public ServerModelE2E {
protected:
    void Configure(SimServer::SimOptions& options) override {
        options.alarmEvery = 70;
        options.deviceAlarmAt = 5;
        options.dropCamera = 3;
        options.dropAt = 20;
    }
};

TEST_F(ServerModelAlarmsE2E, AlarmsExpire) {
    IServerKernelMan& servers = *GetServerKernelMan();
    ICameraKernelMan& cameras = *GetCameraKernelMan();
    ICameraExInfoMan& facts = *GetCameraExInfoMan();
    GetConfigSettingMan()->SetAlarmMotion(1);
    const uint32_t server = LoginToSimServer();
    ASSERT_TRUE(
        WaitFor([&] { return servers.GetServerState(server) == 5 && cameras.GetCameraCount() == 9; }, 5000));
    AlarmLog log;
    log.camera1 = cameras.GetCameraKeyFromIDEx(SimServer::CSimServer::CameraId(1), server);
    log.dropped = cameras.GetCameraKeyFromIDEx(SimServer::CSimServer::CameraId(3), server);
    log.facts = &facts;
    facts.Register<ICameraMotionSink>(&log);
    facts.Register<ICameraLinestateSink>(&log);
    facts.Register<ICameraNVRanalyzeSink>(&log);
    servers.Register<IServerNVRHardwareSink>(&log);

    // Five seconds after the login: the recorder's hardware alarm and camera 1's analysis alarm.
    ASSERT_TRUE(WaitFor([&] { return servers.GetNVRHardwareState(server) != 0; }, 10000, 100));
    EXPECT_EQ(log.hardware, 1);
    ASSERT_TRUE(WaitFor([&] { return facts.GetNVRanalyze(log.camera1) != 0; }, 1000, 100));
    EXPECT_EQ(facts.GetNVRanalyze(log.camera1), 0x10000u);
    EXPECT_EQ(log.analysis, 1);

    // Camera 3 leaves the list at 20 s and comes back at 40 s. A line value is worked out only when
    // the camera's state or extended information changes: when nothing changed between its append
    // and the drop, the drop is its first value and says nothing new, and only the return (1) is
    // news; otherwise the drop shows 2 and the return 1.
    ASSERT_TRUE(WaitFor([&] { return facts.GetLinestate(log.dropped) == 1; }, 45000, 100));
    EXPECT_EQ(facts.GetLinestateCameras(), std::vector<uint32_t>{log.dropped});
    EXPECT_EQ(facts.GetLinestate(log.dropped), 1);
    EXPECT_TRUE(log.values == std::vector<uint8_t>({2, 1}) || log.values == std::vector<uint8_t>({1}))
        << log.values.size();

    // The log item 70 s after the list was set marks motion on camera 1.
    ASSERT_TRUE(WaitFor([&] { return facts.GetMotion(log.camera1) == 0x01; }, 60000, 100));
    EXPECT_EQ(log.motion, 1);
    // By now the device alarms have had their minute.
    EXPECT_EQ(servers.GetNVRHardwareState(server), 0u);
    EXPECT_EQ(log.hardware, 2);
    EXPECT_EQ(facts.GetNVRanalyze(log.camera1), 0u);
    EXPECT_EQ(log.analysis, 2);

    ASSERT_TRUE(WaitFor([&] { return facts.GetMotion(log.camera1) == 0; }, 65000, 100));
    EXPECT_EQ(log.motion, 2);
    // More than a minute after camera 3's last change its alarm has ended too.
    EXPECT_EQ(facts.GetLinestate(log.dropped), 0);
    EXPECT_TRUE(facts.GetLinestateCameras().empty());
    ASSERT_TRUE(WaitFor([&] { return facts.GetMotion(log.camera1) == 0x01; }, 15000, 100));
    EXPECT_EQ(log.motion, 3);

    servers.Unregister<IServerNVRHardwareSink>(&log);
    facts.Unregister<ICameraNVRanalyzeSink>(&log);
    facts.Unregister<ICameraLinestateSink>(&log);
    facts.Unregister<ICameraMotionSink>(&log);
}

// Outside platforms and the platform-event service: with "AlarmPlat" on, a platform that logs in
// gets every camera's serial, and its event for camera 1 reaches that camera once.
struct PlatLog : ICameraPlatEventSink, ICameraPlatStatusSink, ICameraPlatLoginSink, ICameraPlatLogoutSink {
    std::vector<uint32_t> events;
    int status = 0, logins = 0, logouts = 0;
    void OnCameraPlatEvent(uint32_t c, uint32_t, const wchar_t*) override { events.push_back(c); }
    void OnCameraPlatStatus() override { ++status; }
    void OnCameraPlatLogin(uint32_t, uint16_t, const wchar_t*) override { ++logins; }
    void OnCameraPlatLogout(uint32_t, uint16_t, const wchar_t*) override { ++logouts; }
};

TEST_F(ServerModelE2E, PlatformEvents) {
    IServerKernelMan& servers = *GetServerKernelMan();
    ICameraKernelMan& cameras = *GetCameraKernelMan();
    const uint32_t server = LoginToSimServer();
    ASSERT_TRUE(
        WaitFor([&] { return servers.GetServerState(server) == 5 && cameras.GetCameraCount() == 9; }, 5000));
    PlatLog log;
    cameras.Register<ICameraPlatEventSink>(&log);
    cameras.Register<ICameraPlatStatusSink>(&log);
    cameras.Register<ICameraPlatLoginSink>(&log);
    cameras.Register<ICameraPlatLogoutSink>(&log);

    const uint16_t port = nettest::FreePort();
    GetConfigSettingMan()->SetAlarmPlat(1, port);
    cameras.StartPlatEvent();
    ASSERT_TRUE(WaitFor([&] { return cameras.GetPlatEventState() == 3; }, 2000))
        << cameras.GetPlatEventState();

    const std::string serial1 = SimServer::CSimServer::CameraSerial(1);
    zelk_test::Child client({ZELK_HUBCASTCTL_PATH, "client", "--host", "127.0.0.1", "--port",
                             std::to_string(port), "--event", serial1 + ":1", "--timeout-ms", "10000"});
    ASSERT_TRUE(client.Started());
    const auto listed = [&](int n) {
        return client.Out().find("serial 1 " + SimServer::CSimServer::CameraSerial(n) + " ") !=
               std::string::npos;
    };
    // The client sends its event once camera 1 is published; the other serials may still be on
    // their way then.
    const auto sent = [&] {
        client.ReadUntil([] { return false; }, 5);
        bool all = true;
        for (int n = 1; n <= 9; ++n)
            all = all && listed(n);
        return all && client.Out().find("sent ") != std::string::npos && !log.events.empty();
    };
    // The platform runs on real time: virtual time here moves no faster than it.
    ASSERT_TRUE(WaitFor(sent, 20000, 1)) << client.Out() << client.Err();
    const uint32_t camera1 = cameras.GetCameraKeyFromIDEx(SimServer::CSimServer::CameraId(1), server);
    EXPECT_EQ(log.events, std::vector<uint32_t>{camera1});
    EXPECT_EQ(GetCameraExInfoMan()->GetPlat(camera1) & 1, 1);
    EXPECT_EQ(log.logins, 1);

    // The platform leaves; switching the service off then reports the state 0.
    ASSERT_TRUE(WaitFor([&] { return log.logouts == 1 && cameras.GetPlatServerCount() == 0; }, 5000, 1));
    const int statusBefore = log.status;
    GetConfigSettingMan()->SetAlarmPlat(0, port);
    ASSERT_TRUE(WaitFor([&] { return log.status > statusBefore; }, 2000));
    EXPECT_EQ(cameras.GetPlatEventState(), 0);
    EXPECT_EQ(client.Wait(10000), 0);
    cameras.StopPlatEvent();
    cameras.Unregister<ICameraPlatEventSink>(&log);
    cameras.Unregister<ICameraPlatStatusSink>(&log);
    cameras.Unregister<ICameraPlatLoginSink>(&log);
    cameras.Unregister<ICameraPlatLogoutSink>(&log);
}

}  // namespace
