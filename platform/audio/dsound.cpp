// DirectSound-shaped looping buffers over the device streams.
#include "platform/audio/dsound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/internal/audiostate.h"
#include "platform/audio/internal/devicestream.h"
#include "platform/sync.h"

namespace zplat::audio {
namespace {

// Lists audio devices and builds DirectSound-shaped objects whose buffers are rings of bytes moved
// by a DeviceStream. A device name is hashed into a GUID for the enumeration callback, and the
// create calls find the name again by hashing the current list. Starting a buffer opens a stream
// whose worker calls LoopBuffer::Period, which copies bytes at the cursor, sets the events of the
// positions it passed and waits for a Lock. Worker and callers share the cursor and the positions
// under one mutex. Notification positions must be set before the buffer starts.
struct DeviceEntry {
    std::string hint;  // the PCM hint's name, which the GUID is made from
    std::string name;  // the PCM opened: the hint through the plug layer
    std::string description;
};

// A device's GUID: a 16-byte hash of its name, stable across runs.
GUID GuidOf(const std::string& name) {
    // Two 64-bit hashes run over the same bytes from different starts, and the second also mixes
    // in its own old high bits. Together they fill the 128 bits of the GUID.
    uint64_t h1 = 0xcbf29ce484222325ull;
    uint64_t h2 = 0x84222325cbf29ce4ull;
    for (unsigned char c : name) {
        h1 = (h1 ^ c) * 0x100000001b3ull;
        h2 = (h2 ^ c) * 0x100000001b3ull ^ (h2 >> 29);
    }
    GUID guid{};
    guid.Data1 = static_cast<uint32_t>(h1 >> 32);
    guid.Data2 = static_cast<uint16_t>(h1 >> 16);
    guid.Data3 = static_cast<uint16_t>(h1);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(h2 >> (8 * i));
    return guid;
}

// The real cards' PCMs through the plug layer (so any format opens), never the `null` plugin.
std::vector<DeviceEntry> AlsaDevices(bool capture) {
    std::vector<DeviceEntry> devices;
    RouteAlsaErrorsToTrace();
    void** hints = nullptr;
    // A failure here leaves the list empty, so enumeration still offers the primary device and the
    // test devices.
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
        return devices;
    const char* wanted = capture ? "Input" : "Output";
    for (void** hint = hints; *hint != nullptr; ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* desc = snd_device_name_get_hint(*hint, "DESC");
        char* ioid = snd_device_name_get_hint(*hint, "IOID");
        // The match at the start of the name passes over plug and virtual PCMs. A missing IOID
        // means that the PCM works in both directions. For example, hw:CARD=0,DEV=0 is kept and
        // opened as plughw:CARD=0,DEV=0.
        if (name != nullptr && std::strncmp(name, "hw:", 3) == 0 &&
            (ioid == nullptr || std::strcmp(ioid, wanted) == 0)) {
            std::string text = desc != nullptr ? desc : "";
            std::replace(text.begin(), text.end(), '\n', ' ');
            devices.push_back({name, std::string("plug") + name, text});
        }
        // The hint strings are allocated for the caller, and free accepts the null ones.
        free(name);
        free(desc);
        free(ioid);
    }
    snd_device_name_free_hint(hints);
    return devices;
}

// Test devices come first and are listed even when SilentOnly keeps the real cards out. The list
// is built anew on each call, so a GUID lookup sees the devices of that moment.
std::vector<DeviceEntry> Devices(bool capture) {
    std::vector<DeviceEntry> devices;
    for (const std::string& name : TestDevices(capture))
        devices.push_back({name, name, name});
    if (!SilentOnly()) {
        std::vector<DeviceEntry> cards = AlsaDevices(capture);
        devices.insert(devices.end(), cards.begin(), cards.end());
    }
    return devices;
}

// The primary device comes first with a null GUID, which DeviceName maps to the default PCM. A
// callback that returns false ends the listing, and the result is still DS_OK.
HRESULT Enumerate(bool capture, LPDSENUMCALLBACKA callback, LPVOID context) {
    if (callback == nullptr)
        return DSERR_INVALIDPARAM;
    if (!callback(nullptr, capture ? "Primary Sound Capture Driver" : "Primary Sound Driver", "", context))
        return DS_OK;
    for (const DeviceEntry& device : Devices(capture)) {
        // Lives for one turn of the loop, so a callback that wants to keep the GUID must copy it.
        GUID guid = GuidOf(device.hint);
        if (!callback(&guid, device.description.c_str(), device.name.c_str(), context))
            break;
    }
    return DS_OK;
}

// The ALSA name of a GUID from the lists; false for a GUID no device has.
bool DeviceName(bool capture, LPCGUID guid, std::string* name) {
    if (guid == nullptr) {
        *name = "default";
        return true;
    }
    for (const DeviceEntry& device : Devices(capture)) {
        GUID candidate = GuidOf(device.hint);
        if (std::memcmp(&candidate, guid, sizeof candidate) == 0) {
            *name = device.name;
            return true;
        }
    }
    return false;
}

// The ring holds whole blocks, at least one and at most 16 MiB. Bit depth and rate are left to
// DeviceStream::Open: 24-bit stereo with 6-byte blocks passes here, and Start then returns
// DSERR_NODRIVER.
bool FormatValid(const WAVEFORMATEX* f, DWORD bytes) {
    return f != nullptr && f->wFormatTag == WAVE_FORMAT_PCM && f->nBlockAlign != 0 &&
           f->nBlockAlign == f->wBitsPerSample * f->nChannels / 8 && bytes >= f->nBlockAlign &&
           bytes % f->nBlockAlign == 0 && bytes <= (16u << 20);
}

// The bytes of one buffer and what moves them: the cursor, the notification positions and the
// device stream that runs while the buffer plays or captures.
class LoopBuffer {
public:
    // The ring begins as silence and takes the current loss generation, so losses from before its
    // creation do not count.
    LoopBuffer(bool capture, std::string device, const WAVEFORMATEX& format, DWORD bytes)
        : m_capture(capture),
          m_device(std::move(device)),
          m_format(format),
          m_data(bytes, format.wBitsPerSample == 8 ? 0x80 : 0),
          m_seenLost(LostGeneration()) {}
    // The stream's callback holds this, so the worker must end before the members go.
    ~LoopBuffer() { StopStream(); }

