#pragma once
// State the audio stand-ins share inside the library: the backend choice, the test hooks' settings
// and the WAV reader of the silent capture.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audiotest.h"
#include "platform/audio/mmsystem.h"

namespace zplat::audio {

// True when OPTIVRA_AUDIO=silent: no card is tried.
bool SilentOnly();
// True (and counted) when the test hooks make this step fail.
bool StepFails(const char* step);
bool KeepingPlayed();
void AddPlayed(PlayedAudio&& played);
// The capture source converted to `format`; empty for silence.
std::vector<uint8_t> CaptureSourceFor(const WAVEFORMATEX& format);
std::vector<std::string> TestDevices(bool capture);

// Lost-buffer hook: the generation of the last LoseBuffers, and the restore budget.
int LostGeneration();
// Counts a Restore call; true when it must still fail.
bool RestoreFails();

// Reads a 16-bit PCM WAV; false when it is not one.
bool ReadWav(const std::string& path, uint32_t* rate, uint16_t* channels, std::vector<int16_t>* samples);

}  // namespace zplat::audio
