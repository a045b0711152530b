#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "storage/graber.h"
#include "storage/tests/storetest.h"

using namespace Storvex;
using storvex_test::kCamera;
using storvex_test::kNoon;
using storvex_test::MakePacket;
using storvex_test::TempDir;
using storvex_test::TestPacket;
using storvex_test::WriteRecordFile;

namespace {

struct Read {
    int32_t ms;  // since noon
    uint8_t gap;
    uint8_t type;
    int32_t error = 0;  // of a read that failed
};

class GraberTest : public ::testing::Test {
protected:
    void SetUp() override {
        roots_ = {dir_.Root("a"), dir_.Root("b")};
        // Minute 12:00 on root a: key, P, key, key after a sequence gap, audio.
        WriteRecordFile(Root(0), kCamera, 202401011200,
                        {{0, MakePacket(0x50, 0, 1)},
                         {5000, MakePacket(0x50, 1, 2)},
                         {10000, MakePacket(0x50, 0, 3)},
                         {14600, MakePacket(0x50, 0, 5)},
                         {20000, MakePacket(0x21, 0, 6)}});
        // Minute 12:02 on root b (12:01 is missing).
        WriteRecordFile(Root(1), kCamera, 202401011202,
                        {{0, MakePacket(0x50, 0, 7)}, {30000, MakePacket(0x50, 1, 8)}});
    }
    std::string Root(int i) { return WideToUtf8(roots_[i]); }

    // A read error shows as a read at kUnread; reading goes on behind it.
    static constexpr int32_t kUnread = -1;
    std::vector<Read> ReadAll(CGraber& reader, int limit = 50) {
        std::vector<Read> out;
        std::vector<uint8_t> buffer(4096);
        for (int i = 0; i < limit; ++i) {
            uint8_t gap = 0;
            StorTime time{};
            int32_t n = reader.ReadFrame(buffer.data(), uint32_t(buffer.size()), gap, time);
            if (n == 0) {
                break;
            }
            out.push_back(n < 0 ? Read{kUnread, 0, 0, reader.GetError().code}
                                : Read{(time.sec - kNoon) * 1000 + time.usec / 1000, gap, buffer[0]});
        }
        return out;
    }
    static std::vector<int32_t> Times(const std::vector<Read>& reads) {
        std::vector<int32_t> out;
        for (const Read& r : reads) {
            out.push_back(r.ms);
        }
        return out;
    }
    static std::vector<int32_t> Errors(const std::vector<Read>& reads) {
        std::vector<int32_t> out;
        for (const Read& r : reads) {
            if (r.ms == kUnread) {
                out.push_back(r.error);
            }
        }
        return out;
    }

