#pragma once
// The audio codec family: each codec converts between 16-bit little-endian PCM and one compressed
// format, and a process-wide registry creates a codec from its one-byte type.
#include <cstdint>
#include <string>

// Codec type bytes, the registry's keys. 0 is raw PCM, which has no codec.
enum : uint8_t {
    kAudioCodecPcm = 0,
    kAudioCodecG726 = 10,
    kAudioCodecG711 = 58,
    kAudioCodecGSM = 74,
    kAudioCodecAAC = 90,
};

// Flags of InitAudioCodecs.
enum : int {
    kInitAudioGSM = 1,
    kInitAudioAAC = 2,
    kInitAudioAACEncoder = 4,
    kInitAudioG726 = 8,
    kInitAudioG711 = 16,
};

class CAudioCodec {
public:
    // Codec states.
    enum : int32_t { kClosed = 0, kOpenEncode = 1, kOpenDecode = 2, kOpenBoth = 3 };

    virtual ~CAudioCodec();
    virtual bool IsSupported(uint8_t variant, uint16_t bits, uint32_t rate);
    // Checks the parameters with IsSupported first; a refusal changes nothing.
    virtual bool Open(uint8_t variant, uint16_t bits, uint32_t rate, int encode);
    virtual void Close();
    virtual int Reserved();
    // `capacity` points to the output size in bytes; null or a value of 0 or less allows
    // kDefaultCapacity bytes. Both return the number of bytes written.
    virtual int Encode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity);
    virtual int Decode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity);
    virtual uint8_t GetType();
    virtual uint8_t GetVariant();
    virtual uint16_t GetBitsPerSample();
    virtual uint32_t GetSampleRate();
    virtual std::string GetName();

    static constexpr int kDefaultCapacity = 1048576;

protected:
    CAudioCodec(uint8_t type, const char* name);
    static int Capacity(const int* capacity);
    bool CanEncode() const { return m_state == kOpenEncode || m_state == kOpenBoth; }
    bool CanDecode() const { return m_state == kOpenDecode || m_state == kOpenBoth; }

    int32_t m_state = kClosed;
    std::string m_name;
    uint8_t m_variant = 0;
    uint16_t m_bitsPerSample = 16;
    uint32_t m_sampleRate = 8000;

private:
    const uint8_t m_type;
};

// One registry entry per codec kind.
struct AudioCodecEntry {
    uint8_t type;
    CAudioCodec* (*factory)();
    const AudioCodecEntry* next;
};

// Marks the requested codec kinds (flags above) as initialised; idempotent. The registry works
// without it.
void InitAudioCodecs(int flags);
// A new, closed codec of that type, owned by the caller; null for an unknown type or when the codec
// cannot be built.
CAudioCodec* CreateAudioCodec(uint8_t type);
