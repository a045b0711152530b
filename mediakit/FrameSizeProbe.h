#pragma once
// Picture-size probes: read the width and height from the codec data of one video frame (the media
// data header already removed). Each sets both outputs to 0 first and returns 1 with both set on
// success, 0 otherwise. MPEG-4 and H.264 succeed only with sides from 1 to 8191 (the largest an
// MPEG-4 header can state).
#include <cstdint>

// MPEG-4 Part 2: the video object layer header at its fixed offset from byte 21.
int GetMpeg4FrameSize(const uint8_t* data, int length, int& width, int& height);
// H.264: the sequence parameter set, which must be the first NAL unit.
int GetH264FrameSize(const uint8_t* data, int length, int& width, int& height);
// MJPEG: the streams carry no size we read; always fails.
int GetMjpegFrameSize(const uint8_t* data, int length, int& width, int& height);
// qbtl sensor frames: the frame's own header.
int GetQbtlFrameSize(const uint8_t* data, int length, int& width, int& height);