    // Hands out pointers straight into m_data, in two parts when the range wraps. With a ring of
    // 1000 bytes, offset 900 and 300 bytes asked, the parts are 100 bytes at 900 and 200 at the
    // start. Success also releases a worker that waits in Period; a refused call leaves it
    // waiting.
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* r1, DWORD* n1, LPVOID* r2, DWORD* n2, DWORD flags) {
        if (StepFails("Lock"))
            return DSERR_GENERIC;
        if (IsLost())
            return DSERR_BUFFERLOST;
        DWORD size = static_cast<DWORD>(m_data.size());
        if (flags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            bytes = size;
        }
        if (r1 == nullptr || n1 == nullptr || offset >= size || bytes == 0 || bytes > size)
            return DSERR_INVALIDPARAM;
        DWORD first = std::min(bytes, size - offset);
        if (first < bytes && (r2 == nullptr || n2 == nullptr))
            return DSERR_INVALIDPARAM;
        *r1 = m_data.data() + offset;
        *n1 = first;
        if (r2 != nullptr && n2 != nullptr) {
            *r2 = first < bytes ? m_data.data() : nullptr;
            *n2 = bytes - first;
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_awaitingLock = false;
        }
        m_changed.notify_all();
        return DS_OK;
    }

    // Lock gave out direct pointers, so there is nothing to copy back.
    HRESULT Unlock() { return StepFails("Unlock") ? DSERR_GENERIC : DS_OK; }

    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) {
        if (StepFails("SetNotificationPositions"))
            return DSERR_GENERIC;
        if (count > 0 && positions == nullptr)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stream != nullptr)
            return DSERR_INVALIDPARAM;
        // The whole list is checked before it replaces the old one, so a bad entry changes
        // nothing. A count of 0 clears the list.
        for (DWORD i = 0; i < count; ++i)
            if (positions[i].dwOffset >= m_data.size() || positions[i].hEventNotify == nullptr)
                return DSERR_INVALIDPARAM;
        m_notes.assign(positions, positions + count);
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD position) {
        if (StepFails("SetCurrentPosition"))
            return DSERR_GENERIC;
        // Period subtracts the cursor from the size, so a cursor past the end would send its copy
        // outside m_data.
        if (position >= m_data.size())
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(m_lock);
        m_cursor = position;
        return DS_OK;
    }

    // Goes on from the cursor, which Stop leaves where it was. Starting a running buffer succeeds
    // without opening a second stream.
    HRESULT Start(const char* step) {
        if (StepFails(step))
            return DSERR_GENERIC;
        if (IsLost())
            return DSERR_BUFFERLOST;
        if (m_stream != nullptr)
            return DS_OK;
        // The worker may call Period before m_stream is set below, which works because Period does
        // not read m_stream.
        std::unique_ptr<DeviceStream> stream = DeviceStream::Open(
            m_capture, m_device, m_format, [this](uint8_t* data, size_t bytes) { Period(data, bytes); });
        if (stream == nullptr)
            return DSERR_NODRIVER;
        std::lock_guard<std::mutex> guard(m_lock);
        m_stream = std::move(stream);
        return DS_OK;
    }

    HRESULT Stop() {
        if (StepFails("Stop"))
            return DSERR_GENERIC;
        StopStream();
        return DS_OK;
    }

    bool Running() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_stream != nullptr;
    }

    // A buffer is lost once the global generation differs from the one it saw at creation or at
    // its last Restore: one that saw 3 is lost at 4. Capture buffers do not get lost.
    bool IsLost() { return !m_capture && m_seenLost != LostGeneration(); }

    // Either failure reports the buffer as still lost, so a caller can try again. Success takes up
    // the current generation and leaves the bytes, the cursor and a running stream as they are.
    HRESULT Restore() {
        if (StepFails("Restore") || RestoreFails())
            return DSERR_BUFFERLOST;
        m_seenLost = LostGeneration();
        return DS_OK;
    }

