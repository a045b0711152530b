#pragma once
// Turns what the operator points at on a video window into what the camera has to do, allowing
// for a mirrored or flipped window, the camera's own picture settings, a picture turned half a
// turn and digital zoom.
#include <cstdint>

#include "platform/wintypes.h"

class IVideoPTZKitMan {
public:
    // Directions 1 to 8 for the picture as the window shows it; other codes pass unchanged.
    virtual int MapDirection(uint32_t camera, int direction) = 0;
    // The same for the camera's own mirror and flip settings.
    virtual int MapImageDirection(uint32_t camera, int direction) = 0;
    // A rectangle of a width x height window in the camera's picture coordinates.
    virtual RECT MapWindowRect(uint32_t camera, int width, int height, RECT rect) = 0;
    virtual ~IVideoPTZKitMan() = default;
};
