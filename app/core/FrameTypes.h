#pragma once
// The network frame types of video and of audio (live and played back), and the decoder of each
// video type.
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

// The audio of a live stream that is played and recorded; talk-back audio (17) is neither.
inline bool IsLiveAudioFrameType(uint32_t type) {
    return type == 1 || type == 4 || type == 6 || type == 33 || type == 36 || type == 38;
}

// The decoder of a video frame from its type and its second type byte (the frame carries a media
// data header when that byte is set); 0 for frames that are not video.
inline int ToDecoderType(uint32_t type, uint8_t subFlag) {
    const bool sub = subFlag != 0;
    switch (type) {
        case 2:
            return sub ? 2 : 1;
        case 3:
            return sub ? 3 : 4;
        case 5:
            return sub ? 6 : 5;
        case 7:
            return sub ? 8 : 7;
        case 8:
            return sub ? 10 : 9;
        default:
            return 0;
    }
}