private:
    // One period of the worker: move the bytes at the cursor, set the events of the positions
    // passed, and give the notified side a moment to take its block, so a burst of periods (a
    // clock that jumped) loses nothing it would not lose in real time.
    void Period(uint8_t* data, size_t bytes) {
        // Collected under the lock but set after its release, so a woken thread can call Lock
        // without blocking on the mutex.
        std::vector<HANDLE> events;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            size_t size = m_data.size();
            size_t from = m_cursor;
            for (size_t done = 0; done < bytes;) {
                // Splits the copy at the end of the ring: with size 4000, cursor 3000 and 2756
                // bytes, 1000 bytes move first, then 1756 at the start, and the cursor ends at
                // 1756.
                size_t run = std::min(bytes - done, size - m_cursor);
                if (m_capture)
                    std::memcpy(m_data.data() + m_cursor, data + done, run);
                else
                    std::memcpy(data + done, m_data.data() + m_cursor, run);
                done += run;
                m_cursor = (m_cursor + run) % size;
            }
            for (const DSBPOSITIONNOTIFY& note : m_notes) {
                // The forward distance from the old cursor; adding size keeps the unsigned
                // subtraction from wrapping. In the same example offset 500 is 1500 away and
                // fires, while offset 2000 is 3000 away and does not. A period as long as the ring
                // passes every position.
                size_t distance = (note.dwOffset + size - from) % size;
                if (distance < bytes || bytes >= size)
                    events.push_back(note.hEventNotify);
            }
            // Set before the events are, or a quick Lock by the woken thread would be overwritten
            // and the worker would wait for another.
            m_awaitingLock = !events.empty();
        }
        for (HANDLE event : events)
            SetEvent(event);
        std::unique_lock<std::mutex> guard(m_lock);
        // Returns at once when no position was passed. Otherwise a Lock, StopStream or 500 ms of
        // real time ends the wait, so a side that does not answer slows the worker but cannot hold
        // it.
        m_changed.wait_for(guard, std::chrono::milliseconds(500),
                           [this] { return !m_awaitingLock || m_closing; });
    }

    void StopStream() {
        std::unique_ptr<DeviceStream> stream;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Raised first to free a worker that waits in Period for a Lock, which would otherwise
            // delay the join below.
            m_closing = true;
        }
        m_changed.notify_all();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            stream = std::move(m_stream);
        }
        // Destroying the stream joins its worker, which may need m_lock to finish its period, so
        // holding the lock here would deadlock.
        stream.reset();
        std::lock_guard<std::mutex> guard(m_lock);
        // Lowered again, or the waits after the next Start would end at once.
        m_closing = false;
    }

    const bool m_capture;
    const std::string m_device;
    const WAVEFORMATEX m_format;
    std::vector<uint8_t> m_data;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<DSBPOSITIONNOTIFY> m_notes;
    size_t m_cursor = 0;
    bool m_awaitingLock = false;
    bool m_closing = false;
    std::unique_ptr<DeviceStream> m_stream;
    std::atomic<int> m_seenLost;
};

