#pragma once
// What a simulated camera answers to the commands a media server passes through to it: online
// commands (picture settings, pan-tilt-zoom, presets, outputs, queries) and device commands (mail,
// NTP and thermal settings, the test command). State lives per camera for the server's lifetime.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace SimServer {

// The pan-tilt-zoom command code (the high half of its word) that sets the camera's position; the
// word's low three bits say which of pan, tilt and zoom (its first three values) it sets.
constexpr uint32_t kPtzSetPosition = 0x2008;

struct SimDeviceState {
    std::array<uint32_t, 4> picture{128, 128, 128, 128};  // brightness, contrast, hue, saturation
    std::array<uint32_t, 3> position{};                   // pan, tilt, zoom
    uint32_t model = 0;                       // the model bits (19 to 31) of the camera-type answer
    std::map<uint32_t, std::string> presets;  // number to name
    std::map<uint32_t, std::array<uint32_t, 3>> presetPositions;
    uint32_t value257 = 0;
    bool outputEnabled = false;
    uint32_t outputInterval = 0;
    std::array<uint8_t, 19> thermal{};  // the body of a thermal-settings reply as last set
    // Stream channels: the chosen index (0 all in one stream) and the count; no count: the query is
    // only echoed, as by a camera without channels.
    uint32_t channel = 0;
    uint32_t channels = 0;
};

// A preset name as a set-preset command carries it in its four parameters.
std::string PresetNameOfWords(uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4);

// The body of request 32 (an online command of 24 bytes): the replies to send back, each a 'P'
// header and its body, in order. Nothing for a command that is too short.
std::vector<std::vector<uint8_t>> AnswerOnlineCommand(SimDeviceState& device, const uint8_t* data,
                                                      uint32_t length);

// A device command (16-byte header and body): the reply message, or nothing for a command this
// device does not know. The test command is never run: the device says so in its reply.
std::vector<uint8_t> AnswerIntraCommand(SimDeviceState& device, uint32_t cameraId, const uint8_t* data,
                                        uint32_t length);

}  // namespace SimServer
