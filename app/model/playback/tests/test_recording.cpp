// The record settings and the live, playback and download recorders over logging record modules:
// which module hears what, in which order, as cameras, switches, rights and names change.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/core/tests/CoreFakes.h"
#include "app/model/playback/RecordMan.h"
#include "app/model/playback/RecordPBDownMan.h"
#include "app/model/playback/RecordPBMan.h"
#include "app/model/playback/RecordRTMan.h"
#include "app/model/playback/tests/PlaybackFixture.h"
#include "app/model/playback/tests/RecordFakes.h"
#include "app/model/servers/tests/FakeServerTree.h"
#include "platform/clock.h"

namespace playback_test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr uint32_t kLiveMode = 1;
constexpr uint32_t kPlaybackMode = 2;

MediaFrame Frame(uint32_t mediaHandle, uint32_t type, uint32_t seconds = 0, int32_t micros = 0) {
    MediaFrame frame;
    frame.mediaHandle = mediaHandle;
    frame.type = type;
    frame.time.seconds = seconds;
    frame.time.extra = micros;
    return frame;
}

// The frame lives until the end of the call it is passed to.
const MediaFrame* Ptr(const MediaFrame& frame) {
    return &frame;
}

class RecordingTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        folder = fs::temp_directory_path() / ("zelk_recording_" + std::to_string(::getpid()));
        cameraKernel = std::make_unique<RecordKernel>(&cameras, &alarms, &intra);
        // Cameras 1 and 2 share the media handle 50 (one device seen twice); 3 has its own.
        cameras.Add(1, servers_test::Camera(50, 9, L"Gate"));
        cameras.Add(2, servers_test::Camera(50, 9, L"Gate2"));
        cameras.Add(3, servers_test::Camera(70, 8, L"Yard"));
        cameraKernel->topServers = {{1, 9}, {2, 9}, {3, 8}};
        ASSERT_TRUE(settings->SetRecordPath(Utf8ToWide(folder.string())));
        recordMan = std::make_unique<CRecordMan>(settings, &bin, &avi, &loc);
    }
    void TearDown() override {
        live.reset();
        played.reset();
        downloads.reset();
        recordMan.reset();
        cameraKernel.reset();
        fs::remove_all(folder);
        PlaybackTest::TearDown();
    }
    void MakeLive() {
        playMode.mode = kLiveMode;
        live = std::make_unique<CRecordRTMan>(recordMan.get(), &playMode, &playSetting, cameraKernel.get(),
                                              &serverKernel, &bin, &avi, &loc, &right, &timers);
        modules.Take();
    }
    void MakePlayed() {
        played = std::make_unique<CRecordPBMan>(recordMan.get(), &playMode, &playSetting, cameraKernel.get(),
                                                &serverKernel, &bin, &avi, &loc, &right);
        modules.Take();
    }
    void MakeDownloads() {
        downloads = std::make_unique<CRecordPBDownMan>(recordMan.get(), cameraKernel.get(), &serverKernel,
                                                       &bin, &avi);
        modules.Take();
    }
    // Record on with cameras 1 and 3 live (media 50 and 70) and camera 2 downloading (media 60).
    void RecordLiveAndADownload() {
        playSetting.rtRecord = true;
        MakeLive();
        MakeDownloads();
        live->AddCamera(1, 50);
        live->AddCamera(3, 70);
        downloads->StartRecord(2, 60, CRecordFormatCore::kBin);
    }
    void Privilege(uint32_t server) {
        serverKernel.Notify(
            zelk::COperator<IServerPriviligeSink, &IServerPriviligeSink::OnServerPrivilige, uint32_t>(
                server));
    }
    void Rename(uint32_t camera) {
        cameraKernel->Notify(
            zelk::COperator<ICameraRenameSink, &ICameraRenameSink::OnCameraRename, uint32_t>(camera));
    }
    void StateChange(uint32_t camera, uint32_t state) {
        cameras.cameras[camera].state = state;
        cameraKernel->Notify(
            zelk::COperator<ICameraStateChangeSink, &ICameraStateChangeSink::OnCameraStateChange, uint32_t>(
                camera));
    }
    std::string Path() const { return folder.string(); }

    servers_test::FakeCameraManage cameras;
    servers_test::FakeAlarmManage alarms;
    servers_test::FakeIntraManage intra;
    servers_test::FakeWindowTimers timers;
    std::unique_ptr<RecordKernel> cameraKernel;
    coretest::FakeServerKernel serverKernel;
    ModuleLog modules;
    FakeBin bin{modules};
    FakeAVI avi{modules};
    FakeLOC loc{modules};
    fs::path folder;
    std::unique_ptr<CRecordMan> recordMan;
    std::unique_ptr<CRecordRTMan> live;
    std::unique_ptr<CRecordPBMan> played;
    std::unique_ptr<CRecordPBDownMan> downloads;
};

