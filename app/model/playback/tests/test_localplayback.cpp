// Local playback: starts over a fresh layer instance, seeks in place, single-frame stepping, the
// events passed only in local playback for open cameras, the local time line, and the folders.
#include <gtest/gtest.h>

#include "app/model/playback/PBLocalTimeMan.h"
#include "app/model/playback/PBMediaLocalMan.h"
#include "app/model/playback/PlaybackLocalMan.h"
#include "app/model/playback/tests/PlaybackFixture.h"

namespace playback_test {
namespace {

constexpr uint32_t kLocalCamera = 9;

// Plays both the layer and its media manager: GetMediaManage returns the object itself, so
// whichever interface the code under test uses, its calls end in the same log. Nothing happens by
// itself after a call; answers and frames reach the sinks when a test calls Deliver.
class FakeLocalMedia : public PBLocalMan::IPBLocalMediaManage, public PBLocalMan::IPBLocalManage {
public:
    std::vector<std::string> log;
    std::set<PBLocalMan::IPBLocalMediaManageSink*> sinks;
    // The two sets are kept apart: Play marks a camera as playing without asking whether it is
    // open, while the searches answer true for an open one only.
    std::set<uint32_t> open, playing;
    int speed = 1;
    bool seekWorks = true;
    std::vector<std::wstring> folders;

    size_t Count(const std::string& line) const { return std::count(log.begin(), log.end(), line); }
    bool Register(PBLocalMan::IPBLocalMediaManageSink* s) override { return sinks.insert(s).second; }
    bool Unregister(PBLocalMan::IPBLocalMediaManageSink* s) override { return sinks.erase(s) != 0; }
    bool OpenCamera(uint32_t c) override {
        log.push_back("Open");
        // A second open of the same camera answers false, since the set already holds it, but is
        // logged all the same.
        return open.insert(c).second;
    }
    bool CloseCamera(uint32_t c) override {
        log.push_back("Close");
        // Closing also ends playback, so IsPlaying can't stay true for a closed camera.
        playing.erase(c);
        return open.erase(c) != 0;
    }
    bool SearchTime(uint32_t) override { return false; }
    bool SearchDay(uint32_t c) override {
        // The return value only says that the request was taken. The dates themselves come when
        // the test delivers OnLocalSearchDay.
        log.push_back("SearchDay");
        return open.count(c) != 0;
    }
    bool SearchHour(uint32_t c, uint32_t d) override {
        log.push_back("SearchHour:" + std::to_string(d));
        return open.count(c) != 0;
    }
    bool SearchMinu(uint32_t c, uint32_t d, int h) override {
        log.push_back("SearchMinu:" + std::to_string(d) + ":" + std::to_string(h));
        return open.count(c) != 0;
    }
    bool Play(uint32_t c, const PBLocalMan::PlayRequest* r) override {
        log.push_back("Play:" + std::to_string(r->playType) + ":" + std::to_string(r->speed) + ":" +
                      Time(r->start) + "-" + Time(r->end) + "@" + Time(r->position));
        speed = r->speed;
        playing.insert(c);
        return true;
    }
    bool Seek(uint32_t, const TimeValue* t) override {
        log.push_back("Seek:" + Time(*t));
        // The call is logged even when seekWorks is false, which lets a test see what follows a
        // failed seek.
        return seekWorks;
    }
    bool Stop(uint32_t c) override {
        log.push_back("Stop");
        return playing.erase(c) != 0;
    }
    bool Pause(uint32_t) override {
        log.push_back("Pause");
        return true;
    }
    bool Resume(uint32_t) override {
        log.push_back("Resume");
        return true;
    }
    bool NextFrame(uint32_t) override {
        log.push_back("Next");
        return true;
    }
    bool IsPlaying(uint32_t c) override { return playing.count(c) != 0; }
    bool IsPaused(uint32_t) override { return false; }
    TimeValue GetPlayTime(uint32_t) override { return TimeValue{}; }
    // The speed change leaves no line in the log, so expected call lists don't mention it; read it
    // back through speed.
    bool SetPlaySpeed(uint32_t, int s) override {
        speed = s;
        return true;
    }
    int GetPlaySpeed(uint32_t) override { return speed; }
    bool SetPlayType(uint32_t, int) override { return true; }
    int GetPlayType(uint32_t) override { return 1; }
    bool SetPlayFlag(uint32_t, uint8_t flag) override {
        log.push_back("Flag:" + std::to_string(flag));
        return true;
    }
    uint8_t GetPlayFlag(uint32_t) override { return 0; }

