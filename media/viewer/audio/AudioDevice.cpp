/*
 * Holds the device groundwork common to playback and recording: listing devices, tracing failed
 * calls, working out the block layout, and running the notification thread. A derived class calls
 * SetFormat first, then attaches the events to its buffer, and starts the thread last, because the
 * thread copies the event handles when it begins. Closing goes the other way: the thread is joined
 * before the events are closed.
 */
#include "media/viewer/audio/AudioDevice.h"

#include <cstdio>

#include "platform/thread.h"
#include "platform/trace.h"

namespace {

BOOL AddDevice(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context) {
    if (guid != nullptr) {
        static_cast<std::vector<AudioDeviceInfo>*>(context)->push_back(
            {*guid, description != nullptr ? description : "", module != nullptr ? module : ""});
    }
    // TRUE asks for the next device; FALSE would end the enumeration.
    return TRUE;
}

}  // namespace

// The callback runs before the enumerate call returns, so the local vector can serve as its
// context. If enumeration fails, the list is simply empty.
std::vector<AudioDeviceInfo> EnumerateAudioDevices(bool capture) {
    std::vector<AudioDeviceInfo> devices;
    if (capture)
        DirectSoundCaptureEnumerateA(&AddDevice, &devices);
    else
        DirectSoundEnumerateA(&AddDevice, &devices);
    return devices;
}

void WaveErrorTrace(HRESULT code, const char* step) {
    char text[1024];
    std::snprintf(text, sizeof text, "WAVEERROR:%x %s", static_cast<unsigned>(code), step);
    OutputDebugStringA(text);
}

bool WaveStepOk(HRESULT code, const char* step) {
    // Other success codes of DirectSound also count as failures here.
    if (code == DS_OK)
        return true;
    WaveErrorTrace(code, step);
    return false;
}

// The GUID is copied, so the caller's entry need not outlive the device.
CAudioDevice::CAudioDevice(const AudioDeviceInfo* device) {
    if (device != nullptr)
        m_guid = std::make_unique<GUID>(device->guid);
}

CAudioDevice::~CAudioDevice() {
    StopThread();
    CloseNotifyEvents();
}

// At 44,100 Hz, 16-bit stereo, a sample frame is 4 bytes and 1/16 s is 11,025 bytes, cut to 11,024
// so that no block splits a frame; the buffer is then 44,096 bytes. A zero frame size skips the
// modulo and leaves block size 0, which Open refuses.
void CAudioDevice::SetFormat(uint32_t rate, uint16_t bits, uint16_t channels) {
    m_format = {};
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = channels;
    m_format.nSamplesPerSec = rate;
    m_format.wBitsPerSample = bits;
    m_format.nBlockAlign = static_cast<WORD>(bits * channels / 8);
    m_format.nAvgBytesPerSec = bits * channels * rate / 8;
    m_format.cbSize = 0;
    m_blockSize = rate * m_format.nBlockAlign / 16;
    if (m_format.nBlockAlign != 0)
        m_blockSize -= m_blockSize % m_format.nBlockAlign;
    m_bufferSize = m_blockSize * kNotifyCount;
}

bool CAudioDevice::CreateNotifyEvents() {
    for (HANDLE& event : m_notify) {
        event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        // Events created before the failure stay in m_notify for CloseNotifyEvents.
        if (event == nullptr)
            return false;
    }
    return true;
}

HRESULT CAudioDevice::SetNotifyPositions(IDirectSoundNotify* notify) {
    DSBPOSITIONNOTIFY positions[kNotifyCount];
    // Blocks of 1,000 bytes signal at offsets 999, 1999, 2999 and 3999; the event's index is the
    // block number the handler gets.
    for (int k = 0; k < kNotifyCount; ++k)
        positions[k] = {(k + 1) * m_blockSize - 1, m_notify[k]};
    return notify->SetNotificationPositions(kNotifyCount, positions);
}

void CAudioDevice::CloseNotifyEvents() {
    for (HANDLE& event : m_notify) {
        if (event != nullptr)
            CloseHandle(event);
        event = nullptr;
    }
}

bool CAudioDevice::StartThread() {
    // Manual reset, so the stop request stays set. It must exist before the thread, which reads
    // the handle at once.
    m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_stopEvent == nullptr)
        return false;
    m_thread = CreateThread(nullptr, 0, &CAudioDevice::ThreadEntry, this, 0, nullptr);
    return m_thread != nullptr;
}

// Must not be called while holding m_lock or from the notification thread: the join has no timeout
// and would never end. A second call finds null handles and does nothing.
void CAudioDevice::StopThread() {
    if (m_stopEvent != nullptr)
        SetEvent(m_stopEvent);
    if (m_thread != nullptr) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    if (m_stopEvent != nullptr) {
        CloseHandle(m_stopEvent);
        m_stopEvent = nullptr;
    }
}

// The virtual call needs a fully built object, so the thread is started from Open and not from a
// constructor.
DWORD CAudioDevice::ThreadEntry(LPVOID self) {
    return static_cast<CAudioDevice*>(self)->ThreadProc();
}