TEST_F(RecordingTest, SettingsReachTheStorageLibraryAndTheFolderOnlyWhileSomethingRecords) {
    recordMan.reset();
    settings->SetRecordReserveDay(30);
    modules.Take();
    recordMan = std::make_unique<CRecordMan>(settings, &bin, &avi, &loc);
    // No folder yet: nothing records.
    const Lines start = modules.Take();
    ASSERT_EQ(start.size(), 4u);
    EXPECT_EQ(start[0], "bin hours 720");
    EXPECT_EQ(start[3], "bin flags 0");

    const fs::path other = folder / "other";
    ASSERT_TRUE(settings->SetRecordPath(Utf8ToWide(other.string())));
    EXPECT_EQ(modules.Take(), Lines{});
    EXPECT_TRUE(recordMan->SetRTRecording(true));
    EXPECT_EQ(modules.Take(), (Lines{"bin path 1 " + other.string(), "avi path " + other.string(),
                                     "loc path " + other.string()}));
    EXPECT_TRUE(fs::is_directory(other));
    // A second recorder does not push it again; a change while recording goes out at once.
    EXPECT_TRUE(recordMan->SetPBDownRecording(true));
    EXPECT_EQ(modules.Take(), Lines{});
    ASSERT_TRUE(settings->SetRecordPath(Utf8ToWide(folder.string())));
    EXPECT_EQ(modules.Take().size(), 3u);
    EXPECT_TRUE(recordMan->SetRTRecording(false));
    EXPECT_FALSE(recordMan->SetPBDownRecording(false));
    EXPECT_EQ(modules.Take(), Lines{});
}

TEST_F(RecordingTest, LiveFormatOneIsHeldOncePerMediaHandleAndHandedOver) {
    playSetting.rtRecord = true;
    MakeLive();
    live->AddCamera(1, 50);
    live->AddCamera(2, 50);
    live->AddCamera(3, 70);
    EXPECT_EQ(modules.Take(), (Lines{"bin path 1 " + Path(), "avi path " + Path(), "loc path " + Path(),
                                     "bin add 50 Gate", "bin add 70 Yard"}));
    live->WriteFrame(2, Ptr(Frame(50, 2)));
    EXPECT_EQ(modules.Take(), Lines{});
    // Losing the right on camera 1's server hands the format to camera 2, reached elsewhere.
    cameraKernel->topServers[2] = 8;
    right.recordDenied = {1};
    Privilege(9);
    EXPECT_EQ(modules.Take(), (Lines{"bin remove 50", "bin add 50 Gate2"}));
    right.recordDenied.clear();
    Privilege(9);
    EXPECT_EQ(modules.Take(), Lines{});
    EXPECT_TRUE(live->RemoveCamera(1));
    EXPECT_EQ(modules.Take(), Lines{});
    live->WriteFrame(2, Ptr(Frame(50, 2)));
    EXPECT_EQ(modules.Take(), Lines{"bin write 2 11"});
    // A frame of an earlier stream of the camera is not written.
    live->WriteFrame(2, Ptr(Frame(51, 2)));
    EXPECT_EQ(modules.Take(), Lines{});
    EXPECT_TRUE(live->RemoveCamera(2));
    EXPECT_FALSE(live->RemoveCamera(3));
    EXPECT_EQ(modules.Take(), (Lines{"bin remove 50", "bin remove 70"}));
}

