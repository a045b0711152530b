// Framed TCP connections through the HTTP tunnel, on a loopback port standing in for port 80: the
// GET and POST legs byte for byte against a plain socket server, the acceptor's answers to plain
// socket clients, and both ends of the library meeting through the tunnel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "network/DataBlk.h"
#include "network/HttpTunnel.h"
#include "network/InetAddr.h"
#include "network/NetworkInterface.h"
#include "network/TimeValue.h"
#include "network/TransportHttp.h"
#include "network/tests/NetTestSinks.h"
#include "network/tests/NetTestUtil.h"
#include "platform/clock.h"

using nettest::ConSink;
using nettest::kLoopback;

namespace {

// How far the virtual clock moves on each turn of the pump, so that timers run without real
// waiting.
constexpr uint32_t kTunnelTickMs = 12;
const std::string kId("\x01\x02\x03\x04", 4);
// The Content-Length is far beyond what a connection carries, so for HTTP the body never ends and
// the leg stays open as a stream.
const std::string kGetReply =
    "HTTP/1.1 200 OK\r\nContent-Length: 9999999999999999\r\nConnection: close\r\nPragma: no-cache\r\n"
    "Cache-Control: no-cache, no-store, must-revalidate\r\nExpires: 0\r\nContent-Type: text/html\r\n\r\n";

// A data frame of the transport connection, as the peer writes it.
std::string Frame(const std::string& payload) {
    // The length counts the byte 1 in front of the payload as well: "up" becomes 02 02 00 03 01
    // and the two letters, 7 bytes. Only the head with a two-byte length is written here, which is
    // enough for the short payloads of these tests.
    const size_t n = payload.size() + 1;
    return std::string{2, 2, char(n >> 8), char(n), 1} + payload;
}

// A listening socket that accepts any number of connections: the far end of the tunnel's legs.
class LegServer {
public:
    uint16_t Listen() { return m_Listener.Listen(); }
    // Accepts what is waiting; true once count connections have come.
    bool AcceptUpTo(size_t count) {
        // The count is tested before accepting, so a connection beyond it stays waiting in the
        // listener for a later call.
        while (m_Legs.size() < count && m_Listener.TryAccept()) {
            m_Legs.emplace_back(m_Listener.TakeAccepted());
        }
        return m_Legs.size() >= count;
    }
    // Reads leg i until it holds at least len bytes; false once the bound passes.
    bool ReadAtLeast(size_t i, size_t len, std::string& out,
                     const std::function<bool(const std::function<bool()>&)>& run) {
        // Kept outside the lambda so that bytes from earlier turns count towards len. The caller
        // gets everything that was read, which may be more than len, and gets it on a timeout too.
        std::vector<uint8_t> got;
        const bool ok = run([&] {
            m_Legs[i].Read(got);
            return got.size() >= len;
        });
        out.assign(got.begin(), got.end());
        return ok;
    }
    void Write(size_t i, const std::string& bytes) {
        // A short write counts as a failure. The assertion leaves only this function, so the
        // calling test runs on.
        ASSERT_EQ(m_Legs[i].Write(bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // The reference is good only until the next accept, which may move the legs to new storage.
    nettest::RawPeer& Leg(size_t i) { return m_Legs[i]; }

private:
    nettest::RawPeer m_Listener;
    std::vector<nettest::RawPeer> m_Legs;
};

// Runs the library on a virtual clock with a plain server listening on the tunnel port. Members
// are constructed before SetUp, so the clock is in place when NetworkInit runs. Tests wait through
// Run, which pumps the network and moves the clock together.
class HttpTunnelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(NetworkInit(), 0);
        port = server.Listen();
        SetHttpTunnelPort(port);
    }
    void TearDown() override {
        // The tunnel port is a global setting, so it is put back for whatever runs next. By the
        // time of the last check each test must have destroyed its connections and acceptors.
        SetHttpTunnelPort(80);
        NetworkFini();
        nettest::ExpectNothingLive();
    }

    bool Run(const std::function<bool()>& done, int timeoutMs = 5000) {
        return nettest::PumpUntil(done, timeoutMs, [this] { clock.Advance(kTunnelTickMs); });
    }
    // Lends the pump to LegServer, which has no clock of its own. The function holds this
    // fixture's pointer and must not outlive it.
    std::function<bool(const std::function<bool()>&)> Runner() {
        return [this](const std::function<bool()>& done) { return Run(done); };
    }

    // Reads one request header from leg i (plus extra bytes behind it) and takes the cache-busting
    // number out of it, so the rest can be compared byte for byte.
    std::string ReadRequest(size_t i, size_t extra, uint32_t& stamp) {
        std::string got;
        EXPECT_TRUE(Run([&] {
            std::vector<uint8_t> bytes;
            server.Leg(i).Read(bytes);
            got.append(bytes.begin(), bytes.end());
            const size_t end = got.find("\r\n\r\n");
            // The header is complete at the empty line; the 4 skips its two line ends, and extra
            // asks for bytes behind it, such as the four of the id after a POST header.
            return end != std::string::npos && got.size() >= end + 4 + extra;
        }));
        const size_t at = got.find("crap=");
        EXPECT_NE(at, std::string::npos);
        // Without this test a missing number would make at + 5 wrap round and parse some other
        // part of the request.
        if (at != std::string::npos) {
            stamp = uint32_t(std::stoul(got.substr(at + 5)));
        }
        return got;
    }

    // Builds the request the client should send. The prefix is empty on a direct connection and
    // holds the scheme, host and port when a proxy is asked; only POST announces a length. Host
    // names the target in both cases.
    static std::string Expected(const char* method, const std::string& uriPrefix, uint16_t targetPort,
                                uint32_t stamp, const std::string& extraLines) {
        char host[64];
        std::snprintf(host, sizeof(host), "127.0.0.1:%u", unsigned(targetPort));
        return std::string(method) + " " + uriPrefix + "/index.html?crap=" + std::to_string(stamp) +
               " HTTP/1.1\r\nHost: " + host + "\r\n" +
               (std::string(method) == "POST" ? "Content-Length: 9999999999999999\r\n" : "") +
               "Connection: close\r\n" + extraLines + "\r\n";
    }

    zplat::VirtualClock clock{5000};
    LegServer server;
    uint16_t port = 0;
};

TEST_F(HttpTunnelTest, LegsAreByteExactAndDataFlowsBehindTheId) {
    ConSink client;
    std::vector<std::string> dataAtConnect;
    // Takes a copy of the data received so far when the connect result comes in; it must be empty,
    // which proves that the result is delivered before the early frame.
    client.onConnect = [&](INetConnection*) { dataAtConnect = client.data_; };
    INetConnection* con = CreateTcpCon(&client);
    // The last argument carries the proxy settings, and 0 means a direct connection.
    ASSERT_EQ(con->Connect(kLoopback, port, 2, 0), 0);
    ASSERT_TRUE(Run([&] { return server.AcceptUpTo(1); }));

    uint32_t stamp = 0;
    const std::string get = ReadRequest(0, 0, stamp);
    EXPECT_EQ(get, Expected("GET", "", port, stamp, ""));
    CTimeValue now;
    CTimeValue::GetTimeOfDay(now);
    // The subtraction is unsigned, so a stamp later than the clock would wrap to a huge number and
    // fail as well.
    EXPECT_LE(uint32_t(now.GetSec()) - stamp, 1u);  // the seconds of the thread clock
    // Having sent the GET is not enough to be connected; the reply and the second leg are still to
    // come.
    EXPECT_TRUE(client.connects.empty());

    // The reply, the id and a first frame in one write: the frame follows the connect result.
    server.Write(0, "HTTP/1.1 200 OK\r\nContent-Length: 9999999999999999\r\n\r\n" + kId + Frame("early"));
    ASSERT_TRUE(Run([&] { return server.AcceptUpTo(2); }));
    // The client opens the POST leg only after the reply, and its header is followed at once by
    // the four id bytes it got there.
    const std::string post = ReadRequest(1, 4, stamp);
    EXPECT_EQ(post, Expected("POST", "", port, stamp, "") + kId);
    ASSERT_TRUE(Run([&] { return !client.data_.empty(); }));
    EXPECT_EQ(client.connects, std::vector<int>{0});
    EXPECT_TRUE(dataAtConnect.empty());
    EXPECT_EQ(client.data_, std::vector<std::string>{"early"});

    ASSERT_GT(con->SendData(nettest::Bytes("up"), 2), 0);
    std::string up;
    // Data going up travels on leg 1, the POST, and data coming down on leg 0, the GET.
    ASSERT_TRUE(server.ReadAtLeast(1, Frame("up").size(), up, Runner()));
    EXPECT_EQ(up, Frame("up"));
    server.Write(0, Frame("down"));
    ASSERT_TRUE(Run([&] { return client.data_.size() == 2; }));
    EXPECT_EQ(client.data_[1], "down");

    server.Leg(0).Close();  // either leg going ends the tunnel
    ASSERT_TRUE(Run([&] { return !client.disconnects.empty(); }));
    EXPECT_EQ(client.disconnects, std::vector<int>{5});
    NetworkDestroyConnection(con);
}

TEST_F(HttpTunnelTest, RepliesDecideTheConnectResult) {
    struct Case {
        const char* name;
        std::string reply;
        int result;
    };
    const Case cases[] = {
        {"version 1.0", "HTTP/1.0 200 OK\r\n\r\n" + kId, 0},
        {"status 302", "HTTP/1.1 302 Found\r\n\r\n" + kId, 5},
        {"proxy wants authorization", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", 15},
        {"header over 1,023 bytes", "HTTP/1.1 200 OK\r\nX: " + std::string(1100, 'a'), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so that leg 0 is this case's GET and no connection is left
        // over from the one before.
        LegServer legs;
        SetHttpTunnelPort(legs.Listen());
        ConSink client;
        INetConnection* con = CreateTcpCon(&client);
        ASSERT_EQ(con->Connect(kLoopback, GetHttpTunnelPort(), 2, 0), 0);
        ASSERT_TRUE(Run([&] { return legs.AcceptUpTo(1); }));
        std::string request;
        // One byte is enough to know that the request is on its way; its content is checked
        // elsewhere.
        ASSERT_TRUE(legs.ReadAtLeast(0, 1, request, Runner()));
        legs.Write(0, c.reply);
        ASSERT_TRUE(Run([&] { return !client.connects.empty(); }));
        EXPECT_EQ(client.connects, std::vector<int>{c.result});
        // No pumping is needed: a result of 0 is reported only once the POST leg is up, so that
        // connection is already waiting to be accepted.
        EXPECT_EQ(legs.AcceptUpTo(2), c.result == 0);  // the POST leg only after a good reply
        NetworkDestroyConnection(con);
    }
}

// The handshake of one tunnel over legs that record what is sent and take reads as the test cuts
// them, so reads split anywhere are exercised exactly.
TEST_F(HttpTunnelTest, HeadersAreReadAcrossReadsOnBothSides) {
    // A transport without a socket: it keeps what the tunnel sends and passes on reads exactly as
    // the test cuts them.
    struct FakeLeg : ITransport {
        int Open(ITransportSink* s) override {
            sink = s;
            return 0;
        }
        int Disconnect(int) override {
            sink = nullptr;
            return 0;
        }
        void ChangeSink(ITransportSink* s) override { sink = s; }
        int SendData(CDataBlk& blk) override {
            sent.append(reinterpret_cast<const char*>(blk.GetData()), blk.GetLength());
            // Reports the whole block as sent, so the tunnel is never held up by a partial send.
            return int(blk.GetLength());
        }
        int IoControl(int, void*) override { return -1; }
        // Hands the bytes up as one read, within the call, so events are recorded when it returns.
        // The leg must be open, because the sink is null before Open and after Disconnect.
        void Feed(const std::string& bytes) {
            CDataBlk* blk = new CDataBlk(uint32_t(bytes.size()), 0);
            std::memcpy(blk->GetData(), bytes.data(), bytes.size());
            blk->Append(uint32_t(bytes.size()));
            sink->OnReceive(*blk);
            // Drops only the reference held here; a receiver that wants the block for longer has
            // to take its own.
            blk->Release();
        }
        ITransportSink* sink = nullptr;
        std::string sent;
    };
    // Records the outcomes in order. The cases below show 1 for a finished GET exchange on either
    // side, 2 for a bad reply, 3 for a POST with its id, 4 for a refused request and 5 for a reply
    // of 407.
    struct Events : IHttpEventSink {
        void OnHttpEvent(int event, CTransportHttp*) override { events.push_back(event); }
        std::vector<int> events;
    };
    struct Upper : ITransportSink {
        void OnDisconnect(int) override {}
        void OnReceive(CDataBlk& blk) override {
            data.append(reinterpret_cast<const char*>(blk.GetData()), blk.GetLength());
        }
        void OnSend() override {}
        std::string data;
    };
    struct Case {
        const char* name;
        bool accepting;
        std::vector<std::string> reads;
        std::vector<int> events;
        std::string after;  // what reaches the sink above once the tunnel stands
    };
    std::string header1023 = "HTTP/1.1 200 OK\r\nX: ";
    // Padded with letters to 1,023 bytes and without an empty line, so it is the longest header
    // that may still be waiting for its end.
    header1023.resize(1023, 'a');
    const Case cases[] = {
        {"reply cut anywhere", false, {"HTTP/1.1 2", "00 OK\r\n\r", "\n\x01\x02", "\x03\x04"}, {1}, ""},
        {"reply waits for its id", false, {"HTTP/1.1 200 OK\r\n\r\n\x01\x02\x03"}, {}, ""},
        {"data behind the id", false, {"HTTP/1.0 200 OK\r\n\r\n" + kId + "abc"}, {1}, "abc"},
        {"version 2.0", false, {"HTTP/2.0 200 OK\r\n\r\n" + kId}, {2}, ""},
        {"not HTTP", false, {"SMTP/1.1 200 OK\r\n\r\n" + kId}, {2}, ""},
        {"407", false, {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"}, {5}, ""},
        {"1,023 bytes still wait", false, {header1023}, {}, ""},
        {"the 1,024th byte fails", false, {header1023, "a"}, {2}, ""},
        {"GET cut anywhere", true, {"GE", "T /index.html HTTP/1.1\r", "\n\r\n"}, {1}, ""},
        {"POST with id and data", true, {"POST /x HTTP/1.0\r\n\r\n\x01\x02", "\x03\x04xyz"}, {3}, "xyz"},
        {"PUT refused after 6 bytes", true, {"PUT /", "x"}, {4}, ""},
        {"version 1.2", true, {"GET /x HTTP/1.2\r\n\r\n"}, {4}, ""},
        {"no URI", true, {"GET  HTTP/1.1\r\n\r\n"}, {4}, ""},
    };
    // An empty event list means that the tunnel is still waiting, as with three of the four id
    // bytes. A case ends with the read that decides it, since nothing may be fed to a leg that has
    // been dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLeg legA, legB;
        Events sink;
        Upper upper;
        CInetAddr target("127.0.0.1", 80);
        // The constructor with an id makes the accepting side, the one with a target address the
        // connecting side.
        auto* tunnel =
            c.accepting ? new CTransportHttp(&sink, 0x04030201) : new CTransportHttp(&sink, target, nullptr);
        tunnel->Open(&upper);
        tunnel->OpenLegA(&legA);
        // Drops what opening the leg sent, so that only the answer to the reads is compared below.
        legA.sent.clear();
        for (const std::string& read : c.reads) {
            legA.Feed(read);
        }
        EXPECT_EQ(sink.events, c.events);
        // Only an accepted GET is answered on this leg; a POST, a refusal and the connecting side
        // must leave it silent.
        const bool get = c.accepting && c.events == std::vector<int>{1};
        EXPECT_EQ(legA.sent, get ? kGetReply + kId : "");  // the acceptor's id, least significant byte first
        if (c.events == std::vector<int>{1} && !c.accepting) {
            tunnel->OpenLegB(&legB);
            EXPECT_EQ(legB.sent.substr(legB.sent.size() - 4), kId);
        } else if (c.events == std::vector<int>{3}) {
            EXPECT_EQ(tunnel->GetId(), 0x04030201u);
            // The POST came in on leg A, so the other leg is supplied here. Bytes that arrived
            // behind the id wait until DeliverLeftover passes them up; the connecting side needs
            // no such call for its "abc".
            tunnel->Establish(&legB);
            tunnel->DeliverLeftover();
        }
        EXPECT_EQ(upper.data, c.after);
        // The last use of the tunnel: the legs and sinks are locals of this turn of the loop and
        // are gone after it.
        tunnel->Disconnect(0);
    }
}

TEST_F(HttpTunnelTest, ProxyGetsTheTargetInTheUriAndBasicAuthorization) {
    struct Case {
        std::string user;
        std::string password;
        // A password without a user gives no authorization line, while a user without a password
        // still gives one, ending in the colon.
        std::string plain;  // what the Basic form encodes; empty: no authorization line
    };
    const std::string fullUser(128, 'u');
    const std::string fullPassword(130, 'p');
    const Case cases[] = {
        {"", "secret", ""},
        {"user", "", "user:"},
        {"Aladdin", "open sesame", "Aladdin:open sesame"},
        {fullUser, fullPassword, fullUser + ":" + fullPassword},  // both areas full, no terminators
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        LegServer proxy;
        const uint16_t proxyPort = proxy.Listen();
        // Zeroed first, because the copies below bring no terminator; the shorter names end at the
        // zeros that remain.
        HttpProxyInfo info{};
        info.ip = kLoopback;
        info.port = proxyPort;
        std::memcpy(info.user, c.user.data(), c.user.size());
        std::memcpy(info.password, c.password.data(), c.password.size());

        ConSink client;
        INetConnection* con = CreateTcpCon(&client);
        // The address stays that of the target, and the proxy is passed as a pointer in the last
        // argument. The structure lives until after the connection is destroyed.
        ASSERT_EQ(con->Connect(kLoopback, port, 2, reinterpret_cast<intptr_t>(&info)), 0);
        ASSERT_TRUE(Run([&] { return proxy.AcceptUpTo(1); }));
        EXPECT_FALSE(server.AcceptUpTo(1));  // nothing goes to the target itself
        std::string got;
        ASSERT_TRUE(Run([&] {
            std::vector<uint8_t> bytes;
            proxy.Leg(0).Read(bytes);
            got.append(bytes.begin(), bytes.end());
            return got.find("\r\n\r\n") != std::string::npos;
        }));
        const uint32_t stamp = uint32_t(std::stoul(got.substr(got.find("crap=") + 5)));
        std::string auth;
        if (!c.plain.empty()) {
            // The longest text is 128 + 1 + 130 = 259 bytes, which encodes to 348 characters and a
            // terminator.
            char encoded[512];
            ASSERT_GT(Base64Encode(reinterpret_cast<const uint8_t*>(c.plain.data()), int(c.plain.size()),
                                   encoded, sizeof(encoded)),
                      0);
            auth = std::string("Proxy-Authorization: Basic ") + encoded + "\r\n";
        }
        // A proxy needs the absolute URI to know where to go, while the Host line still names the
        // target.
        EXPECT_EQ(got, Expected("GET", "http://127.0.0.1:" + std::to_string(port), port, stamp, auth));

        proxy.Write(0, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
        // A 407 ends the attempt in each case, even when the request already carried a user and
        // password.
        ASSERT_TRUE(Run([&] { return !client.connects.empty(); }));
        EXPECT_EQ(client.connects, std::vector<int>{NET_REASON_PROXY_AUTH});
        NetworkDestroyConnection(con);
    }
}

TEST_F(HttpTunnelTest, AcceptorAnswersTheGetAndPairsThePostByItsId) {
    ConSink accepted;
    nettest::AptSink apt(accepted);
    INetAcceptor* acceptor = CreateTcpAcceptor(&apt);
    const uint16_t tunnelPort = nettest::FreePort();
    // Set before Open, so that the acceptor finds its own port to be the tunnel port.
    SetHttpTunnelPort(tunnelPort);
    ASSERT_EQ(acceptor->Open(tunnelPort, kLoopback), tunnelPort);

    nettest::RawPeer getLeg, postLeg;
    ASSERT_TRUE(getLeg.Connect(tunnelPort));
    const std::string get = "GET /index.html?crap=7 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    getLeg.Write(get.data(), get.size());
    std::vector<uint8_t> reply;
    ASSERT_TRUE(Run([&] {
        getLeg.Read(reply);
        return reply.size() >= kGetReply.size() + 4;
    }));
    const std::string text(reply.begin(), reply.end());
    // The reply must end right after the four id bytes, with nothing sent ahead of the POST.
    ASSERT_EQ(text.size(), kGetReply.size() + 4);
    EXPECT_EQ(text.substr(0, kGetReply.size()), kGetReply);
    // The acceptor chooses the id, so the test sends it back unread as the key that joins the two
    // sockets.
    const std::string id = text.substr(kGetReply.size());

    ASSERT_TRUE(postLeg.Connect(tunnelPort));
    // The id and a first frame come in the same write as the header, so the frame has to be kept
    // until the legs are paired.
    const std::string post =
        "POST /index.html?crap=7 HTTP/1.0\r\nContent-Length: 9999999999999999\r\n\r\n" + id + Frame("hello");
    postLeg.Write(post.data(), post.size());
    ASSERT_TRUE(Run([&] { return !accepted.data_.empty(); }));
    // Two sockets give one connection.
    ASSERT_EQ(apt.accepted.size(), 1u);
    EXPECT_EQ(accepted.data_, std::vector<std::string>{"hello"});

    ASSERT_GT(apt.accepted[0]->SendData(nettest::Bytes("back"), 4), 0);
    std::vector<uint8_t> down;
    ASSERT_TRUE(Run([&] {
        getLeg.Read(down);
        return down.size() >= Frame("back").size();
    }));
    // The GET header went out once, so later data follows on that leg as bare frames.
    EXPECT_EQ(std::string(down.begin(), down.end()), Frame("back"));
    NetworkDestroyConnection(apt.accepted[0]);
    NetworkDestroyAcceptor(acceptor);
}

TEST_F(HttpTunnelTest, AcceptorDropsBadRequestsAndUnknownIds) {
    ConSink accepted;
    nettest::AptSink apt(accepted);
    INetAcceptor* acceptor = CreateTcpAcceptor(&apt);
    const uint16_t tunnelPort = nettest::FreePort();
    SetHttpTunnelPort(tunnelPort);
    ASSERT_EQ(acceptor->Open(tunnelPort, kLoopback), tunnelPort);
    const std::string requests[] = {
        "PUT /x",  // refused once more than 5 bytes are in, before the header ends
        "GET /x HTTP/2.0\r\n\r\n",
        "GET  HTTP/1.1\r\n\r\n",
        "POST /x HTTP/1.1\r\n\r\n\x7f\x7f\x7f\x7f",  // an id no GET was given
        std::string(1100, 'G'),
    };
    for (const std::string& request : requests) {
        // Cut to 20 characters to keep the 1,100-byte request out of the trace.
        SCOPED_TRACE(request.substr(0, 20));
        nettest::RawPeer peer;
        ASSERT_TRUE(peer.Connect(tunnelPort));
        peer.Write(request.data(), request.size());
        std::vector<uint8_t> got;
        // Read turns false when the other side has closed, so the wait ends with the drop and the
        // next line shows that no answer came before it.
        EXPECT_TRUE(Run([&] { return !peer.Read(got); }));  // closed by the acceptor
        EXPECT_TRUE(got.empty());
    }
    EXPECT_TRUE(apt.accepted.empty());
    NetworkDestroyAcceptor(acceptor);
}

TEST_F(HttpTunnelTest, LibraryEndsMeetThroughTheTunnel) {
    ConSink client, accepted;
    nettest::AptSink apt(accepted);
    INetAcceptor* acceptor = CreateTcpAcceptor(&apt);
    const uint16_t tunnelPort = nettest::FreePort();
    SetHttpTunnelPort(tunnelPort);
    ASSERT_EQ(acceptor->Open(tunnelPort, kLoopback), tunnelPort);
    INetConnection* con = CreateTcpCon(&client);
    ASSERT_EQ(con->Connect(kLoopback, tunnelPort, 2, 0), 0);
    // Both ends run in the same pump and either may finish first, so the wait is for both.
    ASSERT_TRUE(Run([&] { return !client.connects.empty() && !apt.accepted.empty(); }));
    EXPECT_EQ(client.connects, std::vector<int>{0});

    // Above 65,499 bytes, so it needs the head with the four-byte length, and it must still arrive
    // as one piece of data.
    const std::string big(200000, 'b');
    ASSERT_GT(con->SendData(nettest::Bytes("ping"), 4), 0);
    // Unlike the small sends, a return of 0 is accepted here; the data must arrive whole all the
    // same.
    ASSERT_GE(con->SendData(nettest::Bytes(big), int(big.size())), 0);
    ASSERT_GT(apt.accepted[0]->SendData(nettest::Bytes("pong"), 4), 0);
    ASSERT_TRUE(Run([&] { return accepted.data_.size() == 2 && client.data_.size() == 1; }));
    EXPECT_EQ(accepted.data_[0], "ping");
    EXPECT_EQ(accepted.data_[1], big);
    EXPECT_EQ(client.data_[0], "pong");

    NetworkDestroyConnection(con);  // the far end hears the tunnel go
    ASSERT_TRUE(Run([&] { return !accepted.disconnects.empty(); }));
    // Hearing the disconnect does not free the accepted connection, so the test still destroys it,
    // before its acceptor.
    NetworkDestroyConnection(apt.accepted[0]);
    NetworkDestroyAcceptor(acceptor);
}

}  // namespace
