// The simulated server in-process on an ephemeral loopback port, spoken to byte by byte with the
// protocol's own writers and readers from the test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "mediakit/FrameSizeProbe.h"
#include "network/NetworkInterface.h"
#include "platform/byteorder.h"
#include "platform/winmsg.h"
#include "serverconn/Login.h"
#include "serverconn/MSBodies.h"
#include "tests/PumpUntil.h"
#include "tools/simserver/SimMedia.h"
#include "tools/simserver/SimServer.h"

namespace {

using namespace ServerConn;

constexpr uint32_t kLoopback = 0x7F000001;

struct Message {
    MSCommandHeader header;
    std::vector<uint8_t> body;
};

// One connection to the server that records what comes back.
class Peer : public INetConnectionSink {
public:
    Peer() : m_con(CreateTcpMediaCon(this)) {}
    ~Peer() override { NetworkDestroyConnection(m_con); }

    bool Connect(uint16_t port) {
        return m_con->Connect(kLoopback, port, 2, 0) == 0 && PumpUntil([&] { return m_result >= 0; }) &&
               m_result == 0;
    }
    void OnConnect(int result, INetConnection*) override { m_result = result; }
    void OnDisconnect(int, INetConnection*) override { m_closed = true; }
    void OnReceive(const uint8_t* data, int len, INetConnection*) override {
        media.emplace_back(data, data + len);
    }
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int len, INetConnection*) override {
        Message m;
        if (ReadMSCommandHeader(data, len, m.header)) {
            m.body.assign(data + kMSCommandHeaderSize, data + len);
            replies.push_back(std::move(m));
        }
        return 0;
    }

    void SendBytes(const std::vector<uint8_t>& bytes) {
        m_con->SendReliable(bytes.data(), static_cast<int>(bytes.size()));
    }
    void Send(uint8_t command, const std::vector<uint8_t>& body) {
        MSCommandHeader header;
        BuildMSCommandHeader(header, command);
        std::vector<uint8_t> bytes(kMSCommandHeaderSize + body.size());
        CPutBuffer out(bytes.data(), static_cast<int32_t>(bytes.size()));
        WriteMSCommandHeader(out, header).PutBytes(body.data(), body.size());
        m_con->SendReliable(bytes.data(), static_cast<int>(bytes.size()));
    }
    // Sends a request and waits for the reply with the given code; earlier replies are dropped.
    const Message* Ask(uint8_t command, const std::vector<uint8_t>& body, uint8_t replyCode) {
        replies.clear();
        Send(command, body);
        return WaitReply(replyCode);
    }
    const Message* WaitReply(uint8_t code) {
        const Message* found = nullptr;
        PumpUntil([&] {
            for (const Message& m : replies) {
                if (m.header.command == code) {
                    found = &m;
                }
            }
            return found != nullptr;
        });
        return found;
    }

    // The whole login; the final status of reply 4, or -1 when a reply is missing, or the status
    // of reply 2 plus 100 when the server refused the user.
    int Login(const std::string& user, const std::string& password, uint32_t role, uint32_t handle) {
        MSCommandHeader header;
        BuildMSCommandHeader(header, 1);
        MSLoginRequest request;
        BuildLoginRequest(request, user, role, handle, 0, 2);
        SendLoginRequest(m_con, header, request);
        const Message* challenge = WaitReply(2);
        if (challenge == nullptr) {
            return -1;
        }
        if (challenge->header.status != 0) {
            return 100 + challenge->header.status;
        }
        uint8_t bytes[16], digest[16];
        EXPECT_TRUE(
            ReadLoginChallenge(challenge->body.data(), static_cast<int32_t>(challenge->body.size()), bytes));
        ComputeLoginDigest(digest, user, password, bytes);
        BuildMSCommandHeader(header, 3);
        SendLoginDigest(m_con, header, digest);
        const Message* result = WaitReply(4);
        return result == nullptr ? -1 : result->header.status;
    }

    std::vector<Message> replies;
    std::vector<std::vector<uint8_t>> media;

private:
    INetConnection* m_con;
    int m_result = -1;
    bool m_closed = false;
};

std::vector<uint8_t> Word(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

class SimServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkInit();
        SimServer::SimOptions options;
        options.cameras = 3;
        options.bareCamera = 1;  // clients meet both forms of MPEG-4
        options.user = "Admin";
        options.password = "Secret1";
        m_server = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        ASSERT_TRUE(m_server->Start(error)) << error;
        ASSERT_NE(m_server->Port(), 0);
    }
    void TearDown() override {
        m_server.reset();
        NetworkFini();
    }
    std::unique_ptr<SimServer::CSimServer> m_server;
};

