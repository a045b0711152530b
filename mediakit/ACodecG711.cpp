/*
 * Converts between 16-bit linear samples and 8-bit logarithmic codes made of a sign bit, a
 * three-bit segment and a four-bit step. The four converters are pure functions; the codec class
 * walks a buffer and picks the A-law or µ-law pair by the variant stored in Open. No history
 * passes between samples, so calls may split a stream at any sample boundary.
 */
#include "mediakit/ACodecG711.h"

#include "platform/byteorder.h"

namespace {

// Upper ends of the eight segments, applied directly to 16-bit magnitudes.
constexpr int kSegmentEnd[8] = {0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};

// Returns 8 for a magnitude above the last end, which callers treat as clipping. A magnitude of
// 1000 gives 2, as it lies above 0x1FF but not above 0x3FF.
int Segment(int magnitude) {
    int segment = 0;
    while (segment < 8 && magnitude > kSegmentEnd[segment]) {
        ++segment;
    }
    return segment;
}

}  // namespace

uint8_t LinearToALaw(int16_t sample) {
    int magnitude = sample;
    // 0x55 inverts alternate bits, as A-law requires; the extra 0x80 marks a positive sample.
    int mask = 0xD5;
    if (sample < 0) {
        mask = 0x55;
        // Samples -1 to -7 lie in the lowest negative step; without the floor they would wrap into
        // the loudest code of the segment.
        magnitude = -sample - 8;
        if (magnitude < 0) {
            magnitude = 0;
        }
    }
    int segment = Segment(magnitude);
    if (segment >= 8) {
        return uint8_t(0x7F ^ mask);
    }
    int code = segment << 4;
    // Segments 0 and 1 share a step of 16, then the step doubles per segment. Sample 1000 is in
    // segment 2: 1000 >> 5 leaves 15, code 0x2F, sent as 0xFA.
    code |= segment < 2 ? (magnitude >> 4) & 0x0F : (magnitude >> (segment + 3)) & 0x0F;
    return uint8_t(code ^ mask);
}

int16_t ALawToLinear(uint8_t code) {
    code ^= 0x55;
    int value = (code & 0x0F) << 4;
    int segment = (code & 0x70) >> 4;
    if (segment == 0) {
        value += 8;
    } else {
        // 0x108 puts back the leading bit dropped by the encoder plus half a step, to land
        // mid-interval: 0xFA returns (240 + 264) << 1 = 1008.
        value = (value + 0x108) << (segment - 1);
    }
    return int16_t((code & 0x80) ? value : -value);
}

uint8_t LinearToULaw(int16_t sample) {
    constexpr int kBias = 132;
    int magnitude;
    int mask;
    if (sample < 0) {
        magnitude = kBias - sample;
        mask = 0x7F;
    } else {
        magnitude = sample + kBias;
        mask = 0xFF;
    }
    int segment = Segment(magnitude);
    // The bias lifts samples above 32635 past the last segment, so they take the loudest code.
    if (segment >= 8) {
        return uint8_t(0x7F ^ mask);
    }
    int code = (segment << 4) | ((magnitude >> (segment + 3)) & 0x0F);
    return uint8_t(code ^ mask);
}

int16_t ULawToLinear(uint8_t code) {
    constexpr int kBias = 132;
    // After the complement a set top bit means negative, the reverse of A-law. Code 0xCE becomes
    // 0x31 and gives (140 << 3) - 132 = 988.
    code = uint8_t(~code);
    int value = (((code & 0x0F) << 3) + kBias) << ((code & 0x70) >> 4);
    return int16_t((code & 0x80) ? kBias - value : value - kBias);
}

CACodecG711::CACodecG711() : CAudioCodec(kAudioCodecG711, "G711_alaw_sw(ulaw_sw)") {}

CACodecG711::~CACodecG711() {
    CACodecG711::Close();
}

bool CACodecG711::IsSupported(uint8_t variant, uint16_t bits, uint32_t) {
    return (variant == kALaw || variant == kULaw) && bits == 16;
}

bool CACodecG711::Open(uint8_t variant, uint16_t bits, uint32_t rate, int) {
    if (!IsSupported(variant, bits, rate)) {
        return false;
    }
    m_variant = variant;
    m_bitsPerSample = bits;
    m_sampleRate = rate;
    m_state = kOpenBoth;
    return true;
}

void CACodecG711::Close() {
    m_state = kClosed;
}

int CACodecG711::Encode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) {
    if (!CanEncode() || input == nullptr || output == nullptr || inputLength <= 0) {
        return 0;
    }
    int limit = Capacity(capacity);
    int written = 0;
    // An odd last byte is ignored, since half a sample cannot be coded.
    for (int i = 0; i + 1 < inputLength && written < limit; i += 2) {
        int16_t sample = int16_t(zplat::LoadLE16(input + i));
        output[written++] = m_variant == kALaw ? LinearToALaw(sample) : LinearToULaw(sample);
    }
    return written;
}

int CACodecG711::Decode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) {
    if (!CanDecode() || input == nullptr || output == nullptr || inputLength <= 0) {
        return 0;
    }
    int limit = Capacity(capacity);
    int written = 0;
    // Each code needs room for two bytes, so 160 codes fill 320 bytes.
    for (int i = 0; i < inputLength && written + 2 <= limit; ++i) {
        uint16_t sample = uint16_t(m_variant == kALaw ? ALawToLinear(input[i]) : ULawToLinear(input[i]));
        zplat::StoreLE16(output + written, sample);
        written += 2;
    }
    return written;
}
