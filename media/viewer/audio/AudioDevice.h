#pragma once
// What the audio player and the audio capture share: the device list entry, the ring buffer
// between a device's notification thread and its caller, the error trace, and the device base
// with its looping buffer layout (four blocks of 1/16 s, a notification at the end of each).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/buffer/RingBuffer.h"
#include "platform/audio/dsound.h"
#include "platform/sync.h"

struct AudioDeviceInfo {
    GUID guid{};
    std::string description;
    std::string module;
};

// The playback or capture devices in enumeration order, without the primary entry (no GUID).
std::vector<AudioDeviceInfo> EnumerateAudioDevices(bool capture);

// "WAVEERROR:%x <step>" to the trace: how every failing device call of the audio layer is told.
void WaveErrorTrace(HRESULT code, const char* step);
// True for DS_OK; otherwise traces the step and answers false.
bool WaveStepOk(HRESULT code, const char* step);

// The byte queue between a device's notification thread and its caller.
class CAudioRingBuffer : public BufferMan::CRingBuffer {
public:
    using CRingBuffer::CRingBuffer;
};

class CAudioDevice {
public:
    virtual ~CAudioDevice();
    CAudioDevice(const CAudioDevice&) = delete;
    CAudioDevice& operator=(const CAudioDevice&) = delete;
    // The notification thread's body.
    virtual DWORD ThreadProc() = 0;

protected:
    static constexpr int kNotifyCount = 4;

    explicit CAudioDevice(const AudioDeviceInfo* device);

    // Fills the wave format and the block layout for the format.
    void SetFormat(uint32_t rate, uint16_t bits, uint16_t channels);
    // Queries the buffer's notify interface and sets an auto-reset event at the end of each
    // block; `steps` names the query and the positions for the trace.
    template <class Buffer>
    bool AttachNotifications(Buffer* buffer, IDirectSoundNotify** notifier, const char* queryStep,
                             const char* positionsStep) {
        return WaveStepOk(buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(notifier)),
                          queryStep) &&
               CreateNotifyEvents() && WaveStepOk(SetNotifyPositions(*notifier), positionsStep);
    }
    void CloseNotifyEvents();
    // The stop event and the thread; StopThread signals, joins and closes both.
    bool StartThread();
    void StopThread();
    // Waits for the stop event or a notification and runs `handle(k)` inside the lock for
    // notification k; ends on anything else.
    template <class Handler>
    DWORD NotificationLoop(Handler handle) {
        HANDLE handles[kNotifyCount + 1] = {m_stopEvent, m_notify[0], m_notify[1], m_notify[2], m_notify[3]};
        for (;;) {
            DWORD r = WaitForMultipleObjects(kNotifyCount + 1, handles, FALSE, INFINITE);
            if (r < WAIT_OBJECT_0 + 1 || r > WAIT_OBJECT_0 + kNotifyCount)
                return 0;
            EnterCriticalSection(&m_lock);
            handle(static_cast<int>(r - WAIT_OBJECT_0 - 1));
            LeaveCriticalSection(&m_lock);
        }
    }
    uint8_t SilenceByte() const { return m_format.wBitsPerSample == 8 ? 0x80 : 0; }

    WAVEFORMATEX m_format{};
    std::unique_ptr<GUID> m_guid;  // none: the default device
    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent = nullptr;
    HANDLE m_notify[kNotifyCount] = {};
    CRITICAL_SECTION m_lock;
    DWORD m_blockSize = 0;
    DWORD m_bufferSize = 0;

private:
    bool CreateNotifyEvents();
    HRESULT SetNotifyPositions(IDirectSoundNotify* notify);
    static DWORD ThreadEntry(LPVOID self);
};
