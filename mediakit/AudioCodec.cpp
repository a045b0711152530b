/*
 * Supplies the codec base class's default answers and finds codecs by type. A plain CAudioCodec
 * supports no format, and its Encode and Decode return 0, which CAVIProcess takes as no sound.
 * CreateAudioCodec walks a constant linked list and calls the matching entry's factory, with one
 * lock around the search and the call.
 */
#include "mediakit/AudioCodec.h"

#include <exception>
#include <mutex>

#include "mediakit/ACodecAAC.h"
#include "mediakit/ACodecG711.h"
#include "mediakit/ACodecG723.h"
#include "mediakit/ACodecGSM.h"

CAudioCodec::CAudioCodec(uint8_t type, const char* name) : m_name(name), m_type(type) {}

CAudioCodec::~CAudioCodec() {
    // The derived part is already gone when this runs, so derived codecs must release their own
    // state in their own destructors.
    CAudioCodec::Close();
}

bool CAudioCodec::IsSupported(uint8_t, uint16_t, uint32_t) {
    return false;
}

bool CAudioCodec::Open(uint8_t variant, uint16_t bits, uint32_t rate, int) {
    return IsSupported(variant, bits, rate);
}

void CAudioCodec::Close() {
    m_state = kClosed;
}

int CAudioCodec::Reserved() {
    return -1;
}

int CAudioCodec::Encode(const uint8_t*, int, uint8_t*, const int*) {
    return 0;
}

int CAudioCodec::Decode(const uint8_t*, int, uint8_t*, const int*) {
    return 0;
}

uint8_t CAudioCodec::GetType() {
    return m_type;
}

uint8_t CAudioCodec::GetVariant() {
    return m_variant;
}

uint16_t CAudioCodec::GetBitsPerSample() {
    return m_bitsPerSample;
}

uint32_t CAudioCodec::GetSampleRate() {
    return m_sampleRate;
}

std::string CAudioCodec::GetName() {
    return m_name;
}

int CAudioCodec::Capacity(const int* capacity) {
    return (capacity == nullptr || *capacity <= 0) ? kDefaultCapacity : *capacity;
}

namespace {

// The list is constant data, so it is complete before any code runs.
constexpr AudioCodecEntry kG711Entry = {kAudioCodecG711, &CACodecG711::Create, nullptr};
// Each entry links to the one above it; a new codec goes on top, with kFirstEntry moved to it.
constexpr AudioCodecEntry kG726Entry = {kAudioCodecG726, &CACodecG723::Create, &kG711Entry};
constexpr AudioCodecEntry kAACEntry = {kAudioCodecAAC, &CACodecAAC::Create, &kG726Entry};
constexpr AudioCodecEntry kGSMEntry = {kAudioCodecGSM, &CACodecGSM::Create, &kAACEntry};
constexpr const AudioCodecEntry* kFirstEntry = &kGSMEntry;

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

int g_initialisedKinds = 0;

}  // namespace

void InitAudioCodecs(int flags) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    g_initialisedKinds |=
        flags & (kInitAudioGSM | kInitAudioAAC | kInitAudioAACEncoder | kInitAudioG726 | kInitAudioG711);
}

CAudioCodec* CreateAudioCodec(uint8_t type) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    for (const AudioCodecEntry* entry = kFirstEntry; entry != nullptr; entry = entry->next) {
        if (entry->type == type) {
            try {
                // The factory runs under the lock, so it must not call CreateAudioCodec or
                // InitAudioCodecs, which take the same non-recursive mutex. The caller owns the
                // result; a std::exception becomes null, just like an unknown type.
                return entry->factory();
            } catch (const std::exception&) {
                return nullptr;
            }
        }
    }
    return nullptr;
}
