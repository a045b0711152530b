// msclient's engine against the simulated server, both in this process on loopback: the client on
// the test thread, the server on its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "network/NetworkInterface.h"
#include "network/tests/NetTestUtil.h"
#include "platform/winmsg.h"
#include "serverman/tests/HttpFixture.h"
#include "serverman/server/ServerItem.h"
#include "tools/msclient/MsClient.h"
#include "tools/msclient/MsTreeRoad.h"
#include "tools/simserver/SimServer.h"

namespace {

// Returns everything the client wrote to a temporary file. The rewind is needed because the writes
// left the position at the end, and because C wants a repositioning or a flush between writing and
// reading the same stream.
std::string ReadAll(FILE* f) {
    std::string text;
    rewind(f);
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

// What one client run left behind. A status of -1 means the arguments were refused and no client
// was made; `err` then holds the parser's message and the totals keep their defaults.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    MsClient::MediaTotals totals;
};

// Shares one simulated server among its tests, while the client's network layer is set up and shut
// down around each test. Nothing a test leaves in the server is cleared for the next.
class ClientServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SimServer::SimOptions options;
        options.cameras = 4;
        // The tests log in as "operator", which works because the user name is compared without
        // regard to case. The password is not, as "s3cret" in the failure test shows.
        options.user = "Operator";
        options.password = "S3cret";
        s_server = new SimServer::CSimServer(options);
        std::string error;
        ASSERT_TRUE(s_server->Start(error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { NetworkInit(); }
    void TearDown() override { NetworkFini(); }

    // Runs a complete client on this thread. The test's arguments follow the common ones, so a
    // repeated option has to override its earlier value: the DDNS test passes its own --host and
    // --port this way.
    static RunResult Run(std::vector<std::string> args, const std::string& ddnsUrl = "") {
        std::vector<const char*> argv = {"msclient"};
        const std::string port = std::to_string(s_server->Port());
        std::vector<std::string> all = {"--host", "127.0.0.1", "--port", port, "--timeout", "10"};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers refer to the strings in `all`, which must be complete before this loop,
        // since a later insertion could move them.
        for (const std::string& a : all) {
            argv.push_back(a.c_str());
        }
        MsClient::ClientOptions options;
        options.ddnsUrl = ddnsUrl;
        std::string error;
        RunResult r;
        if (!MsClient::ParseArguments(static_cast<int>(argv.size()), argv.data(), options, error)) {
            r.err = error;
            return r;
        }
        FILE* out = tmpfile();
        FILE* err = tmpfile();
        {
            // The block ends the client before its files are read and closed; the totals are
            // copied out first because they go with it.
            MsClient::CMsClient client(options, out, err);
            r.status = client.Run();
            r.totals = client.Totals();
        }
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        fclose(out);
        fclose(err);
        return r;
    }

    static SimServer::CSimServer* s_server;
};

SimServer::CSimServer* ClientServerTest::s_server = nullptr;

TEST_F(ClientServerTest, ListsGroupsAndCameras) {
    const RunResult r = Run({"--user", "operator", "--password", "S3cret"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("server media link=tcp\nlogin ok\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("group 1 0 Group 1\ngroup 2 0 Group 2\n"), std::string::npos) << r.out;
    // Cameras are numbered in the tree's order: group by group, each with its own cameras.
    std::vector<int> order;
    // The lower-case search text skips the "Camera" inside the names. The limit of 10 ends the
    // loop if far more than the four expected lines are printed.
    for (size_t at = r.out.find("camera "); at != std::string::npos && order.size() < 10;
         at = r.out.find("camera ", at + 1)) {
        unsigned n = 0, id = 0, state = 0, name = 0;
        ASSERT_EQ(sscanf(r.out.c_str() + at, "camera %u %u %u Camera %u", &n, &id, &state, &name), 4);
        EXPECT_EQ(n, order.size() + 1);
        EXPECT_EQ(id, SimServer::CSimServer::CameraId(static_cast<int>(name)));
        EXPECT_EQ(state, 1u);  // online
        order.push_back(static_cast<int>(name));
    }
    // The two groups take the cameras in turn: group 1 holds 1 and 3, group 2 holds 2 and 4. The
    // second camera in the client's list is therefore the one named Camera 3.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4}));
}

TEST_F(ClientServerTest, LogsInByDDNSName) {
    // Port 1 on the command line does not lead to the server, so a login proves that the address
    // came from this fixture's answer. A single lookup is expected for the whole run.
    CHttpFixture ddns("200 127.0.0.1:" + std::to_string(s_server->Port()) + "\r\n");
    // The DDNS answer names the server's port; the one on the command line is not.
    const RunResult r =
        Run({"--host", "simcam", "--port", "1", "--user", "operator", "--password", "S3cret"}, ddns.Prefix());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("login ok\ngroup 1 0 Group 1\n"), std::string::npos) << r.out;
    ASSERT_EQ(ddns.Requests().size(), 1u);
    EXPECT_NE(ddns.Requests()[0].find("name=simcam"), std::string::npos);
}

TEST_F(ClientServerTest, FailuresEndWithAClearMessage) {
    // The first password differs from the real one just in the case of a letter. The last row logs
    // in and fails later, when camera 9 is sought among four, yet ends with the same status 1.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--user", "operator", "--password", "s3cret"}, "login failed: wrong password"},
        {{"--user", "locked", "--password", "S3cret"}, "login failed: wrong password"},
        {{"--user", "nobody", "--password", "S3cret"}, "login failed: wrong user name"},
        {{"--user", "operator", "--password", "S3cret", "--camera", "9"}, "no camera 9 on the server"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(ClientServerTest, LiveMediaReportsCodecSizeAndRate) {
    struct Case {
        int camera;
        const char* transport;
        uint32_t codec;
        bool audio;
    } cases[] = {
        {1, "tcp", 2, true},   // MPEG-4 with G.711
        {1, "udp", 2, true},   // the same over flow-controlled UDP
        {4, "tcp", 3, false},  // the last camera shows H.264
    };
    for (const Case& c : cases) {
        // Two seconds, so that a slow start on a loaded machine does not decide the count.
        const RunResult r = Run({"--user", "operator", "--password", "S3cret", "--camera",
                                 std::to_string(c.camera), "--seconds", "2", "--transport", c.transport});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("server media link=") + c.transport), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("second 1 frames="), std::string::npos);
        EXPECT_NE(r.out.find("summary frames="), std::string::npos);
        EXPECT_GE(r.totals.frames, 15u) << c.transport << "\n"
                                        << r.out;  // the rate itself is the process test's
        EXPECT_EQ(r.totals.codec, c.codec);
        EXPECT_EQ(r.totals.width, 352u);
        EXPECT_EQ(r.totals.height, 288u);
        EXPECT_EQ(r.totals.audio > 0, c.audio);
    }
}

TEST_F(ClientServerTest, FrameTapSeesEveryPlayedFrameUnderAnotherLoop) {
    MsClient::ClientOptions options;
    options.host = "127.0.0.1";
    options.port = s_server->Port();
    options.user = "operator";
    options.password = "S3cret";
    options.camera = 1;
    options.seconds = 1;
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    uint64_t tapped = 0;
    uint64_t sized = 0;
    int loops = 0;
    {
        MsClient::CMsClient client(options, out, err);
        // Set before Run so that the first frame is counted too. The counters are captured by
        // reference and are therefore declared outside the client's block, which they must
        // outlive.
        ASSERT_TRUE(client.SetFrameTap([&](const ServerMan::MediaFrameRecord& frame) {
            ++tapped;
            sized += frame.width > 0 ? 1 : 0;
        }));
        // Takes the place of the client's own loop, so it has to run the event loop itself and
        // hand back its result. One run must enter it exactly once.
        client.SetLoopRunner([&] {
            ++loops;
            return zplat::RunEventLoop();
        });
        ASSERT_EQ(client.Run(), 0) << ReadAll(err);
        // Video and audio records both pass through the tap: 10 pictures and 20 audio records
        // would make 30 calls.
        EXPECT_EQ(tapped, client.Totals().frames + client.Totals().audio);
    }
    EXPECT_EQ(loops, 1);
    EXPECT_GT(sized, 0u);
    fclose(out);
    fclose(err);
}

// A peer that takes the connection and never answers is waited for until the run's limit; a closed
// port is refused by both transports at once and ends the run long before its limit.
TEST(ClientWithoutServer, NoAnswerEndsTheRunAtItsLimit) {
    NetworkInit();
    nettest::RawPeer silent;
    // The silent peer is declared before the table, which needs its port, and keeps listening
    // until the loop is over. In the second row, a limit of 10 s against an end within 3 s is what
    // tells a refusal from a timeout.
    const struct {
        uint16_t port;
        int limitSeconds;
        int endsWithinSeconds;
        const char* message;
    } cases[] = {
        {silent.Listen(), 1, 3, "no answer within 1 s"},
        {nettest::FreePort(), 10, 3, "no connection"},
    };
    for (const auto& c : cases) {
        MsClient::ClientOptions options;
        options.host = "127.0.0.1";
        options.port = c.port;
        options.user = "admin";
        options.password = "admin";
        options.timeoutSeconds = c.limitSeconds;
        FILE* err = tmpfile();
        FILE* out = tmpfile();
        const auto start = std::chrono::steady_clock::now();
        {
            MsClient::CMsClient client(options, out, err);
            EXPECT_EQ(client.Run(), 1) << c.message;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(c.endsWithinSeconds))
            << c.message;
        const std::string said = ReadAll(err);
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        fclose(out);
        fclose(err);
    }
    NetworkFini();
}

// An empty text stands for a login still under way, so a failure state must not yield one. The
// server's name appears just in the message about resolving it.
TEST(ClientStates, FailedLoginStatesHaveClearMessages) {
    struct Case {
        int32_t state;
        const char* message;  // empty while the login is still under way
    } cases[] = {
        {ServerMan::kServerConnecting, ""},
        {ServerMan::kServerResolving, ""},
        {ServerMan::kServerConnectFailed, "no connection"},
        {ServerMan::kServerWrongUser, "login failed: wrong user name"},
        {ServerMan::kServerWrongPassword, "login failed: wrong password"},
        {ServerMan::kServerLocked, "login failed: account locked"},
        {ServerMan::kServerExpired, "login failed: account expired"},
        {ServerMan::kServerResolveFailed, "cannot resolve cam.example"},
        {ServerMan::kServerDisconnected, "the server closed the connection"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsClient::StateFailure(c.state, "cam.example"), c.message) << c.state;
    }
}

// The first four rows break one rule each. The last also lacks the other required options, so the
// missing value has to be reported before those are checked. The rows have no closing null
// pointer, which leaves the count as the parser's bound.
TEST(ClientArguments, BadCommandLinesAreRefused) {
    struct Case {
        std::vector<const char*> argv;
        const char* error;
    } cases[] = {
        {{"msclient", "--host", "h", "--port", "1", "--user", "u"}, "required"},
        {{"msclient", "--host", "h", "--port", "0", "--user", "u", "--password", "p"},
         "bad value for --port"},
        {{"msclient", "--host", "h", "--port", "1", "--user", "u", "--password", "p", "--transport", "x"},
         "--transport takes"},
        {{"msclient", "--host", "h", "--port", "1", "--user", "u", "--password", "p", "--frob", "1"},
         "unknown option"},
        {{"msclient", "--host"}, "needs a value"},
    };
    for (const Case& c : cases) {
        MsClient::ClientOptions options;
        std::string error;
        EXPECT_FALSE(
            MsClient::ParseArguments(static_cast<int>(c.argv.size()), c.argv.data(), options, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace

namespace {

// Starts a server of its own, since HTTP is not switched on in the options of the shared one. No
// account is set here, so the login uses the server's default one.
TEST(ClientOverTunnel, LiveMediaThroughTheWebTunnel) {
    NetworkInit();
    SimServer::SimOptions options;
    options.offerHttp = true;
    SimServer::CSimServer server(options);
    std::string error;
    if (!server.Start(error)) {
        // The skip macro returns from the test, so the network layer has to be shut down before
        // it.
        NetworkFini();
        GTEST_SKIP() << error;  // port 80 takes a right this test may not have
    }
    MsClient::ClientOptions client;
    client.host = "127.0.0.1";
    client.port = server.Port();
    client.user = "admin";
    client.password = "admin";
    client.transport = MsClient::Transport::kHttp;
    client.camera = 1;
    client.seconds = 1;
    client.timeoutSeconds = 10;
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    {
        MsClient::CMsClient run(client, out, err);
        EXPECT_EQ(run.Run(), 0) << ReadAll(err);
        // Here 15 frames must arrive in a run of one second, twice the rate asked of the TCP and
        // UDP runs.
        EXPECT_GE(run.Totals().frames, 15u);
        EXPECT_EQ(run.Totals().width, 352u);
    }
    fclose(out);
    fclose(err);
    NetworkFini();
}

}  // namespace
