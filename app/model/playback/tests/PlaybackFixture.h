/*
 * Builds a real CPBMediaKernelMan over fakes, so tests drive playback and then read what it asked
 * of the media manager. FakeMedia keeps two traces: text lines in log, in call order, and state
 * per key in streams, from which the speed, position and range getters answer. The other fakes are
 * plain values a test sets, and of these only the recording switches notify sinks. PlaybackTest
 * owns the fakes and creates the video state before the kernel that is given a pointer to it;
 * TearDown goes the other way.
 */
#pragma once
// Remote playback over an in-memory media manager that logs every call, the real settings and
// video-state managers, and small fakes of the play settings, buffer sizes and active camera.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/IBufferSizeMan.h"
#include "app/core/ICameraRightMan.h"
#include "app/model/live/VideoStateMan.h"
#include "app/model/playback/PBMediaKernelMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/tests/NullPlaySetting.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/model/settings/tests/SettingsFixture.h"
#include "serverman/media/MediaManage.h"

namespace playback_test {

// Joins the two numbers without padding, so it is a label and not a decimal: 12 seconds and 5000
// reads 12.5000, and 12 and 50 reads 12.50.
inline std::string Time(const TimeValue& t) {
    return std::to_string(t.seconds) + "." + std::to_string(t.extra);
}

// Plays both the media manager and its playback part, so one log holds the calls to either in
// order. SeekPlayback, SetPlayMode, SetPlaySpeed and the getters leave no line there.
class FakeMedia : public ServerMan::IMediaManageEx, public ServerMan::IMediaPlaybackEx {
public:
    struct Stream {
        bool playing = false;
        uint32_t speed = 1;
        TimeValue begin, end, position;
    };
    std::vector<std::string> log;
    std::map<uint32_t, Stream> streams;
    std::set<ServerMan::IMediaManageSink*> mediaSinks;
    std::set<ServerMan::IMediaPlaybackSink*> playbackSinks;
    // Answer of the date, hour and minute searches, which are logged either way. No result follows
    // by itself: the fake never calls its sinks, so a test that wants one calls them through
    // playbackSinks.
    bool searchesGoOut = true;

    void Log(const std::string& line) { log.push_back(line); }
    std::string Last() const { return log.empty() ? "" : log.back(); }
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        // With position 0, rfind matches only at the start of the line, and true adds 1.
        // Count("Stop:1") therefore also counts Stop:12, and an empty prefix counts every line.
        for (const auto& l : log)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }

    // IMediaManage
    void Register(ServerMan::IMediaManageSink* s) override { mediaSinks.insert(s); }
    bool Unregister(ServerMan::IMediaManageSink* s) override { return mediaSinks.erase(s) != 0; }
    bool SetCameraConnType(uint32_t k, uint32_t t) override {
        Log("ConnType:" + std::to_string(k) + ":" + std::to_string(t));
        return true;
    }
    void SetConnType(uint32_t) override {}
    uint32_t GetCameraConnType(uint32_t) override { return 0; }
    uint32_t GetConnType() override { return 0; }
    bool SetCameraBufferSize(uint32_t k, uint32_t b) override {
        Log("BufferSize:" + std::to_string(k) + ":" + std::to_string(b));
        return true;
    }
    void SetBufferSize(uint32_t) override {}
    uint32_t GetCameraBufferSize(uint32_t) override { return 0x300000; }
    uint32_t GetBufferSize() override { return 0; }
    bool AddMediaCamera(uint32_t k, uint32_t t) override {
        Log("Add:" + std::to_string(k) + ":" + std::to_string(t));
        return true;
    }
    bool RemoveMediaCamera(uint32_t k) override {
        Log("Remove:" + std::to_string(k));
        // Forgets the stream, so IsPlaybackOpen turns false, whereas a stop only clears playing
        // and leaves it open.
        streams.erase(k);
        return true;
    }
    uint32_t GetCameraMediaType(uint32_t) override { return 2; }
    bool StopCameraMedia(uint32_t k) override {
        Log("Stop:" + std::to_string(k));
        // operator[] creates a stream for a key not seen before, so that key counts as open from
        // here on.
        streams[k].playing = false;
        return true;
    }
    bool SetCameraAudio(uint32_t k, uint8_t on) override {
        Log("Audio:" + std::to_string(k) + ":" + std::to_string(on));
        return true;
    }
    uint8_t GetCameraAudio(uint32_t) override { return 0; }
    bool SetCameraTalk(uint32_t, uint8_t) override { return false; }
    uint8_t GetCameraTalk(uint32_t) override { return 0; }
    bool SendTalkData(uint32_t, const uint8_t*, uint32_t) override { return false; }
    ServerMan::IMediaRealTimeEx* GetRealTime() override { return nullptr; }
    ServerMan::IMediaPlaybackEx* GetPlayback() override { return this; }
    void RemoveCamera(uint32_t) override {}

