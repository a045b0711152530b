// Flow-controlled UDP media end to end on loopback: frames cut into pieces, lost pieces asked for
// and resent, audio beside video, through the media factories.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "network/ClientSocketUdp.h"
#include "network/NetworkInterface.h"
#include "network/tests/NetTestSinks.h"
#include "network/tests/NetTestUtil.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

using nettest::Bytes;
using nettest::ConSink;
using nettest::kLoopback;

namespace {

class NetUdpMediaTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NetworkInit(), 0); }
    void TearDown() override {
        SetUdpSendFilter(nullptr);
        NetworkFini();
        nettest::ExpectNothingLive();
    }
    bool Run(const std::function<bool()>& done, const std::function<void()>& eachMs = {}) {
        // One millisecond a round: the receiver reads one datagram a round, and a 300 kB frame must
        // not look late to it only because the test reads slowly.
        return nettest::PumpUntil(done, 10000, [this, eachMs] {
            clock.Advance(1);
            if (eachMs) {
                eachMs();
            }
        });
    }
    // A media connection of client to a UDP media acceptor whose connections serve server, connected.
    struct Link {
        INetAcceptor* acceptor = nullptr;
        INetConnection* con = nullptr;
    };
    Link Open() {
        Link link;
        link.acceptor = CreateUdpMediaAcceptor(&apt);
        const uint16_t port = nettest::FreePort();
        EXPECT_EQ(link.acceptor->Open(port, kLoopback), port);
        link.con = CreateUdpMediaCon(&client);
        EXPECT_EQ(link.con->Connect(kLoopback, port, 0, 0), 0);
        EXPECT_TRUE(Run([&] { return !client.connects.empty() && !apt.accepted.empty(); }));
        return link;
    }
    void Close(const Link& link) {
        NetworkDestroyConnection(link.con);
        for (INetConnection* c : apt.accepted) {
            NetworkDestroyConnection(c);
        }
        apt.accepted.clear();
        NetworkDestroyAcceptor(link.acceptor);
    }
    zplat::VirtualClock clock{5000};
    ConSink client, server;
    nettest::AptSink apt{server};
};

