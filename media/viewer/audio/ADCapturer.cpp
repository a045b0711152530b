/*
 * Records sound on a notification thread and queues it for a reader on another thread. Open sets
 * the format, creates the capture buffer with its events, starts recording and last starts the
 * thread; the thread copies each filled block into the ring and posts WM_TIMER to the owner, which
 * then calls Read. The base's lock guards the ring between the two sides. Close undoes a complete
 * or partial Open and can be repeated.
 */
#include "media/viewer/audio/ADCapturer.h"

#include "platform/winmsg.h"

CADCapturer::CADCapturer(const AudioDeviceInfo* device, HWND owner) : CAudioDevice(device), m_owner(owner) {}

// The thread must end here: it runs this class's ThreadProc, which is gone by the time the base
// destructor runs.
CADCapturer::~CADCapturer() {
    Close();
}

int CADCapturer::Open(uint32_t rate, uint16_t bits, uint16_t channels) {
    Close();
    SetFormat(rate, bits, channels);
    // The thread may start after recording, because the auto-reset events stay signalled until it
    // waits on them. A rate, sample size or channel count of zero gives block size 0 and is
    // refused.
    if (m_blockSize == 0 || !InitDirectSound() || !StartRecord() || !StartThread()) {
        Close();
        return kOpenFailed;
    }
    return kOk;
}

bool CADCapturer::InitDirectSound() {
    return WaveStepOk(DirectSoundCaptureCreate(m_guid.get(), &m_capture, nullptr),
                      "InitDirectSound:DirectSoundCaptureCreate");
}

bool CADCapturer::StartRecord() {
    DSCBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwBufferBytes = m_bufferSize;
    desc.lpwfxFormat = &m_format;
    if (!WaveStepOk(m_capture->CreateCaptureBuffer(&desc, &m_buffer, nullptr),
                    "StartRecord::CreateCaptureBuffer") ||
        !AttachNotifications(m_buffer, &m_notifier, "StartRecord::QueryInterface",
                             "StartRecord::SetNotificationPositions"))
        return false;
    // The ring exists before the first block can arrive.
    m_ring = std::make_unique<CAudioRingBuffer>(m_blockSize * 64);
    return WaveStepOk(m_buffer->Start(DSCBSTART_LOOPING), "StartRecord::Start");
}

// The thread is joined before anything is released; a wake-up it posted earlier finds no ring
// and reads nothing.
void CADCapturer::Close() {
    StopThread();
    // Read holds the same lock while it uses the ring, so the ring cannot vanish in the middle of
    // a copy.
    EnterCriticalSection(&m_lock);
    m_ring.reset();
    LeaveCriticalSection(&m_lock);
    if (m_buffer != nullptr)
        WaveStepOk(m_buffer->Stop(), "Close::Stop()");
    if (m_notifier != nullptr)
        m_notifier->Release();
    m_notifier = nullptr;
    if (m_buffer != nullptr)
        m_buffer->Release();
    m_buffer = nullptr;
    if (m_capture != nullptr)
        m_capture->Release();
    m_capture = nullptr;
    // The events are closed after the buffer that signals them is released.
    CloseNotifyEvents();
}

DWORD CADCapturer::ThreadProc() {
    return NotificationLoop([this](int block) { HandleNotification(block); });
}

// Runs inside the lock. Event k fires at the last byte of block k, so with 1,000-byte blocks,
// block 2 means bytes 2000 to 2999. If the lock on the buffer fails, the block is lost and
// recording goes on.
void CADCapturer::HandleNotification(int block) {
    void* r1 = nullptr;
    void* r2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    if (!WaveStepOk(m_buffer->Lock(block * m_blockSize, m_blockSize, &r1, &n1, &r2, &n2, 0),
                    "HandleNotification::Lock"))
        return;
    Push(r1, n1);
    Push(r2, n2);
    WaveStepOk(m_buffer->Unlock(r1, n1, r2, n2), "HandleNotification::Unlock");
}

// A caller more than four seconds behind loses the queue; recording goes on with the newest block.
void CADCapturer::Push(const void* region, DWORD bytes) {
    if (region == nullptr || bytes == 0 || m_ring == nullptr)
        return;
    if (m_ring->Free() < bytes)
        m_ring->Clear();
    if (m_ring->Free() >= bytes) {
        // Posting before the write is harmless: the owner's Read waits for the lock, which this
        // thread holds until the block is stored.
        PostMessageW(m_owner, WM_TIMER, 0, 0);
        m_ring->Write(static_cast<const uint8_t*>(region), bytes);
    }
}

int CADCapturer::Read(uint8_t* destination, uint32_t wanted, uint32_t* read) {
    EnterCriticalSection(&m_lock);
    int result = kOk;
    if (m_buffer == nullptr) {
        result = kNoCaptureBuffer;
    } else {
        uint32_t n = m_ring != nullptr ? std::min(m_ring->Used(), wanted) : 0;
        // With 600 bytes queued and 960 wanted, a caller passing `read` gets 600; one without gets
        // kNothing and the 600 stay queued. `*read` is written only on success.
        if (n == 0 || (read == nullptr && n != wanted)) {
            result = kNothing;
        } else {
            if (read != nullptr)
                *read = n;
            m_ring->Read(destination, n);
        }
    }
    LeaveCriticalSection(&m_lock);
    return result;
}
