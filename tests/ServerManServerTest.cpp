// The whole tree against the simulated media server on loopback: login by address and by DDNS name,
// the group and camera tree, live media by camera key, retries on the virtual clock, logout.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TextConv.h"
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
    // Must be set before the recorder is registered, because the state handler reads through it.
    IServerManInst* inst = nullptr;
    // The states in the order they were reported, so a test can count one that came and went
    // between two looks at the server.
    std::vector<int32_t> states;
    int cameraLists = 0;
    int cameraRemoves = 0;
    int groupRemoves = 0;
    int frames = 0;
    uint32_t frameCamera = 0;
    TimeValue frameTime;

    void OnServerStateChange(uint32_t key) override {
        // The event carries only the key; the state is fetched at once, before a later change can
        // replace it.
        states.push_back(inst->GetServerManage()->GetServerState(key));
    }
    void OnServerCameraList(uint32_t) override { ++cameraLists; }
    void OnCameraRemove(uint32_t) override { ++cameraRemoves; }
    void OnGroupRemove(uint32_t) override { ++groupRemoves; }
    void OnMediaResetBuffer(uint32_t) override {}
    void OnMediaData(uint32_t key, const MediaFrameRecord* frame) override {
        // Records without a payload are not counted as frames.
        if (frame->payloadLength > 0) {
            ++frames;
            frameCamera = key;
            frameTime = frame->time;
        }
    }
};

