#pragma once
// Helpers of the audio tests: the silent device on the virtual clock, the message pump, traces
// and WAV files written by the tests themselves.
#include <poll.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audiotest.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "platform/winmsg.h"

namespace audiotest {

// Dispatches what is queued, then waits on the queue's descriptor, until `done` holds or two
// seconds of real time have passed.
template <class Pred>
bool PumpUntil(Pred done, int timeoutMs = 2000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        zplat::PumpPending();
        if (done())
            return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{zplat::QueueFd(), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), 20)));
    }
}

// Moves the virtual clock in small steps, letting the silent device catch up after each; pumps
// this thread's messages after each step unless told not to.
inline void Advance(zplat::VirtualClock& clock, uint64_t ms, bool pump = true) {
    for (uint64_t done = 0; done < ms;) {
        uint64_t step = std::min<uint64_t>(10, ms - done);
        clock.Advance(step);
        zplat::audio::WaitSilentIdle(2000);
        if (pump)
            zplat::PumpPending();
        done += step;
    }
}

// Collects trace lines while alive.
class TraceLog {
public:
    TraceLog() {
        zplat::SetTraceCapture([this](const std::wstring& text) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_text += text + L"\n";
        });
    }
    ~TraceLog() { zplat::SetTraceCapture(nullptr); }
    bool Contains(const std::wstring& part) {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text.find(part) != std::wstring::npos;
    }
    std::wstring Text() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }

private:
    std::mutex m_lock;
    std::wstring m_text;
};

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

inline std::vector<int16_t> Tone(double hz, uint32_t rate, double seconds, int amplitude = 12000) {
    std::vector<int16_t> samples(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * i / rate));
    return samples;
}

// A folder of its own under the temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "audiotest-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace audiotest
