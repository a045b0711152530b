/*
 * Builds the program's managers in dependency order, keeps them in slot tables and hands them out
 * through getters. CreateInitializeMan makes the roots first, since many managers take pointers
 * into them, and then walks kCreationOrder, filling each slot from a factory in StandIns or from
 * BuildManager, which reads the slots filled so far. A slot whose tested collaborators are missing
 * stays empty, so a getter can give null without any error, while an exception undoes the whole
 * build. DestroyInitializeMan releases everything in the opposite order. The free functions at the
 * end ask the current locator, which is the built set unless another one was installed.
 */
#include "app/core/InitializeMan.h"

#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

#include "app/config/DDNSURLMan.h"
#include "app/config/RegisterMan.h"
#include "app/core/CameraRights.h"
#include "app/core/LostSeqStatMan.h"
#include "app/model/live/LayoutMan.h"
#include "app/model/live/MediaStatMan.h"
#include "app/model/live/MicVolumeMan.h"
#include "app/model/live/KeyboardPTZMan.h"
#include "app/model/live/PelcoPTZCtlMan.h"
#include "app/model/live/PresetLayoutMan.h"
#include "app/model/live/RTMediaKernelMan.h"
#include "app/model/live/RealTimeInitMan.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/live/VideoBufferMan.h"
#include "app/model/live/VideoCameraMan.h"
#include "app/model/live/VideoPTZCtlMan.h"
#include "app/model/live/VideoPTZKitMan.h"
#include "app/model/live/VideoPTZPosMan.h"
#include "app/model/live/VideoRectMan.h"
#include "app/model/live/VideoSessionMan.h"
#include "app/model/live/VideoStateMan.h"
#include "app/model/live/VideoTextMan.h"
#include "app/model/live/WindowTimerMan.h"
#include "app/core/CameraRights.h"
#include "app/model/playback/PBDownMan.h"
#include "app/model/playback/PBDownMediaKernelMan.h"
#include "app/model/playback/PBMediaKernelMan.h"
#include "app/model/playback/RecordMan.h"
#include "app/model/playback/RecordPBDownMan.h"
#include "app/model/playback/RecordPBMan.h"
#include "app/model/playback/RecordRTMan.h"
#include "app/model/playback/PBLocalTimeMan.h"
#include "app/model/playback/PBMediaLocalMan.h"
#include "app/model/playback/PBTimeMan.h"
#include "app/model/playback/PlaybackLocalMan.h"
#include "app/model/playback/PlayBackInitMan.h"
#include "app/model/servers/ActiveCameraMan.h"
#include "app/model/servers/CameraExInfoMan.h"
#include "app/model/servers/CameraKernelListMan.h"
#include "app/model/servers/CameraKernelMan.h"
#include "app/model/servers/CameraLocalMan.h"
#include "app/model/servers/CameraSearchMan.h"
#include "app/model/servers/CameraTypeMan.h"
#include "app/model/servers/GroupKernelMan.h"
#include "app/model/servers/ConfigerGroupMan.h"
#include "app/model/servers/ListRefreshMan.h"
#include "app/model/servers/LocalServerMan.h"
#include "app/model/servers/OnlineCmdKernelMan.h"
#include "app/model/servers/ServerConfigMan.h"
#include "app/model/servers/ServerKernelListMan.h"
#include "app/model/servers/ServerSettingMan.h"
#include "app/model/servers/UserConfigMan.h"
#include "app/model/servers/ServerKernelMan.h"
#include "app/model/settings/AudioVolumeMan.h"
#include "app/model/settings/AutoRecordMan.h"
#include "app/model/settings/BCHSMan.h"
#include "app/model/settings/BufferSizeMan.h"
#include "app/model/settings/CameraAlarmMan.h"
#include "app/model/settings/ConfigSettingMan.h"
#include "app/model/settings/ModuleConfigMan.h"
#include "app/model/settings/HotKeyMan.h"
#include "app/model/settings/PlayModeMan.h"
#include "app/model/settings/PlaySettingMan.h"
#include "app/model/settings/ShutdownMan.h"
#include "mediakit/IPlayRecordLOC.h"
#include "media/record/IAVIRecordManage.h"
#include "media/record/IBinRecordManage.h"
#include "media/record/IPBLocalManage.h"
#include "serverman/ServerManInst.h"
#include "serverman/alarm/AlarmManage.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/group/GroupManage.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"
#include "serverman/server/ServerManage.h"

// A manager must stand after those it is given: kCameraKernelManSlot before kGroupKernelManSlot,
// and both before kServerKernelManSlot. An entry moved too early raises no error; a case that
// tests for the collaborator finds null and leaves its own slot empty for good. List each slot
// once: a second entry would build a new object over the first, which would then not be released.
// Entries dropped from the end still compile, because the array fills up with the slot of value 0.
const std::array<ManagerSlot, kManagerSlotCount> kCreationOrder = {kRegisterManSlot,
                                                                   kDDNSURLManSlot,
                                                                   kModuleConfigManSlot,
                                                                   kTelvaneManSlot,
                                                                   kCameraTypeManSlot,
                                                                   kServerConfigManSlot,
                                                                   kImageServerConfigManSlot,
                                                                   kServerSettingManSlot,
                                                                   kPlayModeManSlot,
                                                                   kPlaySettingManSlot,
                                                                   kPresetLayoutManSlot,
                                                                   kConfigSettingManSlot,
                                                                   kWindowTimerManSlot,
                                                                   kHotKeyManSlot,
                                                                   kLayoutManSlot,
                                                                   kRecordManSlot,
                                                                   kVideoStateManSlot,
                                                                   kVideoBufferManSlot,
                                                                   kVideoCameraManSlot,
                                                                   kVideoSessionManSlot,
                                                                   kActiveCameraManSlot,
                                                                   kCameraKernelManSlot,
                                                                   kGroupKernelManSlot,
                                                                   kServerKernelManSlot,
                                                                   kCameraExInfoManSlot,
                                                                   kLocalServerManSlot,
                                                                   kServerKernelListManSlot,
                                                                   kCameraKernelListManSlot,
                                                                   kBufferSizeManSlot,
                                                                   kMediaStatManSlot,
                                                                   kOnlineCmdKernelManSlot,
                                                                   kRTMediaKernelManSlot,
                                                                   kRealTimeInitManSlot,
                                                                   kPBMediaKernelManSlot,
                                                                   kPlayBackInitManSlot,
                                                                   kPBDownMediaKernelManSlot,
                                                                   kPlaybackLocalManSlot,
                                                                   kCameraLocalManSlot,
                                                                   kPBMediaLocalManSlot,
                                                                   kAudioVolumeManSlot,
                                                                   kMicVolumeManSlot,
                                                                   kRecordRTManSlot,
                                                                   kRecordPBManSlot,
                                                                   kRecordPBDownManSlot,
                                                                   kPBDownManSlot,
                                                                   kBCHSManSlot,
                                                                   kVideoRectManSlot,
                                                                   kVideoTextManSlot,
                                                                   kVideoPTZKitManSlot,
                                                                   kVideoPTZCtlManSlot,
                                                                   kVideoPTZPosManSlot,
                                                                   kKeyboardPTZManSlot,
                                                                   kPBTimeManSlot,
                                                                   kPBLocalTimeManSlot,
                                                                   kLostSeqStatManSlot,
                                                                   kListRefreshManSlot,
                                                                   kShutdownManSlot,
                                                                   kUserConfigManSlot,
                                                                   kCameraSearchManSlot,
                                                                   kPelcoPTZCtlManSlot,
                                                                   kAutoRecordManSlot,
                                                                   kCameraAlarmManSlot};

