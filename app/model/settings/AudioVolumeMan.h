#pragma once
// Audio routing and volume: audio frames of the active camera go, while audio is switched on, to
// the live or the playback session by their type; both sessions share one volume.
#include "app/config/RegisterMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IAudioMan.h"
#include "app/model/settings/IVolumeMan.h"
#include "media/viewer/audio/AudioParts.h"

class CAudioVolumeMan : public IAudioMan,
                        public IVolumeMan,
                        public ISingletonBase,
                        public ViewerMan::IAudioVolumeSink,
                        public IPlayAudioSink,
                        public IActiveCameraSink {
public:
    CAudioVolumeMan(IPLaySettingMan* playSettingMan, IActiveCameraMan* activeCameraMan,
                    ViewerMan::AudioParts parts = {});
    ~CAudioVolumeMan() override;

    bool PlayAudioFrame(uint32_t camera, const MediaFrame* frame) override;
    void OnVolume() override;
    int GetVolumeMin() override;
    int GetVolumeMax() override;
    void SetVolume(int volume) override;
    int GetVolume() override;
    void OnAudioVolume(uint32_t volume) override;
    void OnPlayAudio() override;
    void OnActiveCamera() override;

private:
    void RestartSessions();

    IPLaySettingMan* m_playSettingMan;
    IActiveCameraMan* m_activeCameraMan;
    ViewerMan::AudioParts m_parts;
    ViewerMan::IAudioVolume* m_mixerVolume = nullptr;
    ViewerMan::IAudioSession* m_live = nullptr;
    ViewerMan::IAudioSession* m_playback = nullptr;
};
