#include "mediakit/AVIWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "base/tests/SyncLog.h"
#include "mediakit/FPSStat.h"
#include "mediakit/tests/TestFiles.h"

using mediakit_test::LE16;
using mediakit_test::LE32;
using mediakit_test::ReadAll;
using mediakit_test::ScratchFolder;
using mediakit_test::Tag;

TEST(AVIWriter, LayoutHeaderChunksAndIndex) {
    ScratchFolder folder;
    AVIWriter writer;
    ASSERT_EQ(writer.Open(folder.Wide("a.avi"), 352, 288, 0.0f, 1, 8000, 3), 0);
    std::vector<uint8_t> odd(5, 0xAB);
    std::vector<uint8_t> even(6, 0xCD);
    uint8_t header[3] = {1, 2, 3};
    EXPECT_EQ(writer.WriteVideo(odd.data(), 5, true), 1);
    EXPECT_EQ(writer.WriteVideoEx(header, 3, even.data(), 6, false), 2);
    writer.WriteAudio(even.data(), 6);
    EXPECT_EQ(writer.GetFileSize(), 326u + 13 + 1 + 17 + 1 + 14);
    writer.Close();
    EXPECT_EQ(writer.GetFileSize(), 0u);

    std::vector<uint8_t> f = ReadAll(folder.path() / "a.avi");
    ASSERT_EQ(f.size(), 326u + 46 + 8 + 48);
    struct Field {
        size_t at;
        uint32_t value;
    };
    const Field fields[] = {
        {4, uint32_t(f.size() - 8)},
        {16, 294},
        {28, 56},
        {32, 66666},
        {44, 0x810},
        {48, 2},
        {56, 2},
        {60, 352 * 288 * 3},
        {64, 352},
        {68, 288},
        {92, 116},
        {128, 100},
        {132, 1500},
        {140, 2},
        {168, 40},
        {172, 40},
        {176, 352},
        {180, 288},
        {216, 94},
        {252, 2},
        {256, 16000},
        {264, 3},
        {292, 18},
        {300, 8000},
        {304, 16000},
        {318, 4 + 46},
    };
    for (const Field& field : fields) {
        EXPECT_EQ(LE32(f, field.at), field.value) << "offset " << field.at;
    }
    EXPECT_EQ(Tag(f, 0), "RIFF");
    EXPECT_EQ(Tag(f, 112), "h264");
    EXPECT_EQ(Tag(f, 188), "h264");
    EXPECT_EQ(Tag(f, 232), "auds");
    EXPECT_EQ(Tag(f, 322), "movi");
    EXPECT_EQ(LE16(f, 160), 352);
    EXPECT_EQ(LE16(f, 186), 24);
    EXPECT_EQ(LE16(f, 296), 1);

    // Chunks: 00db (5 bytes + pad), 00dc (9 bytes + pad), 01wb (6 bytes); the index counts from movi.
    EXPECT_EQ(Tag(f, 326), "00db");
    EXPECT_EQ(Tag(f, 326 + 14), "00dc");
    EXPECT_EQ(Tag(f, 326 + 14 + 18), "01wb");
    const size_t idx = 326 + 46;
    EXPECT_EQ(Tag(f, idx), "idx1");
    EXPECT_EQ(LE32(f, idx + 4), 48u);
    const uint32_t expected[3][3] = {{0x10, 4, 5}, {0, 4 + 5 + 8 + 1, 9}, {0x10, 18 + 9 + 8 + 1, 6}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(LE32(f, idx + 8 + 16 * i + 4), expected[i][0]) << i;
        EXPECT_EQ(LE32(f, idx + 8 + 16 * i + 8), expected[i][1]) << i;
        EXPECT_EQ(LE32(f, idx + 8 + 16 * i + 12), expected[i][2]) << i;
        // The entry's offset points at the chunk id, counted from the movi tag.
        EXPECT_EQ(Tag(f, 322 + expected[i][1]), i == 0 ? "00db" : i == 1 ? "00dc" : "01wb");
    }
}

// The frame time and rate fields hold the largest signed value for streams far outside any camera's.
// A finished file stays whole through a power cut: its last write (the header with the final
// sizes) is on the disk before the close ends, and so is its name in the folder.
TEST(AVIWriter, AClosedFileIsOnTheDisk) {
    ScratchFolder folder;
    base_test::SyncLog log;
    AVIWriter writer;
    ASSERT_EQ(writer.Open(folder.Wide("a.avi"), 352, 288, 0.0f, 1, 8000, 3), 0);
    std::vector<uint8_t> frame(5000, 0xAB);
    EXPECT_EQ(writer.WriteVideo(frame.data(), int(frame.size()), true), 1);
    writer.Close();
    const std::vector<base_test::SyncEvent> events = log.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].path, (folder.path() / "a.avi").string());
    EXPECT_FALSE(events[0].folder);
    EXPECT_EQ(events[0].size, std::filesystem::file_size(folder.path() / "a.avi"));
    EXPECT_EQ(ReadAll(folder.path() / "a.avi").size(), events[0].size);
    EXPECT_EQ(events[1].path, folder.path().string());
    EXPECT_EQ(events[1].entries, std::set<std::string>{"a.avi"});
}

