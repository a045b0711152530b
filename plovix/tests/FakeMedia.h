/*
 * Code under test asks FakeKernel for its managers as it would the real kernel, and its media
 * requests end in FakeMedia or the ScriptedPlayback inside it. These answer at once with fixed
 * values and write selected requests into public members, which a test reads afterwards. No
 * request changes a later answer, so a test sets the playing flag itself and makes any server
 * callback on its own. The fakes are held by value, so pointers handed out are good only while the
 * kernel lives.
 */
#pragma once
// Server-tree stand-ins for the control's managers: a scripted playback manager, a media manager
// whose live streams all play, and a kernel that puts them (and, when given, a camera manager) in
// front of a real tree.
#include <cstdint>
#include <utility>
#include <vector>

#include "plovix/ServerKernelMan.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/media/MediaManage.h"

namespace plovix {

// Counts the requests it gets; every request goes out.
class ScriptedPlayback final : public ServerMan::IMediaPlaybackEx {
public:
    // Keeps one sink without owning it; a second call replaces the first. The parameter hides the
    // member, hence this->.
    void Register(ServerMan::IMediaPlaybackSink* sink) override { this->sink = sink; }
    // Drops whichever sink is kept without looking at the argument, and answers true even when
    // there was none.
    bool Unregister(ServerMan::IMediaPlaybackSink*) override {
        sink = nullptr;
        return true;
    }
    bool SearchRecordTime(uint32_t) override { return true; }
    bool SearchRecordDate(uint32_t) override {
        ++dateRequests;
        return true;
    }
    bool SearchRecordHour(uint32_t, uint32_t date) override {
        hourRequests.push_back(date);
        return true;
    }
    bool SearchRecordMinute(uint32_t, uint32_t, uint32_t hour) override {
        minuteRequests.push_back(hour);
        return true;
    }
    // Shares its counter with StartPlaybackEx, so playRequests tells how many plays were asked for
    // but not through which call.
    bool StartPlayback(uint32_t, const ServerMan::PlaybackRequest*, uint8_t) override {
        ++playRequests;
        return true;
    }
    bool StartPlaybackEx(uint32_t, const ServerMan::PlaybackRequest*) override {
        ++playRequests;
        return true;
    }
    bool SeekPlayback(uint32_t, const TimeValue*) override { return true; }
    // All three pointers are read unchecked, so callers must pass real times. The values are
    // copied, so a recorded range stays valid after the caller's times are gone.
    bool SetPlaybackRange(uint32_t, const TimeValue* begin, const TimeValue* end,
                          const TimeValue* position) override {
        ranges.push_back({begin->seconds, end->seconds, *position});
        return true;
    }
    // Only logs the request: playing and IsPlaybackPaused answer the same afterwards, so whoever
    // pauses must remember it.
    bool PausePlayback(uint32_t camera) override {
        held.push_back({camera, true});
        return true;
    }
    bool ResumePlayback(uint32_t camera) override {
        held.push_back({camera, false});
        return true;
    }
    bool StepPlayback(uint32_t) override { return true; }
    bool SetPlayMode(uint32_t, uint32_t) override { return true; }
    bool SetPlaySpeed(uint32_t, uint32_t) override { return true; }
    bool IsPlaybackOpen(uint32_t) override { return true; }
    bool IsPlaybackPlaying(uint32_t) override { return playing; }
    bool IsPlaybackPaused(uint32_t) override { return false; }
    uint32_t GetPlayMode(uint32_t) override { return 1; }
    uint32_t GetPlaySpeed(uint32_t) override { return 1; }
    TimeValue GetPlayPosition(uint32_t) override { return {}; }
    TimeValue GetPlayBegin(uint32_t) override { return {}; }
    TimeValue GetPlayEnd(uint32_t) override { return {}; }

