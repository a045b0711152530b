// The whole tree against the simulated media server on loopback: login by address and by DDNS name,
// the group and camera tree, live media by camera key, retries on the virtual clock, logout.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "serverman/ServerManInstImp.h"
#include "serverconn/MediaData.h"
#include "serverman/server/MediaReplyRouter.h"
#include "serverman/server/MediaServerItem.h"
#include "serverman/server/TopServerItem.h"
#include "serverman/tests/HttpFixture.h"
#include "serverman/tests/QuietSinks.h"
#include "tools/simserver/SimServer.h"

namespace ServerMan {
namespace {

// Records the events the tests look at.
struct Recorder : QuietServerSink, QuietCameraSink, QuietGroupSink, IMediaManageSink {
    IServerManInst* inst = nullptr;
    std::vector<int32_t> states;
    int cameraLists = 0;
    int cameraRemoves = 0;
    int groupRemoves = 0;
    int frames = 0;
    uint32_t frameCamera = 0;
    TimeValue frameTime;

    void OnServerStateChange(uint32_t key) override {
        states.push_back(inst->GetServerManage()->GetServerState(key));
    }
    void OnServerCameraList(uint32_t) override { ++cameraLists; }
    void OnCameraRemove(uint32_t) override { ++cameraRemoves; }
    void OnGroupRemove(uint32_t) override { ++groupRemoves; }
    void OnMediaResetBuffer(uint32_t) override {}
    void OnMediaData(uint32_t key, const MediaFrameRecord* frame) override {
        if (frame->payloadLength > 0) {
            ++frames;
            frameCamera = key;
            frameTime = frame->time;
        }
    }
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock = std::make_unique<zplat::VirtualClock>();
        m_server = StartServer();
        m_inst = CreateServerManInst();
        m_recorder.inst = m_inst;
        m_inst->GetServerManage()->Register(&m_recorder);
        m_inst->GetCameraManage()->Register(&m_recorder);
        m_inst->GetGroupManage()->Register(&m_recorder);
        m_inst->GetMediaManage()->Register(&m_recorder);
    }
    void TearDown() override {
        if (m_inst != nullptr)
            ReleaseServerManInst(m_inst);
        m_server.reset();
        m_clock.reset();
    }

    static std::unique_ptr<SimServer::CSimServer> StartServer(int latencyMs = 0) {
        SimServer::SimOptions options;
        options.latencyMs = latencyMs;
        options.cameras = 4;
        options.groups = 2;
        options.offerUdp = false;
        options.clipSeconds = 1;
        auto server = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        EXPECT_TRUE(server->Start(error)) << error;
        return server;
    }

    // Dispatches what is ready, moving virtual time on by `stepMs` whenever nothing is, until the
    // condition holds, `virtualMs` of virtual time have passed, or ten real seconds are up.
    bool WaitFor(const std::function<bool()>& done, uint64_t virtualMs, uint64_t stepMs = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        uint64_t passed = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            zplat::PumpPending();
            if (done())
                return true;
            pollfd p{zplat::QueueFd(), POLLIN, 0};
            if (poll(&p, 1, 2) > 0)
                continue;
            if (passed >= virtualMs)
                return false;
            m_clock->Advance(stepMs);
            passed += stepMs;
        }
        return false;
    }

    // Lets exactly `virtualMs` of virtual time pass while serving the network.
    void Pass(uint64_t virtualMs) {
        WaitFor([] { return false; }, virtualMs, 100);
    }

    uint32_t Login(const wchar_t* host, uint16_t port, const wchar_t* password) {
        ServerLoginParam login{host, port, L"admin", password};
        return m_inst->GetServerManage()->Login(&login, 0);
    }

    int32_t State(uint32_t key) { return m_inst->GetServerManage()->GetServerState(key); }
    int Count(int32_t state) {
        return static_cast<int>(std::count(m_recorder.states.begin(), m_recorder.states.end(), state));
    }

    std::unique_ptr<zplat::VirtualClock> m_clock;
    std::unique_ptr<SimServer::CSimServer> m_server;
    IServerManInst* m_inst = nullptr;
    Recorder m_recorder;
};