    TempDir dir_;
    std::vector<std::wstring> roots_;
};

TEST_F(GraberTest, ForwardBackwardAndSeekAcrossRoots) {
    struct Case {
        const char* name;
        int32_t speed;
        bool audio;
        int32_t startMs;
        int32_t positionMs;
        std::vector<int32_t> times;
    } cases[] = {
        {"forward", 1, false, 0, 0, {0, 5000, 10000, 14600, 120000, 150000}},
        {"forward with audio", 1, true, 0, 0, {0, 5000, 10000, 14600, 20000, 120000, 150000}},
        {"seek lands on the key frame before", 1, false, 0, 12300, {10000, 14600, 120000, 150000}},
        {"a minute without file moves on", 1, false, 0, 90000, {120000, 150000}},
        {"backward through every key frame", -4, false, 0, 179000, {120000, 14600, 10000, 0}},
        {"backward from a seek", -4, false, 0, 12300, {10000, 0}},
        {"backward stops at the start minute", -4, false, 60000, 179000, {120000}},
    };
    for (const Case& c : cases) {
        CGraber reader(kCamera, &roots_);
        reader.SetAudio(c.audio);
        StorTime start{kNoon + c.startMs / 1000, 0};
        StorTime position{kNoon + c.positionMs / 1000, (c.positionMs % 1000) * 1000};
        ASSERT_TRUE(reader.Open(1, c.speed, start, {kNoon + 300, 0}, position)) << c.name;
        EXPECT_EQ(Times(ReadAll(reader)), c.times) << c.name;
    }
}

TEST_F(GraberTest, GapFlagsFollowTheSequence) {
    CGraber reader(kCamera, &roots_);
    ASSERT_TRUE(reader.Open(1, 1, {kNoon, 0}, {kNoon + 300, 0}, {kNoon, 0}));
    std::vector<uint8_t> gaps;
    for (const Read& r : ReadAll(reader)) {
        gaps.push_back(r.gap);
    }
    EXPECT_EQ(gaps, (std::vector<uint8_t>{0, 0, 0, 1, 1, 0}));
}

TEST_F(GraberTest, DamagedFilesAreReadAsFarAsTheyAreValid) {
    std::string root = Root(0);
    std::vector<TestPacket> packets = {{0, MakePacket(0x50, 0, 1)}, {1000, MakePacket(0x50, 1, 2)}};
    struct Case {
        const char* name;
        storvex_test::FileShape shape;
        std::vector<TestPacket> packets;
        int32_t speed;
        std::vector<int32_t> times;
        int32_t error;
    } cases[] = {
        {"short header forwards", {0, true}, packets, 1, {0, 1000, 120000, 150000}, 0},
        {"short header backwards", {0, true}, packets, -4, {}, QST_ERROR_NO_INDEX},
        {"too many entries announced", {0, false, 100000}, packets, -4, {0}, 0},
        {"entry outside the file", {0, false, -1, 1 << 30}, packets, -4, {0}, 0},
        {"record of another kind",
         {},
         {{0, MakePacket(0x50, 0, 1)}, {500, MakePacket(0x50, 1, 2), 2}},
         1,
         {0, kUnread, 120000, 150000},
         QST_ERROR_RECORD_KIND},
    };
    for (const Case& c : cases) {
        WriteRecordFile(root, kCamera, 202401011200, c.packets, c.shape);
        CGraber reader(kCamera, &roots_);
        StorTime position{c.speed < 0 ? kNoon + 59 : kNoon, 0};
        StorTime end{c.speed < 0 ? kNoon + 59 : kNoon + 300, 0};
        bool opened = reader.Open(1, c.speed, {kNoon, 0}, end, position);
        EXPECT_EQ(opened, true) << c.name;
        EXPECT_EQ(Times(ReadAll(reader)), c.times) << c.name;
        EXPECT_EQ(reader.GetError().code, c.error) << c.name;
    }
}

// A play may start inside a damaged minute without index, behind its damage: it goes on with the
// next minute, reporting the damage once, as when the damage lies further on.
TEST_F(GraberTest, APlayThatStartsInADamagedMinuteGoesOn) {
    WriteRecordFile(Root(0), kCamera, 202401011200,
                    {{0, MakePacket(0x50, 0, 1)}, {500, MakePacket(0x50, 1, 2), 2}}, {0, true});
    struct Case {
        int32_t positionMs;
        std::vector<int32_t> times;
    } cases[] = {
        {0, {0, kUnread, 120000, 150000}},
        {30000, {kUnread, 120000, 150000}},
    };
    for (const Case& c : cases) {
        CGraber reader(kCamera, &roots_);
        ASSERT_TRUE(reader.Open(1, 1, {kNoon, 0}, {kNoon + 300, 0}, {kNoon + c.positionMs / 1000, 0}))
            << c.positionMs;
        std::vector<Read> reads = ReadAll(reader);
        EXPECT_EQ(Times(reads), c.times) << c.positionMs;
        EXPECT_EQ(Errors(reads), std::vector<int32_t>{QST_ERROR_RECORD_KIND}) << c.positionMs;
    }
}

// A minute recorded twice (the clock stepped back): its second file took the short name. Both
// play, each in the direction of play, the first written first forwards and last backwards.
TEST_F(GraberTest, AMinuteRecordedTwicePlaysBothFiles) {
    const std::string second = WriteRecordFile(
        Root(1), kCamera, 202401011200, {{2000, MakePacket(0x50, 0, 20)}, {40000, MakePacket(0x50, 0, 21)}});
    std::filesystem::rename(second, std::filesystem::path(second).parent_path() / "202401011200.bin");
    struct Case {
        int32_t speed;
        int32_t positionMs;
        std::vector<int32_t> times;
    } cases[] = {
        {1, 0, {0, 5000, 10000, 14600, 2000, 40000, 120000, 150000}},
        {1, 12300, {10000, 14600, 2000, 40000, 120000, 150000}},
        {-4, 179000, {120000, 40000, 2000, 14600, 10000, 0}},
    };
    for (const Case& c : cases) {
        CGraber reader(kCamera, &roots_);
        StorTime position{kNoon + c.positionMs / 1000, (c.positionMs % 1000) * 1000};
        ASSERT_TRUE(reader.Open(1, c.speed, {kNoon, 0}, {kNoon + 300, 0}, position)) << c.positionMs;
        EXPECT_EQ(Times(ReadAll(reader)), c.times) << c.speed << " " << c.positionMs;
    }
}

// A name of a minute's exact digits that reads as an earlier time than where it sorts: a minute
// beyond the 32-bit seconds reads as its offset within the month. The walk never goes back to it.
TEST_F(GraberTest, ANameThatReadsEarlierThanItSortsIsPassedBy) {
    const std::string hour = Root(0) + "XBRQ0000002a/20240101/2024010112/";
    std::filesystem::copy_file(hour + "20240101120000.bin", hour + "21070101000000.bin");
    CGraber reader(kCamera, &roots_);
    ASSERT_TRUE(reader.Open(1, 1, {kNoon, 0}, {kNoon + 300, 0}, {kNoon, 0}));
    EXPECT_EQ(Times(ReadAll(reader)), (std::vector<int32_t>{0, 5000, 10000, 14600, 120000, 150000}));
}

// A minute that is listed but cannot be read is reported where it lies, as a read error, and the
// minutes around it are read on; asked alone it is a read error, not "no record". Without read
// permission is the case seen on disks, but root reads such files anyway: a file damaged or cut
// short takes the same way through the reader, and runs everywhere.
TEST_F(GraberTest, AMinuteThatCannotBeReadIsReportedAndPassedOver) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> spoil;  // false: the case cannot be made here
    } cases[] = {
        {"header of zeros",
         [](const std::string& path) {
             std::filesystem::resize_file(path, 0);
             std::filesystem::resize_file(path, 1200);
             return true;
         }},
        {"cut inside its header",
         [](const std::string& path) {
             std::filesystem::resize_file(path, 100);
             return true;
         }},
        {"empty",
         [](const std::string& path) {
             std::filesystem::resize_file(path, 0);
             return true;
         }},
        {"no read permission",
         [](const std::string& path) {
             return ::chmod(path.c_str(), 0) == 0 && ::access(path.c_str(), R_OK) != 0;
         }},
    };
    for (const Case& c : cases) {
        std::string path = WriteRecordFile(Root(0), kCamera, 202401011201, {{0, MakePacket(0x50, 0, 9)}});
        if (!c.spoil(path)) {
            std::filesystem::remove(path);
            continue;  // root reads it all the same
        }
        CGraber forwards(kCamera, &roots_);
        ASSERT_TRUE(forwards.Open(1, 1, {kNoon, 0}, {kNoon + 300, 0}, {kNoon, 0})) << c.name;
        EXPECT_EQ(Times(ReadAll(forwards)),
                  (std::vector<int32_t>{0, 5000, 10000, 14600, kUnread, 120000, 150000}))
            << c.name;
        EXPECT_EQ(forwards.GetError().code, QST_ERROR_READ) << c.name;

        CGraber backwards(kCamera, &roots_);
        ASSERT_TRUE(backwards.Open(1, -4, {kNoon, 0}, {kNoon + 300, 0}, {kNoon + 179, 0})) << c.name;
        EXPECT_EQ(Times(ReadAll(backwards)), (std::vector<int32_t>{120000, kUnread, 14600, 10000, 0}))
            << c.name;

        CGraber alone(kCamera, &roots_);
        EXPECT_FALSE(alone.Open(1, 1, {kNoon + 60, 0}, {kNoon + 119, 0}, {kNoon + 60, 0})) << c.name;
        EXPECT_EQ(alone.GetError().code, QST_ERROR_READ) << c.name;
        std::filesystem::remove(path);
    }
}

