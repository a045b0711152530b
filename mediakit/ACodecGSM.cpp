/*
 * Codes speech in fixed frames through one libgsm handle, created by the first Open and kept until
 * Close. Encode and Decode convert between little-endian bytes and the library's sample type, then
 * process as many whole frames as both input and output allow. The handle carries history between
 * frames, so frames must be passed in stream order.
 */
#include "mediakit/ACodecGSM.h"

#include <gsm.h>

#include "platform/byteorder.h"

CACodecGSM::CACodecGSM() : CAudioCodec(kAudioCodecGSM, "GSM_sw") {}

CACodecGSM::~CACodecGSM() {
    CACodecGSM::Close();
}

bool CACodecGSM::IsSupported(uint8_t, uint16_t bits, uint32_t) {
    return bits == 16;
}

bool CACodecGSM::Open(uint8_t variant, uint16_t bits, uint32_t rate, int) {
    if (!IsSupported(variant, bits, rate)) {
        return false;
    }
    // Opening again without Close keeps the handle and its history.
    if (m_gsm == nullptr) {
        m_gsm = gsm_create();
        if (m_gsm == nullptr) {
            return false;
        }
    }
    m_variant = variant;
    m_bitsPerSample = bits;
    m_sampleRate = rate;
    m_state = kOpenBoth;
    return true;
}

void CACodecGSM::Close() {
    if (m_gsm != nullptr) {
        gsm_destroy(m_gsm);
        m_gsm = nullptr;
    }
    m_state = kClosed;
}

int CACodecGSM::Encode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) {
    if (!CanEncode() || m_gsm == nullptr || input == nullptr || output == nullptr ||
        inputLength < m_pcmFrameSize) {
        return 0;
    }
    int limit = Capacity(capacity);
    int written = 0;
    gsm_signal samples[160];
    // A trailing partial frame is not kept for the next call: 800 bytes give two frames, 66 bytes,
    // and the last 160 bytes are left out.
    for (int read = 0; read + m_pcmFrameSize <= inputLength && written + m_frameSize <= limit;
         read += m_pcmFrameSize) {
        for (int i = 0; i < 160; ++i) {
            samples[i] = gsm_signal(int16_t(zplat::LoadLE16(input + read + 2 * i)));
        }
        gsm_encode(m_gsm, samples, output + written);
        written += m_frameSize;
    }
    return written;
}

int CACodecGSM::Decode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) {
    if (!CanDecode() || m_gsm == nullptr || input == nullptr || output == nullptr ||
        inputLength < m_frameSize) {
        return 0;
    }
    int limit = Capacity(capacity);
    int written = 0;
    gsm_signal samples[160];
    gsm_byte frame[33];
    for (int read = 0; read + m_frameSize <= inputLength && written + m_pcmFrameSize <= limit;
         read += m_frameSize) {
        for (int i = 0; i < m_frameSize; ++i) {
            // Copied because gsm_decode takes a pointer to non-const bytes, while the input is
            // const.
            frame[i] = input[read + i];
        }
        gsm_decode(m_gsm, frame, samples);
        for (int i = 0; i < 160; ++i) {
            uint16_t sample = uint16_t(samples[i]);
            zplat::StoreLE16(output + written, sample);
            written += 2;
        }
    }
    return written;
}
