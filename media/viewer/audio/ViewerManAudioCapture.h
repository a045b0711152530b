#pragma once
// Talk-back capture from the microphone: GSM frames, three of 33 bytes per delivery.
#include <cstdint>

namespace ViewerMan {

struct IAudioCaptureSink {
    virtual void OnCaptureData(const uint8_t* data, uint32_t length) = 0;
};

struct IAudioCapture {
    virtual bool Register(IAudioCaptureSink* sink) = 0;
    virtual void Unregister(IAudioCaptureSink* sink) = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsStarted() = 0;
};

IAudioCapture* CreateAudioCapture();
bool ReleaseAudioCapture(IAudioCapture* capture);

}  // namespace ViewerMan
