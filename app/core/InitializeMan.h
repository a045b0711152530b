#pragma once
// The composition root: builds the lower layers' roots and every manager in one fixed order, hands
// each its collaborators, and deletes them in the reverse order. Everything else reaches a manager
// through the locator's getters, normally through the manager's global accessor below.
#include <array>
#include <functional>
#include <memory>

class IRegisterMan;
class CAudioVolumeMan;
class CCameraAlarmMan;
class CMicVolumeMan;
class CRecordMan;
class CShutdownMan;
class IActiveCameraMan;
class IAudioMan;
class IAutoRecordMan;
class IBCHSMan;
class IBufferSizeMan;
class ICameraExInfoMan;
class ICameraKernelListMan;
class ICameraKernelMan;
class ICameraLocalMan;
class ICameraSearchMan;
class ICameraTypeMan;
class IConfigSettingMan;
class IGroupKernelMan;
class IHotKeyMan;
class IImageServerConfigMan;
class IKeyboardPTZMan;
class ILayoutMan;
class IListRefreshMan;
class ILocalServerMan;
class ILostSeqStatMan;
class IMediaStatMan;
class IModuleConfigMan;
class IOnlineCmdKernelMan;
class IPBDownMan;
class IPBDownMediaKernelMan;
class IPBMediaKernelMan;
class IPBMediaLocalMan;
class IPBTimeMan;
class IPLaySettingMan;
class IPelcoPTZCtlMan;
class IPlayBackInitMan;
class IPlayModeMan;
class IPlaybackLocalMan;
class IPresetLayoutMan;
class IRTMediaKernelMan;
class IRealTimeInitMan;
class IRecordPBDownMan;
class IRecordPBMan;
class IRecordRTMan;
class IRegisterMan;
class IServerConfigMan;
class IServerKernelListMan;
class IServerKernelMan;
class IServerSettingMan;
class ITelvaneMan;
class IUserConfigMan;
class IVideoBufferMan;
class IVideoCameraMan;
class IVideoPTZCtlMan;
class IVideoPTZKitMan;
class IVideoPTZPosMan;
class IVideoRectMan;
class IVideoSessionMan;
class IVideoStateMan;
class IVideoTextMan;
class IVolumeMan;
class IWindowTimerMan;
namespace ServerMan {
class IServerManInst;
}

// The locator: one getter per manager slot, in slot order.
class InitializeManImp {
public:
    virtual IRegisterMan* GetRegisterMan() = 0;
    virtual ITelvaneMan* GetTelvaneMan() = 0;
    virtual ICameraTypeMan* GetCameraTypeMan() = 0;
    virtual IServerConfigMan* GetServerConfigMan() = 0;
    virtual IImageServerConfigMan* GetImageServerConfigMan() = 0;
    virtual IServerSettingMan* GetServerSettingMan() = 0;
    virtual IPlayModeMan* GetPlayModeMan() = 0;
    virtual IPLaySettingMan* GetPlaySettingMan() = 0;
    virtual IPresetLayoutMan* GetPresetLayoutMan() = 0;
    virtual IConfigSettingMan* GetConfigSettingMan() = 0;
    virtual IWindowTimerMan* GetWindowTimerMan() = 0;
    virtual IModuleConfigMan* GetModuleConfigMan() = 0;
    virtual IHotKeyMan* GetHotKeyMan() = 0;
    virtual ILayoutMan* GetLayoutMan() = 0;
    virtual CRecordMan* GetRecordMan() = 0;
    virtual IVideoStateMan* GetVideoStateMan() = 0;
    virtual IVideoBufferMan* GetVideoBufferMan() = 0;
    virtual IVideoCameraMan* GetVideoCameraMan() = 0;
    virtual IVideoSessionMan* GetVideoSessionMan() = 0;
    virtual IActiveCameraMan* GetActiveCameraMan() = 0;
    virtual ICameraKernelMan* GetCameraKernelMan() = 0;
    virtual IGroupKernelMan* GetGroupKernelMan() = 0;
    virtual IServerKernelMan* GetServerKernelMan() = 0;
    virtual ICameraExInfoMan* GetCameraExInfoMan() = 0;
    virtual ILocalServerMan* GetLocalServerMan() = 0;
    virtual IServerKernelListMan* GetServerKernelListMan() = 0;
    virtual ICameraKernelListMan* GetCameraKernelListMan() = 0;
    virtual IBufferSizeMan* GetBufferSizeMan() = 0;
    virtual IMediaStatMan* GetMediaStatMan() = 0;
    virtual IOnlineCmdKernelMan* GetOnlineCmdKernelMan() = 0;
    virtual IRTMediaKernelMan* GetRTMediaKernelMan() = 0;
    virtual IRealTimeInitMan* GetRealTimeInitMan() = 0;
    virtual IPBMediaKernelMan* GetPBMediaKernelMan() = 0;
    virtual IPlayBackInitMan* GetPlayBackInitMan() = 0;
    virtual IPBDownMediaKernelMan* GetPBDownMediaKernelMan() = 0;
    virtual IPlaybackLocalMan* GetPlaybackLocalMan() = 0;
    virtual ICameraLocalMan* GetCameraLocalMan() = 0;
    virtual IPBMediaLocalMan* GetPBMediaLocalMan() = 0;
    virtual CAudioVolumeMan* GetAudioVolumeMan() = 0;
    virtual CMicVolumeMan* GetMicVolumeMan() = 0;
    virtual IRecordRTMan* GetRecordRTMan() = 0;
    virtual IRecordPBMan* GetRecordPBMan() = 0;
    virtual IRecordPBDownMan* GetRecordPBDownMan() = 0;
    virtual IPBDownMan* GetPBDownMan() = 0;
    virtual IBCHSMan* GetBCHSMan() = 0;
    virtual IVideoRectMan* GetVideoRectMan() = 0;
    virtual IVideoTextMan* GetVideoTextMan() = 0;
    virtual IVideoPTZKitMan* GetVideoPTZKitMan() = 0;
    virtual IVideoPTZCtlMan* GetVideoPTZCtlMan() = 0;
    virtual IVideoPTZPosMan* GetVideoPTZPosMan() = 0;
    virtual IKeyboardPTZMan* GetKeyboardPTZMan() = 0;
    virtual IPBTimeMan* GetPBTimeMan() = 0;
    virtual IPBTimeMan* GetPBLocalTimeMan() = 0;
    virtual ILostSeqStatMan* GetLostSeqStatMan() = 0;
    virtual IListRefreshMan* GetListRefreshMan() = 0;
    virtual CShutdownMan* GetShutdownMan() = 0;
    virtual IUserConfigMan* GetUserConfigMan() = 0;
    virtual ICameraSearchMan* GetCameraSearchMan() = 0;
    virtual IPelcoPTZCtlMan* GetPelcoPTZCtlMan() = 0;
    virtual IAutoRecordMan* GetAutoRecordMan() = 0;
    virtual CCameraAlarmMan* GetCameraAlarmMan() = 0;
    virtual ~InitializeManImp() = default;
};

