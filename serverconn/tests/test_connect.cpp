/*
 * Plays whole connection attempts without a network or real waiting: a factory records what would
 * be dialled, the tests answer, feed or drop the fake attempts by hand, and a virtual clock covers
 * the delays. It covers the probe that finds out which type of server answers, the facade's direct
 * command and media connections, and the IPv4 helpers. Probe and Direct may start several paths at
 * once, keep one that comes up and log in on it, so their tests dial, answer, deliver and compare.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/winsock.h"
#include "serverconn/Login.h"
#include "serverconn/MSMediaBodies.h"
#include "serverconn/MediaServerFacade.h"
#include "serverconn/NetworkUse.h"
#include "serverconn/ServerAddress.h"
#include "serverconn/ServerType.h"
#include "serverconn/tests/ConnectFakes.h"
#include "serverconn/tests/RecordingSinks.h"
#include "serverconn/tests/TestBytes.h"

using namespace ServerConn;

namespace {

// Builds the expected requests as well as the replies, since both directions share this 16-byte
// header.
Bytes MSReply(uint8_t code, const Bytes& body, uint16_t status = 0) {
    BodyBuilder b;
    b.U8(0xB0).U8(code).U16(1).U16(1).U16(status).U16(5).U16(0).U32(0);
    return b.bytes + body;
}

// The 8-byte directory header announces its body length at byte 4, so it is taken from the real
// size.
Bytes DSReply(uint8_t code, const Bytes& body) {
    BodyBuilder b;
    b.U8('Z').U8(code).U8(0x01).U8(0x60).U16(static_cast<uint16_t>(body.size())).U16(0);
    return b.bytes + body;
}

// Result 0 is followed by 16 more bytes; an error is just the 4-byte number.
Bytes DSLoginResult(uint32_t result) {
    BodyBuilder b;
    b.U32(result);
    if (result == 0) {
        b.Fill(16);
    }
    return b.bytes;
}

struct ProbeResult {
    std::wstring address;
    int32_t result;
    int32_t link;
};

// Records the reports and can play an owner that destroys the facade from inside the callback.
// Clearing owner afterwards keeps TearDown from destroying it a second time.
class ProbeSink : public IServerTypeSink {
public:
    void OnServerType(const wchar_t* address, uint16_t, const wchar_t*, const wchar_t*, int32_t result,
                      int32_t link) override {
        results.push_back({address, result, link});
        if (destroyInside) {
            DestroyServerType(owner);
            owner = nullptr;
        }
    }
    std::vector<ProbeResult> results;
    IServerType* owner = nullptr;
    bool destroyInside = false;
};

class Probe : public ::testing::Test {
protected:
    void SetUp() override {
        type = CreateServerType(&sink);
        sink.owner = type;
    }
    void TearDown() override {
        if (sink.owner != nullptr) {
            EXPECT_TRUE(DestroyServerType(sink.owner));
        }
    }
    // Begins another probe on the same facade; one that is already running goes on.
    void Start(uint16_t port, bool tryPort80 = true, uint32_t flags = 0, const wchar_t* password = L"pw",
               const wchar_t* user = L"admin") {
        type->GetServerType(L"127.0.0.1", port, user, password, tryPort80, flags);
    }
    // The index follows the order of dialling, TCP before UDP when both are allowed; at() throws
    // if that dial was not made.
    FakeAttempt* Dialled(size_t i) { return factory.dialled.at(i); }

    // GetTickCount follows this clock, so a minute of waiting costs no real time and the time
    // limits can be tight.
    zplat::VirtualClock clock{5000};
    AttemptFactory factory;
    ProbeSink sink;
    IServerType* type = nullptr;
};

TEST_F(Probe, TriesThePathsThePolicyAllows) {
    // T:8000 is a TCP dial to port 8000, U:8000 the same over UDP. Flags 0x100, 0x80 and 0x200
    // leave one path: UDP, TCP on the server's own port, or port 80. A server already on port 80
    // is dialled once and counts as the port 80 path: 0x200 permits it even with tryPort80 false,
    // and 0x80 leaves nothing.
    struct Case {
        const char* name;
        uint16_t port;
        bool tryPort80;
        uint32_t flags;
        std::vector<std::string> dials;
    } cases[] = {
        {"all", 8000, true, 0, {"T:8000", "U:8000", "T:80"}},
        {"no port 80", 8000, false, 0, {"T:8000", "U:8000"}},
        {"port 80", 80, true, 0, {"T:80"}},
        {"udp only", 8000, true, 0x100, {"U:8000"}},
        {"tcp only", 8000, true, 0x80, {"T:8000"}},
        {"tunnel only", 8000, true, 0x200, {"T:80"}},
        {"port 80 under 0x200", 80, false, 0x200, {"T:80"}},
        {"port 80 under 0x80", 80, true, 0x80, {}},
    };
    for (const Case& c : cases) {
        factory.dialled.clear();
        sink.results.clear();
        Start(c.port, c.tryPort80, c.flags);
        EXPECT_EQ(factory.Dials(), c.dials) << c.name;
        for (FakeAttempt* a : factory.dialled) {
            EXPECT_EQ(a->ip, 0x7F000001u);
            EXPECT_EQ(a->connectType, a->udp ? 1 : 2);
        }
        // With no path left the report comes before GetServerType returns: result 1, link 0.
        if (c.dials.empty()) {
            ASSERT_EQ(sink.results.size(), 1u) << c.name;
            EXPECT_EQ(sink.results[0].result, 1);
            EXPECT_EQ(sink.results[0].link, 0);
        }
    }
    // A host name is not resolved here: the tree resolves it first.
    sink.results.clear();
    type->GetServerType(L"media.example", 8000, L"a", L"b", false, 0);
    ASSERT_EQ(sink.results.size(), 1u);
    EXPECT_EQ(sink.results[0].result, 1);
    // Attempts whose connect cannot start are dropped; with none left the probe fails at once.
    sink.results.clear();
    factory.refuseNext = true;
    Start(8000);
    ASSERT_EQ(sink.results.size(), 1u);
    EXPECT_EQ(sink.results[0].result, 1);
}

TEST_F(Probe, LogsInAsAMediaServer) {
    Start(8000, false);
    ASSERT_EQ(factory.dialled.size(), 2u);
    FakeAttempt* tcp = Dialled(0);
    // Taken before Answer, because its flag is read after the losing attempt has been let go.
    ConnLog* udpLog = Dialled(1)->log;
    tcp->Answer(0);
    EXPECT_TRUE(udpLog->released) << "the other path goes once the best one is up";
    // The server's type is still unknown, so both logins go out at once: request 1 for a media
    // server and request 65 for a directory server. The reply shows which one it is.
    ASSERT_EQ(tcp->sent.size(), 2u);
    BodyBuilder media;
    media.Text("admin", 32).U32(1).U32(0).U32(0).U8(2).U8(0);
    EXPECT_EQ(tcp->sent[0], MSReply(1, media.bytes));
    BodyBuilder directory;
    directory.U8('Z').U8(65).U8(0x01).U8(0x60).U16(20).U16(0).Text("admin", 20);
    EXPECT_EQ(tcp->sent[1], directory.bytes);

    // Reply 2 carries 16 challenge bytes. Request 3 answers with a digest computed from name,
    // password and these bytes, so the password itself is not sent.
    tcp->Deliver(MSReply(2, Bytes(16, 7)));
    ASSERT_EQ(tcp->sent.size(), 3u);
    uint8_t digest[16];
    const uint8_t challenge[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    ComputeLoginDigest(digest, "admin", "pw", challenge);
    EXPECT_EQ(tcp->sent[2], MSReply(3, Bytes(digest, digest + 16)));
    // Answering the challenge settles nothing yet; the report waits for reply 4.
    EXPECT_TRUE(sink.results.empty());
    tcp->Deliver(MSReply(4, Hex("00000001")));
    ASSERT_EQ(sink.results.size(), 1u);
    EXPECT_EQ(sink.results[0].result, 17);
    EXPECT_EQ(sink.results[0].link, 1);
    EXPECT_EQ(sink.results[0].address, L"127.0.0.1");
}

// Status 1 in reply 2 and directory result 2 blame the user (2); status 2 in reply 4 and directory
// result 1 blame the password (3). Directory results 26 and 27 become 5 and 6, and the other
// refusals here become 4. Names too long for their field count as a wrong user: 33 characters
// against 32 for a media server, 25 against 20 for a directory server. Success is 17 or 19, by
// server type.
TEST_F(Probe, ReportsEveryOutcomeOfTheLogins) {
    struct Case {
        const char* name;
        uint32_t flags;
        std::wstring user;
        std::wstring password;
        std::vector<Bytes> replies;
        int32_t result;
        int32_t link;
    } cases[] = {
        {"udp media server",
         0x100,
         L"admin",
         L"pw",
         {MSReply(2, Bytes(16, 1)), MSReply(4, Hex("00000001"))},
         17,
         2},
        {"wrong user", 0x80, L"admin", L"pw", {MSReply(2, {}, 1)}, 2, 1},
        {"challenge refused", 0x80, L"admin", L"pw", {MSReply(2, {}, 3)}, 4, 1},
        {"short challenge", 0x80, L"admin", L"pw", {MSReply(2, Bytes(3, 1))}, 4, 1},
        {"password too long", 0x80, L"admin", std::wstring(40, L'p'), {MSReply(2, Bytes(16, 1))}, 3, 1},
        {"wrong password", 0x80, L"admin", L"pw", {MSReply(2, Bytes(16, 1)), MSReply(4, {}, 2)}, 3, 1},
        {"login refused", 0x80, L"admin", L"pw", {MSReply(2, Bytes(16, 1)), MSReply(4, {}, 9)}, 4, 1},
        {"unreadable result", 0x80, L"admin", L"pw", {MSReply(2, Bytes(16, 1)), MSReply(4, Hex("01"))}, 4, 1},
        {"directory server",
         0x80,
         L"admin",
         L"pw",
         {DSReply(15, Bytes(16, 2)), DSReply(2, DSLoginResult(0))},
         19,
         1},
        {"directory wrong password", 0x80, L"admin", L"pw", {DSReply(2, DSLoginResult(1))}, 3, 1},
        {"directory wrong user", 0x80, L"admin", L"pw", {DSReply(2, DSLoginResult(2))}, 2, 1},
        {"directory locked", 0x80, L"admin", L"pw", {DSReply(2, DSLoginResult(26))}, 5, 1},
        {"directory expired", 0x80, L"admin", L"pw", {DSReply(2, DSLoginResult(27))}, 6, 1},
        {"directory result 13", 0x80, L"admin", L"pw", {DSReply(2, DSLoginResult(13))}, 4, 1},
        {"directory name too long",
         0x80,
         L"abcdefghijklmnopqrstuvwxy",
         L"pw",
         {DSReply(15, Bytes(16, 2))},
         2,
         1},
        {"media name too long", 0x80, std::wstring(33, L'a'), L"pw", {MSReply(2, Bytes(16, 1))}, 2, 1},
    };
    for (const Case& c : cases) {
        factory.dialled.clear();
        sink.results.clear();
        Start(8000, false, c.flags, c.password.c_str(), c.user.c_str());
        ASSERT_EQ(factory.dialled.size(), 1u) << c.name;
        FakeAttempt* path = Dialled(0);
        path->Answer(0);
        for (const Bytes& reply : c.replies) {
            // A result ends the probe, so replies left over are not delivered.
            if (!sink.results.empty()) {
                break;
            }
            path->Deliver(reply);
        }
        ASSERT_EQ(sink.results.size(), 1u) << c.name;
        EXPECT_EQ(sink.results[0].result, c.result) << c.name;
        EXPECT_EQ(sink.results[0].link, c.link) << c.name;
    }
}

TEST_F(Probe, WaitsForABetterPathOnTheClock) {
    // UDP coming up first does not win at once, because TCP is preferred and gets more time. Up at
    // 300, UDP is taken by 1330 at the latest; up at 4000, it waits as long again and is taken
    // between 8000 and 8030. TCP at 1200 still falls inside the first wait and wins.
    struct Case {
        const char* name;
        uint32_t udpUpAt;  // ms after the start
        int32_t tcpUpAt;   // -1: never
        bool tcpWins;
        uint32_t decidedBy;
    } cases[] = {
        {"tcp within the wait", 300, 1200, true, 1230},
        {"tcp too late", 300, -1, false, 1330},
        {"long wait point", 4000, -1, false, 8030},
    };
    for (const Case& c : cases) {
        factory.dialled.clear();
        sink.results.clear();
        const DWORD start = GetTickCount();
        Start(8000, false);
        FakeAttempt* tcp = Dialled(0);
        FakeAttempt* udp = Dialled(1);
        ConnLog* tcpLog = tcp->log;
        ConnLog* udpLog = udp->log;
        // The condition is never true, so this just moves the clock to the moment UDP answers.
        RunFor(clock, c.udpUpAt, [] { return false; });
        udp->Answer(0);
        FakeAttempt* winner = nullptr;
        RunFor(clock, 20000, [&] {
            if (c.tcpUpAt >= 0 && GetTickCount() - start >= static_cast<DWORD>(c.tcpUpAt) &&
                winner == nullptr && !tcpLog->released) {
                tcp->Answer(0);
            }
            // The winner is the path that is still held and has sent its login.
            if (!tcpLog->released && !tcp->sent.empty()) {
                winner = tcp;
            } else if (!udpLog->released && !udp->sent.empty()) {
                winner = udp;
            }
            return winner != nullptr;
        });
        ASSERT_NE(winner, nullptr) << c.name;
        EXPECT_EQ(winner == tcp, c.tcpWins) << c.name;
        EXPECT_LE(GetTickCount() - start, c.decidedBy) << c.name;
        // For UDP the lower bound is twice its own time: 600 for 300, 8000 for 4000.
        EXPECT_GE(GetTickCount() - start, c.tcpWins ? static_cast<DWORD>(c.tcpUpAt) : 2 * c.udpUpAt)
            << c.name;
        winner->Deliver(MSReply(4, {}, 2));
        ASSERT_EQ(sink.results.size(), 1u) << c.name;
        EXPECT_EQ(sink.results[0].link, c.tcpWins ? 1 : 2) << c.name;
    }
}

// A server that connects but stays silent gives result 4 after 60 s; the cases further down give
// 1, because no connection is left.
TEST_F(Probe, GivesUpWithoutAnAnswer) {
    Start(8000, false, 0x80);
    Dialled(0)->Answer(0);
    const DWORD start = GetTickCount();
    RunFor(clock, 61000, [&] { return !sink.results.empty(); });
    ASSERT_EQ(sink.results.size(), 1u);
    EXPECT_EQ(sink.results[0].result, 4);
    EXPECT_GE(GetTickCount() - start, 60000u);

    // Every path failing, or the chosen one closing, is "no connection".
    sink.results.clear();
    factory.dialled.clear();
    Start(8000, false);
    Dialled(0)->Answer(5);
    // One failed path is no result while the other is still pending.
    EXPECT_TRUE(sink.results.empty());
    Dialled(1)->Answer(5);
    ASSERT_EQ(sink.results.size(), 1u);
    EXPECT_EQ(sink.results[0].result, 1);
    EXPECT_EQ(sink.results[0].link, 0);
    sink.results.clear();
    factory.dialled.clear();
    Start(8000, false, 0x80);
    Dialled(0)->Answer(0);
    Dialled(0)->Drop(3);
    ASSERT_EQ(sink.results.size(), 1u);
    EXPECT_EQ(sink.results[0].result, 1);
}

// Two probes run on one facade, and the sink destroys it while the first reports its failure.
// After a sink call the facade's code must therefore not count on the object still existing, and
// the second probe must end without a report.
TEST_F(Probe, AnOwnerMayDestroyTheFacadeInsideTheReport) {
    Start(8000, false, 0x80);
    Start(8000, false, 0x80);
    ASSERT_EQ(factory.dialled.size(), 2u);
    ConnLog* second = Dialled(1)->log;
    sink.destroyInside = true;
    Dialled(0)->Answer(5);
    EXPECT_EQ(sink.results.size(), 1u);
    EXPECT_EQ(sink.owner, nullptr);
    EXPECT_TRUE(second->released) << "the other probe went silently with the facade";
}

// ---- direct media-server connections -------------------------------------------------------

class Direct : public ::testing::Test {
protected:
    void SetUp() override {
        server = CreateMediaServer(&commandSink, &mediaSink, nullptr, nullptr);
        facade = dynamic_cast<CMediaServer*>(server);
    }
    void TearDown() override { EXPECT_TRUE(DestroyMediaServer(server)); }

    int32_t Open(const wchar_t* address, uint16_t port, uint8_t tunnel, uint32_t policy) {
        const MSServerRecord record{address, port, L"admin", L"pw"};
        return server->GetMSCommand()->Open(&record, tunnel, 0, policy);
    }

    // Logs the command connection in: challenge, login result.
    void LogIn(FakeAttempt* path) {
        path->Deliver(MSReply(2, Bytes(16, 1)));
        path->Deliver(MSReply(4, Hex("00000001 00000010")));
    }

    zplat::VirtualClock clock{5000};
    AttemptFactory factory;
    CallLog log;
    RecordingCommandSink commandSink{&log};
    RecordingMediaSink mediaSink{&log};
    IMediaServer* server = nullptr;
    CMediaServer* facade = nullptr;
};

TEST_F(Direct, RacesTheCommandPathsThePolicyAllows) {
    // The dial rules are those of the probe, with tunnel in place of tryPort80. A refused open
    // differs: it returns handle 0 and makes no sink call. The address must be dotted, as a host
    // name is turned down and not resolved.
    struct Case {
        const char* name;
        const wchar_t* address;
        uint16_t port;
        uint8_t tunnel;
        uint32_t policy;
        std::vector<std::string> dials;
        bool opens;
    } cases[] = {
        {"all", L"127.0.0.1", 8000, 1, 0, {"T:8000", "U:8000", "T:80"}, true},
        {"no tunnel", L"127.0.0.1", 8000, 0, 0, {"T:8000", "U:8000"}, true},
        {"port 80", L"127.0.0.1", 80, 1, 0, {"T:80"}, true},
        {"udp only", L"127.0.0.1", 8000, 1, 0x100, {"U:8000"}, true},
        {"nothing allowed", L"127.0.0.1", 80, 1, 0x80, {}, false},
        {"zero address", L"0.0.0.0", 8000, 1, 0, {}, false},
        {"not dotted", L"media.example", 8000, 1, 0, {}, false},
        {"no address", nullptr, 8000, 1, 0, {}, false},
    };
    for (const Case& c : cases) {
        factory.dialled.clear();
        const int32_t handle = Open(c.address, c.port, c.tunnel, c.policy);
        EXPECT_EQ(handle != 0, c.opens) << c.name;
        EXPECT_EQ(factory.Dials(), c.dials) << c.name;
        EXPECT_TRUE(log.Take().empty()) << c.name << ": a failed open calls no sink";
        server->GetMSCommand()->Close(handle);
    }
}

TEST_F(Direct, OpensAServerAndACamerasMedia) {
    const int32_t handle = Open(L"127.0.0.1", 8000, 0, 0);
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(server->GetMSMedia()->CheckMedia(handle, 5, 2, 0), 0) << "no command connection yet";
    FakeAttempt* tcp = factory.dialled.at(0);
    ConnLog* udpLog = factory.dialled.at(1)->log;
    tcp->Answer(0);
    EXPECT_TRUE(udpLog->released);
    // One login goes out here, where the probe sends two.
    ASSERT_EQ(tcp->sent.size(), 1u);
    EXPECT_EQ(tcp->sent[0][1], 1);
    LogIn(tcp);
    // Connect is reported once a path is chosen, Login after reply 4. Request 112 with an empty
    // body is then the last thing sent.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Connect(1,0)", "Login(1,0)"}));
    EXPECT_EQ(tcp->sent.back(), MSReply(112, {}));
    EXPECT_EQ(server->GetMSCommand()->GetConnectMode(handle), 1);

    // Stream kind 2 prefers UDP; kind 1 dials TCP only.
    factory.dialled.clear();
    EXPECT_EQ(server->GetMSMedia()->CheckMedia(handle, 5, 2, 0), 1);
    EXPECT_EQ(factory.Dials(), (std::vector<std::string>{"U:8000", "T:8000"}));
    FakeAttempt* udp = factory.dialled.at(0);
    ConnLog* mediaTcpLog = factory.dialled.at(1)->log;
    udp->Answer(0);
    EXPECT_TRUE(mediaTcpLog->released);
    ASSERT_EQ(udp->sent.size(), 1u);
    BodyBuilder login;
    // The second word after the name is camera 5, where the probe's login has 0.
    login.Text("admin", 32).U32(2).U32(5).U32(0).U8(2).U8(0);
    EXPECT_EQ(udp->sent[0], MSReply(1, login.bytes));
    udp->Deliver(MSReply(2, Bytes(16, 1)));
    udp->Deliver(MSReply(4, Hex("00000042")));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"MediaConnect(5,0)"});

    // Opening the camera again closes its connection first, with request 52.
    factory.dialled.clear();
    ConnLog* udpMediaLog = udp->log;
    EXPECT_EQ(server->GetMSMedia()->CheckMedia(handle, 5, 1, 0), 1);
    EXPECT_EQ(udp->sent.back(), MSReply(52, {}));
    EXPECT_TRUE(udpMediaLog->released);
    EXPECT_EQ(factory.Dials(), std::vector<std::string>{"T:8000"});
    // The 0 does not mean that nothing happened: the pending dial is cancelled, as the next line
    // checks.
    EXPECT_EQ(server->GetMSMedia()->CheckMedia2(handle, 5), 0) << "only pending attempts to cancel";
    EXPECT_TRUE(factory.dialled.at(0)->log->released);
}

TEST_F(Direct, ReportsAFailedCommandRaceAndDropsTheHandle) {
    const int32_t handle = Open(L"127.0.0.1", 8000, 1, 0);
    // Goes through a copy, so the loop stays valid even if an answer changes the factory's list.
    for (FakeAttempt* a : std::vector<FakeAttempt*>(factory.dialled)) {
        a->Answer(5);
    }
    // Three failed paths make one report, and the handle can no longer be found afterwards.
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Connect(1,1)"});
    EXPECT_EQ(facade->FindImp(handle), nullptr);
}

TEST_F(Direct, WaitsForTheBetterCommandPath) {
    // The extra wait does not simply equal the time UDP took: up at 300 it waits 1000 more, up at
    // 20 s it waits 15 s more. The latest times add 20 ms of tolerance.
    struct Case {
        const char* name;
        uint32_t udpUpAt;
        bool tcpUp;
        uint32_t earliest;
        uint32_t latest;
    } cases[] = {
        {"udp at 300 waits till 1300", 300, false, 1300, 1320},
        {"udp at 20 s waits till 35 s", 20000, false, 35000, 35020},
    };
    for (const Case& c : cases) {
        factory.dialled.clear();
        const DWORD start = GetTickCount();
        const int32_t handle = Open(L"127.0.0.1", 8000, 0, 0);
        // Index 1 is UDP; the TCP attempt at 0 is left unanswered and keeps the race open.
        FakeAttempt* udp = factory.dialled.at(1);
        RunFor(clock, c.udpUpAt, [] { return false; });
        udp->Answer(0);
        RunFor(clock, 40000, [&] { return !udp->sent.empty(); });
        const DWORD took = GetTickCount() - start;
        EXPECT_GE(took, c.earliest) << c.name;
        EXPECT_LE(took, c.latest) << c.name;
        // The first server is not closed, so the expected line is built from the handle and not
        // from a fixed number.
        EXPECT_EQ(log.Take(), std::vector<std::string>{"Connect(" + std::to_string(handle) + ",0)"})
            << c.name;
    }
}

TEST_F(Direct, GivesUpACamerasMediaAfterItsDeadline) {
    // Policy 0x80 leaves TCP for the command connection and bars UDP for the media too, though
    // stream kind 2 would prefer it.
    const int32_t handle = Open(L"127.0.0.1", 8000, 0, 0x80);
    FakeAttempt* tcp = factory.dialled.at(0);
    tcp->Answer(0);
    LogIn(tcp);
    // Removes the Connect and Login lines, since the wait below ends as soon as the log has a
    // line.
    log.Take();
    factory.dialled.clear();
    const DWORD start = GetTickCount();
    ASSERT_EQ(server->GetMSMedia()->CheckMedia(handle, 5, 2, 0), 1);
    EXPECT_EQ(factory.Dials(), std::vector<std::string>{"T:8000"}) << "the policy allows no UDP media";
    ConnLog* attemptLog = factory.dialled.at(0)->log;
    RunFor(clock, 70000, [&] { return !log.lines.empty(); });
    EXPECT_EQ(log.Take(), std::vector<std::string>{"MediaConnect(5,1)"});
    EXPECT_GE(GetTickCount() - start, 60000u);
    EXPECT_LE(GetTickCount() - start, 61020u);
    EXPECT_TRUE(attemptLog->released);

    // Close still finds the server: a camera's failed media does not end the command connection.
    EXPECT_EQ(server->GetMSCommand()->Close(handle), 1);
}

}  // namespace

namespace {

TEST(Addresses, ConvertBetweenTextAndNumbers) {
    struct Case {
        const char* text;
        uint32_t ip;
    } cases[] = {
        {"127.0.0.1", 0x7F000001}, {"10.1.2.3", 0x0A010203}, {"", 0},
        {"255.255.255.255", 0},    {"media.example", 0},     {"1.2.3.4.5", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseIPv4(c.text), c.ip) << c.text;
        EXPECT_EQ(GetIPFromString(c.text), c.ip) << c.text;
    }
    EXPECT_EQ(GetIPFromString(nullptr), 0u);
    EXPECT_EQ(GetIPFromHostName(nullptr), 0u);
    EXPECT_EQ(FormatIPv4(0x7F000001), "127.0.0.1");
    // For 0 this helper gives an empty string, the next one a null pointer.
    EXPECT_EQ(FormatIPv4(0), "");
    EXPECT_EQ(GetIPString(0), nullptr);
    EXPECT_EQ(ParseOrResolveIPv4("localhost"), 0x7F000001u);
    EXPECT_EQ(ResolveIPv4(""), 0u);
    // The entry shows what a lookup does to the list: a failed one leaves it as it was, a
    // successful one has the found address in front.
    std::vector<std::string> list = {"kept"};
    EXPECT_FALSE(ResolveHostAddresses("", list));
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
    EXPECT_TRUE(ResolveHostAddresses("localhost", list));
    EXPECT_EQ(list.front(), "127.0.0.1");

    FakeConnection udp;
    udp.type = NET_CON_UDP_MEDIA;
    ConnAddressInfo info;
    EXPECT_FALSE(GetConnPeerAddress(&udp, info)) << "no address to read";
    EXPECT_FALSE(GetConnPeerAddress(nullptr, info));
    // The socket address holds port and address in network order, while info gives the port as a
    // plain 80. The connection's UDP type becomes kLinkUdp.
    udp.peer.sin_family = AF_INET;
    udp.peer.sin_port = htons(80);
    udp.peer.sin_addr.s_addr = htonl(0x0A000001);
    ASSERT_TRUE(GetConnPeerAddress(&udp, info));
    EXPECT_STREQ(info.address, "10.0.0.1");
    EXPECT_EQ(info.port, 80);
    EXPECT_EQ(info.linkKind, kLinkUdp);
}

// What registrations and play requests name as ours: the interfaces that are up, never a loopback
// address (the host's name often resolves to one).
TEST(Addresses, OwnAddressesAreTheInterfacesLoopbackExcepted) {
    std::vector<std::string> interfaces;
    for (const uint32_t ip : zplat::LocalIPv4Addresses()) {
        // Loopback is the whole 127 block and not one address, so the top byte decides.
        if ((ip >> 24) != 127) {
            interfaces.push_back(FormatIPv4(ip));
        }
    }
    std::vector<std::string> own = {"kept"};
    // Without such an interface the call returns false and "kept" survives; otherwise the list is
    // replaced.
    EXPECT_EQ(GetLocalAddresses(own), !interfaces.empty());
    EXPECT_EQ(own, interfaces.empty() ? std::vector<std::string>{"kept"} : interfaces);
    // Exactly two slots are compared. Missing ones become empty strings, which parse to 0, and
    // further interfaces are cut off.
    interfaces.resize(2);
    EXPECT_EQ(LocalPlayAddresses(1),
              (std::array<uint32_t, 2>{ParseIPv4(interfaces[0].c_str()), ParseIPv4(interfaces[1].c_str())}));
}

}  // namespace
