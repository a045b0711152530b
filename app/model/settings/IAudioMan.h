#pragma once
// Plays the audio frames of the active camera.
#include <cstdint>

#include "base/MediaFrame.h"

class IAudioMan {
public:
    // True when a session took the frame.
    virtual bool PlayAudioFrame(uint32_t camera, const MediaFrame* frame) = 0;

protected:
    ~IAudioMan() = default;
};
