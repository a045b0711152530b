/*
 * Keeps a cached level and range for a volume device and tells registered sinks when the device
 * reports a different level. Open fetches the device through CreateDevice, which the two final
 * classes answer with the wave-out or the microphone volume. Both SetVolume and device reports
 * update the cache, so the getters never ask the device.
 */
#include "media/viewer/audio/ViewerManAudioVolume.h"

#include <new>

#include "base/ZelkObservable.h"
#include "media/viewer/audio/IAudioVolume.h"

namespace ViewerMan {
namespace {

using CVolumeChangeOperator = zelk::COperator<IAudioVolumeSink, &IAudioVolumeSink::OnAudioVolume, uint32_t>;

class CAudioBaseVolume : public IAudioVolume,
                         public IVolumeSink,
                         public zelk::IZelkObservable<IAudioVolumeSink> {
public:
    bool Register(IAudioVolumeSink* sink) override {
        return zelk::IZelkObservable<IAudioVolumeSink>::Register(sink);
    }
    void Unregister(IAudioVolumeSink* sink) override {
        zelk::IZelkObservable<IAudioVolumeSink>::Unregister(sink);
    }
    bool Open() override {
        Close();
        m_device = CreateDevice();
        if (m_device == nullptr)
            return false;
        // Range and level are read before registering, so the first report is compared with the
        // device's real level and not with the default 50.
        m_device->GetVolumeRange(&m_minimum, &m_maximum);
        m_volume = m_device->GetVolume();
        m_device->Register(this);
        return true;
    }
    void Close() override {
        if (m_device != nullptr) {
            // Unregistering comes before the release, while the device pointer is still valid.
            m_device->Unregister(this);
            ::ReleaseAudioVolume(m_device);
        }
        m_device = nullptr;
        // While closed, the getters report these defaults: range 0 to 100, level 50.
        m_minimum = 0;
        m_maximum = 100;
        m_volume = 50;
    }
    bool IsOpen() override { return m_device != nullptr; }
    uint32_t GetMinVolume() override { return m_minimum; }
    uint32_t GetMaxVolume() override { return m_maximum; }
    uint32_t GetVolume() override { return m_volume; }
    bool SetVolume(uint32_t volume) override {
        // A value outside the range is refused, not clamped: with 0 to 100, 101 gives false and
        // the cached level stays.
        if (m_device == nullptr || volume < m_minimum || volume > m_maximum || !m_device->SetVolume(volume))
            return false;
        m_volume = volume;
        return true;
    }
    // From the device: a change made elsewhere.
    void OnVolume(uint32_t percent) override {
        // A report equal to the cached level, such as one that follows a stored SetVolume, raises
        // no event.
        if (percent == m_volume)
            return;
        m_volume = percent;
        OnAudioVolume(percent);
    }
    // Raising the event: every registered sink hears it.
    void OnAudioVolume(uint32_t volume) override { Notify(CVolumeChangeOperator(volume)); }
    virtual ::IAudioVolume* CreateDevice() = 0;
    ~CAudioBaseVolume() override { Close(); }

private:
    uint32_t m_volume = 50;
    uint32_t m_minimum = 0;
    uint32_t m_maximum = 100;
    ::IAudioVolume* m_device = nullptr;
};

class CAudioVolume final : public CAudioBaseVolume {
public:
    ::IAudioVolume* CreateDevice() override { return ::CreateWaveOutVolume(); }
};

class CAudioMixVolume final : public CAudioBaseVolume {
public:
    ::IAudioVolume* CreateDevice() override { return ::CreateMicVolume(); }
};

}  // namespace

IAudioVolume* CreateAudioVolume() {
    return new (std::nothrow) CAudioVolume;
}

IAudioVolume* CreateAudioMixVolume() {
    return new (std::nothrow) CAudioMixVolume;
}

bool ReleaseAudioVolume(IAudioVolume* volume) {
    // Casting to the common base lets one function release both kinds of volume.
    auto* owned = dynamic_cast<CAudioBaseVolume*>(volume);
    delete owned;
    return owned != nullptr;
}

}  // namespace ViewerMan
