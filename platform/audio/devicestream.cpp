// The device streams: ALSA when a card opens, else the silent device paced by the platform clock.
#include "platform/audio/internal/devicestream.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/internal/audiostate.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/trace.h"

namespace zplat::audio {
namespace {

// Moves audio in periods of about a sixteenth of a second between a callback and either an ALSA
// device or a silent worker that follows the platform clock. DeviceStream::Open turns down formats
// that fail this check, which also keeps nAvgBytesPerSec above zero for the divisions in both
// workers. Each stream starts its thread in the constructor and joins it in the destructor, so
// whatever the callback uses must outlive the stream. Silent workers post the tick they wait for
// on a shared board, which WaitSilentIdle reads.
bool FormatUsable(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nChannels >= 1 && f.nChannels <= 8 && f.nSamplesPerSec >= 1000 && f.nSamplesPerSec <= 192000 &&
           f.nBlockAlign == f.wBitsPerSample * f.nChannels / 8 &&
           f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

// WaitSilentIdle's view of the silent workers: the due time each waits for, 0 while it works.
struct IdleBoard {
    std::mutex lock;
    std::condition_variable changed;
    std::map<const void*, uint64_t> due;
};
// The board is not destroyed at exit, so a worker that ends late can still take its mutex.
IdleBoard& Board() {
    static IdleBoard* board = new IdleBoard;
    return *board;
}
void SetDue(const void* worker, uint64_t due) {
    IdleBoard& board = Board();
    {
        std::lock_guard<std::mutex> guard(board.lock);
        if (due == UINT64_MAX)
            board.due.erase(worker);
        else
            board.due[worker] = due;
    }
    board.changed.notify_all();
}

// Waits on the platform clock (a multimedia timer setting an event) until a due tick, or until
// asked to stop.
class ClockWait {
public:
    // The stop event is manual-reset, so it stays set for later waits and for Stopped(). The wake
    // event is auto-reset, so one timer shot ends one wait.
    ClockWait()
        : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~ClockWait() {
        CloseHandle(m_stop);
        CloseHandle(m_wake);
    }
    ClockWait(const ClockWait&) = delete;
    ClockWait& operator=(const ClockWait&) = delete;

    void Stop() { SetEvent(m_stop); }
    bool Stopped() const { return WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0; }
    // False once stopped. The due tick may not have come yet when it returns true: the caller
    // looks at the clock again. A silent worker (`idleKey`) shows as waiting only once its timer
    // is armed, so a test cannot move the clock between reading it and arming the timer.
    bool Until(uint64_t due, const void* idleKey) {
        uint64_t now = GetTickCount64();
        if (now >= due)
            return !Stopped();
        // A shot is capped at 1,000,000 ms; a longer wait returns early and the caller, still
        // before the due tick, waits again.
        MMRESULT timer =
            timeSetEvent(static_cast<UINT>(std::min<uint64_t>(due - now, 1000000)), 1,
                         reinterpret_cast<LPTIMECALLBACK>(m_wake), 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
        if (idleKey != nullptr)
            SetDue(idleKey, due);
        HANDLE handles[2] = {m_stop, m_wake};
        // The lowest signalled index is reported, so a stop wins over a timer shot that came with
        // it. Without a timer the wait ends every 10 ms to let the caller look at the clock.
        DWORD r = WaitForMultipleObjects(2, handles, FALSE, timer != 0 ? INFINITE : 10);
        if (idleKey != nullptr)
            SetDue(idleKey, 0);
        if (timer != 0)
            timeKillEvent(timer);
        return r == WAIT_OBJECT_0 + 1 || r == WAIT_TIMEOUT;
    }

private:
    HANDLE m_stop;
    HANDLE m_wake;
};

class SilentStream final : public DeviceStream {
public:
    SilentStream(bool capture, const WAVEFORMATEX& format, PeriodFn onPeriod)
        : m_capture(capture), m_format(format), m_onPeriod(std::move(onPeriod)) {
        if (capture)
            m_source = CaptureSourceFor(format);
        m_played.rate = format.nSamplesPerSec;
        m_played.bits = format.wBitsPerSample;
        m_played.channels = format.nChannels;
        // The worker is on the board before its thread exists, so WaitSilentIdle cannot miss a
        // stream that has not run yet.
        SetDue(this, 0);
        // The rhythm starts at the open, not whenever the worker gets to run.
        m_thread = std::thread(&SilentStream::Run, this, GetTickCount64());
    }
    ~SilentStream() override {
        RequestStop();
        // The worker appends to m_played, so it must have ended before the bytes are handed over.
        m_thread.join();
        if (!m_capture && KeepingPlayed())
            AddPlayed(std::move(m_played));
    }
    void RequestStop() override { m_clock.Stop(); }
    bool Finished() const override { return m_finished; }
    bool IsSilent() const override { return true; }

private:
    void Run(uint64_t start) {
        const size_t period = PeriodBytes(m_format);
        const uint64_t avg = m_format.nAvgBytesPerSec;
        std::vector<uint8_t> block(period);
        uint64_t done = 0;
        for (;;) {
            // Computed from the total, so rounding does not build up. At 44100 Hz, 16-bit stereo,
            // a period is 11024 bytes and the due ticks are start + 62, 124, 187 and 249 ms.
            uint64_t due = start + (done + 1) * period * 1000 / avg;
            uint64_t now = GetTickCount64();
            // A clock that jumped (a virtual clock put in or taken out) starts a fresh rhythm
            // instead of replaying or waiting out the jump.
            if (now + 1000 < start + done * period * 1000 / avg || now > due + 1000) {
                start = now;
                done = 0;
                continue;
            }
            if (now < due) {
                if (!m_clock.Until(due, this))
                    break;
                continue;
            }
            // Periods overdue by up to a second run back to back without passing through Until, so
            // a stop is looked for here too.
            if (m_clock.Stopped())
                break;
            if (m_capture) {
                FillCapture(block);
                m_onPeriod(block.data(), block.size());
            } else {
                m_onPeriod(block.data(), block.size());
                if (KeepingPlayed())
                    m_played.bytes.insert(m_played.bytes.end(), block.begin(), block.end());
            }
            ++done;
        }
        SetDue(this, UINT64_MAX);  // an ended worker keeps nobody waiting
        m_finished = true;
    }

    // Silence is 0x80 in unsigned 8-bit PCM and 0 in signed 16-bit. m_sourcePos carries over
    // between periods, so the source runs on across block borders.
    void FillCapture(std::vector<uint8_t>& block) {
        if (m_source.empty()) {
            std::memset(block.data(), m_format.wBitsPerSample == 8 ? 0x80 : 0, block.size());
            return;
        }
        for (uint8_t& byte : block) {
            byte = m_source[m_sourcePos];
            m_sourcePos = (m_sourcePos + 1) % m_source.size();
        }
    }

    const bool m_capture;
    const WAVEFORMATEX m_format;
    PeriodFn m_onPeriod;
    ClockWait m_clock;
    std::vector<uint8_t> m_source;
    size_t m_sourcePos = 0;
    PlayedAudio m_played;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

void AlsaErrorToTrace(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[1024];
    int used = std::snprintf(text, sizeof text, "ALSA %s:%d %s: ", file, line, function);
    // A prefix that failed or did not fit is dropped, which gives the message the whole buffer;
    // longer text is cut.
    if (used < 0 || used >= static_cast<int>(sizeof text))
        used = 0;
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text + used, sizeof text - used, fmt, args);
    va_end(args);
    std::string out = text;
    if (err != 0)
        out += std::string(" (") + snd_strerror(err) + ")";
    out += "\n";
    OutputDebugStringA(out.c_str());
}

class AlsaStream final : public DeviceStream {
public:
    AlsaStream(bool capture, snd_pcm_t* pcm, const WAVEFORMATEX& format, PeriodFn onPeriod)
        : m_capture(capture), m_pcm(pcm), m_format(format), m_onPeriod(std::move(onPeriod)) {
        m_thread = std::thread(&AlsaStream::Run, this);
    }
    ~AlsaStream() override {
        RequestStop();
        m_thread.join();
        // Closed after the join, since the worker may still be inside a read or write.
        snd_pcm_close(m_pcm);
    }
    void RequestStop() override { m_clock.Stop(); }
    bool Finished() const override { return m_finished; }
    bool IsSilent() const override { return false; }

private:
    // Each call blocks on ALSA for about a period, so a stop is seen within one. A device that
    // takes data faster than real time is held to the clock, four periods ahead at most.
    void Run() {
        const size_t period = PeriodBytes(m_format);
        const snd_pcm_uframes_t frames = period / m_format.nBlockAlign;
        const uint64_t ahead = 4 * period * 1000 / m_format.nAvgBytesPerSec;
        const uint64_t start = GetTickCount64();
        uint64_t moved = 0;
        std::vector<uint8_t> block(period);
        while (!m_clock.Stopped()) {
            if (!m_capture)
                m_onPeriod(block.data(), block.size());
            snd_pcm_sframes_t n = m_capture ? snd_pcm_readi(m_pcm, block.data(), frames)
                                            : snd_pcm_writei(m_pcm, block.data(), frames);
            // snd_pcm_recover returns 0 once it has dealt with an underrun or overrun; nothing
            // then counts as moved and the loop goes on. An error it cannot handle ends the
            // worker.
            if (n < 0)
                n = snd_pcm_recover(m_pcm, static_cast<int>(n), 1);
            if (n < 0)
                break;
            if (m_capture && n > 0) {
                // A short read is filled up with silence, so the callback gets a whole period.
                std::memset(block.data() + n * m_format.nBlockAlign, m_format.wBitsPerSample == 8 ? 0x80 : 0,
                            block.size() - n * m_format.nBlockAlign);
                m_onPeriod(block.data(), block.size());
            }
            moved += static_cast<uint64_t>(n) * m_format.nBlockAlign;
            uint64_t due = start + moved * 1000 / m_format.nAvgBytesPerSec;
            // At 44100 Hz, 16-bit stereo, ahead is 249 ms. Five periods taken at once are worth
            // 312 ms, so the worker waits until start + 63. After a stop, the outer loop's check
            // ends the worker.
            while (due > GetTickCount64() + ahead)
                if (!m_clock.Until(due - ahead, nullptr))
                    break;
        }
        m_finished = true;
    }

    const bool m_capture;
    snd_pcm_t* m_pcm;
    const WAVEFORMATEX m_format;
    PeriodFn m_onPeriod;
    ClockWait m_clock;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

// Returns a configured PCM that the caller must close, or null. Mode 0 opens it blocking, which
// AlsaStream::Run needs for its pace.
snd_pcm_t* OpenAlsa(bool capture, const std::string& device, const WAVEFORMATEX& format) {
    RouteAlsaErrorsToTrace();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.c_str(), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return nullptr;
    snd_pcm_format_t sample = format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // Four periods of latency, as the program's own buffers hold.
    unsigned latencyUs =
        static_cast<unsigned>(4 * DeviceStream::PeriodBytes(format) * 1000000ull / format.nAvgBytesPerSec);
    if (snd_pcm_set_params(pcm, sample, SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                           format.nSamplesPerSec, 1, latencyUs) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

}  // namespace

// The handler is global to the ALSA library, so opening and listing devices both call this and the
// first call installs it.
void RouteAlsaErrorsToTrace() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&AlsaErrorToTrace); });
}

// A sixteenth of a second, rounded down to whole blocks: 44100 Hz with 4-byte blocks gives 176400
// / 16 = 11025, cut to 11024. The result is at least one block, or the workers would make no
// progress.
size_t DeviceStream::PeriodBytes(const WAVEFORMATEX& format) {
    size_t align = format.nBlockAlign == 0 ? 1 : format.nBlockAlign;
    size_t bytes = static_cast<size_t>(format.nSamplesPerSec) * align / 16;
    bytes -= bytes % align;
    return bytes == 0 ? align : bytes;
}

// Null means an unusable format, because a card that does not open gives way to the silent stream.
// onPeriod is moved only in the branch that returns, so the fallback still has it.
std::unique_ptr<DeviceStream> DeviceStream::Open(bool capture, const std::string& device,
                                                 const WAVEFORMATEX& format, PeriodFn onPeriod) {
    if (!FormatUsable(format))
        return nullptr;
    if (!SilentOnly()) {
        if (snd_pcm_t* pcm = OpenAlsa(capture, device, format))
            return std::make_unique<AlsaStream>(capture, pcm, format, std::move(onPeriod));
    }
    return std::make_unique<SilentStream>(capture, format, std::move(onPeriod));
}

// Idle means that each worker on the board waits for a tick still to come; an empty board is idle
// at once. A due of 0 is a worker busy with a period, and a due already reached is one that has
// yet to wake.
bool WaitSilentIdle(unsigned timeoutMs) {
    IdleBoard& board = Board();
    std::unique_lock<std::mutex> guard(board.lock);
    return board.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&board] {
        uint64_t now = GetTickCount64();
        for (const auto& [worker, due] : board.due)
            if (due == 0 || due <= now)
                return false;
        return true;
    });
}

}  // namespace zplat::audio
