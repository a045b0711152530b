// The simulated directory server, spoken to with the protocol's own writers and readers, and the
// media server it names, reached with the login it hands out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>

#include "tests/PumpUntil.h"
#include "network/NetworkInterface.h"
#include "platform/winmsg.h"
#include "serverconn/DServerMessages.h"
#include "serverconn/DServerResponses.h"
#include "serverconn/Login.h"
#include "tools/msclient/MsClient.h"
#include "tools/simserver/SimServer.h"

namespace {

using namespace ServerConn;

// One message from the directory, split into its parsed header and an owned copy of the bytes
// after it. The copy lets a test read the body after OnReceiveReliable has returned.
struct Reply {
    DServerHeader header;
    std::vector<uint8_t> body;
};

// A small client for the directory. It owns one connection and is its sink: replies pile up in
// m_replies while PumpUntil runs, and Wait picks them out by command. Nothing removes a reply, so
// a second Wait for the same command can be met by the old one. Use a new peer for each login.
class DirectoryPeer : public INetConnectionSink {
public:
    DirectoryPeer() : m_con(CreateTcpCon(this)) {}
    ~DirectoryPeer() override { NetworkDestroyConnection(m_con); }

    bool Connect(uint16_t port) {
        return m_con->Connect(0x7F000001, port, 2, 0) == 0 && PumpUntil([&] { return m_result >= 0; }) &&
               m_result == 0;
    }
    void OnConnect(int result, INetConnection*) override { m_result = result; }
    void OnDisconnect(int, INetConnection*) override {}
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int len, INetConnection*) override {
        Reply r;
        // A message whose header cannot be read is dropped, so it shows up in a test as a Wait
        // that finds nothing.
        if (ReadDServerHeader(data, len, r.header)) {
            r.body.assign(data + kDServerHeaderSize, data + len);
            m_replies.push_back(std::move(r));
        }
        return 0;
    }

    // Waits for a reply with one of the commands.
    const Reply* Wait(uint8_t command, uint8_t other = 0) {
        const Reply* found = nullptr;
        PumpUntil([&] {
            for (const Reply& r : m_replies) {
                // The scan goes on after a match, so the newest matching reply wins.
                found = r.header.command == command || (other != 0 && r.header.command == other) ? &r : found;
            }
            return found != nullptr;
        });
        return found;
    }

    // The login's result word, or -1 when a reply is missing.
    int64_t Login(const std::string& user, const std::string& password,
                  DServerLoginResult* result = nullptr) {
        DServerHeader header;
        uint8_t name[kDServerNameWidth];
        BuildDServerLoginName(name, user);
        // The last argument is the size of the body that follows the header, here the fixed-width
        // name field.
        BuildDServerHeader(header, 65, kDServerNameWidth);
        SendDServerLogin(m_con, header, name);
        // Either reply can come next: 15 carries the challenge, 2 ends the login at once. Waiting
        // for 15 alone would turn a refusal into a missing reply.
        const Reply* challenge = Wait(15, 2);
        DServerLoginResult r;
        if (challenge == nullptr) {
            return -1;
        }
        if (challenge->header.command == 2) {  // refused before any challenge
            const bool read = ReadDServerLoginResult(challenge->body.data(),
                                                     static_cast<int32_t>(challenge->body.size()), r);
            return read ? r.result : -1;
        }
        uint8_t bytes[16], answer[16];
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(ReadDServerChallenge(challenge->body.data(), static_cast<int32_t>(challenge->body.size()),
                                         bytes));
        // The password itself is not sent. The answer is worked out from the hex text of its MD5
        // digest together with the 16 challenge bytes.
        const CMD5Digest key(password);
        ComputeDServerAnswer(answer, key.Hex(), bytes);
        BuildDServerHeader(header, 16, 16);
        SendDServerAnswer(m_con, header, answer);
        const Reply* reply = Wait(2);
        if (reply == nullptr ||
            !ReadDServerLoginResult(reply->body.data(), static_cast<int32_t>(reply->body.size()), r)) {
            return -1;
        }
        if (result != nullptr) {
            *result = r;
        }
        return r.result;
    }

    INetConnection* Connection() { return m_con; }

private:
    INetConnection* m_con;
    // -1 until OnConnect reports; 0 is success.
    int m_result = -1;
    std::vector<Reply> m_replies;
};

