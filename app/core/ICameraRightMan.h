#pragma once
// The user's rights on a camera, from the privilege record of its server: true when the record
// denies nothing or not this right. Only what the media kernels and the recorders ask is declared
// so far; GetCameraRightMan (CameraRights.h) gives the program's.
#include <cstdint>

class ICameraRightMan {
public:
    // Right bit 128.
    virtual bool HasAudioRight(uint32_t camera) = 0;
    // Right bit 64.
    virtual bool HasTalkRight(uint32_t camera) = 0;
    // Right bit 8: local recording of live, played-back and downloaded video.
    virtual bool HasRecordRight(uint32_t camera) = 0;

protected:
    ~ICameraRightMan() = default;
};