// A file in an hour folder whose name only looks like a minute's (a copied or damaged store,
// another program writing there) is no record: play over it ends, forwards and backwards, with the
// minutes that are records. "0a" reads as minute 0 and sorts after minute 9, " 5" and "+5" read as
// minute 5 and sort before minute 0: each would bring the walk back to a minute it had passed.
TEST_F(GraberTest, ANameThatIsNotAMinutesDigitsIsPassedBy) {
    const char* names[] = {"20240101130a.bin",   "2024010113 5.bin",   "2024010113+5.bin",
                           "20240101130a00.bin", "2024010113 500.bin", "202401011360.bin"};
    const std::string readable =
        WriteRecordFile(Root(0), kCamera, 202401011301, {{0, MakePacket(0x50, 0, 9)}});
    WriteRecordFile(Root(0), kCamera, 202401011303, {{0, MakePacket(0x50, 0, 10)}});
    const std::string hour = std::filesystem::path(readable).parent_path().string() + "/";
    for (const char* name : names) {
        std::filesystem::copy_file(readable, hour + name);
    }
    const int32_t from = kNoon + 3600;
    for (int32_t speed : {1, -4}) {
        CGraber reader(kCamera, &roots_);
        StorTime position{speed > 0 ? from : from + 299, 0};
        ASSERT_TRUE(reader.Open(1, speed, {from, 0}, {from + 299, 0}, position)) << speed;
        EXPECT_EQ(Times(ReadAll(reader)), speed > 0 ? (std::vector<int32_t>{3660000, 3780000})
                                                    : (std::vector<int32_t>{3780000, 3660000}))
            << speed;
    }
}

