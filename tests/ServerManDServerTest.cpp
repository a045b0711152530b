// The directory-server item: login and lists against the simulated directory server, and the
// list machinery driven part by part on a connection whose peer stays silent.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TextConv.h"
#include "platform/clock.h"
#include "platform/winmsg.h"
#include "serverman/ServerManInstImp.h"
#include "serverman/camera/CameraItemDServer.h"
#include "serverman/group/GroupItem.h"
#include "serverman/server/DServerItem.h"
#include "serverman/tests/QuietSinks.h"
#include "tools/simserver/SimServer.h"

namespace ServerMan {
namespace {

// Exercises a directory-server item in two ways: against a simulated server that answers over
// loopback, and against a silent listener while the test itself calls the item's reply handlers
// with exact input. A test usually builds the item through the fixture, then serves the queue and
// moves a virtual clock until a condition holds, so minutes of timers cost little real time.
// Results are read from the instance's tree and from the counters of one event sink shared by
// three managers. The check of group ordering stands apart: it calls a plain function and needs no
// instance, clock or queue.
struct Events : QuietServerSink, QuietCameraSink, QuietGroupSink {
    int cameraLists = 0;
    int appended = 0;
    int removed = 0;
    int groupsAppended = 0;
    int paramChanges = 0;
    std::vector<int32_t> states;
    IServerManInst* inst = nullptr;
    void OnServerCameraList(uint32_t) override { ++cameraLists; }
    void OnCameraAppend(uint32_t) override { ++appended; }
    void OnCameraRemove(uint32_t) override { ++removed; }
    void OnCameraConnServerParam(uint32_t) override { ++paramChanges; }
    void OnGroupAppend(uint32_t) override { ++groupsAppended; }
};

// Owns the clock, the instance, the item and whichever peer the test chose. The item is built with
// a raw pointer to the instance, so the release order in TearDown matters more than the order of
// the members.
class DServerItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock comes before the instance and is released last, so the instance and its items
        // spend their whole life under virtual time.
        m_clock = std::make_unique<zplat::VirtualClock>();
        // The factory returns the interface; the item's constructor and calls such as NewServerKey
        // need the implementation class.
        m_inst = static_cast<CServerManInst*>(CreateServerManInst());
        // One object serves as three sinks: each Register call takes a different base of Events,
        // so all counters end up in one place.
        m_inst->GetServerManage()->Register(&m_events);
        m_inst->GetCameraManage()->Register(&m_events);
        m_inst->GetGroupManage()->Register(&m_events);
    }
    void TearDown() override {
        // The item goes while the instance it points to is still alive; only then are the
        // instance, the peers and the clock released.
        m_item.reset();
        ReleaseServerManInst(m_inst);
        if (m_listener >= 0)
            close(m_listener);
        m_server.reset();
        m_clock.reset();
    }

    // Takes a fresh key and enters it in the tree before the item exists, because the item is
    // built for a key that already has its place. LoginResultsBecomeStates calls this once per
    // case and so gets a new key each time.
    void MakeItem(uint16_t port, uint32_t flags = 0) {
        m_key = m_inst->NewServerKey(0);
        m_inst->GetServerManTree()->AddServer(m_key, 0);
        ServerLoginParam login{L"127.0.0.1", port, L"admin", L"admin"};
        m_item = std::make_unique<CDServerItem2>(m_inst, m_key, kNoItemId, L"Directory", L"", kServerNone,
                                                 &login, flags);
    }

