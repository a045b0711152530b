#pragma once
// What a camera model can deliver: resolution codes folded onto the model family's codes, frame
// rates onto the ladder of its video standard, and the lists, names and bit-rate bounds that the
// user interface offers for it.
#include <cstdint>
#include <string>
#include <vector>

namespace ServerMan {

struct CameraQuality {
    uint16_t bitrate = 0;
    uint8_t resolution = 0;  // 1 to 12
    uint8_t frameRate = 0;   // frames per second

    bool operator==(const CameraQuality&) const = default;
};

// The inputs of every rule.
struct CameraModel {
    uint32_t type = 0;
    uint32_t subType = 0;
    uint32_t videoMode = 0;
    std::string serial;  // narrow
};

// Bits 20 to 27 cleared: the sensor options some models carry there.
constexpr uint32_t MaskedType(uint32_t type) {
    return type & 0xF00FFFFFu;
}

bool IsFixedStandardFamily(uint32_t type);
// The sub-kind that some models encode in their serial; 0 when the serial carries none.
uint32_t SerialSubKind(const std::string& serial);

uint32_t NormaliseResolution(const CameraModel& model, uint32_t code);
// The code (its low byte) in the other numbering: models of the old code space count the small
// sizes as 1, 3 and 5 where lists and pages count 2, 4 and 7; every other model shares the
// numbering, so its codes stay.
uint32_t ConvertResolution(const CameraModel& model, uint32_t code);
// `resolution` is the normalised code; with `finalRule` clear the resolution-dependent last step
// is left out.
uint32_t NormaliseFrameRate(const CameraModel& model, uint32_t frameRate, uint32_t resolution,
                            bool finalRule);
CameraQuality NormaliseQuality(const CameraModel& model, CameraQuality quality);

std::vector<uint32_t> ResolutionList(const CameraModel& model);
// 1 to 14, 0 for a code outside 1 to 12.
uint32_t ResolutionName(const CameraModel& model, uint32_t code);
std::vector<uint32_t> FrameRateList(const CameraModel& model);
// Kilobits per second, 0 when the table has no entry.
uint32_t BitrateUpper(const CameraModel& model, uint32_t resolution, uint32_t frameRate);
uint32_t BitrateLower(const CameraModel& model, uint32_t resolution, uint32_t frameRate);

}  // namespace ServerMan
