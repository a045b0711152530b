// The directory's media-server resolver against a recording stand-in for the directory client:
// batches by media type, refusals, failed connections, losses and the verification rule.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "serverman/ServerManInstImp.h"
#include "serverman/camera/CameraItemDServer.h"
#include "serverman/server/DServerItem.h"
#include "serverman/server/DServerResolver.h"
#include "serverman/server/MediaServerItem.h"

namespace ServerMan {
namespace {

class RecordingDServer : public ServerConn::IDServer {
public:
    struct Request {
        int command;
        int32_t kind;
        uint32_t count;
    };
    uint8_t GetReplyNibble2(uint32_t) override { return 255; }
    uint8_t GetReplyNibble3(uint32_t) override { return 255; }
    const ServerConn::ConnAddressInfo* GetPeerAddress(uint32_t) override { return nullptr; }
    const ServerConn::ConnAddressInfo* GetLocalAddress(uint32_t) override { return nullptr; }
    uint32_t Connect(const char*, uint16_t, const char*, const char*, uint8_t, uint32_t) override {
        ++connects;
        return kHandle;
    }
    bool Disconnect(uint32_t) override {
        ++disconnects;
        return true;
    }
    bool ContinueLogin(uint32_t, uint8_t proceed) override {
        answers.push_back(proceed);
        return true;
    }
    bool Request112(uint32_t) override { return true; }
    bool Request66(uint32_t) override { return true; }
    bool Request32(uint32_t, int32_t kind, uint32_t count, const char* const*) override {
        requests.push_back({32, kind, count});
        return true;
    }
    bool Request109(uint32_t, uint32_t count, const uint32_t* ids) override {
        subServerRequests.emplace_back(ids, ids + count);
        return true;
    }
    bool Request87(uint32_t, uint32_t count, const char* const*) override {
        requests.push_back({87, 0, count});
        return true;
    }
    bool Request99(uint32_t) override { return true; }
    bool Request101(uint32_t) override { return true; }

    static constexpr uint32_t kHandle = 7;
    int connects = 0;
    int disconnects = 0;
    std::vector<uint8_t> answers;
    std::vector<Request> requests;
    std::vector<std::vector<uint32_t>> subServerRequests;
};

class ResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock = std::make_unique<zplat::VirtualClock>();
        m_inst = static_cast<CServerManInst*>(CreateServerManInst());
        // The directory item owns the cameras; its own resolver is never served in these tests
        // (its peer accepts and stays silent).
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_listener, 16);
        socklen_t len = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        uint32_t key = m_inst->NewServerKey(0);
        m_inst->GetServerManTree()->AddServer(key, 0);
        ServerLoginParam login{L"127.0.0.1", ntohs(a.sin_port), L"admin", L"admin"};
        m_item = std::make_unique<CDServerItem2>(m_inst, key, kNoItemId, L"Directory", L"", kServerNone,
                                                 &login, 0);
        m_resolver = std::make_unique<CDServerItemHelper>(m_item.get(), &m_dserver, &login, 0);
    }
    void TearDown() override {
        for (auto& camera : m_cameras)
            m_resolver->RemoveCamera(camera->GetCameraID());
        m_resolver.reset();
        m_cameras.clear();
        m_item.reset();
        ReleaseServerManInst(m_inst);
        close(m_listener);
        m_clock.reset();
    }

    // Cameras of one media type waiting in the test's resolver.
    void AddCameras(uint32_t count, uint32_t mediaType) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t id = 1000 + static_cast<uint32_t>(m_cameras.size());
            std::wstring serial = L"S" + std::to_wstring(id);
            auto camera =
                std::make_unique<CCameraItemDServer2>(id, id, L"Cam", serial.c_str(), m_inst, m_item.get());
            camera->SetMediaType(mediaType);  // its item's resolver: never served here
            m_item->Resolver()->DetachCamera(id);
            m_resolver->AttachCamera(camera.get());
            m_cameras.push_back(std::move(camera));
        }
    }
    void Pass(uint64_t ms) {
        for (uint64_t passed = 0; passed < ms; passed += 100) {
            m_clock->Advance(100);
            zplat::PumpPending();
        }
        zplat::PumpPending();
    }
    void LogIn() {
        Pass(500);
        ASSERT_EQ(m_dserver.connects, 1);
        m_resolver->OnLogin(RecordingDServer::kHandle, 0);
        Pass(500);
    }

    std::unique_ptr<zplat::VirtualClock> m_clock;
    CServerManInst* m_inst = nullptr;
    int m_listener = -1;
    std::unique_ptr<CDServerItem2> m_item;
    RecordingDServer m_dserver;
    std::unique_ptr<CDServerItemHelper> m_resolver;
    std::vector<std::unique_ptr<CCameraItemDServer2>> m_cameras;
};

