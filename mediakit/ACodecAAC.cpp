/*
 * Turns ADTS AAC into 16-bit little-endian PCM and mono PCM into ADTS AAC, one direction per Open.
 * Open releases whatever was held, records the format and sets up one library handle; m_state then
 * decides whether Decode or Encode will run. Decoder set-up finishes inside the first Decode,
 * because it needs bytes from the stream. Encode works in blocks of kFrameBytes and carries a
 * partial block from call to call in m_input.
 */
#include "mediakit/ACodecAAC.h"

#include <neaacdec.h>

#include <cstring>

#include "platform/byteorder.h"

CACodecAAC::CACodecAAC() : CAudioCodec(kAudioCodecAAC, "AAC_sw") {}

CACodecAAC::~CACodecAAC() {
    CACodecAAC::Close();
}

bool CACodecAAC::IsSupported(uint8_t variant, uint16_t bits, uint32_t) {
    return (variant == 0 || variant == 1 || variant == 2 || variant == 23) && bits == 16;
}

bool CACodecAAC::Open(uint8_t variant, uint16_t bits, uint32_t rate, int encode) {
    if (!IsSupported(variant, bits, rate)) {
        return false;
    }
    // Runs only after the format is accepted, so a refused Open leaves a coder that is already
    // open untouched.
    Close();
    m_variant = variant;
    m_bitsPerSample = bits;
    m_sampleRate = rate;
    return encode == 0 ? OpenDecoder() : OpenEncoder();
}

bool CACodecAAC::OpenDecoder() {
    NeAACDecHandle decoder = NeAACDecOpen();
    if (decoder == nullptr) {
        return false;
    }
    NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(decoder);
    // Decode reads the library's output as int16_t, so this format must stay in step with it.
    config->outputFormat = FAAD_FMT_16BIT;
    config->defObjectType = m_variant;
    // Otherwise FAAD2 may double the reported rate of a low-rate stream without explicit SBR, and
    // the rate comparison in Decode would reject it.
    config->dontUpSampleImplicitSBR = 1;
    NeAACDecSetConfiguration(decoder, config);
    m_decoder = decoder;
    m_decoderInitialised = false;
    m_state = kOpenDecode;
    return true;
}

bool CACodecAAC::OpenEncoder() {
    m_memOperator.Alloc = cmnMemAlloc;
    m_memOperator.Free = cmnMemFree;
    m_memOperator.Set = cmnMemSet;
    m_memOperator.Copy = cmnMemCopy;
    m_memOperator.Check = cmnMemCheck;
    m_memOperator.Compare = cmnMemCompare;
    m_memOperator.Move = cmnMemMove;
    m_userData.memflag = VO_IMF_USERMEMOPERATOR;
    // The encoder is handed a pointer to this table, so it is a member and not a local: it has to
    // outlive the handle.
    m_userData.memData = &m_memOperator;
    if (voGetAACEncAPI(&m_encoderApi) != VO_ERR_NONE) {
        return false;
    }
    VO_HANDLE handle = nullptr;
    // The library's error codes have the top bit set, so they show as negative once cast to
    // signed.
    if (static_cast<int32_t>(m_encoderApi.Init(&handle, VO_AUDIO_CodingAAC, &m_userData)) < 0 ||
        handle == nullptr) {
        return false;
    }
    m_encoderParam.sampleRate = static_cast<int>(m_sampleRate);
    // Three bits per bit-rate unit of sample bytes: 8000 Hz at 16 bits gives 8000 * 16 / 8 * 3 =
    // 48000 bit/s.
    m_encoderParam.bitRate = static_cast<int>(m_sampleRate * m_bitsPerSample / 8 * 3);
    m_encoderParam.nChannels = 1;
    m_encoderParam.adtsUsed = 1;
    if (m_encoderApi.SetParam(handle, VO_PID_AAC_ENCPARAM, &m_encoderParam) != VO_ERR_NONE) {
        // m_encoder is not set yet, so Close could not release this handle later.
        m_encoderApi.Uninit(handle);
        return false;
    }
    m_encoder = handle;
    m_inputFill = 0;
    m_state = kOpenEncode;
    return true;
}

void CACodecAAC::Close() {
    if (m_decoder != nullptr) {
        NeAACDecClose(static_cast<NeAACDecHandle>(m_decoder));
        m_decoder = nullptr;
    }
    m_decoderInitialised = false;
    if (m_encoder != nullptr) {
        // Must come before the function table is cleared below, since the call goes through it.
        m_encoderApi.Uninit(m_encoder);
        m_encoder = nullptr;
    }
    m_encoderApi = VO_AUDIO_CODECAPI{};
    m_memOperator = VO_MEM_OPERATOR{};
    m_userData = VO_CODEC_INIT_USERDATA{};
    m_encoderParam = AACENC_PARAM{};
    std::memset(m_input, 0, sizeof(m_input));
    // A partial block still waiting here is dropped, not encoded.
    m_inputFill = 0;
    m_state = kClosed;
}

