#pragma once
// The live buffer size of each camera. Only what the live view reads is declared so far.
#include <cstdint>

class IBufferSizeMan {
public:
    virtual uint32_t GetBufferSize(uint32_t camera) = 0;

protected:
    ~IBufferSizeMan() = default;
};