TEST_F(RecordingTest, LiveSwitchesFollowRightsAndOnlyTheLiveMode) {
    MakeLive();
    right.recordDenied = {3};
    live->AddCamera(1, 50);
    live->AddCamera(2, 50);
    live->AddCamera(3, 70);
    EXPECT_EQ(modules.Take(), Lines{});
    playSetting.rtRecord = true;
    playSetting.OnRTPlayRecord();
    EXPECT_EQ(modules.Take(),
              (Lines{"bin path 1 " + Path(), "avi path " + Path(), "loc path " + Path(), "bin add 50 Gate"}));
    // AVI on twice starts a new file for every camera with the right.
    playSetting.rtRecordAVI = true;
    playSetting.OnRTPlayRecordAVI();
    playSetting.OnRTPlayRecordAVI();
    EXPECT_EQ(modules.Take(), (Lines{"avi start 1 50 Gate 0 120 2000", "avi start 2 50 Gate2 0 120 2000",
                                     "avi start 1 50 Gate 0 120 2000", "avi start 2 50 Gate2 0 120 2000"}));
    // In another mode the switches, renames and rights change nothing here.
    playMode.mode = kPlaybackMode;
    playSetting.recordLOC = true;
    playSetting.OnPlayRecordLOC();
    cameras.cameras[1].name = L"Door";
    Rename(1);
    right.recordDenied = {1, 2, 3};
    Privilege(9);
    EXPECT_EQ(modules.Take(), Lines{});
    playMode.mode = kLiveMode;
    Rename(1);
    EXPECT_EQ(modules.Take(), (Lines{"bin name 50 Door", "avi name 1 Door"}));
    // Losing the right closes everything; getting it back opens what the switches ask.
    Privilege(9);
    EXPECT_EQ(modules.Take(), (Lines{"bin remove 50", "avi stop 1", "avi stop 2"}));
    right.recordDenied = {3};
    Privilege(9);
    EXPECT_EQ(modules.Take(),
              (Lines{"bin add 50 Door", "avi start 1 50 Door 0 120 2000", "loc start 1 50 Door",
                     "avi start 2 50 Gate2 0 120 2000", "loc start 2 50 Gate2"}));
    playSetting.rtRecord = false;
    playSetting.OnRTPlayRecord();
    EXPECT_EQ(modules.Take(), Lines{"bin remove 50"});
}

TEST_F(RecordingTest, RefusedFormatIsNotHeldButTheEntryStillCounts) {
    playSetting.rtRecord = true;
    playSetting.rtRecordAVI = true;
    modules.refused = {"bin"};
    MakeLive();
    live->AddCamera(1, 50);
    EXPECT_EQ(modules.Take(), (Lines{"bin path 1 " + Path(), "avi path " + Path(), "loc path " + Path(),
                                     "bin add 50 Gate", "avi start 1 50 Gate 0 120 2000"}));
    live->WriteFrame(1, Ptr(Frame(50, 2)));
    EXPECT_EQ(modules.Take(), Lines{"avi write 1 2 25"});
    // Nothing holds format 1 for the handle, so the other camera may take it.
    modules.refused.clear();
    live->AddCamera(2, 50);
    EXPECT_EQ(modules.Take(), (Lines{"bin add 50 Gate2", "avi start 2 50 Gate2 0 120 2000"}));
    // A camera without the right records nothing but keeps the folder pushed.
    live->RemoveCamera(1);
    live->RemoveCamera(2);
    modules.Take();
    right.recordDenied = {3};
    live->AddCamera(3, 70);
    EXPECT_EQ(modules.Take(), (Lines{"bin path 1 " + Path(), "avi path " + Path(), "loc path " + Path()}));
}

TEST_F(RecordingTest, LiveRecordingClockFollowsVideoFrames) {
    zplat::VirtualClock clock(5000);
    playSetting.recordLOC = true;
    MakeLive();
    live->AddCamera(1, 50);
    EXPECT_EQ(live->GetRecordInfo(1), nullptr);
    EXPECT_EQ(live->GetRecordInfo(9), nullptr);
    live->WriteFrame(1, Ptr(Frame(50, 2, 100, 700000)));
    zplat::AdvanceVirtualClock(1500);
    const TimeValue* now = live->GetRecordInfo(1);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(Time(*now), "102.200000");
    EXPECT_EQ(now->date, 0u);
    // Audio is written but does not move the clock.
    live->WriteFrame(1, Ptr(Frame(50, 1, 300, 0)));
    EXPECT_EQ(Time(*live->GetRecordInfo(1)), "102.200000");
    // A camera recording nothing keeps no clock.
    playSetting.recordLOC = false;
    live->AddCamera(3, 70);
    live->WriteFrame(3, Ptr(Frame(70, 2, 100, 0)));
    EXPECT_EQ(live->GetRecordInfo(3), nullptr);
}