// Runs a whole instance against a simulated media server on loopback. Most tests use the server
// started here; those that need slow replies or unreadable lists put their own in its place before
// logging in.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock = std::make_unique<zplat::VirtualClock>();
        m_server = StartServer();
        m_inst = CreateServerManInst();
        // Set before the registrations below, since events may follow from then on.
        m_recorder.inst = m_inst;
        m_inst->GetServerManage()->Register(&m_recorder);
        m_inst->GetCameraManage()->Register(&m_recorder);
        m_inst->GetGroupManage()->Register(&m_recorder);
        m_inst->GetMediaManage()->Register(&m_recorder);
    }
    void TearDown() override {
        // A test that releases the instance itself sets the pointer to null, which keeps it from
        // being released twice.
        if (m_inst != nullptr)
            ReleaseServerManInst(m_inst);
        m_server.reset();
        m_clock.reset();
    }

    // Builds the same small site each time: four cameras in two groups, varied only by reply delay
    // and by how many camera lists are sent unreadable. A failed start is reported with EXPECT,
    // because ASSERT can't be used in a function that returns a value.
    static std::unique_ptr<SimServer::CSimServer> StartServer(int latencyMs = 0, int badCameraLists = 0) {
        SimServer::SimOptions options;
        options.latencyMs = latencyMs;
        options.badCameraLists = badCameraLists;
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
            // While the queue has work the clock is left alone, so time-outs fire only when the
            // network has nothing to deliver within 2 ms.
            if (poll(&p, 1, 2) > 0)
                continue;
            // Comes after the condition check, so whatever the last step set off is still seen.
            if (passed >= virtualMs)
                return false;
            m_clock->Advance(stepMs);
            passed += stepMs;
        }
        return false;
    }

    // Lets exactly `virtualMs` of virtual time pass while serving the network.
    void Pass(uint64_t virtualMs) {
        // Time moves in steps of 100 ms, so the amount is exact for multiples of 100: 55000 ms
        // takes 550 steps, or a little over a second of real time.
        WaitFor([] { return false; }, virtualMs, 100);
    }

    // Logs in without naming a server type, so the server is probed first. LoginByType is the way
    // round the probe.
    uint32_t Login(const wchar_t* host, uint16_t port, const wchar_t* password) {
        ServerLoginParam login{host, port, L"admin", password};
        return m_inst->GetServerManage()->Login(&login, 0);
    }

    int32_t State(uint32_t key) { return m_inst->GetServerManage()->GetServerState(key); }
    // Counts how often a state was reported since the start of the test. With kServerConnecting
    // this serves as the number of login attempts.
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
    // A fresh instance hands out 1 as its first server key.
    ASSERT_EQ(key, 1u);
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 5000));
    EXPECT_EQ(m_recorder.states.front(), kServerConnecting);
    IServerManageEx* servers = m_inst->GetServerManage();
    ASSERT_TRUE(WaitFor([&] { return servers->IsServerCameraListReceived(key); }, 3000));

    ICameraManageEx* cameras = m_inst->GetCameraManage();
    IGroupManageEx* groups = m_inst->GetGroupManage();
    std::vector<std::wstring> groupNames;
    uint32_t cameraCount = 0;
    // The limits of 10 keep a broken sibling chain from looping forever. They lie well above the
    // two groups and four cameras expected, so a surplus would still show in the counts.
    for (uint32_t g = servers->GetFirstChildGroupFromServer(key); g != 0 && groupNames.size() < 10;
         g = groups->GetNextSibGroup(g)) {
        groupNames.push_back(groups->GetGroupName(g));
        for (uint32_t c = groups->GetFirstChildCameraFromGroup(g); c != 0 && cameraCount < 10;
             c = cameras->GetNextSibCamera(c)) {
            ++cameraCount;
            std::wstring name = cameras->GetCameraName(c);
            // Reads the camera number from the last character of the name, which works while there
            // are fewer than ten cameras.
            int n = name.back() - L'0';
            EXPECT_EQ(cameras->GetCameraID(c), SimServer::CSimServer::CameraId(n));
            // Cameras alternate between the groups: 1 and 3 are in group 1, 2 and 4 in group 2.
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
    // After the probe the top item hands over to a delegate for the kind of server found. Reaching
    // its reply router lets the test feed in frames with chosen time stamps.
    auto* router = dynamic_cast<CMediaReplyRouter*>(top->Delegate());
    ASSERT_NE(router, nullptr);
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The date is packed as year, month and day in decimal, in UTC: 1700000000 is 22:13:20 on 14
    // November 2023, hence 20231114. The last two rows are one second apart and step from 29
    // February to 1 March in a leap year.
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
        // The live stream has already raised the counter, so it is read anew for each case. The
        // queue is not served between here and the check, so the difference of one can only come
        // from the direct call.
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

    // The removals are raised inside Logout itself; the counts are checked without serving the
    // queue.
    EXPECT_TRUE(servers->Logout(key));
    EXPECT_EQ(m_recorder.cameraRemoves, 4);
    EXPECT_EQ(m_recorder.groupRemoves, 2);
    EXPECT_EQ(servers->GetServerCount(), 0u);
    // The key is dead after the first logout, and using it again is refused.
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
    // From here on, a rise in this number means a new login attempt.
    int attempts = Count(kServerConnecting);
    // Together with the next wait this brackets the retry: nothing within 55 seconds, then an
    // attempt within 6 more, so it comes about a minute after the refusal.
    Pass(55000);
    EXPECT_EQ(Count(kServerConnecting), attempts);
    // The password changes while the next attempt still logs in with the old one: that attempt
    // fails, and the next follows half a second later instead of a minute.
    ASSERT_TRUE(WaitFor([&] { return Count(kServerConnecting) > attempts; }, 6000));
    // The attempt under way was started with the old password, and its reply is still held back by
    // the 100 ms delay.
    ASSERT_TRUE(m_inst->GetServerManage()->SetServerPassword(key, L"admin"));
    ASSERT_TRUE(WaitFor([&] { return Count(kServerWrongPassword) == 2; }, 3000));
    // The limit of 1500 ms leaves room for the half second and the delayed replies but is far
    // below a minute, so a retry at the usual pace would fail here.
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 1500));
}

// Here the type is not named, so the refusal answers the probe and the retry belongs to the top
// item.
TEST_F(ServerTest, RefusedProbeWaitsAMinuteUnlessThePasswordChanges) {
    uint32_t key = Login(L"127.0.0.1", m_server->Port(), L"wrong");
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerWrongPassword; }, 5000));
    int attempts = Count(kServerConnecting);
    // Half the waiting time passes without an attempt, which shows that the quick login below is
    // due to the new password.
    Pass(30000);
    EXPECT_EQ(Count(kServerConnecting), attempts);
    EXPECT_TRUE(m_inst->GetServerManage()->SetServerPassword(key, L"admin"));
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 1500));
}

