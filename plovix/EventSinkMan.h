#pragma once
// The server tree's camera and group notifications turned into the control's events and into
// updates of the panes that show the cameras.
#include <cstdint>

#include "serverman/ServerManSinks.h"

namespace plovix {

class CPlovix;
class CRecordTimeMan;
class CVideoCameraMan;
class CVideoPlayModeMan;
class CVideoTextMan;
class IServerKernelMan;

class CCameraSinkMan final : public ServerMan::ICameraManageSink {
public:
    CCameraSinkMan(CPlovix& control, IServerKernelMan& kernel, CVideoTextMan& texts, CVideoCameraMan& cameras,
                   CVideoPlayModeMan& playMode, CRecordTimeMan& calendar);
    ~CCameraSinkMan();
    CCameraSinkMan(const CCameraSinkMan&) = delete;
    CCameraSinkMan& operator=(const CCameraSinkMan&) = delete;

    void OnCameraAppend(uint32_t camera) override;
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
    void OnCameraGetCapInfo(uint32_t camera) override;
    void OnCameraGetImageVersion(uint32_t) override {}
    void OnCameraUpdateImage(uint32_t, const void*, uint32_t) override {}
    void OnCameraCommandConn(uint32_t) override {}
    void OnCameraMediaConn(uint32_t camera) override;
    void OnCameraConnServerParam(uint32_t) override {}
    void OnCameraReMSType(uint32_t camera) override;
    void OnCameraMSDeviceAlarm(uint32_t, const ServerMan::DeviceAlarmRecord*) override {}

private:
    bool IsShown(uint32_t camera) const;

    CPlovix& control_;
    IServerKernelMan& kernel_;
    CVideoTextMan& texts_;
    CVideoCameraMan& cameras_;
    CVideoPlayModeMan& playMode_;
    CRecordTimeMan& calendar_;
};

class CGroupSinkMan final : public ServerMan::IGroupManageSink {
public:
    CGroupSinkMan(CPlovix& control, IServerKernelMan& kernel);
    ~CGroupSinkMan();
    CGroupSinkMan(const CGroupSinkMan&) = delete;
    CGroupSinkMan& operator=(const CGroupSinkMan&) = delete;

    void OnGroupAppend(uint32_t group) override;
    void OnGroupPreRemove(uint32_t) override {}
    void OnGroupRemove(uint32_t group) override;
    void OnGroupRename(uint32_t group) override;
    void OnGroupMove(uint32_t group) override;
    void OnGroupType(uint32_t) override {}

private:
    CPlovix& control_;
    IServerKernelMan& kernel_;
};

// Answers to online commands: the camera's preset list and its digital-output state.
class COnlineSinkMan final : public ServerMan::IOnlineCmdManageSink {
public:
    COnlineSinkMan(CPlovix& control, IServerKernelMan& kernel);
    ~COnlineSinkMan();
    COnlineSinkMan(const COnlineSinkMan&) = delete;
    COnlineSinkMan& operator=(const COnlineSinkMan&) = delete;

    // Each preset comes with the name the camera keeps for it.
    void OnOnlineGetPreset(uint32_t camera, uint32_t maximum, uint32_t count,
                           const ServerMan::PresetValue* presets) override;
    void OnOnlineGetPTZOPos(uint32_t camera, const ServerMan::PTZPosition* position) override;
    void OnOnlineGetSDRecordStatus(uint32_t, const ServerMan::SDRecordStatus*) override {}
    void OnOnlineGetControlDO(uint32_t camera, const ServerMan::ControlDO* control) override;
    void OnOnlineQueryAutoScan(uint32_t, uint8_t) override {}
    void OnOnlineGetPresetSchedule(uint32_t, const void*) override {}
    void OnOnlineSetPresetSchedule(uint32_t) override {}
    void OnOnlineCommand(uint32_t, const ServerMan::OnlineCommandRecord*) override {}

private:
    CPlovix& control_;
    IServerKernelMan& kernel_;
};

}  // namespace plovix