namespace {

// Owns the managers and roots through the release functions kept in its two tables. Its getters
// already work while the object is being built: inside the class an unqualified GetPlayModeMan()
// means the member, which reads this object's slots, and not the free function of the same name,
// whose locator is set only after the constructor has returned.
class CInitializeMan : public InitializeManImp, public ISingletonBase {
public:
    // The factories are called during construction only, and the reference is not kept. Throws
    // when a root cannot be made, when the timer window is lacking or when a factory or a
    // manager's constructor throws; whatever was built has been released by then.
    explicit CInitializeMan(StandIns& standIns);
    // Runs for a fully built object only. A constructor that throws never gets here, which is why
    // it calls ReleaseAll by itself.
    ~CInitializeMan() override { ReleaseAll(); }

    // Like the getters after it, gives null while the slot is empty: not yet reached during the
    // build, left out because a collaborator was missing, or already released. The type named here
    // has to match the one BuildManager stores for the slot.
    IRegisterMan* GetRegisterMan() override { return Service<IRegisterMan>(kRegisterManSlot); }
    ITelvaneMan* GetTelvaneMan() override { return Service<ITelvaneMan>(kTelvaneManSlot); }
    ICameraTypeMan* GetCameraTypeMan() override { return Service<ICameraTypeMan>(kCameraTypeManSlot); }
    IServerConfigMan* GetServerConfigMan() override {
        return Service<IServerConfigMan>(kServerConfigManSlot);
    }
    IImageServerConfigMan* GetImageServerConfigMan() override {
        return Service<IImageServerConfigMan>(kImageServerConfigManSlot);
    }
    IServerSettingMan* GetServerSettingMan() override {
        return Service<IServerSettingMan>(kServerSettingManSlot);
    }
    IPlayModeMan* GetPlayModeMan() override { return Service<IPlayModeMan>(kPlayModeManSlot); }
    IPLaySettingMan* GetPlaySettingMan() override { return Service<IPLaySettingMan>(kPlaySettingManSlot); }
    IPresetLayoutMan* GetPresetLayoutMan() override {
        return Service<IPresetLayoutMan>(kPresetLayoutManSlot);
    }
    IConfigSettingMan* GetConfigSettingMan() override {
        return Service<IConfigSettingMan>(kConfigSettingManSlot);
    }
    IWindowTimerMan* GetWindowTimerMan() override { return Service<IWindowTimerMan>(kWindowTimerManSlot); }
    IModuleConfigMan* GetModuleConfigMan() override {
        return Service<IModuleConfigMan>(kModuleConfigManSlot);
    }
    IHotKeyMan* GetHotKeyMan() override { return Service<IHotKeyMan>(kHotKeyManSlot); }
    ILayoutMan* GetLayoutMan() override { return Service<ILayoutMan>(kLayoutManSlot); }
    // The slot holds the class and not an interface, so a factory in StandIns for this slot has to
    // store a CRecordMan pointer as well; nothing checks the type when the slot is read.
    CRecordMan* GetRecordMan() override { return Service<CRecordMan>(kRecordManSlot); }
    IVideoStateMan* GetVideoStateMan() override { return Service<IVideoStateMan>(kVideoStateManSlot); }
    IVideoBufferMan* GetVideoBufferMan() override { return Service<IVideoBufferMan>(kVideoBufferManSlot); }
    IVideoCameraMan* GetVideoCameraMan() override { return Service<IVideoCameraMan>(kVideoCameraManSlot); }
    IVideoSessionMan* GetVideoSessionMan() override {
        return Service<IVideoSessionMan>(kVideoSessionManSlot);
    }
    IActiveCameraMan* GetActiveCameraMan() override {
        return Service<IActiveCameraMan>(kActiveCameraManSlot);
    }
    ICameraKernelMan* GetCameraKernelMan() override {
        return Service<ICameraKernelMan>(kCameraKernelManSlot);
    }
    IGroupKernelMan* GetGroupKernelMan() override { return Service<IGroupKernelMan>(kGroupKernelManSlot); }
    IServerKernelMan* GetServerKernelMan() override {
        return Service<IServerKernelMan>(kServerKernelManSlot);
    }
    ICameraExInfoMan* GetCameraExInfoMan() override {
        return Service<ICameraExInfoMan>(kCameraExInfoManSlot);
    }
    ILocalServerMan* GetLocalServerMan() override { return Service<ILocalServerMan>(kLocalServerManSlot); }
    IServerKernelListMan* GetServerKernelListMan() override {
        return Service<IServerKernelListMan>(kServerKernelListManSlot);
    }
    ICameraKernelListMan* GetCameraKernelListMan() override {
        return Service<ICameraKernelListMan>(kCameraKernelListManSlot);
    }
    IBufferSizeMan* GetBufferSizeMan() override { return Service<IBufferSizeMan>(kBufferSizeManSlot); }
    IMediaStatMan* GetMediaStatMan() override { return Service<IMediaStatMan>(kMediaStatManSlot); }
    IOnlineCmdKernelMan* GetOnlineCmdKernelMan() override {
        return Service<IOnlineCmdKernelMan>(kOnlineCmdKernelManSlot);
    }
    IRTMediaKernelMan* GetRTMediaKernelMan() override {
        return Service<IRTMediaKernelMan>(kRTMediaKernelManSlot);
    }
    IRealTimeInitMan* GetRealTimeInitMan() override {
        return Service<IRealTimeInitMan>(kRealTimeInitManSlot);
    }
    IPBMediaKernelMan* GetPBMediaKernelMan() override {
        return Service<IPBMediaKernelMan>(kPBMediaKernelManSlot);
    }
    IPlayBackInitMan* GetPlayBackInitMan() override {
        return Service<IPlayBackInitMan>(kPlayBackInitManSlot);
    }
    IPBDownMediaKernelMan* GetPBDownMediaKernelMan() override {
        return Service<IPBDownMediaKernelMan>(kPBDownMediaKernelManSlot);
    }
    IPlaybackLocalMan* GetPlaybackLocalMan() override {
        return Service<IPlaybackLocalMan>(kPlaybackLocalManSlot);
    }
    ICameraLocalMan* GetCameraLocalMan() override { return Service<ICameraLocalMan>(kCameraLocalManSlot); }
    IPBMediaLocalMan* GetPBMediaLocalMan() override {
        return Service<IPBMediaLocalMan>(kPBMediaLocalManSlot);
    }
    // Gives the class pointer because the one object serves two interfaces: the free functions
    // GetAudioMan and GetVolumeMan each convert this result to the interface they return.
    CAudioVolumeMan* GetAudioVolumeMan() override { return Service<CAudioVolumeMan>(kAudioVolumeManSlot); }
    CMicVolumeMan* GetMicVolumeMan() override { return Service<CMicVolumeMan>(kMicVolumeManSlot); }
    IRecordRTMan* GetRecordRTMan() override { return Service<IRecordRTMan>(kRecordRTManSlot); }
    IRecordPBMan* GetRecordPBMan() override { return Service<IRecordPBMan>(kRecordPBManSlot); }
    IRecordPBDownMan* GetRecordPBDownMan() override {
        return Service<IRecordPBDownMan>(kRecordPBDownManSlot);
    }
    IPBDownMan* GetPBDownMan() override { return Service<IPBDownMan>(kPBDownManSlot); }
    IBCHSMan* GetBCHSMan() override { return Service<IBCHSMan>(kBCHSManSlot); }
    IVideoRectMan* GetVideoRectMan() override { return Service<IVideoRectMan>(kVideoRectManSlot); }
    IVideoTextMan* GetVideoTextMan() override { return Service<IVideoTextMan>(kVideoTextManSlot); }
    IVideoPTZKitMan* GetVideoPTZKitMan() override { return Service<IVideoPTZKitMan>(kVideoPTZKitManSlot); }
    IVideoPTZCtlMan* GetVideoPTZCtlMan() override { return Service<IVideoPTZCtlMan>(kVideoPTZCtlManSlot); }
    IVideoPTZPosMan* GetVideoPTZPosMan() override { return Service<IVideoPTZPosMan>(kVideoPTZPosManSlot); }
    IKeyboardPTZMan* GetKeyboardPTZMan() override { return Service<IKeyboardPTZMan>(kKeyboardPTZManSlot); }
    // Two slots share the interface IPBTimeMan. This one works from the playback media kernel and
    // the camera kernel, the next one from the local media manager, so mixing them up compiles but
    // asks the wrong source.
    IPBTimeMan* GetPBTimeMan() override { return Service<IPBTimeMan>(kPBTimeManSlot); }
    IPBTimeMan* GetPBLocalTimeMan() override { return Service<IPBTimeMan>(kPBLocalTimeManSlot); }
    ILostSeqStatMan* GetLostSeqStatMan() override { return Service<ILostSeqStatMan>(kLostSeqStatManSlot); }
    IListRefreshMan* GetListRefreshMan() override { return Service<IListRefreshMan>(kListRefreshManSlot); }
    CShutdownMan* GetShutdownMan() override { return Service<CShutdownMan>(kShutdownManSlot); }
    IUserConfigMan* GetUserConfigMan() override { return Service<IUserConfigMan>(kUserConfigManSlot); }
    ICameraSearchMan* GetCameraSearchMan() override {
        return Service<ICameraSearchMan>(kCameraSearchManSlot);
    }
    IPelcoPTZCtlMan* GetPelcoPTZCtlMan() override { return Service<IPelcoPTZCtlMan>(kPelcoPTZCtlManSlot); }
    IAutoRecordMan* GetAutoRecordMan() override { return Service<IAutoRecordMan>(kAutoRecordManSlot); }
    CCameraAlarmMan* GetCameraAlarmMan() override { return Service<CCameraAlarmMan>(kCameraAlarmManSlot); }

private:
    // The slot keeps an untyped pointer, so S must be exactly the type named in Managed when the
    // slot was filled. Asking for one of its base classes would compile too, but a cast from an
    // untyped pointer does not adjust the address, which goes wrong for a class with several
    // bases. Convert after this call instead, as GetAudioMan does.
    template <class S>
    S* Service(ManagerSlot slot) const {
        return static_cast<S*>(m_managers[slot].service);
    }
    // Pairs a root with the call that releases it. A factory that gives null ends in
    // std::bad_alloc and so stops the whole build.
    ManagedObject BuildRoot(RootSlot root);
    // Makes a new object at each call without looking whether the slot is taken; storing the
    // result is left to the constructor. An empty result is allowed and simply leaves the slot
    // empty.
    ManagedObject BuildManager(ManagerSlot slot);
    // The PTZ overlays of the video windows share their collaborators.
    template <class I, class C>
    ManagedObject BuildVideoOverlay() {
        if (!GetPlayModeMan() || !GetTelvaneMan() || !GetConfigSettingMan() || !GetCameraKernelMan() ||
            !GetServerKernelMan() || !GetCameraExInfoMan() || !GetOnlineCmdKernelMan() ||
            !GetVideoSessionMan() || !GetVideoPTZKitMan())
            return {};
        return Managed<I>(new C(GetPlayModeMan(), GetTelvaneMan(), GetConfigSettingMan(),
                                GetCameraKernelMan(), GetServerKernelMan(), GetCameraExInfoMan(),
                                GetOnlineCmdKernelMan(), GetVideoSessionMan(), GetVideoPTZKitMan()));
    }
    // Works on a partly filled set and can run twice: a released entry is emptied at once, and
    // empty entries are passed over.
    void ReleaseAll();