    bool SetLocalPath(const wchar_t* const* list, int count) override {
        // Each pointer is copied into a wstring, so the caller's array need not live past the
        // call. An empty list clears the folders and makes SearchCamera answer false.
        folders.assign(list, list + count);
        return true;
    }
    bool SearchCamera() override { return !folders.empty(); }
    PBLocalMan::IPBLocalCameraManage* GetCameraManage() override { return nullptr; }
    PBLocalMan::IPBLocalMediaManage* GetMediaManage() override { return this; }

    template <class F>
    void Deliver(F call) {
        // Iterating over a copy lets a sink register or unregister during its own callback without
        // spoiling the loop.
        for (auto* sink : std::set(sinks))
            call(sink);
    }
};

// One listener for six event kinds, so the lines show the order between kinds as well. No camera
// number is written, which is enough while a test uses a single camera.
struct LocalLog : IPBLocalMediaDataSink,
                  IPBLocalFinishSink,
                  IPBLocalSearchDateSink,
                  IPBLocalSearchHourSink,
                  IPBLocalSearchMinuSink,
                  IPBDateListChange {
    std::vector<std::string> lines;
    void OnPBLocalMediaData(uint32_t, const MediaFrame* f) override {
        lines.push_back("Data:" + std::to_string(f->type));
    }
    void OnPBLocalFinish(uint32_t) override { lines.push_back("Finish"); }
    // Logs how many dates were passed and not their values, so "Date:1" says nothing about which
    // day it was.
    void OnPBLocalSearchDate(uint32_t, const uint32_t*, uint32_t n) override {
        lines.push_back("Date:" + std::to_string(n));
    }
    void OnPBLocalSearchHour(uint32_t, uint32_t d, const uint8_t*) override {
        lines.push_back("Hour:" + std::to_string(d));
    }
    void OnPBLocalSearchMinu(uint32_t, uint32_t, uint32_t h, const uint8_t*) override {
        lines.push_back("Minu:" + std::to_string(h));
    }
    void OnPBDateListChange(uint32_t) override { lines.push_back("DateList"); }
};

class LocalPlaybackTest : public PlaybackTest {
protected:
    // The base SetUp must run first, because videoState is handed to the manager as a raw pointer.
    // Mode 4 is the local playback mode in these tests; with mode 2 the events are dropped.
    void SetUp() override {
        PlaybackTest::SetUp();
        playMode.mode = 4;
        local = std::make_unique<CPBMediaLocalMan>(&playMode, &playSetting, videoState.get(), &activeCamera,
                                                   &layer);
        // LocalLog has several sink bases, so the cast picks which one is being registered.
        local->Register(static_cast<IPBLocalMediaDataSink*>(&events));
        local->Register(static_cast<IPBLocalFinishSink*>(&events));
        local->Register(static_cast<IPBLocalSearchDateSink*>(&events));
        local->Register(static_cast<IPBLocalSearchHourSink*>(&events));
        local->Register(static_cast<IPBLocalSearchMinuSink*>(&events));
        videoState->AddCamera(kLocalCamera);
    }
    void TearDown() override {
        // The manager goes before the base TearDown, since it was built on raw pointers to the
        // fixture's objects.
        local.reset();
        PlaybackTest::TearDown();
    }
    void FrameOfType(uint32_t type) {
        // The frame lives on the stack and is valid only during delivery, so a sink that wants it
        // later has to copy it.
        RecordMan::BinFrame frame;
        frame.camera = kLocalCamera;
        frame.frameType = type;
        layer.Deliver([&](auto* sink) { sink->OnLocalMediaData(&frame); });
    }

