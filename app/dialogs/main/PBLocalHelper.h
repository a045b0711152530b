#pragma once
// Local playback in the video area: every frame of a local recording goes straight to its
// camera's window and moves the local time line; the windows' play state follows the end of
// playback, a camera with nothing more to show is hidden, and the local play settings reach every
// shown camera. Acts only in play mode 4.
#include "app/config/RegisterMan.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/playback/IPBMediaLocalMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraLocalMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IPlayModeMan.h"

class CPBLocalHelper : public ISingletonBase,
                       public IPlayModeSink,
                       public IPlayLayoutSink,
                       public IActiveIndexSink,
                       public IActiveCameraSink,
                       public IPBLocalPlayTypeSink,
                       public IPBLocalPlaySpeedSink,
                       public IPlayAudioSink,
                       public ICameraLocalRemoveSink,
                       public IDateStateSink,
                       public IPlayStateSink,
                       public IPBLocalFinishSink,
                       public IPBLocalMediaDataSink {
public:
    CPBLocalHelper();
    CPBLocalHelper(const CPBLocalHelper&) = delete;
    CPBLocalHelper& operator=(const CPBLocalHelper&) = delete;
    virtual ~CPBLocalHelper();

    void OnPlayMode() override;
    void OnPlayLayout() override;
    void OnActiveIndex(int oldIndex) override;
    void OnActiveCamera() override;
    void OnPBLocalPlayType() override;
    void OnPBLocalPlaySpeed() override;
    void OnPlayAudio() override;
    void OnCameraLocalRemove(uint32_t camera) override;
    void OnDateState(uint32_t camera) override;
    void OnPlayState(uint32_t camera) override;
    void OnPBLocalFinish(uint32_t camera) override;
    void OnPBLocalMediaData(uint32_t camera, const MediaFrame* frame) override;

private:
    void ShowFrame(uint32_t camera, const MediaFrame& frame);
    void CheckCameraView(uint32_t camera);

    IPlayModeMan* m_playMode;
    ILayoutMan* m_layout;
    IActiveCameraMan* m_active;
    IPLaySettingMan* m_settings;
    ICameraLocalMan* m_localCameras;
    IVideoStateMan* m_states;
    IPBMediaLocalMan* m_media;
};
