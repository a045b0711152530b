#pragma once
// The camera kernel: what the application asks of a camera by its 32-bit key.
#include <cstdint>

class ICameraKernelMan {
public:
    virtual ~ICameraKernelMan() = default;
    // The resolution kind of the camera's resolution with that index; its low byte is a code 1 to 14.
    virtual uint32_t GetRESName(uint32_t camera, uint32_t resolution) = 0;
};