// Slots of the getters; the DDNS override has no getter but a place of its own.
enum ManagerSlot {
    kRegisterManSlot = 0,
    kTelvaneManSlot = 1,
    kCameraTypeManSlot = 2,
    kServerConfigManSlot = 3,
    kImageServerConfigManSlot = 4,
    kServerSettingManSlot = 5,
    kPlayModeManSlot = 6,
    kPlaySettingManSlot = 7,
    kPresetLayoutManSlot = 8,
    kConfigSettingManSlot = 9,
    kWindowTimerManSlot = 10,
    kModuleConfigManSlot = 11,
    kHotKeyManSlot = 12,
    kLayoutManSlot = 13,
    kRecordManSlot = 14,
    kVideoStateManSlot = 15,
    kVideoBufferManSlot = 16,
    kVideoCameraManSlot = 17,
    kVideoSessionManSlot = 18,
    kActiveCameraManSlot = 19,
    kCameraKernelManSlot = 20,
    kGroupKernelManSlot = 21,
    kServerKernelManSlot = 22,
    kCameraExInfoManSlot = 23,
    kLocalServerManSlot = 24,
    kServerKernelListManSlot = 25,
    kCameraKernelListManSlot = 26,
    kBufferSizeManSlot = 27,
    kMediaStatManSlot = 28,
    kOnlineCmdKernelManSlot = 29,
    kRTMediaKernelManSlot = 30,
    kRealTimeInitManSlot = 31,
    kPBMediaKernelManSlot = 32,
    kPlayBackInitManSlot = 33,
    kPBDownMediaKernelManSlot = 34,
    kPlaybackLocalManSlot = 35,
    kCameraLocalManSlot = 36,
    kPBMediaLocalManSlot = 37,
    kAudioVolumeManSlot = 38,
    kMicVolumeManSlot = 39,
    kRecordRTManSlot = 40,
    kRecordPBManSlot = 41,
    kRecordPBDownManSlot = 42,
    kPBDownManSlot = 43,
    kBCHSManSlot = 44,
    kVideoRectManSlot = 45,
    kVideoTextManSlot = 46,
    kVideoPTZKitManSlot = 47,
    kVideoPTZCtlManSlot = 48,
    kVideoPTZPosManSlot = 49,
    kKeyboardPTZManSlot = 50,
    kPBTimeManSlot = 51,
    kPBLocalTimeManSlot = 52,
    kLostSeqStatManSlot = 53,
    kListRefreshManSlot = 54,
    kShutdownManSlot = 55,
    kUserConfigManSlot = 56,
    kCameraSearchManSlot = 57,
    kPelcoPTZCtlManSlot = 58,
    kAutoRecordManSlot = 59,
    kCameraAlarmManSlot = 60,
    kDDNSURLManSlot = 61,
    kManagerSlotCount = 62
};

