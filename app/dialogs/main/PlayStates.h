#pragma once
// The per-window state values and speed codes the playback panels read and write.
#include <cstdint>

constexpr int kPlayFinished = 3;
constexpr int kPlaying = 4;
constexpr int kPaused = 5;
constexpr int kBufferHolding = 6;
constexpr int kBufferEmpty = 7;
// The date search found no recordings.
constexpr int kDateNone = 2;
// Speed codes: one frame per step, and backwards.
constexpr uint32_t kStepSpeed = 256;
constexpr uint32_t kReverseSpeed = 255;
