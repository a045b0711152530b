/*
 * Exercises media server logins opened through a directory server object, with fake connections in
 * place of the network and a virtual clock in place of time. The fixture creates both objects. A
 * test then opens a request, finds the dialed connections by address, and plays the remote side by
 * calling their sinks directly. Results are read from three places: the callback log shared by the
 * command and media sinks, the messages recorded on each connection, and the state of the login
 * object behind the handle. Taking the log also empties it, so each comparison covers what
 * happened since the previous take.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "serverconn/DServerClient.h"
#include "serverconn/DServerListener.h"
#include "serverconn/IntraCmd.h"
#include "serverconn/MediaServerFacade.h"
#include "serverconn/MediaServerFromDServer.h"
#include "serverconn/NetworkUse.h"
#include "serverconn/tests/DServerSinkRecorder.h"
#include "serverconn/tests/RecordingSinks.h"
#include "serverconn/tests/StrategyFakes.h"

using namespace ServerConn;

namespace {

// The expected callback strings spell this number out, as in MediaConnect(42,0), so changing it
// means changing them too. The camera one higher, 43, serves as one that the request does not
// contain.
constexpr uint32_t kMediaCamera = 42;

// One camera behind the directory: a direct path to a local address and a relayed path to a
// public one.
struct PairRequest {
    // The request keeps a pointer to this array, so the object has to live as long as the request
    // is read, and a copied PairRequest would still point into the original.
    const char* directLocals[1] = {"10.0.0.1"};
    MSConnPairRequest request;
    explicit PairRequest(uint32_t camera) {
        request.requestId = 3;
        request.cameraId = camera;
        request.direct.localCount = 1;
        request.direct.localAddresses = directLocals;
        request.relayed.publicAddress = "30.0.0.1";
        for (MSConnEndpoint* e : {&request.direct, &request.relayed}) {
            for (uint16_t k = 0; k < 4; ++k) {
                e->ports[k] = {static_cast<uint16_t>(1000 + k), static_cast<uint16_t>(1100 + k)};
            }
        }
        request.direct.userName = "viewer";
        request.direct.userNameLength = 6;
        request.relayed.userName = "relay";
        request.relayed.userNameLength = 5;
    }
};

// In the expected callback strings, the first number of Connect and Login is the handle, which is
// 1 for the first open on a new server, and the second is the result, 0 for success.
class FromDServer : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkThreadAddRef();
        dserver = CreateDServer(&dsink);
        server = CreateMediaServer(&commands, &media, nullptr, nullptr);
    }
    // Teardown runs in the reverse order of SetUp, with the network thread reference dropped last.
    // The null check is for a test that has already destroyed the media server itself.
    void TearDown() override {
        if (server != nullptr) {
            DestroyMediaServer(server);
        }
        DestroyDServer(dserver);
        NetworkThreadRelease();
    }
    // Finds a live connection by transport letter, address and port. Released entries stay in the
    // dialer's list, so they must be skipped: a test that opens the same request repeatedly dials
    // the same address each time.
    DialConnection* Made(const std::string& where) {
        for (const auto& m : dialer.made) {
            if (FakeDialer::Describe(m.connection) == where && !m.log->released) {
                return m.connection;
            }
        }
        return nullptr;
    }
    // Reports a failed connect to every unreleased connection whose description starts with the
    // prefix, including one that has already logged in.
    void FailAll(const std::string& prefix) {
        // The loop walks a copy because a failure report can make the library dial again and grow
        // the dialer's list. Such a new dial is not in the copy, so this call does not fail it.
        // The released flag is read on each turn, since failing one connection can release others.
        for (const auto& m : std::vector<FakeDialer::Made>(dialer.made)) {
            if (!m.log->released && FakeDialer::Describe(m.connection).rfind(prefix, 0) == 0) {
                m.connection->sink->OnConnect(5, m.connection);
            }
        }
    }
    // Gives null once the login has ended, which is how a test sees that the handle is gone.
    CMediaServerFromDServerImp* Imp(int32_t handle) {
        return dynamic_cast<CMediaServerFromDServerImp*>(
            dynamic_cast<CMediaServer*>(server)->FindImp(handle));
    }

    zplat::VirtualClock clock{1000};
    FakeDialer dialer;
    RecordingDServerSink dsink;
    CallLog log;
    RecordingCommandSink commands{&log};
    // Both sinks write to the one log declared above them, so the order between command and media
    // callbacks is kept.
    RecordingMediaSink media{&log};
    IDServer* dserver = nullptr;
    IMediaServer* server = nullptr;
    std::deque<ConnLog> logs;  // outlive the connections, which the library deletes in TearDown
};

TEST_F(FromDServer, ConstructionFailures) {
    PairRequest noCamera(0);
    EXPECT_EQ(server->GetMSCommand()->OpenFromDServer2(&noCamera.request, dserver, 0), 0);
    EXPECT_TRUE(dialer.made.empty());  // nothing asked of the listener

    // A count of 2 does not help when both camera ids are 0: such a list is refused like the
    // single camera 0 above.
    DServerCameraItem zeros[2] = {};
    MSConnRequest request;
    request.endpoint.publicAddress = "30.0.0.1";
    request.cameraCount = 2;
    request.cameras = zeros;
    EXPECT_EQ(server->GetMSCommand()->OpenFromDServer(&request, dserver, 0), 0);
    request.deviceId = 0;
    EXPECT_EQ(server->GetMSCommand()->OpenFromDServer3(&request, dserver, 0), 0);

    // No address at all: the listener refuses the automatic request.
    DServerCameraItem camera{kMediaCamera, nullptr, nullptr};
    request.cameras = &camera;
    request.cameraCount = 1;
    request.endpoint.publicAddress = nullptr;
    EXPECT_EQ(server->GetMSCommand()->OpenFromDServer(&request, dserver, 0), 0);
    EXPECT_TRUE(dialer.made.empty());

    // Each failed open used up its handle number, as a direct open does.
    const PairRequest reachable(kMediaCamera);
    // Only the endpoint is replaced; the one-camera list stays. The four refused opens above took
    // numbers 1 to 4, so this one gets 5.
    request.endpoint = reachable.request.relayed;
    EXPECT_EQ(server->GetMSCommand()->OpenFromDServer(&request, dserver, 0), 5);
}

TEST_F(FromDServer, DirectPathFirstWinsAndCarriesTheConnectionCamera) {
    PairRequest pair(kMediaCamera);
    const int32_t handle = server->GetMSCommand()->OpenFromDServer2(&pair.request, dserver, 0);
    ASSERT_NE(handle, 0);
    CMediaServerFromDServerImp* imp = Imp(handle);
    ASSERT_NE(imp, nullptr);
    // The mode is 0 until a path has won, then 2 for the direct path or 3 for the relayed one.
    EXPECT_EQ(imp->GetConnectMode(), 0);
    DialConnection* direct = Made("U10.0.0.1:1101");
    ASSERT_NE(direct, nullptr);
    // Both paths are dialed at once; the relayed one does not wait for the direct one to fail.
    ASSERT_NE(Made("T30.0.0.1:1001"), nullptr);
    StrategyLogIn(direct, kMediaCamera);
    EXPECT_EQ(imp->GetConnectMode(), 2);
    EXPECT_EQ(imp->GetCommandConnection(), direct);
    // Byte 1 of a sent message holds its type number; the later checks on Last() read the same
    // byte.
    EXPECT_EQ(direct->Last()[1], 112);
    EXPECT_EQ(log.Take(), std::vector<std::string>({"Connect(1,0)", "Login(1,0)"}));

    // A camera outside the request is refused; the connection camera's media ride on the UDP
    // command connection, asked for with request 37.
    EXPECT_FALSE(imp->OpenMedia(kMediaCamera + 1, 2, 0));
    ASSERT_TRUE(imp->OpenMedia(kMediaCamera, 2, 0));
    EXPECT_EQ(direct->Last()[1], 37);

    // Stream kind 1 never uses the command connection for media, even a UDP one.
    const size_t before = dialer.made.size();
    const size_t sent = direct->sent.size();
    EXPECT_TRUE(imp->CloseMedia(kMediaCamera));
    EXPECT_EQ(direct->Last()[1], 52);  // the media stop
    ASSERT_TRUE(imp->OpenMedia(kMediaCamera, 1, 0));
    // The one extra message is the stop sent by CloseMedia, so the second open put nothing on the
    // command connection.
    EXPECT_EQ(direct->sent.size(), sent + 1);
    ASSERT_GT(dialer.made.size(), before);
    for (size_t i = before; i < dialer.made.size(); ++i) {
        EXPECT_EQ(FakeDialer::Describe(dialer.made[i].connection)[0], 'T');
    }

    // The relayed path reports later: it changes nothing.
    StrategyLogIn(Made("T30.0.0.1:1001"), kMediaCamera);
    EXPECT_EQ(imp->GetConnectMode(), 2);
    EXPECT_FALSE(imp->SetPassword(L"x"));
}

TEST_F(FromDServer, Reply38DecidesTheMediaOnTheCommandConnection) {
    PairRequest pair(kMediaCamera);
    const int32_t handle = server->GetMSCommand()->OpenFromDServer2(&pair.request, dserver, 0);
    DialConnection* direct = Made("U10.0.0.1:1101");
    ASSERT_NE(direct, nullptr);
    StrategyLogIn(direct, kMediaCamera);
    log.Take();
    CMediaServerFromDServerImp* imp = Imp(handle);
    ASSERT_NE(imp, nullptr);
    // Camera 0 stands for a reply without a body.
    auto receive38 = [&](uint32_t camera, uint16_t status) {
        const Bytes reply = MSMessage(38, camera == 0 ? Bytes{} : BodyBuilder().U32(camera).bytes, status);
        direct->sink->OnReceiveReliable(reply.data(), static_cast<int>(reply.size()), direct);
    };
    // The rows share one login and run in this order. The first leaves its request waiting, and
    // the next open must still succeed. The accepted row has to be last because the checks after
    // the loop need the media logged in. A refusal status such as 9 or 29 reaches the sink as
    // plain 1, and status 0 without a camera in the body also counts as a failure.
    struct Case {
        const char* name;
        uint32_t camera;
        uint16_t status;
        std::vector<std::string> expected;
        bool loggedIn;
    } cases[] = {
        {"another camera", kMediaCamera + 1, 0, {}, false},
        {"refused at once", kMediaCamera, 9, {"MediaConnect(42,1)"}, false},
        {"refused without a body", 0, 29, {"MediaConnect(42,1)"}, false},
        {"no body at all", 0, 0, {"MediaConnect(42,1)"}, false},
        {"accepted", kMediaCamera, 0, {"MediaConnect(42,0)"}, true},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(imp->OpenMedia(kMediaCamera, 2, 0)) << k.name;
        // The command connection is already assigned to the camera while the reply is outstanding;
        // being logged in is a separate state that only the reply sets.
        EXPECT_EQ(imp->FindMediaConnection(kMediaCamera), direct) << k.name;
        EXPECT_FALSE(imp->IsMediaLoggedIn(kMediaCamera)) << k.name;
        receive38(k.camera, k.status);
        EXPECT_EQ(log.Take(), k.expected) << k.name;
        EXPECT_EQ(imp->IsMediaLoggedIn(kMediaCamera), k.loggedIn) << k.name;
    }
    // Nothing waits any more: a repeated reply changes nothing.
    receive38(kMediaCamera, 9);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(imp->IsMediaLoggedIn(kMediaCamera));
}

TEST_F(FromDServer, UserClassAndTheTestCommandAsOnADirectLogin) {
    IntraTestCommand test;
    test.length = 2;
    test.text[0] = 'l';
    test.text[1] = 's';
    // The user type codes of reply 4 on the strategy's login, and what the client makes of them.
    struct Case {
        uint32_t code;
        int32_t userClass;
        // Of these rows only code 16, which gives class 2, may send the test command.
        bool testCommand;
    } cases[] = {{16, 2, true}, {19, 3, false}, {18, 4, false}, {7, 1, false}, {0, 0, false}};
    for (const Case& k : cases) {
        PairRequest pair(kMediaCamera);
        const int32_t handle = server->GetMSCommand()->OpenFromDServer2(&pair.request, dserver, 0);
        DialConnection* direct = Made("U10.0.0.1:1101");
        ASSERT_NE(direct, nullptr) << k.code;
        StrategyLogIn(direct, kMediaCamera, k.code);
        ASSERT_EQ(Imp(handle)->GetCommandConnection(), direct) << k.code;
        EXPECT_EQ(server->GetMSCommand()->GetUserType(handle), k.userClass) << k.code;
        const size_t sent = direct->sent.size();
        EXPECT_EQ(server->GetMSIntraCmd()->SendLinuxTestCmd(handle, kMediaCamera, &test), k.testCommand)
            << k.code;
        // The return value alone would not show that a refused command stayed off the connection,
        // so the number of sent messages is compared as well.
        ASSERT_EQ(direct->sent.size(), sent + (k.testCommand ? 1 : 0)) << k.code;
        if (k.testCommand) {
            EXPECT_EQ(direct->Last()[1], 121);
        }
        // Closing releases this round's connection. Without it, Made would return the old
        // connection in the next round, as it takes the first live match.
        EXPECT_EQ(server->GetMSCommand()->Close(handle), 1) << k.code;
    }
}

TEST_F(FromDServer, MediaWaitEndsWithoutReply38) {
    PairRequest pair(kMediaCamera);
    const int32_t handle = server->GetMSCommand()->OpenFromDServer2(&pair.request, dserver, 0);
    StrategyLogIn(Made("U10.0.0.1:1101"), kMediaCamera);
    log.Take();
    CMediaServerFromDServerImp* imp = Imp(handle);
    ASSERT_TRUE(imp->OpenMedia(kMediaCamera, 2, 0));
    // The loop stops at the first callback and gives up after 100 steps of 1000, so the test
    // requires that the wait ends by itself but does not fix its exact length.
    for (int i = 0; i < 100 && log.lines.empty(); ++i) {
        clock.Advance(1000);
        zplat::PumpPending();
    }
    EXPECT_EQ(log.Take(), std::vector<std::string>({"MediaConnect(42,1)"}));
}

TEST_F(FromDServer, RelayedPathWhenTheDirectOneFails) {
    PairRequest pair(kMediaCamera);
    const int32_t handle = server->GetMSCommand()->OpenFromDServer2(&pair.request, dserver, 0);
    CMediaServerFromDServerImp* imp = Imp(handle);
    // The direct path is tried over both UDP and TCP, so both prefixes must fail before it is out.
    FailAll("U10.");
    FailAll("T10.");
    EXPECT_EQ(imp->GetConnectMode(), 0);  // waits for the relayed result
    DialConnection* relayed = Made("T30.0.0.1:1001");
    ASSERT_NE(relayed, nullptr);
    StrategyLogIn(relayed, kMediaCamera);
    // Class 5 on T1 waits for its betters of the same class, which fail.
    FailAll("T30.");
    // The last FailAll also reported a failure to the relayed connection that had logged in, since
    // its address matches the prefix. It must keep its login and still win.
    EXPECT_EQ(imp->GetConnectMode(), 3);
    EXPECT_EQ(imp->GetCommandConnection(), relayed);
    EXPECT_EQ(log.Take(), std::vector<std::string>({"Connect(1,0)", "Login(1,0)"}));
    // A TCP command connection: media of the connection camera go through the router.
    EXPECT_TRUE(imp->OpenMedia(kMediaCamera, 1, 0));
    EXPECT_EQ(Made("T30.0.0.1:1001") != nullptr, true);
}

TEST_F(FromDServer, BothPathsFailEndsTheConnection) {
    PairRequest pair(kMediaCamera);
    const int32_t handle = server->GetMSCommand()->OpenFromDServer2(&pair.request, dserver, 0);
    ASSERT_NE(handle, 0);
    FailAll("T30.");
    FailAll("U10.");
    FailAll("T10.");
    // The handle gets a single Connect failure however many dials failed, and the login object is
    // gone without a call to Close.
    EXPECT_EQ(log.Take(), std::vector<std::string>({"Connect(1,1)"}));
    EXPECT_EQ(Imp(handle), nullptr);
}

TEST_F(FromDServer, RelayedFirstGivesTheDirectPathAGrace) {
    PairRequest pair(kMediaCamera);
    const int32_t handle = server->GetMSCommand()->OpenFromDServer2(&pair.request, dserver, 0);
    CMediaServerFromDServerImp* imp = Imp(handle);
    clock.Advance(2000);
    DialConnection* relayed = Made("T30.0.0.1:1001");
    StrategyLogIn(relayed, kMediaCamera);
    FailAll("T30.");
    EXPECT_EQ(imp->GetConnectMode(), 0);
    // The direct strategy now has 3000 ms; when it ends without a connection the relayed wins.
    for (int i = 0; i < 100 && imp->GetConnectMode() == 0; ++i) {
        // Nothing reports a failure to the direct dials here; only time ends them. At most 100
        // steps of 100 are made, 10000 in all, which leaves ample room for the 3000 ms. If no path
        // won, the mode would still be 0 and the check below would fail.
        clock.Advance(100);
        zplat::PumpPending();
    }
    EXPECT_EQ(imp->GetConnectMode(), 3);
    EXPECT_EQ(imp->GetCommandConnection(), relayed);
}

TEST_F(FromDServer, InboundPairGivesASpareMediaConnection) {
    // The client's side is P and the server's L: the media server connects in, in pairs.
    const char* locals[1] = {"10.0.0.1"};
    DServerCameraItem camera{kMediaCamera, nullptr, nullptr};
    MSConnRequest request;
    request.endpoint.localCount = 1;
    request.endpoint.localAddresses = locals;
    request.side.flags = 1;
    request.cameraCount = 1;
    request.cameras = &camera;
    const int32_t handle = server->GetMSCommand()->OpenFromDServer(&request, dserver, kPolicyInbound);
    ASSERT_NE(handle, 0);
    EXPECT_TRUE(dialer.made.empty());
    CDServerMSConnection* listener = dynamic_cast<CDServer*>(dserver)->Listener();
    // The initializers run in order, so pair[0] writes to logs[0] and pair[1] to logs[1]. A deque
    // keeps its elements in place as it grows, so the first pointer stays valid after the second
    // emplace_back.
    FakeConnection* pair[2] = {new FakeConnection(&logs.emplace_back()),
                               new FakeConnection(&logs.emplace_back())};
    // Both connections send this same announcement, which carries the camera id, before anything
    // else is received on them.
    const Bytes announce = BodyBuilder().U8('P').U8(12).U16(0).U32(1).U32(0).U32(kMediaCamera).U32(0).bytes;
    for (FakeConnection* c : pair) {
        listener->OnAccept(c, nullptr);
        c->sink->OnReceiveReliable(announce.data(), static_cast<int>(announce.size()), c);
    }
    // Only pair[0] is logged in, which makes it the command connection and leaves pair[1] as the
    // spare.
    StrategyLogIn(pair[0], kMediaCamera);
    CMediaServerFromDServerImp* imp = Imp(handle);
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->GetCommandConnection(), pair[0]);
    EXPECT_EQ(log.Take(), std::vector<std::string>({"Connect(1,0)", "Login(1,0)"}));

    // The connection camera takes the spare and logs in on it as a media connection.
    ASSERT_TRUE(imp->OpenMedia(kMediaCamera, 2, 5));
    EXPECT_EQ(imp->FindMediaConnection(kMediaCamera), pair[1]);
    ASSERT_FALSE(pair[1]->sent.empty());
    EXPECT_EQ(pair[1]->Last()[1], 1);
    // Reply 4 answers the login message, type 1, that the open has just sent on the spare.
    const Bytes login = MSMessage(4, BodyBuilder().U32(99).bytes);
    pair[1]->sink->OnReceiveReliable(login.data(), static_cast<int>(login.size()), pair[1]);
    EXPECT_EQ(log.Take(), std::vector<std::string>({"MediaConnect(42,0)"}));

    // Closed, it stays as the spare and comes back already logged in.
    EXPECT_TRUE(imp->CloseMedia(kMediaCamera));
    EXPECT_FALSE(logs[1].released);
    // Counted after the close, so anything the close itself sent is left out.
    const size_t sent = pair[1]->sent.size();
    ASSERT_TRUE(imp->OpenMedia(kMediaCamera, 2, 5));
    // No new message means no second login: MediaConnect is reported by the open itself, without
    // any reply in between.
    EXPECT_EQ(pair[1]->sent.size(), sent);
    EXPECT_EQ(log.Take(), std::vector<std::string>({"MediaConnect(42,0)"}));

    // Losing the spare loses the whole login.
    EXPECT_TRUE(imp->CloseMedia(kMediaCamera));
    // The media were closed just before, so the spare is idle and the command connection is
    // untouched; the login still ends, with Disconnect as the one callback.
    pair[1]->sink->OnDisconnect(3, pair[1]);
    EXPECT_EQ(log.Take(), std::vector<std::string>({"Disconnect(1,0)"}));
    DestroyMediaServer(server);
    // Keeps TearDown from destroying the server a second time.
    server = nullptr;
}

}  // namespace
