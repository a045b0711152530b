/*
 * Wraps the layer's capture object and fans its data out to registered sinks. Start creates and
 * opens a capture with this object as its sink; each non-empty block that arrives is then raised
 * as an event. Stop, which also runs from Start and the destructor, closes and releases the
 * capture.
 */
#include "media/viewer/audio/ViewerManAudioCapture.h"

#include <new>

#include "base/ZelkObservable.h"
#include "media/viewer/audio/IAudioCapture.h"
#include "mediakit/AudioCodec.h"

namespace ViewerMan {
namespace {

using CHandleDataOperator =
    zelk::COperator<IAudioCaptureSink, &IAudioCaptureSink::OnCaptureData, const uint8_t*, uint32_t>;

class CAudioCapture final : public IAudioCaptrueSink,
                            public IAudioCapture,
                            public zelk::IZelkObservable<IAudioCaptureSink> {
public:
    bool Register(IAudioCaptureSink* sink) override {
        return zelk::IZelkObservable<IAudioCaptureSink>::Register(sink);
    }
    void Unregister(IAudioCaptureSink* sink) override {
        zelk::IZelkObservable<IAudioCaptureSink>::Unregister(sink);
    }
    bool Start() override {
        Stop();
        m_capture = ::CreateAudioCapturer();
        // When Open fails the object is kept, but IsStarted still answers false because it asks
        // IsOpen; the next Start or Stop releases it.
        return m_capture != nullptr && m_capture->Open(-1, 8000, 16, 1, kAudioCodecGSM, 0, this);
    }
    void Stop() override {
        if (m_capture != nullptr) {
            m_capture->Close();
            m_capture->Release();
        }
        m_capture = nullptr;
    }
    bool IsStarted() override { return m_capture != nullptr && m_capture->IsOpen(); }
    // From the layer's capture.
    void OnCaptureData(::IAudioCapture*, const uint8_t* data, uint32_t length) override {
        if (data != nullptr && length > 0)
            OnCaptureData(data, length);
    }
    // Raising the event.
    void OnCaptureData(const uint8_t* data, uint32_t length) override {
        Notify(CHandleDataOperator(data, length));
    }
    virtual ~CAudioCapture() { Stop(); }

private:
    ::IAudioCapture* m_capture = nullptr;
};

}  // namespace

IAudioCapture* CreateAudioCapture() {
    return new (std::nothrow) CAudioCapture;
}

bool ReleaseAudioCapture(IAudioCapture* capture) {
    // A null pointer or an object of another class casts to null, so nothing is deleted and the
    // result is false.
    auto* owned = dynamic_cast<CAudioCapture*>(capture);
    delete owned;
    return owned != nullptr;
}

}  // namespace ViewerMan