    // Indexed by ManagerSlot, not by the position in kCreationOrder. The null tests in
    // BuildManager and the clean-up after a failed build rely on an entry being empty until its
    // slot is filled.
    std::array<ManagedObject, kManagerSlotCount> m_managers;
    // The objects underneath the managers. They are filled before the first manager and released
    // after the last one, because managers are given pointers obtained from them.
    std::array<ManagedObject, kRootCount> m_roots;
};

// A factory that gives nothing has run out of memory.
ManagedObject Made(ManagedObject object) {
    // Only roots pass through this test. A root that cannot be made therefore ends the whole
    // build, whereas a manager without its collaborators just leaves its slot empty.
    if (object.service == nullptr)
        throw std::bad_alloc();
    return object;
}

// A half-built root is never kept: whatever was made goes again, newest first.
CInitializeMan::CInitializeMan(StandIns& standIns) {
    // The store makes the local groups while it reads its file, a stand-in store too.
    SetConfigerGroupManFactory(&CConfigerGroupMan::Create);
    try {
        // Roots come first because BuildManager not only passes them on but also calls into them,
        // for example tree->GetCameraManage() for the camera kernel manager.
        for (int root = 0; root < kRootCount; ++root) {
            const auto& standIn = standIns.roots[root];
            // A factory in StandIns replaces BuildRoot altogether, and the test in Made with it.
            // If it gives an empty object the root stays null, nothing is thrown, and the managers
            // that test for this root are left out.
            m_roots[root] = standIn ? standIn() : BuildRoot(static_cast<RootSlot>(root));
        }
        // One empty slot can empty many later ones. With no server tree, for example, the camera
        // kernel slot stays empty, so the group and server kernel slots do too, then
        // CameraExInfoMan, then BufferSizeMan, unless StandIns fills one of them.
        for (ManagerSlot slot : kCreationOrder) {
            const auto& standIn = standIns.managers[slot];
            // The slot is assigned only after the manager is complete. If building it throws, the
            // slot still holds its empty entry and ReleaseAll passes over it.
            m_managers[slot] = standIn ? standIn() : BuildManager(slot);
        }
    } catch (...) {
        // C++ does not run the destructor of an object whose constructor threw, so the managers
        // and roots made so far would stay behind without this call.
        ReleaseAll();
        // Hands the original exception on to CreateInitializeMan, which reports it and gives null.
        throw;
    }
}

// Each release function captures its pointer by value, so it still works long after this function
// has returned. It calls the matching release function of the library instead of delete, so the
// object goes back to where it was made.
ManagedObject CInitializeMan::BuildRoot(RootSlot root) {
    switch (root) {
        // Managers are given parts of this tree, such as its camera, server, alarm and media
        // managers, and not the tree itself. They must be gone before it is released.
        case kServerManRoot: {
            ServerMan::IServerManInst* tree = ServerMan::CreateServerManInst();
            return Made({tree, [tree] { ServerMan::ReleaseServerManInst(tree); }});
        }
        // Three managers use this root: CameraLocalMan takes its camera part, PBMediaLocalMan its
        // media part and PlaybackLocalMan the whole object.
        case kPBLocalRoot: {
            PBLocalMan::IPBLocalManage* local = PBLocalMan::CreatePBLocalManage();
            return Made({local, [local] { PBLocalMan::ReleasePBLocalManage(local); }});
        }
        // The release function is left empty on purpose, which marks the object as borrowed. Made
        // still applies: when GetBinRecordManage gives null, the build fails like that of any
        // other root.
        case kBinRecordRoot:
            // The process's: started and stopped by the application object, only borrowed here.
            return Made({RecordMan::GetBinRecordManage(), {}});
        case kAVIRecordRoot: {
            RecordMan::IAVIRecordManage* avi = RecordMan::CreateAVIRecordManage();
            return Made({avi, [avi] { RecordMan::ReleaseAVIRecordManage(avi); }});
        }
        case kPlayRecordLOCRoot: {
            IPlayRecordLOC* files = CreatePlayRecordLOC();
            return Made({files, [files] { ReleasePlayRecordLOC(files); }});
        }
        // Does not go through Made, so a value added to RootSlot without a case here gives a null
        // root and no exception.
        default:
            return {};
    }
}

// The managers built so far; each only when all of its collaborators exist.
ManagedObject CInitializeMan::BuildManager(ManagerSlot slot) {
    // Read again at each call, since the slots fill up between calls. It is null in the call that
    // builds the register manager itself, whose case does not use it.
    IRegisterMan* registerMan = GetRegisterMan();
    // Roots are untyped in the table as well, so each cast must name the same interface whose
    // pointer BuildRoot stored. An empty root casts to null, which the cases below test for.
    auto* tree = static_cast<ServerMan::IServerManInst*>(m_roots[kServerManRoot].service);
    auto* localPlayback = static_cast<PBLocalMan::IPBLocalManage*>(m_roots[kPBLocalRoot].service);
    auto* binRecord = static_cast<RecordMan::IBinRecordManage*>(m_roots[kBinRecordRoot].service);
    auto* aviRecord = static_cast<RecordMan::IAVIRecordManage*>(m_roots[kAVIRecordRoot].service);
    auto* fileRecord = static_cast<IPlayRecordLOC*>(m_roots[kPlayRecordLOCRoot].service);
    switch (slot) {
        case kRegisterManSlot:
            return Managed<IRegisterMan>(new CRegisterMan());
        case kDDNSURLManSlot:
            return Managed<IDDNSURLMan>(new CDDNSURLMan());
        case kPlayModeManSlot:
            // A missing play mode manager spreads far: the video state, video session, buffer
            // size, PTZ overlay and keyboard PTZ managers, among others, test for it and are then
            // left out as well.
            if (registerMan == nullptr)
                return {};
            return Managed<IPlayModeMan>(new CPlayModeMan(registerMan));
        case kConfigSettingManSlot: {
            // The class has no getter for this slot, so it is read directly. The config setting
            // manager is the only one given the DDNS URL manager, and kDDNSURLManSlot has to stay
            // ahead of it in kCreationOrder.
            auto* ddnsURLMan = Service<IDDNSURLMan>(kDDNSURLManSlot);
            if (registerMan == nullptr || GetTelvaneMan() == nullptr || ddnsURLMan == nullptr)
                return {};
            return Managed<IConfigSettingMan>(
                new CConfigSettingMan(GetTelvaneMan(), registerMan, ddnsURLMan));
        }
        case kWindowTimerManSlot: {
            // Without its window no manager would ever tick: the program cannot run.
            auto* timerMan = new CWindowTimerMan();
            // The window can be tested only after construction, so the object is held in a plain
            // pointer until it has passed.
            if (timerMan->GetWindow() == nullptr) {
                // No slot holds the object yet, so ReleaseAll could not find it; it has to be
                // deleted before the exception leaves.
                delete timerMan;
                // An empty result would let the build go on and silently leave out every manager
                // that tests for the timer. The exception ends it instead, and its text is what
                // CreateInitializeMan prints.
                throw std::runtime_error("the timer window cannot be created");
            }
            return Managed<IWindowTimerMan>(timerMan);
        }
        case kTelvaneManSlot:
            // The display chosen at start-up names itself in the title.
            return Managed<ITelvaneMan>(new CTelvaneMan(ScreenIndex));
        case kPresetLayoutManSlot:
            if (registerMan == nullptr || GetModuleConfigMan() == nullptr)
                return {};
            return Managed<IPresetLayoutMan>(new CPresetLayoutMan(registerMan, GetModuleConfigMan()));
        case kMicVolumeManSlot:
            if (GetPlaySettingMan() == nullptr)
                return {};
            // The capture and mix volume objects are created for this one manager and handed over
            // in the call; no slot or root keeps a pointer to them.
            return Managed<CMicVolumeMan>(new CMicVolumeMan(
                GetPlaySettingMan(), ViewerMan::CreateAudioCapture(), ViewerMan::CreateAudioMixVolume()));
        case kLayoutManSlot:
            return Managed<ILayoutMan>(new CLayoutMan());
        case kVideoStateManSlot:
            if (GetPlayModeMan() == nullptr)
                return {};
            return Managed<IVideoStateMan>(new CVideoStateMan(GetPlayModeMan()));
        case kVideoBufferManSlot:
            return Managed<IVideoBufferMan>(new CVideoBufferMan());
        case kVideoCameraManSlot:
            return Managed<IVideoCameraMan>(new CVideoCameraMan());
        // The layout manager is the latest of the seven collaborators in kCreationOrder, so this
        // slot cannot move ahead of kLayoutManSlot. The PTZ kit and both PTZ overlays in turn wait
        // for this one.
        case kVideoSessionManSlot: {
            auto* moduleConfigMan = GetModuleConfigMan();
            auto* configSettingMan = GetConfigSettingMan();
            auto* playSettingMan = GetPlaySettingMan();
            auto* playModeMan = GetPlayModeMan();
            auto* layoutMan = GetLayoutMan();
            auto* telvaneMan = GetTelvaneMan();
            auto* windowTimerMan = GetWindowTimerMan();
            if (!moduleConfigMan || !configSettingMan || !playSettingMan || !playModeMan || !layoutMan ||
                !telvaneMan || !windowTimerMan)
                return {};
            return Managed<IVideoSessionMan>(new CVideoSessionMan(moduleConfigMan, configSettingMan,
                                                                  playSettingMan, playModeMan, layoutMan,
                                                                  telvaneMan, windowTimerMan));
        }
        case kVideoRectManSlot:
            return Managed<IVideoRectMan>(new CVideoRectMan());
        case kModuleConfigManSlot:
            return Managed<IModuleConfigMan>(new CModuleConfigMan());
        case kPlaySettingManSlot:
            if (registerMan == nullptr || GetModuleConfigMan() == nullptr)
                return {};
            return Managed<IPLaySettingMan>(new CPlaySettingMan(registerMan, GetModuleConfigMan()));
        case kServerConfigManSlot:
            return Managed<IServerConfigMan>(new CServerConfigMan());
        case kImageServerConfigManSlot:
            return Managed<IImageServerConfigMan>(new CImageServerConfigMan());
        case kServerSettingManSlot:
            if (registerMan == nullptr)
                return {};
            return Managed<IServerSettingMan>(new CServerSettingMan(registerMan));
        case kUserConfigManSlot:
            return Managed<IUserConfigMan>(new CUserConfigMan());
        case kLocalServerManSlot:
            if (GetServerKernelMan() == nullptr)
                return {};
            return Managed<ILocalServerMan>(new CLocalServerMan(GetServerKernelMan()));
        case kServerKernelListManSlot:
            if (GetServerKernelMan() == nullptr || GetLocalServerMan() == nullptr)
                return {};
            return Managed<IServerKernelListMan>(
                new CServerKernelListMan(GetServerKernelMan(), GetLocalServerMan()));
        case kCameraKernelListManSlot: {
            // The local groups are the store's: they come with the settings document.
            auto* store = dynamic_cast<CRegisterMan*>(registerMan);
            // Either cast can give null: the first when the register manager is not a
            // CRegisterMan, the second when the store's group manager does not have this
            // interface. A dynamic_cast of a null pointer gives null again, so a store without a
            // group manager needs no test of its own. As a result, a register manager of some
            // other class from StandIns leaves the camera list slot empty.
            auto* localGroups =
                store != nullptr ? dynamic_cast<IConfigerGroupMan*>(store->GetConfigerGroupMan()) : nullptr;
            if (!GetServerKernelMan() || !GetGroupKernelMan() || !GetCameraKernelMan() ||
                !GetLocalServerMan() || !localGroups)
                return {};
            return Managed<ICameraKernelListMan>(
                new CCameraKernelListMan(GetServerKernelMan(), GetGroupKernelMan(), GetCameraKernelMan(),
                                         GetLocalServerMan(), localGroups));
        }
        case kCameraLocalManSlot:
            if (localPlayback == nullptr)
                return {};
            return Managed<ICameraLocalMan>(new CCameraLocalMan(localPlayback->GetCameraManage()));
        case kCameraTypeManSlot:
            return Managed<ICameraTypeMan>(new CCameraTypeMan());
        case kLostSeqStatManSlot:
            return Managed<ILostSeqStatMan>(new CLostSeqStatMan());
        case kCameraSearchManSlot:
            return Managed<ICameraSearchMan>(new CCameraSearchMan(GetCameraLocalSearchFactory()));
        case kListRefreshManSlot:
            if (GetWindowTimerMan() == nullptr)
                return {};
            return Managed<IListRefreshMan>(new CListRefreshMan(GetWindowTimerMan()));
        case kActiveCameraManSlot:
            return Managed<IActiveCameraMan>(new CActiveCameraMan(GetPlaySettingMan()));
        case kCameraKernelManSlot:
            if (tree == nullptr)
                return {};
            // The four parts come from the server tree, which ReleaseAll releases after all
            // managers.
            return Managed<ICameraKernelMan>(new CCameraKernelMan(
                tree->GetCameraManage(), tree->GetAlarmManage(), tree->GetIntraCmdManage(),
                tree->GetServerManage(), GetConfigSettingMan()));
        case kGroupKernelManSlot:
            if (tree == nullptr || GetCameraKernelMan() == nullptr)
                return {};
            return Managed<IGroupKernelMan>(
                new CGroupKernelMan(GetCameraKernelMan(), tree->GetGroupManage()));
        case kServerKernelManSlot:
            if (tree == nullptr || GetConfigSettingMan() == nullptr || GetWindowTimerMan() == nullptr ||
                GetGroupKernelMan() == nullptr || GetCameraKernelMan() == nullptr)
                return {};
            // The tree's server and alarm managers are asked for here just as for the camera
            // kernel manager, so both managers work on the same tree.
            return Managed<IServerKernelMan>(
                new CServerKernelMan(GetConfigSettingMan(), GetWindowTimerMan(), GetGroupKernelMan(),
                                     GetCameraKernelMan(), tree->GetServerManage(), tree->GetAlarmManage()));
        case kCameraExInfoManSlot:
            if (GetServerKernelMan() == nullptr || GetCameraKernelMan() == nullptr ||
                GetWindowTimerMan() == nullptr)
                return {};
            return Managed<ICameraExInfoMan>(
                new CCameraExInfoMan(GetServerKernelMan(), GetCameraKernelMan(), GetWindowTimerMan()));
        case kHotKeyManSlot:
            if (registerMan == nullptr || GetModuleConfigMan() == nullptr)
                return {};
            return Managed<IHotKeyMan>(new CHotKeyMan(registerMan, GetModuleConfigMan()));
        case kBufferSizeManSlot:
            // CameraExInfoMan is what puts this slot behind the server managers. The whole chain
            // runs CameraKernelMan, GroupKernelMan, ServerKernelMan, CameraExInfoMan,
            // BufferSizeMan and then the live and playback media kernels, so a gap at its start
            // reaches its end.
            if (GetPlayModeMan() == nullptr || GetConfigSettingMan() == nullptr ||
                GetCameraExInfoMan() == nullptr)
                return {};
            return Managed<IBufferSizeMan>(
                new CBufferSizeMan(GetPlayModeMan(), GetConfigSettingMan(), GetCameraExInfoMan()));
        case kAudioVolumeManSlot:
            if (GetPlaySettingMan() == nullptr || GetActiveCameraMan() == nullptr)
                return {};
            // Stored as the class and not as IAudioMan or IVolumeMan, because both interfaces are
            // later reached from this one pointer.
            return Managed<CAudioVolumeMan>(new CAudioVolumeMan(GetPlaySettingMan(), GetActiveCameraMan()));
        case kBCHSManSlot:
            if (GetPlayModeMan() == nullptr || GetCameraKernelMan() == nullptr ||
                GetCameraLocalMan() == nullptr)
                return {};
            return Managed<IBCHSMan>(
                new CBCHSMan(GetPlayModeMan(), GetCameraKernelMan(), GetCameraLocalMan()));
        case kCameraAlarmManSlot:
            if (GetConfigSettingMan() == nullptr || GetCameraKernelMan() == nullptr ||
                GetRealTimeInitMan() == nullptr || GetPBDownMan() == nullptr || GetPlayModeMan() == nullptr ||
                GetWindowTimerMan() == nullptr)
                return {};
            // The camera kernel manager fills two parameters, so the second and third arguments
            // are the same object. PBDownMan is the latest collaborator in kCreationOrder, and
            // this slot has to stay behind it.
            return Managed<CCameraAlarmMan>(new CCameraAlarmMan(
                GetConfigSettingMan(), GetCameraKernelMan(), GetCameraKernelMan(), GetRealTimeInitMan(),
                GetPBDownMan(), GetPlayModeMan(), GetWindowTimerMan()));
        case kAutoRecordManSlot:
            if (!GetConfigSettingMan() || !GetWindowTimerMan() || !GetCameraKernelMan() ||
                !GetPlayModeMan() || !GetVideoCameraMan())
                return {};
            return Managed<IAutoRecordMan>(new CAutoRecordMan(GetConfigSettingMan(), GetWindowTimerMan(),
                                                              GetCameraKernelMan(), GetPlayModeMan(),
                                                              GetVideoCameraMan()));
        case kShutdownManSlot:
            if (GetConfigSettingMan() == nullptr || GetWindowTimerMan() == nullptr)
                return {};
            return Managed<CShutdownMan>(new CShutdownMan(GetConfigSettingMan(), GetWindowTimerMan()));
        case kVideoTextManSlot:
            if (!GetPlayModeMan() || !GetCameraKernelMan() || !GetCameraLocalMan() ||
                !GetPBMediaKernelMan() || !GetVideoStateMan())
                return {};
            return Managed<IVideoTextMan>(new CVideoTextMan(GetPlayModeMan(), GetCameraKernelMan(),
                                                            GetCameraLocalMan(), GetPBMediaKernelMan(),
                                                            GetVideoStateMan()));
        case kOnlineCmdKernelManSlot:
            if (tree == nullptr)
                return {};
            return Managed<IOnlineCmdKernelMan>(new COnlineCmdKernelMan(tree->GetOnlineCmdManage()));
        case kVideoPTZKitManSlot:
            // BCHSMan brings in a dependency that is easy to miss: it needs CameraLocalMan, which
            // needs the local playback root. With that root empty the PTZ kit is left out, and
            // with it both overlays and the keyboard and Pelco managers, although none of them
            // tests for local playback.
            if (!GetCameraKernelMan() || !GetVideoCameraMan() || !GetVideoSessionMan() || !GetBCHSMan())
                return {};
            return Managed<IVideoPTZKitMan>(new CVideoPTZKitMan(GetCameraKernelMan(), GetVideoCameraMan(),
                                                                GetVideoSessionMan(), GetBCHSMan()));
        case kVideoPTZCtlManSlot:
            return BuildVideoOverlay<IVideoPTZCtlMan, CVideoPTZCtlMan>();
        case kVideoPTZPosManSlot:
            return BuildVideoOverlay<IVideoPTZPosMan, CVideoPTZPosMan>();
        case kKeyboardPTZManSlot:
            if (!GetPlayModeMan() || !GetTelvaneMan() || !GetCameraKernelMan() || !GetServerKernelMan() ||
                !GetCameraExInfoMan() || !GetOnlineCmdKernelMan() || !GetActiveCameraMan() ||
                !GetVideoPTZKitMan() || !GetWindowTimerMan())
                return {};
            return Managed<IKeyboardPTZMan>(
                new CKeyboardPTZMan(GetPlayModeMan(), GetTelvaneMan(), GetCameraKernelMan(),
                                    GetServerKernelMan(), GetCameraExInfoMan(), GetOnlineCmdKernelMan(),
                                    GetActiveCameraMan(), GetVideoPTZKitMan(), GetWindowTimerMan()));
        case kPelcoPTZCtlManSlot:
            if (!GetOnlineCmdKernelMan() || !GetActiveCameraMan() || !GetPlayModeMan() ||
                !GetCameraKernelMan() || !GetServerKernelMan() || !GetCameraExInfoMan() ||
                !GetVideoPTZKitMan() || !GetWindowTimerMan())
                return {};
            // The reader factory is the one argument that does not come from a slot; the others
            // were all tested above.
            return Managed<IPelcoPTZCtlMan>(
                new CPelcoPTZCtlMan(GetOnlineCmdKernelMan(), GetActiveCameraMan(), GetPlayModeMan(),
                                    GetCameraKernelMan(), GetServerKernelMan(), GetCameraExInfoMan(),
                                    GetVideoPTZKitMan(), GetWindowTimerMan(), GetPelcoReaderFactory()));
        case kRTMediaKernelManSlot:
            if (tree == nullptr || !GetPlayModeMan() || !GetConfigSettingMan() || !GetPlaySettingMan() ||
                !GetBufferSizeMan() || !GetVideoStateMan() || !GetActiveCameraMan())
                return {};
            // The camera right manager has no slot: GetCameraRightMan is declared by
            // CameraRights.h, and this class neither builds nor releases what it gives.
            return Managed<IRTMediaKernelMan>(new CRTMediaKernelMan(
                GetPlayModeMan(), GetConfigSettingMan(), GetPlaySettingMan(), GetBufferSizeMan(),
                GetVideoStateMan(), GetActiveCameraMan(), GetCameraRightMan(), tree->GetMediaManage()));
        case kRealTimeInitManSlot:
            if (GetRTMediaKernelMan() == nullptr)
                return {};
            // A RealTimeInitMan exists only on top of the live media kernel, so whatever empties
            // that slot empties this one too, and after it CameraAlarmMan, which tests for it.
            return Managed<IRealTimeInitMan>(new CRealTimeInitMan(GetRTMediaKernelMan()));
        case kMediaStatManSlot:
            if (GetWindowTimerMan() == nullptr)
                return {};
            return Managed<IMediaStatMan>(new CMediaStatMan(GetWindowTimerMan()));
        case kPBDownManSlot:
            if (GetWindowTimerMan() == nullptr || GetCameraKernelMan() == nullptr)
                return {};
            return Managed<IPBDownMan>(new CPBDownMan(GetWindowTimerMan(), GetCameraKernelMan()));
        case kPlaybackLocalManSlot:
            if (localPlayback == nullptr)
                return {};
            // Gets the root itself, while CameraLocalMan and PBMediaLocalMan get one part of it
            // each.
            return Managed<IPlaybackLocalMan>(new CPlaybackLocalMan(localPlayback));
        case kPBMediaLocalManSlot:
            if (localPlayback == nullptr || !GetPlayModeMan() || !GetPlaySettingMan() ||
                !GetVideoStateMan() || !GetActiveCameraMan())
                return {};
            return Managed<IPBMediaLocalMan>(new CPBMediaLocalMan(GetPlayModeMan(), GetPlaySettingMan(),
                                                                  GetVideoStateMan(), GetActiveCameraMan(),
                                                                  localPlayback->GetMediaManage()));
        case kPBLocalTimeManSlot:
            if (!GetPlayModeMan() || !GetVideoStateMan() || !GetPBMediaLocalMan())
                return {};
            // Stored as IPBTimeMan because GetPBLocalTimeMan reads the slot with that type. Naming
            // CPBLocalTimeMan here would still compile and break the untyped read.
            return Managed<IPBTimeMan>(
                new CPBLocalTimeMan(GetPlayModeMan(), GetVideoStateMan(), GetPBMediaLocalMan()));
        case kPlayBackInitManSlot:
            if (GetPBMediaKernelMan() == nullptr)
                return {};
            return Managed<IPlayBackInitMan>(new CPlayBackInitMan(GetPBMediaKernelMan()));
        case kRecordManSlot:
            // Needs the config setting manager and the three recording roots but no server tree,
            // so it can stand early in kCreationOrder, well ahead of the recorders that are given
            // it.
            if (!GetConfigSettingMan() || !binRecord || !aviRecord || !fileRecord)
                return {};
            return Managed<CRecordMan>(
                new CRecordMan(GetConfigSettingMan(), binRecord, aviRecord, fileRecord));
        // Both recorders need the same eight objects, so they share one test and part only
        // afterwards.
        case kRecordRTManSlot:
        case kRecordPBManSlot: {
            auto* recordMan = GetRecordMan();
            auto* playModeMan = GetPlayModeMan();
            auto* playSettingMan = GetPlaySettingMan();
            auto* cameraKernelMan = GetCameraKernelMan();
            auto* serverKernelMan = GetServerKernelMan();
            if (!recordMan || !playModeMan || !playSettingMan || !cameraKernelMan || !serverKernelMan ||
                !binRecord || !aviRecord || !fileRecord)
                return {};
            // Only CRecordRTMan takes the window timers. They are tested inside this branch, so
            // CRecordPBMan can still be built without them.
            if (slot == kRecordRTManSlot) {
                IWindowTimerMan* timers = GetWindowTimerMan();
                if (timers == nullptr)
                    return {};
                return Managed<IRecordRTMan>(
                    new CRecordRTMan(recordMan, playModeMan, playSettingMan, cameraKernelMan, serverKernelMan,
                                     binRecord, aviRecord, fileRecord, GetCameraRightMan(), timers));
            }
            return Managed<IRecordPBMan>(new CRecordPBMan(recordMan, playModeMan, playSettingMan,
                                                          cameraKernelMan, serverKernelMan, binRecord,
                                                          aviRecord, fileRecord, GetCameraRightMan()));
        }
        case kRecordPBDownManSlot:
            // The file record root is neither tested nor passed here: this recorder works with the
            // binary and AVI roots alone, so an empty kPlayRecordLOCRoot does not stop it
            // directly. It does so through CRecordMan, which needs all three.
            if (!GetRecordMan() || !GetCameraKernelMan() || !GetServerKernelMan() || !binRecord || !aviRecord)
                return {};
            return Managed<IRecordPBDownMan>(new CRecordPBDownMan(
                GetRecordMan(), GetCameraKernelMan(), GetServerKernelMan(), binRecord, aviRecord));
        case kPBMediaKernelManSlot:
            // The tests and arguments are the same as for the live media kernel, and both ask the
            // same tree for its media manager. A collaborator added to one is likely to be wanted
            // in the other.
            if (tree == nullptr || !GetPlayModeMan() || !GetConfigSettingMan() || !GetPlaySettingMan() ||
                !GetBufferSizeMan() || !GetVideoStateMan() || !GetActiveCameraMan())
                return {};
            return Managed<IPBMediaKernelMan>(new CPBMediaKernelMan(
                GetPlayModeMan(), GetConfigSettingMan(), GetPlaySettingMan(), GetBufferSizeMan(),
                GetVideoStateMan(), GetActiveCameraMan(), GetCameraRightMan(), tree->GetMediaManage()));
        case kPBDownMediaKernelManSlot:
            // Takes no play mode, buffer size or video state manager, unlike the live and playback
            // kernels, so it can exist when those slots are empty.
            if (tree == nullptr || !GetConfigSettingMan() || !GetPlaySettingMan())
                return {};
            return Managed<IPBDownMediaKernelMan>(new CPBDownMediaKernelMan(
                GetConfigSettingMan(), GetPlaySettingMan(), GetCameraRightMan(), tree->GetMediaManage()));
        case kPBTimeManSlot:
            if (!GetPlayModeMan() || !GetVideoStateMan() || !GetCameraKernelMan() || !GetPBMediaKernelMan())
                return {};
            return Managed<IPBTimeMan>(new CPBTimeMan(GetPlayModeMan(), GetVideoStateMan(),
                                                      GetCameraKernelMan(), GetPBMediaKernelMan()));
        // A slot without a case stays empty and nothing reports it. A new manager needs three
        // things that agree: a case here, a place in kCreationOrder and a getter with the type
        // stored here.
        default:
            return {};
    }
}

// Managers in reverse creation order, so each dies before those it was given; then the lower
// roots, the server tree last. The recording root is the process's and is only forgotten.
void CInitializeMan::ReleaseAll() {
    // Goes by the list and not by the array, since the slot numbers say nothing about which
    // manager was given which.
    for (auto it = kCreationOrder.rbegin(); it != kCreationOrder.rend(); ++it) {
        ManagedObject& manager = m_managers[*it];
        // A service without a release function is borrowed and is merely forgotten. Slots that
        // were never filled are passed over, which is what lets the constructor call this after
        // half a build.
        if (manager.service != nullptr && manager.release)
            manager.release();
        // Emptied directly after its release, so a getter called from the destructor of a manager
        // still to come gives null and not a pointer to an object that is gone. While the release
        // itself runs, the slot still shows the dying manager.
        manager = {};
    }
    // The order is written out by hand, so a new root has to be added here as well or it is never
    // released.
    for (RootSlot root : {kPlayRecordLOCRoot, kAVIRecordRoot, kBinRecordRoot, kPBLocalRoot, kServerManRoot}) {
        ManagedObject& object = m_roots[root];
        // The built-in entry of kBinRecordRoot has no release function anyway. The extra test
        // matters for a root from StandIns: a release function attached to kBinRecordRoot is not
        // called here.
        if (object.service != nullptr && object.release && root != kBinRecordRoot)
            object.release();
        object = {};
    }
}

// Owns the built set. Null before the first creation, after a failed one and after
// DestroyInitializeMan.
CInitializeMan* g_root = nullptr;
// What the free getters ask; it owns nothing. After creation it equals g_root, but
// InstallInitializeMan can point it elsewhere while g_root stays as it is.
InitializeManImp* g_locator = nullptr;

}  // namespace

