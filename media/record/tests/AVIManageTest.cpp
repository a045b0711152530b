/*
 * Drives the AVI recorder and the converter from stored recordings to AVI through their managers,
 * and checks what ends up on disk. In the recorder tests a frame goes in under a camera id, the
 * writer found for that camera opens a file at a key frame, and names, headers and error codes are
 * compared with what is expected. The converter tests either hand reports straight to the manager
 * or record a short clip and convert it, with a sink gathering the reports. A started conversion
 * needs the virtual clock pumped before its finish arrives.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "media/record/AVIRecordManage.h"
#include "media/record/BinAVIConvertManage.h"
#include "media/record/tests/RecordTestUtil.h"
#include "mediakit/tests/TestStreams.h"
#include "tests/SmallDisk.h"

using namespace RecordMan;
using record_test::kNoon;
using record_test::MakeFrame;
using record_test::PumpUntil;
using record_test::TempDir;

namespace {

// Recordings are started, found and stopped by this id, while the frames carry kMediaKey in their
// own camera field. As the two differ, mixing them up shows as a refused frame.
constexpr uint32_t kConvertCamera = 0x61;
constexpr uint32_t kMediaKey = 0x7001;

std::string FileName(const std::wstring& path) {
    return std::filesystem::path(WideToUtf8(path)).filename().string();
}

// A key frame of the camera's stream at noon plus `micros`.
record_test::TestFrame KeyFrame(int32_t micros = 123456) {
    record_test::TestFrame frame =
        MakeFrame(kMediaKey, 3, true, 0, kNoon, micros, mediakit_test::H264Key(11, 9));
    // For the default 123456 microseconds the expected file names end in 456, the last three
    // digits of that number, not in the 123 whole milliseconds.
    MakeTimeValue(kNoon, micros, frame.frame.time);
    return frame;
}

// The directory is declared before the manager, so the manager is destroyed first, while the
// directory object still exists.
class AVIRecordTest : public ::testing::Test {
protected:
    // The path goes in with a trailing slash. GetRecordPath gives it back without one, and setting
    // it again without one counts as no change.
    void SetUp() override { ASSERT_TRUE(manage_.SetRecordPath((dir_.WPath("avi") + L"/").c_str())); }
    // Look the writer up again after each StartRecord: starting a camera anew replaces its writer,
    // so a pointer kept from before may be stale.
    CAVIRecordWriter* Writer() { return manage_.FindWriter(kConvertCamera); }

    TempDir dir_;
    CAVIRecordManage manage_;
};

// Each pass starts the same camera again under another name. In "a/b:c" the slash and the colon
// are dropped, leaving "abc", and an empty name becomes "Unknown". One key frame is enough to open
// the file.
TEST_F(AVIRecordTest, FileNamesCarryTheCleanedNameAndTheFrameTime) {
    struct Case {
        const wchar_t* name;
        const char* file;
    } cases[] = {
        {L"a/b:c", "abc-20240101120000456.avi"},
        {L"", "Unknown-20240101120000456.avi"},
        {L"Gate", "Gate-20240101120000456.avi"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(manage_.StartRecord(kConvertCamera, kMediaKey, c.name));
        auto frame = KeyFrame();
        ASSERT_TRUE(manage_.InputData(kConvertCamera, &frame.frame, 0));
        EXPECT_EQ(FileName(Writer()->FilePath()), c.file);
        EXPECT_TRUE(std::filesystem::exists(WideToUtf8(Writer()->FilePath())));
    }
    EXPECT_EQ(std::wstring(manage_.GetRecordPath()), dir_.WPath("avi"));
}

// The rate in a video stream header (frames per second times 100, over a scale of 100).
uint32_t HeaderRate(const std::wstring& path) {
    std::ifstream in(WideToUtf8(path), std::ios::binary);
    // The rate is the little-endian number in bytes 132 to 135, so 136 bytes are read: 2500, or
    // 0x09C4, is stored as C4 09 00 00. The buffer starts as zeros, so a missing file, or one that
    // ends before byte 132, gives 0.
    unsigned char bytes[136] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof(bytes));
    return uint32_t(bytes[132]) | uint32_t(bytes[133]) << 8 | uint32_t(bytes[134]) << 16 |
           uint32_t(bytes[135]) << 24;
}

// A single frame gives no time span to work a rate out of, so the header takes the rate passed
// with the frame: 25 becomes 25 * 100 = 2500, and 0 becomes 15 * 100 = 1500.
TEST_F(AVIRecordTest, AFileTooShortToMeasureTakesTheCamerasFrameRate) {
    const struct {
        uint32_t cameraRate;
        uint32_t headerRate;
    } cases[] = {{25, 2500}, {0, 1500}};  // unknown: the writer's own default of 15
    for (const auto& c : cases) {
        ASSERT_TRUE(manage_.StartRecord(kConvertCamera, kMediaKey, L"Gate"));
        auto frame = KeyFrame();
        ASSERT_TRUE(manage_.InputData(kConvertCamera, &frame.frame, c.cameraRate));
        // The path is kept before the stop, because afterwards the camera has no recording to ask
        // for it.
        const std::wstring path = Writer()->FilePath();
        manage_.StopRecord(kConvertCamera);
        EXPECT_EQ(HeaderRate(path), c.headerRate) << c.cameraRate;
    }
}

// The same frame is fed three times, so the time in the name stays the same and only the number in
// brackets can tell the files apart.
TEST_F(AVIRecordTest, ATakenNameIsNumberedAndNoRecordingIsOverwritten) {
    ASSERT_TRUE(manage_.StartRecord(kConvertCamera, kMediaKey, L"Gate"));
    auto frame = KeyFrame();
    ASSERT_TRUE(manage_.InputData(kConvertCamera, &frame.frame, 0));
    Writer()->OnAVISplit();  // the file ends; the next key frame has the same time
    ASSERT_TRUE(manage_.InputData(kConvertCamera, &frame.frame, 0));
    EXPECT_EQ(FileName(Writer()->FilePath()), "Gate-20240101120000456(1).avi");
    Writer()->Close();
    // The plain name and (1) are taken by the recordings above and 2 to 50 by these files, so the
    // first free number is 51.
    for (int n = 2; n <= 50; ++n)
        std::ofstream(dir_.Path("avi") + "/Gate-20240101120000456(" + std::to_string(n) + ").avi") << "kept";
    ASSERT_TRUE(manage_.InputData(kConvertCamera, &frame.frame, 0));
    EXPECT_EQ(FileName(Writer()->FilePath()), "Gate-20240101120000456(51).avi");
    // The first of the planted files is read back: had the writer opened it for a recording, its
    // text would be gone.
    std::ifstream first(dir_.Path("avi") + "/Gate-20240101120000456(2).avi");
    std::string kept;
    first >> kept;
    EXPECT_EQ(kept, "kept");
}

// Five frames that must not open a file are tried first, and the key frame after them shows that
// the refusals left the recording usable.
TEST_F(AVIRecordTest, FramesBeforeTheFirstKeyFrameOpenNothing) {
    EXPECT_FALSE(manage_.StartRecord(kConvertCamera, 0, L"Gate"));
    EXPECT_FALSE(manage_.StartRecord(0, kMediaKey, L"Gate"));
    ASSERT_TRUE(manage_.StartRecord(kConvertCamera, kMediaKey, L"Gate"));
    // This same audio frame is accepted at the end of the test; what has changed by then is that a
    // key frame has opened a file.
    auto audio = MakeFrame(kMediaKey, 1, true, 0, kNoon, 0);
    EXPECT_FALSE(manage_.InputData(kConvertCamera, &audio.frame, 0));
    auto delta = MakeFrame(kMediaKey, 3, false, 1, kNoon, 0);
    EXPECT_FALSE(manage_.InputData(kConvertCamera, &delta.frame, 0));
    auto noHeader = KeyFrame();
    noHeader.frame.codecFlag = 0;
    EXPECT_FALSE(manage_.InputData(kConvertCamera, &noHeader.frame, 0));
    auto foreign = KeyFrame();
    // The frame's camera field is matched against the media key given to StartRecord, not against
    // the camera id passed to InputData.
    foreign.frame.camera = kMediaKey + 1;
    EXPECT_FALSE(manage_.InputData(kConvertCamera, &foreign.frame, 0));
    auto played = KeyFrame();
    // Apart from its type this is a good key frame, so a type of 17 is enough to have it refused.
    played.frame.frameType = 17;
    EXPECT_FALSE(manage_.InputData(kConvertCamera, &played.frame, 0));
    EXPECT_FALSE(Writer()->IsFileOpen());
    auto key = KeyFrame();
    ASSERT_TRUE(manage_.InputData(kConvertCamera, &key.frame, 0));
    EXPECT_TRUE(manage_.InputData(kConvertCamera, &audio.frame, 0));
}

// The writer takes only frames behind a media data header: a bare stream, as the frame flags it or
// with no header that fits, opens no file and the writer tells why until a frame is written.
TEST_F(AVIRecordTest, ABareStreamOpensNoFileAndTellsWhy) {
    auto flagged = KeyFrame();
    flagged.frame.codecFlag = 0;
    auto stripped = KeyFrame();
    // Pointer and length move together by 10 bytes, so the payload still ends where it did.
    // codecFlag stays as it was, so the writer has to look at the bytes to find that no header
    // fits.
    stripped.frame.payload += 10;
    stripped.frame.payloadLength -= 10;
    for (auto* bare : {&flagged, &stripped}) {
        ASSERT_TRUE(manage_.StartRecord(kConvertCamera, kMediaKey, L"Gate"));
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(manage_.InputData(kConvertCamera, &bare->frame, 0));
            EXPECT_FALSE(Writer()->IsFileOpen());
            EXPECT_EQ(manage_.GetRecordError(kConvertCamera), kAVIRecordNoMediaHeader);
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir_.Path("avi")));
    }
    auto key = KeyFrame();
    ASSERT_TRUE(manage_.InputData(kConvertCamera, &key.frame, 0));
    // A written frame clears the error that the bare streams left. A camera without a recording
    // reads as OK too, so this code alone does not show that a camera is recording.
    EXPECT_EQ(manage_.GetRecordError(kConvertCamera), kAVIRecordOK);
    EXPECT_EQ(manage_.GetRecordError(kConvertCamera + 1), kAVIRecordOK);
}

// Files may grow to `bytes` only while it lives; the signal of a write past it is ignored.
class FileSizeLimit {
public:
    // The limit and the signal's action belong to the whole process, so the old values of both are
    // saved. The hard limit stays as it was, which lets the destructor raise the soft one again
    // without special rights.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. It is ignored before the limit is set, so that a
        // write past the limit fails with an error the writer can report.
        previous_ = signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted while the signal is still ignored, so no write can meet the low limit
    // with the previous action back in place.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    // A copy would put the saved values back a second time, perhaps while another limit is in
    // force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// A file that cannot take more is closed at once, the failure is told, and the next key frame
// starts a new file.
TEST_F(AVIRecordTest, AFailedWriteClosesTheFileAndTheNextKeyFrameOpensANewOne) {
    ASSERT_TRUE(manage_.StartRecord(kConvertCamera, kMediaKey, L"Gate"));
    // Eight of these slices make 32768 bytes, the whole of the 32 KiB limit below, and the file
    // has its headers and a key frame to hold as well, so writing must fail long before 29 slices.
    const std::vector<uint8_t> slice(4096, 0x5A);
    int files = 0;
    bool failed = false;
    {
        FileSizeLimit limit(32 * 1024);
        for (int second = 0; second < 3; ++second) {
            auto key = MakeFrame(kMediaKey, 3, true, uint16_t(second), kNoon + second, 0,
                                 mediakit_test::H264Key(11, 9));
            MakeTimeValue(kNoon + second, 0, key.frame.time);
            ASSERT_TRUE(manage_.InputData(kConvertCamera, &key.frame, 0)) << second;
            EXPECT_EQ(manage_.GetRecordError(kConvertCamera), kAVIRecordOK);
            ++files;
            // Frames go on until the file is full; then the writer has no file until the next key.
            int written = 0;
            for (uint8_t index = 1; index < 30; ++index) {
                auto delta =
                    MakeFrame(kMediaKey, 3, false, uint16_t(second), kNoon + second, index * 1000, slice);
                delta.frame.index = index;
                if (!manage_.InputData(kConvertCamera, &delta.frame, 0))
                    break;
                ++written;
            }
            // The loop offers 29 frames, so fewer than 29 written means that one was refused and
            // the loop broke off.
            EXPECT_LT(written, 29) << second;
            EXPECT_FALSE(Writer()->IsFileOpen());
            EXPECT_EQ(manage_.GetRecordError(kConvertCamera), kAVIRecordWriteFailed);
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    size_t found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("avi")))
        found += entry.path().extension() == ".avi" ? 1 : 0;
    // Each of the three key frames opened a file, and a file that ran full is kept, not removed,
    // so the directory must hold as many.
    EXPECT_EQ(found, size_t(files));
}

// On a full disk every key frame's attempt leaves nothing behind, and the disk is named as the
// reason.
TEST(AVIRecordFullDisk, LeavesNoEmptyFilesAndNamesTheDisk) {
    zelk_test::SmallDisk disk(512);
    // Where the small disk cannot be set up, the test ends here and passes without checking
    // anything.
    if (!disk.Ready())
        return;
    CAVIRecordManage manage;
    ASSERT_TRUE(manage.SetRecordPath(Utf8ToWide(disk.Folder() + "/avi").c_str()));
    ASSERT_TRUE(manage.StartRecord(kConvertCamera, kMediaKey, L"Gate"));
    // The path and the recording are set while there is room, so the full disk is met when a key
    // frame needs a file.
    disk.Fill();
    for (int second = 0; second < 5; ++second) {
        auto key =
            MakeFrame(kMediaKey, 3, true, uint16_t(second), kNoon + second, 0, mediakit_test::H264Key(11, 9));
        MakeTimeValue(kNoon + second, 0, key.frame.time);
        EXPECT_FALSE(manage.InputData(kConvertCamera, &key.frame, 0)) << second;
        EXPECT_EQ(manage.GetRecordError(kConvertCamera), kAVIRecordDiskFull) << second;
    }
    // The names are gathered rather than counted, so that a failure prints which files were left.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Folder() + "/avi"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

TEST_F(AVIRecordTest, UnchangedSettingsKeepTheFileOpen) {
    ASSERT_TRUE(manage_.StartRecordEx(kConvertCamera, kMediaKey, L"Gate", 0, 120, 2000));
    auto key = KeyFrame();
    ASSERT_TRUE(manage_.InputData(kConvertCamera, &key.frame, 0));
    ASSERT_TRUE(manage_.SetRecordPath(dir_.WPath("avi").c_str()));
    Writer()->SetOptions(0, 120, 2000);
    ASSERT_TRUE(manage_.SetCameraName(kConvertCamera, L"Ga:te"));  // cleaned, the same name
    EXPECT_TRUE(Writer()->IsFileOpen());
    // A name that really differs closes the file at once, without waiting for a frame. The next
    // key frame then opens one under the new name.
    ASSERT_TRUE(manage_.SetCameraName(kConvertCamera, L"Door"));
    EXPECT_FALSE(Writer()->IsFileOpen());
    ASSERT_TRUE(manage_.InputData(kConvertCamera, &key.frame, 0));
    ASSERT_TRUE(
        manage_.StartRecord(kConvertCamera, kMediaKey, L"Door"));  // a new writer, the old file closed
    EXPECT_FALSE(Writer()->IsFileOpen());
    EXPECT_EQ(manage_.StopRecord(kConvertCamera), 1);
    EXPECT_EQ(manage_.StopRecord(kConvertCamera), 0);
    EXPECT_FALSE(manage_.IsRecording(kConvertCamera));
}

// Gathers the manager's reports in the order in which they arrive, with the thread of the latest
// finish, for a test to compare after pumping.
struct ConvertEvents : IBinAVIConvertManageSink {
    void OnConvertFinish() override {
        ++finished;
        finishThread = std::this_thread::get_id();
    }
    void OnConvertProgress(int percent) override { progress.push_back(percent); }
    void OnConvertError(int code) override { errors.push_back(code); }
    int finished = 0;
    std::thread::id finishThread;
    std::vector<int> progress;
    std::vector<int> errors;
};

// The clock is declared first, so it outlives the manager. The sink is declared after the manager
// and destroyed before it, so TearDown has to unregister it while it still exists.
class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override { manage_.Register(&events_); }
    void TearDown() override { manage_.Unregister(&events_); }
    zplat::VirtualClock clock_{1000, int64_t(kNoon) * 1000};
    TempDir dir_;
    CBinAVIConvertManage manage_;
    ConvertEvents events_;
};

// The manager's handlers are called directly, with no converter behind them. Progress is held to
// the range 0 to 100: -5 becomes 0, 130 becomes 100 and 42 passes unchanged.
TEST_F(ConvertTest, ReportsAreClampedAndMapped) {
    manage_.OnConvertProgress(static_cast<IAVIConverter*>(nullptr), -5);
    manage_.OnConvertProgress(static_cast<IAVIConverter*>(nullptr), 130);
    manage_.OnConvertProgress(static_cast<IAVIConverter*>(nullptr), 42);
    EXPECT_EQ(events_.progress, (std::vector<int>{0, 100, 42}));
    // No record is told as 65, a failed conversion as 66, a file that cannot be created as 67 and
    // a full destination as 68. Code 0 in an error report comes out as 66 too.
    for (int32_t code : {int32_t(QST_ERROR_NO_RECORD), int32_t(QST_ERROR_CONVERT), 0,
                         int32_t(QST_ERROR_CREATE_FILE), int32_t(QST_ERROR_DEST_FULL)}) {
        QSTErrorInfo error{};
        error.code = code;
        manage_.OnConvertError(static_cast<IAVIConverter*>(nullptr), &error);
    }
    EXPECT_EQ(events_.errors, (std::vector<int>{65, 66, 66, 67, 68}));
}

TEST_F(ConvertTest, SettingsAreCheckedBeforeTheLibraryIsAsked) {
    // Camera 0 is dropped together with its name, so the two lists stay in step: 5 is left with
    // "x".
    const uint32_t cameras[] = {0, 5};
    const wchar_t* names[] = {L"", L"x"};
    ASSERT_TRUE(manage_.SetCameraList(cameras, names, 2));
    EXPECT_EQ(manage_.Cameras(), std::vector<uint32_t>{5});
    EXPECT_EQ(manage_.Names(), std::vector<std::string>{"x"});
    // A list with no usable camera is refused, and the one set before stays in force.
    const uint32_t zero[] = {0};
    EXPECT_FALSE(manage_.SetCameraList(zero, nullptr, 1));
    EXPECT_EQ(manage_.Cameras(), std::vector<uint32_t>{5});
    TimeValue from, to;
    from.seconds = kNoon;
    to.seconds = kNoon + 60;
    EXPECT_FALSE(manage_.StartConvert(&from, &to));  // no source folder
    const std::wstring source = dir_.WPath();
    const wchar_t* sources[] = {source.c_str()};
    ASSERT_TRUE(manage_.SetSourcePath(sources, 1));
    ASSERT_TRUE(manage_.SetDestPath(dir_.WPath("out").c_str()));
    // The source and destination are set by now; what is refused here is an end that lies before
    // the start.
    EXPECT_FALSE(manage_.StartConvert(&to, &from));
    EXPECT_FALSE(manage_.PauseConvert());
    EXPECT_FALSE(manage_.ResumeConvert());
    EXPECT_FALSE(manage_.IsConverting());
}

TEST_F(ConvertTest, ConvertsARecordedClip) {
    ASSERT_TRUE(record_test::RecordClip(clock_, dir_.Path("store"), kConvertCamera, L"Lane", kNoon, 4));
    const std::wstring source = dir_.WPath("store");
    const wchar_t* sources[] = {source.c_str()};
    ASSERT_TRUE(manage_.SetSourcePath(sources, 1));
    ASSERT_TRUE(manage_.SetDestPath(dir_.WPath("out").c_str()));
    const wchar_t* names[] = {L"Lane"};
    ASSERT_TRUE(manage_.SetCameraList(&kConvertCamera, names, 1));
    TimeValue from, to;
    from.seconds = kNoon;
    // The clip is four seconds long from noon, so a range up to 12:00:59 covers it whole.
    to.seconds = kNoon + 59;
    ASSERT_TRUE(manage_.StartConvert(&from, &to));
    // Pausing a paused conversion and resuming a running one both count as success.
    EXPECT_TRUE(manage_.PauseConvert());
    EXPECT_TRUE(manage_.PauseConvert());
    EXPECT_TRUE(manage_.IsPaused());
    EXPECT_TRUE(manage_.ResumeConvert());
    EXPECT_TRUE(manage_.ResumeConvert());
    // The wait ends on an error as well, so a failed conversion shows in the next check and not as
    // a wait that ran out.
    ASSERT_TRUE(PumpUntil(clock_, [&] { return events_.finished == 1 || !events_.errors.empty(); }));
    EXPECT_TRUE(events_.errors.empty());
    // The library hands its reports to the thread that set it up, so the manager lets the finished
    // converter go there and is ready for the next conversion.
    EXPECT_EQ(events_.finishThread, std::this_thread::get_id());
    EXPECT_FALSE(manage_.IsConverting());
    // The second conversion uses the same settings and is stopped without pumping: the stop must
    // have taken hold by the time it returns.
    ASSERT_TRUE(manage_.StartConvert(&from, &to));
    manage_.StopConvert();
    EXPECT_FALSE(manage_.IsConverting());
    // The sink was not cleared in between, so reports of either conversion are checked here.
    for (int percent : events_.progress) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
    bool written = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("out")))
        written = written || entry.path().extension() == ".avi";
    EXPECT_TRUE(written);
}

}  // namespace