TEST_F(ServerTest, UnreadableCameraListIsShownOnceAndAskedForEveryMinute) {
    // The first two lists are unreadable. With one request a minute the third follows about 120
    // seconds after the first, which the wait of 125 seconds below covers.
    m_server = StartServer(0, 2);
    uint32_t key = Login(L"127.0.0.1", m_server->Port(), L"admin");
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerCameraListFailed; }, 5000));
    IServerManageEx* servers = m_inst->GetServerManage();
    EXPECT_FALSE(servers->IsServerCameraListReceived(key));
    // The second unreadable list, a minute later, changes nothing the operator sees; the third is
    // read and the server shows as connected with its cameras.
    ASSERT_TRUE(WaitFor([&] { return servers->IsServerCameraListReceived(key); }, 125000, 100));
    EXPECT_EQ(State(key), kServerConnected);
    EXPECT_EQ(Count(kServerCameraListFailed), 1);
    EXPECT_EQ(m_inst->GetCameraManage()->GetCameraCount(), 4u);
}

TEST_F(ServerTest, LostConnectionRetriesAfterFiveSeconds) {
    uint32_t key = Login(L"127.0.0.1", m_server->Port(), L"admin");
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 5000));
    // Stopping the server drops the connection under a logged-in item, which is reported as
    // disconnected and not as a failed login.
    m_server->Stop();
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerDisconnected; }, 1000));
    int attempts = Count(kServerConnecting);
    // No attempt in the first 4.5 seconds and one within the next second puts the retry at about 5
    // seconds.
    Pass(4500);
    EXPECT_EQ(Count(kServerConnecting), attempts);
    ASSERT_TRUE(WaitFor([&] { return Count(kServerConnecting) > attempts; }, 1000));
}

TEST_F(ServerTest, LogsInByDDNSName) {
    // The name service's reply carries both address and port. The login below gives port 1, so it
    // can only succeed if the port from this answer replaces it.
    std::string answer = "200 127.0.0.1:" + std::to_string(m_server->Port()) + "\r\n";
    CHttpFixture fixture(answer);
    std::string narrowPrefix = fixture.Prefix();
    // Widens character by character, which is enough for a plain ASCII prefix.
    std::wstring prefix(narrowPrefix.begin(), narrowPrefix.end());
    // Set before the login, because the lookup that the login starts is sent to this prefix.
    m_inst->GetServerManage()->SetDDNSURL(prefix.c_str());
    uint32_t key = Login(L"simcam", 1, L"admin");
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 5000));
    EXPECT_EQ(Count(kServerResolving), 1);
    ASSERT_EQ(fixture.Requests().size(), 1u);
    EXPECT_NE(fixture.Requests()[0].find("name=simcam"), std::string::npos);
    // The login parameters keep the name as entered; the resolved address does not overwrite it.
    EXPECT_STREQ(m_inst->GetServerManage()->GetServerParam(key)->host, L"simcam");

    // Releasing the facade while logged in raises every removal before the managers go.
    ASSERT_TRUE(WaitFor([&] { return m_recorder.cameraLists == 1; }, 3000));
    ReleaseServerManInst(m_inst);
    // Tells TearDown that the instance is already gone.
    m_inst = nullptr;
    EXPECT_EQ(m_recorder.cameraRemoves, 4);
    EXPECT_EQ(m_recorder.groupRemoves, 2);
}

TEST_F(ServerTest, LogsInByHostNameAndDropsAnswersForServersThatWent) {
    // Logged out while its lookup runs: the answer that follows is dropped.
    uint32_t gone = Login(L"localhost", m_server->Port(), L"admin");
    // Gives the lookup time to start, so that the logout falls while the item is waiting for it or
    // has just been answered.
    Pass(500);
    EXPECT_TRUE(m_inst->GetServerManage()->Logout(gone));

    // The same host again under a new key: this login needs an answer of its own, whatever became
    // of the one for the key that went.
    uint32_t key = Login(L"localhost", m_server->Port(), L"admin");
    ASSERT_TRUE(WaitFor([&] { return State(key) == kServerConnected; }, 5000));
    EXPECT_STREQ(m_inst->GetServerManage()->GetServerParam(key)->host, L"localhost");
}