    struct Range {
        uint32_t begin;
        uint32_t end;
        TimeValue position;
    };
    ServerMan::IMediaPlaybackSink* sink = nullptr;
    bool playing = false;
    int playRequests = 0;
    int dateRequests = 0;
    // Holds the date each hour search asked about, not an hour; minuteRequests likewise holds the
    // hour of each minute search. The camera isn't kept.
    std::vector<uint32_t> hourRequests;
    std::vector<uint32_t> minuteRequests;
    std::vector<Range> ranges;
    // Each pause (true) and resume (false), by camera.
    std::vector<std::pair<uint32_t, bool>> held;
};

// The media manager of a server tree whose live streams all play and whose playback is scripted;
// it notes each camera's audio request.
class FakeMedia final : public ServerMan::IMediaManageEx, public ServerMan::IMediaRealTimeEx {
public:
    // The sink is ignored, so no media event arrives by this way; a test passes frames to the
    // media sink directly.
    void Register(ServerMan::IMediaManageSink*) override {}
    bool Unregister(ServerMan::IMediaManageSink*) override { return true; }
    bool SetCameraConnType(uint32_t, uint32_t) override { return true; }
    void SetConnType(uint32_t) override {}
    uint32_t GetCameraConnType(uint32_t) override { return 0; }
    uint32_t GetConnType() override { return 0; }
    bool SetCameraBufferSize(uint32_t, uint32_t) override { return true; }
    void SetBufferSize(uint32_t) override {}
    uint32_t GetCameraBufferSize(uint32_t) override { return 0; }
    uint32_t GetBufferSize() override { return 0; }
    bool AddMediaCamera(uint32_t, uint32_t) override { return true; }
    bool RemoveMediaCamera(uint32_t) override { return true; }
    uint32_t GetCameraMediaType(uint32_t) override { return 17; }
    bool StopCameraMedia(uint32_t) override { return true; }
    // Logs the request in order, repeats included; GetCameraAudio still answers 0 afterwards.
    bool SetCameraAudio(uint32_t camera, uint8_t on) override {
        requests.push_back({camera, on});
        return true;
    }
    uint8_t GetCameraAudio(uint32_t) override { return 0; }
    bool SetCameraTalk(uint32_t, uint8_t) override { return true; }
    uint8_t GetCameraTalk(uint32_t) override { return 0; }
    bool SendTalkData(uint32_t, const uint8_t*, uint32_t) override { return true; }
    ServerMan::IMediaRealTimeEx* GetRealTime() override { return this; }
    ServerMan::IMediaPlaybackEx* GetPlayback() override { return &playback; }
    void RemoveCamera(uint32_t) override {}
    bool StartRealTime(uint32_t) override { return true; }
    bool StartRealTimeEx(uint32_t, uint8_t) override { return true; }
    // True even for a camera that was never started, so live view needs no set-up.
    bool IsRealTimeOpen(uint32_t) override { return true; }
    bool IsRealTimePlaying(uint32_t) override { return true; }
    bool AdaptRealTimeStream(uint32_t, uint32_t) override { return true; }

    std::vector<std::pair<uint32_t, uint8_t>> requests;
    ScriptedPlayback playback;
};

class FakeKernel final : public IServerKernelMan {
public:
    // The tree isn't owned and must outlive the kernel; a test that holds both declares the tree
    // first, so that it is destroyed last.
    explicit FakeKernel(ServerMan::ICameraManageEx* tree = nullptr) : cameras(tree) {}
    ServerMan::IServerManageEx* GetServerManage() override { return real.GetServerManage(); }
    ServerMan::IGroupManageEx* GetGroupManage() override { return real.GetGroupManage(); }
    // Chosen on each call, so changing the public cameras pointer takes effect at once; null means
    // the real kernel's cameras.
    ServerMan::ICameraManageEx* GetCameraManage() override {
        return cameras ? cameras : real.GetCameraManage();
    }
    ServerMan::IMediaManageEx* GetMediaManage() override { return &media; }
    ServerMan::IOnlineCmdManageEx* GetOnlineCmdManage() override { return real.GetOnlineCmdManage(); }

    CServerKernelMan real;
    FakeMedia media;
    ServerMan::ICameraManageEx* cameras;
};

}  // namespace plovix