int CACodecAAC::Decode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) {
    if (!CanDecode() || m_decoder == nullptr || input == nullptr || output == nullptr || inputLength < 2) {
        return 0;
    }
    // Checks the 12 sync bits and the two layer bits, which must be zero. The mask leaves out the
    // MPEG version and CRC bits, so F0, F1, F8 and F9 all pass as second byte.
    if (input[0] != 0xFF || (input[1] & 0xF6) != 0xF0) {
        return 0;
    }
    NeAACDecHandle decoder = static_cast<NeAACDecHandle>(m_decoder);
    // The decoder reads but never writes its input.
    unsigned char* data = const_cast<unsigned char*>(input);
    if (!m_decoderInitialised) {
        unsigned long streamRate = 0;
        unsigned char channels = 0;
        if (NeAACDecInit(decoder, data, static_cast<unsigned long>(inputLength), &streamRate, &channels) <
            0) {
            return 0;
        }
        // A rate of 0 given to Open accepts any stream; the rate found is then stored.
        if (m_sampleRate != 0 && streamRate != m_sampleRate) {
            // Start the next attempt from a fresh decoder rather than a half-initialised one.
            NeAACDecClose(decoder);
            m_decoder = nullptr;
            OpenDecoder();
            return 0;
        }
        m_sampleRate = static_cast<uint32_t>(streamRate);
        m_decoderInitialised = true;
    }

    const int limit = Capacity(capacity);
    int read = 0;
    int written = 0;
    while (read < inputLength) {
        NeAACDecFrameInfo info{};
        auto* samples = static_cast<int16_t*>(
            NeAACDecDecode(decoder, &info, data + read, static_cast<unsigned long>(inputLength - read)));
        // A frame that consumes nothing would keep the loop on the same bytes for ever. Samples
        // already written are still returned.
        if (info.error != 0 || samples == nullptr || info.bytesconsumed == 0) {
            break;
        }
        unsigned long remaining = static_cast<unsigned long>(inputLength - read);
        read += static_cast<int>(info.bytesconsumed < remaining ? info.bytesconsumed : remaining);
        // The decoder's first frame only primes it and yields no samples; the frames after it in
        // the same input still count.
        if (info.samples == 0 || info.channels == 0) {
            continue;
        }
        // info.samples counts all channels together: 2048 samples in stereo are 1024 per channel.
        unsigned long count = info.samples / info.channels;
        bool full = false;
        for (unsigned long i = 0; i < count; ++i) {
            if (written + 2 > limit) {
                full = true;
                break;
            }
            // Stepping by the channel count keeps the first channel only, so the output is mono.
            uint16_t sample = uint16_t(samples[i * info.channels]);
            zplat::StoreLE16(output + written, sample);
            written += 2;
        }
        if (full) {
            break;
        }
    }
    return written;
}

int CACodecAAC::Encode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) {
    if (!CanEncode() || m_encoder == nullptr || input == nullptr || output == nullptr || inputLength <= 0) {
        return 0;
    }
    // Too little for a block: store it and report no output. With 640-byte calls the fill goes
    // 640, 1280, 1920; the fourth call takes 128 bytes to complete a block and keeps 512.
    if (m_inputFill + inputLength < kFrameBytes) {
        std::memcpy(m_input + m_inputFill, input, static_cast<size_t>(inputLength));
        m_inputFill += inputLength;
        return 0;
    }
    const int limit = Capacity(capacity);
    int read = 0;
    int produced = 0;
    while (m_inputFill + (inputLength - read) >= kFrameBytes) {
        int take = kFrameBytes - m_inputFill;
        std::memcpy(m_input + m_inputFill, input + read, static_cast<size_t>(take));
        read += take;
        m_inputFill = 0;

        VO_CODECBUFFER in{};
        in.Buffer = m_input;
        in.Length = kFrameBytes;
        if (m_encoderApi.SetInputData(m_encoder, &in) != VO_ERR_NONE) {
            break;
        }
        VO_CODECBUFFER out{};
        out.Buffer = output + produced;
        // Length goes in as the room left and comes back as the bytes produced.
        out.Length = static_cast<VO_U32>(limit - produced);
        VO_AUDIO_OUTPUTINFO info{};
        if (m_encoderApi.GetOutputData(m_encoder, &out, &info) != VO_ERR_NONE) {
            break;
        }
        if (produced + static_cast<int>(out.Length) > limit) {
            break;
        }
        produced += static_cast<int>(out.Length);
    }
    // Keep what is left for the next call.
    int left = inputLength - read;
    // After a normal loop end less than one block is left. The upper bound also keeps the copy
    // inside m_input when the loop stopped early.
    if (left > 0 && left < kFrameBytes) {
        std::memcpy(m_input, input + read, static_cast<size_t>(left));
        m_inputFill = left;
    }
    return produced;
}