TEST_F(RecordingTest, LiveRecordingClockAcrossTheTickWrap) {
    zplat::VirtualClock clock(0xFFFFFF00u);
    playSetting.recordLOC = true;
    MakeLive();
    live->AddCamera(1, 50);
    live->WriteFrame(1, Ptr(Frame(50, 7, 10, 0)));
    zplat::AdvanceVirtualClock(0x200);
    // 0xFFFFFFFF - tick + now: one millisecond short of the true 512.
    EXPECT_EQ(Time(*live->GetRecordInfo(1)), "10.511000");
}

TEST_F(RecordingTest, PlaybackRecorderActsInRemotePlaybackOnly) {
    playMode.mode = kPlaybackMode;
    playSetting.recordAVI = true;
    MakeLive();
    MakePlayed();
    playMode.mode = kPlaybackMode;
    played->AddCamera(3, 70);
    EXPECT_EQ(modules.Take(), (Lines{"bin path 1 " + Path(), "avi path " + Path(), "loc path " + Path(),
                                     "avi start 3 70 Yard 0 120 2000"}));
    played->WriteFrame(3, Ptr(Frame(70, 2)));
    EXPECT_EQ(modules.Take(), Lines{"avi write 3 2 12"});
    playSetting.recordLOC = true;
    playSetting.OnPlayRecordLOC();
    EXPECT_EQ(modules.Take(), Lines{"loc start 3 70 Yard"});
    playMode.mode = kLiveMode;
    playSetting.recordLOC = false;
    playSetting.OnPlayRecordLOC();
    playSetting.record = true;
    playSetting.OnPBPlayRecord();
    EXPECT_EQ(modules.Take(), Lines{});
    EXPECT_FALSE(played->RemoveCamera(3));
    EXPECT_EQ(modules.Take(), (Lines{"avi stop 3", "loc stop 3"}));
}

TEST_F(RecordingTest, DownloadsOfferTwoFormatsAndWriteOnlyWhatTheyHold) {
    MakeDownloads();
    EXPECT_EQ(downloads->GetRecordFormats(1, 50), 3u);
    downloads->StartRecord(1, 50, 3);
    EXPECT_EQ(modules.Take(), (Lines{"bin path 1 " + Path(), "avi path " + Path(), "loc path " + Path(),
                                     "bin add 50 Gate", "avi start 1 50 Gate 0 120 2000"}));
    EXPECT_EQ(downloads->GetRecordFlags(1), 3u);
    EXPECT_EQ(downloads->GetRecordFormats(2, 50), 2u);
    EXPECT_EQ(downloads->GetRecordFormats(3, 70), 3u);
    // Renames reach both modules at once, in every play mode.
    playMode.mode = kPlaybackMode;
    cameras.cameras[1].name = L"Door";
    Rename(1);
    EXPECT_EQ(modules.Take(), (Lines{"bin name 50 Door", "avi name 1 Door"}));
    downloads->WriteFrame(1, Ptr(Frame(50, 2)));
    downloads->WriteFrame(1, Ptr(Frame(50, 4)));
    EXPECT_EQ(modules.Take(),
              (Lines{"bin write 2 22", "avi write 1 2 12", "bin write 4 22", "avi write 1 4 12"}));
    // No format, or local files only: an entry that writes nothing but keeps the folder pushed.
    downloads->StartRecord(2, 50, 0);
    downloads->StartRecord(3, 70, 4);
    downloads->WriteFrame(2, Ptr(Frame(50, 2)));
    downloads->WriteFrame(3, Ptr(Frame(70, 2)));
    EXPECT_EQ(modules.Take(), Lines{});
    EXPECT_EQ(downloads->GetRecordFlags(3), 0u);
    EXPECT_TRUE(downloads->StopRecord(1));
    EXPECT_EQ(modules.Take(), (Lines{"bin remove 50", "avi stop 1"}));
    EXPECT_TRUE(downloads->StopRecord(2));
    EXPECT_FALSE(downloads->StopRecord(3));
    EXPECT_EQ(downloads->GetRecordFlags(1), 0u);
    EXPECT_EQ(modules.Take(), Lines{});
}