TEST_F(SimServerTest, LoginOutcomes) {
    struct Case {
        const char* user;
        const char* password;
        int expected;
    } cases[] = {
        {"admin", "Secret1", 0},     // the name is not case-sensitive, the password is
        {"admin", "secret1", 2},     // wrong password
        {"nobody", "Secret1", 101},  // unknown user: the challenge reply says 1
        {"locked", "Secret1", 2},    // the user whose logins always fail
    };
    for (const Case& c : cases) {
        Peer peer;
        ASSERT_TRUE(peer.Connect(m_server->Port()));
        EXPECT_EQ(peer.Login(c.user, c.password, 1, 0), c.expected) << c.user << "/" << c.password;
    }
}

TEST_F(SimServerTest, RequestsBeforeLoginAreRefused) {
    Peer peer;
    ASSERT_TRUE(peer.Connect(m_server->Port()));
    const Message* reply = peer.Ask(16, {}, 17);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->header.status, 29);
    EXPECT_TRUE(reply->body.empty());
}

TEST_F(SimServerTest, CameraListWithGroupsAndDeviceReplies) {
    Peer peer;
    ASSERT_TRUE(peer.Connect(m_server->Port()));
    ASSERT_EQ(peer.Login("admin", "Secret1", 1, 0), 0);
    const Message* flags = peer.Ask(112, {}, 113);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->header.status, 0);

    const Message* list = peer.Ask(16, {}, 17);
    ASSERT_NE(list, nullptr);
    MSCameraList cameras;
    ASSERT_TRUE(ReadMSCameraList(list->body.data(), static_cast<int32_t>(list->body.size()), cameras));
    ASSERT_EQ(cameras.groups.size(), 2u);
    ASSERT_EQ(cameras.cameras.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        const MSCameraEntry& c = cameras.cameras[static_cast<size_t>(n - 1)];
        EXPECT_EQ(c.cameraId, SimServer::CSimServer::CameraId(n));
        EXPECT_EQ(c.name, "Camera " + std::to_string(n));
        EXPECT_EQ(c.state, 1);
        EXPECT_EQ(c.groupId, static_cast<uint32_t>((n - 1) % 2 + 1));
        // The quality the client shows: the clip's bit rate, CIF for 352 x 288, 25 frames a second.
        EXPECT_EQ(c.qualityWord, SimServer::kClipKbps);
        EXPECT_EQ(c.quality1, 3);
        EXPECT_EQ(c.quality2, 25);
    }

    const uint32_t first = SimServer::CSimServer::CameraId(1);
    const Message* quality = peer.Ask(24, Word(first), 25);
    ASSERT_NE(quality, nullptr);
    MSCameraStatus status;
    ASSERT_TRUE(ReadMSCameraStatus(quality->body.data(), static_cast<int32_t>(quality->body.size()), status));
    EXPECT_EQ(status.cameraId, first);
    EXPECT_EQ(status.state, 1);
    EXPECT_EQ(status.qualityWord, SimServer::kClipKbps);
    EXPECT_EQ(status.quality1, 3);
    EXPECT_EQ(status.quality2, 25);

    const Message* device = peer.Ask(122, Word(1), 123);
    ASSERT_NE(device, nullptr);
    MSDeviceInfo info;
    ASSERT_TRUE(ReadMSDeviceInfo(device->body.data(), static_cast<int32_t>(device->body.size()), info));
    ASSERT_EQ(info.records.size(), 2u);
    EXPECT_EQ(info.records[0].second, 3u);

    const Message* unknown = peer.Ask(24, Word(12345), 25);
    ASSERT_NE(unknown, nullptr);
    EXPECT_NE(unknown->header.status, 0);
}

