#pragma once
// The frame-buffer size of each camera in a video window, from the measured byte rate of its stream
// and the buffer setting; a noticeable change is raised so that the panels resize the buffer.
#include <cstdint>

#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"

struct IBufferSizeSink {
    virtual void OnBufferSize(uint32_t camera) = 0;
};

class IBufferSizeMan : public zelk::IZelkObservable<IBufferSizeSink> {
public:
    // A camera already present keeps its record; frames of other media handles are not counted.
    virtual void AddCamera(uint32_t camera, uint32_t mediaHandle) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    // Starts the camera's measurement again; true when the size change was raised.
    virtual bool UpdateBufferSize(uint32_t camera) = 0;
    // Bytes; 0 when buffering by rate is off or the play mode buffers nothing.
    virtual uint32_t GetBufferSize(uint32_t camera) = 0;
    virtual void OnMediaFrame(uint32_t camera, const MediaFrame* frame) = 0;
    static int GetDefaultBufferSize() { return 0x200000; }
};
