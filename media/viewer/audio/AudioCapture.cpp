/*
 * Turns a recording into frames of fixed size for a sink. A hidden window receives both its own
 * timer and the capturer's posted WM_TIMER; either one makes OnTimer drain the capturer, fill the
 * frame buffer, encode each full frame and call the sink. Framing, encoding and the sink call thus
 * happen on the window's thread, and only the recording runs elsewhere. The sink may close or
 * release the capture from inside its call.
 */
#include "media/viewer/audio/AudioCapture.h"

#include "platform/winmsg.h"

namespace {
constexpr uint32_t kFrameSlack = 512;
// 512 bytes more than the 131,072 that the encoder is told it may use.
constexpr size_t kEncodeBufferSize = 131584;
}  // namespace

CAudioCapture::CAudioCapture() : m_class(&CAudioCapture::WindowProc, L"zelkaudio capture") {
    InitAudioCodecs(3);
    m_devices = EnumerateAudioDevices(true);
    // Never shown; it exists to receive messages. If it cannot be created, Open refuses.
    m_window = CreateWindowExW(0, m_class.Name().c_str(), L"", WS_POPUP | WS_DISABLED, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
    if (m_window != nullptr)
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_frame.assign(m_frameSize + kFrameSlack, 0);
    m_encoded.assign(kEncodeBufferSize, 0);
}

CAudioCapture::~CAudioCapture() {
    *m_alive = false;
    Close();
    if (m_window != nullptr) {
        // Cleared first, so that messages sent during DestroyWindow no longer reach this object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

bool CAudioCapture::Open(int device, uint32_t rate, uint16_t bits, uint16_t channels, uint8_t codec,
                         uint8_t variant, IAudioCaptrueSink* sink) {
    // Refused before Close, so a bad index leaves a running capture untouched. A negative device
    // passes and means the first one that opens.
    if (m_window == nullptr || device >= static_cast<int>(m_devices.size()))
        return false;
    Close();
    if (!OpenCapturer(rate, bits, channels, device) || !OpenCodec(codec, variant, bits, rate)) {
        Close();
        return false;
    }
    m_sink = sink;
    SetTimer(m_window, kTimerId, kTimerMs, nullptr);
    // AAC takes 1,024 samples a frame; the others 480 (three GSM frames at 8 kHz).
    uint32_t frameSize = codec == kAudioCodecAAC ? 2048 : 960;
    // The buffer only grows, so it holds at least the current frame plus the slack. Sizes are in
    // bytes: 1,024 samples of 16-bit mono are 2,048, and 480 are 960.
    if (frameSize > m_frameSize)
        m_frame.assign(frameSize + kFrameSlack, 0);
    m_frameSize = frameSize;
    // Drops the part of a frame left from an earlier recording.
    m_collected = 0;
    return true;
}

// Without a chosen device, each listed one is tried in turn, and last the default device, which
// the list leaves out. Only a capturer that opened is kept.
bool CAudioCapture::OpenCapturer(uint32_t rate, uint16_t bits, uint16_t channels, int device) {
    auto tryDevice = [&](const AudioDeviceInfo* info) {
        auto capturer = std::make_unique<CADCapturer>(info, m_window);
        if (capturer->Open(rate, bits, channels) != CADCapturer::kOk)
            return false;
        m_capturer = std::move(capturer);
        return true;
    };
    if (device >= 0)
        return tryDevice(&m_devices[device]);
    for (const AudioDeviceInfo& info : m_devices)
        if (tryDevice(&info))
            return true;
    return tryDevice(nullptr);
}

bool CAudioCapture::OpenCodec(uint8_t codec, uint8_t variant, uint16_t bits, uint32_t rate) {
    // PCM leaves m_codec null, which OnTimer takes as the sign to pass the frame on unencoded.
    if (codec == kAudioCodecPcm)
        return true;
    m_codec.reset(CreateAudioCodec(codec));
    return m_codec != nullptr && m_codec->Open(variant, bits, rate, 1);
}

// Destroying the capturer joins its thread. A WM_TIMER still in the queue then finds no capturer
// and does nothing.
void CAudioCapture::Close() {
    if (m_window != nullptr)
        KillTimer(m_window, kTimerId);
    m_sink = nullptr;
    m_codec.reset();
    m_capturer.reset();
}

LRESULT CAudioCapture::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The timer id is not checked, because the capturer posts its wake-ups with id 0.
    if (message == WM_TIMER) {
        if (auto* self = reinterpret_cast<CAudioCapture*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            self->OnTimer();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void CAudioCapture::OnTimer() {
    // Tested again in each round, as the sink may have closed the capture. With 960-byte frames
    // and 1,000-byte blocks, the first block gives one frame and leaves 40 bytes collected; the
    // next read adds 920 to complete the second.
    while (m_capturer != nullptr) {
        uint32_t read = 0;
        if (m_capturer->Read(m_frame.data() + m_collected, m_frameSize - m_collected, &read) !=
            CADCapturer::kOk)
            return;
        m_collected += read;
        if (m_collected < m_frameSize)
            return;
        // Reset before the sink is called, since the object may no longer exist afterwards.
        m_collected = 0;
        const uint8_t* data = m_frame.data();
        int length = static_cast<int>(m_frameSize);
        if (m_codec != nullptr) {
            int capacity = kEncodeCapacity;
            length = m_codec->Encode(m_frame.data(), length, m_encoded.data(), &capacity);
            data = m_encoded.data();
        }
        if (length > 0 && m_sink != nullptr) {
            // The sink may close or release this capture from inside the call.
            std::shared_ptr<bool> alive = m_alive;
            m_sink->OnCaptureData(this, data, static_cast<uint32_t>(length));
            if (!*alive)
                return;
        }
    }
}

IAudioCapture* CreateAudioCapturer() {
    return new CAudioCapture;
}