TEST_F(SimServerTest, LiveMediaOfTheFirstCameraHasVideoAndAudio) {
    const uint32_t camera = SimServer::CSimServer::CameraId(1);
    Peer media;
    ASSERT_TRUE(media.Connect(m_server->Port()));
    ASSERT_EQ(media.Login("admin", "Secret1", 2, camera), 0);
    std::vector<uint8_t> play(31, 0);
    const Message* started = media.Ask(50, play, 51);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->header.status, 0);

    // 30 frames at 25 per second: about 1.2 s.
    auto count = [&](uint8_t kind) {
        int n = 0;
        for (const auto& p : media.media) {
            n += p.size() > 20 && p[12] == kind ? 1 : 0;
        }
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return count(0x11) >= 30; }, 10000));
    EXPECT_GE(count(0x21), 20);
    int sized = 0;
    for (const auto& p : media.media) {
        ASSERT_GE(p.size(), 20u);
        const uint32_t id =
            (uint32_t(p[16]) << 24) | (uint32_t(p[17]) << 16) | (uint32_t(p[18]) << 8) | p[19];
        EXPECT_EQ(id, camera);
        int w = 0, h = 0;
        const bool key = p.size() > 24 && p[20] == 0 && p[21] == 0 && p[22] == 1 && p[23] == 0xB0;
        if (p[12] == 0x11 && key &&
            GetMpeg4FrameSize(p.data() + 20, static_cast<int>(p.size() - 20), w, h) == 1) {
            EXPECT_EQ(w, 352);
            EXPECT_EQ(h, 288);
            ++sized;
        }
    }
    EXPECT_GE(sized, 1);

    // Pictures are numbered within their groups, 0 for the key frame; sound is whole GSM frames.
    uint16_t group = 0;
    uint8_t index = 0;
    bool first = true;
    for (const auto& p : media.media) {
        const uint16_t word = uint16_t(p[14] << 8 | p[15]);
        if (p[12] == 0x21) {
            EXPECT_EQ((p.size() - 20) % SimServer::kGsmFrameBytes, 0u);
        } else if (first) {
            EXPECT_EQ(p[13], 0);
            first = false;
        } else if (p[13] == 0) {
            EXPECT_EQ(word, uint16_t(group + 1));
        } else {
            EXPECT_EQ(word, group);
            EXPECT_EQ(p[13], index + 1);
        }
        if (p[12] != 0x21) {
            group = word;
            index = p[13];
        }
    }

    const Message* stopped = media.Ask(52, {}, 53);
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->header.status, 0);
}

// The client resets its flow control just before request 69, and a reset sender waits for a key
// frame: the live picture goes on from one at once instead of a group later.
TEST_F(SimServerTest, RequestSixtyNineGoesOnFromAKeyFrame) {
    const uint32_t camera = SimServer::CSimServer::CameraId(2);
    Peer media;
    ASSERT_TRUE(media.Connect(m_server->Port()));
    ASSERT_EQ(media.Login("admin", "Secret1", 2, camera), 0);
    ASSERT_NE(media.Ask(50, std::vector<uint8_t>(31, 0), 51), nullptr);
    // Video pieces from `from` on, as the index within the group of each.
    auto indexes = [&](size_t from) {
        std::vector<int> seen;
        for (size_t i = from; i < media.media.size(); ++i) {
            if (media.media[i].size() > 20 && media.media[i][12] == SimServer::kKindMpeg4Header)
                seen.push_back(media.media[i][13]);
        }
        return seen;
    };
    // Well inside the first group of 25 pictures.
    ASSERT_TRUE(PumpUntil([&] { return indexes(0).size() >= 3; }));
    // Camera 2's MPEG-4 comes behind a media data header of 10 bytes; the first picture is a key
    // frame whose size shows behind it.
    const auto first = std::find_if(
        media.media.begin(), media.media.end(),
        [](const std::vector<uint8_t>& p) { return p.size() > 30 && p[12] == SimServer::kKindMpeg4Header; });
    ASSERT_NE(first, media.media.end());
    EXPECT_EQ((*first)[13], 0);
    EXPECT_EQ((*first)[20], 10);
    int w = 0, h = 0;
    EXPECT_EQ(GetMpeg4FrameSize(first->data() + 30, static_cast<int>(first->size() - 30), w, h), 1);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(h, 288);
    // Each header carries its picture's capture time, the packet's own.
    for (const std::vector<uint8_t>& p : media.media) {
        if (p.size() > 30 && p[12] == SimServer::kKindMpeg4Header) {
            EXPECT_EQ(zplat::LoadBE32(p.data() + 22), zplat::LoadBE32(p.data() + 4));
            EXPECT_EQ(zplat::LoadBE32(p.data() + 26), zplat::LoadBE32(p.data() + 8));
            EXPECT_NE(zplat::LoadBE32(p.data() + 22), 0u);
        }
    }
    const size_t sent = media.media.size();
    media.Send(69, {0});
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<int> seen = indexes(sent);
        return std::find(seen.begin(), seen.end(), 0) != seen.end();
    }));
    const std::vector<int> after = indexes(sent);
    // Only what was already on its way comes before the key frame.
    EXPECT_LE(std::find(after.begin(), after.end(), 0) - after.begin(), 2) << after.size();
}

