#pragma once
// The PTZ pad on each live video window: eight arrows that pan and tilt while held, speeding up
// every half second, and a centre button for digital zoom.
#include <cstdint>

class IVideoPTZCtlMan {
public:
    // After the camera's render session was made.
    virtual void AddCamera(uint32_t camera) = 0;
    // Before the camera's render session goes.
    virtual void RemoveCamera(uint32_t camera) = 0;
    // Opens the manual digital-output popup over the camera's window, in live mode.
    virtual void ShowDOControl(uint32_t camera) = 0;

protected:
    ~IVideoPTZCtlMan() = default;
};
