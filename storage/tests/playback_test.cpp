/*
 * Plays small recordings from a temporary store through the playback interface and compares what
 * reaches the sink with what was recorded. The fixture starts the module and writes two minutes of
 * frames; a test then creates a player, starts it with a block of range, speed and position, and
 * pumps the loop on a virtual clock until the sink has seen enough. Players are deleted before
 * TearDown shuts the module down, either by the test or by the sink inside the finish callback.
 * Pull mode bypasses the sink's frame list, as the test fetches the frames itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "storage/comanager.h"
#include "storage/storvex.h"
#include "storage/tests/pumpuntil.h"
#include "storage/tests/storetest.h"

using storvex_test::kCamera;
using storvex_test::kNoon;
using storvex_test::MakePacket;
using storvex_test::TempDir;
using storvex_test::TestPacket;
using storvex_test::WriteRecordFile;

namespace {

constexpr int kFrameMs = 200;
constexpr int kFramesPerFile = 10;  // two seconds, a key frame each second

// Keeps both time lines of a frame: tick is when it was delivered, ms when it was recorded. The
// ratio of their spacings is the speed of play.
struct Delivered {
    uint32_t tick;
    int64_t ms;  // recording time since noon
    bool key;
};

struct PlaybackSink : IPlaybackSink {
    void OnPlaybackData(IPlayback*, QSTFrame* frame) override {
        frames.push_back({timeGetTime(), (int64_t(frame->sec) - kNoon) * 1000 + frame->usec / 1000,
                          frame->frameFlag == 0});
    }
    void OnPlaybackFinish(IPlayback* player) override {
        ++finished;
        // The count lives in the sink and not in the player, so a test can still read it after the
        // player was deleted within its own callback.
        if (deleteOnFinish) {
            QST_DelIPlayback(player);
        }
    }
    void OnPlaybackError(IPlayback*, const QSTErrorInfo* error) override { errors.push_back(error->code); }
    std::vector<Delivered> frames;
    std::vector<int32_t> errors;
    int finished = 0;
    bool deleteOnFinish = false;
};

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QST_InitQSTModule());
        root_ = dir_.Root("store");
        // Minutes 12:00 and 12:10: a ten-minute gap between them.
        for (int64_t minute : {202401011200LL, 202401011210LL}) {
            std::vector<TestPacket> packets;
            for (int i = 0; i < kFramesPerFile; ++i) {
                // Frames 0 and 5 are key frames, at 0 and 1000 ms of the minute; the last frame
                // lies at 9 * 200 = 1800 ms, so a range that ends at 1999 takes in the whole file.
                bool key = i % 5 == 0;
                packets.push_back({uint32_t(i * kFrameMs), MakePacket(0x50, key ? 0 : 1, uint16_t(i))});
            }
            WriteRecordFile(WideToUtf8(root_), kCamera, minute, packets);
        }
    }
    void TearDown() override { QST_UninitQSTModule(); }

    // The root array and the camera list end with this call, while sink_ is a member and is still
    // there when TearDown runs.
    IPlaybackEx* MakePlayer(std::vector<uint32_t> cameras = {kCamera}) {
        const wchar_t* roots[] = {root_.c_str()};
        return QST_CreateIPlaybackEx(roots, 1, cameras.data(), int32_t(cameras.size()), &sink_);
    }
    // Times are given in milliseconds since noon and must not be negative. 601999 becomes second
    // kNoon + 601 and 999000 microseconds.
    static QSTPlayParamEx Block(int32_t speed, int32_t fromMs, int32_t toMs, int32_t atMs) {
        auto time = [](int32_t ms) { return StorTime{kNoon + ms / 1000, (ms % 1000) * 1000}; };
        QSTPlayParamEx block{};
        block.playType = 1;
        block.speed = speed;
        block.start = time(fromMs);
        block.end = time(toMs);
        block.position = time(atMs);
        return block;
    }
    // Runs the caller's loop, 20 virtual milliseconds a round, until the condition holds. Virtual
    // time moves only while the worker has nothing left to do, so frames are read in time however
    // slowly the worker runs.
    bool WaitUntil(const std::function<bool()>& done, int rounds = 3000) {
        return storvex_test::PumpUntil(clock_, done, {rounds, 10, 20, true});
    }

    zplat::VirtualClock clock_{1000};
    TempDir dir_;
    std::wstring root_;
    PlaybackSink sink_;
};

TEST_F(PlaybackTest, SpeedsScaleTheRecordedSpacing) {
    struct Case {
        int32_t speed;
        double factor;
    } cases[] = {{1, 1.0}, {33, 1.0}, {2, 2.0}, {34, 0.5}};
    for (const Case& c : cases) {
        // Clears the finish count and the frames of the speed before; without it the wait below
        // would end at once. No player is using the sink at this point.
        sink_ = PlaybackSink();
        IPlaybackEx* player = MakePlayer();
        ASSERT_NE(player, nullptr);
        QSTPlayParamEx block = Block(c.speed, 0, 1999, 0);
        ASSERT_TRUE(player->PlayEx(&block));
        ASSERT_TRUE(WaitUntil([&] { return sink_.finished == 1; })) << c.speed;
        ASSERT_EQ(sink_.frames.size(), size_t(kFramesPerFile)) << c.speed;
        for (size_t i = 1; i < sink_.frames.size(); ++i) {
            // The recorded spacing of 200 ms should take 200 ms at speeds 1 and 33, 100 ms at 2
            // and 400 ms at 34. The tolerance is one round of the loop.
            double expected = (sink_.frames[i].ms - sink_.frames[i - 1].ms) / c.factor;
            double actual = sink_.frames[i].tick - sink_.frames[i - 1].tick;
            EXPECT_NEAR(actual, expected, 20.0) << "speed " << c.speed << " frame " << i;
        }
        QST_DelIPlayback(player);
    }
}

TEST_F(PlaybackTest, CrossesAGapAndMayBeDeletedWhenFinished) {
    IPlaybackEx* player = MakePlayer({kCamera, 0x99});  // 0x99 has no recordings: finished at once
    ASSERT_NE(player, nullptr);
    sink_.deleteOnFinish = true;
    QSTPlayParamEx block = Block(1, 0, 10 * 60000 + 1999, 0);
    ASSERT_TRUE(player->PlayEx(&block));
    ASSERT_TRUE(WaitUntil([&] { return sink_.finished == 1; }));
    ASSERT_EQ(sink_.frames.size(), size_t(2 * kFramesPerFile));
    const Delivered& before = sink_.frames[kFramesPerFile - 1];
    const Delivered& after = sink_.frames[kFramesPerFile];
    // The last frame before the gap lies at 1800 ms and the first behind it at 600000, so the
    // recording times differ by 598200 ms. The ticks below show that play waits only about 1.24 to
    // 1.3 seconds for it.
    EXPECT_EQ(after.ms - before.ms, 10 * 60000 - (kFramesPerFile - 1) * kFrameMs);
    EXPECT_GE(after.tick - before.tick, 1240u);
    EXPECT_LE(after.tick - before.tick, 1300u);
    // A camera without recordings is no error as long as another camera has some.
    EXPECT_TRUE(sink_.errors.empty());
}

// Damaged minutes between recorded ones: each is reported once with its own code (8 for one that
// cannot be read, 19 for one whose records turn damaged), and the minutes around them play.
TEST_F(PlaybackTest, EachDamagedMinuteIsReportedOnceAndPlayGoesOn) {
    const std::string root = WideToUtf8(root_);
    std::filesystem::resize_file(WriteRecordFile(root, kCamera, 202401011203, {{0, MakePacket(0x50, 0, 1)}}),
                                 100);
    WriteRecordFile(root, kCamera, 202401011205,
                    {{0, MakePacket(0x50, 0, 2)}, {200, MakePacket(0x50, 1, 3), 2}});
    std::filesystem::resize_file(WriteRecordFile(root, kCamera, 202401011207, {{0, MakePacket(0x50, 0, 4)}}),
                                 100);
    IPlaybackEx* player = MakePlayer();
    QSTPlayParamEx block = Block(32, 0, 10 * 60000 + 1999, 0);
    ASSERT_TRUE(player->PlayEx(&block));
    ASSERT_TRUE(WaitUntil([&] { return sink_.finished == 1; }));
    EXPECT_EQ(sink_.errors, (std::vector<int32_t>{QST_ERROR_READ, QST_ERROR_RECORD_KIND, QST_ERROR_READ}));
    // Both whole files give ten frames each, and 12:05 adds the one record ahead of its damaged
    // one; the two files cut to 100 bytes give none.
    EXPECT_EQ(sink_.frames.size(), size_t(2 * kFramesPerFile + 1));
    QST_DelIPlayback(player);
}

TEST_F(PlaybackTest, BackwardsThroughKeyFramesAtFourTimesRealTime) {
    IPlaybackEx* player = MakePlayer();
    // Backward play begins at the position, so it is set to the end of the range.
    QSTPlayParamEx block = Block(-1, 0, 10 * 60000 + 1999, 10 * 60000 + 1999);
    ASSERT_TRUE(player->PlayEx(&block));
    ASSERT_TRUE(WaitUntil([&] { return sink_.finished == 1; }));
    std::vector<int64_t> times;
    for (const Delivered& d : sink_.frames) {
        times.push_back(d.ms);
        EXPECT_TRUE(d.key);
    }
    EXPECT_EQ(times, (std::vector<int64_t>{601000, 600000, 1000, 0}));
    // Key frames recorded 1000 ms apart arrive 250 ms apart, which is four times real time
    // although the speed passed is -1.
    EXPECT_NEAR(double(sink_.frames[1].tick - sink_.frames[0].tick), 250.0, 20.0);
    QST_DelIPlayback(player);
}

TEST_F(PlaybackTest, SeekLandsOnTheKeyFrameBeforeAndNothingOlderFollows) {
    IPlaybackEx* player = MakePlayer();
    QSTPlayParamEx block = Block(1, 0, 1999, 0);
    ASSERT_TRUE(player->PlayEx(&block));
    ASSERT_TRUE(WaitUntil([&] { return sink_.frames.size() >= 3; }));
    StorTime target{kNoon + 1, 500000};
    StorTime outside{kNoon + 5, 0};
    EXPECT_FALSE(player->Seek(&outside));
    ASSERT_TRUE(player->Seek(&target));
    // Counted after Seek and before the loop runs again, so the entry at this index is the first
    // frame delivered since the seek. For a target of 1500 ms that is the key frame at 1000.
    size_t before = sink_.frames.size();
    ASSERT_TRUE(WaitUntil([&] { return sink_.finished == 1; }));
    ASSERT_GT(sink_.frames.size(), before);
    EXPECT_EQ(sink_.frames[before].ms, 1000);
    EXPECT_TRUE(sink_.frames[before].key);
    for (size_t i = before + 1; i < sink_.frames.size(); ++i) {
        EXPECT_GT(sink_.frames[i].ms, sink_.frames[i - 1].ms);
    }
    QST_DelIPlayback(player);
}

// Speed 0 delivers only on NextFrame. The first step brings the first frame of both cameras, 10 s
// and 15 s; after that each step brings the next frame in time, 20 s and then 25 s. The fourth
// step finds nothing left and finishes the play, which is why the wait also ends on the finish.
TEST_F(PlaybackTest, StepsKeepCamerasInStep) {
    // Camera 0x2a has key frames at 10 s and 20 s of 12:05, camera 0x2b at 15 s and 25 s.
    for (auto [camera, first] : {std::pair<uint32_t, uint32_t>{kCamera, 10000}, {0x2b, 15000}}) {
        WriteRecordFile(WideToUtf8(root_), camera, 202401011205,
                        {{first, MakePacket(0x50, 0, 1)}, {first + 10000, MakePacket(0x50, 0, 2)}});
    }
    IPlaybackEx* player = MakePlayer({kCamera, 0x2b});
    QSTPlayParamEx block = Block(0, 5 * 60000, 6 * 60000 - 1, 5 * 60000);
    ASSERT_TRUE(player->PlayEx(&block));
    std::vector<std::vector<int64_t>> steps;
    for (int step = 0; step < 4 && sink_.finished == 0; ++step) {
        size_t before = sink_.frames.size();
        EXPECT_EQ(player->NextFrame(), 1);
        ASSERT_TRUE(WaitUntil([&] { return sink_.frames.size() > before || sink_.finished == 1; }));
        std::vector<int64_t> delivered;
        for (size_t i = before; i < sink_.frames.size(); ++i) {
            delivered.push_back(sink_.frames[i].ms - 5 * 60000);
        }
        steps.push_back(delivered);
    }
    EXPECT_EQ(steps, (std::vector<std::vector<int64_t>>{{10000, 15000}, {20000}, {25000}, {}}));
    EXPECT_EQ(sink_.finished, 1);
    QST_DelIPlayback(player);
}

TEST_F(PlaybackTest, ChangingDirectionRestartsAtTheLastFrameTaken) {
    IPlaybackEx* player = MakePlayer();
    QSTPlayParamEx block = Block(1, 0, 1999, 0);
    ASSERT_TRUE(player->PlayEx(&block));
    // Seven frames reach 1200 ms, past the second key frame. Turned around earlier than 1000 ms,
    // play would have only the key frame at 0 left to show.
    ASSERT_TRUE(WaitUntil([&] { return sink_.frames.size() >= 7; }));
    ASSERT_TRUE(player->SetSpeed(4));  // only re-anchors the clock
    EXPECT_FALSE(player->SetSpeed(300));
    ASSERT_TRUE(player->SetSpeed(-4));
    size_t turned = sink_.frames.size();
    int64_t last = sink_.frames.back().ms;
    ASSERT_TRUE(WaitUntil([&] { return sink_.finished == 1; }));
    std::vector<int64_t> back;
    for (size_t i = turned; i < sink_.frames.size(); ++i) {
        back.push_back(sink_.frames[i].ms);
        EXPECT_TRUE(sink_.frames[i].key);
    }
    EXPECT_EQ(back, (std::vector<int64_t>{1000, 0}));
    EXPECT_GE(last, 1000);
    QST_DelIPlayback(player);
}

TEST_F(PlaybackTest, PullModeHonoursTheCallersBuffer) {
    IPlaybackEx* player = MakePlayer();
    ASSERT_TRUE(player->SetDeliverMode(0));
    EXPECT_FALSE(player->Pause());
    QSTPlayParamEx block = Block(1, 0, 1999, 0);
    ASSERT_TRUE(player->PlayEx(&block));
    // Room for one stored packet (34 bytes) and a guard area that must stay untouched.
    uint8_t buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    QSTFrame frame{};
    frame.packet = buffer;
    // The capacity given is smaller than the real buffer, so a write past it lands in the 64 - 40
    // = 24 guard bytes and is found by the count below.
    frame.packetCapacity = 40;
    int32_t result = QST_FRAME_PENDING;
    std::vector<int64_t> times;
    ASSERT_TRUE(WaitUntil([&] {
        // Takes all frames that are ready in one round; any other result ends the inner loop, and
        // only the finished result ends the wait.
        while ((result = player->GetNextFrame(kCamera, &frame)) == QST_FRAME_DELIVERED) {
            EXPECT_EQ(frame.packetLength, 34u);
            times.push_back((int64_t(frame.sec) - kNoon) * 1000 + frame.usec / 1000);
        }
        return result == QST_FRAME_FINISHED;
    }));
    EXPECT_EQ(times.size(), size_t(kFramesPerFile));
    EXPECT_EQ(std::count(buffer + 40, std::end(buffer), 0xEE), 24);
    EXPECT_EQ(player->GetNextFrame(0x77, &frame), QST_FRAME_FINISHED);  // not one of its cameras
    // The false result does not mean that the mode was kept: the next GetNextFrame already answers
    // that the player is in push mode.
    ASSERT_TRUE(player->SetDeliverMode(1) == false);                    // not paused: nothing to resume
    EXPECT_EQ(player->GetNextFrame(kCamera, &frame), QST_FRAME_PUSH_MODE);
    QST_DelIPlayback(player);
}

TEST_F(PlaybackTest, NoRecordingsInTheRangeReportsAndFinishes) {
    IPlaybackEx* player = MakePlayer();
    QSTPlayParamEx block = Block(1, 3 * 60000, 4 * 60000, 3 * 60000);
    ASSERT_TRUE(player->PlayEx(&block));
    // Waits for both callbacks, so the test does not depend on whether the error or the finish
    // comes first.
    ASSERT_TRUE(WaitUntil([&] { return sink_.finished == 1 && !sink_.errors.empty(); }));
    EXPECT_EQ(sink_.errors, (std::vector<int32_t>{QST_ERROR_NO_RECORD}));
    QST_DelIPlayback(player);

    // Unusable arguments are refused through the return value: camera numbers that are all 0, a
    // root count of 2 without an array, a relative root, and a null player to delete.
    uint32_t zeros[] = {0, 0};
    const wchar_t* relative[] = {L"relative"};
    uint32_t camera = kCamera;
    EXPECT_EQ(QST_CreateIPlayback(nullptr, 0, zeros, 2, &sink_), nullptr);
    EXPECT_EQ(QST_CreateIPlayback(nullptr, 2, &camera, 1, &sink_), nullptr);
    EXPECT_EQ(QST_CreateIPlayback(relative, 1, &camera, 1, &sink_), nullptr);
    EXPECT_FALSE(QST_DelIPlayback(nullptr));
}

}  // namespace