// Several damaged minutes in one range: each is reported once, with its own code, where it lies,
// and the minutes around them are read on. A minute whose records turn damaged is left at the first
// damaged record in both directions.
TEST_F(GraberTest, EachDamagedMinuteIsReportedOnceWithItsCode) {
    auto cut = [](const std::string& path) { std::filesystem::resize_file(path, 100); };
    cut(WriteRecordFile(Root(0), kCamera, 202401011201, {{0, MakePacket(0x50, 0, 9)}}));
    WriteRecordFile(Root(0), kCamera, 202401011203,
                    {{0, MakePacket(0x50, 0, 10)},
                     {500, MakePacket(0x50, 0, 11), 2},
                     {1000, MakePacket(0x50, 0, 12), 2}});
    cut(WriteRecordFile(Root(0), kCamera, 202401011204, {{0, MakePacket(0x50, 0, 13)}}));
    struct Case {
        int32_t speed;
        std::vector<int32_t> times;
        std::vector<int32_t> errors;
    } cases[] = {
        {1,
         {0, 5000, 10000, 14600, kUnread, 120000, 150000, 180000, kUnread, kUnread},
         {QST_ERROR_READ, QST_ERROR_RECORD_KIND, QST_ERROR_READ}},
        {-4,
         {kUnread, kUnread, 120000, kUnread, 14600, 10000, 0},
         {QST_ERROR_READ, QST_ERROR_RECORD_KIND, QST_ERROR_READ}},
    };
    for (const Case& c : cases) {
        CGraber reader(kCamera, &roots_);
        StorTime position{c.speed > 0 ? kNoon : kNoon + 299, 0};
        ASSERT_TRUE(reader.Open(1, c.speed, {kNoon, 0}, {kNoon + 299, 0}, position)) << c.speed;
        std::vector<Read> reads = ReadAll(reader);
        EXPECT_EQ(Times(reads), c.times) << c.speed;
        EXPECT_EQ(Errors(reads), c.errors) << c.speed;
    }
}

}  // namespace