TEST(ResolverKinds, RequestAndAcceptance) {
    struct Case {
        uint32_t mediaType;
        int32_t requestKind;
        bool accepted[6];  // by answer kind 0 to 5
    } cases[] = {
        {2, 1, {false, true, true, true, false, true}},
        {4, 3, {false, false, false, true, false, true}},
        {5, 2, {false, false, true, false, false, false}},
        {6, 2, {false, false, true, false, false, false}},
        {8, 5, {false, false, false, true, false, true}},
        {16, 0, {true, false, false, false, false, false}},
        {17, 0, {true, false, false, false, false, false}},
        {3, 0, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RequestKindOfMediaType(c.mediaType), c.requestKind) << c.mediaType;
        for (int32_t kind = 0; kind < 6; ++kind)
            EXPECT_EQ(KindAcceptsMediaType(kind, c.mediaType), c.accepted[kind])
                << c.mediaType << " " << kind;
    }
}

TEST_F(ResolverTest, AsksInBatchesOfSixtyFourByMediaType) {
    AddCameras(150, 5);
    AddCameras(2, 2);
    LogIn();
    struct Expected {
        int command;
        int32_t kind;
        uint32_t count;
    } expected[] = {{87, 0, 2},  {32, 1, 2},  {87, 0, 64}, {32, 2, 64},
                    {87, 0, 64}, {32, 2, 64}, {87, 0, 22}, {32, 2, 22}};
    ASSERT_EQ(m_dserver.requests.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(m_dserver.requests[i].command, expected[i].command) << i;
        EXPECT_EQ(m_dserver.requests[i].kind, expected[i].kind) << i;
        EXPECT_EQ(m_dserver.requests[i].count, expected[i].count) << i;
    }
}

TEST_F(ResolverTest, RefusalsFailuresAndLosses) {
    AddCameras(3, 5);
    LogIn();
    ASSERT_EQ(m_dserver.requests.size(), 2u);
    CCameraItemDServer2* refused = m_cameras[0].get();
    CCameraItemDServer2* unopened = m_cameras[1].get();

    // A refusal code becomes the camera's state; an answer of another kind is not for it.
    ServerConn::DServerCameraState states[1] = {{refused->GetCameraID(), "S1000", 114}};
    m_resolver->OnCameraUnavailable(RecordingDServer::kHandle, 0, 1, 1, states);
    EXPECT_EQ(refused->GetCameraState(), kCameraNone);
    m_resolver->OnCameraUnavailable(RecordingDServer::kHandle, 0, 2, 1, states);
    EXPECT_EQ(refused->GetCameraState(), 6u);

    // A media server this stand-in cannot open: its cameras fail and wait for the next send.
    ServerConn::DServerCameraItem listed[1] = {{unopened->GetCameraID(), L"Cam", "S1001"}};
    ServerConn::MSConnRequest server;
    server.cameraCount = 1;
    server.cameras = listed;
    m_resolver->OnMediaServers(RecordingDServer::kHandle, 0, 2, 1, &server);
    EXPECT_EQ(unopened->GetCameraState(), kCameraConnectFailed);
    EXPECT_EQ(unopened->GetMediaServer(), nullptr);

    // A lost connection returns every request to pending and reconnects after 5 s.
    m_resolver->OnDisconnect(RecordingDServer::kHandle);
    Pass(4900);
    EXPECT_EQ(m_dserver.connects, 1);
    Pass(200);
    EXPECT_EQ(m_dserver.connects, 2);
    m_resolver->OnLogin(RecordingDServer::kHandle, 0);
    Pass(500);
    ASSERT_EQ(m_dserver.requests.size(), 4u);
    EXPECT_EQ(m_dserver.requests[3].count, 3u);  // the refused, the failed and the unanswered camera
}