// What play and capture buffers share: the loop, the notify interface they hand out and one
// reference count for both.
template <class Interface>
class CBufferBase : public Interface, public IDirectSoundNotify {
public:
    CBufferBase(bool capture, std::string device, const WAVEFORMATEX& format, DWORD bytes)
        : m_loop(capture, std::move(device), format, bytes) {}
    // Grants just the notify interface. The cast picks the second base, whose address differs from
    // the first, and the caller owes a Release for it.
    HRESULT QueryInterface(const GUID& iid, void** object) override {
        if (object == nullptr)
            return DSERR_INVALIDPARAM;
        *object = nullptr;
        if (StepFails("QueryInterface") || std::memcmp(&iid, &IID_IDirectSoundNotify, sizeof iid) != 0)
            return DSERR_NOINTERFACE;
        ++m_refs;
        *object = static_cast<IDirectSoundNotify*>(this);
        return DS_OK;
    }
    // After one QueryInterface the count is 2, and the second Release, through either interface,
    // deletes the buffer and so ends its stream.
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override {
        return m_loop.SetNotificationPositions(count, positions);
    }
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* r1, DWORD* n1, LPVOID* r2, DWORD* n2,
                 DWORD flags) override {
        return m_loop.Lock(offset, bytes, r1, n1, r2, n2, flags);
    }
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return m_loop.Unlock(); }
    HRESULT Stop() override { return m_loop.Stop(); }

protected:
    // Virtual because Release deletes the derived buffer through this base.
    virtual ~CBufferBase() = default;
    LoopBuffer m_loop;

private:
    std::atomic<ULONG> m_refs{1};
};

class CPlayBuffer final : public CBufferBase<IDirectSoundBuffer> {
public:
    CPlayBuffer(std::string device, const WAVEFORMATEX& format, DWORD bytes)
        : CBufferBase(false, std::move(device), format, bytes) {}
    HRESULT GetStatus(DWORD* status) override {
        if (status == nullptr)
            return DSERR_INVALIDPARAM;
        if (StepFails("GetStatus"))
            return DSERR_GENERIC;
        *status = 0;
        // Loss is looked at first, so a lost buffer reports just that even while its stream still
        // runs.
        if (m_loop.IsLost())
            *status |= DSBSTATUS_BUFFERLOST;
        else if (m_loop.Running())
            *status |= DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
        return DS_OK;
    }
    HRESULT Play(DWORD, DWORD, DWORD) override { return m_loop.Start("Play"); }
    HRESULT SetCurrentPosition(DWORD position) override { return m_loop.SetCurrentPosition(position); }
    HRESULT Restore() override { return m_loop.Restore(); }
};

