// The test hooks' settings and the WAV files of the silent device.
#include "platform/audio/internal/audiostate.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/byteorder.h"
#include "platform/fileapi.h"

namespace zplat::audio {
namespace {

// Everything here is read and written under lock, by short functions that copy values in or out.
// An empty failingStep means no step fails, and an empty captureSource means there is nothing to
// capture.
struct HookState {
    std::mutex lock;
    std::vector<std::string> playbackDevices;
    std::vector<std::string> captureDevices;
    std::string failingStep;
    bool keepPlayed = false;
    std::vector<PlayedAudio> played;
    std::string captureSource;
    int lostGeneration = 0;
    int restoreFailures = 0;
    int restoreCalls = 0;
};
// Allocated once and never deleted, so a thread still running during static destruction finds a
// valid lock.
HookState& State() {
    static HookState* state = new HookState;
    return *state;
}

}  // namespace

// Reads the environment at each call. Only the exact lower-case word counts; unset or anything
// else is false.
bool SilentOnly() {
    const char* mode = std::getenv("OPTIVRA_AUDIO");
    return mode != nullptr && std::strcmp(mode, "silent") == 0;
}

// One step can fail at a time, and it keeps failing until FailStep names another or an empty one.
bool StepFails(const char* step) {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return !s.failingStep.empty() && s.failingStep == step;
}

bool KeepingPlayed() {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.keepPlayed;
}

// The flag is tested under the same lock as the append, so nothing is added once
// KeepPlayedAudio(false) has returned.
void AddPlayed(PlayedAudio&& played) {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.keepPlayed && !played.bytes.empty())
        s.played.push_back(std::move(played));
}

std::vector<std::string> TestDevices(bool capture) {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return capture ? s.captureDevices : s.playbackDevices;
}

// A counter rather than a flag: each LoseBuffers raises it, so any number of readers can notice a
// loss by comparing with the number they saw before.
int LostGeneration() {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.lostGeneration;
}

// Not a plain query: each call is counted and uses up one pending failure. After LoseBuffers(2)
// the answers are true, true, false, and RestoreCalls gives 3.
bool RestoreFails() {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.restoreCalls;
    if (s.restoreFailures > 0) {
        --s.restoreFailures;
        return true;
    }
    return false;
}

// Accepts 16-bit PCM only. Rate and channels may already be overwritten when it returns false;
// samples are touched only once a usable data chunk is found.
bool ReadWav(const std::string& path, uint32_t* rate, uint16_t* channels, std::vector<int16_t>* samples) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Alarm sounds and test tones are small; a larger file is no capture source.
    std::vector<uint8_t> file;
    file.reserve(1 << 16);
    char chunk[65536];
    // The last, short read fails but still delivers bytes, hence the gcount test. A file of 70000
    // bytes comes as 65536 and then 4464.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        file.insert(file.end(), chunk, chunk + in.gcount());
        if (file.size() > (64u << 20))
            return false;
    }
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    uint16_t bits = 0;
    // Walks the chunks after the 12-byte RIFF header. Each starts with a 4-byte name and a 4-byte
    // size, so fewer than 8 bytes left end the search.
    for (size_t pos = 12; pos + 8 <= file.size();) {
        uint32_t size = zplat::LoadLE32(file.data() + pos + 4);
        const uint8_t* body = file.data() + pos + 8;
        size_t avail = file.size() - pos - 8;
        // A size running past the end of the file is cut to what is there, so a truncated
        // recording still gives its samples. It also keeps the step to the next chunk from
        // overflowing 32 bits.
        if (size > avail)
            size = static_cast<uint32_t>(avail);
        if (std::memcmp(file.data() + pos, "fmt ", 4) == 0 && size >= 16) {
            if (zplat::LoadLE16(body) != WAVE_FORMAT_PCM)
                return false;
            *channels = zplat::LoadLE16(body + 2);
            *rate = zplat::LoadLE32(body + 4);
            bits = zplat::LoadLE16(body + 14);
            haveFormat = true;
        } else if (std::memcmp(file.data() + pos, "data", 4) == 0) {
            // The format must come before the data. Zero channels or rate are refused here because
            // CaptureSourceFor divides by both.
            if (!haveFormat || bits != 16 || *channels == 0 || *rate == 0)
                return false;
            samples->clear();
            // An odd last byte is dropped: 5 bytes give 2 samples.
            for (uint32_t i = 0; i + 1 < size; i += 2)
                samples->push_back(static_cast<int16_t>(zplat::LoadLE16(body + i)));
            return true;
        }
        // Chunks are padded to an even length that their size does not include: a size of 5 moves
        // on by 14.
        pos += 8 + size + (size & 1);
    }
    return false;
}

