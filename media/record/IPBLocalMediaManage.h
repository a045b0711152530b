#pragma once
// Opens local cameras for playback, runs their searches and playback controls, and raises the
// results of open cameras to its sinks.
#include <cstdint>

#include "media/record/IBinPlaybackManage.h"

namespace PBLocalMan {

using RecordMan::BinFrame;
using RecordMan::PlayRequest;

// Pointers are valid only during the call.
class IPBLocalMediaManageSink {
public:
    virtual void OnLocalMediaData(const BinFrame* frame) = 0;
    virtual void OnLocalPlayFinish(uint32_t camera) = 0;
    virtual void OnLocalSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) = 0;
    virtual void OnLocalSearchDay(uint32_t camera, const uint32_t* days, int count) = 0;
    virtual void OnLocalSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) = 0;
    virtual void OnLocalSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) = 0;
};

// Every operation on a camera that is not open does nothing and fails.
class IPBLocalMediaManage {
public:
    virtual bool Register(IPBLocalMediaManageSink* sink) = 0;
    virtual bool Unregister(IPBLocalMediaManageSink* sink) = 0;
    virtual bool OpenCamera(uint32_t camera) = 0;
    virtual bool CloseCamera(uint32_t camera) = 0;
    virtual bool SearchTime(uint32_t camera) = 0;
    virtual bool SearchDay(uint32_t camera) = 0;
    virtual bool SearchHour(uint32_t camera, uint32_t day) = 0;
    virtual bool SearchMinu(uint32_t camera, uint32_t day, int hour) = 0;
    virtual bool Play(uint32_t camera, const PlayRequest* request) = 0;
    virtual bool Seek(uint32_t camera, const TimeValue* time) = 0;
    virtual bool Stop(uint32_t camera) = 0;
    virtual bool Pause(uint32_t camera) = 0;
    virtual bool Resume(uint32_t camera) = 0;
    virtual bool NextFrame(uint32_t camera) = 0;
    virtual bool IsPlaying(uint32_t camera) = 0;
    virtual bool IsPaused(uint32_t camera) = 0;
    virtual TimeValue GetPlayTime(uint32_t camera) = 0;
    virtual bool SetPlaySpeed(uint32_t camera, int speed) = 0;
    virtual int GetPlaySpeed(uint32_t camera) = 0;
    virtual bool SetPlayType(uint32_t camera, int type) = 0;
    virtual int GetPlayType(uint32_t camera) = 0;
    virtual bool SetPlayFlag(uint32_t camera, uint8_t flag) = 0;
    virtual uint8_t GetPlayFlag(uint32_t camera) = 0;
    virtual ~IPBLocalMediaManage() = default;
};

}  // namespace PBLocalMan
