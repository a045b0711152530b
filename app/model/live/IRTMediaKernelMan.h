#pragma once
// The gate for live streams: opens and closes a camera's live stream at the server tree, starts it
// buffered or direct with audio, talk-back and buffer size, and passes its frames and buffer resets
// on only in live mode and only for cameras it opened.
#include <cstdint>

#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"

// The camera's live media restarted; its buffers must be reset.
struct IRTResetBufferSink {
    virtual void OnRTResetBuffer(uint32_t camera, uint32_t bufferSize) = 0;
};

// One live frame; it lives for the call.
struct IRTMediaDataSink {
    virtual void OnRTMediaData(uint32_t camera, const MediaFrame* frame) = 0;
};

class IRTMediaKernelMan : public zelk::IZelkObservable<IRTResetBufferSink>,
                          public zelk::IZelkObservable<IRTMediaDataSink> {
public:
    ~IRTMediaKernelMan() override = default;
    virtual bool OpenMedia(uint32_t camera) = 0;
    virtual bool CloseMedia(uint32_t camera) = 0;
    // 1 selects connection type 1, anything else type 2.
    virtual int SetStreamMode(uint32_t camera, int connectType) = 0;
    // Without the right, "on" is sent as "off".
    virtual int SetAudio(uint32_t camera, bool on) = 0;
    virtual int SetTalk(uint32_t camera, bool on) = 0;
    // Nothing is sent without the talk-back right.
    virtual int SendTalkData(uint32_t camera, const uint8_t* data, uint32_t length) = 0;
    virtual int SetMediaBufferSize(uint32_t camera, uint32_t size) = 0;
    // Starts or restarts streaming with the current settings.
    virtual bool StartRealtime(uint32_t camera) = 0;
    // Stops streaming; the camera stays open.
    virtual bool StopRealtime(uint32_t camera) = 0;
    // How many video windows are shown, so the server side can choose the stream.
    virtual bool AdaptStream(uint32_t camera, uint32_t windowCount) = 0;
};

// The frame time from a valid header in front of the frame data; false leaves the frame's time.
bool ReadVideoTimeHeader(const uint8_t* data, uint32_t length, TimeValue& time);