class CCaptureBuffer final : public CBufferBase<IDirectSoundCaptureBuffer> {
public:
    CCaptureBuffer(std::string device, const WAVEFORMATEX& format, DWORD bytes)
        : CBufferBase(true, std::move(device), format, bytes) {}
    HRESULT Start(DWORD) override { return m_loop.Start("Start"); }
};

// There is no reference count: the first Release deletes the object. Buffers keep their own copy
// of the device name, so they can outlive it.
class CDirectSound final : public IDirectSound {
public:
    explicit CDirectSound(std::string device) : m_device(std::move(device)) {}
    ULONG Release() override {
        delete this;
        return 0;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD) override {
        return StepFails("SetCooperativeLevel") ? DSERR_GENERIC : DS_OK;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void*) override {
        if (buffer == nullptr || desc == nullptr)
            return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (StepFails("CreateSoundBuffer"))
            return DSERR_GENERIC;
        // Only the format and size are checked here; the device is opened at Play.
        if (!FormatValid(desc->lpwfxFormat, desc->dwBufferBytes))
            return DSERR_INVALIDPARAM;
        *buffer = new CPlayBuffer(m_device, *desc->lpwfxFormat, desc->dwBufferBytes);
        return DS_OK;
    }

private:
    ~CDirectSound() = default;
    const std::string m_device;
};

// Owned like CDirectSound: one Release ends it, and its capture buffers live on with their own
// copy of the name.
class CDirectSoundCapture final : public IDirectSoundCapture {
public:
    explicit CDirectSoundCapture(std::string device) : m_device(std::move(device)) {}
    ULONG Release() override {
        delete this;
        return 0;
    }
    HRESULT CreateCaptureBuffer(const DSCBUFFERDESC* desc, IDirectSoundCaptureBuffer** buffer,
                                void*) override {
        if (buffer == nullptr || desc == nullptr)
            return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (StepFails("CreateCaptureBuffer"))
            return DSERR_GENERIC;
        if (!FormatValid(desc->lpwfxFormat, desc->dwBufferBytes))
            return DSERR_INVALIDPARAM;
        *buffer = new CCaptureBuffer(m_device, *desc->lpwfxFormat, desc->dwBufferBytes);
        return DS_OK;
    }

private:
    ~CDirectSoundCapture() = default;
    const std::string m_device;
};

}  // namespace
}  // namespace zplat::audio

using namespace zplat::audio;

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
    return Enumerate(false, callback, context);
}

HRESULT DirectSoundCaptureEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
    return Enumerate(true, callback, context);
}

// Looks up the device's name without opening it. An unknown GUID and a failing step both give
// DSERR_NODRIVER, with the out pointer already null.
HRESULT DirectSoundCreate(LPCGUID device, IDirectSound** sound, void*) {
    if (sound == nullptr)
        return DSERR_INVALIDPARAM;
    *sound = nullptr;
    std::string name;
    if (StepFails("DirectSoundCreate") || !DeviceName(false, device, &name))
        return DSERR_NODRIVER;
    *sound = new CDirectSound(name);
    return DS_OK;
}

HRESULT DirectSoundCaptureCreate(LPCGUID device, IDirectSoundCapture** capture, void*) {
    if (capture == nullptr)
        return DSERR_INVALIDPARAM;
    *capture = nullptr;
    std::string name;
    // Searches the capture list. GUIDs come from the name alone, so a card listed in both
    // directions has the same GUID in each.
    if (StepFails("DirectSoundCaptureCreate") || !DeviceName(true, device, &name))
        return DSERR_NODRIVER;
    *capture = new CDirectSoundCapture(name);
    return DS_OK;
}
