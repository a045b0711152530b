#pragma once
// Per-camera frame buffers with paced output: frames pushed in are released at the pace of their
// time stamps times a speed factor and raised as buffered frames. Frames of another stream than the
// camera's recorded one are refused on the way in and dropped on the way out.
#include <cstdint>

#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"

// A frame released by the camera's buffer; it lives for the call.
struct IBufMediaDataSink {
    virtual void OnBufMediaData(uint32_t camera, const MediaFrame* frame) = 0;
};

class IVideoBufferMan : public zelk::IZelkObservable<IBufMediaDataSink> {
public:
    ~IVideoBufferMan() override = default;
    // Size 0 records the camera without a buffer; a camera already recorded keeps its record.
    virtual void AddCamera(uint32_t camera, uint32_t media, uint32_t size) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    // Creates, resizes or (with 0) removes the buffer; the camera stays recorded.
    virtual bool SetBufferSize(uint32_t camera, uint32_t size) = 0;
    virtual void ResetBuffer(uint32_t camera) = 0;
    virtual int GetFillPercent(uint32_t camera) = 0;
    virtual bool IsEmpty(uint32_t camera) = 0;
    virtual bool IsReady(uint32_t camera) = 0;
    virtual void StartPlay(uint32_t camera) = 0;
    virtual void StopPlay(uint32_t camera) = 0;
    // n plays n times as fast (1, 2, 4, 6, 8, 12, 16), 32 + n as many times as slow; other codes
    // are refused and the speed kept.
    virtual bool SetSpeed(uint32_t camera, int code) = 0;
    virtual bool IsPlaying(uint32_t camera) = 0;
    virtual bool PushFrame(uint32_t camera, const MediaFrame* frame) = 0;
    // The oldest frame, taken out; all zero when there is none. Its data stays valid until the
    // buffer's next pop or peek.
    virtual MediaFrame* GetHeadFrameInfo(MediaFrame* out, uint32_t camera) = 0;
    // The same, leaving the frame in the buffer.
    virtual MediaFrame* GetTailFrameInfo(MediaFrame* out, uint32_t camera) = 0;
};

// The factor of a speed code; false for a code outside the table.
bool SpeedFactor(int code, double& factor);