TEST_F(ServerTest, LogsInBuildsTheTreeStreamsAndLogsOut) {
    uint32_t key = Login(L"127.0.0.1", m_server->Port(), L"admin");
    ASSERT_EQ(key, 1u);
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 5000));
    EXPECT_EQ(m_recorder.states.front(), kServerConnecting);
    IServerManageEx* servers = m_inst->GetServerManage();
    ASSERT_TRUE(WaitFor([&] { return servers->IsServerCameraListReceived(key); }, 3000));

    ICameraManageEx* cameras = m_inst->GetCameraManage();
    IGroupManageEx* groups = m_inst->GetGroupManage();
    std::vector<std::wstring> groupNames;
    uint32_t cameraCount = 0;
    for (uint32_t g = servers->GetFirstChildGroupFromServer(key); g != 0 && groupNames.size() < 10;
         g = groups->GetNextSibGroup(g)) {
        groupNames.push_back(groups->GetGroupName(g));
        for (uint32_t c = groups->GetFirstChildCameraFromGroup(g); c != 0 && cameraCount < 10;
             c = cameras->GetNextSibCamera(c)) {
            ++cameraCount;
            std::wstring name = cameras->GetCameraName(c);
            int n = name.back() - L'0';
            EXPECT_EQ(cameras->GetCameraID(c), SimServer::CSimServer::CameraId(n));
            EXPECT_EQ(static_cast<int>(groups->GetGroupID(g)), (n - 1) % 2 + 1) << n;
            EXPECT_EQ(cameras->GetCameraKeyFromID(SimServer::CSimServer::CameraId(n)), c);
            EXPECT_EQ(cameras->GetCameraState(c), kCameraOnline);
        }
    }
    EXPECT_EQ(groupNames, (std::vector<std::wstring>{L"Group 1", L"Group 2"}));
    EXPECT_EQ(cameraCount, 4u);
    EXPECT_EQ(cameras->GetCameraCount(), 4u);

    uint32_t camera = cameras->GetCameraKeyFromID(SimServer::CSimServer::CameraId(1));
    // The questions asked after the list come back to the camera: here its firmware version.
    ASSERT_TRUE(WaitFor([&] { return cameras->GetImageVersion1(camera) != 0; }, 2000));
    EXPECT_EQ(cameras->GetImageVersion1(camera), 0x00010002u);
    EXPECT_EQ(cameras->GetImageVersion2(camera), 3u);
    IMediaManageEx* media = m_inst->GetMediaManage();
    ASSERT_TRUE(media->AddMediaCamera(camera, 17));
    ASSERT_TRUE(media->GetRealTime()->StartRealTime(camera));
    ASSERT_TRUE(WaitFor([&] { return m_recorder.frames >= 10; }, 5000))
        << "media state " << cameras->GetMediaState(camera);
    EXPECT_EQ(m_recorder.frameCamera, camera);
    EXPECT_EQ(cameras->GetMediaState(camera), 1u);

    // Each frame's record carries the calendar fields of its own second, also when the seconds of
    // consecutive frames repeat, step on, go back or cross a month.
    auto* top = dynamic_cast<CTopServerItem*>(m_inst->GetServerItem(key));
    ASSERT_NE(top, nullptr);
    auto* router = dynamic_cast<CMediaReplyRouter*>(top->Delegate());
    ASSERT_NE(router, nullptr);
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        uint32_t seconds, micro, date, hour, minute, second;
    } stamps[] = {{1700000000, 0, 20231114, 22, 13, 20},     {1700000000, 40000, 20231114, 22, 13, 20},
                  {1700000001, 0, 20231114, 22, 13, 21},     {1699999999, 960000, 20231114, 22, 13, 19},
                  {951868799, 999999, 20000229, 23, 59, 59}, {951868800, 0, 20000301, 0, 0, 0}};
    for (const Case& c : stamps) {
        ServerConn::MediaFrameInfo info;
        info.payload = payload;
        info.payloadLength = sizeof payload;
        info.seconds = c.seconds;
        info.microseconds = c.micro;
        info.codec = 2;
        const int before = m_recorder.frames;
        router->OnMediaData(0, SimServer::CSimServer::CameraId(1), &info);
        ASSERT_EQ(m_recorder.frames, before + 1) << c.seconds;
        const TimeValue& t = m_recorder.frameTime;
        EXPECT_EQ(t.seconds, c.seconds);
        EXPECT_EQ(t.extra, int32_t(c.micro));
        EXPECT_EQ(t.date, c.date) << c.seconds;
        EXPECT_EQ(std::vector<uint32_t>({t.hour, t.minute, t.second}),
                  std::vector<uint32_t>({c.hour, c.minute, c.second}))
            << c.seconds;
    }

    EXPECT_TRUE(servers->Logout(key));
    EXPECT_EQ(m_recorder.cameraRemoves, 4);
    EXPECT_EQ(m_recorder.groupRemoves, 2);
    EXPECT_EQ(servers->GetServerCount(), 0u);
    EXPECT_FALSE(servers->Logout(key));
}

