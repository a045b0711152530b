#pragma once
// The PTZ position overlay of each shown camera's window. Only what the roads tell and the video
// area asks is declared so far; the PTZ model completes this interface.
#include <cstdint>

#include "platform/wintypes.h"

class IVideoPTZPosMan {
public:
    virtual void AddCamera(uint32_t camera) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    // Dragging on the picture: each answers whether the drag was the overlay's (its position button
    // is active).
    virtual bool BeginDrag(uint32_t camera, POINT screen) = 0;
    virtual bool TrackDrag(uint32_t camera, POINT screen) = 0;
    virtual bool FinishDrag(uint32_t camera, POINT screen) = 0;

protected:
    ~IVideoPTZPosMan() = default;
};
