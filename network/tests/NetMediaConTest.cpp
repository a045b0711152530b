// The jitter buffer's pacing rules over a scripted inner connection, and the TCP media connection and
// acceptor end to end on loopback under the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "network/NetMediaCon.h"
#include "network/NetworkInterface.h"
#include "network/NetworkRegistry.h"
#include "network/Reactor.h"
#include "network/TimerQueue.h"
#include "network/tests/NetTestSinks.h"
#include "network/tests/NetTestUtil.h"
#include "platform/clock.h"

using nettest::Bytes;
using nettest::ConSink;
using nettest::kLoopback;

namespace {

// Stands in for the connection below the jitter buffer: records what goes down, answers the delay
// query as told.
struct ScriptedCon : INetConnectionBase {
    int Connect(uint32_t, uint16_t, int, intptr_t) override { return 0; }
    void Disconnect(int) override { ++disconnects; }
    void SetSink(INetConnectionSink*) override {}
    int SendData(const uint8_t* d, int n) override {
        sent.emplace_back(reinterpret_cast<const char*>(d), size_t(n));
        return 0;
    }
    int SendMediaData(const uint8_t* h, int hl, const uint8_t* b, int bl, int, int, int) override {
        sent.push_back(std::string(reinterpret_cast<const char*>(h), size_t(hl)) +
                       std::string(reinterpret_cast<const char*>(b), size_t(bl)));
        return 0;
    }
    int SendTo(const uint8_t*, int, uint32_t, uint16_t) override { return -1; }
    int SetOption(int, void*) override { return 0; }
    int GetOption(int code, void* value) override {
        if (code == NET_OPT_FC_DELAY) {
            *static_cast<int*>(value) = 0;
            return delayAnswer;
        }
        return -1;
    }
    int GetType() override { return NET_CON_UDP_MEDIA; }
    void ResetSink() override {}
    std::vector<std::string> sent;
    int delayAnswer = -1;
    int disconnects = 0;
};

// A media message as the sender's jitter buffer writes it: kind, stamp, payload.
std::string Media(int kind, uint32_t stampMs, const std::string& payload) {
    const uint32_t sec = stampMs / 1000;
    const uint16_t ms = uint16_t(stampMs % 1000);
    std::string m;
    m += char(kind);
    m += char(sec >> 24);
    m += char(sec >> 16);
    m += char(sec >> 8);
    m += char(sec);
    m += char(ms >> 8);
    m += char(ms);
    return m + payload;
}

class NetMediaConTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(NetworkInit(), 0);
        inner = new ScriptedCon;
        jitter = new CNetJitterBufferCon(&sink, inner);
    }
    void TearDown() override {
        delete jitter;
        NetworkFini();
    }
    void Step(uint32_t ms) {
        clock.Advance(ms);
        nettest::Pump();
    }
    void Feed(const std::string& m) { jitter->OnReceive(Bytes(m), int(m.size()), inner); }
    // Lets the first tick answer the delay query so that media is queued from now on.
    void StartPacing() { Step(CNetJitterBufferCon::kTickMs); }

    zplat::VirtualClock clock{100000};
    ConSink sink;
    ScriptedCon* inner = nullptr;
    CNetJitterBufferCon* jitter = nullptr;
};

TEST_F(NetMediaConTest, MediaPassesUnpacedUntilTheDelayIsKnown) {
    inner->delayAnswer = 1;  // not known yet
    Step(100);
    Feed(Media(2, 5000, "v1"));
    Feed(std::string("\xF1\x00\x07\x00", 4) + std::string("\x00plain", 6));
    Feed(std::string("\xF1\x00\x07", 3));  // prefix cut short: dropped
    Feed(Media(1, 5000, ""));              // stamp without payload still counts
    Feed(std::string("\x02\x00\x00", 3));  // too short for a stamp
    EXPECT_EQ(sink.data_, (std::vector<std::string>{"v1", "plain", ""}));
}

TEST_F(NetMediaConTest, BunchedVideoComesOutPacedByItsStamps) {
    StartPacing();
    for (int i = 0; i < 20; ++i) {
        Feed(Media(2, 50000 + uint32_t(i) * 40, 'v' + std::to_string(i)));
    }
    ASSERT_EQ(sink.data_.size(), 1u);  // the first goes at once
    std::vector<uint32_t> at;
    const uint32_t start = timeGetTime();
    for (int i = 0; i < 200 && sink.data_.size() < 20; ++i) {
        const size_t before = sink.data_.size();
        Step(10);
        if (sink.data_.size() != before) {
            at.push_back(timeGetTime() - start);
        }
    }
    ASSERT_EQ(sink.data_.size(), 20u);
    EXPECT_EQ(sink.data_.back(), "v19");
    for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_EQ(at[i] - at[i - 1], 40u) << i;
    }
}

