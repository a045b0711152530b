#pragma once
// Cuts the recorded PCM into frames on the opening thread (25 ms timer and the capturer's
// wake-ups), encodes each with a codec of the registry and hands the result to the sink.
#include <memory>
#include <vector>

#include "media/viewer/audio/ADCapturer.h"
#include "media/viewer/audio/IAudioCapture.h"
#include "mediakit/AudioCodec.h"
#include "platform/windowclass.h"

class CAudioCapture final : public IAudioCapture {
public:
    CAudioCapture();
    bool Open(int device, uint32_t rate, uint16_t bits, uint16_t channels, uint8_t codec, uint8_t variant,
              IAudioCaptrueSink* sink) override;
    void Close() override;
    bool IsOpen() override { return m_capturer != nullptr; }
    void Reserved1(int) override {}
    bool Reserved2() override { return false; }
    void Release() override { delete this; }
    virtual ~CAudioCapture();

private:
    static constexpr UINT_PTR kTimerId = 101;
    static constexpr UINT kTimerMs = 25;
    static constexpr int kEncodeCapacity = 131072;

    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool OpenCapturer(uint32_t rate, uint16_t bits, uint16_t channels, int device);
    bool OpenCodec(uint8_t codec, uint8_t variant, uint16_t bits, uint32_t rate);
    void OnTimer();

    zplat::CWindowClassUse m_class;
    std::vector<AudioDeviceInfo> m_devices;
    std::unique_ptr<CADCapturer> m_capturer;
    std::unique_ptr<CAudioCodec> m_codec;
    uint32_t m_frameSize = 960;
    uint32_t m_collected = 0;
    std::vector<uint8_t> m_frame;
    std::vector<uint8_t> m_encoded;
    HWND m_window = nullptr;
    IAudioCaptrueSink* m_sink = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
