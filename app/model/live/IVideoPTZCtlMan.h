#pragma once
// The PTZ control overlay of each shown camera's window. Only what the roads tell is declared
// so far; the PTZ model completes this interface.
#include <cstdint>

class IVideoPTZCtlMan {
public:
    virtual void AddCamera(uint32_t camera) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;

protected:
    ~IVideoPTZCtlMan() = default;
};