TEST_F(ServerTest, WrongPasswordRetriesAfterAMinuteAndSoonAfterAPasswordChange) {
    // Replies come 100 ms of virtual time late, so the test can act while a login is under way.
    m_server = StartServer(100);
    // Named as a media server, so the media-server item itself logs in (a probe would be retried
    // by the top item instead).
    ServerLoginParam login{L"127.0.0.1", m_server->Port(), L"admin", L"wrong"};
    uint32_t key = m_inst->GetServerManage()->LoginByType(&login, kServerTypeMedia, 0);
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerWrongPassword; }, 5000));
    int attempts = Count(kServerConnecting);
    Pass(55000);
    EXPECT_EQ(Count(kServerConnecting), attempts);
    // The password changes while the next attempt still logs in with the old one: that attempt
    // fails, and the next follows half a second later instead of a minute.
    ASSERT_TRUE(WaitFor([&] { return Count(kServerConnecting) > attempts; }, 6000));
    ASSERT_TRUE(m_inst->GetServerManage()->SetServerPassword(key, L"admin"));
    ASSERT_TRUE(WaitFor([&] { return Count(kServerWrongPassword) == 2; }, 3000));
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 1500));
}

TEST_F(ServerTest, RefusedProbeWaitsAMinuteUnlessThePasswordChanges) {
    uint32_t key = Login(L"127.0.0.1", m_server->Port(), L"wrong");
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerWrongPassword; }, 5000));
    int attempts = Count(kServerConnecting);
    Pass(30000);
    EXPECT_EQ(Count(kServerConnecting), attempts);
    EXPECT_TRUE(m_inst->GetServerManage()->SetServerPassword(key, L"admin"));
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 1500));
}

TEST_F(ServerTest, LostConnectionRetriesAfterFiveSeconds) {
    uint32_t key = Login(L"127.0.0.1", m_server->Port(), L"admin");
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 5000));
    m_server->Stop();
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerDisconnected; }, 1000));
    int attempts = Count(kServerConnecting);
    Pass(4500);
    EXPECT_EQ(Count(kServerConnecting), attempts);
    ASSERT_TRUE(WaitFor([&] { return Count(kServerConnecting) > attempts; }, 1000));
}

TEST_F(ServerTest, LogsInByDDNSName) {
    std::string answer = "200 127.0.0.1:" + std::to_string(m_server->Port()) + "\r\n";
    CHttpFixture fixture(answer);
    std::string narrowPrefix = fixture.Prefix();
    std::wstring prefix(narrowPrefix.begin(), narrowPrefix.end());
    m_inst->GetServerManage()->SetDDNSURL(prefix.c_str());
    uint32_t key = Login(L"simcam", 1, L"admin");
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 5000));
    EXPECT_EQ(Count(kServerResolving), 1);
    ASSERT_EQ(fixture.Requests().size(), 1u);
    EXPECT_NE(fixture.Requests()[0].find("name=simcam"), std::string::npos);
    EXPECT_STREQ(m_inst->GetServerManage()->GetServerParam(key)->host, L"simcam");

    // Releasing the facade while logged in raises every removal before the managers go.
    ASSERT_TRUE(WaitFor([&] { return m_recorder.cameraLists == 1; }, 3000));
    ReleaseServerManInst(m_inst);
    m_inst = nullptr;
    EXPECT_EQ(m_recorder.cameraRemoves, 4);
    EXPECT_EQ(m_recorder.groupRemoves, 2);
}