// An AVI failure is told once, until a frame is written again; the download then did not finish.
TEST_F(RecordingTest, AVIFailuresAreToldOnceAndMarkTheDownloadFailed) {
    struct Told : IRecordAVIErrorSink {
        void OnRecordAVIError(uint32_t camera, int error) override {
            lines.push_back(std::to_string(camera) + " " + std::to_string(error));
        }
        Lines lines;
    } told;
    zelk::RegisterSink<IRecordAVIErrorSink>(recordMan.get(), &told);
    MakeDownloads();
    downloads->StartRecord(1, 50, 2);
    EXPECT_FALSE(downloads->HasFailed(1));
    const struct {
        int error;
        Lines told;
    } steps[] = {
        {0, {}},
        {RecordMan::kAVIRecordNoMediaHeader, {"1 1"}},
        {RecordMan::kAVIRecordNoMediaHeader, {}},
        {RecordMan::kAVIRecordWriteFailed, {"1 3"}},
        {RecordMan::kAVIRecordWriteFailed, {}},
        {0, {}},
        {RecordMan::kAVIRecordWriteFailed, {"1 3"}},
    };
    for (const auto& step : steps) {
        avi.error = step.error;
        downloads->WriteFrame(1, Ptr(Frame(50, 2)));
        EXPECT_EQ(told.lines, step.told) << step.error;
        told.lines.clear();
    }
    EXPECT_TRUE(downloads->HasFailed(1));
    EXPECT_FALSE(downloads->HasFailed(3));
    zelk::UnregisterSink<IRecordAVIErrorSink>(recordMan.get(), &told);
}

// A failure of the storage library is told once per kind and marks a download failed: a download
// whose files were not all written did not finish. A store that does not cycle takes nothing more
// once its disk is full or cannot hold every camera's minute: the live switch goes off so its
// button no longer reads as recording, and the failure is told as a stop. Anything else waits or
// goes on with the next minute, and is told so.
TEST_F(RecordingTest, StorageFailuresAreToldAndMarkTheDownloadFailed) {
    struct Told : IRecordStorageErrorSink {
        void OnRecordStorageError(uint32_t camera, int code, bool stopped) override {
            lines.push_back(std::to_string(camera) + " " + std::to_string(code) +
                            (stopped ? " stopped" : ""));
        }
        Lines lines;
    } told;
    zelk::RegisterSink<IRecordStorageErrorSink>(recordMan.get(), &told);
    RecordLiveAndADownload();
    downloads->StartRecord(4, 80, CRecordFormatCore::kBin);
    modules.Take();
    using namespace RecordMan;
    const struct {
        uint32_t mediaHandle;
        int code;
        Lines told;
        Lines modules;
        int policy = kRecordPolicyKeep;
    } steps[] = {
        {70, kWriterFailed, {"3 1"}, {}},  // a minute already recorded, a failed write ...
        {70, kWriterFailed, {}, {}},
        {70, kWriterNoRoot, {"3 3"}, {}},
        {70, kWriterFailed, {}, {}},             // told already, however the waits in between
        {70, kWriterFailed + 32, {"3 33"}, {}},  // a kind of its own, however far its number
        {80, kWriterFailed, {"4 1"}, {}},
        {80, kWriterStorageFull, {"4 2"}, {}, kRecordPolicyCycle},  // the download waits for room
        {80, kWriterReadOnly, {"4 8"}, {}},  // ... or for a disk it can write, whatever the policy
        {70, kWriterStorageFull, {"3 2 stopped"}, {"bin remove 70", "bin remove 50"}},
        {70, kWriterStorageFull, {}, {}},
        {60, kWriterDiskTooSmall, {"2 4 stopped"}, {"bin remove 60"}},
        {99, kWriterStorageFull, {}, {}},
    };
    for (const auto& step : steps) {
        bin.policy = step.policy;
        bin.WriterError(step.mediaHandle, step.code);
        EXPECT_EQ(told.lines, step.told) << step.mediaHandle << " " << step.code;
        EXPECT_EQ(modules.Take(), step.modules) << step.mediaHandle << " " << step.code;
        told.lines.clear();
    }
    EXPECT_FALSE(playSetting.rtRecord);
    EXPECT_TRUE(downloads->HasFailed(2));
    EXPECT_EQ(downloads->GetRecordFlags(2), 0u);
    EXPECT_TRUE(downloads->HasFailed(4));
    EXPECT_EQ(downloads->GetRecordFlags(4), CRecordFormatCore::kBin);
    zelk::UnregisterSink<IRecordStorageErrorSink>(recordMan.get(), &told);
}

