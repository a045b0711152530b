#pragma once
// Automatic recording of live cameras to AVI files for a while after each trigger.
#include <cstdint>

#include "base/MediaFrame.h"

class IAutoRecordMan {
public:
    // Starts the camera's recording, or prolongs it; nothing without the recording right.
    virtual void StartAutoRecord(uint32_t camera, uint32_t mediaHandle) = 0;
    virtual void StopAutoRecord(uint32_t camera) = 0;
    // True while the camera is recorded automatically; always false outside live view.
    virtual bool IsAutoRecording(uint32_t camera) = 0;
    // One live frame of the camera; nothing is written before its first key frame.
    virtual void InputMediaData(uint32_t camera, const MediaFrame* frame) = 0;
    // The recording's stream time now, estimated from its last video frame; null before the first.
    virtual const TimeValue* GetAutoRecordInfo(uint32_t camera) = 0;
    virtual ~IAutoRecordMan() = default;
};
