/*
 * Plays one audio stream: Open picks the codec, then each call to Play decodes a packet, scales
 * the samples and writes them to the renderer. Play refuses data until Open has succeeded. The
 * output device is opened inside Play, so a device that fails shows up there and not in Open.
 * Close drops codec, renderer and buffer but keeps the volume and its gain for the next Open.
 */
#include "media/viewer/audio/AudioPlay.h"

#include <algorithm>

int GainSteps(uint32_t volume) {
    // The split keeps both unsigned differences from going below zero. Volume 70 gives (210 - 150)
    // / 10 = 6 steps up, volume 20 gives (50 - 20) / 10 = 3 steps down.
    if (volume >= 50)
        return static_cast<int>((3 * volume - 150) / 10);
    return -static_cast<int>((50 - volume) / 10);
}

void ApplySoftwareGain(uint8_t* data, uint32_t length, uint16_t bits, int steps) {
    if (data == nullptr || length < 2 || steps == 0 || (bits != 8 && bits != 16))
        return;
    const double factor = steps > 0 ? 1.25 : 0.75;
    const int count = steps > 0 ? steps : -steps;
    // Clamping can wait until after the last step, as int has the room: 15 steps take 32767 to
    // less than a million. Negative steps only shrink the value and need no clamp. Two steps up
    // take 1000 to 1250, then to 1562.
    auto scale = [&](int value, int low, int high) {
        for (int i = 0; i < count; ++i)
            value = static_cast<int>(value * factor);
        return steps > 0 ? std::clamp(value, low, high) : value;
    };
    if (bits == 16) {
        for (uint32_t i = 0; i + 1 < length; i += 2) {
            // The cast to int16_t restores the sign of the little-endian pair. An odd last byte is
            // left as it is.
            int sample = static_cast<int16_t>(data[i] | (data[i + 1] << 8));
            int scaled = scale(sample, -32768, 32767);
            data[i] = static_cast<uint8_t>(scaled & 0xFF);
            data[i + 1] = static_cast<uint8_t>((scaled >> 8) & 0xFF);
        }
    } else {
        for (uint32_t i = 0; i < length; ++i)
            data[i] = static_cast<uint8_t>(scale(data[i] - 0x80, -128, 127) + 0x80);
    }
}

CAudioPlay::CAudioPlay() {
    InitAudioCodecs(3);
    m_devices = EnumerateAudioDevices(false);
    m_gain = GainSteps(m_volume);
    SetVolume(50);
}

CAudioPlay::~CAudioPlay() {
    Close();
}

bool CAudioPlay::Open(HWND window, int device, uint32_t rate, uint16_t bits, uint16_t channels, uint8_t codec,
                      uint8_t variant) {
    // A bad index is refused before Close, so a stream that is already open stays open. Negative
    // indices pass and leave the choice to OpenRenderer.
    if (device >= static_cast<int>(m_devices.size()))
        return false;
    Close();
    m_window = window;
    m_device = device;
    m_rate = rate;
    m_bits = bits;
    m_channels = codec == kAudioCodecAAC ? 1 : channels;
    m_codecType = codec;
    m_variant = variant;
    if (!OpenCodec()) {
        Close();
        return false;
    }
    m_decodeBuffer.assign(kDecodeBufferSize, 0);
    m_open = true;
    return true;
}

bool CAudioPlay::OpenCodec() {
    if (m_codecType == kAudioCodecPcm)
        return true;
    m_codec.reset(CreateAudioCodec(m_codecType));
    // An AAC decoder takes the stream's own rate.
    uint32_t rate = m_codecType == kAudioCodecAAC ? 0 : m_rate;
    return m_codec != nullptr && m_codec->Open(m_variant, m_bits, rate, 0);
}

void CAudioPlay::Close() {
    m_codec.reset();
    m_decodeBuffer.clear();
    m_decodeBuffer.shrink_to_fit();
    m_renderer.reset();
    RestoreDefaults();
    m_open = false;
}

void CAudioPlay::RestoreDefaults() {
    m_channels = 1;
    m_codecType = 0;
    m_variant = 0;
    m_bits = 16;
    m_rate = 8000;
    m_window = nullptr;
    m_device = -1;
}

bool CAudioPlay::Play(const uint8_t* data, uint32_t length) {
    try {
        if (data == nullptr || length == 0 || !m_open)
            return false;
        uint8_t* pcm = const_cast<uint8_t*>(data);
        if (m_codec != nullptr) {
            // The codec is told 64 bytes less than the buffer holds: 131072 of 131136.
            int capacity = kDecodeCapacity;
            int decoded = m_codec->Decode(data, static_cast<int>(length), m_decodeBuffer.data(), &capacity);
            if (decoded <= 0)
                return false;
            pcm = m_decodeBuffer.data();
            length = static_cast<uint32_t>(decoded);
        }
        // The rate is read after decoding. Dropping the renderer here makes the next step build
        // one at the new rate for this same packet.
        if (m_codecType == kAudioCodecAAC && m_codec->GetSampleRate() != m_rate) {
            m_rate = m_codec->GetSampleRate();
            m_renderer.reset();
        }
        if (m_renderer == nullptr && !OpenRenderer())
            return false;
        // Raw packets are the caller's: the gain goes on a copy in the decode buffer.
        if (pcm == data) {
            if (length > m_decodeBuffer.size())
                return false;
            std::copy(data, data + length, m_decodeBuffer.begin());
            pcm = m_decodeBuffer.data();
        }
        ApplySoftwareGain(pcm, length, m_bits, m_gain);
        return m_renderer->Write(pcm, length) == CADRenderer::kOk;
    } catch (...) {
        return false;
    }
}

bool CAudioPlay::OpenRenderer() {
    auto tryDevice = [this](const AudioDeviceInfo* device) {
        auto renderer = std::make_unique<CADRenderer>(device, m_window);
        if (renderer->Open(m_rate, m_bits, m_channels) != CADRenderer::kOk)
            return false;
        m_renderer = std::move(renderer);
        return true;
    };
    // A chosen device has no fallback. Without one, the listed devices are tried in order, and a
    // null device comes last.
    if (m_device >= 0)
        return tryDevice(&m_devices[m_device]);
    for (const AudioDeviceInfo& device : m_devices)
        if (tryDevice(&device))
            return true;
    return tryDevice(nullptr);
}

bool CAudioPlay::SetVolume(uint32_t volume) {
    uint32_t clamped = std::clamp(volume, m_minVolume, m_maxVolume);
    if (clamped != m_volume) {
        m_volume = clamped;
        m_gain = GainSteps(m_volume);
    }
    return true;
}

void CAudioPlay::GetVolumeRange(uint32_t* minimum, uint32_t* maximum) {
    if (minimum != nullptr)
        *minimum = m_minVolume;
    if (maximum != nullptr)
        *maximum = m_maxVolume;
}

IAudioPlay* CreateAudioPlayer() {
    return new CAudioPlay;
}