// What the event log hears of recording that changed without the operator's hand.
struct Notices : IRecordNoticeSink {
    void OnRecordNotice(int notice) override { lines.push_back(std::to_string(notice)); }
    Lines lines;
    Lines Take() { return std::exchange(lines, {}); }
};

// A cycling store refuses a minute for want of room: the cameras stay recording and Record stays on;
// the log hears once as the first camera waits and once as the last one records again. A camera
// closed while it waits ends its wait without a word.
TEST_F(RecordingTest, ACyclingStoreWithoutRoomPausesRecordingAndTheLogHearsOnceEachWay) {
    Notices notices;
    zelk::RegisterSink<IRecordNoticeSink>(recordMan.get(), &notices);
    settings->SetRecordPolicy(2);
    RecordLiveAndADownload();
    modules.Take();
    using namespace RecordMan;
    const std::string paused = std::to_string(kRecordPausedFull), goesOn = std::to_string(kRecordGoesOn);
    const struct {
        uint32_t mediaHandle;
        int code;
        Lines notices;
    } steps[] = {
        {70, kWriterResumed, {}},  // room again with nothing waiting: the store's everyday word
        {50, kWriterStorageFull, {paused}}, {50, kWriterStorageFull, {}}, {70, kWriterStorageFull, {}},
        {60, kWriterStorageFull, {}},       {50, kWriterResumed, {}},     {60, kWriterResumed, {}},
        {70, kWriterResumed, {goesOn}},     {70, kWriterResumed, {}},     {70, kWriterStorageFull, {paused}},
    };
    for (const auto& step : steps) {
        bin.WriterError(step.mediaHandle, step.code);
        EXPECT_EQ(notices.Take(), step.notices) << step.mediaHandle << " " << step.code;
    }
    EXPECT_EQ(modules.Take(), Lines{});
    EXPECT_TRUE(playSetting.rtRecord);
    live->WriteFrame(3, Ptr(Frame(70, 2)));
    EXPECT_EQ(modules.Take(), Lines{"bin write 2 11"});
    // A download that waited missed minutes: it did not finish.
    EXPECT_TRUE(downloads->HasFailed(2));
    EXPECT_EQ(downloads->GetRecordFlags(2), CRecordFormatCore::kBin);
    EXPECT_TRUE(live->RemoveCamera(3));
    EXPECT_EQ(modules.Take(), Lines{"bin remove 70"});
    bin.WriterError(70, kWriterResumed);
    bin.WriterError(50, kWriterStorageFull);
    EXPECT_EQ(notices.Take(), Lines{paused});
    zelk::UnregisterSink<IRecordNoticeSink>(recordMan.get(), &notices);
}

