/*
 * Gives panel code under test a locator whose answers a test sets by writing public fields. The
 * panels reach the fakes through the locator's getters, and calls worth checking go to one shared
 * call log that the test reads afterwards. The fixture installs the locator for one test and takes
 * it out again before destroying it. Settings and their store are real objects, so they need the
 * fixture's folder to exist first.
 */
#pragma once
// The playback panels' tests: the road locator's recording fakes, with answers the panels ask for
// (play, buffer and date states, a frame buffer with a queue, the time lines' positions) and the
// program's own configuration settings over a store in a folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <map>

#include "app/config/RegisterMan.h"
#include "app/core/tests/RoadLocator.h"
#include "app/model/playback/IPlaybackLocalMan.h"
#include "app/model/settings/ConfigSettingMan.h"
#include "base/TextConv.h"

namespace paneltest {

using coretest::CallLog;
using coretest::Note;

// Answers come from operator[] on maps, so a camera the test has not set answers 0.
struct States : coretest::LogVideoState {
    std::map<uint32_t, int> date, media, buffer, play;
    int GetDateState(uint32_t c) override { return date[c]; }
    int GetMediaPlayState(uint32_t c) override { return media[c]; }
    int GetBufferState(uint32_t c) override { return buffer[c]; }
    int GetPlayState(uint32_t c) override { return play[c]; }
};

// One camera's buffer as a queue; the fill is set by the test.
struct QueueBuffer : coretest::LogVideoBuffer {
    std::deque<MediaFrame> frames;
    int fill = 0;
    bool playing = false, ready = false, pushOk = true;
    int GetFillPercent(uint32_t) override { return fill; }
    bool IsEmpty(uint32_t) override { return frames.empty(); }
    bool IsReady(uint32_t) override { return ready; }
    bool IsPlaying(uint32_t) override { return playing; }
    // The base class sees a push before pushOk is asked, so a refused frame still reaches it and
    // only the queue goes without.
    bool PushFrame(uint32_t camera, const MediaFrame* frame) override {
        LogVideoBuffer::PushFrame(camera, frame);
        if (pushOk)
            frames.push_back(*frame);
        return pushOk;
    }
    // Takes the front frame out of the queue. An empty queue gives a default frame, so nothing old
    // is left in the caller's struct.
    MediaFrame* GetHeadFrameInfo(MediaFrame* out, uint32_t) override {
        *out = MediaFrame{};
        if (!frames.empty()) {
            *out = frames.front();
            frames.pop_front();
        }
        return out;
    }
    // Copies the front frame but leaves it queued, so the next GetHeadFrameInfo returns the same
    // one.
    MediaFrame* GetTailFrameInfo(MediaFrame* out, uint32_t) override {
        *out = frames.empty() ? MediaFrame{} : frames.front();
        return out;
    }
};

// One type serves both the remote and the local line; the name put before each logged call tells
// them apart. The camera asked for does not change the answers.
struct TimeLine : coretest::LogPBTime {
    std::set<uint32_t> dates;
    PBHourList hours{};
    PBMinuteList minutes{};
    uint32_t date = 0;
    // Hour and minute start at -1, which no clock time has, so an unset position differs from
    // 00:00.
    int hour = -1, minute = -1, second = 0;
    bool hasDate = false;
    std::set<uint32_t> GetDateList(uint32_t) override { return dates; }
    PBHourList GetHourList(uint32_t) override { return hours; }
    PBMinuteList GetMinuteList(uint32_t) override { return minutes; }
    uint32_t GetDate(uint32_t) override { return date; }
    int32_t GetHour(uint32_t) override { return hour; }
    int32_t GetMinute(uint32_t) override { return minute; }
    int32_t GetSecond(uint32_t) override { return second; }
    bool HasDate(uint32_t) override { return hasDate; }
    void SeekTime(uint32_t camera, const TimeValue& t) override {
        Note(name + ".SeekTime", {int64_t(camera), int64_t(t.date), t.hour, t.minute, t.second});
    }
};

// Reports success after logging, so the caller goes on as if playback had started.
struct Kernel : coretest::LogPBKernel {
    bool PlayFrom(uint32_t camera, const TimeValue& t) override {
        Note(name + ".PlayFrom", {int64_t(camera), int64_t(t.date), t.hour, t.minute, t.second});
        return true;
    }
};

struct LocalMedia : coretest::LogPBMediaLocal {
    bool PlayFrom(uint32_t camera, const TimeValue& t) override {
        Note(name + ".PlayFrom", {int64_t(camera), int64_t(t.date), t.hour, t.minute, t.second});
        return true;
    }
};

// Speeds, switches and the layouts the panels restore on entering their mode.
struct Speeds : coretest::PlaySettings {
    uint32_t remote = 1, local = 1;
    bool audio = false, record = false;
    uint32_t GetPBPlaySpeed() override { return remote; }
    uint32_t GetPBLocalPlaySpeed() override { return local; }
    bool GetPlayAudio() override { return audio; }
    bool GetPBPlayRecord() override { return record; }
    // Four windows is also what PanelTest sets up, so restoring this layout keeps the same window
    // count.
    int GetPBLayout() override { return 4; }
    int GetPBLocalLayout() override { return 4; }
};

struct LocalRecords : IPlaybackLocalMan {
    void SetRecordPaths(const std::vector<std::wstring>&) override {}
    std::vector<std::wstring> GetRecordPaths() override { return {}; }
    bool RefreshRecords() override {
        Note("PlaybackLocal.RefreshRecords");
        return true;
    }
};

// Camera and stream states per camera.
struct CameraStates : coretest::FakeCameraKernel {
    std::map<uint32_t, uint32_t> state, media;
    uint32_t GetCameraState(uint32_t c) override { return state[c]; }
    uint32_t GetMediaState(uint32_t c) override { return media[c]; }
};

// Returns false and leaves the string as the caller passed it.
struct NoDDNS : IDDNSURLMan {
    bool GetDDNSURL(std::wstring&) override { return false; }
};

struct PanelLocator : coretest::RoadLocator {
    // The settings object is given the addresses of store and ddns. Members are built in the order
    // they are declared, so both must stay declared above config.
    explicit PanelLocator(const std::wstring& folder) : store(folder), config(&telvane, &store, &ddns) {
        localLine.name = "PBLocalTime";
    }
    States states;
    QueueBuffer buffer;
    TimeLine remoteLine, localLine;
    Kernel kernel;
    LocalMedia local;
    Speeds speeds;
    LocalRecords records;
    coretest::Downloads jobs;
    CameraStates cameraStates;
    NoDDNS ddns;
    CRegisterMan store;
    CConfigSettingMan config;
    // The getters hand out addresses of members, so these pointers last only as long as the
    // locator.
    IVideoStateMan* GetVideoStateMan() override { return &states; }
    IVideoBufferMan* GetVideoBufferMan() override { return &buffer; }
    IPBTimeMan* GetPBTimeMan() override { return &remoteLine; }
    IPBTimeMan* GetPBLocalTimeMan() override { return &localLine; }
    IPBMediaKernelMan* GetPBMediaKernelMan() override { return &kernel; }
    IPBMediaLocalMan* GetPBMediaLocalMan() override { return &local; }
    IPLaySettingMan* GetPlaySettingMan() override { return &speeds; }
    IPlaybackLocalMan* GetPlaybackLocalMan() override { return &records; }
    IConfigSettingMan* GetConfigSettingMan() override { return &config; }
    IPBDownMan* GetPBDownMan() override { return &jobs; }
    ICameraKernelMan* GetCameraKernelMan() override { return &cameraStates; }
};

class PanelTest : public ::testing::Test {
protected:
    PanelTest() {
        std::filesystem::create_directories(Folder());
        locator_ = std::make_unique<PanelLocator>(Utf8ToWide(Folder().string()));
        InstallInitializeMan(locator_.get());
        locator_->layout.SetLayout(4, false);
        // Cameras 1 and 2 in windows 0 and 1; camera 9 is shown nowhere.
        locator_->videoCameras.CVideoCameraMan::AppendCamera(0, 1);
        // The qualified name runs CVideoCameraMan's own AppendCamera and passes by an override in
        // the locator's type. The window comes first, then the camera.
        locator_->videoCameras.CVideoCameraMan::AppendCamera(1, 2);
        CallLog().clear();
    }
    ~PanelTest() override {
        // The installed pointer does not own the locator, so it is taken out before the object
        // goes. The folder is removed last, after the store that uses it.
        InstallInitializeMan(nullptr);
        locator_.reset();
        std::filesystem::remove_all(Folder());
        CallLog().clear();
    }
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the name, so each must remove the folder when it ends.
    static std::filesystem::path Folder() {
        return std::filesystem::temp_directory_path() / ("panels_" + std::to_string(getpid()));
    }
    void SetMode(int mode) { locator_->playMode.mode = mode; }
    // Goes through the real settings, then drops whatever the change logged so that a test sees
    // only its own calls.
    void SetBuffering(bool on) {
        locator_->config.SetBufferType(on ? 1 : 0);
        CallLog().clear();
    }
    // Copies the log and empties it, so each call returns what was logged since the log was last
    // cleared.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> log = CallLog();
        CallLog().clear();
        return log;
    }
    std::unique_ptr<PanelLocator> locator_;
};

// The flag is reversed: a key frame has previewFlag 0, others 1.
inline MediaFrame Frame(uint32_t type, bool key, uint32_t handle = 7) {
    MediaFrame frame;
    frame.type = type;
    frame.previewFlag = key ? 0 : 1;
    frame.mediaHandle = handle;
    frame.size = 10;
    frame.time.date = 20260311;
    return frame;
}

}  // namespace paneltest
