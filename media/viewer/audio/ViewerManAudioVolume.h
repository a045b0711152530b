#pragma once
// The speaker volume (CreateAudioVolume) or the microphone volume (CreateAudioMixVolume), with an
// event when it is changed outside the program.
#include <cstdint>

namespace ViewerMan {

struct IAudioVolumeSink {
    virtual void OnAudioVolume(uint32_t volume) = 0;
};

struct IAudioVolume {
    virtual bool Register(IAudioVolumeSink* sink) = 0;
    virtual void Unregister(IAudioVolumeSink* sink) = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual uint32_t GetMinVolume() = 0;
    virtual uint32_t GetMaxVolume() = 0;
    virtual uint32_t GetVolume() = 0;
    // Raises no event.
    virtual bool SetVolume(uint32_t volume) = 0;
};

IAudioVolume* CreateAudioVolume();
IAudioVolume* CreateAudioMixVolume();
bool ReleaseAudioVolume(IAudioVolume* volume);

}  // namespace ViewerMan
