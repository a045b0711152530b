#pragma once
// The local server of the local recordings. Only what the display names use is declared so far.
#include <cstdint>

class ILocalServerMan {
public:
    virtual bool IsLocalServerHandle(uint32_t server) = 0;

protected:
    ~ILocalServerMan() = default;
};
