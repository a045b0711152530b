/*
 * Declares three sink managers, for cameras, groups and online answers, each with a narrow
 * interface for its owner and a concrete class that also implements a server callback interface.
 * The owner creates and releases them through the free functions, while the server managers call
 * them through the callback side. They hold references to their collaborators and own none of
 * them, so the collaborators have to outlive the sinks. Callbacks with an empty body are
 * notifications that these sinks take no action on.
 */
#pragma once
// The server tree's camera and group notifications turned into the control's events and into
// updates of the panes that show the cameras.
#include <cstdint>

#include "serverman/ServerManSinks.h"

namespace plovix {

// Forward declarations are enough, as the classes below hold and pass these types only by
// reference.
class CPlovix;
class IPlayerBufferMan;
class IRecordTimeMan;
class IServerKernelMan;
class IVideoActiveMan;
class IVideoBCHSMan;
class IVideoCameraMan;
class IVideoCameraStateMan;
class IVideoPlayModeMan;
class IVideoPTZPosMan;
class IVideoTextMan;

// The sink managers work through their callbacks; each interface only names its manager to the root.
class ICameraSinkMan {
public:
    // Pure virtual, so the interface cannot be created by itself; the concrete classes implement
    // it with an empty body.
    virtual void Idle() = 0;

protected:
    // Protected and not virtual: deleting through the interface does not compile, which leaves
    // ReleaseCameraSinkMan as the way to end the object.
    ~ICameraSinkMan() = default;
};

class IGroupSinkMan {
public:
    virtual void Idle() = 0;

protected:
    // Protected for the same reason as in ICameraSinkMan; ReleaseGroupSinkMan does the deleting.
    ~IGroupSinkMan() = default;
};

class IOnlineSinkMan {
public:
    virtual void Idle() = 0;

protected:
    // Again not usable from outside; ReleaseOnlineSinkMan is its counterpart.
    ~IOnlineSinkMan() = default;
};

// Both bases lie in one object: the owner keeps the ICameraSinkMan pointer, while the camera
// manager is given the sink.
class CCameraSinkMan final : public ICameraSinkMan, public ServerMan::ICameraManageSink {
public:
    CCameraSinkMan(CPlovix& control, IServerKernelMan& kernel, IVideoBCHSMan& bchs, IVideoActiveMan& active,
                   IVideoTextMan& texts, IVideoCameraMan& cameras, IVideoPlayModeMan& playMode,
                   IPlayerBufferMan& buffers, IRecordTimeMan& calendar, IVideoPTZPosMan& ptzPos,
                   IVideoCameraStateMan& states);
    // Unregisters through kernel_, so the kernel and its camera manager must still exist at this
    // point.
    ~CCameraSinkMan();
    // No copies: the registration belongs to one address, and a copy's destructor would unregister
    // an object that was never registered.
    CCameraSinkMan(const CCameraSinkMan&) = delete;
    CCameraSinkMan& operator=(const CCameraSinkMan&) = delete;

    void Idle() override {}

    void OnCameraAppend(uint32_t camera) override;
    // Nothing is done ahead of a removal; all the work waits for OnCameraRemove.
    void OnCameraPreRemove(uint32_t) override {}
    // The camera leaves its pane before the page hears of the removal.
    void OnCameraRemove(uint32_t camera) override;
    void OnCameraRename(uint32_t camera) override;
    void OnCameraRedebugInfo(uint32_t) override {}
    void OnCameraMove(uint32_t camera) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraMediaStateChange(uint32_t camera) override;
    void OnCameraQualityChange(uint32_t camera) override;
    void OnCameraRecordQualityChange(uint32_t camera) override;
    void OnCameraDSExInfoChange(uint32_t camera) override;
    void OnCameraMSExinfoChange(uint32_t camera) override;
    void OnCameraPriExInfoChange(uint32_t camera) override;
    void OnCameraGetType(uint32_t camera) override;
    void OnCameraGetVideoMode(uint32_t) override {}
    // Goes to the PTZ position manager instead of the page.
    void OnCameraGetCapInfo(uint32_t camera) override;
    void OnCameraGetImageVersion(uint32_t) override {}
    void OnCameraUpdateImage(uint32_t, const void*, uint32_t) override {}
    void OnCameraCommandConn(uint32_t) override {}
    void OnCameraMediaConn(uint32_t camera) override;
    void OnCameraConnServerParam(uint32_t) override {}
    void OnCameraReMSType(uint32_t camera) override;
    void OnCameraMSDeviceAlarm(uint32_t, const ServerMan::DeviceAlarmRecord*) override {}

private:
    // True when some pane holds the camera, whichever pane is active.
    bool IsShown(uint32_t camera) const;
    // A shown camera that went away keeps showing what its frame buffer still holds (a paused
    // playback stays as it is); without buffered frames its picture is cleared.
    void HoldOrClear(uint32_t camera);