TEST(AVIWriter, ExtremeFrameRatesKeepTheirFieldsInRange) {
    const struct {
        float rate;
        uint32_t frameTime;  // microseconds per frame, at 32
        uint32_t rate100;    // frames per 100 seconds, at 132
    } cases[] = {
        {25.0f, 40000, 2500},
        {1e-5f, 2147483647u, 0},
        {1e9f, 0, 2147483647u},
        {std::numeric_limits<float>::infinity(), 0, 2147483647u},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        AVIWriter writer;
        ASSERT_EQ(writer.Open(folder.Wide("rate.avi"), 16, 16, c.rate, 1, 8000, 3), 0);
        writer.Close();
        const std::vector<uint8_t> f = ReadAll(folder.path() / "rate.avi");
        ASSERT_GE(f.size(), 136u);
        EXPECT_EQ(LE32(f, 32), c.frameTime) << c.rate;
        EXPECT_EQ(LE32(f, 132), c.rate100) << c.rate;
    }
}

TEST(AVIWriter, OpenFailsForAMissingFolderAndWriteErrorsAreKept) {
    ScratchFolder folder;
    AVIWriter writer;
    EXPECT_EQ(writer.Open(folder.Wide("none/a.avi"), 1, 1, 25.0f, 1, 8000, 0), -1);
    ASSERT_EQ(writer.Open(L"/dev/full", 1, 1, 25.0f, 1, 8000, 0), 0);
    std::vector<uint8_t> chunk(4096, 1);
    for (int i = 0; i < 16 && !writer.HasFailed(); ++i) {
        writer.WriteVideo(chunk.data(), int(chunk.size()), true);
    }
    EXPECT_TRUE(writer.HasFailed());
    const int count = writer.GetVideoCount();
    EXPECT_EQ(writer.WriteVideo(chunk.data(), 10, true), count);
    // A failed file without chunks goes, but a device is no file of ours.
    writer.Close();
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

namespace {

struct FrameStep {
    uint16_t sequence;
    uint8_t index;
    uint32_t millis;
    bool accepted;
};

void Feed(CFPSStat& stat, const std::vector<FrameStep>& steps) {
    for (const FrameStep& s : steps) {
        EXPECT_EQ(stat.Input(s.sequence, s.index, s.millis / 1000, (s.millis % 1000) * 1000), s.accepted)
            << s.sequence << "/" << int(s.index) << " at " << s.millis;
    }
}

}  // namespace

TEST(FPSStat, ContinuityAndRate) {
    CFPSStat stat;
    Feed(stat, {
                   {7, 3, 0, false},    // before the first key frame
                   {7, 0, 0, true},     // starts the statistics
                   {7, 1, 100, true},   // +100
                   {7, 2, 200, true},   // +100
                   {7, 4, 300, false},  // gap in the sequence
                   {7, 3, 300, true},   // +100
                   {8, 0, 400, true},   // key frame of the next group after index 3: +100
                   {8, 1, 500, true},   // +100
                   {8, 3, 700, false},  // index 2 lost
                   {8, 4, 800, false},  // the rest of the group cannot follow on
                   {9, 0, 1000, true},  // key frame after frames left out: counted, not added
                   {9, 1, 1100, true},  // +100
               });
    // Six intervals measured over 600 ms: the frames' own 10 a second.
    EXPECT_NEAR(stat.GetFPS(), 10.0, 1e-9);
    EXPECT_FALSE(stat.IsRateChanged());
    EXPECT_DOUBLE_EQ(CFPSStat().GetFPS(), 0.0);
}

TEST(FPSStat, DurationLimit) {
    CFPSStat stat;
    stat.SetMaxDuration(2);
    Feed(stat, {{1, 0, 0, true}, {1, 1, 1000, true}, {1, 2, 2500, true}, {2, 0, 2000, false}});
    EXPECT_TRUE(stat.IsDurationExceeded());
}

TEST(FPSStat, KeyFrameRateChange) {
    struct Case {
        const char* name;
        uint32_t firstGap;
        uint32_t secondGap;
        bool changed;
    };
    const Case cases[] = {
        {"steady", 600, 600, false},
        {"twice as fast", 1000, 500, true},
        {"time stands still", 0, 0, false},
    };
    for (const Case& c : cases) {
        CFPSStat stat;
        uint32_t t = 1000;
        for (uint16_t seq = 1; seq <= 100; ++seq) {
            for (uint8_t index = 0; index < 15; ++index) {
                uint32_t gap = seq <= 50 ? c.firstGap : c.secondGap;
                stat.Input(seq, index, t / 1000, (t % 1000) * 1000);
                t += gap / 15;
            }
        }
        EXPECT_EQ(stat.IsRateChanged(), c.changed) << c.name;
    }
}