// Starts a new simulated server for each test, with a directory, three cameras and one known user.
// The counts, names and ports that the tests expect follow from these options.
class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkInit();
        SimServer::SimOptions options;
        options.directory = true;
        options.cameras = 3;
        options.user = "Viewer";
        options.password = "pa55";
        m_sim = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        ASSERT_TRUE(m_sim->Start(error)) << error;
        // The tests check that the directory hands out the media port. That would prove little if
        // both servers shared one port.
        ASSERT_NE(m_sim->MediaPort(), m_sim->Port());
    }
    void TearDown() override {
        // The server has to go before the network layer it runs on is shut down. Peers are locals
        // of the test bodies, so they are already gone by now.
        m_sim.reset();
        NetworkFini();
    }
    std::unique_ptr<SimServer::CSimServer> m_sim;
};

TEST_F(DirectoryTest, LoginOutcomes) {
    struct Case {
        const char* user;
        const char* password;
        int64_t result;
    } cases[] = {
        {"Viewer", "pa55", 0},  // the directory compares names as typed
        {"viewer", "pa55", 2},  // so another case is another user
        {"Viewer", "PA55", 1},  // wrong password
        {"locked", "pa55", 1},  // the user whose logins always fail
        {"nobody", "pa55", 2},
    };
    for (const Case& c : cases) {
        // A new peer for each case: on a shared one, Wait(15, 2) would find the result of the
        // previous login and return it straight away.
        DirectoryPeer peer;
        ASSERT_TRUE(peer.Connect(m_sim->Port()));
        DServerLoginResult r;
        EXPECT_EQ(peer.Login(c.user, c.password, &r), c.result) << c.user << "/" << c.password;
        // Only a successful login fills r, so its fields are not looked at for the refused cases.
        if (c.result == 0) {
            EXPECT_TRUE(r.hasBase);
            EXPECT_NE(r.clientId, 0u);
            EXPECT_EQ(r.observedAddress, 0x7F000001u);
        }
    }
}

