#pragma once
// AAC in ADTS frames: decoding through FAAD2, encoding (mono, for talk-back) through the VisualOn
// encoder. The variant is the object type the decoder assumes by default (2, AAC LC).
#include <vo-aacenc/cmnMemory.h>
#include <vo-aacenc/voAAC.h>

#include "mediakit/AudioCodec.h"

class CACodecAAC : public CAudioCodec {
public:
    static CAudioCodec* Create() { return new CACodecAAC(); }

    bool IsSupported(uint8_t variant, uint16_t bits, uint32_t rate) override;
    // encode 0 opens the decoder, anything else the encoder; a coder already open is closed first.
    bool Open(uint8_t variant, uint16_t bits, uint32_t rate, int encode) override;
    void Close() override;
    int Encode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) override;
    int Decode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) override;
    ~CACodecAAC() override;

    static constexpr int kFrameBytes = 2048;  // 1,024 mono samples

private:
    CACodecAAC();
    bool OpenDecoder();
    bool OpenEncoder();

    void* m_decoder = nullptr;
    bool m_decoderInitialised = false;
    VO_AUDIO_CODECAPI m_encoderApi{};
    VO_HANDLE m_encoder = nullptr;
    VO_MEM_OPERATOR m_memOperator{};
    VO_CODEC_INIT_USERDATA m_userData{};
    AACENC_PARAM m_encoderParam{};
    uint8_t m_input[2560] = {};
    int m_inputFill = 0;
};
