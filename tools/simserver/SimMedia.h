#pragma once
// The pictures and sound that simulated cameras serve: short clips encoded once at start-up with
// libavcodec and played in a loop, and a G.711 tone.
#include <cstdint>
#include <string>
#include <vector>

namespace SimServer {

// Kind bytes of the media-data packet header for what the simulated cameras send.
constexpr uint8_t kKindMpeg4 = 0x11;
constexpr uint8_t kKindH264 = 0x60;
constexpr uint8_t kKindG711 = 0x21;

struct SimVideoFrame {
    std::vector<uint8_t> data;
    bool key = false;
};

struct SimVideoClip {
    uint8_t kind = kKindMpeg4;
    int width = 0;
    int height = 0;
    int fps = 0;
    std::vector<SimVideoFrame> frames;  // starts with a key frame and loops seamlessly
};

// Encodes `frameCount` pictures of a moving test pattern with a frame clock. codec is "mpeg4" or
// "h264". MPEG-4 key frames carry a video object layer laid out the way the client's size probe
// reads it. False with a reason when the encoder is missing or fails.
bool EncodeClip(const std::string& codec, int width, int height, int fps, int frameCount, uint32_t seed,
                SimVideoClip& clip, std::string& error);

// Rewrites the headers in front of an MPEG-4 key frame so that the time-increment resolution sits
// at bit 1 of byte 21: a visual object header without identifier and a video object layer without
// control parameters and with a fixed frame rate of `fixedIncrement` time units. Other frames come
// back unchanged. False when the headers are not the encoder's usual ones.
bool RewriteMpeg4Headers(const std::vector<uint8_t>& in, uint32_t fixedIncrement, std::vector<uint8_t>& out);

// One block of A-law G.711 (8 kHz): a 440 Hz tone, `ms` milliseconds long, continuing from
// `sampleIndex`, which moves on.
std::vector<uint8_t> MakeG711Tone(int ms, uint64_t& sampleIndex);

}  // namespace SimServer