    // IMediaPlaybackEx
    void Register(ServerMan::IMediaPlaybackSink* s) override { playbackSinks.insert(s); }
    bool Unregister(ServerMan::IMediaPlaybackSink* s) override { return playbackSinks.erase(s) != 0; }
    bool SearchRecordTime(uint32_t) override { return false; }
    bool SearchRecordDate(uint32_t k) override {
        Log("SearchDate:" + std::to_string(k));
        return searchesGoOut;
    }
    bool SearchRecordHour(uint32_t k, uint32_t d) override {
        Log("SearchHour:" + std::to_string(k) + ":" + std::to_string(d));
        return searchesGoOut;
    }
    bool SearchRecordMinute(uint32_t k, uint32_t d, uint32_t h) override {
        Log("SearchMinute:" + std::to_string(k) + ":" + std::to_string(d) + ":" + std::to_string(h));
        return searchesGoOut;
    }
    bool StartPlayback(uint32_t k, const ServerMan::PlaybackRequest* r, uint8_t option) override {
        Start(k, *r, "PlayEx:");
        log.back() += ":" + std::to_string(option);
        return true;
    }
    bool StartPlaybackEx(uint32_t k, const ServerMan::PlaybackRequest* r) override {
        // The prefix is Play: here and PlayEx: in StartPlayback, so Count with Play: sees only
        // this call.
        Start(k, *r, "Play:");
        return true;
    }
    bool SeekPlayback(uint32_t, const TimeValue*) override { return true; }
    bool SetPlaybackRange(uint32_t k, const TimeValue* b, const TimeValue* e, const TimeValue* p) override {
        Log("Range:" + std::to_string(k) + ":" + Time(*b) + "-" + Time(*e) + "@" + Time(*p));
        streams[k].begin = *b;
        streams[k].end = *e;
        streams[k].position = *p;
        return true;
    }
    bool PausePlayback(uint32_t k) override {
        // Pausing shows in the log alone: playing stays set and IsPlaybackPaused keeps answering
        // false.
        Log("Pause:" + std::to_string(k));
        return true;
    }
    bool ResumePlayback(uint32_t k) override {
        Log("Resume:" + std::to_string(k));
        return true;
    }
    bool StepPlayback(uint32_t k) override {
        Log("Step:" + std::to_string(k));
        return true;
    }
    bool SetPlayMode(uint32_t, uint32_t) override { return true; }
    bool SetPlaySpeed(uint32_t k, uint32_t s) override {
        streams[k].speed = s;
        return true;
    }
    bool IsPlaybackOpen(uint32_t k) override { return streams.count(k) != 0; }
    // The count test comes first, so asking about an unknown key does not create it; the getters
    // below that use streams[k] do create one.
    bool IsPlaybackPlaying(uint32_t k) override { return streams.count(k) != 0 && streams[k].playing; }
    bool IsPlaybackPaused(uint32_t) override { return false; }
    uint32_t GetPlayMode(uint32_t) override { return 1; }
    uint32_t GetPlaySpeed(uint32_t k) override { return streams[k].speed; }
    TimeValue GetPlayPosition(uint32_t k) override { return streams[k].position; }
    TimeValue GetPlayBegin(uint32_t k) override { return streams[k].begin; }
    TimeValue GetPlayEnd(uint32_t k) override { return streams[k].end; }

private:
    void Start(uint32_t k, const ServerMan::PlaybackRequest& r, const std::string& name) {
        Stream& s = streams[k];
        s.playing = true;
        s.speed = r.playSpeed;
        s.begin = r.begin;
        s.end = r.end;
        s.position = r.position;
        Log(name + std::to_string(k) + ":" + std::to_string(r.playMode) + ":" + std::to_string(r.playSpeed) +
            ":" + Time(r.begin) + "-" + Time(r.end) + "@" + Time(r.position));
    }
};

// Starts in mode 2, the one CRecordPBMan listens in. SetPlayMode only stores, and OnPlayMode is
// empty, so no sink hears of a change.
struct FakePlayMode : IPlayModeMan {
    int mode = 2;
    void OnPlayMode() override {}
    void OnPrePlayMode() override {}
    void SetPlayMode(int m) override { mode = m; }
    int GetPlayMode() override { return mode; }
};

