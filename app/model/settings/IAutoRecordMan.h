#pragma once
// Automatic recording of live cameras. Only what the menus ask is declared so far.
#include <cstdint>

class IAutoRecordMan {
public:
    // True while the camera is recorded automatically; always false outside live view.
    virtual bool IsAutoRecording(uint32_t camera) = 0;

protected:
    ~IAutoRecordMan() = default;
};