TEST_F(NetUdpMediaTest, BigFrameIsReassembledAfterLostPiecesAreAskedFor) {
    INetAcceptor* acceptor = CreateUdpMediaAcceptor(&apt);
    ASSERT_EQ(acceptor->GetType(), NET_APT_UDP_MEDIA);
    const uint16_t port = nettest::FreePort();
    ASSERT_EQ(acceptor->Open(port, kLoopback), port);
    INetAcceptor* tcpApt = CreateTcpMediaAcceptor(&apt);
    EXPECT_EQ(CreateUdpMediaCon(&client, tcpApt), nullptr);  // only a UDP media acceptor lends its socket
    NetworkDestroyAcceptor(tcpApt);

    INetConnection* con = CreateUdpMediaCon(&client);
    EXPECT_EQ(con->GetType(), NET_CON_UDP_MEDIA);
    ASSERT_EQ(con->Connect(kLoopback, port, 0, 0), 0);
    ASSERT_TRUE(Run([&] { return !client.connects.empty() && !apt.accepted.empty(); }));
    ASSERT_EQ(client.connects, std::vector<int>{0});

    // Pieces 5 and 100 of the frame are lost once; every NACK is recorded.
    std::set<int> lostOnce = {5, 100};
    std::vector<std::vector<uint16_t>> nacks;
    int pieceIndexSeen = 0;
    uint16_t firstSeq = 0;
    size_t largestDatagram = 0;
    SetUdpSendFilter([&](const uint8_t* d, int len) {
        if (len <= 11 || d[1] != 7 || d[10] != 1) {
            return UdpSendFate::Pass;
        }
        const uint8_t* m = d + 11;  // past the transport head and the message type
        if (m[0] == 3 || m[0] == 13) {
            largestDatagram = std::max(largestDatagram, size_t(len - 11));
            const int index = m[0] == 3 ? m[9] : zplat::LoadBE16(m + 10);
            if (zplat::LoadBE16(m + 2) == 0 && index == 0 && pieceIndexSeen == 0) {
                firstSeq = zplat::LoadBE16(m + 4);
            }
            ++pieceIndexSeen;
            if (zplat::LoadBE16(m + 2) == 0 && lostOnce.erase(index)) {
                return UdpSendFate::Drop;
            }
        } else if (m[0] == 4) {
            nacks.push_back({uint16_t(zplat::LoadBE16(m + 2) - firstSeq), zplat::LoadBE16(m + 4),
                             zplat::LoadBE16(m + 6)});
        }
        return UdpSendFate::Pass;
    });
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = char(i * 7 + i / 1000);
    }
    ASSERT_EQ(con->SendMediaData(Bytes("HEAD"), 4, Bytes(body), int(body.size()), 2, 0, 1), 0);
    ASSERT_EQ(con->SendMediaData(Bytes("a"), 1, Bytes("udio"), 4, 1, 0, 0), 0);
    // The receiver works as pieces arrive: a live stream keeps sending small frames.
    int ms = 0;
    int frameNo = 2;
    auto stream = [&] {
        if (++ms % 40 == 0) {
            con->SendMediaData(Bytes("s"), 1, Bytes("mall"), 4, 2, 0, frameNo++);
        }
    };
    auto has = [&](const std::string& what) {
        return std::find(server.data_.begin(), server.data_.end(), what) != server.data_.end();
    };
    ASSERT_TRUE(Run([&] { return has("HEAD" + body); }, stream));
    EXPECT_EQ(server.data_[0], "audio");        // audio travels as one plain datagram
    EXPECT_EQ(server.data_[1], "HEAD" + body);  // frames come up in order
    // One whole-piece request for each lost piece.
    std::vector<std::vector<uint16_t>> bigFrameNacks;
    for (const auto& n : nacks) {
        if (n[0] < 235) {
            bigFrameNacks.push_back(n);
        }
    }
    EXPECT_EQ(bigFrameNacks, (std::vector<std::vector<uint16_t>>{{5, 0, 1280}, {100, 0, 1280}}));
    EXPECT_LE(largestDatagram, size_t(16 + 1280));

    // A head beyond one piece is refused; a frame of 256 pieces or more uses the long piece head.
    const std::string bigHead(1281, 'h');
    EXPECT_EQ(con->SendMediaData(Bytes(bigHead), 1281, Bytes("b"), 1, 2, 0, 2), -1);
    const std::string tiny(10, 't');
    EXPECT_EQ(con->SendMediaData(Bytes("H"), 1, Bytes(tiny), int(tiny.size()), 2, 0, 2), 0);
    ASSERT_TRUE(Run([&] { return has("H" + tiny); }, stream));

    NetworkDestroyConnection(con);
    for (INetConnection* c : apt.accepted) {
        NetworkDestroyConnection(c);
    }
    NetworkDestroyAcceptor(acceptor);
}

