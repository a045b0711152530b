#pragma once
// Plays PCM through a looping DirectSound buffer of four 1/16 s blocks, refilled from a one-second
// ring buffer by the notification thread as the play cursor leaves each block.
#include "media/viewer/audio/AudioDevice.h"

class CADRenderer : public CAudioDevice {
public:
    // Write results.
    enum { kOk = 0, kOpenFailed = 2, kNoSoundBuffer = 3, kNoRingBuffer = 4, kTooLarge = 5 };

    CADRenderer(const AudioDeviceInfo* device, HWND window);
    ~CADRenderer() override;
    DWORD ThreadProc() override;
    // 0, or 2 when any step fails (everything opened so far is closed again).
    virtual int Open(uint32_t rate, uint16_t bits, uint16_t channels);
    virtual void Close();
    virtual int Write(const uint8_t* data, uint32_t length);

private:
    bool InitDirectSound();
    bool CreateRenderBuffer();
    void HandleNotification(int block);
    // 0 nothing to do, 1 the buffer was restored, -1 an error.
    int RestoreData();
    void FillRegion(void* region, DWORD bytes);

    uint32_t m_rate = 0;
    uint16_t m_bits = 0;
    uint16_t m_channels = 0;
    IDirectSound* m_sound = nullptr;
    IDirectSoundBuffer* m_buffer = nullptr;
    IDirectSoundNotify* m_notifier = nullptr;
    std::unique_ptr<CAudioRingBuffer> m_ring;
    HWND m_window = nullptr;
};