// Null until a set was built or a locator installed, and again after DestroyInitializeMan. The
// free getters below call straight through this pointer, so they may be used only while it is set.
InitializeManImp* GetInitializeMan() {
    return g_locator;
}

// The caller has to test the result, as null means that no managers exist. During the build
// g_locator does not yet point to the new set, so a manager's constructor must work with the
// pointers it is given and not with the free getters. The factories are taken by value and are
// gone when this returns.
InitializeManImp* CreateInitializeMan(StandIns standIns) {
    try {
        g_root = new CInitializeMan(standIns);
    } catch (const std::exception& error) {
        // Reached for std::bad_alloc from Made and for the missing timer window, among others. An
        // exception that does not derive from std::exception is not caught here and goes on to the
        // caller.
        std::fprintf(stderr, "Optivra: cannot build the program's managers: %s\n", error.what());
        // When the constructor throws, the assignment above does not take place, so without this
        // line g_root would keep its former value.
        g_root = nullptr;
    }
    // Done after success and failure alike: a failed build also removes a locator that was
    // installed before.
    g_locator = g_root;
    return g_root;
}

// With nothing built, the delete of a null pointer does nothing and only the locator is cleared.
void DestroyInitializeMan() {
    // The locator is cleared only after this, so a manager's destructor that calls a free getter
    // still reaches the set being released: it gets a manager that is still alive, or null for one
    // already gone.
    delete g_root;
    g_root = nullptr;
    // Drops an installed locator as well, without deleting it; that is left to whoever installed
    // it.
    g_locator = nullptr;
}