// No answer of the store ends the recording the operator turned on: on a cycling store, and without
// a usable record folder or a disk that can be written on any store, the cameras wait; the log says
// once why and once that recording goes on, and Record stays on. Only a store that does not cycle
// stops for want of room, as it is set to. A failed write is the camera's own and waits for
// nothing; a minute left on the disk is the store's, told each time, and no failure at all.
TEST_F(RecordingTest, NoAnswerOfTheStoreEndsRecordingOnACyclingStore) {
    Notices notices;
    zelk::RegisterSink<IRecordNoticeSink>(recordMan.get(), &notices);
    using namespace RecordMan;
    const std::string goesOn = std::to_string(kRecordGoesOn), left = std::to_string(kRecordMinuteLeft);
    const struct {
        int policy;
        int code;
        bool recording;  // Record on and both cameras still recording afterwards
        Lines told;      // as both cameras report it twice
        Lines resumed;   // as both cameras report room again
    } cases[] = {
        {kRecordPolicyCycle, kWriterStorageFull, true, {std::to_string(kRecordPausedFull)}, {goesOn}},
        {kRecordPolicyCycle, kWriterDiskTooSmall, true, {std::to_string(kRecordPausedSmall)}, {goesOn}},
        {kRecordPolicyCycle, kWriterNoRoot, true, {std::to_string(kRecordPausedNoRoot)}, {goesOn}},
        {kRecordPolicyCycle, kWriterMinuteKept, true, {std::to_string(kRecordMinuteKept)}, {goesOn}},
        {kRecordPolicyCycle, kWriterDiskAbsent, true, {std::to_string(kRecordPausedAbsent)}, {goesOn}},
        {kRecordPolicyCycle, kWriterFailed, true, {}, {}},
        {kRecordPolicyCycle, kWriterMinuteLeft, true, {left, left, left, left}, {}},
        {kRecordPolicyKeep, kWriterNoRoot, true, {std::to_string(kRecordPausedNoRoot)}, {goesOn}},
        {kRecordPolicyKeep, kWriterReadOnly, true, {std::to_string(kRecordPausedReadOnly)}, {goesOn}},
        {kRecordPolicyKeep, kWriterDiskAbsent, true, {std::to_string(kRecordPausedAbsent)}, {goesOn}},
        {kRecordPolicyKeep, kWriterFailed, true, {}, {}},
        {kRecordPolicyKeep, kWriterStorageFull, false, {std::to_string(kRecordStoppedFull)}, {}},
        {kRecordPolicyKeep, kWriterDiskTooSmall, false, {std::to_string(kRecordStoppedSmall)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.policy) + " " + std::to_string(c.code));
        settings->SetRecordPolicy(c.policy);
        playSetting.rtRecord = true;
        MakeLive();
        live->AddCamera(1, 50);
        live->AddCamera(3, 70);
        modules.Take();
        for (int round = 0; round < 2; ++round) {
            bin.WriterError(50, c.code);
            bin.WriterError(70, c.code);
        }
        EXPECT_EQ(notices.Take(), c.told);
        EXPECT_EQ(live->IsMinuteKept(), c.code == kWriterMinuteKept);
        EXPECT_EQ(playSetting.rtRecord, c.recording);
        const Lines closed = c.recording ? Lines{} : Lines{"bin remove 50", "bin remove 70"};
        EXPECT_EQ(modules.Take(), closed);
        bin.WriterError(50, kWriterResumed);
        EXPECT_EQ(notices.Take(), Lines{});
        bin.WriterError(70, kWriterResumed);
        EXPECT_EQ(notices.Take(), c.resumed);
        EXPECT_FALSE(live->IsMinuteKept());
        live->WriteFrame(3, Ptr(Frame(70, 2)));
        const Lines written = c.recording ? Lines{"bin write 2 11"} : Lines{};
        EXPECT_EQ(modules.Take(), written);
        live.reset();
        modules.Take();
    }
    zelk::UnregisterSink<IRecordNoticeSink>(recordMan.get(), &notices);
}

