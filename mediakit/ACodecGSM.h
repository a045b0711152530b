/*
 * Declares a codec that owns one libgsm state for both directions and works in whole frames only.
 */
#pragma once
// GSM 06.10 full rate through libgsm: 160 samples (320 bytes) to one 33-byte frame.
#include "mediakit/AudioCodec.h"

// Declared here so that users of this header do not need gsm.h.
struct gsm_state;

class CACodecGSM : public CAudioCodec {
public:
    static CAudioCodec* Create() { return new CACodecGSM(); }

    bool IsSupported(uint8_t variant, uint16_t bits, uint32_t rate) override;
    bool Open(uint8_t variant, uint16_t bits, uint32_t rate, int encode) override;
    void Close() override;
    int Encode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) override;
    int Decode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) override;
    ~CACodecGSM() override;

private:
    CACodecGSM();

    // Owned; null until Open succeeds and again after Close.
    gsm_state* m_gsm = nullptr;
    const int m_frameSize = 33;
    const int m_pcmFrameSize = 320;
};
