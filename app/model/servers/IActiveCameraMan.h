#pragma once
// The camera of the active video window. Only what the live view reads is declared so far; the
// server and camera model completes this interface.
#include <cstdint>

class IActiveCameraMan {
public:
    // 0 when no window is active.
    virtual uint32_t GetActiveCamera() = 0;

protected:
    ~IActiveCameraMan() = default;
};
