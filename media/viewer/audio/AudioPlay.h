#pragma once
// Decodes one stream with a codec of the registry, applies the software volume and feeds a
// renderer that is built at the first packet (and rebuilt when an AAC stream changes its rate).
#include <memory>
#include <vector>

#include "media/viewer/audio/ADRenderer.h"
#include "media/viewer/audio/IAudioPlay.h"
#include "mediakit/AudioCodec.h"

// The gain in steps for a volume of 0..100: 0 gives -5, 41 to 53 give 0, 100 gives 15.
int GainSteps(uint32_t volume);
// Scales samples in place: x1.25 per positive step (clamped), x0.75 per negative step,
// truncating after each. 8-bit samples scale around 0x80, the renderer's silence.
void ApplySoftwareGain(uint8_t* data, uint32_t length, uint16_t bits, int steps);

class CAudioPlay final : public IAudioPlay {
public:
    CAudioPlay();
    bool Open(HWND window, int device, uint32_t rate, uint16_t bits, uint16_t channels, uint8_t codec,
              uint8_t variant) override;
    void Close() override;
    bool IsOpen() override { return m_open; }
    void Reserved1(int) override {}
    bool Reserved2() override { return false; }
    bool Play(const uint8_t* data, uint32_t length) override;
    void Release() override { delete this; }
    uint32_t GetVolume() override { return m_volume; }
    bool SetVolume(uint32_t volume) override;
    void GetVolumeRange(uint32_t* minimum, uint32_t* maximum) override;
    virtual ~CAudioPlay();

private:
    static constexpr int kDecodeCapacity = 131072;
    static constexpr size_t kDecodeBufferSize = 131136;

    bool OpenCodec();
    bool OpenRenderer();
    void RestoreDefaults();

    uint32_t m_minVolume = 0;
    uint32_t m_maxVolume = 100;
    uint32_t m_volume = 50;
    int m_gain = 0;
    uint16_t m_channels = 1;
    uint8_t m_codecType = 0;
    uint8_t m_variant = 0;
    uint16_t m_bits = 16;
    uint32_t m_rate = 8000;
    HWND m_window = nullptr;
    int m_device = -1;
    std::vector<AudioDeviceInfo> m_devices;
    std::unique_ptr<CADRenderer> m_renderer;
    std::unique_ptr<CAudioCodec> m_codec;
    std::vector<uint8_t> m_decodeBuffer;
    bool m_open = false;
};
