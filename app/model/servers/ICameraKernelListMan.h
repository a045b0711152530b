#pragma once
// The camera list with its local groups. Only what the menus ask is declared so far.
#include <cstdint>

class ICameraKernelListMan {
public:
    // The first configured local group; 0 when there is none.
    virtual uint32_t GetFirstLocalGroup() = 0;

protected:
    ~ICameraKernelListMan() = default;
};