// Assigning a field changes the answer silently. To act out a change of the AVI or local-file
// switch, a test sets the field and then calls the matching On method; the two setters for format
// 1 do both.
struct FakePlaySetting : NullPlaySetting {
    bool playAudio = false, record = false, recordAVI = false, videoTime = false;
    bool rtRecord = false, rtRecordAVI = false, recordLOC = false;
    uint32_t playType = 1, playSpeed = 4, localType = 1, localSpeed = 1, downType = 2, downSpeed = 8;
    bool GetPlayAudio() override { return playAudio; }
    void SetPlayAudio(bool) override {}
    bool GetRTPlayRecord() override { return rtRecord; }
    void SetRTPlayRecord(bool on) override {
        // Stored before the sinks are told, since the recorder reads the switch back through
        // GetRTPlayRecord. They are told even when the value is the same.
        rtRecord = on;
        OnRTPlayRecord();
    }
    void SetPBPlayRecord(bool on) override {
        record = on;
        OnPBPlayRecord();
    }
    bool GetRTPlayRecordAVI() override { return rtRecordAVI; }
    void OnPlayRTRealtime() override {}
    void OnPlayMic() override {}
    void OnRTShowType() override {}
    void OnRTShowFilter() override {}
    void OnPBShowType() override {}
    void OnPBShowFilter() override {}
    void OnPBPlaySource() override {}
    void OnPlayAudio() override {}
    uint32_t GetPBPlayType() override { return playType; }
    uint32_t GetPBPlaySpeed() override { return playSpeed; }
    bool GetPBPlayRecord() override { return record; }
    bool GetPBPlayRecordAVI() override { return recordAVI; }
    bool GetPBVideoTime() override { return videoTime; }
    uint32_t GetPBLocalPlayType() override { return localType; }
    uint32_t GetPBLocalPlaySpeed() override { return localSpeed; }
    uint32_t GetPBDownPlayType() override { return downType; }
    uint32_t GetPBDownPlaySpeed() override { return downSpeed; }
    uint32_t GetPBPlaySource() override { return 2; }
    int GetRTLayout() override { return 4; }
    int GetPBLayout() override { return 1; }
    int GetPBLocalLayout() override { return 1; }
    bool GetPlayRecordLOC() override { return recordLOC; }
    // The recording switches tell their sinks, as the settings manager does after a change.
    void OnRTPlayRecord() override { Raise<IRTPlayRecordSink, &IRTPlayRecordSink::OnRTPlayRecord>(); }
    void OnRTPlayRecordAVI() override {
        Raise<IRTPlayRecordAVISink, &IRTPlayRecordAVISink::OnRTPlayRecordAVI>();
    }
    void OnPBPlayRecord() override { Raise<IPBPlayRecordSink, &IPBPlayRecordSink::OnPBPlayRecord>(); }
    void OnPBPlayRecordAVI() override {
        Raise<IPBPlayRecordAVISink, &IPBPlayRecordAVISink::OnPBPlayRecordAVI>();
    }
    void OnPlayRecordLOC() override { Raise<IPlayRecordLOCSink, &IPlayRecordLOCSink::OnPlayRecordLOC>(); }

private:
    template <class Sink, auto Method>
    void Raise() {
        // The class has an IZelkObservable base for each of several sink types, so the base is
        // named to say which list of sinks is told.
        zelk::IZelkObservable<Sink>::Notify(zelk::COperator<Sink, Method>());
    }
};

struct FakeBufferSize : IBufferSizeMan {
    void OnBufferSize(uint32_t) override {}
    void AddCamera(uint32_t, uint32_t) override {}
    void RemoveCamera(uint32_t) override {}
    bool UpdateBufferSize(uint32_t) override { return false; }
    void OnMediaFrame(uint32_t, const MediaFrame*) override {}
    // Differs from the 0x300000 that FakeMedia reports whatever size it was given, so the two
    // sizes never agree.
    uint32_t GetBufferSize(uint32_t) override { return 0x200000; }
};

struct FakeRight : ICameraRightMan {
    bool audio = true;
    // Cameras listed here lose the record right; the set starts empty, so each camera may record.
    // Audio is one answer for all cameras.
    std::set<uint32_t> recordDenied;
    bool HasAudioRight(uint32_t) override { return audio; }
    bool HasTalkRight(uint32_t) override { return false; }
    bool HasRecordRight(uint32_t camera) override { return recordDenied.count(camera) == 0; }
};

struct FakeActiveCamera : IActiveCameraMan {
    uint32_t camera = 0;
    // A test sets the camera field directly, as SetActive does nothing and the index stays -1.
    uint32_t GetActiveCamera() override { return camera; }
    int GetActiveIndex() override { return -1; }
    void SetActive(int, uint32_t, bool) override {}
    void OnActiveCamera() override {}
    void OnActiveIndex(int) override {}
};

class PlaybackTest : public settings_test::SettingsTest {
protected:
    void SetUp() override {
        settings_test::SettingsTest::SetUp();
        settings = &Open();
        videoState = std::make_unique<CVideoStateMan>(&playMode);
        // Takes plain pointers to the settings, the video state and the fakes, so these must exist
        // first and outlive the kernel.
        kernel = std::make_unique<CPBMediaKernelMan>(&playMode, settings, &playSetting, &bufferSize,
                                                     videoState.get(), &activeCamera, &right, &media);
    }
    void TearDown() override {
        // The kernel goes first, as it was given the raw videoState pointer; the settings fixture
        // is torn down last, when both objects built on top of it are gone.
        kernel.reset();
        videoState.reset();
        settings_test::SettingsTest::TearDown();
    }

    FakeMedia media;
    FakePlayMode playMode;
    FakePlaySetting playSetting;
    FakeBufferSize bufferSize;
    FakeActiveCamera activeCamera;
    FakeRight right;
    CConfigSettingMan* settings = nullptr;
    std::unique_ptr<CVideoStateMan> videoState;
    std::unique_ptr<CPBMediaKernelMan> kernel;
};

}  // namespace playback_test