TEST_F(NetMediaConTest, ImmediateReleaseAndAudioRules) {
    struct Case {
        int kind;
        int count;
        size_t releasedAtOnce;
        size_t size = 1;
    } cases[] = {
        {1, 99, 0},   // audio alone, following video: all held
        {1, 100, 1},  // the hundredth lets one out
        {2, 301, 2},  // first video at once, then the 300th item overflows the queue
        {2, 1, 1},
        // Items of a megabyte: a queue holds 16 MiB at most.
        {2, 20, 5, 1u << 20},
        {1, 20, 5, 1u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TearDown();
        SetUp();
        sink = ConSink();
        StartPacing();
        const std::string payload(c.size, 'x');
        for (int i = 0; i < c.count; ++i) {
            Feed(Media(c.kind, 70000 + uint32_t(i) * 10, payload));
        }
        EXPECT_EQ(sink.data_.size(), c.releasedAtOnce);
    }
}

// The caller reads every message into the same buffer: media handed on at once and media held
// for later both come out as they were sent, whatever the buffer holds by then.
TEST_F(NetMediaConTest, MediaFromAReusedBufferComesOutIntact) {
    StartPacing();
    std::vector<uint8_t> buffer;
    std::vector<std::string> sent;
    for (int i = 0; i < 12; ++i) {
        // Audio and video interleaved; the video bunched so that most of it is held.
        const int kind = i % 3 == 2 ? 1 : 2;
        // Long and short in turn, so that a held copy also lands in storage a longer one left.
        sent.push_back(std::string(size_t(100 + (i % 2) * 60 + i), char('a' + i)));
        const std::string m = Media(kind, 90000 + uint32_t(i) * 40, sent.back());
        buffer.assign(m.begin(), m.end());
        jitter->OnReceive(buffer.data(), int(buffer.size()), inner);
        std::fill(buffer.begin(), buffer.end(), uint8_t(0xEE));
    }
    ASSERT_GE(sink.data_.size(), 1u);
    ASSERT_LT(sink.data_.size(), sent.size()) << "nothing was held";
    for (int i = 0; i < 300 && sink.data_.size() < sent.size(); ++i) {
        Step(10);
    }
    std::vector<std::string> got = sink.data_;
    std::sort(got.begin(), got.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(got, sent);
}

// Video held about twenty deep and released one for one as more comes, with a large key frame
// every fifth: the copies held keep about what they hold, not the key frame's storage each.
TEST_F(NetMediaConTest, HeldCopiesKeepAboutTheStorageTheyNeed) {
    StartPacing();
    const std::string key(64u << 10, 'k'), delta(1u << 10, 'd');
    std::vector<size_t> fed;
    const auto next = [&] {
        const std::string& payload = fed.size() % 5 == 0 ? key : delta;
        fed.push_back(payload.size());
        Feed(Media(2, 60000 + uint32_t(fed.size()) * 40, payload));
    };
    while (fed.size() < 20) {
        next();
    }
    size_t most = 0;
    while (fed.size() < 300) {
        Step(40);
        next();
        ASSERT_GT(sink.data_.size() + 30, fed.size()) << "the queue is not being released";
        size_t held = 0;
        for (size_t i = sink.data_.size(); i < fed.size(); ++i) {
            held += fed[i];
        }
        most = std::max(most, jitter->GetHeldStorage());
        EXPECT_LE(jitter->GetHeldStorage(), 2 * held + key.size()) << fed.size();
    }
    EXPECT_GT(most, 0u) << "nothing was held";
}

// Live video whose frames arrive a few at a time, at frame rates below the ticks' and above: what
// is held stays within about a burst, instead of growing by a frame every few bursts up to the
// queue's bound (ten seconds behind at 30 frames a second).
TEST_F(NetMediaConTest, LiveVideoArrivingInBurstsDoesNotFallBehind) {
    struct Case {
        int fps;
        int burst;
    } cases[] = {{25, 3}, {30, 3}, {30, 6}, {60, 2}, {60, 4}, {100, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps in bursts of " << c.burst);
        TearDown();
        SetUp();
        sink = ConSink();
        StartPacing();
        int fed = 0;
        size_t most = 0;
        for (uint32_t ms = 0; fed < c.fps * 20; ++ms) {
            // A burst comes once all its frames are due.
            if (int(uint64_t(ms) * uint64_t(c.fps) / 1000) - fed >= c.burst) {
                for (int k = 0; k < c.burst; ++k, ++fed) {
                    Feed(Media(2, 60000 + uint32_t(uint64_t(fed) * 1000 / uint64_t(c.fps)), "v"));
                }
            }
            Step(1);
            most = std::max(most, size_t(fed) - sink.data_.size());
        }
        EXPECT_LE(most, size_t(c.burst) + 1);
    }
}

TEST_F(NetMediaConTest, PlayModeOptionEmptiesQueuesOnlyWhenItChanges) {
    StartPacing();
    Feed(Media(2, 1000, "first"));
    Feed(Media(2, 5000, "held"));  // four seconds later by its stamp
    ASSERT_EQ(sink.data_.size(), 1u);
    int v = 0x0102;
    EXPECT_EQ(jitter->SetOption(NET_OPT_FC_PLAYMODE, &v), 0);  // own clock on: queues emptied
    jitter->SetOption(NET_OPT_FC_PLAYMODE, &v);
    StartPacing();
    Feed(Media(2, 9000, "a"));
    Feed(Media(2, 9500, "b"));
    ASSERT_EQ(sink.data_.size(), 2u);
    jitter->SetOption(NET_OPT_FC_PLAYMODE, &v);  // no change: "b" stays queued
    for (int i = 0; i < 120; ++i) {
        Step(10);
    }
    EXPECT_EQ(sink.data_.back(), "b");
    Feed(Media(2, 12000, "c"));
    v = 0x0002;  // the own-clock flag drops: queues emptied again
    jitter->SetOption(NET_OPT_FC_PLAYMODE, &v);
    for (int i = 0; i < 400; ++i) {
        Step(10);
    }
    EXPECT_EQ(sink.data_.back(), "b");
}

// A live stream arriving as it is stamped, a video and an audio item every 40 ms: play mode 1
// paces it without a stall; play mode 2 (the buffered live view that the server tree asks for
// without the real-time option) lets the first video out, then gathers about a second of video
// before playing on, while audio keeps following the video's clock.
TEST_F(NetMediaConTest, LiveStreamStallsOnlyWhileTheBufferedModeGathersItsSecond) {
    struct Case {
        int playMode;
        uint32_t minGap;  // longest pause between two video releases
        uint32_t maxGap;
    } cases[] = {
        {0, 40, 40},
        {1, 40, 40},
        {2, 900, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playMode);
        TearDown();
        SetUp();
        sink = ConSink();
        int v = c.playMode;
        jitter->SetOption(NET_OPT_FC_PLAYMODE, &v);
        StartPacing();
        std::vector<uint32_t> videoAt;
        size_t audioBeforeVideoResumed = 0;
        size_t seen = 0;
        const uint32_t start = timeGetTime();
        auto collect = [&] {
            for (; seen < sink.data_.size(); ++seen) {
                if (sink.data_[seen][0] == 'v') {
                    videoAt.push_back(timeGetTime() - start);
                } else if (videoAt.size() < 3) {
                    ++audioBeforeVideoResumed;
                }
            }
        };
        for (int frame = 0; frame < 75; ++frame) {
            const uint32_t stamp = timeGetTime();
            Feed(Media(2, stamp, 'v' + std::to_string(frame)));
            Feed(Media(1, stamp, "a"));
            collect();
            for (int i = 0; i < 4; ++i) {
                Step(10);
                collect();
            }
        }
        ASSERT_GE(videoAt.size(), 30u);
        uint32_t gap = 0;
        for (size_t i = 1; i < videoAt.size(); ++i) {
            gap = std::max(gap, videoAt[i] - videoAt[i - 1]);
        }
        EXPECT_GE(gap, c.minGap);
        EXPECT_LE(gap, c.maxGap);
        if (c.playMode == 2) {
            EXPECT_GE(audioBeforeVideoResumed, 20u);  // the stall is video only
        }
    }
}

// An idle connection leaves its thread asleep: the tick runs while the delay is asked and while
// media waits in a queue, and stops once both are done.
TEST_F(NetMediaConTest, TicksOnlyWhileTheDelayIsAskedOrMediaWaits) {
    const auto ticking = [] {
        return CReactor::GetInstance()->GetTimerQueue()->GetNearestTime() < CTimeValue::s_tvMax;
    };
    EXPECT_TRUE(ticking());
    StartPacing();
    EXPECT_FALSE(ticking());
    Feed(Media(2, 1000, "first"));  // the first goes at once
    EXPECT_FALSE(ticking());
    Feed(Media(2, 1400, "held"));
    EXPECT_TRUE(ticking());
    for (int i = 0; i < 100 && sink.data_.size() < 2; ++i) {
        Step(10);
    }
    ASSERT_EQ(sink.data_.size(), 2u);
    EXPECT_FALSE(ticking());
    int v = 0x0102;  // a new play mode empties the queues and asks the delay again
    jitter->SetOption(NET_OPT_FC_PLAYMODE, &v);
    EXPECT_TRUE(ticking());
}

// A message sent after media comes after it: the media still held (here the buffered mode's
// gathered second) goes out first, oldest stamp first, then the message.
TEST_F(NetMediaConTest, MessagesNeverOvertakeHeldMedia) {
    for (const bool reliable : {true, false}) {
        SCOPED_TRACE(reliable);
        TearDown();
        SetUp();
        sink = ConSink();
        int v = 2;
        jitter->SetOption(NET_OPT_FC_PLAYMODE, &v);
        StartPacing();
        std::vector<std::string> expected;
        for (int i = 0; i < 10; ++i) {
            Feed(Media(2, 3000 + uint32_t(i) * 40, 'v' + std::to_string(i)));
            Feed(Media(1, 3010 + uint32_t(i) * 40, 'a' + std::to_string(i)));
            expected.push_back('v' + std::to_string(i));
            expected.push_back('a' + std::to_string(i));
        }
        ASSERT_LT(sink.data_.size(), expected.size());
        if (reliable) {
            jitter->OnReceiveReliable(Bytes("end"), 3, inner);
            EXPECT_EQ(sink.reliable, std::vector<std::string>{"end"});
        } else {
            Feed(std::string("\0end", 4));
            expected.push_back("end");
        }
        EXPECT_EQ(sink.data_, expected);
    }
}

TEST_F(NetMediaConTest, SendsStampAndKindInFrontOfTheHead) {
    EXPECT_EQ(jitter->SendMediaData(Bytes("hd"), 2, Bytes("body"), 4, 3, 0, 1), -1);
    ASSERT_EQ(jitter->SendMediaData(Bytes("hd"), 2, Bytes("body"), 4, 2, 0, 1), 0);
    ASSERT_EQ(jitter->SendData(Bytes("cmd"), 3), 0);
    const uint32_t now = timeGetTime();
    EXPECT_EQ(inner->sent[0], Media(2, now, "hdbody"));
    EXPECT_EQ(inner->sent[1], std::string("\0cmd", 4));
}

TEST(NetTcpMediaTest, FactoriesCarryAudioAndVideoEndToEnd) {
    zplat::VirtualClock clock{5000};
    ASSERT_EQ(NetworkInit(), 0);
    ConSink client, server;
    nettest::AptSink apt(server);
    EXPECT_EQ(CreateTcpMediaCon(nullptr), nullptr);
    INetAcceptor* acceptor = CreateTcpMediaAcceptor(&apt);
    ASSERT_NE(acceptor, nullptr);
    EXPECT_EQ(acceptor->GetType(), NET_APT_TCP_MEDIA);
    const uint16_t port = nettest::FreePort();
    ASSERT_EQ(acceptor->Open(port, kLoopback), port);
    INetConnection* con = CreateTcpMediaCon(&client);
    EXPECT_EQ(con->GetType(), NET_CON_TCP_MEDIA);
    ASSERT_EQ(con->Connect(kLoopback, port, 2, 0), 0);
    auto run = [&](const std::function<bool()>& done) {
        return nettest::PumpUntil(done, 5000, [&] { clock.Advance(12); });
    };
    ASSERT_TRUE(run([&] { return !client.connects.empty() && !apt.accepted.empty(); }));
    EXPECT_EQ(apt.accepted[0]->GetType(), NET_CON_TCP_MEDIA);
    EXPECT_EQ(NetworkRegistry::GetCount(kCounterTcpMediaCon), 2);
    int rounds = 0;
    run([&] { return ++rounds > 4; });  // the delay query is refused at the first tick: pacing on
    for (int i = 0; i < 5; ++i) {
        ASSERT_GT(con->SendMediaData(Bytes("V"), 1, Bytes(std::to_string(i)), 1, 2, 0, i), 0);
        ASSERT_GT(con->SendMediaData(Bytes("A"), 1, Bytes(std::to_string(i)), 1, 1, 0, i), 0);
        clock.Advance(40);
    }
    ASSERT_GT(apt.accepted[0]->SendData(Bytes("reply"), 5), 0);
    ASSERT_TRUE(run([&] { return server.data_.size() == 10 && client.data_.size() == 1; }));
    std::vector<std::string> video, audio;
    for (const std::string& d : server.data_) {
        (d[0] == 'V' ? video : audio).push_back(d);
    }
    EXPECT_EQ(video, (std::vector<std::string>{"V0", "V1", "V2", "V3", "V4"}));
    EXPECT_EQ(audio, (std::vector<std::string>{"A0", "A1", "A2", "A3", "A4"}));
    EXPECT_EQ(client.data_[0], "reply");
    NetworkDestroyConnection(con);
    NetworkDestroyConnection(apt.accepted[0]);
    NetworkDestroyAcceptor(acceptor);
    NetworkFini();
    nettest::ExpectNothingLive();
}

}  // namespace