// Walks through the directory's requests on one logged-in connection, then uses an address and
// login from its answers to reach the media server. Each reply is parsed into a local before the
// next Wait, since new replies can move the stored ones.
TEST_F(DirectoryTest, ListsAndTheMediaServerBehindThem) {
    DirectoryPeer peer;
    ASSERT_TRUE(peer.Connect(m_sim->Port()));
    DServerLoginResult login;
    ASSERT_EQ(peer.Login("Viewer", "pa55", &login), 0);
    DServerHeader header;

    // The four body bytes are the client ID from the login result.
    BuildDServerHeader(header, 66, 4);
    SendDServerRequest66(peer.Connection(), header, login.clientId);
    const Reply* cameras = peer.Wait(67);
    ASSERT_NE(cameras, nullptr);
    DServerReply67 list;
    ASSERT_TRUE(ReadDServerReply67(cameras->body.data(), static_cast<int32_t>(cameras->body.size()), list));
    ASSERT_EQ(list.entries.size(), 3u);
    // Entries count from 0 and simulated cameras from 1, so entry 1 is camera 2.
    EXPECT_EQ(list.entries[1].cameraId, SimServer::CSimServer::CameraId(2));

    BuildDServerHeader(header, 99, 0);
    SendDServerRequest99(peer.Connection(), header);
    const Reply* groups = peer.Wait(100);
    ASSERT_NE(groups, nullptr);
    DServerReply100 groupList;
    ASSERT_TRUE(
        ReadDServerReply100(groups->body.data(), static_cast<int32_t>(groups->body.size()), groupList));
    ASSERT_EQ(groupList.entries.size(), 2u);
    EXPECT_EQ(groupList.entries[1].text, "Group 2");

    BuildDServerHeader(header, 101, 0);
    SendDServerRequest101(peer.Connection(), header);
    const Reply* members = peer.Wait(102);
    ASSERT_NE(members, nullptr);
    DServerReply102 memberList;
    ASSERT_TRUE(
        ReadDServerReply102(members->body.data(), static_cast<int32_t>(members->body.size()), memberList));
    EXPECT_EQ(memberList.entries.size(), 3u);

    // Which media server carries camera 1 and an unknown camera.
    const std::vector<std::string> serials = {SimServer::CSimServer::CameraSerial(1), "ZSIM009999999"};
    DServerRequest32 request;
    // One request draws two replies: the known serial comes back in 35 with its server, the
    // unknown one in 118. Each list must therefore hold exactly one entry.
    BuildDServerRequest32(request, login.clientId, 1, serials);
    BuildDServerHeader(header, 32, static_cast<uint16_t>(DServerRequest32Size(request)));
    SendDServerRequest32(peer.Connection(), header, request);
    const Reply* servers = peer.Wait(35);
    ASSERT_NE(servers, nullptr);
    DServerReply35 where;
    ASSERT_TRUE(ReadDServerReply35(servers->body.data(), static_cast<int32_t>(servers->body.size()), where));
    ASSERT_EQ(where.entries.size(), 1u);
    // Refers into `where`, which must stay alive until the client options at the end have been
    // filled from it.
    const DServerReply35::Entry& server = where.entries[0];
    EXPECT_EQ(server.publicAddress, 0x7F000001u);
    EXPECT_EQ(server.ports[0], m_sim->MediaPort());
    ASSERT_EQ(server.cameras.size(), 1u);
    const Reply* missing = peer.Wait(118);
    ASSERT_NE(missing, nullptr);
    DServerReply118 unknown;
    ASSERT_TRUE(
        ReadDServerReply118(missing->body.data(), static_cast<int32_t>(missing->body.size()), unknown));
    EXPECT_EQ(unknown.entries.size(), 1u);

    // Another kind asks for each camera's paths: direct and relayed, both to the media server.
    BuildDServerRequest32(request, login.clientId, 3, {SimServer::CSimServer::CameraSerial(3)});
    BuildDServerHeader(header, 32, static_cast<uint16_t>(DServerRequest32Size(request)));
    SendDServerRequest32(peer.Connection(), header, request);
    const Reply* paths = peer.Wait(123);
    ASSERT_NE(paths, nullptr);
    DServerCameraReply cameraPaths;
    ASSERT_TRUE(
        ReadDServerReply123(paths->body.data(), static_cast<int32_t>(paths->body.size()), cameraPaths));
    ASSERT_EQ(cameraPaths.entries.size(), 1u);
    EXPECT_EQ(cameraPaths.format, 2);
    EXPECT_EQ(cameraPaths.entries[0].direct.ports[0], m_sim->MediaPort());
    EXPECT_EQ(cameraPaths.entries[0].relayed.ports[0], m_sim->MediaPort());
    // The serial is a byte field, so exactly 13 characters are compared, the length of a serial
    // such as ZSIM009999999.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cameraPaths.entries[0].serial.data()), 13),
              SimServer::CSimServer::CameraSerial(3));

    // The one sub-server and its parameters, its password under the shared key.
    BuildDServerHeader(header, 112, 0);
    SendDServerRequest112(peer.Connection(), header);
    const Reply* subServers = peer.Wait(113);
    ASSERT_NE(subServers, nullptr);
    DServerReply113 subList;
    ASSERT_TRUE(
        ReadDServerReply113(subServers->body.data(), static_cast<int32_t>(subServers->body.size()), subList));
    ASSERT_EQ(subList.entries.size(), 1u);
    DServerRequest109 ids;
    // Asks for the listed sub-server and for an ID that does not exist, to show that the unknown
    // one is left out without spoiling the answer for the other.
    BuildDServerRequest109(ids, {subList.entries[0].id, 77});
    BuildDServerHeader(header, 109, static_cast<uint16_t>(DServerRequest109Size(ids)));
    SendDServerRequest109(peer.Connection(), header, ids);
    const Reply* params = peer.Wait(110);
    ASSERT_NE(params, nullptr);
    DServerReply110 devices;
    ASSERT_TRUE(ReadDServerReply110(params->body.data(), static_cast<int32_t>(params->body.size()), devices));
    ASSERT_EQ(devices.entries.size(), 1u);  // 77 is nobody
    EXPECT_EQ(devices.entries[0].ports[0], m_sim->MediaPort());
    std::string password;
    // The decrypted text must equal the password given to the server in SetUp.
    ASSERT_TRUE(DecryptDevicePassword(devices.entries[0].password, password));
    EXPECT_EQ(password, "pa55");

    // The media server takes the login that the directory handed out.
    MsClient::ClientOptions options;
    options.host = "127.0.0.1";
    // Port, user and password come from reply 35 and not from the fixture, so the run succeeds
    // only if the directory's answer is usable as it stands.
    options.port = server.ports[0];
    options.user = reinterpret_cast<const char*>(server.userName.data());
    // Takes just the four characters of "pa55" from the field, whereas the user name is read up to
    // its terminating zero.
    options.password = std::string(reinterpret_cast<const char*>(server.password.data()), 4);
    options.timeoutSeconds = 10;
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    {
        // The block ends the client before the two files it was given are closed.
        MsClient::CMsClient client(options, out, err);
        EXPECT_EQ(client.Run(), 0);
    }
    fclose(out);
    fclose(err);
}