// The stream is three frames of three pieces and a reliable message that ends it. The last piece
// of the last frame is lost once, and the frame comes before the message; or it is lost every time
// it is sent, and the message still comes, once the frame is given up, or at once when the
// receiver asks for no resends.
TEST_F(NetUdpMediaTest, APieceLostFromTheLastFrameOfAStreamIsRecoveredBeforeTheMessageThatEndsIt) {
    const struct {
        const char* name;
        bool always;
        bool resends;
    } cases[] = {{"lost once", false, true}, {"lost every time", true, true}, {"no resends", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client = ConSink();
        server = ConSink();
        const Link link = Open();
        ASSERT_FALSE(apt.accepted.empty());
        if (!c.resends) {
            int plain = 0;
            ASSERT_EQ(apt.accepted.front()->SetOption(NET_OPT_FC_PLAYMODE, &plain), 0);
        }
        int lost = 0;
        SetUdpSendFilter([&](const uint8_t* d, int len) {
            if (len <= 11 || d[1] != 7 || d[10] != 1) {
                return UdpSendFate::Pass;
            }
            const uint8_t* m = d + 11;
            const bool lastPiece =
                m[0] == 3 && zplat::LoadBE16(m + 2) == 0 && m[9] == 2 && zplat::LoadBE16(m + 10) == 3;
            if (lastPiece && (c.always || lost == 0)) {
                ++lost;
                return UdpSendFate::Drop;
            }
            return UdpSendFate::Pass;
        });
        std::vector<std::string> frames;
        for (int frameNo = 1; frameNo <= 3; ++frameNo) {
            frames.emplace_back(3000, char('a' + frameNo));
            ASSERT_EQ(link.con->SendMediaData(Bytes("H"), 1, Bytes(frames.back()), 3000, 2, 0, frameNo), 0);
        }
        ASSERT_EQ(link.con->SendReliable(Bytes("end"), 3), 0);
        const uint32_t sent = timeGetTime();
        size_t endsBeforeAFrame = 0;
        server.onReceive = [&](INetConnection*) { endsBeforeAFrame += server.reliable.size(); };
        ASSERT_TRUE(Run([&] { return server.reliable.size() == 1; }));
        EXPECT_EQ(endsBeforeAFrame, 0u);
        ASSERT_EQ(server.data_.size(), c.always ? 2u : 3u);
        EXPECT_EQ(lost > 1, c.always && c.resends);
        if (!c.resends) {
            EXPECT_LT(timeGetTime() - sent, 100u);  // the give-up time is 600 ms at least
        }
        for (size_t i = 0; i < server.data_.size(); ++i) {
            EXPECT_EQ(server.data_[i], "H" + frames[i]) << i;
        }
        SetUdpSendFilter(nullptr);
        Close(link);
    }
}

// A stream's end, sent as a reliable message while pacing still holds its last frame, must not
// arrive before that frame: its receiver would stop the stream and lose the frame.
TEST_F(NetUdpMediaTest, AReliableMessageArrivesAfterTheMediaQueuedBeforeIt) {
    const Link link = Open();
    ASSERT_FALSE(apt.accepted.empty());
    // The first frame spends the first turn's budget; the second waits for the next turns.
    const std::string first(10000, 'a');
    const std::string last(60000, 'z');
    ASSERT_EQ(link.con->SendMediaData(Bytes("H"), 1, Bytes(first), int(first.size()), 2, 0, 1), 0);
    ASSERT_EQ(link.con->SendMediaData(Bytes("H"), 1, Bytes(last), int(last.size()), 2, 0, 2), 0);
    ASSERT_EQ(link.con->SendReliable(Bytes("end"), 3), 0);
    ASSERT_EQ(link.con->SendReliable(Bytes("after"), 5), 0);
    size_t reliableBeforeTheLastFrame = 0;
    server.onReceive = [&](INetConnection*) { reliableBeforeTheLastFrame = server.reliable.size(); };
    ASSERT_TRUE(Run([&] { return server.reliable.size() == 2; }));
    ASSERT_EQ(server.data_.size(), 2u);
    EXPECT_EQ(server.data_[1], "H" + last);
    EXPECT_EQ(reliableBeforeTheLastFrame, 0u);
    EXPECT_EQ(server.reliable, (std::vector<std::string>{"end", "after"}));
    // With nothing queued a message goes at once.
    ASSERT_EQ(link.con->SendReliable(Bytes("now"), 3), 0);
    ASSERT_TRUE(Run([&] { return server.reliable.size() == 3; }));
    Close(link);
}

// A receiver reset after a stream was asked for but before any of it arrived must not cut that
// stream's start; once media has arrived, a reset makes the sender start again from a key frame.
TEST_F(NetUdpMediaTest, AResetReachesTheSenderOnlyWhenTheReceiverHadTakenMedia) {
    const Link link = Open();
    ASSERT_FALSE(apt.accepted.empty());
    INetConnection* receiver = apt.accepted.front();
    // Class 0 opens a frame, as a key frame does; class 1 follows from the frame before.
    auto send = [&](int frameNo, int frameClass) {
        const std::string body(2000, char('a' + frameNo));
        return link.con->SendMediaData(Bytes("H"), 1, Bytes(body), int(body.size()), 2, frameClass, frameNo);
    };
    ASSERT_EQ(send(1, 0), 0);
    ASSERT_EQ(receiver->SetOption(NET_OPT_FC_RESET, nullptr), 0);  // frame 1 is still on its way
    ASSERT_EQ(send(2, 1), 0);
    ASSERT_TRUE(Run([&] { return server.data_.size() == 2; }));
    ASSERT_EQ(send(3, 1), 0);
    ASSERT_TRUE(Run([&] { return server.data_.size() == 3; }));

    ASSERT_EQ(receiver->SetOption(NET_OPT_FC_RESET, nullptr), 0);
    // The sender hears of the reset once the datagrams have been read.
    for (int ms = 0; ms < 50; ++ms) {
        clock.Advance(1);
        nettest::Pump();
    }
    ASSERT_EQ(send(4, 1), 0);
    ASSERT_EQ(send(5, 0), 0);
    ASSERT_TRUE(Run([&] { return server.data_.size() == 4; }));
    std::string firsts;
    for (const std::string& d : server.data_) {
        firsts += d.at(1);
    }
    EXPECT_EQ(firsts, "bcdf");
    Close(link);
}

TEST_F(NetUdpMediaTest, AStreamOfferedFasterThanThePacingArrivesWholeDespiteLostPiecesAndResends) {
    const Link link = Open();
    ASSERT_FALSE(apt.accepted.empty());

    // Every hundredth piece datagram is lost, and so is the first resend.
    int pieces = 0;
    int lost = 0;
    bool resendLost = false;
    uint16_t newest = 0;
    SetUdpSendFilter([&](const uint8_t* d, int len) {
        if (len <= 11 || d[1] != 7 || d[10] != 1 || d[11] != 3) {
            return UdpSendFate::Pass;
        }
        const uint16_t seq = zplat::LoadBE16(d + 11 + 4);
        const bool resend = pieces > 0 && int16_t(uint16_t(seq - newest)) < 0;
        if (!resend) {
            newest = seq;
        }
        if ((resend && !resendLost) || (!resend && ++pieces % 100 == 0)) {
            resendLost = resendLost || resend;
            ++lost;
            return UdpSendFate::Drop;
        }
        return UdpSendFate::Pass;
    });
    // Each millisecond frames are offered until one is refused.
    constexpr int kFrames = 150;
    std::vector<std::string> frames;
    for (int i = 0; i < kFrames; ++i) {
        frames.push_back(std::string(20000, char('a' + i % 26)) + std::to_string(i));
    }
    size_t accepted = 0;
    auto offer = [&] {
        while (accepted < frames.size() &&
               link.con->SendMediaData(Bytes("HEAD"), 4, Bytes(frames[accepted]),
                                       int(frames[accepted].size()), 2, 0, int(accepted + 1)) == 0) {
            ++accepted;
        }
    };
    // A virtual millisecond a round; the receiver reads one datagram per dispatch, so each round
    // dispatches often enough for it to keep up with the pacing.
    for (int ms = 0; ms < 5000 && server.data_.size() < frames.size(); ++ms) {
        clock.Advance(1);
        offer();
        for (int i = 0; i < 32; ++i) {
            nettest::Pump();
        }
    }
    EXPECT_EQ(server.data_.size(), frames.size());
    EXPECT_TRUE(resendLost);
    EXPECT_GE(lost, 25);
    for (size_t i = 0; i < std::min(frames.size(), server.data_.size()); ++i) {
        if (server.data_[i] != "HEAD" + frames[i]) {
            ADD_FAILURE() << "frame " << i << " differs";
            break;
        }
    }
    Close(link);
}

}  // namespace
