#pragma once
// The camera list with its local groups. Only what the menus and the camera walks ask is declared
// so far.
#include <cstdint>

class ICameraKernelListMan {
public:
    // The first configured local group; 0 when there is none.
    virtual uint32_t GetFirstLocalGroup() = 0;
    // The cameras in list order; 0 for an empty list, after the last and before the first.
    virtual uint32_t GetFirstItem() = 0;
    virtual uint32_t GetNextItem(uint32_t camera) = 0;
    virtual uint32_t GetPrevItem(uint32_t camera) = 0;

protected:
    ~ICameraKernelListMan() = default;
};