// Runs the command-line client against the directory port, once per row. Camera 0 gives a listing,
// and "camera 3 " in it shows that the list reaches the last of the three cameras. Camera 2 plays
// for one second and must end with a summary.
TEST_F(DirectoryTest, MsclientFindsTheCameraThroughTheDirectory) {
    struct Case {
        const char* password;
        bool directory;
        int camera;
        int status;
        const char* text;  // in the output, or in the error when the run fails
    } cases[] = {
        {"pa55", true, 0, 0, "camera 3 "},
        {"pa55", true, 2, 0, "summary frames="},
        {"nope", true, 0, 1, "login failed: wrong password"},
        // The server tree finds the directory server and says how to reach it.
        {"pa55", false, 0, 1, "the server is a directory server: use --directory"},
    };
    for (const Case& c : cases) {
        MsClient::ClientOptions options;
        options.host = "127.0.0.1";
        options.port = m_sim->Port();
        options.user = "Viewer";
        options.password = c.password;
        options.directory = c.directory;
        options.camera = c.camera;
        options.seconds = 1;
        options.timeoutSeconds = 10;
        FILE* out = tmpfile();
        FILE* err = tmpfile();
        int status = -1;
        uint64_t frames = 0;
        {
            MsClient::CMsClient client(options, out, err);
            status = client.Run();
            // The totals have to be read while the client still exists.
            frames = client.Totals().frames;
        }
        std::string text(4096, '\0');
        FILE* where = status == 0 ? out : err;
        // The client left the position at the end of what it wrote, so without this the read would
        // return nothing.
        rewind(where);
        // Cuts the buffer to the bytes actually read. Only the first 4096 bytes are searched.
        text.resize(fread(text.data(), 1, text.size(), where));
        fclose(out);
        fclose(err);
        EXPECT_EQ(status, c.status) << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        // Only the playing row delivers video; 15 frames in its one second is a lower bound that
        // leaves room for a slow start.
        if (c.camera != 0) {
            EXPECT_GE(frames, 15u);
        }
    }
}

// Binds to port 0 so that the system picks an unused port, reads the number back and releases it.
// Another process may take the port before the caller opens it, so the caller must be ready to try
// again. Returns 0 on failure.
uint16_t FreeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(a);
    const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
                    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0;
    close(s);
    return ok ? ntohs(a.sin_port) : 0;
}

// The client's end of connections that the media server opens: records the messages of the one it
// accepts.
class Listener : public INetAcceptorSink, public INetConnectionSink {
public:
    ~Listener() override {
        NetworkDestroyConnection(con);
        NetworkDestroyAcceptor(acceptor);
    }
    int OnAccept(INetConnection* accepted, INetAcceptor*) override {
        // Only the first connection is kept. Any later one is destroyed at once, so `messages`
        // holds a single conversation.
        if (con != nullptr) {
            NetworkDestroyConnection(accepted);
            return 0;
        }
        con = accepted;
        // Without this the accepted connection would not report its messages to this object.
        con->SetSink(this);
        return 0;
    }
    void OnConnect(int, INetConnection*) override {}
    void OnDisconnect(int, INetConnection*) override {}
    void OnReceive(const uint8_t*, int, INetConnection*) override { ++media; }
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int len, INetConnection*) override {
        // Messages are kept whole, header included, in order of arrival. The test relies on this:
        // 0 is the announcement, 1 the challenge, 2 the login result.
        messages.emplace_back(data, data + len);
        return 0;
    }
    // Set by the test but destroyed here, along with the accepted connection.
    INetAcceptor* acceptor = nullptr;
    INetConnection* con = nullptr;
    std::vector<std::vector<uint8_t>> messages;
    int media = 0;
};

