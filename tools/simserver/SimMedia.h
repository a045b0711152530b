#pragma once
// The pictures and sound that simulated cameras serve: short clips encoded once at start-up with
// libavcodec and played in a loop, and a GSM tone.
#include <cstdint>
#include <string>
#include <vector>

namespace SimServer {

// Kind bytes of the media-data packet header for what the simulated cameras send.
constexpr uint8_t kKindMpeg4 = 0x11;        // bare MPEG-4
constexpr uint8_t kKindMpeg4Header = 0x50;  // MPEG-4 behind a media data header
constexpr uint8_t kKindH264 = 0x60;
constexpr uint8_t kKindGsm = 0x21;  // GSM at 8 kHz, as the client's media pipeline reads it

// One GSM frame: 20 ms of sound at 8 kHz in 33 bytes.
constexpr int kGsmFrameSamples = 160;
constexpr size_t kGsmFrameBytes = 33;

// The bit rate the clips are encoded at, in kilobits per second, unless one is given.
constexpr int kClipKbps = 400;

struct SimVideoFrame {
    std::vector<uint8_t> data;
    bool key = false;
};

struct SimVideoClip {
    uint8_t kind = kKindMpeg4;
    int width = 0;
    int height = 0;
    int fps = 0;
    int kbps = kClipKbps;               // the bit rate it was encoded at
    std::vector<SimVideoFrame> frames;  // starts with a key frame and loops seamlessly
};

// Encodes `frameCount` pictures of a moving test pattern with a frame clock. codec is "mpeg4" or
// "h264". MPEG-4 key frames carry a video object layer laid out the way the client's size probe
// reads it. With kbps above 0 the pictures carry grain and the clip comes at about that bit rate;
// with 0 the plain pattern comes at what it takes, at most kClipKbps. False with a reason when the
// encoder is missing or fails.
bool EncodeClip(const std::string& codec, int width, int height, int fps, int frameCount, uint32_t seed,
                SimVideoClip& clip, std::string& error, int kbps = 0);

// Rewrites the headers in front of an MPEG-4 key frame so that the time-increment resolution sits
// at bit 1 of byte 21: a visual object header without identifier and a video object layer without
// control parameters and with a fixed frame rate of `fixedIncrement` time units. Other frames come
// back unchanged. False when the headers are not the encoder's usual ones.
bool RewriteMpeg4Headers(const std::vector<uint8_t>& in, uint32_t fixedIncrement, std::vector<uint8_t>& out);

// `frames` GSM frames of a 440 Hz tone continuing from `sampleIndex`, which moves on; empty when the
// encoder is missing.
std::vector<uint8_t> MakeGsmTone(int frames, uint64_t& sampleIndex);

}  // namespace SimServer