// Calls the top item's probe handler directly, with a fresh instance for each result. The queue is
// never served, so no timer runs and no connection to the address is tried.
TEST(TopServerItem, ProbeResultsBecomeStates) {
    // For results 17 and 19 the second field holds a server type, not a state, and the loop
    // compares it accordingly.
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
        // The caller's flag 1 comes back with 8 added: 1 + 8 = 9.
        EXPECT_EQ(top->GetFlags(), 9u);
        // Stands in for the end of a probe. A refusal becomes a state at once, while a recognised
        // type creates the delegate.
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
    // There is neither a virtual clock nor a server here, and the queue is not served. Lists reach
    // the item only through Apply, which handles them before it returns.
    void SetUp() override {
        m_inst = static_cast<CServerManInst*>(CreateServerManInst());
        m_recorder.inst = m_inst;
        m_inst->GetCameraManage()->Register(&m_recorder);
        m_inst->GetGroupManage()->Register(&m_recorder);
        m_inst->GetServerManage()->Register(&m_recorder);
    }
    void TearDown() override {
        // The item takes its cameras and groups with it, so it goes first. The server key was put
        // into the tree by hand in MakeItem and is therefore removed by hand before the instance
        // is released.
        m_item.reset();
        m_inst->GetServerManTree()->RemoveServer(kKey);
        ReleaseServerManInst(m_inst);
    }
    // An empty filter passes a count of 0, which lets every camera in; otherwise only the listed
    // ids are taken.
    void MakeItem(std::vector<uint32_t> filter = {}) {
        m_inst->GetServerManTree()->AddServer(kKey, 0);
        ServerLoginParam login{L"127.0.0.1", 1, L"admin", L"admin"};
        m_item = std::make_unique<CMediaServerItem>(m_inst, kKey, kNoItemId, L"", L"", 0, &login, 8,
                                                    static_cast<uint32_t>(filter.size()), filter.data());
    }
    void Apply(const std::vector<ServerConn::MSGroupRecord>& groups,
               const std::vector<ServerConn::MSCameraRecord>& cameras) {
        // The handler takes one detail record per camera at the same index, so the array is built
        // to match the list and carries the same ids.
        std::vector<ServerConn::MSCameraDetail> details(cameras.size());
        for (size_t i = 0; i < cameras.size(); ++i)
            details[i] = {cameras[i].cameraId, 100, 2, 25, 1};
        m_item->OnCameraList(0, 0, static_cast<uint32_t>(groups.size()), groups.data(),
                             static_cast<uint32_t>(cameras.size()), cameras.data(), details.data());
    }
    // Searches keys 1 to 19, which is enough for the small lists that use it, and gives 0 if the
    // group is not there. HasGroup comes first so that ids are asked only of keys in the tree.
    uint32_t GroupKey(uint32_t groupId) {
        IServerManTree* tree = m_inst->GetServerManTree();
        IGroupManageEx* groups = m_inst->GetGroupManage();
        for (uint32_t key = 1; key < 20; ++key)
            if (tree->HasGroup(key) && groups->GetGroupID(key) == groupId)
                return key;
        return 0;
    }

    // Ids of the cameras directly under a group (0: under the server), in tree order.
    std::vector<uint32_t> CameraIds(uint32_t groupKey) {
        IServerManTree* tree = m_inst->GetServerManTree();
        ICameraManageEx* cameras = m_inst->GetCameraManage();
        // The loop stops once it holds one id more than the tree has cameras. With two cameras
        // linked in a circle it ends with three ids, so the comparison fails instead of the test
        // hanging.
        std::vector<uint32_t> ids;
        for (uint32_t k = groupKey == 0 ? tree->GetFirstChildCameraFromServer(kKey)
                                        : tree->GetFirstChildCameraFromGroup(groupKey);
             k != 0 && ids.size() <= tree->GetCameraCount(); k = tree->GetNextSibCamera(k))
            ids.push_back(cameras->GetCameraID(k));
        return ids;
    }

    static constexpr uint32_t kKey = 1;
    CServerManInst* m_inst = nullptr;
    Recorder m_recorder;
    std::unique_ptr<CMediaServerItem> m_item;
};