std::vector<uint8_t> CaptureSourceFor(const WAVEFORMATEX& format) {
    std::string path;
    {
        // Only the path is copied under the lock; the file is read after its release, so other
        // hooks do not wait for the disk.
        HookState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        path = s.captureSource;
    }
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;
    if (path.empty() || !ReadWav(path, &rate, &channels, &samples) || samples.size() < channels)
        return {};
    // Nearest sample in time, first channel of the source into every channel of the buffer.
    size_t sourceFrames = samples.size() / channels;
    // Multiplied in 64 bits before dividing. 44100 source frames at 44100 Hz become 22050 frames
    // at 22050 Hz, and frame i then takes source frame 2i. Rounding down in both places keeps the
    // index inside the source.
    size_t frames = static_cast<size_t>(static_cast<uint64_t>(sourceFrames) * format.nSamplesPerSec / rate);
    std::vector<uint8_t> out;
    out.reserve(frames * format.nBlockAlign);
    for (size_t i = 0; i < frames; ++i) {
        int16_t v =
            samples[static_cast<size_t>(static_cast<uint64_t>(i) * rate / format.nSamplesPerSec) * channels];
        for (int c = 0; c < format.nChannels; ++c) {
            if (format.wBitsPerSample == 8) {
                // 8-bit WAV samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes
                // 128 and 32767 becomes 255.
                out.push_back(static_cast<uint8_t>((v >> 8) + 128));
            } else {
                out.push_back(static_cast<uint8_t>(v & 0xFF));
                out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
            }
        }
    }
    return out;
}

void SetTestDevices(const std::vector<std::string>& playback, const std::vector<std::string>& capture) {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.playbackDevices = playback;
    s.captureDevices = capture;
}

void FailStep(const std::string& step) {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failingStep = step;
}

// Restarts the call count too, so RestoreCalls counts from the latest loss.
void LoseBuffers(int failedRestores) {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.lostGeneration;
    s.restoreFailures = failedRestores;
    s.restoreCalls = 0;
}

int RestoreCalls() {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.restoreCalls;
}

// Turning this off keeps what was already collected for TakePlayedAudio.
void KeepPlayedAudio(bool keep) {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.keepPlayed = keep;
}

// The swap empties the store, so each piece is handed out once.
std::vector<PlayedAudio> TakePlayedAudio() {
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<PlayedAudio> out;
    out.swap(s.played);
    return out;
}

bool SetCaptureSource(const std::wstring& wavPath) {
    std::string path = wavPath.empty() ? std::string() : NativePath(wavPath);
    // A trial read whose samples are thrown away: an unusable file is refused and the former
    // source stays. CaptureSourceFor reads the file anew each time. An empty path skips this and
    // clears the source.
    if (!path.empty()) {
        uint32_t rate = 0;
        uint16_t channels = 0;
        std::vector<int16_t> samples;
        if (!ReadWav(path, &rate, &channels, &samples))
            return false;
    }
    HookState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.captureSource = path;
    return true;
}

bool WriteWavFile(const std::string& path, uint32_t rate, uint16_t bits, uint16_t channels,
                  const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    // Bytes per frame: 16 bits and 2 channels give 4.
    uint16_t align = static_cast<uint16_t>(bits * channels / 8);
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
    uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data: 1000 bytes
    // of sound give 1036.
    zplat::StoreLE32(header + 4, static_cast<uint32_t>(36 + bytes.size()));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    zplat::StoreLE32(header + 16, 16);
    zplat::StoreLE16(header + 20, WAVE_FORMAT_PCM);
    zplat::StoreLE16(header + 22, channels);
    zplat::StoreLE32(header + 24, rate);
    zplat::StoreLE32(header + 28, rate * align);
    zplat::StoreLE16(header + 32, align);
    zplat::StoreLE16(header + 34, bits);
    std::memcpy(header + 36, "data", 4);
    zplat::StoreLE32(header + 40, static_cast<uint32_t>(bytes.size()));
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace zplat::audio