// A camera that leaves while it waits, closed or gone offline, waits no longer: once the other one
// records again the log says that recording goes on, and the next wait is said again. When the
// only camera that waits goes offline its wait ends without a word; back online, its recorder says
// whether it waits again (said again) or records: then the log's last word, that recording waits,
// is answered.
TEST_F(RecordingTest, ACameraThatLeavesWhileItWaitsNoLongerCountsAsWaiting) {
    Notices notices;
    zelk::RegisterSink<IRecordNoticeSink>(recordMan.get(), &notices);
    settings->SetRecordPolicy(RecordMan::kRecordPolicyCycle);
    using namespace RecordMan;
    const std::string paused = std::to_string(kRecordPausedFull), goesOn = std::to_string(kRecordGoesOn);
    // What camera 3's recorder says afterwards, and what the log hears of it.
    using Steps = std::vector<std::pair<int, Lines>>;
    const Steps another = {
        {kWriterResumed, {goesOn}}, {kWriterStorageFull, {paused}}, {kWriterResumed, {goesOn}}};
    const struct {
        const char* how;
        uint32_t leaving;  // camera 1 beside camera 3, or camera 3 alone
        std::function<void()> leave;
        Steps after;
    } cases[] = {
        {"offline", 1, [this] { StateChange(1, 0); }, another},
        {"closed", 1, [this] { live->RemoveCamera(1); }, another},
        {"alone offline, back with room",
         3,
         [this] { StateChange(3, 3); },
         {{kWriterResumed, {goesOn}}, {kWriterResumed, {}}}},
        {"alone offline, back still without room",
         3,
         [this] { StateChange(3, 3); },
         {{kWriterStorageFull, {paused}}, {kWriterResumed, {goesOn}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        playSetting.rtRecord = true;
        cameras.cameras[c.leaving].state = 1;
        MakeLive();
        if (c.leaving != 3) {
            live->AddCamera(1, 50);
            bin.WriterError(50, kWriterStorageFull);
        }
        live->AddCamera(3, 70);
        bin.WriterError(70, kWriterStorageFull);
        EXPECT_EQ(notices.Take(), Lines{paused});
        c.leave();
        // Back online, a camera without room waits only once the store says so again.
        StateChange(c.leaving, 1);
        EXPECT_EQ(notices.Take(), Lines{});
        for (const auto& [code, told] : c.after) {
            bin.WriterError(70, code);
            EXPECT_EQ(notices.Take(), told) << code;
        }
        live.reset();
        modules.Take();
    }
    zelk::UnregisterSink<IRecordNoticeSink>(recordMan.get(), &notices);
}

// Record is the operator's: live windows that close leave it on. While no live camera is open
// recording waits, and once the windows settle the log says so; it says that recording goes on once
// a live camera opens. A page of cameras (every window closed, then others opened) says nothing,
// nor does Record turned off while it waits.
TEST_F(RecordingTest, RecordWaitsWhileNoLiveCameraIsOpenAndGoesOnWhenOneOpens) {
    Notices notices;
    zelk::RegisterSink<IRecordNoticeSink>(recordMan.get(), &notices);
    playSetting.rtRecord = true;
    MakeLive();
    const std::string waits = std::to_string(kRecordWaitsForLive), goesOn = std::to_string(kRecordGoesOnLive);
    const struct {
        const char* step;
        std::function<void()> act;
        Lines told;
        bool waiting;
    } steps[] = {
        {"open two",
         [this] {
             live->AddCamera(1, 50);
             live->AddCamera(3, 70);
         },
         {},
         false},
        {"close both",
         [this] {
             live->RemoveCamera(1);
             live->RemoveCamera(3);
         },
         {waits},
         true},
        {"open one", [this] { live->AddCamera(3, 70); }, {goesOn}, false},
        {"next page",
         [this] {
             live->RemoveCamera(3);
             live->AddCamera(1, 50);
         },
         {},
         false},
        {"close it", [this] { live->RemoveCamera(1); }, {waits}, true},
        {"Record off", [this] { playSetting.SetRTPlayRecord(false); }, {}, false},
        {"Record on", [this] { playSetting.SetRTPlayRecord(true); }, {waits}, true},
        {"open again", [this] { live->AddCamera(1, 50); }, {goesOn}, false},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(notices.Take(), Lines{}) << step.step << ": said before the windows settled";
        timers.TickAll();
        EXPECT_EQ(notices.Take(), step.told) << step.step;
        EXPECT_EQ(live->IsWaiting(), step.waiting) << step.step;
        EXPECT_TRUE(timers.timers.empty()) << step.step;
    }
    EXPECT_TRUE(playSetting.rtRecord);
    zelk::UnregisterSink<IRecordNoticeSink>(recordMan.get(), &notices);
}

// Camera names come from servers: one named like a path still records inside the record folder.
TEST_F(RecordingTest, CameraNamedLikeAPathRecordsInsideTheFolder) {
    cameras.cameras[1].name = L"../x";
    IPlayRecordLOC* files = CreatePlayRecordLOC();
    playSetting.recordLOC = true;
    playMode.mode = kLiveMode;
    {
        const fs::path records = folder / "records";
        ASSERT_TRUE(settings->SetRecordPath(Utf8ToWide(records.string())));
        CRecordMan recordFiles(settings, &bin, &avi, files);
        CRecordRTMan recorder(&recordFiles, &playMode, &playSetting, cameraKernel.get(), &serverKernel, &bin,
                              &avi, files, &right, &timers);
        recorder.AddCamera(1, 50);
        const uint8_t data[16] = {};
        MediaFrame frame = Frame(50, 2, 1700000000, 0);
        frame.data = data;
        frame.size = sizeof(data);
        frame.packet = data;
        frame.value2 = sizeof(data);
        recorder.WriteFrame(1, &frame);
        recorder.RemoveCamera(1);
        int inside = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            inside += entry.is_regular_file() && entry.path().parent_path() == records;
        EXPECT_GE(inside, 1);
        EXPECT_FALSE(fs::exists(folder / "x"));
    }
    ReleasePlayRecordLOC(files);
}

}  // namespace
}  // namespace playback_test