TEST_F(ResolverTest, VerificationOnlyAfterTheMainConnectionPassedIt) {
    AddCameras(1, 2);
    Pass(500);
    ASSERT_EQ(m_dserver.connects, 1);
    m_resolver->OnVerifyRequest(RecordingDServer::kHandle);
    ASSERT_EQ(m_dserver.answers.size(), 1u);
    EXPECT_EQ(m_dserver.answers[0], 0);  // the main connection never passed one: refused

    // The main connection (handle 1 of its own client) is asked, the user accepts, it logs in.
    m_item->OnVerifyRequest(1, 5, 3571, L"12345678901234567");
    ServerConn::DServerLoginInfo info;
    m_item->OnLogin(1, 0, &info);
    ASSERT_TRUE(m_item->VerificationPassed());
    m_resolver->OnVerifyRequest(RecordingDServer::kHandle);
    ASSERT_EQ(m_dserver.answers.size(), 2u);
    EXPECT_EQ(m_dserver.answers[1], 1);
}

TEST_F(ResolverTest, SubServersAskForTheirParameters) {
    // Two media servers the directory lists; the second one is disabled.
    CMediaServerItem listed(m_inst, m_inst->NewServerKey(0), 9, 42, L"Media", L"", kServerConnecting,
                            m_resolver.get());
    CMediaServerItem disabled(m_inst, m_inst->NewServerKey(0), 3, 43, L"Off", L"", kServerOffline,
                              m_resolver.get());
    EXPECT_EQ(listed.GetConnectKind(), 2);
    EXPECT_EQ(listed.GetServerParam(), nullptr);
    EXPECT_FALSE(listed.SetPassword(L"x"));
    EXPECT_EQ(disabled.GetServerState(), kServerOffline);
    Pass(500);  // the items' first connect step hands them to the resolver
    LogIn();
    ASSERT_EQ(m_dserver.subServerRequests.size(), 1u);
    EXPECT_EQ(m_dserver.subServerRequests[0], std::vector<uint32_t>{42});

    // Parameters for an unknown id are dropped; those of the listed server open it. This stand-in
    // directory cannot carry the connection, so the open fails and the item asks again later.
    ServerConn::MSConnRequest records[2];
    records[0].requestId = 77;
    records[1].requestId = 42;
    m_resolver->OnSubServerParams(RecordingDServer::kHandle, 0, 2, records);
    EXPECT_EQ(listed.GetServerState(), kServerConnectFailed);
    EXPECT_EQ(listed.GetConnServerParam(), nullptr);
    Pass(60500);
    ASSERT_EQ(m_dserver.subServerRequests.size(), 2u);
    EXPECT_EQ(m_dserver.subServerRequests[1], std::vector<uint32_t>{42});

    // Enabling the second server asks for it too; disabling the first withdraws its request, and
    // a disabled server shows as offline whatever it asked for.
    const DirectoryServerEntry enable{43, 3, "second", L"On", 1};
    disabled.UpdateFromDirectory(enable);
    EXPECT_STREQ(disabled.GetServerName(), L"On");
    EXPECT_STREQ(disabled.GetSecondName(), L"second");
    const DirectoryServerEntry disable{42, 9, "", L"Media", 0};
    listed.UpdateFromDirectory(disable);
    EXPECT_EQ(listed.GetServerState(), kServerOffline);
    Pass(1000);
    ASSERT_EQ(m_dserver.subServerRequests.size(), 3u);
    EXPECT_EQ(m_dserver.subServerRequests[2], std::vector<uint32_t>{43});
}

}  // namespace
}  // namespace ServerMan
