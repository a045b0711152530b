#pragma once
// The audio layer's player of one compressed or raw stream.
#include <cstdint>

#include "platform/wintypes.h"

struct IAudioPlay {
    // A device index of -1 lets the player choose; indices from the device list pick one.
    virtual bool Open(HWND window, int device, uint32_t rate, uint16_t bits, uint16_t channels, uint8_t codec,
                      uint8_t variant) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual void Reserved1(int value) = 0;
    virtual bool Reserved2() = 0;
    virtual bool Play(const uint8_t* data, uint32_t length) = 0;
    // Deletes the player.
    virtual void Release() = 0;
    virtual uint32_t GetVolume() = 0;
    virtual bool SetVolume(uint32_t volume) = 0;
    virtual void GetVolumeRange(uint32_t* minimum, uint32_t* maximum) = 0;
};

IAudioPlay* CreateAudioPlayer();