    // A loopback TCP port that accepts connections and never answers.
    uint16_t SilentPort() {
        // The address is zeroed, so the port asked for is 0 and the kernel picks a free one, which
        // getsockname then reads back. Nobody calls accept: the kernel completes the handshake by
        // itself and keeps up to the backlog of 16 connections waiting, so a client sees a
        // connection that stays mute.
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(m_listener, 16), 0);
        socklen_t len = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }

    // Serves the queue, moving virtual time on by `stepMs` whenever nothing is ready, until the
    // condition holds, `virtualMs` have passed or ten real seconds are up.
    bool WaitFor(const std::function<bool()>& done, uint64_t virtualMs, uint64_t stepMs = 10) {
        // The real-time limit ends a wait in which the queue never falls idle and virtual time
        // therefore never moves.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        uint64_t passed = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            zplat::PumpPending();
            if (done())
                return true;
            pollfd p{zplat::QueueFd(), POLLIN, 0};
            // Virtual time stands still while the queue has work. A reply already on its way is
            // thus handled before a timer can overtake it.
            if (poll(&p, 1, 2) > 0)
                continue;
            // Checked after the pump and the condition, so the last step still gets its chance.
            // With 500 ms in steps of 100 the clock moves five times, and the sixth idle round
            // gives up.
            if (passed >= virtualMs)
                return false;
            m_clock->Advance(stepMs);
            passed += stepMs;
        }
        return false;
    }
    // The condition never holds, so the time limit ends the wait. The step sets the real cost, at
    // about 2 ms of polling each: 301000 ms takes 301 rounds in steps of 1000, but 3010 in steps
    // of 100.
    void Pass(uint64_t virtualMs, uint64_t stepMs = 100) {
        WaitFor([] { return false; }, virtualMs, stepMs);
    }
    uint32_t Cameras() { return m_inst->GetServerManTree()->GetCameraCount(); }
    uint32_t Groups() { return m_inst->GetServerManTree()->GetGroupCount(); }

    std::unique_ptr<zplat::VirtualClock> m_clock;
    std::unique_ptr<SimServer::CSimServer> m_server;
    CServerManInst* m_inst = nullptr;
    std::unique_ptr<CDServerItem2> m_item;
    uint32_t m_key = 0;
    int m_listener = -1;
    Events m_events;
};