// Changes only what the free getters ask. The set in g_root lives on and is still deleted by
// DestroyInitializeMan. The locator is not owned, so it must stay alive while it is installed, and
// pointers fetched earlier keep pointing to the former managers.
void InstallInitializeMan(InitializeManImp* locator) {
    g_locator = locator;
}

// This and the functions below look up the locator at each call, so an installed one takes effect
// at the next call. The result can be null when the slot was left empty. The locator is a plain
// pointer without a lock, so it must not be changed while other threads call these functions.
IRegisterMan* GetRegisterMan() {
    return GetInitializeMan()->GetRegisterMan();
}
ITelvaneMan* GetTelvaneMan() {
    return GetInitializeMan()->GetTelvaneMan();
}
ICameraTypeMan* GetCameraTypeMan() {
    return GetInitializeMan()->GetCameraTypeMan();
}
IServerConfigMan* GetServerConfigMan() {
    return GetInitializeMan()->GetServerConfigMan();
}
IImageServerConfigMan* GetImageServerConfigMan() {
    return GetInitializeMan()->GetImageServerConfigMan();
}
IServerSettingMan* GetServerSettingMan() {
    return GetInitializeMan()->GetServerSettingMan();
}
IPlayModeMan* GetPlayModeMan() {
    return GetInitializeMan()->GetPlayModeMan();
}
IPLaySettingMan* GetPlaySettingMan() {
    return GetInitializeMan()->GetPlaySettingMan();
}
IPresetLayoutMan* GetPresetLayoutMan() {
    return GetInitializeMan()->GetPresetLayoutMan();
}
IConfigSettingMan* GetConfigSettingMan() {
    return GetInitializeMan()->GetConfigSettingMan();
}
IWindowTimerMan* GetWindowTimerMan() {
    return GetInitializeMan()->GetWindowTimerMan();
}
IModuleConfigMan* GetModuleConfigMan() {
    return GetInitializeMan()->GetModuleConfigMan();
}
IHotKeyMan* GetHotKeyMan() {
    return GetInitializeMan()->GetHotKeyMan();
}
ILayoutMan* GetLayoutMan() {
    return GetInitializeMan()->GetLayoutMan();
}
IVideoStateMan* GetVideoStateMan() {
    return GetInitializeMan()->GetVideoStateMan();
}
IVideoBufferMan* GetVideoBufferMan() {
    return GetInitializeMan()->GetVideoBufferMan();
}
IVideoCameraMan* GetVideoCameraMan() {
    return GetInitializeMan()->GetVideoCameraMan();
}
IVideoSessionMan* GetVideoSessionMan() {
    return GetInitializeMan()->GetVideoSessionMan();
}
IActiveCameraMan* GetActiveCameraMan() {
    return GetInitializeMan()->GetActiveCameraMan();
}
ICameraKernelMan* GetCameraKernelMan() {
    return GetInitializeMan()->GetCameraKernelMan();
}
IGroupKernelMan* GetGroupKernelMan() {
    return GetInitializeMan()->GetGroupKernelMan();
}
IServerKernelMan* GetServerKernelMan() {
    return GetInitializeMan()->GetServerKernelMan();
}
ICameraExInfoMan* GetCameraExInfoMan() {
    return GetInitializeMan()->GetCameraExInfoMan();
}
ILocalServerMan* GetLocalServerMan() {
    return GetInitializeMan()->GetLocalServerMan();
}
IServerKernelListMan* GetServerKernelListMan() {
    return GetInitializeMan()->GetServerKernelListMan();
}
ICameraKernelListMan* GetCameraKernelListMan() {
    return GetInitializeMan()->GetCameraKernelListMan();
}
// Returns the same object as GetVolumeMan, seen through another interface; the conversion from the
// class pointer happens in the return and keeps null as null.
IAudioMan* GetAudioMan() {
    return GetInitializeMan()->GetAudioVolumeMan();
}
// There is no separate volume slot: this too comes from kAudioVolumeManSlot, so both interfaces
// appear and vanish together.
IVolumeMan* GetVolumeMan() {
    return GetInitializeMan()->GetAudioVolumeMan();
}
IBufferSizeMan* GetBufferSizeMan() {
    return GetInitializeMan()->GetBufferSizeMan();
}
IMediaStatMan* GetMediaStatMan() {
    return GetInitializeMan()->GetMediaStatMan();
}
IOnlineCmdKernelMan* GetOnlineCmdKernelMan() {
    return GetInitializeMan()->GetOnlineCmdKernelMan();
}
IRTMediaKernelMan* GetRTMediaKernelMan() {
    return GetInitializeMan()->GetRTMediaKernelMan();
}
IRealTimeInitMan* GetRealTimeInitMan() {
    return GetInitializeMan()->GetRealTimeInitMan();
}
IPBMediaKernelMan* GetPBMediaKernelMan() {
    return GetInitializeMan()->GetPBMediaKernelMan();
}
IPlayBackInitMan* GetPlayBackInitMan() {
    return GetInitializeMan()->GetPlayBackInitMan();
}
IPBDownMediaKernelMan* GetPBDownMediaKernelMan() {
    return GetInitializeMan()->GetPBDownMediaKernelMan();
}
IPlaybackLocalMan* GetPlaybackLocalMan() {
    return GetInitializeMan()->GetPlaybackLocalMan();
}
ICameraLocalMan* GetCameraLocalMan() {
    return GetInitializeMan()->GetCameraLocalMan();
}
IPBMediaLocalMan* GetPBMediaLocalMan() {
    return GetInitializeMan()->GetPBMediaLocalMan();
}
IRecordRTMan* GetRecordRTMan() {
    return GetInitializeMan()->GetRecordRTMan();
}
IRecordPBMan* GetRecordPBMan() {
    return GetInitializeMan()->GetRecordPBMan();
}
IRecordPBDownMan* GetRecordPBDownMan() {
    return GetInitializeMan()->GetRecordPBDownMan();
}
IPBDownMan* GetPBDownMan() {
    return GetInitializeMan()->GetPBDownMan();
}
IBCHSMan* GetBCHSMan() {
    return GetInitializeMan()->GetBCHSMan();
}
IVideoRectMan* GetVideoRectMan() {
    return GetInitializeMan()->GetVideoRectMan();
}
IVideoTextMan* GetVideoTextMan() {
    return GetInitializeMan()->GetVideoTextMan();
}
IVideoPTZKitMan* GetVideoPTZKitMan() {
    return GetInitializeMan()->GetVideoPTZKitMan();
}
IVideoPTZCtlMan* GetVideoPTZCtlMan() {
    return GetInitializeMan()->GetVideoPTZCtlMan();
}
IVideoPTZPosMan* GetVideoPTZPosMan() {
    return GetInitializeMan()->GetVideoPTZPosMan();
}
IKeyboardPTZMan* GetKeyboardPTZMan() {
    return GetInitializeMan()->GetKeyboardPTZMan();
}
// For playback through the playback media kernel; the times of local playback come from
// GetPBLocalTimeMan, which has the same return type.
IPBTimeMan* GetPBTimeMan() {
    return GetInitializeMan()->GetPBTimeMan();
}
// Backed by PBMediaLocalMan, so it is null when the local playback root was empty, even if
// GetPBTimeMan gives a manager.
IPBTimeMan* GetPBLocalTimeMan() {
    return GetInitializeMan()->GetPBLocalTimeMan();
}
ILostSeqStatMan* GetLostSeqStatMan() {
    return GetInitializeMan()->GetLostSeqStatMan();
}
IListRefreshMan* GetListRefreshMan() {
    return GetInitializeMan()->GetListRefreshMan();
}
IUserConfigMan* GetUserConfigMan() {
    return GetInitializeMan()->GetUserConfigMan();
}
ICameraSearchMan* GetCameraSearchMan() {
    return GetInitializeMan()->GetCameraSearchMan();
}
IPelcoPTZCtlMan* GetPelcoPTZCtlMan() {
    return GetInitializeMan()->GetPelcoPTZCtlMan();
}
IAutoRecordMan* GetAutoRecordMan() {
    return GetInitializeMan()->GetAutoRecordMan();
}
// Gives the class itself, as stored in the slot; CRecordRTMan, CRecordPBMan and CRecordPBDownMan
// are built with this same object.
CRecordMan* GetRecordMan() {
    return GetInitializeMan()->GetRecordMan();
}
