#pragma once
// Commands sent over a camera's online-command connection. Only what the menus and the PTZ
// controls ask is declared so far.
#include <cstdint>

class IOnlineCmdKernelMan {
public:
    // A PTZ command code (1 to 8 directions, 9 to 15 zoom, focus and iris, 11 stop) with the pan
    // and tilt speeds; the tree sends speeds above 100 as 100. False when the camera has no
    // command connection.
    virtual bool PTZControl(uint32_t camera, int command, int panSpeed, int tiltSpeed) = 0;
    // Asks the camera for its channel information; the answer later feeds
    // ICameraKernelMan::GetChannelTypeInfo. False when the camera has no such connection.
    virtual bool QueryChannelInfo(uint32_t camera) = 0;

protected:
    ~IOnlineCmdKernelMan() = default;
};
