/*
 * Plays sound that the caller queues with Write. Open creates a looping buffer filled with
 * silence, starts it and then the notification thread; each time a block has been played, the
 * thread refills it from the ring and pads with silence when too little is queued. The base's lock
 * keeps Write and the refill apart. Playback never waits for the caller, so a late packet is heard
 * as a gap.
 */
#include "media/viewer/audio/ADRenderer.h"

#include <cstring>

#include "platform/clock.h"

namespace {
// Position notifications need DSBCAPS_CTRLPOSITIONNOTIFY; global focus keeps the sound audible
// while another application is in front.
constexpr DWORD kRenderFlags =
    DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
// With the 10 ms sleep between tries, a lost buffer is given up after about a quarter of a second.
constexpr int kMaxRestoreRetries = 25;
}  // namespace

CADRenderer::CADRenderer(const AudioDeviceInfo* device, HWND window)
    : CAudioDevice(device), m_window(window) {}

// Close must run here, while the ThreadProc that the thread executes still exists.
CADRenderer::~CADRenderer() {
    Close();
}

int CADRenderer::Open(uint32_t rate, uint16_t bits, uint16_t channels) {
    Close();
    SetFormat(rate, bits, channels);
    if (m_blockSize == 0 || !InitDirectSound() || !CreateRenderBuffer() || !StartThread()) {
        Close();
        return kOpenFailed;
    }
    // Set only after success; Close puts all three back to 0.
    m_rate = rate;
    m_bits = bits;
    m_channels = channels;
    return kOk;
}

// The cooperative level has to be set before a buffer is played. A null GUID selects the default
// device.
bool CADRenderer::InitDirectSound() {
    return WaveStepOk(DirectSoundCreate(m_guid.get(), &m_sound, nullptr),
                      "InitDirectSound:DirectSoundCreate") &&
           WaveStepOk(m_sound->SetCooperativeLevel(m_window, DSSCL_NORMAL),
                      "InitDirectSound:SetCooperativeLevel");
}

// The notification positions are set before Play because DirectSound accepts them only on a
// stopped buffer.
bool CADRenderer::CreateRenderBuffer() {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = kRenderFlags;
    desc.dwBufferBytes = m_bufferSize;
    desc.lpwfxFormat = &m_format;
    if (!WaveStepOk(m_sound->CreateSoundBuffer(&desc, &m_buffer, nullptr),
                    "CreateRenderBuffer::CreateSoundBuffer") ||
        !AttachNotifications(m_buffer, &m_notifier, "CreateRenderBuffer::QueryInterface",
                             "CreateRenderBuffer::SetNotificationPositions") ||
        !WaveStepOk(m_buffer->SetCurrentPosition(0), "CreateRenderBuffer::SetCurrentPosition"))
        return false;
    void* region = nullptr;
    DWORD bytes = 0;
    if (!WaveStepOk(m_buffer->Lock(0, m_bufferSize, &region, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER),
                    "CreateRenderBuffer::Lock"))
        return false;
    // A new buffer's content is undefined, and without this the first pass would play it as noise.
    std::memset(region, SilenceByte(), bytes);
    if (!WaveStepOk(m_buffer->Unlock(region, bytes, nullptr, 0), "CreateRenderBuffer::Unlock"))
        return false;
    // Sixteen blocks of 1/16 s make the one second: 16,000 bytes for 8 kHz, 16-bit mono.
    m_ring = std::make_unique<CAudioRingBuffer>(m_blockSize * 16);
    return WaveStepOk(m_buffer->Play(0, 0, DSBPLAY_LOOPING), "CreateRenderBuffer::Play");
}

// The thread is joined before anything it uses is released.
void CADRenderer::Close() {
    StopThread();
    m_ring.reset();
    if (m_notifier != nullptr)
        m_notifier->Release();
    m_notifier = nullptr;
    if (m_buffer != nullptr)
        m_buffer->Release();
    m_buffer = nullptr;
    if (m_sound != nullptr)
        m_sound->Release();
    m_sound = nullptr;
    // Closed only now, when neither the thread nor the buffer uses the events any more.
    CloseNotifyEvents();
    m_rate = 0;
    m_bits = 0;
    m_channels = 0;
}

DWORD CADRenderer::ThreadProc() {
    return NotificationLoop([this](int block) { HandleNotification(block); });
}

// Block k has just been played, and the three other blocks play before its turn comes again, so
// data written here is heard about 3/16 s later.
void CADRenderer::HandleNotification(int block) {
    // After a restore (1) the whole buffer has already been refilled, and after an error (-1) it
    // cannot be written; both skip the single block.
    if (RestoreData() != 0)
        return;
    void* r1 = nullptr;
    void* r2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    if (!WaveStepOk(m_buffer->Lock(block * m_blockSize, m_blockSize, &r1, &n1, &r2, &n2, 0),
                    "HandleNotification::Lock"))
        return;
    FillRegion(r1, n1);
    FillRegion(r2, n2);
    WaveStepOk(m_buffer->Unlock(r1, n1, r2, n2), "HandleNotification::Unlock");
}

// Takes what is queued and fills the rest with silence: 600 queued bytes in a 1,000-byte region
// are followed by 400 silent ones. The silence byte depends on the sample size, since 8-bit PCM is
// unsigned.
void CADRenderer::FillRegion(void* region, DWORD bytes) {
    if (region == nullptr || bytes == 0)
        return;
    uint32_t take = m_ring != nullptr ? std::min<uint32_t>(m_ring->Used(), bytes) : 0;
    if (take > 0)
        m_ring->Read(static_cast<uint8_t*>(region), take);
    std::memset(static_cast<uint8_t*>(region) + take, SilenceByte(), bytes - take);
}

int CADRenderer::RestoreData() {
    DWORD status = 0;
    if (!WaveStepOk(m_buffer->GetStatus(&status), "RestoreData::GetStatus"))
        return -1;
    if ((status & DSBSTATUS_BUFFERLOST) == 0)
        return 0;
    // Another application may still hold the device, in which case Restore keeps answering
    // DSERR_BUFFERLOST. The retries run inside the lock, so a Write waits for them.
    HRESULT hr = m_buffer->Restore();
    for (int retries = 0; hr == DSERR_BUFFERLOST && retries < kMaxRestoreRetries; ++retries) {
        WaveErrorTrace(hr, "RestoreData::Restore");
        Sleep(10);
        hr = m_buffer->Restore();
    }
    if (hr != DS_OK)
        return -1;
    void* region = nullptr;
    DWORD bytes = 0;
    if (!WaveStepOk(m_buffer->Lock(0, m_bufferSize, &region, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER),
                    "RestoreData::Lock"))
        return -1;
    // Restoring brings back the memory but not its content, so the whole buffer is filled anew
    // from the queue.
    FillRegion(region, bytes);
    m_buffer->Unlock(region, bytes, nullptr, 0);
    return 1;
}

int CADRenderer::Write(const uint8_t* data, uint32_t length) {
    EnterCriticalSection(&m_lock);
    int result = kOk;
    if (m_buffer == nullptr) {
        result = kNoSoundBuffer;
    } else if (m_ring == nullptr) {
        result = kNoRingBuffer;
    } else {
        // Fed faster than played: drop the queue and start afresh with this packet.
        if (m_ring->Free() < length)
            m_ring->Clear();
        // Fails only for a packet that does not fit even the emptied ring; the earlier queue is
        // gone by then too.
        result = m_ring->Write(data, length) ? kOk : kTooLarge;
    }
    LeaveCriticalSection(&m_lock);
    return result;
}
