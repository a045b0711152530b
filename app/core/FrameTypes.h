#pragma once
// The network frame types of video and of audio (live and played back).
#include <cstdint>

inline bool IsVideoFrameType(uint32_t type) {
    return type == 2 || type == 3 || type == 5 || type == 7 || type == 8;
}

inline bool IsAudioFrameType(uint32_t type) {
    switch (type) {
        case 1:
        case 4:
        case 6:
        case 17:
        case 20:
        case 22:
        case 33:
        case 36:
        case 38:
        case 49:
        case 52:
        case 54:
            return true;
        default:
            return false;
    }
}
