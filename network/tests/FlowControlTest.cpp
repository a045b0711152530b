// The flow-controlled media sender and receiver on their own, over a connection that records what
// they send: piece heads, pacing by the measured rates, and the NACKs the receiver sends datagram
// by datagram.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>

#include "network/FlowControl.h"
#include "network/NetworkInterface.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

// Present under the address sanitizer, whose allocator malloc's statistics do not see.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// The bytes the process's heap hands out now.
size_t HeapInUse() {
    if (__sanitizer_get_current_allocated_bytes) {
        return __sanitizer_get_current_allocated_bytes();
    }
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct RecordingCon : INetConnection {
    int Connect(uint32_t, uint16_t, int, intptr_t) override { return -1; }
    void Disconnect(int) override {}
    void SetSink(INetConnectionSink*) override {}
    int SendData(const uint8_t* data, int len) override {
        sent.emplace_back(data, data + len);
        return len;
    }
    int SendTo(const uint8_t*, int, uint32_t, uint16_t) override { return -1; }
    int SetOption(int, void*) override { return -1; }
    int GetOption(int, void*) override { return -1; }
    int GetType() override { return 0; }

    // The NACKs sent since the last call, as sequence number, start and length.
    std::vector<std::array<int, 3>> TakeNacks() {
        std::vector<std::array<int, 3>> nacks;
        for (const auto& d : sent) {
            if (d.size() == 8 && d[0] == fc::kNack) {
                nacks.push_back({d[2] << 8 | d[3], d[4] << 8 | d[5], d[6] << 8 | d[7]});
            }
        }
        sent.clear();
        return nacks;
    }

    std::vector<std::vector<uint8_t>> sent;
};

// A piece datagram with the short head; its payload covers [offset, offset + n) of the piece.
std::vector<uint8_t> Piece(int cls, uint16_t seq, int count, int index, uint16_t frameNo, int total = 1280,
                           int offset = 0, int n = -1) {
    if (n < 0) {
        n = total - offset;
    }
    std::vector<uint8_t> d = {fc::kPiece,        uint8_t(cls),   uint8_t(offset >> 8),  uint8_t(offset),
                              uint8_t(seq >> 8), uint8_t(seq),   uint8_t(total >> 8),   uint8_t(total),
                              uint8_t(count),    uint8_t(index), uint8_t(frameNo >> 8), uint8_t(frameNo)};
    for (int i = 0; i < n; ++i) {
        d.push_back(uint8_t(seq + offset + i));
    }
    return d;
}

using Nacks = std::vector<std::array<int, 3>>;

class FlowControlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NetworkInit(), 0); }
    void TearDown() override { NetworkFini(); }

    zplat::VirtualClock clock{5000};
    RecordingCon con;
};

