#pragma once
// Opens a camera's live stream once for all its users: the last close closes it.
#include <cstdint>

class IRealTimeInitMan {
public:
    // Does not start streaming.
    virtual bool OpenMedia(uint32_t camera) = 0;
    // Pairs with an earlier open of the same camera.
    virtual bool CloseMedia(uint32_t camera) = 0;
    // Closes the cameras left without users.
    virtual bool CloseUnusedMedia() = 0;
    virtual ~IRealTimeInitMan() = default;
};