    FakeLocalMedia layer;
    LocalLog events;
    std::unique_ptr<CPBMediaLocalMan> local;
};

// The range runs from 1 to 2145916800. Speed 255 starts one second before its end, at 2145916799,
// while speeds 4 and 256 start at 1. Speed 256 steps single frames, so one Next follows the Play.
// Close and Open come first each time, also for the first case, where nothing was open yet.
TEST_F(LocalPlaybackTest, PlayDefaultStartsAtTheLatestInReverseElseAtTheEarliest) {
    struct Case {
        uint32_t speed;
        std::vector<std::string> expected;
    } cases[] = {
        {255, {"Close", "Open", "Play:1:255:1.0-2145916800.0@2145916799.0", "Flag:0"}},
        {4, {"Close", "Open", "Play:1:4:1.0-2145916800.0@1.0", "Flag:0"}},
        {256, {"Close", "Open", "Play:1:256:1.0-2145916800.0@1.0", "Next", "Flag:0"}},
    };
    for (const Case& c : cases) {
        layer.log.clear();
        playSetting.localSpeed = c.speed;
        local->PlayDefault(kLocalCamera);
        EXPECT_EQ(layer.log, c.expected) << c.speed;
        EXPECT_EQ(videoState->GetMediaPlayState(kLocalCamera), 4);
    }
}

TEST_F(LocalPlaybackTest, AudioOnlyForTheActiveWindow) {
    playSetting.playAudio = true;
    activeCamera.camera = kLocalCamera;
    local->PlayDefault(kLocalCamera);
    // The audio flag is the last call of a start, so looking at the end of the log is enough.
    EXPECT_EQ(layer.log.back(), "Flag:1");
}

TEST_F(LocalPlaybackTest, PlayFromSeeksAPlayingCameraAndStartsAStoppedOne) {
    TimeValue at;
    at.seconds = 5000;
    local->PlayFrom(kLocalCamera, at);
    EXPECT_EQ(layer.Count("Play:1:1:1.0-2145916800.0@5000.0"), 1u);
    layer.log.clear();
    // The camera is playing from the first call, so only the layer's speed is changed here.
    // PlayFrom now resumes and seeks instead of reopening, and at speed 256 asks for one frame
    // after the seek.
    layer.speed = 256;
    EXPECT_TRUE(local->PlayFrom(kLocalCamera, at));
    EXPECT_EQ(layer.log, (std::vector<std::string>{"Resume", "Seek:5000.0", "Next"}));
    layer.log.clear();
    // A failed seek ends the sequence: no Next follows, and PlayFrom passes the failure on.
    layer.seekWorks = false;
    EXPECT_FALSE(local->PlayFrom(kLocalCamera, at));
    EXPECT_EQ(layer.log, (std::vector<std::string>{"Resume", "Seek:5000.0"}));
}

TEST_F(LocalPlaybackTest, StepAndResume) {
    local->Resume(kLocalCamera);  // never started: from the default position
    EXPECT_EQ(layer.Count("Play:1:1:1.0-2145916800.0@1.0"), 1u);
    // Stepping is refused at the normal speed of 1 and nothing reaches the layer; it works once
    // the speed is 256.
    EXPECT_FALSE(local->StepFrame(kLocalCamera));
    EXPECT_EQ(layer.Count("Next"), 0u);
    local->SetPlaySpeed(kLocalCamera, 256);
    EXPECT_TRUE(local->StepFrame(kLocalCamera));
    local->Pause(kLocalCamera);
    EXPECT_EQ(videoState->GetMediaPlayState(kLocalCamera), 5);
    local->Resume(kLocalCamera);
    // After a pause the camera goes on from where it was, with a plain Resume and no second Play,
    // and its state returns from 5 to 4.
    EXPECT_EQ(layer.log.back(), "Resume");
    EXPECT_EQ(videoState->GetMediaPlayState(kLocalCamera), 4);
}

TEST_F(LocalPlaybackTest, EventsPassOnlyForOpenCamerasInLocalPlayback) {
    FrameOfType(2);  // not open
    local->OpenMedia(kLocalCamera);
    // Types 1, 8, 17 and 54 pass, while 9 and 55 are dropped even though the camera is open and
    // the mode is right.
    for (uint32_t type : {1u, 8u, 9u, 17u, 54u, 55u})
        FrameOfType(type);
    playMode.mode = 2;
    FrameOfType(2);
    playMode.mode = 4;
    uint32_t dates[] = {20240101};
    // One zeroed buffer serves both the hour and the minute answers, as LocalLog never reads it.
    uint8_t bytes[60] = {};
    layer.Deliver([&](auto* sink) {
        sink->OnLocalSearchDay(kLocalCamera, dates, 1);
        // Date 0 is refused, and so are the hours 24 and -1 below. Only hours 0 to 23 are valid,
        // which is why 23 is the one minute answer expected.
        sink->OnLocalSearchHour(kLocalCamera, 0, bytes);
        sink->OnLocalSearchHour(kLocalCamera, 20240101, bytes);
        sink->OnLocalSearchMinu(kLocalCamera, 20240101, 24, bytes);
        sink->OnLocalSearchMinu(kLocalCamera, 20240101, -1, bytes);
        sink->OnLocalSearchMinu(kLocalCamera, 20240101, 23, bytes);
        sink->OnLocalPlayFinish(kLocalCamera);
    });
    // Closing stops the events again, so the frame sent next adds no line.
    local->CloseMedia(kLocalCamera);
    FrameOfType(2);
    const std::vector<std::string> expected = {"Data:1", "Data:8",        "Data:17", "Data:54",
                                               "Date:1", "Hour:20240101", "Minu:23", "Finish"};
    EXPECT_EQ(events.lines, expected);
    EXPECT_EQ(videoState->GetMediaPlayState(kLocalCamera), 3);
}

TEST_F(LocalPlaybackTest, TimeLineFollowsLocalAnswersOnlyInLocalPlayback) {
    // The time line is built on the manager, so it is a local of the test and is gone before
    // TearDown resets the manager.
    CPBLocalTimeMan timeLine(&playMode, videoState.get(), local.get());
    timeLine.Register(static_cast<IPBDateListChange*>(&events));
    local->OpenMedia(kLocalCamera);
    EXPECT_TRUE(timeLine.AddCamera(kLocalCamera));
    // Zeros don't count as dates, so a list of nothing else leaves the date state at 2.
    uint32_t zeros[] = {0, 0};
    layer.Deliver([&](auto* sink) { sink->OnLocalSearchDay(kLocalCamera, zeros, 2); });
    EXPECT_EQ(videoState->GetDateState(kLocalCamera), 2);
    // The zero is dropped and the rest is sorted; the earliest day, 20240101, becomes the current
    // date although it came last.
    uint32_t dates[] = {0, 20240103, 20240101};
    layer.Deliver([&](auto* sink) { sink->OnLocalSearchDay(kLocalCamera, dates, 3); });
    EXPECT_EQ(timeLine.GetDateList(kLocalCamera), (std::set<uint32_t>{20240101, 20240103}));
    EXPECT_EQ(timeLine.GetDate(kLocalCamera), 20240101u);
    uint8_t hours[24] = {};
    hours[13] = 1;
    // In another mode the hour answer is ignored and the hour stays -1. The same answer in mode 4
    // picks hour 13, the one marked byte, and asks for that hour's minutes.
    playMode.mode = 2;
    layer.Deliver([&](auto* sink) { sink->OnLocalSearchHour(kLocalCamera, 20240101, hours); });
    EXPECT_EQ(timeLine.GetHour(kLocalCamera), -1);
    playMode.mode = 4;
    layer.Deliver([&](auto* sink) { sink->OnLocalSearchHour(kLocalCamera, 20240101, hours); });
    EXPECT_EQ(timeLine.GetHour(kLocalCamera), 13);
    EXPECT_EQ(layer.Count("SearchMinu:20240101:13"), 1u);
    // The manager's sinks log to the same object, so lines from the earlier deliveries are cleared
    // before checking for DateList alone.
    events.lines.clear();
    videoState->SetPlayState(kLocalCamera, 3);
    EXPECT_EQ(events.lines, std::vector<std::string>{"DateList"});
    EXPECT_TRUE(timeLine.GetDateList(kLocalCamera).empty());
    // The layer's log is not cleared in this test, so the two day searches are counted from its
    // start, the repeat after the state change included.
    EXPECT_EQ(layer.Count("SearchDay"), 2u);
}

TEST_F(LocalPlaybackTest, FoldersAreKeptInOrderAndHandedToTheLayer) {
    CPlaybackLocalMan folders(&layer);
    // With no folders set the layer's SearchCamera answers false, and the refresh passes that on.
    EXPECT_FALSE(folders.RefreshRecords());
    // The paths are unsorted and one is empty, so sorting or dropping blanks would make the
    // comparison fail.
    const std::vector<std::wstring> paths = {L"/b", L"", L"/a"};
    folders.SetRecordPaths(paths);
    EXPECT_EQ(folders.GetRecordPaths(), paths);
    EXPECT_EQ(layer.folders, paths);
    EXPECT_TRUE(folders.RefreshRecords());
}

}  // namespace
}  // namespace playback_test
