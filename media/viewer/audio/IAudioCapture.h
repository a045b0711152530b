#pragma once
// The audio layer's microphone capture: PCM cut into frames and encoded, delivered to one sink
// on the thread that opened it.
#include <cstdint>

struct IAudioCapture;

// Spelled so, as the layer's callers know it.
struct IAudioCaptrueSink {
    virtual void OnCaptureData(IAudioCapture* capture, const uint8_t* data, uint32_t length) = 0;
};

struct IAudioCapture {
    virtual bool Open(int device, uint32_t rate, uint16_t bits, uint16_t channels, uint8_t codec,
                      uint8_t variant, IAudioCaptrueSink* sink) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual void Reserved1(int value) = 0;
    virtual bool Reserved2() = 0;
    // Deletes the capture.
    virtual void Release() = 0;
};

IAudioCapture* CreateAudioCapturer();
