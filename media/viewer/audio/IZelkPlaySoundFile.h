#pragma once
// Plays alarm sound files once or repeated for a time, and tells a sink when each has finished.
// A sound's identifier is pointer-sized and never 0.
#include <cstdint>
#include <string>

struct IPlaySoundSink {
    virtual void OnPlaySoundComplete(const std::wstring& file) = 0;
};

using SoundId = uintptr_t;

struct IZelkPlaySoundFile {
    // 0 when the file cannot be played.
    virtual SoundId PlayFile(const std::wstring& file, uint32_t repeatMs, IPlaySoundSink* sink) = 0;
    virtual void Stop(SoundId sound) = 0;
    virtual uint32_t GetRepeat(SoundId sound) = 0;
    // In milliseconds.
    virtual uint32_t GetDuration(SoundId sound) = 0;
    virtual std::wstring GetFile(SoundId sound) = 0;
    virtual int Replay(SoundId sound) = 0;
    virtual int IsFinished(SoundId sound) = 0;
    virtual SoundId FindFile(const std::wstring& file) = 0;
    virtual void StopAll() = 0;
    // Deletes the player at the last reference; answers the references left.
    virtual long Release() = 0;
};

IZelkPlaySoundFile* CreatePlaySoundFile();
