#pragma once
// A locator for the menu tests: every manager slot empty except those a test fills.
#include <set>

#include "app/core/InitializeMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/servers/IPLaySettingMan.h"

namespace skinuitest {

// The play settings the menus read; the rest answers nothing.
class FakePlaySetting : public IPLaySettingMan {
public:
    bool GetRTPlayPreview() override { return false; }
    bool GetPBPlayPreview() override { return false; }
    bool GetPLPlayPreview() override { return false; }
    bool GetRTVideoTime() override { return false; }
    int GetPlayRTRealtime() override { return 0; }
    bool GetPlayAudio() override { return false; }
    bool GetRTPlayRecord() override { return false; }
    bool GetRTPlayRecordAVI() override { return false; }
    int GetPlayMic() override { return mic; }
    uint32_t GetPBPlayType() override { return 1; }
    uint32_t GetPBPlaySpeed() override { return 1; }
    bool GetPBPlayRecord() override { return false; }
    bool GetPBPlayRecordAVI() override { return false; }
    bool GetPBVideoTime() override { return false; }
    uint32_t GetPBLocalPlayType() override { return 1; }
    uint32_t GetPBLocalPlaySpeed() override { return 1; }
    uint32_t GetPBDownPlayType() override { return 1; }
    uint32_t GetPBDownPlaySpeed() override { return 1; }
    void OnPlayRTRealtime() override {}
    void OnPlayMic() override {}
    void OnPlayAudio() override {}
    int mic = 0;
};

class FakePresetLayout : public IPresetLayoutMan {
public:
    void OnPresetLayoutEnable(int) override {}
    void OnPresetLayoutAutoEnable() override {}
    void OnPresetLayoutInsert(int) override {}
    void OnPresetLayoutRemove(int) override {}
    void OnPresetLayoutCameraKey(uint32_t) override {}
    bool SelectPresetLayout(int) override { return false; }
    void InsertPresetLayout(const PresetLayoutInfo&) override {}
    void RemovePresetLayout(int) override {}
    void NotifyCameraKey(uint32_t) override {}
    bool HasPresetLayout(int number) override { return stored.count(number) != 0; }
    PresetLayoutInfo& GetPresetLayout(PresetLayoutInfo& out, int) override { return out; }
    int GetFirstPresetLayout() override { return 0; }
    int GetNextPresetLayout(int) override { return 0; }
    bool SetAutoEnable(bool) override { return false; }
    bool GetAutoEnable() override { return automatic; }
    std::set<int> stored;
    bool automatic = false;
};

class FakeVideoCamera : public IVideoCameraMan {
public:
    void OnVideoIndex(int) override {}
    void OnVideoAppendCamera(uint32_t) override {}
    void OnVideoRemoveCamera(uint32_t) override {}
    void OnVideoRefreshCamera(uint32_t) override {}
    uint32_t GetCamera(int) override { return 0; }
    int GetIndex(uint32_t camera) override { return camera == shown ? 0 : -1; }
    int GetCameraCount() override { return 0; }
    void RemoveCamera(int) override {}
    void AppendCamera(int, uint32_t) override {}
    void RefreshCamera(uint32_t) override {}
    void SwapCamera(int, int) override {}
    void UpdateIndex(int) override {}
    void SetSoundOn(uint32_t, bool) override {}
    bool IsSoundOn(uint32_t) override { return false; }
    uint32_t GetOldestCamera() override { return 0; }
    uint32_t FindCamera(uint32_t) override { return 0; }
    uint32_t shown = 0;
};

class FakeLocator : public InitializeManImp {
public:
    IRegisterMan* GetRegisterMan() override { return nullptr; }
    ITelvaneMan* GetTelvaneMan() override { return nullptr; }
    ICameraTypeMan* GetCameraTypeMan() override { return nullptr; }
    IServerConfigMan* GetServerConfigMan() override { return nullptr; }
    IImageServerConfigMan* GetImageServerConfigMan() override { return nullptr; }
    IServerSettingMan* GetServerSettingMan() override { return nullptr; }
    IPlayModeMan* GetPlayModeMan() override { return nullptr; }
    IPLaySettingMan* GetPlaySettingMan() override { return playSetting; }
    IPresetLayoutMan* GetPresetLayoutMan() override { return presetLayout; }
    IConfigSettingMan* GetConfigSettingMan() override { return nullptr; }
    IWindowTimerMan* GetWindowTimerMan() override { return nullptr; }
    IModuleConfigMan* GetModuleConfigMan() override { return nullptr; }
    IHotKeyMan* GetHotKeyMan() override { return nullptr; }
    ILayoutMan* GetLayoutMan() override { return nullptr; }
    CRecordMan* GetRecordMan() override { return nullptr; }
    IVideoStateMan* GetVideoStateMan() override { return nullptr; }
    IVideoBufferMan* GetVideoBufferMan() override { return nullptr; }
    IVideoCameraMan* GetVideoCameraMan() override { return videoCamera; }
    IVideoSessionMan* GetVideoSessionMan() override { return nullptr; }
    IActiveCameraMan* GetActiveCameraMan() override { return nullptr; }
    ICameraKernelMan* GetCameraKernelMan() override { return nullptr; }
    IGroupKernelMan* GetGroupKernelMan() override { return nullptr; }
    IServerKernelMan* GetServerKernelMan() override { return nullptr; }
    ICameraExInfoMan* GetCameraExInfoMan() override { return nullptr; }
    ILocalServerMan* GetLocalServerMan() override { return nullptr; }
    IServerKernelListMan* GetServerKernelListMan() override { return nullptr; }
    ICameraKernelListMan* GetCameraKernelListMan() override { return nullptr; }
    IBufferSizeMan* GetBufferSizeMan() override { return nullptr; }
    IMediaStatMan* GetMediaStatMan() override { return nullptr; }
    IOnlineCmdKernelMan* GetOnlineCmdKernelMan() override { return nullptr; }
    IRTMediaKernelMan* GetRTMediaKernelMan() override { return nullptr; }
    IRealTimeInitMan* GetRealTimeInitMan() override { return nullptr; }
    IPBMediaKernelMan* GetPBMediaKernelMan() override { return nullptr; }
    IPlayBackInitMan* GetPlayBackInitMan() override { return nullptr; }
    IPBDownMediaKernelMan* GetPBDownMediaKernelMan() override { return nullptr; }
    IPlaybackLocalMan* GetPlaybackLocalMan() override { return nullptr; }
    ICameraLocalMan* GetCameraLocalMan() override { return nullptr; }
    IPBMediaLocalMan* GetPBMediaLocalMan() override { return nullptr; }
    CAudioVolumeMan* GetAudioVolumeMan() override { return nullptr; }
    CMicVolumeMan* GetMicVolumeMan() override { return nullptr; }
    IRecordRTMan* GetRecordRTMan() override { return nullptr; }
    IRecordPBMan* GetRecordPBMan() override { return nullptr; }
    IRecordPBDownMan* GetRecordPBDownMan() override { return nullptr; }
    IPBDownMan* GetPBDownMan() override { return nullptr; }
    IBCHSMan* GetBCHSMan() override { return nullptr; }
    IVideoRectMan* GetVideoRectMan() override { return nullptr; }
    IVideoTextMan* GetVideoTextMan() override { return nullptr; }
    IVideoPTZKitMan* GetVideoPTZKitMan() override { return nullptr; }
    IVideoPTZCtlMan* GetVideoPTZCtlMan() override { return nullptr; }
    IVideoPTZPosMan* GetVideoPTZPosMan() override { return nullptr; }
    IKeyboardPTZMan* GetKeyboardPTZMan() override { return nullptr; }
    IPBTimeMan* GetPBTimeMan() override { return nullptr; }
    IPBTimeMan* GetPBLocalTimeMan() override { return nullptr; }
    ILostSeqStatMan* GetLostSeqStatMan() override { return nullptr; }
    IListRefreshMan* GetListRefreshMan() override { return nullptr; }
    CShutdownMan* GetShutdownMan() override { return nullptr; }
    IUserConfigMan* GetUserConfigMan() override { return nullptr; }
    ICameraSearchMan* GetCameraSearchMan() override { return nullptr; }
    IPelcoPTZCtlMan* GetPelcoPTZCtlMan() override { return nullptr; }
    IAutoRecordMan* GetAutoRecordMan() override { return nullptr; }
    CCameraAlarmMan* GetCameraAlarmMan() override { return nullptr; }
    IPLaySettingMan* playSetting = nullptr;
    IPresetLayoutMan* presetLayout = nullptr;
    IVideoCameraMan* videoCamera = nullptr;
};

}  // namespace skinuitest
