#pragma once
// ITU-T G.726 ADPCM at 16, 24, 32 or 40 kbit/s (variants 0 to 3, opened with 16, 24, 32 or 40 as
// the bits value). At 16 kbit/s the PCM side is 16-bit linear; at the other rates it is one A-law
// byte per sample, in and out.
#include "mediakit/AudioCodec.h"

// The adaptive coder's state, shared by both directions.
struct G726State {
    int32_t yl;     // locked quantizer scale factor
    int32_t yu;     // unlocked quantizer scale factor
    int32_t dms;    // short-term average of F[I]
    int32_t dml;    // long-term average of F[I]
    int32_t ap;     // speed control
    int32_t a[2];   // pole predictor coefficients
    int32_t b[6];   // zero predictor coefficients
    int32_t pk[2];  // signs of the partial signal estimates
    int32_t dq[6];  // quantized differences, floating format
    int32_t sr[2];  // reconstructed signals, floating format
    int32_t td;     // tone detect
};

class CACodecG723 : public CAudioCodec {
public:
    static CAudioCodec* Create() { return new CACodecG723(); }

    bool IsSupported(uint8_t variant, uint16_t bits, uint32_t rate) override;
    bool Open(uint8_t variant, uint16_t bits, uint32_t rate, int encode) override;
    void Close() override;
    int Encode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) override;
    int Decode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) override;
    ~CACodecG723() override;

private:
    CACodecG723();
    bool LinearSide() const { return m_bitsPerSample == 16; }

    G726State m_coder;
    uint32_t m_encodeBits = 0;
    int m_encodeCount = 0;
    uint32_t m_decodeBits = 0;
    int m_decodeCount = 0;
};
