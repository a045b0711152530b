#pragma once
// The application's record of one media frame and of a frame time, as the model layers and the
// media pipeline pass them around.
#include <cstdint>

// Time of a frame, a playback position or a search bound. In the media pipeline `seconds` are local
// seconds (UTC plus the zone's standard offset) and `extra` holds the microseconds.
struct TimeValue {
    uint32_t date = 0;  // year * 10000 + month * 100 + day
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint32_t seconds = 0;  // 0, or 2145916801 and above: not computed
    int32_t extra = 0;
};

struct MediaFrame {
    uint32_t mediaHandle = 0;  // the stream the frame belongs to
    int16_t streamValue = 0;   // passed to the decoder with the picture
    uint8_t previewFlag = 0;   // 0 marks a key frame
    uint32_t width = 0;        // 0 for frames without a picture
    uint32_t height = 0;
    TimeValue time;
    uint32_t type = 0;  // video 2, 3, 5, 7, 8; live audio 1, 4, 6, 33, 36, 38; played-back audio those + 16
    uint8_t motion = 0;
    uint8_t subFlag = 0;            // chooses the decoder together with `type`
    const uint8_t* data = nullptr;  // not owned
    uint32_t size = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;              // the frame's stored size, header and data
    const uint8_t* packet = nullptr;  // those value2 bytes as delivered, when known; not owned
};
