/*
 * Tests the conversion of recorded minutes into AVI files, with ffprobe as the judge of what was
 * written. The fixture stores three one-minute record files for each of two cameras and installs
 * itself as the source of free disk space, so a test can make the destination look full or hold a
 * conversion at a chosen check. Two tests go through the QST_ functions and run the caller's loop
 * until the sink has its answer. The third drives a processor directly with task messages and
 * stops it while its thread is held in such a check.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "mediakit/tests/TestStreams.h"
#include "platform/clock.h"
#include "platform/winmsg.h"
#include "storage/aviconverter.h"
#include "storage/comanager.h"
#include "storage/searchfunc.h"
#include "storage/storvex.h"
#include "storage/tests/pumpuntil.h"
#include "storage/tests/storetest.h"

using namespace Storvex;
using storvex_test::kNoon;
using storvex_test::TempDir;
using storvex_test::TestPacket;
using storvex_test::WriteRecordFile;

namespace {

constexpr int kFramesPerMinute = 10;  // one every 200 ms from the minute's start

// An MPEG-4 frame as the recorder stores it: type 0x50, the media data header, then the codec
// data; the first two frames of each minute are P-frames, then a key frame every five.
std::vector<uint8_t> Frame(int index, int32_t sec, bool key) {
    // The index runs on over the minutes and is stored high byte first, unlike the two time words
    // below, which go low byte first.
    std::vector<uint8_t> p = {0x50, uint8_t(key ? 0 : 1), uint8_t(index >> 8), uint8_t(index), 0, 0, 0, 0, 10,
                              0};
    // Five frames make a second, so index 14 is 800000 microseconds into its second. This matches
    // the caller's seconds only while kFramesPerMinute is a multiple of five.
    for (uint32_t v : {uint32_t(sec), uint32_t(index % 5) * 200000u}) {
        for (int i = 0; i < 4; ++i) {
            p.push_back(uint8_t(v >> (8 * i)));
        }
    }
    std::vector<uint8_t> codec = key ? mediakit_test::MakeMpeg4KeyFrame(1000, 352, 288, 200)
                                     : std::vector<uint8_t>{0, 0, 1, 0xB6, 0x50, 1, 2, 3, 4, 5, 6, 7};
    p.insert(p.end(), codec.begin(), codec.end());
    return p;
}

// Video stream codec and frame count as ffprobe reads them, "codec,count".
std::string Probe(const std::string& path) {
    // The path stands in single quotes for the shell, so it must not contain one itself. nb_frames
    // is the count the container states, not one made by decoding.
    std::string command =
        "ffprobe -v quiet -select_streams v:0 -show_entries stream=codec_name,nb_frames "
        "-of csv=p=0 '" +
        path + "' 2>/dev/null";
    std::string out;
    // When the pipe cannot be opened or ffprobe prints nothing, the result is empty and the
    // caller's comparison fails.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
            out += chunk;
        }
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

// Keeps what the converter reports, in order of arrival. The members are unguarded because results
// are delivered on the thread that started the task, here the test's own.
struct ConverterSink : IAVIConverterSink {
    void OnConvertFinish(IAVIConverter*) override { ++finished; }
    void OnConvertProgress(IAVIConverter*, int32_t percent) override { progress.push_back(percent); }
    void OnConvertError(IAVIConverter*, const QSTErrorInfo* error) override { errors.push_back(error->code); }
    std::vector<int32_t> progress;
    std::vector<int32_t> errors;
    int finished = 0;
};

class AviConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the module starts, so that no conversion asks the real disk.
        SetDiskSpaceSource([this](const std::wstring&, uint64_t& freeBytes, uint64_t& totalBytes) {
            freeBytes = freeMB_.load() * storvex_test::kMB;
            totalBytes = 100000 * storvex_test::kMB;
            // The count starts at 1, so the default blockAt_ of -1 never matches. It covers each
            // query since SetUp, so one more query ahead of a conversion would move the point
            // where it is held.
            if (++checks_ == blockAt_) {
                reached_ = true;
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                // Holds the converting thread until the stop has changed the processor's state;
                // the deadline keeps a stop that never comes from hanging the test.
                while (blockedProc_->State() != kConvertStopped &&
                       std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::yield();
                }
            }
            return true;
        });
        ASSERT_TRUE(QST_InitQSTModule());
        root_ = dir_.Root("store");
        out_ = dir_.Root("out");
        for (uint32_t camera : {0x1f2u, 0x2au}) {
            for (int minute = 0; minute < 3; ++minute) {
                std::vector<TestPacket> packets;
                for (int i = 0; i < kFramesPerMinute; ++i) {
                    int index = minute * kFramesPerMinute + i;
                    // The frame's own time and its offset in the file must agree: i = 7 gives
                    // second 1 and 400000 microseconds, and an offset of 1400 ms.
                    int32_t sec = kNoon + minute * 60 + i / 5;
                    packets.push_back({uint32_t(i * 200), Frame(index, sec, i % 5 == 2)});
                }
                // The key is the minute written as year, month, day, hour and minute, so adding to
                // it works only while the minutes stay below 60.
                WriteRecordFile(WideToUtf8(root_), camera, 202401011200 + minute, packets);
            }
        }
    }
    void TearDown() override {
        // The module goes first, while the space source is still in place; then the source is
        // cleared, because it holds a pointer to this fixture.
        QST_UninitQSTModule();
        SetDiskSpaceSource({});
    }
    // Runs the caller's loop until the condition holds, the worker idle before each step.
    bool WaitUntil(const std::function<bool()>& done) {
        return storvex_test::PumpUntil(clock_, done, {100000, 20, 20, true});
    }
    IAVIConverter* MakeConverter(const char* const* names, int32_t split = -1) {
        const wchar_t* roots[] = {root_.c_str()};
        // Id 0 is invalid and is passed over together with the name beside it, so the third name
        // still belongs to 0x2a.
        uint32_t cameras[] = {0x1f2, 0, 0x2a};
        return QST_CreateCommonAVIConverter(roots, 1, out_.c_str(), cameras, names, 3, &sink_, 1, 0, split,
                                            -1);
    }
    std::vector<std::string> Written() {
        std::vector<std::string> names;
        for (const std::string& path : storvex_test::ListFiles(WideToUtf8(out_), ".avi")) {
            names.push_back(std::filesystem::path(path).filename().string());
        }
        return names;
    }

    zplat::VirtualClock clock_{1000};
    TempDir dir_;
    std::wstring root_;
    std::wstring out_;
    ConverterSink sink_;
    // Atomic, like the other values shared during a conversion, because the test thread sets it
    // and the space source reads it on the converting thread.
    std::atomic<uint64_t> freeMB_{50000};
    std::atomic<int> checks_{0};
    // Plain, like blockedProc_, so both must be set before the start message is sent.
    int blockAt_ = -1;
    std::atomic<bool> reached_{false};
    CAVIConverterProc* blockedProc_ = nullptr;
};

TEST_F(AviConverterTest, ConvertsEachCameraWithProgressAndSafeNames) {
    const char* names[] = {nullptr, "skipped with its id", "../Gate"};
    IAVIConverter* converter = MakeConverter(names);
    ASSERT_NE(converter, nullptr);
    // Ends at 12:02:59, past the last stored frame at 12:02:01.8, so all three minutes are in
    // range.
    QSTTimeRange range{{kNoon, 0}, {kNoon + 179, 0}};
    ASSERT_TRUE(converter->Start(&range));
    EXPECT_FALSE(converter->Start(&range));
    ASSERT_TRUE(WaitUntil([&] { return sink_.finished == 1; }));
    EXPECT_TRUE(sink_.errors.empty());
    ASSERT_FALSE(sink_.progress.empty());
    for (size_t i = 0; i < sink_.progress.size(); ++i) {
        // Progress must rise strictly from above 0 and stay below 100; the end is told by
        // OnConvertFinish alone.
        EXPECT_GT(sink_.progress[i], i == 0 ? 0 : sink_.progress[i - 1]);
        EXPECT_LT(sink_.progress[i], 100);
    }
    EXPECT_GE(sink_.progress.back(), 50);  // the second camera's share
    // Each file begins at its camera's first key frame, the third frame of 12:00.
    ASSERT_EQ(Written(),
              (std::vector<std::string>{".._Gate_20240101120000.avi", "Cam000001f2_20240101120000.avi"}));
    for (const std::string& name : Written()) {
        // Three minutes of ten frames, less the two P-frames before the first key frame.
        EXPECT_EQ(Probe(WideToUtf8(out_) + name), "mpeg4,28") << name;
    }
    EXPECT_TRUE(converter->Stop());
    EXPECT_TRUE(QST_DelIAVIConverter(converter));
}

TEST_F(AviConverterTest, ErrorsOfRangeAndFullDestination) {
    IAVIConverter* converter = MakeConverter(nullptr);
    QSTTimeRange backwards{{kNoon + 10, 0}, {kNoon, 0}};
    EXPECT_FALSE(converter->Start(&backwards));
    // The error is already there when Start returns, without running the loop.
    EXPECT_EQ(sink_.errors, std::vector<int32_t>{QST_ERROR_BAD_RANGE});
    QSTTimeRange range{{kNoon, 0}, {kNoon + 179, 0}};
    EXPECT_FALSE(converter->Start(&range));  // still running until stopped
    EXPECT_TRUE(converter->Stop());
    // A destination that fails once the conversion runs says how.
    const struct {
        const char* name;
        uint64_t freeMB;
        bool takesNoFile;  // a folder holds the first file's name
        int32_t error;
        const char* written;  // the first camera's file as ffprobe reads it; null: none
    } cases[] = {
        {"full", 5, false, QST_ERROR_DEST_FULL, "mpeg4,1"},  // closed after its first frame
        {"takes no file", 50000, true, QST_ERROR_CREATE_FILE, nullptr},
    };
    const std::string out = WideToUtf8(out_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round would write the same file names, so the folder is emptied to keep the count
        // of files its own.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        if (c.takesNoFile) {
            // No file at all is expected in this case, which holds only if 0x2a is converted
            // before 0x1f2, although MakeConverter lists it last. The folder's name ends in .avi
            // too, so Written must not list folders.
            std::filesystem::create_directory(out + "Cam0000002a_20240101120000.avi");
        }
        freeMB_ = c.freeMB;
        sink_.errors.clear();
        ASSERT_TRUE(converter->Start(&range));
        ASSERT_TRUE(WaitUntil([&] { return !sink_.errors.empty(); }));
        EXPECT_EQ(sink_.errors, std::vector<int32_t>{c.error});
        // A conversion that failed reports its error and no finish.
        EXPECT_EQ(sink_.finished, 0);
        ASSERT_EQ(Written().size(), c.written != nullptr ? 1u : 0u);
        if (c.written != nullptr) {
            EXPECT_EQ(Probe(out + Written()[0]), c.written);
        }
        // Needed after a failure as well, or the next round's Start would be refused.
        EXPECT_TRUE(converter->Stop());
    }
    QST_DelIAVIConverter(converter);

    const wchar_t* relative[] = {L"relative"};
    uint32_t camera = 0x2a;
    // A relative root, a relative destination and an empty camera list are each refused with null,
    // which leaves nothing to delete.
    EXPECT_EQ(QST_CreateIAVIConverter(relative, 1, out_.c_str(), &camera, 1, &sink_), nullptr);
    EXPECT_EQ(QST_CreateIAVIConverter(nullptr, 0, L"relative/out", &camera, 1, &sink_), nullptr);
    EXPECT_EQ(QST_CreateIAVIConverter(nullptr, 0, out_.c_str(), &camera, 0, &sink_), nullptr);
}

TEST_F(AviConverterTest, StopMidwayLeavesAFinishedFile) {
    std::vector<std::wstring> roots = {root_};
    CAVIConverterProc processor(roots, {{0x2a, "Gate"}}, ConvertSettings{out_, 1, -1, -1});
    blockedProc_ = &processor;
    blockAt_ = 12;  // the free-space check after the twelfth packet waits for the stop
    auto start = std::make_unique<TaskMessage>();
    start->code = kMsgConvertStart;
    // A time takes two words, so the start fills words 0 and 1 and the end words 2 and 3.
    start->SetTime(0, {kNoon, 0});
    start->SetTime(2, {kNoon + 179, 0});
    processor.OnMessage(std::move(start));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!reached_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    // The stop is sent only once the conversion is known to be held, so it lands neither before
    // the first frame nor after the last.
    ASSERT_TRUE(reached_);
    auto stop = std::make_unique<TaskMessage>();
    stop->code = kMsgConvertStop;
    // The held thread waits for the stopped state, so the stop has to set that state before it
    // waits for the thread; the other way round, both would sit until the deadline.
    processor.OnMessage(std::move(stop));  // returns once the thread has ended
    ASSERT_EQ(Written(), std::vector<std::string>{"Gate_20240101120000.avi"});
    // Closed and readable, with the frames converted before the stop and not the rest.
    std::string probed = Probe(WideToUtf8(out_) + Written()[0]);
    // Must hold before the number is read: the 6 below skips "mpeg4,", and a shorter text would be
    // read past its end.
    ASSERT_EQ(probed.rfind("mpeg4,", 0), 0u) << probed;
    int frames = std::atoi(probed.c_str() + 6);
    EXPECT_GT(frames, 0);
    // 28 is what a complete conversion of one camera gives, 30 frames less the two before the
    // first key frame.
    EXPECT_LT(frames, 28);
}

}  // namespace