TEST_F(DServerItemTest, LogsInAndBuildsTheTreeFromTheSimulatedDirectory) {
    SimServer::SimOptions options;
    options.directory = true;
    options.cameras = 4;
    options.groups = 2;
    options.offerUdp = false;
    options.clipSeconds = 1;
    m_server = std::make_unique<SimServer::CSimServer>(options);
    std::string error;
    ASSERT_TRUE(m_server->Start(error)) << error;

    MakeItem(m_server->Port());
    EXPECT_EQ(m_item->GetServerType(), kServerTypeDirectory);
    ASSERT_TRUE(WaitFor([&] { return m_item->GetServerState() == kServerConnected; }, 20000));
    ASSERT_NE(m_item->GetVersionInfo(), nullptr);
    // This field carries the directory's version: 2 here, with the option left at its default, and
    // 5 in the test that sets directoryVersion to 5.
    EXPECT_EQ(m_item->GetVersionInfo()->reserved, 2u);
    // Both conditions are needed, as the camera list can be complete before the groups have
    // arrived.
    ASSERT_TRUE(WaitFor([&] { return m_item->IsCameraListReceived() && Groups() == 2; }, 5000));
    EXPECT_EQ(Cameras(), 4u);
    EXPECT_EQ(m_events.cameraLists, 1);
    uint32_t id = SimServer::CSimServer::CameraId(1);
    uint32_t cameraKey = m_item->GetCameraKeyFromID(id);
    ASSERT_NE(cameraKey, 0u);
    EXPECT_STREQ(m_inst->GetCameraItem(cameraKey)->GetCameraSerial(),
                 AnsiToWide(SimServer::CSimServer::CameraSerial(1)).c_str());

    // Cameras alternate between the two directory groups and land under them.
    IServerManTree* tree = m_inst->GetServerManTree();
    // Goes from camera number to id, key, parent group and the group's own id. It gives 0 while
    // the camera has no group, so it can be polled.
    auto groupOf = [&](uint32_t n) -> uint32_t {
        uint32_t group =
            tree->GetParentGroupFromCamera(m_item->GetCameraKeyFromID(SimServer::CSimServer::CameraId(n)));
        return group == 0 ? 0 : m_inst->GetGroupItem(group)->GetGroupID();
    };
    ASSERT_TRUE(WaitFor([&] { return groupOf(1) != 0; }, 5000));
    // Expected groups for cameras 1 to 4 are 1, 2, 1, 2.
    for (uint32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(groupOf(n), (n - 1) % 2 + 1) << "camera " << n;

    // Five idle minutes close the connection; the items stay.
    ASSERT_NE(m_item->GetPeerAddress(), nullptr);
    // Five minutes are 300000 ms; the extra second lets the idle timer run out.
    Pass(301000, 1000);
    EXPECT_EQ(m_item->GetPeerAddress(), nullptr);
    EXPECT_EQ(Cameras(), 4u);
    // The next use reconnects after 500 ms (TCP waits up to 15 s for a better path) and reads
    // the lists again.
    EXPECT_TRUE(m_item->RefreshCameraExInfo(cameraKey));
    ASSERT_TRUE(WaitFor([&] { return m_item->GetPeerAddress() != nullptr; }, 20000, 50));
    ASSERT_TRUE(WaitFor([&] { return m_item->GetServerState() == kServerConnected; }, 5000));

    // A wrong password shows as its state once the lists are read and the item reconnects.
    Pass(2000);
    m_item->SetPassword(L"wrong");
    m_item->Refresh();
    ASSERT_TRUE(WaitFor([&] { return m_item->GetServerState() == kServerWrongPassword; }, 20000, 50));
    // A refused login changes the state but leaves the cameras of the last good list in place.
    EXPECT_EQ(Cameras(), 4u);
}

// Counts media records that carry a payload and keeps the camera key of the latest one.
struct FrameSink : IMediaManageSink {
    int frames = 0;
    uint32_t camera = 0;
    void OnMediaResetBuffer(uint32_t) override {}
    void OnMediaData(uint32_t key, const MediaFrameRecord* frame) override {
        if (frame != nullptr && frame->payloadLength > 0) {
            ++frames;
            camera = key;
        }
    }
};

TEST_F(DServerItemTest, ListsTheMediaServersBelowAVersion5Directory) {
    SimServer::SimOptions options;
    options.directory = true;
    options.directoryVersion = 5;
    options.cameras = 1;
    options.groups = 0;
    options.offerUdp = false;
    options.clipSeconds = 1;
    m_server = std::make_unique<SimServer::CSimServer>(options);
    std::string error;
    ASSERT_TRUE(m_server->Start(error)) << error;

    MakeItem(m_server->Port());
    ASSERT_TRUE(WaitFor([&] { return m_item->GetServerState() == kServerConnected; }, 20000));
    ASSERT_NE(m_item->GetVersionInfo(), nullptr);
    EXPECT_EQ(m_item->GetVersionInfo()->reserved, 5u);
    IServerManTree* tree = m_inst->GetServerManTree();
    // The media server shows up as a child item of the directory's key, and it comes from a list
    // read after login, so it needs a wait of its own.
    ASSERT_TRUE(WaitFor([&] { return tree->GetFirstChildServerFromServer(m_key) != 0; }, 5000));
    const uint32_t sub = tree->GetFirstChildServerFromServer(m_key);
    // No next sibling means that exactly one server was added.
    EXPECT_EQ(tree->GetNextSibServer(sub), 0u);
    EXPECT_EQ(tree->GetParentServerFromServer(sub), m_key);
    ASSERT_NE(m_inst->GetServerItem(sub), nullptr);
    EXPECT_STREQ(m_inst->GetServerItem(sub)->GetServerName(), L"Simulated media server");

    // The directory comes back on the same port without it: the next list drops the item.
    const uint16_t port = m_server->Port();
    // The old server must be gone before its replacement can listen on the same port. The item is
    // not told; it has to notice the loss, log in again and read the new list, which is why the
    // wait below is long.
    m_server.reset();
    options.port = port;
    options.listMediaServer = false;
    m_server = std::make_unique<SimServer::CSimServer>(options);
    ASSERT_TRUE(m_server->Start(error)) << error;
    ASSERT_TRUE(WaitFor([&] { return tree->GetFirstChildServerFromServer(m_key) == 0; }, 60000, 50));
    // The dropped server's key no longer leads to an item, while the directory itself stays
    // connected.
    EXPECT_EQ(m_inst->GetServerItem(sub), nullptr);
    EXPECT_EQ(m_item->GetServerState(), kServerConnected);
}

TEST_F(DServerItemTest, StreamsACameraBehindTheDirectory) {
    SimServer::SimOptions options;
    options.directory = true;
    options.cameras = 2;
    options.groups = 1;
    options.offerUdp = false;
    options.clipSeconds = 1;
    m_server = std::make_unique<SimServer::CSimServer>(options);
    std::string error;
    ASSERT_TRUE(m_server->Start(error)) << error;
    MakeItem(m_server->Port());
    // Ids can be turned into keys only once the camera list has been applied.
    ASSERT_TRUE(WaitFor([&] { return m_item->IsCameraListReceived(); }, 20000));
    const uint32_t key = m_item->GetCameraKeyFromID(SimServer::CSimServer::CameraId(1));
    ASSERT_NE(key, 0u);

    FrameSink sink;
    IMediaManageEx* media = m_inst->GetMediaManage();
    media->Register(&sink);
    // Media type 2 asks for the media server's record (reply 35); 17 for the camera's paths
    // (direct and relayed, reply 122).
    for (uint32_t mediaType : {2u, 17u}) {
        // Reset for each media type, so that frames from the first round cannot satisfy the
        // second.
        sink.frames = 0;
        ASSERT_TRUE(media->AddMediaCamera(key, mediaType)) << mediaType;
        ASSERT_TRUE(media->GetRealTime()->StartRealTime(key)) << mediaType;
        EXPECT_TRUE(WaitFor([&] { return sink.frames >= 5; }, 40000, 20)) << mediaType;
        EXPECT_EQ(sink.camera, key);
        // A media server is attached to the camera while it streams, and removing the camera from
        // the media manager detaches it again at once.
        EXPECT_NE(m_inst->GetCameraItem(key)->GetMediaServer(), nullptr);
        EXPECT_TRUE(media->RemoveMediaCamera(key));
        EXPECT_EQ(m_inst->GetCameraItem(key)->GetMediaServer(), nullptr);
    }
    media->Unregister(&sink);
}

TEST_F(DServerItemTest, LoginThroughTheServerManagerProbesADirectory) {
    SimServer::SimOptions options;
    options.directory = true;
    options.cameras = 2;
    options.groups = 1;
    options.offerUdp = false;
    options.clipSeconds = 1;
    m_server = std::make_unique<SimServer::CSimServer>(options);
    std::string error;
    ASSERT_TRUE(m_server->Start(error)) << error;
    ServerLoginParam login{L"127.0.0.1", m_server->Port(), L"admin", L"admin"};
    IServerManageEx* servers = m_inst->GetServerManage();
    // No server type is given here, so the kind of server has to be found out before the directory
    // item can take over.
    const uint32_t key = servers->Login(&login, 0);
    ASSERT_NE(key, 0u);
    ASSERT_TRUE(WaitFor([&] { return servers->IsServerCameraListReceived(key); }, 40000, 20));
    EXPECT_EQ(servers->GetServerState(key), kServerConnected);
    EXPECT_EQ(servers->GetServerType(key), kServerTypeDirectory);
    EXPECT_EQ(Cameras(), 2u);
    // Setting the alarm enable it already has is accepted without sending anything.
    EXPECT_TRUE(m_inst->GetAlarmManage()->SetAlarmEnable(key, 0));
    EXPECT_FALSE(m_inst->GetAlarmManage()->SetAlarmEnable(key, 2));
    // Logout clears the tree before it returns: the count is checked without serving the queue in
    // between.
    servers->Logout(key);
    EXPECT_EQ(Cameras(), 0u);
}

TEST_F(DServerItemTest, AssemblesTheCameraListFromItsParts) {
    // With a silent peer, the list parts passed in below are the only ones the item gets.
    MakeItem(SilentPort());
    // The TCP connection is up, but the login has no answer yet, so the state stays at connecting
    // until OnLogin is called.
    ASSERT_TRUE(WaitFor([&] { return m_item->GetPeerAddress() != nullptr; }, 60000, 100));
    EXPECT_EQ(m_item->GetServerState(), kServerConnecting);

    ServerConn::DServerLoginInfo info;
    info.mask = 0x02 | 0x20;
    info.flagBit0 = 1;
    info.extra1 = 77;
    m_item->OnLogin(1, 0, &info);
    EXPECT_EQ(m_item->GetServerState(), kServerConnected);
    ASSERT_NE(m_item->GetLoginFlagInfo(), nullptr);
    EXPECT_EQ(m_item->GetLoginFlagInfo()->presence, 1);
    EXPECT_EQ(m_item->GetLoginFlagInfo()->first, 2);
    ASSERT_NE(m_item->GetServerFlagInfo(), nullptr);
    EXPECT_EQ(m_item->GetServerFlagInfo()->words[1], 77u);
    Pass(500);  // the list timer asks for the camera list

    std::vector<std::string> serials;
    std::vector<ServerConn::DServerCameraItem> cams(25);
    for (uint32_t i = 0; i < 25; ++i)
        serials.push_back("SERIAL" + std::to_string(i));
    // A second loop on purpose: the records keep pointers into the serial strings, and a serials
    // vector that was still growing could move them.
    for (uint32_t i = 0; i < 25; ++i)
        cams[i] = {1000 + i, L"Camera", serials[i].c_str()};
    // One list part and the number of cameras expected in the tree after it. The accepted parts
    // cover 0 to 9, 10 to 19 and 20 to 24; since 20 + 5 reaches the total of 25, the last one
    // applies the whole list, and until then the tree stays empty.
    struct Part {
        uint32_t total, start, count;
        uint32_t camerasAfter;
    } parts[] = {
        {25, 5, 10, 0},   // a first part must start at 0
        {25, 0, 10, 0},   //
        {25, 10, 10, 0},  //
        {25, 10, 10, 0},  // repeated: ignored
        {24, 20, 5, 0},   // another total: ignored
        {25, 20, 5, 25},  // complete: applied at once
    };
    for (const Part& p : parts) {
        // The pointer moves along with the start, so a part starting at 20 begins with id 1020.
        m_item->OnResponse67(1, 0, p.total, p.start, p.count, cams.data() + p.start);
        EXPECT_EQ(Cameras(), p.camerasAfter) << p.start;
    }
    EXPECT_EQ(m_events.cameraLists, 1);
    // Ids run from 1000 to 1024: the last one of the final part is found, the one just below the
    // range is not.
    EXPECT_NE(m_item->GetCameraKeyFromID(1024), 0u);
    EXPECT_EQ(m_item->GetCameraKeyFromID(999), 0u);

    // An unknown version byte asks for no group lists; the completion pass keeps the cameras.
    Pass(600);
    EXPECT_EQ(Cameras(), 25u);

    // Removing every child raises the removals and no second list event.
    EXPECT_TRUE(m_item->RemoveAllChildren());
    EXPECT_EQ(Cameras(), 0u);
    EXPECT_EQ(m_events.removed, 25);
    EXPECT_EQ(m_events.cameraLists, 1);
}

TEST_F(DServerItemTest, LoginResultsBecomeStates) {
    struct Case {
        int32_t result;
        int32_t state;
    } cases[] = {{2, kServerWrongUser},      {3, kServerWrongPassword}, {4, kServerConnectFailed},
                 {8, kServerSMSCheckFailed}, {9, kServerLocked},        {10, kServerExpired}};
    // One listener serves all six cases; their connections wait in its backlog, which has room for
    // 16.
    uint16_t port = SilentPort();
    for (const Case& c : cases) {
        MakeItem(port);
        // Wait for a real connection first, or the check that a refusal closes it would prove
        // nothing.
        ASSERT_TRUE(WaitFor([&] { return m_item->GetPeerAddress() != nullptr; }, 60000, 100)) << c.result;
        m_item->OnVerifyRequest(1, 5, 3571, L"12345678901234567");
        ASSERT_NE(m_item->GetSMSCheckInfo(), nullptr);
        EXPECT_EQ(m_item->GetSMSCheckInfo()->code, 3571u);
        m_item->OnLogin(1, c.result, nullptr);
        EXPECT_EQ(m_item->GetServerState(), c.state) << c.result;
        EXPECT_EQ(m_item->GetPeerAddress(), nullptr);
        // Released before the next MakeItem, because assigning the new pointer would build the
        // next item while this one still existed.
        m_item.reset();
    }
}

}  // namespace
}  // namespace ServerMan

