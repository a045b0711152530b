#pragma once
// Records live cameras locally in the formats the live recording switches ask for, and keeps each
// camera's recording clock for stamping talk-back audio.
#include <cstdint>

#include "base/MediaFrame.h"

class IRecordRTMan {
public:
    // camera: its key; mediaHandle: its ID, which its frames carry.
    virtual void AddCamera(uint32_t camera, uint32_t mediaHandle) = 0;
    // Whether any recorder still records afterwards.
    virtual bool RemoveCamera(uint32_t camera) = 0;
    virtual void WriteFrame(uint32_t camera, const MediaFrame* frame) = 0;
    // The time of the camera's last video frame moved on by the time since it came; null without an
    // entry or before its first recorded video frame. Valid until the next call.
    virtual const TimeValue* GetRecordInfo(uint32_t camera) = 0;
    // Record is on and no live camera is open: recording waits for one, and the event log said so.
    virtual bool IsWaiting() = 0;
    // A live camera's minute is not recorded: the store holds every recording of it that it can
    // name, and the camera waits for the next minute.
    virtual bool IsMinuteKept() = 0;
    virtual ~IRecordRTMan() = default;
};
