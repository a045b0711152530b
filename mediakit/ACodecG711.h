/*
 * Offers the sample converters as free functions, so another coder can use them without a codec
 * object, next to a class that applies them to whole buffers.
 */
#pragma once
// ITU-T G.711 A-law (variant 0) and µ-law (variant 1).
#include "mediakit/AudioCodec.h"

uint8_t LinearToALaw(int16_t sample);
int16_t ALawToLinear(uint8_t code);
uint8_t LinearToULaw(int16_t sample);
int16_t ULawToLinear(uint8_t code);

class CACodecG711 : public CAudioCodec {
public:
    // These are the variant values Open accepts, and they select the converter pair.
    enum : uint8_t { kALaw = 0, kULaw = 1 };

    static CAudioCodec* Create() { return new CACodecG711(); }

    bool IsSupported(uint8_t variant, uint16_t bits, uint32_t rate) override;
    bool Open(uint8_t variant, uint16_t bits, uint32_t rate, int encode) override;
    void Close() override;
    int Encode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) override;
    int Decode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) override;
    ~CACodecG711() override;

private:
    // Private, so objects come from Create.
    CACodecG711();
};