// Here the media server opens the connection and the test answers on it as the client. The inner
// block makes sure that peer, listener and server are destroyed before NetworkFini.
TEST(DirectoryCallBack, TheMediaServerCallsTheRegisteredListener) {
    NetworkInit();
    {
        SimServer::SimOptions options;
        options.directory = true;
        options.callBack = true;
        SimServer::CSimServer sim(options);
        std::string error;
        ASSERT_TRUE(sim.Start(error)) << error;

        // A listener on a loopback port that was free a moment ago.
        Listener listener;
        listener.acceptor = CreateTcpMediaAcceptor(&listener);
        uint16_t port = 0;
        // Tries up to 20 ports, as a candidate can be lost between the probe and Open. Port stays
        // 0 until Open returns the very number that was asked for.
        for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
            const uint16_t candidate = FreeLoopbackPort();
            port =
                candidate != 0 && listener.acceptor->Open(candidate, 0x7F000001) == candidate ? candidate : 0;
        }
        ASSERT_NE(port, 0);

        DirectoryPeer peer;
        ASSERT_TRUE(peer.Connect(sim.Port()));
        DServerLoginResult login;
        ASSERT_EQ(peer.Login("admin", "admin", &login), 0);
        DServerHeader header;
        DServerRegistration registration;
        const uint32_t loopback = 0x7F000001;
        // Tells the directory where the listener can be reached: its port and the loopback
        // address. This goes out before request 32, so the listener is known by the time camera 2
        // is asked for.
        ASSERT_TRUE(BuildDServerRegistration(registration, port, login.observedPort, 0, 1, &loopback, 0));
        BuildDServerHeader(header, 3, 14);
        SendDServerRegistration(peer.Connection(), header, registration);
        const uint32_t camera = SimServer::CSimServer::CameraId(2);
        DServerRequest32 request;
        BuildDServerRequest32(request, login.clientId, 1, {SimServer::CSimServer::CameraSerial(2)});
        BuildDServerHeader(header, 32, static_cast<uint16_t>(DServerRequest32Size(request)));
        SendDServerRequest32(peer.Connection(), header, request);

        // The announcement names the camera; a login in the media role follows on that connection.
        ASSERT_TRUE(PumpUntil([&] { return !listener.messages.empty(); }));
        // A copy, because the messages that arrive later can move the stored ones.
        const std::vector<uint8_t> announce = listener.messages[0];
        ASSERT_EQ(announce.size(), 20u);
        EXPECT_EQ(announce[0], 'P');
        EXPECT_EQ(announce[1], 12);
        // Puts the camera ID together from four bytes, highest first: 0, 0, 1, 2 would give 258.
        // The shifts yield an int, hence the cast on the other side.
        EXPECT_EQ(announce[12] << 24 | announce[13] << 16 | announce[14] << 8 | announce[15],
                  static_cast<int>(camera));
        MSCommandHeader ms;
        BuildMSCommandHeader(ms, 1);
        MSLoginRequest body;
        // Names the same camera as the announcement.
        BuildLoginRequest(body, "admin", 2, camera, 0, 1);
        SendLoginRequest(listener.con, ms, body);
        // The announcement stays at index 0, so the challenge has come once there are two
        // messages, and the result once there are three.
        ASSERT_TRUE(PumpUntil([&] { return listener.messages.size() >= 2; }));
        uint8_t challenge[16], digest[16];
        // The body starts after the 16 header bytes.
        ASSERT_TRUE(ReadLoginChallenge(listener.messages[1].data() + 16,
                                       static_cast<int32_t>(listener.messages[1].size() - 16), challenge));
        ComputeLoginDigest(digest, "admin", "admin", challenge);
        BuildMSCommandHeader(ms, 3);
        SendLoginDigest(listener.con, ms, digest);
        ASSERT_TRUE(PumpUntil([&] { return listener.messages.size() >= 3; }));
        MSCommandHeader result;
        ASSERT_TRUE(ReadMSCommandHeader(listener.messages[2].data(),
                                        static_cast<int32_t>(listener.messages[2].size()), result));
        // Command 4 answers the digest sent with command 3; status 0 means that the login was
        // accepted.
        EXPECT_EQ(result.command, 4);
        EXPECT_EQ(result.status, 0);
    }
    NetworkFini();
}

}  // namespace
