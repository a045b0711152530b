/*
 * Passes microphone data and volume changes on to its sinks, and switches capture and mixer with
 * the play-mic setting. The constructor and the setting's change event both lead to ApplyPlayMic,
 * which starts or stops the two together.
 */
#include "app/model/live/MicVolumeMan.h"

#include "app/core/InitializeMan.h"

CMicVolumeMan::CMicVolumeMan(IPLaySettingMan* playSettingMan, ViewerMan::IAudioCapture* capture,
                             ViewerMan::IAudioVolume* volume)
    : m_playSettingMan(playSettingMan), m_volume(volume), m_capture(capture) {
    m_volume->Register(this);
    m_volume->Open();
    m_capture->Register(this);
    m_playSettingMan->zelk::IZelkObservable<IPlayMicSink>::Register(this);
    // Brings both in line with the setting as it stands now; the mixer opened above is closed
    // again if it is 0.
    ApplyPlayMic();
}

CMicVolumeMan::~CMicVolumeMan() {
    // Each of the two objects is shut down and unregistered before its release, after which its
    // pointer must not be used.
    m_capture->Stop();
    m_capture->Unregister(this);
    ViewerMan::ReleaseAudioCapture(m_capture);
    m_volume->Close();
    m_volume->Unregister(this);
    ViewerMan::ReleaseAudioVolume(m_volume);
    m_playSettingMan->zelk::IZelkObservable<IPlayMicSink>::Unregister(this);
}

void CMicVolumeMan::OnMicData(const uint8_t* data, uint32_t size) {
    zelk::IZelkObservable<IMicDataSink>::Notify(
        zelk::COperator<IMicDataSink, &IMicDataSink::OnMicData, const uint8_t*, uint32_t>(data, size));
}

void CMicVolumeMan::OnMicVolume() {
    zelk::IZelkObservable<IMicVolumeSink>::Notify(
        zelk::COperator<IMicVolumeSink, &IMicVolumeSink::OnMicVolume>());
}

int CMicVolumeMan::GetMinVolume() {
    return static_cast<int>(m_volume->GetMinVolume());
}

int CMicVolumeMan::GetMaxVolume() {
    return static_cast<int>(m_volume->GetMaxVolume());
}

void CMicVolumeMan::SetVolume(int volume) {
    m_volume->SetVolume(static_cast<uint32_t>(volume));
    OnMicVolume();
}

int CMicVolumeMan::GetVolume() {
    return static_cast<int>(m_volume->GetVolume());
}

void CMicVolumeMan::OnCaptureData(const uint8_t* data, uint32_t length) {
    // Checked for each block, so data still arriving after the setting went to 0 is dropped.
    if (m_playSettingMan->GetPlayMic() != 0)
        OnMicData(data, length);
}

// The reported value is ignored; sinks read the volume through GetVolume.
void CMicVolumeMan::OnAudioVolume(uint32_t) {
    OnMicVolume();
}

void CMicVolumeMan::OnPlayMic() {
    ApplyPlayMic();
}

void CMicVolumeMan::ApplyPlayMic() {
    if (m_playSettingMan->GetPlayMic() != 0) {
        m_capture->Start();
        m_volume->Open();
        OnMicVolume();
    } else {
        m_capture->Stop();
        m_volume->Close();
    }
}

// Returns the same object as GetMicVolumeMan, seen through its data interface.
IMicMan* GetMicMan() {
    return GetInitializeMan()->GetMicVolumeMan();
}

IMicVolumeMan* GetMicVolumeMan() {
    return GetInitializeMan()->GetMicVolumeMan();
}