    // References, so they are bound for the object's whole life and need no null tests; only what
    // they return may be null.
    CPlovix& control_;
    IServerKernelMan& kernel_;
    IVideoBCHSMan& bchs_;
    IVideoActiveMan& active_;
    IVideoTextMan& texts_;
    IVideoCameraMan& cameras_;
    IVideoPlayModeMan& playMode_;
    IPlayerBufferMan& buffers_;
    IRecordTimeMan& calendar_;
    IVideoPTZPosMan& ptzPos_;
    IVideoCameraStateMan& states_;
};

// Registers the sink as part of construction, so every manager passed in has to be ready for
// callbacks before this call.
ICameraSinkMan* CreateCameraSinkMan(CPlovix& control, IServerKernelMan& kernel, IVideoBCHSMan& bchs,
                                    IVideoActiveMan& active, IVideoTextMan& texts, IVideoCameraMan& cameras,
                                    IVideoPlayModeMan& playMode, IPlayerBufferMan& buffers,
                                    IRecordTimeMan& calendar, IVideoPTZPosMan& ptzPos,
                                    IVideoCameraStateMan& states);
int ReleaseCameraSinkMan(ICameraSinkMan* man);

class CGroupSinkMan final : public IGroupSinkMan, public ServerMan::IGroupManageSink {
public:
    CGroupSinkMan(CPlovix& control, IServerKernelMan& kernel);
    ~CGroupSinkMan();
    // Not copied for the same reason as the camera sink: its registration is tied to its address.
    CGroupSinkMan(const CGroupSinkMan&) = delete;
    CGroupSinkMan& operator=(const CGroupSinkMan&) = delete;

    void Idle() override {}

    void OnGroupAppend(uint32_t group) override;
    // The page is told once, by OnGroupRemove.
    void OnGroupPreRemove(uint32_t) override {}
    void OnGroupRemove(uint32_t group) override;
    void OnGroupRename(uint32_t group) override;
    void OnGroupMove(uint32_t group) override;
    void OnGroupType(uint32_t) override {}

private:
    CPlovix& control_;
    // Used in the callbacks to look up group names, and in the destructor to unregister.
    IServerKernelMan& kernel_;
};

// Needs only the control and the kernel, since group changes touch no pane.
IGroupSinkMan* CreateGroupSinkMan(CPlovix& control, IServerKernelMan& kernel);
int ReleaseGroupSinkMan(IGroupSinkMan* man);

// Answers to online commands: the camera's preset list, its PTZ position and its digital-output
// state.
class COnlineSinkMan final : public IOnlineSinkMan, public ServerMan::IOnlineCmdManageSink {
public:
    COnlineSinkMan(CPlovix& control, IServerKernelMan& kernel, IVideoPTZPosMan& ptzPos);
    ~COnlineSinkMan();
    // Copying is ruled out here too, because of the registration with the online command manager.
    COnlineSinkMan(const COnlineSinkMan&) = delete;
    COnlineSinkMan& operator=(const COnlineSinkMan&) = delete;

    void Idle() override {}

    // Each preset comes with the name the camera keeps for it.
    void OnOnlineGetPreset(uint32_t camera, uint32_t maximum, uint32_t count,
                           const ServerMan::PresetValue* presets) override;
    // The one answer that fires no event directly: it is handed to the PTZ position manager.
    void OnOnlineGetPTZOPos(uint32_t camera, const ServerMan::PTZPosition* position) override;
    void OnOnlineGetSDRecordStatus(uint32_t, const ServerMan::SDRecordStatus*) override {}
    void OnOnlineGetControlDO(uint32_t camera, const ServerMan::ControlDO* control) override;
    void OnOnlineQueryAutoScan(uint32_t, uint8_t) override {}
    void OnOnlineGetPresetSchedule(uint32_t, const void*) override {}
    void OnOnlineSetPresetSchedule(uint32_t) override {}
    void OnOnlineCommand(uint32_t, const ServerMan::OnlineCommandRecord*) override {}

private:
    CPlovix& control_;
    // Gives the online command manager for registering, and the camera manager for the camera type
    // that the preset list needs.
    IServerKernelMan& kernel_;
    IVideoPTZPosMan& ptzPos_;
};

IOnlineSinkMan* CreateOnlineSinkMan(CPlovix& control, IServerKernelMan& kernel, IVideoPTZPosMan& ptzPos);
// Takes the pointer that CreateOnlineSinkMan returned; the pointer must not be used afterwards.
int ReleaseOnlineSinkMan(IOnlineSinkMan* man);

}  // namespace plovix
