// Snapshot names, the caption a page feeds, and uploads through the test-built plug-in.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "plovix/ControlUtil.h"
#include "plovix/NuvraUploadMan.h"
#include "plovix/tests/EventLog.h"

namespace plovix {
namespace {

TEST(SnapshotFileName, DropsWhatNoFileNameHoldsAndStampsToTheMillisecond) {
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 3;
    time.wDay = 4;
    time.wHour = 5;
    time.wMinute = 6;
    time.wSecond = 7;
    time.wMilliseconds = 8;
    // Fields are padded with zeros: month 3 becomes 03 and millisecond 8 becomes 008. An empty
    // second part leaves no extra underscore.
    EXPECT_EQ(SnapshotFileName(L"a/b:c", L"", time), L"abc_20260304050607008");
    EXPECT_EQ(SnapshotFileName(L"<gate>|1", L"NuvraUpload", time), L"gate1_NuvraUpload_20260304050607008");
    // When nothing remains of the name, the underscore before the time still stays.
    EXPECT_EQ(SnapshotFileName(L"\\*?\"", L"", time), L"_20260304050607008");
}

TEST(FeedCaption, LinesInAddressSpeedDirectionOrder) {
    // The order in the text does not matter, and a missing field leaves out its whole line.
    // Numbers may stand with or without quotes. Text without braces, or with the closing one
    // first, gives an empty caption.
    const struct {
        std::wstring text;
        std::wstring caption;
    } cases[] = {
        {L"{\"Direction\": \"North\", \"Speed\": \"36\", \"Name\": \"x\", \"Address\": \"Road 5\"}",
         L"位置: Road 5\n速度: 36 km/h\n方向: North"},
        {L"{\"Speed\":36}", L"速度: 36 km/h"},
        {L"{ \"Address\" : \"Gate \" }", L"位置: Gate"},
        {L"\"Speed\": 36", L""},
        {L"}{\"Speed\": 36", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        // The inputs are plain ASCII, so narrowing them character by character for the failure
        // message loses nothing.
        EXPECT_EQ(FeedCaption(c.text), c.caption) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(ExtractBetween, MarkersAndTrimming) {
    EXPECT_EQ(ExtractBetween(L"a: b ,c", L":", L","), L"b");
    // An empty start marker means from the beginning of the text.
    EXPECT_EQ(ExtractBetween(L"a: b ,c", L"", L","), L"a: b");
    // A marker that is not found gives an empty result, not the rest of the text. The next line
    // shows the same for the start marker.
    EXPECT_EQ(ExtractBetween(L"a: b ,c", L":", L";"), L"");
    EXPECT_EQ(ExtractBetween(L"a: b ,c", L"x", L""), L"");
}

class UploadTest : public testing::Test {
protected:
    // control_ is built from log_, so log_ has to be declared first. The destructor body releases
    // the control while the log still exists.
    UploadTest() : control_(plovix_test::NewControl(log_)) {}
    ~UploadTest() override { static_cast<IDispatch*>(control_)->Release(); }

    plovix_test::EventLog log_;
    CPlovix* control_;
};

TEST_F(UploadTest, TwoUploadsRunTogetherAndAreReportedInStartOrder) {
    CNuvraUploadMan uploads(*control_);
    ASSERT_TRUE(uploads.StartUpload(9, 1, L"/tmp/cam_NuvraUpload_1", L"pair 1"));
    ASSERT_TRUE(uploads.StartUpload(8, 1, L"/tmp/cam_NuvraUpload_2", L"pair 2"));
    // Polls for at most 500 x 10 ms, about 5 seconds, and stops as soon as both lines are there.
    for (int i = 0; i < 500 && log_.lines.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        uploads.CollectFinishedUploads();
    }
    // The path is cut to its file name, and the second argument comes before the first. Upload 9
    // stands ahead of 8, so the order is that of starting and not of the numbers.
    EXPECT_EQ(log_.lines, (std::vector<std::wstring>{L"43 cam_NuvraUpload_1 pair 1 1 9",
                                                     L"43 cam_NuvraUpload_2 pair 2 1 8"}));
}

TEST_F(UploadTest, AFailedUploadFiresNothing) {
    {
        CNuvraUploadMan uploads(*control_);
        ASSERT_TRUE(uploads.StartUpload(9, 1, L"/tmp/shot", L"fail at once"));
        // Leaving waits for the running call; its failure is not reported.
    }
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(UploadTest, ClosingWaitsForAHungPluginOnlyAWhile) {
    // The clock starts before the manager exists and is read after its block, so the measured time
    // includes the wait in its destructor.
    const auto start = std::chrono::steady_clock::now();
    {
        CNuvraUploadMan uploads(*control_);
        ASSERT_TRUE(uploads.StartUpload(9, 1, L"/tmp/shot", L"fail at once"));
        ASSERT_TRUE(uploads.StartUpload(8, 1, L"/tmp/shot", L"hang"));
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, kUploadCloseWait);
    // The two extra seconds leave room for a slow machine. Without an upper bound, a wait without
    // end would look like a long one.
    EXPECT_LT(waited, kUploadCloseWait + std::chrono::seconds(2));
    EXPECT_TRUE(log_.lines.empty());
    // The plug-in stays loaded under the abandoned call, and later uploads still work.
    CNuvraUploadMan uploads(*control_);
    ASSERT_TRUE(uploads.StartUpload(7, 1, L"/tmp/cam_NuvraUpload_3", L"later"));
    for (int i = 0; i < 500 && log_.lines.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        uploads.CollectFinishedUploads();
    }
    EXPECT_EQ(log_.lines, std::vector<std::wstring>{L"43 cam_NuvraUpload_3 later 1 7"});
}

// A finished upload is forgotten whether it failed or not; an answer that fills the plug-in's buffer
// without an end is read to the buffer's size.
TEST_F(UploadTest, FinishedUploadsLeaveNoJobAndAnAnswerStopsAtTheBuffer) {
    CNuvraUploadMan uploads(*control_);
    ASSERT_TRUE(uploads.StartUpload(9, 1, L"/tmp/shot", L"fail at once"));
    ASSERT_TRUE(uploads.StartUpload(8, 2, L"/tmp/shot", L"fill"));
    // Nothing has been collected yet, so an upload that has already failed still counts.
    EXPECT_EQ(uploads.PendingUploads(), 2u);
    // Waits on the number of jobs and not on the log, because the failed upload writes no line.
    for (int i = 0; i < 500 && uploads.PendingUploads() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        uploads.CollectFinishedUploads();
    }
    EXPECT_EQ(uploads.PendingUploads(), 0u);
    // The plug-in's buffer holds 4096 characters and the answer fills it without an end, so the
    // text must stop there.
    EXPECT_EQ(log_.lines, std::vector<std::wstring>{L"43 " + std::wstring(4096, L'x') + L" 2 8"});
}

}  // namespace
}  // namespace plovix