namespace ServerMan {
namespace {

// Entries are id, parent id and name, and parent 0 means a top group. In the first case 2 hangs
// under 3 and 3 under 1, which gives 1, 3, 2. Groups with no path up to 0 do not come out at all,
// whether the parent is missing or they name each other.
TEST(DirectoryGroups, ParentsFirst) {
    using E = DirectoryGroupEntry;
    struct Case {
        const char* what;
        std::vector<E> in;
        std::vector<uint32_t> order;
    } cases[] = {
        {"child listed before its parent", {{1, 0, L"A"}, {2, 3, L"B"}, {3, 1, L"C"}}, {1, 3, 2}},
        {"orphan left out", {{1, 0, L"A"}, {2, 9, L"B"}}, {1}},
        {"cycle left out", {{1, 2, L"A"}, {2, 1, L"B"}, {3, 0, L"C"}}, {3}},
        {"repeated id keeps its first entry", {{1, 0, L"first"}, {1, 0, L"second"}}, {1}},
        {"id 0 skipped", {{0, 0, L"none"}, {4, 0, L"D"}}, {4}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> ids;
        std::vector<E> out = OrderGroupsParentsFirst(c.in);
        for (const E& e : out)
            ids.push_back(e.id);
        EXPECT_EQ(ids, c.order) << c.what;
    }
    // Refers to the repeated-id row by its index, so a row inserted above it shifts this check.
    EXPECT_EQ(OrderGroupsParentsFirst(cases[3].in).front().name, L"first");
}

TEST_F(DServerItemTest, DirectoryCameraAttachment) {
    MakeItem(SilentPort());
    CServerManInst* inst = m_inst;
    Events& events = m_events;
    {
        CCameraItemDServer2 camera(1, 1000, L"Cam", L"SERIAL", inst, m_item.get());
        // Append and removal are reported by hand, since no list created this camera. The block
        // keeps the camera's life inside that of the item and the instance it points to.
        inst->Sink()->OnCameraAppend(&camera);
        // Only compared and handed back here, never called.
        alignas(void*) unsigned char dummy[64] = {};
        auto* server = reinterpret_cast<ServerConn::IMediaServer*>(dummy);
        EXPECT_EQ(camera.GetMediaServer(), nullptr);
        EXPECT_EQ(camera.GetConnServerParam(), nullptr);
        EXPECT_EQ(camera.GetServerConnectKind(), 2);

        ServerConn::MSConnRequest record;
        record.endpoint.publicAddress = "10.0.0.5";
        CConnDServerParamHelper holder;
        holder.SetFromDirectoryDirect(record);

        // The resulting type depends on both inputs: kind 3 turns media type 2 into 4 but leaves 5
        // as 5, while type 2 becomes 17, 2 or 0 for kinds 0, 1 and 4.
        struct Case {
            uint32_t mediaType;
            int32_t kind;
            uint32_t ex;
        } cases[] = {{2, 3, 4}, {5, 3, 5}, {2, 0, 17}, {2, 1, 2}, {2, 4, 0}};
        for (const Case& c : cases) {
            camera.SetMediaType(c.mediaType);
            camera.AttachMediaServer(c.kind, server, holder.GetParam());
            EXPECT_EQ(camera.GetMediaTypeEx(), c.ex) << c.mediaType << " " << c.kind;
        }
        EXPECT_EQ(camera.GetMediaServer(), server);
        ASSERT_NE(camera.GetConnServerParam(), nullptr);
        EXPECT_STREQ(camera.GetConnServerParam()->direct.text, L"10.0.0.5");

        // Taken after the attachments above, so that only the calls below are measured.
        const int before = events.paramChanges;
        camera.SetConnServerParam(holder.GetParam());
        camera.SetConnServerParam(holder.GetParam());
        EXPECT_EQ(events.paramChanges, before);  // unchanged: no event
        // Detaching clears server and parameters together and raises one event; a second call
        // finds nothing attached and raises none.
        camera.DetachMediaServer();
        EXPECT_EQ(events.paramChanges, before + 1);
        EXPECT_EQ(camera.GetMediaServer(), nullptr);
        EXPECT_EQ(camera.GetConnServerParam(), nullptr);
        camera.DetachMediaServer();
        EXPECT_EQ(events.paramChanges, before + 1);

        // Directory flags: record bytes 8 and 25 set DS bits 0x1 and 0x8000, byte 24 private bit 0x2.
        uint8_t flags[18] = {};
        // The array starts at record byte 8, so index 0 is byte 8, index 16 is byte 24 and index
        // 17 is byte 25. The two public bits together give 0x8001.
        flags[0] = 1;
        flags[17] = 1;
        flags[16] = 1;
        camera.ApplyDirectoryFlags(flags);
        EXPECT_EQ(camera.GetCameraExInfo(), 0x8001u);
        EXPECT_EQ(camera.GetCameraPriExInfo(), 0x2u);
        camera.CloseMedia();
        inst->Sink()->OnCameraRemove(1);
    }
}

}  // namespace
}  // namespace ServerMan