TEST_F(FlowControlTest, ReceiverAsksForOnePiecePerDatagramInSpacedRounds) {
    struct Step {
        std::vector<uint8_t> datagram;
        uint32_t advanceMs;  // before the datagram arrives
        Nacks nacks;         // sent in answer to it
    };
    struct Script {
        const char* name;
        std::vector<Step> steps;
    };
    const Script scripts[] = {
        {"the lost middle piece of three",
         {{Piece(0, 10, 3, 0, 1), 0, {}}, {Piece(0, 12, 3, 2, 1), 0, {{11, 0, 1280}}}}},
        {"one piece covering 200 to 699",
         {{Piece(0, 20, 2, 0, 1, 1280, 200, 500), 0, {}},
          {Piece(0, 21, 2, 1, 1), 0, {{20, 0, 200}, {20, 700, 580}}}}},
        {"two lost pieces, one a datagram, then the next round",
         {{Piece(0, 30, 5, 0, 1), 0, {}},
          {Piece(0, 33, 5, 3, 1), 0, {{31, 0, 1280}}},
          {Piece(0, 34, 5, 4, 1), 0, {{32, 0, 1280}}},
          {Piece(0, 34, 5, 4, 1), 0, {}},  // round over
          {Piece(0, 34, 5, 4, 1), 100, {}},
          {Piece(0, 34, 5, 4, 1), 200, {{31, 0, 1280}}}}},
        {"classes 1 and 2 never arrive",
         {{Piece(0, 40, 2, 0, 1), 0, {}},
          {Piece(0, 41, 2, 1, 1), 0, {}},
          {Piece(3, 45, 1, 0, 1), 0, {{42, 0, 1280}}},
          {Piece(3, 45, 1, 0, 1), 0, {{43, 0, 1280}}},
          {Piece(3, 45, 1, 0, 1), 0, {{44, 0, 1280}}},
          {Piece(3, 45, 1, 0, 1), 0, {}},
          {Piece(3, 45, 1, 0, 1), 300, {{42, 0, 1280}}},
          // Class 1 turns up with 42: its block asks for 43 itself, and only 44 stays lost.
          {Piece(1, 42, 2, 0, 1), 0, {{43, 0, 1280}}},
          // 6,400 bytes asked for against 5,120 received: over the budget, nothing more.
          {Piece(3, 45, 1, 0, 1), 300, {}}}},
        {"a resend overtakes an earlier one: the earlier is asked for again at once",
         {{Piece(0, 10, 3, 0, 1), 0, {}},
          {Piece(0, 12, 3, 2, 1), 0, {{11, 0, 1280}}},
          {Piece(0, 13, 3, 0, 2), 5, {}},
          {Piece(0, 15, 3, 2, 2), 0, {{14, 0, 1280}}},
          {Piece(0, 14, 3, 1, 2), 0, {{11, 0, 1280}}}}},
        {"resends of one round prove nothing about each other",
         {{Piece(0, 30, 5, 0, 1), 0, {}},
          {Piece(0, 33, 5, 3, 1), 0, {{31, 0, 1280}}},
          {Piece(0, 34, 5, 4, 1), 0, {{32, 0, 1280}}},
          {Piece(0, 32, 5, 2, 1), 5, {}},
          {Piece(0, 34, 5, 4, 1), 100, {}},
          {Piece(0, 34, 5, 4, 1), 200, {{31, 0, 1280}}}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        FCReceiver receiver;
        for (size_t i = 0; i < script.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = script.steps[i];
            clock.Advance(step.advanceMs);
            receiver.ReceivePiece(step.datagram.data(), int(step.datagram.size()), &con);
            EXPECT_EQ(con.TakeNacks(), step.nacks);
        }
    }
}

TEST_F(FlowControlTest, ReceiverHandsUpTheBlockOnceTheAskedPieceArrives) {
    FCReceiver receiver;
    const auto first = Piece(0, 10, 3, 0, 0x1234, 1280);
    const auto last = Piece(0, 12, 3, 2, 0x1234, 300);
    const auto middle = Piece(0, 11, 3, 1, 0x1234, 1280);
    EXPECT_EQ(receiver.ReceivePiece(first.data(), int(first.size()), &con), 0);
    EXPECT_EQ(receiver.ReceivePiece(last.data(), int(last.size()), &con), 0);
    EXPECT_EQ(con.TakeNacks(), (Nacks{{11, 0, 1280}}));
    const int len = receiver.ReceivePiece(middle.data(), int(middle.size()), &con);
    ASSERT_EQ(len, 4 + 1280 + 1280 + 300);
    const uint8_t* out = FCReceiver::ReassemblyBuffer();
    const uint16_t frameNo = 0x1234;
    EXPECT_EQ(out[0], 0xF1);
    EXPECT_EQ(std::memcmp(out + 1, &frameNo, 2), 0);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(std::memcmp(out + 4, first.data() + 12, 1280), 0);
    EXPECT_EQ(std::memcmp(out + 4 + 1280, middle.data() + 12, 1280), 0);
    EXPECT_EQ(std::memcmp(out + 4 + 2560, last.data() + 12, 300), 0);
}

TEST_F(FlowControlTest, TheEndOfAStreamIsRecoveredByTheTimerTurn) {
    // Frame 1 is whole; frame 2 misses its middle piece and frame 3, the last, its last piece, and
    // nothing arrives after them.
    FCReceiver receiver;
    const std::vector<uint8_t> arrived[] = {Piece(0, 10, 1, 0, 1), Piece(0, 11, 3, 0, 2),
                                            Piece(0, 13, 3, 2, 2), Piece(0, 14, 2, 0, 3)};
    std::vector<int> handedUp;
    for (const auto& d : arrived) {
        handedUp.push_back(receiver.ReceivePiece(d.data(), int(d.size()), &con));
    }
    EXPECT_EQ(handedUp, (std::vector<int>{4 + 1280, 0, 0, 0}));
    EXPECT_EQ(con.TakeNacks(), (Nacks{{12, 0, 1280}}));
    // Before a NACK spacing has passed the turns ask for nothing; then the lost middle piece is
    // asked for again, and the last piece of the stream, which no later piece announced.
    Nacks asked;
    for (int ms = 0; ms <= 300; ms += 100) {
        EXPECT_EQ(receiver.Turn(&con), 0);
        Nacks nacks = con.TakeNacks();
        EXPECT_TRUE(ms == 300 || nacks.empty()) << ms;
        asked.insert(asked.end(), nacks.begin(), nacks.end());
        clock.Advance(100);
    }
    for (int turn = 0; turn < 3; ++turn) {
        EXPECT_EQ(receiver.Turn(&con), 0);
        Nacks nacks = con.TakeNacks();
        asked.insert(asked.end(), nacks.begin(), nacks.end());
    }
    EXPECT_EQ(asked, (Nacks{{12, 0, 1280}, {15, 0, 1280}}));
    const auto middle = Piece(0, 12, 3, 1, 2);
    const auto last = Piece(0, 15, 2, 1, 3);
    EXPECT_EQ(receiver.ReceivePiece(middle.data(), int(middle.size()), &con), 4 + 3 * 1280);
    EXPECT_EQ(receiver.ReceivePiece(last.data(), int(last.size()), &con), 0);
    // Frame 2 is passed once a NACK spacing went by without asking: then frame 3 comes up.
    clock.Advance(300);
    EXPECT_EQ(receiver.Turn(&con), 4 + 2 * 1280);
}

TEST_F(FlowControlTest, AFrameWaitingForAResendStaysInTheWindowWithinItsGiveUpTime) {
    // Frame 1 misses its middle piece; one-piece frames follow, then the resend arrives.
    struct Case {
        const char* name;
        int newer;     // frames after frame 1
        uint32_t gap;  // ms between them
        bool handedUp;
    };
    const Case cases[] = {
        {"40 frames in 40 ms", 40, 1, true},
        {"40 frames in 800 ms: the give-up time passed", 40, 20, false},
        {"more frames than the window may ever hold", FCReceiver::kMaxGroups + 10, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        con.sent.clear();
        FCReceiver receiver;
        for (const auto& d : {Piece(0, 10, 3, 0, 1), Piece(0, 12, 3, 2, 1)}) {
            receiver.ReceivePiece(d.data(), int(d.size()), &con);
        }
        ASSERT_EQ(con.TakeNacks(), (Nacks{{11, 0, 1280}}));
        for (int i = 0; i < c.newer; ++i) {
            clock.Advance(c.gap);
            const auto d = Piece(0, uint16_t(13 + i), 1, 0, uint16_t(2 + i), 100);
            receiver.ReceivePiece(d.data(), int(d.size()), &con);
        }
        const auto resend = Piece(0, 11, 3, 1, 1);
        const int len = receiver.ReceivePiece(resend.data(), int(resend.size()), &con);
        EXPECT_EQ(len == 4 + 3 * 1280, c.handedUp) << len;
    }
}

TEST_F(FlowControlTest, WhatAPeerSendsNeverMakesTheReceiverHoldMoreThanItsCap) {
    // Pieces of 1,024-piece blocks for every class of ever newer frames, all within the give-up
    // time, so that nothing is passed over.
    struct Case {
        const char* name;
        int bytes;   // of each piece
        int pieces;  // sent of each block
    };
    const Case cases[] = {
        {"one byte of each block: tiny datagrams that each start a block", 1, 1},
        {"whole pieces, more than the cap in all", 1280, 4},
    };
    constexpr size_t kSlack = 1u << 20;  // the window's own bookkeeping and what the test records
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCReceiver receiver;
        const size_t before = HeapInUse();
        size_t most = 0;
        uint16_t seq = 0;
        std::vector<uint8_t> d(size_t(fc::kLongHead + c.bytes));
        d[0] = fc::kLongPiece;
        zplat::StoreBE16(&d[6], uint16_t(c.bytes));  // piece length
        zplat::StoreBE16(&d[8], 1024);               // piece count
        for (int frameNo = 0;
             frameNo < FCReceiver::kMaxGroups + 10 && most <= FCReceiver::kMaxStoredBytes + kSlack;
             ++frameNo) {
            for (int cls = 0; cls < fc::kClasses; ++cls) {
                for (int index = 0; index < c.pieces; ++index, ++seq) {
                    d[1] = uint8_t(cls);
                    zplat::StoreBE16(&d[4], seq);
                    zplat::StoreBE16(&d[10], uint16_t(index));
                    zplat::StoreBE16(&d[12], uint16_t(frameNo));
                    receiver.ReceivePiece(d.data(), int(d.size()), &con);
                    con.sent.clear();
                    const size_t now = HeapInUse();
                    most = std::max(most, now > before ? now - before : 0);
                }
            }
        }
        EXPECT_LE(most, FCReceiver::kMaxStoredBytes + kSlack);
    }
}

TEST_F(FlowControlTest, FramesOfMorePiecesThanTheReceiverTakesAreRefused) {
    for (const auto& [pieces, result] : {std::pair{1024, 0}, std::pair{1025, -1}, std::pair{2047, -1}}) {
        SCOPED_TRACE(pieces);
        FCSender sender;
        const std::vector<uint8_t> body(size_t(pieces) * 1280 - 1, 0x44);
        EXPECT_EQ(sender.SendFrame(&con, reinterpret_cast<const uint8_t*>("H"), 1, body.data(),
                                   int(body.size()), 0, 1),
                  result);
        EXPECT_EQ(con.sent.size(), result == 0 ? size_t(pieces) : 0u);
        con.sent.clear();
    }
}

TEST_F(FlowControlTest, FramesOf256PiecesOrMoreUseTheLongHead) {
    struct Case {
        int pieces;
        uint8_t type;
        size_t headLen;
    };
    for (const Case c :
         {Case{255, fc::kPiece, 12}, Case{256, fc::kLongPiece, 16}, Case{1024, fc::kLongPiece, 16}}) {
        SCOPED_TRACE(c.pieces);
        FCSender sender;
        const std::vector<uint8_t> body(size_t(c.pieces) * 1280 - 4, 0x5a);
        ASSERT_EQ(sender.SendFrame(&con, reinterpret_cast<const uint8_t*>("HEAD"), 4, body.data(),
                                   int(body.size()), 0, 7),
                  0);
        ASSERT_EQ(con.sent.size(), size_t(c.pieces));  // the first turn may send a whole second's worth
        for (int i : {0, c.pieces - 1}) {
            const auto& d = con.sent[size_t(i)];
            ASSERT_EQ(d.size(), c.headLen + 1280);
            EXPECT_EQ(d[0], c.type);
            const std::vector<uint8_t> common(d.begin(), d.begin() + 8);
            EXPECT_EQ(common,
                      (std::vector<uint8_t>{c.type, 0, 0, 0, uint8_t(i >> 8), uint8_t(i), 0x05, 0x00}));
            const std::vector<uint8_t> counts(d.begin() + 8, d.begin() + long(c.headLen));
            if (c.type == fc::kPiece) {
                EXPECT_EQ(counts, (std::vector<uint8_t>{uint8_t(c.pieces), uint8_t(i), 0, 7}));
            } else {
                EXPECT_EQ(counts, (std::vector<uint8_t>{uint8_t(c.pieces >> 8), uint8_t(c.pieces),
                                                        uint8_t(i >> 8), uint8_t(i), 0, 7, 0, 0}));
            }
        }
        // The receiver takes the long head back: the whole frame comes up as one block.
        FCReceiver receiver;
        RecordingCon back;
        int len = 0;
        for (const auto& d : con.sent) {
            len = std::max(len, receiver.ReceivePiece(d.data(), int(d.size()), &back));
        }
        EXPECT_EQ(len, 4 + c.pieces * 1280);
        EXPECT_TRUE(back.TakeNacks().empty());
        con.sent.clear();
    }
}

TEST_F(FlowControlTest, AnAcceptedFrameIsSentOrTheFrameIsRefusedUpFront) {
    for (int piecesPerFrame : {1, 3, 51}) {
        SCOPED_TRACE(piecesPerFrame);
        FCSender sender;
        const std::vector<uint8_t> body(size_t(piecesPerFrame) * 1280 - 1, 0x22);
        // Offered faster than it can go: the clock stands still, so only the first turn sends.
        std::vector<int> accepted;
        int refused = 0;
        for (int frameNo = 1; frameNo <= 3000 && refused < 3; ++frameNo) {
            if (sender.SendFrame(&con, reinterpret_cast<const uint8_t*>("H"), 1, body.data(),
                                 int(body.size()), 0, frameNo) == 0) {
                accepted.push_back(frameNo);
            } else {
                ++refused;
            }
        }
        ASSERT_EQ(refused, 3);
        for (int ms = 0; ms < 5000; ++ms) {
            clock.Advance(1);
            FCSender::PacingPass();
        }
        std::vector<int> sent;
        for (const auto& d : con.sent) {
            if (d[9] == piecesPerFrame - 1) {  // a frame's last piece
                sent.push_back(d[10] << 8 | d[11]);
            }
        }
        EXPECT_EQ(sent, accepted);
        con.sent.clear();
    }
}

TEST_F(FlowControlTest, ASourceFasterThanThePacingLeavesHalfTheRingForResends) {
    FCSender sender;
    const std::vector<uint8_t> body(16 * 1280 - 1, 0x33);
    // Every millisecond frames are offered until one is refused, for a second.
    int frameNo = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        clock.Advance(1);
        FCSender::PacingPass();
        for (int tries = 0; tries < 200; ++tries) {
            if (sender.SendFrame(&con, reinterpret_cast<const uint8_t*>("H"), 1, body.data(),
                                 int(body.size()), 0, frameNo + 1) != 0) {
                break;
            }
            ++frameNo;
        }
    }
    const auto& last = con.sent.back();
    const uint16_t lastSeq = uint16_t(last[4] << 8 | last[5]);
    con.sent.clear();
    // What went out a whole queue ago can still be sent again; beyond the ring it is gone.
    for (int back : {0, 1, FCSender::kMaxQueued - 1, FCSender::kRing}) {
        SCOPED_TRACE(back);
        const uint16_t seq = uint16_t(lastSeq - back);
        const uint8_t nack[8] = {fc::kNack, 0, uint8_t(seq >> 8), uint8_t(seq), 0, 0, 0x05, 0x00};
        sender.OnNack(nack, 8);
        if (back < FCSender::kMaxQueued) {
            ASSERT_EQ(con.sent.size(), 1u);
            EXPECT_EQ(con.sent[0][4] << 8 | con.sent[0][5], seq);
        } else {
            EXPECT_TRUE(con.sent.empty());
        }
        con.sent.clear();
    }
}

TEST_F(FlowControlTest, PacingFollowsTheMeasuredBurstAndResetsToTheBaseRate) {
    FCSender sender;
    const std::vector<uint8_t> body(10 * 1280 - 1, 0x11);
    // Sends frames on the 1 ms pacing ticks for ms milliseconds; answers the pieces that went out.
    auto paceFor = [&](uint32_t ms) {
        con.sent.clear();
        for (uint32_t i = 0; i < ms; ++i) {
            clock.Advance(1);
            FCSender::PacingPass();
        }
        return con.sent.size();
    };
    auto frame = [&](int frameNo) {
        return sender.SendFrame(&con, reinterpret_cast<const uint8_t*>("H"), 1, body.data(), int(body.size()),
                                0, frameNo);
    };

    sender.SetBaseRate(1000);  // far below a piece per tick: a piece goes at least every 40 ms
    ASSERT_EQ(frame(1), 0);
    EXPECT_LE(paceFor(100), 3u);
    // The second frame 100 ms after the first: ten pieces in 100 ms is the burst to keep up with.
    ASSERT_EQ(frame(2), 0);
    EXPECT_GE(paceFor(100), 10u);

    sender.SetBaseRate(1000);  // a new rate starts over without the estimates
    ASSERT_EQ(frame(3), 0);
    EXPECT_LE(paceFor(100), 3u);
}

}  // namespace