// The lower layers' roots, in the order they are made.
enum RootSlot {
    kServerManRoot,
    kPBLocalRoot,
    kBinRecordRoot,
    kAVIRecordRoot,
    kPlayRecordLOCRoot,
    kRootCount
};

// One object the root owns: the pointer its getter gives, and how to let the object go.
struct ManagedObject {
    void* service = nullptr;
    std::function<void()> release;
};

// Wraps an object made with new: the getter gives it as `Service`, the root deletes it.
template <class Service, class Object>
ManagedObject Managed(Object* object) {
    return {static_cast<Service*>(object), [object] { delete object; }};
}

// Objects that stand in for the root's own, by slot: for managers not built yet and for tests. A
// stand-in is made in the slot's turn; an empty one lets the root build its own, when it can.
struct StandIns {
    std::array<std::function<ManagedObject()>, kManagerSlotCount> managers;
    std::array<std::function<ManagedObject()>, kRootCount> roots;
};

// The slots in the order the root fills them.
extern const std::array<ManagerSlot, kManagerSlotCount> kCreationOrder;

// The root as `CreateInitializeMan` made it, or the locator a test installed; null otherwise.
InitializeManImp* GetInitializeMan();
// Builds the root and makes it the global; null (and a reason on stderr) when building failed,
// in which case everything built so far was released in reverse order.
InitializeManImp* CreateInitializeMan(StandIns standIns = {});
void DestroyInitializeMan();
// Tests put their own locator behind the accessors; null takes it away.
void InstallInitializeMan(InitializeManImp* locator);

// The managers' accessors: the root's getter of each, as the manager's service interface.
IRegisterMan* GetRegisterMan();
ITelvaneMan* GetTelvaneMan();
ICameraTypeMan* GetCameraTypeMan();
IServerConfigMan* GetServerConfigMan();
IImageServerConfigMan* GetImageServerConfigMan();
IServerSettingMan* GetServerSettingMan();
IPlayModeMan* GetPlayModeMan();
IPLaySettingMan* GetPlaySettingMan();
IPresetLayoutMan* GetPresetLayoutMan();
IConfigSettingMan* GetConfigSettingMan();
IWindowTimerMan* GetWindowTimerMan();
IModuleConfigMan* GetModuleConfigMan();
IHotKeyMan* GetHotKeyMan();
ILayoutMan* GetLayoutMan();
IVideoStateMan* GetVideoStateMan();
IVideoBufferMan* GetVideoBufferMan();
IVideoCameraMan* GetVideoCameraMan();
IVideoSessionMan* GetVideoSessionMan();
IActiveCameraMan* GetActiveCameraMan();
ICameraKernelMan* GetCameraKernelMan();
IGroupKernelMan* GetGroupKernelMan();
IServerKernelMan* GetServerKernelMan();
ICameraExInfoMan* GetCameraExInfoMan();
ILocalServerMan* GetLocalServerMan();
IServerKernelListMan* GetServerKernelListMan();
ICameraKernelListMan* GetCameraKernelListMan();
IBufferSizeMan* GetBufferSizeMan();
// The audio-volume manager as its two services; null while it does not exist.
IAudioMan* GetAudioMan();
IVolumeMan* GetVolumeMan();
IMediaStatMan* GetMediaStatMan();
IOnlineCmdKernelMan* GetOnlineCmdKernelMan();
IRTMediaKernelMan* GetRTMediaKernelMan();
IRealTimeInitMan* GetRealTimeInitMan();
IPBMediaKernelMan* GetPBMediaKernelMan();
IPlayBackInitMan* GetPlayBackInitMan();
IPBDownMediaKernelMan* GetPBDownMediaKernelMan();
IPlaybackLocalMan* GetPlaybackLocalMan();
ICameraLocalMan* GetCameraLocalMan();
IPBMediaLocalMan* GetPBMediaLocalMan();
IRecordRTMan* GetRecordRTMan();
IRecordPBMan* GetRecordPBMan();
IRecordPBDownMan* GetRecordPBDownMan();
IPBDownMan* GetPBDownMan();
IBCHSMan* GetBCHSMan();
IVideoRectMan* GetVideoRectMan();
IVideoTextMan* GetVideoTextMan();
IVideoPTZKitMan* GetVideoPTZKitMan();
IVideoPTZCtlMan* GetVideoPTZCtlMan();
IVideoPTZPosMan* GetVideoPTZPosMan();
IKeyboardPTZMan* GetKeyboardPTZMan();
IPBTimeMan* GetPBTimeMan();
IPBTimeMan* GetPBLocalTimeMan();
ILostSeqStatMan* GetLostSeqStatMan();
IListRefreshMan* GetListRefreshMan();
IUserConfigMan* GetUserConfigMan();
ICameraSearchMan* GetCameraSearchMan();
IPelcoPTZCtlMan* GetPelcoPTZCtlMan();
IAutoRecordMan* GetAutoRecordMan();
CRecordMan* GetRecordMan();
