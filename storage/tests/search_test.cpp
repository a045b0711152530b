/*
 * Runs the search interface from request to answer against a store built in a temporary folder.
 * The tests first lay out record files and configuration, then post a request; the answer comes
 * back through the sink while this thread pumps its messages. A virtual clock moves the delivery
 * timer, so the tests decide when it comes due. The answers are raw bytes that the sink copies,
 * and the tests check them by offset.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <functional>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "storage/cfgfiles.h"
#include "storage/storvex.h"
#include "storage/tests/storetest.h"

using storvex_test::MakeRecordFile;
using storvex_test::TempDir;
using storvex_test::U32;

namespace {

// Copies each answer so that a test can read it after the callback has returned. The length comes
// from the kind of answer or from a count inside it: one camera gives 4 + 44 × 1 = 48 bytes.
struct SearchAnswers : ISearchSink {
    void OnSearchCamera(ISearch*, const uint8_t* r) override { Keep("camera", r, 4 + 44 * U32At(r, 0)); }
    // The count stands at offset 4 here, not at 0: two days give 8 + 4 × 2 = 16 bytes.
    void OnSearchDay(ISearch*, const uint8_t* r) override { Keep("day", r, 8 + 4 * U32At(r, 4)); }
    void OnSearchHour(ISearch*, uint32_t, const uint8_t* r) override { Keep("hour", r, 28); }
    void OnSearchMinu(ISearch*, uint32_t, int32_t, const uint8_t* r) override { Keep("minute", r, 64); }
    void OnSearchSize(ISearch*, uint32_t, const uint8_t* r) override { Keep("size", r, 8); }
    void OnSearchTime(ISearch*, const uint8_t* r) override { Keep("time", r, 4 + 20 * U32At(r, 0)); }
    // An error adds a kind but no result, so Ask does not take it for an answer and runs out its
    // rounds.
    void OnSearchError(ISearch*, const QSTErrorInfo*) override { kinds.push_back("error"); }
    static uint32_t U32At(const uint8_t* r, size_t at) {
        return U32(std::vector<uint8_t>(r + at, r + at + 4), 0);
    }
    void Keep(const char* kind, const uint8_t* r, size_t n) {
        kinds.push_back(kind);
        results.emplace_back(r, r + n);
    }
    std::vector<std::string> kinds;
    std::vector<std::vector<uint8_t>> results;
};

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QST_InitQSTModule());
        searcher_ = QST_CreateISearch(&answers_);
        ASSERT_NE(searcher_, nullptr);
        root_ = dir_.Root("store");
        // One valid root beside a relative one is enough for success; ArgumentChecks passes the
        // relative one alone and is refused.
        const wchar_t* roots[] = {L"relative", root_.c_str()};
        ASSERT_TRUE(searcher_->SetSearchPath(roots, 2));
    }
    void TearDown() override {
        // The searcher goes before the module is shut down, and while the sink it was given is
        // still a live member.
        QST_DelISearch(searcher_);
        QST_UninitQSTModule();
    }
    // The answer to one request, delivered by the 20 ms timer of the caller's thread.
    std::vector<uint8_t> Ask(bool posted) {
        EXPECT_TRUE(posted);
        size_t before = answers_.results.size();
        // A refused request skips the loop. Otherwise it ends at the first new result, or after
        // 500 rounds, which is 10 seconds of virtual time.
        for (int round = 0; posted && round < 500 && answers_.results.size() == before; ++round) {
            clock_.Advance(20);
            zplat::PumpPending();
            pollfd fd{zplat::QueueFd(), POLLIN, 0};
            // The wait of up to 1 ms gives the worker real time to answer, which moving the
            // virtual clock alone would not.
            poll(&fd, 1, 1);
        }
        return answers_.results.size() > before ? answers_.results.back() : std::vector<uint8_t>();
    }
    std::string Store() { return WideToUtf8(root_); }

    zplat::VirtualClock clock_{5000};
    TempDir dir_;
    std::wstring root_;
    SearchAnswers answers_;
    ISearch* searcher_ = nullptr;
};

TEST_F(SearchTest, AnAnswerIsDeliveredWithoutWaitingForTheNextTick) {
    MakeRecordFile(Store(), 0x2a, 202401011200, 0);
    ASSERT_TRUE(searcher_->SearchDay(0x2a));
    // The clock stands still, so the 20 ms delivery timer never comes due: the worker's answer
    // wakes the delivery itself.
    for (int round = 0; round < 2000 && answers_.results.empty(); ++round) {
        zplat::PumpPending();
        pollfd fd{zplat::QueueFd(), POLLIN, 0};
        poll(&fd, 1, 1);
    }
    // Comparing the whole list also rules out a second delivery or an error beside the answer.
    EXPECT_EQ(answers_.kinds, std::vector<std::string>{"day"});
}

TEST_F(SearchTest, CamerasDaysHoursAndMinutes) {
    // The minute answer is twice the mask plus one, so a recorded minute is never 0: 17 gives 35,
    // 0 gives 1, and 5 + 32 gives 11 because the 32 is not counted.
    MakeRecordFile(Store(), 0x2a, 202401011200, 17);
    MakeRecordFile(Store(), 0x2a, 202401011201, 0);
    MakeRecordFile(Store(), 0x2a, 202401011202, 5 + 32);  // a minute's further file of an older store
    std::filesystem::create_directories(Store() + "XBRQ0000002a/20240101/2024010113");
    std::ofstream(Store() + "XBRQ0000002a/20240101/2024010113/202401011305.bin") << std::string(1200, '\0');
    MakeRecordFile(Store(), 0x2a, 202401031000, 0);
    std::filesystem::create_directories(Store() + "XBRQ00000007/20240101");  // nothing recorded
    {
        // The parser's scope ends before the first request, so the search does not run beside an
        // open configuration object.
        Storvex::CDayCfgParser day(root_ + L"XBRQ0000002a/20240101");
        day.Set("2024010112", 100, 0x03);
    }
    {
        Storvex::CCameraCfgParser cfg(root_, 0x2a);
        cfg.AddName("202401010000", "Gate");
    }

    std::vector<uint8_t> cameras = Ask(searcher_->SearchCamera());
    // One record only: camera 7 has a day folder but no recording and is not listed.
    ASSERT_EQ(cameras.size(), 4u + 44u);
    EXPECT_EQ(U32(cameras, 4), 0x2au);
    EXPECT_STREQ(reinterpret_cast<const char*>(&cameras[8]), "Gate");

    std::vector<uint8_t> days = Ask(searcher_->SearchDay(0x2a));
    ASSERT_EQ(days.size(), 16u);
    EXPECT_EQ(U32(days, 8), 20240101u);
    EXPECT_EQ(U32(days, 12), 20240103u);

    std::vector<uint8_t> hours = Ask(searcher_->SearchHour(0x2a, 20240101, 0));
    ASSERT_EQ(hours.size(), 28u);
    // The 24 hours follow a 4-byte head, so hour 12 is at 4 + 12. The configured mask 3 gives 3 ×
    // 2 + 1 = 7; the masks in the file names do not show here.
    EXPECT_EQ(hours[4 + 12], 7);  // mask 0x03 from the day configuration
    EXPECT_EQ(hours[4 + 13], 1);  // recorded, no entry
    EXPECT_EQ(hours[4 + 11], 0);

    std::vector<uint8_t> minutes = Ask(searcher_->SearchMinu(0x2a, 20240101, 12, 0));
    ASSERT_EQ(minutes.size(), 64u);
    EXPECT_EQ(minutes[4 + 0], 35);
    EXPECT_EQ(minutes[4 + 1], 1);
    EXPECT_EQ(minutes[4 + 2], 11);
    EXPECT_EQ(Ask(searcher_->SearchMinu(0x2a, 20240101, 13, 0))[4 + 5], 1);  // a 16-character name
    // Hour 24 is accepted and answered with sixty empty minutes, while ArgumentChecks has hour 25
    // refused.
    std::vector<uint8_t> none = Ask(searcher_->SearchMinu(0x2a, 20240101, 24, 0));
    EXPECT_EQ(std::count(none.begin() + 4, none.end(), 0), 60);

    std::vector<uint8_t> size = Ask(searcher_->SearchSize(0x2a, 20240101));
    EXPECT_EQ(U32(size, 4), 0u);  // 100 bytes from the day configuration: no whole kilobyte
}

TEST_F(SearchTest, TimesAndPruning) {
    MakeRecordFile(Store(), 0x2a, 202401011200);
    MakeRecordFile(Store(), 0x2a, 202401031015);
    // Camera 7 has an hour folder without a file, so the search has something to prune.
    std::filesystem::create_directories(Store() + "XBRQ00000007/20240101/2024010100");
    uint32_t cameras[] = {0x2a, 7, 9};
    std::vector<uint8_t> times = Ask(searcher_->SearchTime(cameras, 3));
    ASSERT_EQ(U32(times, 0), 2u);  // camera 9 has no folder: left out
    ASSERT_EQ(times.size(), 44u);
    EXPECT_EQ(U32(times, 4), 0x2au);
    // Each record takes 20 bytes: id at 4, first time at 8, last time at 16, and the next record
    // starts at 24. The times are Unix seconds with no time zone shift.
    EXPECT_EQ(U32(times, 8), 1704110400u);   // 2024-01-01 12:00
    EXPECT_EQ(U32(times, 16), 1704276900u);  // 2024-01-03 10:15
    EXPECT_EQ(U32(times, 24), 7u);
    // A camera whose folder holds no recording stays in the answer with time 0, unlike one without
    // a folder.
    EXPECT_EQ(U32(times, 28), 0u);
    EXPECT_FALSE(std::filesystem::exists(Store() + "XBRQ00000007/20240101"));
}

TEST_F(SearchTest, ArgumentChecks) {
    uint32_t withZero[] = {5, 0};
    const wchar_t* bad[] = {L"relative"};
    // The requests are made while this table is filled, so the loop below only checks what they
    // returned.
    struct Case {
        const char* name;
        bool posted;
    } cases[] = {
        {"no valid root", searcher_->SetSearchPath(bad, 1)},
        {"day of camera 0", searcher_->SearchDay(0)},
        {"invalid day", searcher_->SearchHour(1, 20241301, 0)},
        {"negative selector", searcher_->SearchHour(1, 20240101, -1)},
        {"hour 25", searcher_->SearchMinu(1, 20240101, 25, 0)},
        {"size of camera 0", searcher_->SearchSize(0, 20240101)},
        {"time with id 0", searcher_->SearchTime(withZero, 2)},
        {"time without ids", searcher_->SearchTime(withZero, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.posted) << c.name;
    }
    EXPECT_EQ(QST_CreateISearch(nullptr), nullptr);
    EXPECT_FALSE(QST_DelISearch(nullptr));
}

}  // namespace
