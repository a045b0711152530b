/*
 * Declares the link between the media manager and the live view. Requests go down to the manager
 * through the camera methods, and its callbacks come up through the OnMedia handlers, which raise
 * the OnRT events. Two settings sinks restart running streams, and m_open decides which cameras
 * take part.
 */
#pragma once
#include <set>

#include "app/config/RegisterMan.h"
#include "app/core/IBufferSizeMan.h"
#include "app/core/ICameraRightMan.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "serverman/media/MediaManage.h"

class CRTMediaKernelMan : public IRTMediaKernelMan,
                          public ISingletonBase,
                          public IBufferTypeSink,
                          public IPlayRTRealtimeSink,
                          public ServerMan::IMediaManageSink {
public:
    CRTMediaKernelMan(IPlayModeMan* playModeMan, IConfigSettingMan* configSettingMan,
                      IPLaySettingMan* playSettingMan, IBufferSizeMan* bufferSizeMan,
                      IVideoStateMan* videoStateMan, IActiveCameraMan* activeCameraMan,
                      ICameraRightMan* rightMan, ServerMan::IMediaManageEx* mediaManage);
    ~CRTMediaKernelMan() override;

    void OnRTResetBuffer(uint32_t camera, uint32_t bufferSize) override;
    void OnRTMediaData(uint32_t camera, const MediaFrame* frame) override;
    bool OpenMedia(uint32_t camera) override;
    bool CloseMedia(uint32_t camera) override;
    // The int results of this and the next four methods are the manager's own, apart from the 0
    // that SendTalkData gives without the talk right.
    int SetStreamMode(uint32_t camera, int connectType) override;
    int SetAudio(uint32_t camera, bool on) override;
    int SetTalk(uint32_t camera, bool on) override;
    int SendTalkData(uint32_t camera, const uint8_t* data, uint32_t length) override;
    int SetMediaBufferSize(uint32_t camera, uint32_t size) override;
    bool StartRealtime(uint32_t camera) override;
    bool StopRealtime(uint32_t camera) override;
    bool AdaptStream(uint32_t camera, uint32_t windowCount) override;

    void OnBufferType(int oldBufferType) override;
    void OnPlayRTRealtime() override;
    // The key is the camera id under which OpenMedia added the stream.
    void OnMediaResetBuffer(uint32_t key) override;
    void OnMediaData(uint32_t key, const ServerMan::MediaFrameRecord* frame) override;

private:
    // Play mode 1 is live; the settings and media handlers do nothing in other modes.
    bool IsLive() { return m_playModeMan->GetPlayMode() == 1; }
    bool IsOpen(uint32_t camera) const { return m_open.count(camera) != 0; }
    // Starts again every open camera whose live stream plays.
    void RestartPlaying();

    // None of these are owned, and the destructor still calls three of them to unregister, so they
    // must outlive this object.
    IPlayModeMan* m_playModeMan;
    IConfigSettingMan* m_configSettingMan;
    IPLaySettingMan* m_playSettingMan;
    IBufferSizeMan* m_bufferSizeMan;
    IVideoStateMan* m_videoStateMan;
    IActiveCameraMan* m_activeCameraMan;
    ICameraRightMan* m_rightMan;
    ServerMan::IMediaManageEx* m_mediaManage;
    // Cameras between OpenMedia and CloseMedia, whether or not their stream is running;
    // RestartPlaying asks the manager which ones play.
    std::set<uint32_t> m_open;
};