TEST_F(ServerTest, LogsInByHostNameAndDropsAnswersForServersThatWent) {
    // Logged out while its lookup runs: the answer that follows is dropped.
    uint32_t gone = Login(L"localhost", m_server->Port(), L"admin");
    Pass(500);
    EXPECT_TRUE(m_inst->GetServerManage()->Logout(gone));

    uint32_t key = Login(L"localhost", m_server->Port(), L"admin");
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 5000));
    EXPECT_STREQ(m_inst->GetServerManage()->GetServerParam(key)->host, L"localhost");
}

TEST(TopServerItem, ProbeResultsBecomeStates) {
    struct Case {
        int32_t result;
        int32_t state;
    } cases[] = {{1, kServerConnectFailed}, {2, kServerWrongUser},     {3, kServerWrongPassword},
                 {5, kServerLocked},        {6, kServerExpired},       {9, kServerLoginFailed},
                 {17, kServerTypeMedia},    {19, kServerTypeDirectory}};
    for (const Case& c : cases) {
        IServerManInst* inst = CreateServerManInst();
        ServerLoginParam login{L"192.168.1.10", 80, L"u", L"p"};
        uint32_t key = inst->GetServerManage()->Login(&login, 1);
        auto* top = dynamic_cast<CTopServerItem*>(inst->GetServerItem(key));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(inst->GetServerManage()->GetServerState(key), kServerNone);
        EXPECT_TRUE(inst->GetServerManage()->GetServerFlagBit0(key));
        EXPECT_EQ(top->GetFlags(), 9u);
        top->OnServerType(L"192.168.1.10", 80, L"u", L"p", c.result, 1);
        if (c.result == 17 || c.result == 19) {
            // The media-server or directory-server item takes over; it connects when its timer runs.
            ASSERT_NE(top->Delegate(), nullptr);
            EXPECT_EQ(inst->GetServerManage()->GetServerType(key), c.state);
        } else {
            EXPECT_EQ(inst->GetServerManage()->GetServerState(key), c.state) << c.result;
        }
        EXPECT_STREQ(inst->GetServerManage()->GetServerParam(key)->host, L"192.168.1.10");
        ReleaseServerManInst(inst);
    }
}

// Camera lists fed straight to a media-server item: repeated ids, groups before their parents,
// missing parents and groups, the camera filter, and a later list that leaves things out.
class CameraListTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_inst = static_cast<CServerManInst*>(CreateServerManInst());
        m_recorder.inst = m_inst;
        m_inst->GetCameraManage()->Register(&m_recorder);
        m_inst->GetGroupManage()->Register(&m_recorder);
        m_inst->GetServerManage()->Register(&m_recorder);
    }
    void TearDown() override {
        m_item.reset();
        m_inst->GetServerManTree()->RemoveServer(kKey);
        ReleaseServerManInst(m_inst);
    }
    void MakeItem(std::vector<uint32_t> filter = {}) {
        m_inst->GetServerManTree()->AddServer(kKey, 0);
        ServerLoginParam login{L"127.0.0.1", 1, L"admin", L"admin"};
        m_item = std::make_unique<CMediaServerItem>(m_inst, kKey, kNoItemId, L"", L"", 0, &login, 8,
                                                    static_cast<uint32_t>(filter.size()), filter.data());
    }
    void Apply(const std::vector<ServerConn::MSGroupRecord>& groups,
               const std::vector<ServerConn::MSCameraRecord>& cameras) {
        std::vector<ServerConn::MSCameraDetail> details(cameras.size());
        for (size_t i = 0; i < cameras.size(); ++i)
            details[i] = {cameras[i].cameraId, 100, 2, 25, 1};
        m_item->OnCameraList(0, 0, static_cast<uint32_t>(groups.size()), groups.data(),
                             static_cast<uint32_t>(cameras.size()), cameras.data(), details.data());
    }
    uint32_t GroupKey(uint32_t groupId) {
        IServerManTree* tree = m_inst->GetServerManTree();
        IGroupManageEx* groups = m_inst->GetGroupManage();
        for (uint32_t key = 1; key < 20; ++key)
            if (tree->HasGroup(key) && groups->GetGroupID(key) == groupId)
                return key;
        return 0;
    }

    static constexpr uint32_t kKey = 1;
    CServerManInst* m_inst = nullptr;
    Recorder m_recorder;
    std::unique_ptr<CMediaServerItem> m_item;
};

