#pragma once
// What the components take from network frames: the codec payload of one frame, found behind the
// media data header and the H.264 sub-header as the codec index says, and the header's time.
// Frames come from the network: every length is checked and nothing is read past the frame.
#include <cstdint>
#include <string>

enum class VideoCodecFamily { kMpeg4, kH264, kMjpeg, kThermal };

struct VideoCodecInfo {
    VideoCodecFamily family = VideoCodecFamily::kMpeg4;
    bool mediaHeader = false;  // the data starts with a media data header
    bool subHeader = false;    // the H.264 sub-header precedes the payload
};

// Codec index 0..9: the codec number less one; false for any other index.
bool DescribeVideoCodec(int index, VideoCodecInfo& info);

struct VideoPayload {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    bool hasTime = false;
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
};

// Largest frame a component takes.
constexpr uint32_t kMaxVideoFrameBytes = 8u * 1024 * 1024;

// The time stamp drawn on a picture: the header's seconds are local seconds (a UTC breakdown gives
// the local calendar), "YYYY-MM-DD hh:mm:ss", with ".mmm" when milliseconds are asked for.
std::string VideoStampText(uint32_t seconds, uint32_t microseconds, bool milliseconds);

// False for a frame that lies about its lengths, is empty or is too large.
bool ExtractVideoPayload(const VideoCodecInfo& info, const uint8_t* data, uint32_t length, VideoPayload& out);

// A thermal sensor frame as a grey picture: header kind 1 (40 bytes, 80 x 60), 2 (48) or 3 (92)
// with the big-endian size at 36 and 40 (80 x 60 or 160 x 120), then rows of 4 bytes and 80
// big-endian 16-bit samples (164 bytes), stretched from their lowest to their highest value.
bool DecodeThermalFrame(const uint8_t* data, uint32_t length, int& width, int& height, uint8_t* grey,
                        uint32_t greyCapacity);
constexpr uint32_t kMaxThermalSamples = 160 * 120;
