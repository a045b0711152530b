#pragma once
// Records through a looping DirectSound capture buffer of four 1/16 s blocks; the notification
// thread moves each filled block into a four-second ring buffer and wakes the owner's window.
#include "media/viewer/audio/AudioDevice.h"

class CADCapturer : public CAudioDevice {
public:
    enum { kOk = 0, kOpenFailed = 2, kNoCaptureBuffer = 3, kNothing = 4 };

    CADCapturer(const AudioDeviceInfo* device, HWND owner);
    ~CADCapturer() override;
    DWORD ThreadProc() override;
    virtual int Open(uint32_t rate, uint16_t bits, uint16_t channels);
    virtual void Close();
    // With `read`, takes up to `wanted` bytes and stores how many; without, exactly `wanted` or 4.
    virtual int Read(uint8_t* destination, uint32_t wanted, uint32_t* read);

private:
    bool InitDirectSound();
    bool StartRecord();
    void HandleNotification(int block);
    void Push(const void* region, DWORD bytes);

    IDirectSoundCapture* m_capture = nullptr;
    IDirectSoundCaptureBuffer* m_buffer = nullptr;
    IDirectSoundNotify* m_notifier = nullptr;
    std::unique_ptr<CAudioRingBuffer> m_ring;
    HWND m_owner = nullptr;
};