TEST_F(CameraListTest, BuildsParentsFirstAndSkipsWhatCannotBePlaced) {
    MakeItem();
    Apply({{L"Child", 2, 1, 0}, {L"Top", 1, 0, 0}, {L"Orphan", 9, 77, 0}, {L"Zero", 0, 0, 0}},
          {{1, 1, L"One", "S1"},
           {2, 2, L"Two", "S2"},
           {1, 2, L"Again", "S1"},
           {3, 55, L"Three", "S3"},
           {0, 1, L"None", ""}});
    IServerManTree* tree = m_inst->GetServerManTree();
    ICameraManageEx* cameras = m_inst->GetCameraManage();
    EXPECT_EQ(tree->GetCameraCount(), 3u);
    EXPECT_EQ(tree->GetGroupCount(), 2u);
    uint32_t top = GroupKey(1);
    uint32_t child = GroupKey(2);
    ASSERT_NE(top, 0u);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(tree->GetParentServerFromGroup(top), kKey);
    EXPECT_EQ(tree->GetParentGroupFromGroup(child), top);
    EXPECT_EQ(GroupKey(9), 0u);
    EXPECT_EQ(tree->GetParentGroupFromCamera(m_item->GetCameraKeyFromID(1)), top);
    EXPECT_STREQ(cameras->GetCameraName(m_item->GetCameraKeyFromID(1)), L"One");
    EXPECT_EQ(tree->GetParentGroupFromCamera(m_item->GetCameraKeyFromID(2)), child);
    EXPECT_EQ(tree->GetParentServerFromCamera(m_item->GetCameraKeyFromID(3)), kKey);
    EXPECT_EQ(tree->GetParentGroupFromCamera(m_item->GetCameraKeyFromID(3)), 0u);
    EXPECT_EQ(m_recorder.cameraLists, 1);

    // A later list without groups and without cameras 1 and 3.
    Apply({}, {{2, 0, L"Two", "S2"}});
    EXPECT_EQ(m_recorder.cameraRemoves, 2);
    EXPECT_EQ(m_recorder.groupRemoves, 2);
    EXPECT_EQ(tree->GetCameraCount(), 1u);
    EXPECT_EQ(tree->GetParentServerFromCamera(m_item->GetCameraKeyFromID(2)), kKey);
    EXPECT_EQ(m_recorder.cameraLists, 1);
}

TEST_F(CameraListTest, TakesOnlyFilteredCameras) {
    MakeItem({3, 5});
    std::vector<ServerConn::MSCameraRecord> list;
    for (uint32_t id = 1; id <= 6; ++id)
        list.push_back({id, 0, L"Cam", ""});
    Apply({}, list);
    ICameraManageEx* cameras = m_inst->GetCameraManage();
    EXPECT_EQ(cameras->GetCameraCount(), 2u);
    EXPECT_NE(m_item->GetCameraKeyFromID(3), 0u);
    EXPECT_NE(m_item->GetCameraKeyFromID(5), 0u);
    EXPECT_EQ(m_item->GetCameraKeyFromID(4), 0u);
}

}  // namespace
}  // namespace ServerMan