TEST_F(CameraListTest, BuildsParentsFirstAndSkipsWhatCannotBePlaced) {
    MakeItem();
    // Group entries give name, id and parent; camera entries give id, group, name and serial.
    // Child waits for Top, which comes after it; Orphan names a missing parent and Zero has id 0,
    // so two groups remain. Of the cameras, the second entry for id 1 and the one with id 0 are
    // dropped. Camera 3 names an unknown group and goes directly under the server, which makes
    // three.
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
    // Name and group both come from the first entry for id 1, not from the repeat that would put
    // it into group 2.
    EXPECT_STREQ(cameras->GetCameraName(m_item->GetCameraKeyFromID(1)), L"One");
    EXPECT_EQ(tree->GetParentGroupFromCamera(m_item->GetCameraKeyFromID(2)), child);
    EXPECT_EQ(tree->GetParentServerFromCamera(m_item->GetCameraKeyFromID(3)), kKey);
    EXPECT_EQ(tree->GetParentGroupFromCamera(m_item->GetCameraKeyFromID(3)), 0u);
    EXPECT_EQ(m_recorder.cameraLists, 1);

    // A later list without groups and without cameras 1 and 3.
    Apply({}, {{2, 0, L"Two", "S2"}});
    // Only cameras 1 and 3 are removed. Camera 2 loses its group but is moved under the server,
    // not removed and added again.
    EXPECT_EQ(m_recorder.cameraRemoves, 2);
    EXPECT_EQ(m_recorder.groupRemoves, 2);
    EXPECT_EQ(tree->GetCameraCount(), 1u);
    EXPECT_EQ(tree->GetParentServerFromCamera(m_item->GetCameraKeyFromID(2)), kKey);
    // The list event marks the first list only; the second changed the tree without raising it
    // again.
    EXPECT_EQ(m_recorder.cameraLists, 1);
}

