#pragma once
#include "app/config/RegisterMan.h"
#include "app/model/live/IMicMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "media/viewer/audio/ViewerManAudioCapture.h"
#include "media/viewer/audio/ViewerManAudioVolume.h"

class CMicVolumeMan : public ISingletonBase,
                      public IMicMan,
                      public IMicVolumeMan,
                      public ViewerMan::IAudioCaptureSink,
                      public ViewerMan::IAudioVolumeSink,
                      public IPlayMicSink {
public:
    // Takes the capture and the microphone's mixer volume (the media pipeline's own in the program,
    // stand-ins in tests) and releases them at the end.
    CMicVolumeMan(IPLaySettingMan* playSettingMan, ViewerMan::IAudioCapture* capture,
                  ViewerMan::IAudioVolume* volume);
    ~CMicVolumeMan() override;

    void OnMicData(const uint8_t* data, uint32_t size) override;
    void OnMicVolume() override;
    int GetMinVolume() override;
    int GetMaxVolume() override;
    void SetVolume(int volume) override;
    int GetVolume() override;

    void OnCaptureData(const uint8_t* data, uint32_t length) override;
    void OnAudioVolume(uint32_t volume) override;
    void OnPlayMic() override;

private:
    // Capture and mixer follow the talk-back switch.
    void ApplyPlayMic();

    IPLaySettingMan* m_playSettingMan;
    ViewerMan::IAudioVolume* m_volume;
    ViewerMan::IAudioCapture* m_capture;
};
