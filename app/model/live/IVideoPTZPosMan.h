#pragma once
// The PTZ position overlay of each shown camera's window. Only what the roads tell is declared
// so far; the PTZ model completes this interface.
#include <cstdint>

class IVideoPTZPosMan {
public:
    virtual void AddCamera(uint32_t camera) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;

protected:
    ~IVideoPTZPosMan() = default;
};
