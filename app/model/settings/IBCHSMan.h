#pragma once
// Picture adjustment per camera (brightness, contrast, hue, saturation, mirrored, flipped), kept
// apart for live view, remote playback and local playback; a camera without a record reads as
// zeros and false flags.
#include <cstdint>

class IBCHSMan {
public:
    virtual void SetBCHS(uint32_t camera, int brightness, int contrast, int hue, int saturation) = 0;
    virtual void GetBCHS(uint32_t camera, int* brightness, int* contrast, int* hue, int* saturation) = 0;
    // Flag A: the picture is mirrored; flag B: it is flipped.
    virtual void SetDisplayFlagA(uint32_t camera, bool on) = 0;
    virtual void SetDisplayFlagB(uint32_t camera, bool on) = 0;
    virtual bool GetDisplayFlagA(uint32_t camera) = 0;
    virtual bool GetDisplayFlagB(uint32_t camera) = 0;
    virtual ~IBCHSMan() = default;
};
