#pragma once
// Plays alarm sound files, once or repeated for a time, one sound at a time per player.
#include <cstdint>

namespace ViewerMan {

struct IAudioPlay;

struct IAudioPlaySink {
    // Only for the file this player started last.
    virtual void OnPlayComplete(IAudioPlay* player) = 0;
};

struct IAudioPlay {
    virtual bool Register(IAudioPlaySink* sink) = 0;
    virtual void Unregister(IAudioPlaySink* sink) = 0;
    // The stored file and repeat time.
    virtual bool Play() = 0;
    virtual bool PlayRepeat(uint32_t repeatMs) = 0;
    virtual bool PlayFile(const wchar_t* file, uint32_t repeatMs) = 0;
    virtual void Stop() = 0;
    virtual uint32_t GetRepeat() = 0;
    // Empty when none.
    virtual const wchar_t* GetFile() = 0;
};

IAudioPlay* CreateAudioPlay();
bool ReleaseAudioPlay(IAudioPlay* player);

}  // namespace ViewerMan
