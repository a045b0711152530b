#pragma once
// Hooks of the audio stand-ins for tests and tools: the silent device's device lists, what it
// played, what it captures, failing steps, lost buffers and the software mixer's layout.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audioexport.h"
#include "platform/wintypes.h"

namespace zplat::audio {

// Extra devices the silent device lists after the primary one (each with the GUID of its name).
ZAUDIO_API void SetTestDevices(const std::vector<std::string>& playback,
                               const std::vector<std::string>& capture);

// The next calls of the step named like the API call ("CreateSoundBuffer", "Lock", "mixerOpen",
// "RenderFile" ...) fail; an empty name ends it.
ZAUDIO_API void FailStep(const std::string& step);

// Marks every playing buffer lost; Restore then fails with DSERR_BUFFERLOST `failedRestores` times
// before it succeeds. RestoreCalls counts the Restore calls since the last LoseBuffers.
ZAUDIO_API void LoseBuffers(int failedRestores);
ZAUDIO_API int RestoreCalls();

// Waits (up to timeoutMs of real time) until every worker of the silent device has moved every
// period that is due by the clock and the notified side has taken each notified block.
ZAUDIO_API bool WaitSilentIdle(unsigned timeoutMs);

// What the silent device played, one entry per opened output, while keeping is on.
struct PlayedAudio {
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint16_t channels = 0;
    std::vector<uint8_t> bytes;
};
ZAUDIO_API void KeepPlayedAudio(bool keep);
ZAUDIO_API std::vector<PlayedAudio> TakePlayedAudio();

// The silent device captures this WAV (16-bit PCM, looping, converted to the buffer's format)
// instead of silence; an empty path goes back to silence. False when the file is no such WAV.
ZAUDIO_API bool SetCaptureSource(const std::wstring& wavPath);

// Writes 8- or 16-bit PCM as a WAV file.
ZAUDIO_API bool WriteWavFile(const std::string& path, uint32_t rate, uint16_t bits, uint16_t channels,
                             const std::vector<uint8_t>& bytes);

// The software mixer's layout: destinations, each with its source lines; every line may carry
// controls. No destination means no mixer device.
struct MixerControlModel {
    DWORD id = 0;
    DWORD type = 0;
    DWORD minimum = 0;
    DWORD maximum = 65535;
    DWORD value = 0;  // every channel starts here
};
struct MixerLineModel {
    DWORD componentType = 0;
    DWORD channels = 1;
    std::vector<MixerControlModel> controls;
    std::vector<MixerLineModel> sources;  // only on destinations
};
struct MixerLayout {
    std::vector<MixerLineModel> destinations;
};
// Speakers with a stereo wave-out source, and a wave-in destination with a microphone source.
ZAUDIO_API MixerLayout DefaultMixerLayout();
// Replaces the layout (open handles keep working on the new one).
ZAUDIO_API void SetSoftwareMixer(const MixerLayout& layout);
// Another program moves a control: every channel takes the value and every callback window hears.
ZAUDIO_API bool MoveMixerControl(DWORD controlId, DWORD value);
ZAUDIO_API std::vector<DWORD> MixerControlValues(DWORD controlId);
// mixerSetControlDetails calls since the layout was set.
ZAUDIO_API int MixerSetCalls();

}  // namespace zplat::audio
