/*
 * Gives test locators a base in which code under test finds no manager until a test provides one.
 * A derived locator holds its managers as members and overrides the matching getters to return
 * their addresses, as TitleLocator does for the telvane manager; a getter it leaves alone keeps
 * answering null. Code reached by a test must therefore either check the pointer or find that
 * getter overridden.
 */
#pragma once
// A locator with every getter answering null: test locators override only the managers they fake.
#include "app/core/InitializeMan.h"

// Adds no state of its own. Since each getter is marked override, one that is renamed or given
// another return type in InitializeManImp stops this struct from compiling instead of leaving a
// stray function behind.
struct CNullInitializeMan : InitializeManImp {
    // StoreLocator in the settings test replaces this one to hand out a real CRegisterMan, on top
    // of the telvane manager it inherits from TitleLocator.
    IRegisterMan* GetRegisterMan() override { return nullptr; }
    ITelvaneMan* GetTelvaneMan() override { return nullptr; }
    ICameraTypeMan* GetCameraTypeMan() override { return nullptr; }
    IServerConfigMan* GetServerConfigMan() override { return nullptr; }
    IImageServerConfigMan* GetImageServerConfigMan() override { return nullptr; }
    IServerSettingMan* GetServerSettingMan() override { return nullptr; }
    IPlayModeMan* GetPlayModeMan() override { return nullptr; }
    // The interface is spelled IPLaySettingMan, with a capital L, while the getter says
    // PlaySetting; an override has to repeat both spellings.
    IPLaySettingMan* GetPlaySettingMan() override { return nullptr; }
    IPresetLayoutMan* GetPresetLayoutMan() override { return nullptr; }
    IConfigSettingMan* GetConfigSettingMan() override { return nullptr; }
    IWindowTimerMan* GetWindowTimerMan() override { return nullptr; }
    IModuleConfigMan* GetModuleConfigMan() override { return nullptr; }
    IHotKeyMan* GetHotKeyMan() override { return nullptr; }
    ILayoutMan* GetLayoutMan() override { return nullptr; }
    // The pointer type is CRecordMan itself and not an I-prefixed type, so a fake must be a
    // CRecordMan or derive from it. The same holds for the volume, shutdown and camera alarm
    // getters.
    CRecordMan* GetRecordMan() override { return nullptr; }
    IVideoStateMan* GetVideoStateMan() override { return nullptr; }
    IVideoBufferMan* GetVideoBufferMan() override { return nullptr; }
    IVideoCameraMan* GetVideoCameraMan() override { return nullptr; }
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
    // Has the same return type as GetPBTimeMan, so the compiler does not notice when a derived
    // locator swaps the two. RoadLocator keeps a separate object for each.
    IPBTimeMan* GetPBLocalTimeMan() override { return nullptr; }
    ILostSeqStatMan* GetLostSeqStatMan() override { return nullptr; }
    IListRefreshMan* GetListRefreshMan() override { return nullptr; }
    CShutdownMan* GetShutdownMan() override { return nullptr; }
    IUserConfigMan* GetUserConfigMan() override { return nullptr; }
    ICameraSearchMan* GetCameraSearchMan() override { return nullptr; }
    IPelcoPTZCtlMan* GetPelcoPTZCtlMan() override { return nullptr; }
    IAutoRecordMan* GetAutoRecordMan() override { return nullptr; }
    CCameraAlarmMan* GetCameraAlarmMan() override { return nullptr; }
};
