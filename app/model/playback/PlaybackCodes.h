#pragma once
// Play modes and media states the playback models compare against.

namespace PlaybackCode {

constexpr int kRemotePlaybackMode = 2;
constexpr int kLocalPlaybackMode = 4;

// States of a playing medium.
constexpr int kMediaFinished = 3;
constexpr int kMediaPlaying = 4;
constexpr int kMediaPaused = 5;
// The time bar's name for a finished medium.
constexpr int kPlayFinished = kMediaFinished;

}  // namespace PlaybackCode