TEST_F(CameraListTest, TakesOnlyFilteredCameras) {
    // Six cameras are offered and two ids are in the filter, so 3 and 5 must get in and their
    // neighbour 4 must not.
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

TEST_F(CameraListTest, PlacesCamerasByNameBytesThenKeyAsEachArrives) {
    struct Camera {
        uint32_t id;
        const wchar_t* name;
    };
    // Equal names follow the key, and so the order of arrival: 5 came before 4 and stays ahead of
    // it. In the UTF-8 row the first bytes are 7A, C3, E4, EF and F0, giving 4, 3, 1, 5, 2; in
    // UTF-16 the surrogate pair of camera 2 would sort before U+FF21. In the last row the camera
    // renamed Zulu is expected at the end and Ba between B and C, which gives 2, 4, 3, 1.
    struct Case {
        const char* what;
        std::vector<std::vector<Camera>> lists;  // applied in turn
        std::vector<uint32_t> order;             // ids under the server after the last one
    } cases[] = {
        {"reversed arrival", {{{1, L"Gamma"}, {2, L"Beta"}, {3, L"Alpha"}}}, {3, 2, 1}},
        {"equal names by key", {{{5, L"Same"}, {4, L"Same"}, {6, L"Alpha"}}}, {6, 5, 4}},
        {"a proper prefix first, no case folding", {{{1, L"ab"}, {2, L"a"}, {3, L"B"}}}, {3, 2, 1}},
        {"UTF-8 bytes, not UTF-16 units",
         {{{1, L"\u4e2d"}, {2, L"\U0001F600"}, {3, L"\u00e9"}, {4, L"z"}, {5, L"\uff21"}}},
         {4, 3, 1, 5, 2}},
        // A camera renamed to belong after all its siblings stays where it is; the next new
        // camera stops at the first sibling it sorts before, which is that one.
        {"a rename that leaves the list out of order",
         {{{1, L"A"}, {2, L"B"}, {3, L"C"}},
          {{2, L"B"}, {3, L"C"}, {1, L"Zulu"}},
          {{4, L"Ba"}, {1, L"Zulu"}, {2, L"B"}, {3, L"C"}}},
         {2, 4, 3, 1}},
    };
    MakeItem();
    for (const Case& c : cases) {
        // Empties the server between cases, since they share one item and use the same ids again.
        Apply({}, {});
        for (const std::vector<Camera>& list : c.lists) {
            std::vector<ServerConn::MSCameraRecord> records;
            for (const Camera& camera : list)
                records.push_back({camera.id, 0, camera.name, ""});
            Apply({}, records);
        }
        EXPECT_EQ(CameraIds(0), c.order) << c.what;
    }
}

// Scattered, partly repeated names, as a server may send them.
std::wstring ScatteredName(uint32_t i) {
    // Gives 5003 different names that repeat with that period: 1 and 5004 both become "Name 2916".
    // Even for 200000 the product is about 1.58 billion and fits into 32 bits.
    return L"Name " + std::to_wstring((i * 7919u) % 5003u);
}

using TestClock = std::chrono::steady_clock;

// What the tree may spend on a list beside a plain pass over the same data: generous for a
// loaded machine and the sanitizers; work that grows with the square of the list is far beyond.
void ExpectAboutLinear(TestClock::duration took, TestClock::duration plain, const char* what) {
    // The fixed second keeps the bound from getting too tight when the plain pass is very short: a
    // pass of 10 ms allows 3 + 1 = 4 seconds.
    const auto bound = 300 * plain + std::chrono::seconds(1);
    EXPECT_LT(took, bound) << what << ": "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                           << " ms, plain pass "
                           << std::chrono::duration_cast<std::chrono::microseconds>(plain).count() << " us";
}

TEST_F(CameraListTest, ALongCameraListCostsAboutAPlainPass) {
    constexpr uint32_t kCameras = 20000;
    std::vector<std::wstring> names;
    std::vector<ServerConn::MSCameraRecord> cameras;
    for (uint32_t id = 1; id <= kCameras; ++id)
        names.push_back(ScatteredName(id));
    // Only after all names exist: the records keep pointers into them, and a names vector that was
    // still growing could move the text.
    for (uint32_t id = 1; id <= kCameras; ++id)
        cameras.push_back({id, 1, names[id - 1].c_str(), ""});

    // The plain pass: every name converted and put in order once.
    const TestClock::time_point plainStart = TestClock::now();
    // Comparing std::string goes by unsigned bytes, the same order the tree is expected to keep.
    // Repeated names collapse into one entry, but each is still converted and looked up.
    std::map<std::string, uint32_t> sorted;
    for (const ServerConn::MSCameraRecord& camera : cameras)
        sorted.emplace(WideToUtf8(camera.name), camera.cameraId);
    const TestClock::duration plain = TestClock::now() - plainStart;

    MakeItem();
    // The clock covers three lists, 50000 camera records in all: a full build, a move of every
    // camera and the removal of half of them.
    const TestClock::time_point start = TestClock::now();
    // Into the group, then all under the server, then the first half only.
    Apply({{L"All", 1, 0, 0}}, cameras);
    // Group 0 means directly under the server. The next list also leaves out the group, so it is
    // emptied and dropped.
    for (ServerConn::MSCameraRecord& camera : cameras)
        camera.groupId = 0;
    Apply({}, cameras);
    // Ids 10001 to 20000 disappear from the list, and 10000 cameras stay.
    cameras.resize(kCameras / 2);
    Apply({}, cameras);
    ExpectAboutLinear(TestClock::now() - start, plain, "cameras");

    const std::vector<uint32_t> ids = CameraIds(0);
    ASSERT_EQ(ids.size(), kCameras / 2);
    // Checks each neighbouring pair, which is enough to prove the whole order. Names repeat here,
    // so the key has to decide between equal ones.
    for (size_t i = 1; i < ids.size(); ++i) {
        const std::string before = WideToUtf8(names[ids[i - 1] - 1]);
        const std::string after = WideToUtf8(names[ids[i] - 1]);
        ASSERT_TRUE(before < after || (before == after && m_item->GetCameraKeyFromID(ids[i - 1]) <
                                                              m_item->GetCameraKeyFromID(ids[i])))
            << i;
    }
}

TEST_F(CameraListTest, ALongGroupListListedChildrenFirstCostsAboutAPlainPass) {
    // 999 top groups, 199 of them with about a thousand sub-groups each, children listed first.
    constexpr uint32_t kGroups = 200000;
    // Ids below 1000 are top groups; the others hang under their id divided by 1000, so 1000 to
    // 1999 belong to group 1 and 200000 alone to group 200.
    auto parentOf = [](uint32_t id) { return id < 1000 ? 0 : id / 1000; };
    std::vector<std::wstring> names;
    std::vector<ServerConn::MSGroupRecord> groups;
    for (uint32_t id = 1; id <= kGroups; ++id)
        names.push_back(ScatteredName(id));
    // Counting down puts each child before its parent, the worst order for a builder that needs
    // parents first. The loop ends when the unsigned id reaches 0.
    for (uint32_t id = kGroups; id >= 1; --id)
        groups.push_back({names[id - 1].c_str(), id, parentOf(id), 0});

    const TestClock::time_point plainStart = TestClock::now();
    std::map<std::string, uint32_t> sorted;
    // Parents are recorded as well, so that the plain pass touches the same data as the tree: a
    // name to sort and a parent to look up per group.
    std::map<uint32_t, uint32_t> parents;
    for (const ServerConn::MSGroupRecord& group : groups) {
        sorted.emplace(WideToUtf8(group.name), group.groupId);
        parents.emplace(group.groupId, group.parentId);
    }
    const TestClock::duration plain = TestClock::now() - plainStart;

    MakeItem();
    const TestClock::time_point start = TestClock::now();
    Apply(groups, {});
    ExpectAboutLinear(TestClock::now() - start, plain, "groups");

    IServerManTree* tree = m_inst->GetServerManTree();
    IGroupManageEx* manage = m_inst->GetGroupManage();
    ASSERT_EQ(tree->GetGroupCount(), kGroups);
    size_t children = 0;
    std::string last;
    // Walks the two levels the list can have. Top groups must come in name order, with equal names
    // allowed; sub-groups are checked for the right parent.
    for (uint32_t g = tree->GetFirstChildGroupFromServer(kKey); g != 0; g = tree->GetNextSibGroup(g)) {
        const std::string name = WideToUtf8(manage->GetGroupName(g));
        ASSERT_LE(last, name);
        last = name;
        for (uint32_t c = tree->GetFirstChildGroupFromGroup(g); c != 0; c = tree->GetNextSibGroup(c)) {
            ASSERT_EQ(parentOf(manage->GetGroupID(c)), manage->GetGroupID(g));
            ++children;
        }
    }
    // All but the 999 top groups must turn up as children: 199001.
    EXPECT_EQ(children, kGroups - 999);
}

TEST_F(CameraListTest, ADeepChainOfGroupsGoesWithoutRecursion) {
    // Deep enough that one nested call per level could exhaust the stack, both when the chain is
    // built and when it is taken down.
    constexpr uint32_t kDepth = 100000;
    std::vector<ServerConn::MSGroupRecord> chain;
    // Each group hangs under the one before it; group 1 gets parent 0 and is the top.
    for (uint32_t id = 1; id <= kDepth; ++id)
        chain.push_back({L"Deep", id, id - 1, 0});
    MakeItem();
    IServerManTree* tree = m_inst->GetServerManTree();
    Apply(chain, {{1, kDepth, L"Bottom", ""}});
    // The camera sits in the deepest group, so finding it there shows that the chain was followed
    // to its end.
    ASSERT_EQ(
        m_inst->GetGroupManage()->GetGroupID(tree->GetParentGroupFromCamera(m_item->GetCameraKeyFromID(1))),
        kDepth);
    // Takes away the whole chain in one list while the camera stays: it has to be moved up to the
    // server before its group goes.
    Apply({}, {{1, 0, L"Bottom", ""}});
    EXPECT_EQ(tree->GetGroupCount(), 0u);
    EXPECT_EQ(m_recorder.groupRemoves, static_cast<int>(kDepth));
    EXPECT_EQ(CameraIds(0), std::vector<uint32_t>{1});
    // Listed again, and again: the chain stays, and the item takes it away when it goes.
    Apply(chain, {});
    Apply(chain, {});
    EXPECT_EQ(tree->GetGroupCount(), kDepth);
    // Destroying the item removes its groups from the tree while the instance is still alive. The
    // reset in TearDown then finds nothing left to do.
    m_item.reset();
    EXPECT_EQ(tree->GetGroupCount(), 0u);
}

}  // namespace
}  // namespace ServerMan