// Every camera but the bare one sends its MPEG-4 behind a media data header; a recording plays at
// the speed code of its request: 4 four times as fast, 36 a quarter as fast.
TEST_F(SimServerTest, HeadersOnEveryCameraButTheBareOneAndPlaybackAtItsSpeed) {
    for (int n = 1; n <= 2; ++n) {
        Peer media;
        ASSERT_TRUE(media.Connect(m_server->Port()));
        ASSERT_EQ(media.Login("admin", "Secret1", 2, SimServer::CSimServer::CameraId(n)), 0);
        ASSERT_NE(media.Ask(50, std::vector<uint8_t>(31, 0), 51), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !media.media.empty(); }));
        EXPECT_EQ(media.media[0][12], n == 1 ? 0x11 : SimServer::kKindMpeg4Header) << n;
    }
    const struct {
        uint8_t code;
        int least, most;  // pictures in the first second
    } cases[] = {{1, 15, 40}, {4, 70, 130}, {36, 2, 12}};
    for (const auto& c : cases) {
        Peer media;
        ASSERT_TRUE(media.Connect(m_server->Port()));
        ASSERT_EQ(media.Login("admin", "Secret1", 2, SimServer::CSimServer::CameraId(2)), 0);
        // The recording from its beginning: a start time of 1 lies before it, no end reaches its end.
        std::vector<uint8_t> play(31, 0);
        play[3] = 1;
        play[5] = c.code;
        play[9] = 1;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_NE(media.Ask(50, play, 51), nullptr);
        PumpUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(1); }, 2000);
        int pictures = 0;
        for (const auto& p : media.media)
            pictures += p.size() > 20 && p[12] == SimServer::kKindMpeg4Header ? 1 : 0;
        EXPECT_GE(pictures, c.least) << int(c.code);
        EXPECT_LE(pictures, c.most) << int(c.code);
    }
}

// A span asked for holds its end second: from an hour into the recording up to the second after,
// every picture of both seconds comes, then the notice that playback finished; a span of one second
// plays that second.
TEST_F(SimServerTest, PlaybackSendsEverySecondOfTheSpanThenFinishes) {
    const uint32_t from = SimServer::MakeRecording(SimServer::LocalSeconds(time(nullptr))).begin + 3600;
    for (const uint32_t last : {from + 1, from}) {
        Peer media;
        ASSERT_TRUE(media.Connect(m_server->Port()));
        ASSERT_EQ(media.Login("admin", "Secret1", 2, SimServer::CSimServer::CameraId(2)), 0);
        std::vector<uint8_t> play(31, 0);
        play[3] = 1;
        play[5] = 16;  // sixteen times as fast
        zplat::StoreBE32(play.data() + 6, from);
        zplat::StoreBE32(play.data() + 14, last);
        const Message* started = media.Ask(50, play, 51);
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->header.status, 0);
        ASSERT_NE(media.WaitReply(64), nullptr);
        std::map<uint32_t, int> pictures;
        for (const auto& p : media.media) {
            if (p.size() > 20 && p[12] == SimServer::kKindMpeg4Header)
                ++pictures[zplat::LoadBE32(p.data() + 4)];
        }
        std::map<uint32_t, int> expected;
        for (uint32_t second = from; second <= last; ++second)
            expected[second] = 25;
        EXPECT_EQ(pictures, expected) << last - from;
    }
}

TEST(SimServerFaults, LatencyDelaysEveryReplyAndLossThinsTheVideo) {
    NetworkInit();
    SimServer::SimOptions options;
    options.latencyMs = 300;
    options.lossPercent = 50;
    options.bareCamera = 1;
    SimServer::CSimServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const uint32_t camera = SimServer::CSimServer::CameraId(1);
    {
        Peer media;
        ASSERT_TRUE(media.Connect(server.Port()));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(media.Login("admin", "admin", 2, camera), 0);
        // Two replies, each held back by the latency.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
        ASSERT_NE(media.Ask(50, std::vector<uint8_t>(31, 0), 51), nullptr);
        auto count = [&](bool keysOnly) {
            int n = 0;
            for (const auto& p : media.media) {
                n += p.size() > 20 && p[12] == 0x11 && (!keysOnly || p[13] == 0) ? 1 : 0;
            }
            return n;
        };
        // Three key frames span 51 frames of the stream; about half of the others are left out.
        ASSERT_TRUE(PumpUntil([&] { return count(true) >= 3; }, 10000));
        EXPECT_GT(count(false), 10);
        EXPECT_LT(count(false), 40);
    }
    server.Stop();
    NetworkFini();
}

