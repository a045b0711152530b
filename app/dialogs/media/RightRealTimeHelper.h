#pragma once
// The logic behind the live-view camera tree: the local root with the local groups and their
// cameras, then the logged-in servers with their child servers, groups and cameras; tooltips,
// blinking alarm images, the four alarm sounds, the tree's commands and the login of devices the
// LAN search finds.
#include "app/dialogs/media/CameraTreeCore.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/servers/ICameraSearchMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "media/viewer/audio/ViewerManAudioPlay.h"

class CRightRealTimeHelper : public CCameraTreeCore,
                             public IServerCameraListSink,
                             public ICameraRTOnlineSink,
                             public ICameraRTOnlineExSink,
                             public ICameraReMSTypeSink,
                             public ICameraRTNServerExInfoSink,
                             public ICameraMotionSink,
                             public ICameraPlatSink,
                             public ICameraLinestateSink,
                             public ICameraNVRanalyzeSink,
                             public ISessionMotionSink,
                             public IRTShowTypeSink,
                             public IRTShowFilterSink,
                             public IAlarmMotionEnableSink,
                             public IAlarmPlatEnableSink,
                             public ICameraSearchSink,
                             public ViewerMan::IAudioPlaySink {
public:
    // Registers with the managers and makes the four alarm players; the panel then makes the
    // helper its tree's tooltip sink and calls Init once its window exists.
    explicit CRightRealTimeHelper(CTreeCtrl* tree);
    ~CRightRealTimeHelper() override;

    // The panel's 1500 ms tick, in this order.
    void OnBlinkCameras();
    void OnBlinkServers() { BlinkServerImages(); }
    void UpdateCameraAlarmSounds();
    void UpdateServerAlarmSound();

    void ShowCameraDebugInfo(uint32_t camera);
    // Logs the device in as a local server; with relogin the one logged in under its id goes first.
    void LoginFoundDevice(LocalServerInfo info, bool relogin);

    void OnServerCameraList(uint32_t server) override;
    void OnCameraAppend(uint32_t camera) override;
    void OnCameraPreRemove(uint32_t camera) override;
    void OnCameraRTOnline(uint32_t camera) override;
    void OnCameraRTOnlineEx(uint32_t camera) override;
    void OnCameraReMSType(uint32_t camera) override;
    void OnCameraRTNServerExInfo(uint32_t camera) override;
    void OnCameraMotion(uint32_t camera) override;
    void OnCameraPlat(uint32_t camera) override;
    void OnCameraLinestate(uint32_t camera) override;
    void OnCameraNVRanalyze(uint32_t camera) override;
    void OnSessionMotion(uint32_t camera) override;
    void OnRTShowType() override;
    void OnRTShowFilter() override;
    void OnAlarmMotionEnable() override;
    void OnAlarmPlatEnable() override;
    void OnCameraSearch(int deviceId) override;
    void OnPlayComplete(ViewerMan::IAudioPlay* player) override;

private:
    void RefreshOnAlarm(uint32_t camera);
    void FollowLocalServerOf(uint32_t camera);
    void UpdateAlarmSound(int index, bool play, const std::wstring& file);

    ViewerMan::IAudioPlay* m_alarmPlayers[4] = {};
    int m_alarmPlaying[4] = {};
};
