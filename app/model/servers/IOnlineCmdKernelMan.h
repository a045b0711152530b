#pragma once
// Commands sent over a camera's online-command connection. Only what the menus ask is declared so
// far.
#include <cstdint>

class IOnlineCmdKernelMan {
public:
    // Asks the camera for its channel information; the answer later feeds
    // ICameraKernelMan::GetChannelTypeInfo. False when the camera has no such connection.
    virtual bool QueryChannelInfo(uint32_t camera) = 0;

protected:
    ~IOnlineCmdKernelMan() = default;
};