TEST_F(SimServerTest, MediaOverTheCommandConnection) {
    const uint32_t camera = SimServer::CSimServer::CameraId(2);
    Peer peer;
    ASSERT_TRUE(peer.Connect(m_server->Port()));
    ASSERT_EQ(peer.Login("admin", "Secret1", 1, 0), 0);
    // Without a camera the play request is not for this connection: the next reply overtakes it.
    peer.Send(50, std::vector<uint8_t>(31, 0));
    ASSERT_NE(peer.Ask(112, {}, 113), nullptr);
    for (const Message& m : peer.replies) {
        EXPECT_NE(m.header.command, 51);
    }
    const Message* joined = peer.Ask(37, Word(camera), 38);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->header.status, 0);
    EXPECT_EQ(joined->body, Word(camera));
    const Message* started = peer.Ask(50, std::vector<uint8_t>(31, 0), 51);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->header.status, 0);
    ASSERT_TRUE(PumpUntil([&] { return peer.media.size() >= 5; }));
}

// Raw bytes of one message: the 16-byte header with its command, total and part, then the body.
std::vector<uint8_t> Raw(uint8_t command, std::vector<uint8_t> body, uint16_t total = 1, uint16_t part = 1) {
    body.insert(body.begin(), {0xB0, command, 0, static_cast<uint8_t>(total), 0, static_cast<uint8_t>(part),
                               0, 0, 0, 5, 0, 0, 0, 0, 0, 0});
    return body;
}

TEST_F(SimServerTest, MalformedMessagesLeaveTheServerAnswering) {
    Peer peer;
    ASSERT_TRUE(peer.Connect(m_server->Port()));
    ASSERT_EQ(peer.Login("admin", "Secret1", 1, 0), 0);
    const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<std::vector<uint8_t>> messages = {
        {0x01, 0x02, 0x03},                             // no header
        {'Z', 65, 0x01, 0x60, 0, 20, 0, 0},             // the other family, cut short
        Raw(1, {1, 2, 3, 4, 5}),                        // a login request cut short
        Raw(3, {}),                                     // a digest without its bytes
        Raw(18, huge),                                  // a camera count beyond the body
        Raw(104, huge),                                 // the same for extra information
        Raw(32, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xF0}),  // an online command longer than its body
        Raw(121, {0, 0, 0, 1, 0xFF, 0xFF}),             // a device command longer than its body
        Raw(121, {0, 0, 0, 1, 0, 3, 0x90, 0x19, 0}),    // a device command cut inside its header
        Raw(20, {0, 0, 0, 1}),                          // an hour search without its day
        Raw(16, {}, 2, 3),                              // a part beyond its total
        Raw(200, std::vector<uint8_t>(100, 0xAA)),      // a command nobody knows
    };
    for (const std::vector<uint8_t>& m : messages) {
        peer.SendBytes(m);
    }
    const Message* alive = peer.Ask(112, {}, 113);
    ASSERT_NE(alive, nullptr);
    EXPECT_EQ(alive->header.status, 0);

    // The same on a media connection.
    Peer media;
    ASSERT_TRUE(media.Connect(m_server->Port()));
    ASSERT_EQ(media.Login("admin", "Secret1", 2, SimServer::CSimServer::CameraId(1)), 0);
    for (const std::vector<uint8_t>& m :
         {Raw(50, {1, 2}), Raw(96, std::vector<uint8_t>(20, 0xFF)), Raw(48, {})}) {
        media.SendBytes(m);
    }
    const Message* stopped = media.Ask(52, {}, 53);
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->header.status, 0);
}

TEST_F(SimServerTest, MediaLoginForAnUnknownCameraFails) {
    Peer media;
    ASSERT_TRUE(media.Connect(m_server->Port()));
    EXPECT_EQ(media.Login("admin", "Secret1", 2, 4242), 4);
}

}  // namespace
