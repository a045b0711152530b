// Tree sinks that ignore every event: a test derives from them and overrides only what it counts.
#pragma once

#include "serverman/ServerManSinks.h"

namespace ServerMan {

// The empty bodies let a derived sink be registered while it handles just the events it counts.
// Each function is marked override, so a changed signature in IServerManageSink breaks the build
// here instead of leaving a function that is no longer called.
struct QuietServerSink : IServerManageSink {
    void OnServerSubLogin(uint32_t) override {}
    void OnServerSubPreLogout(uint32_t) override {}
    void OnServerSubLogout(uint32_t) override {}
    void OnServerSubMove(uint32_t) override {}
    void OnServerStateChange(uint32_t) override {}
    void OnServerTypeChange(uint32_t) override {}
    void OnServerRename(uint32_t) override {}
    void OnServerCameraList(uint32_t) override {}
    void OnServerNeedSMSCheck(uint32_t) override {}
    void OnServerReparam(uint32_t) override {}
    void OnServerReUserType(uint32_t) override {}
    void OnServerRePrivilige(uint32_t) override {}
    // The result pointer is neither read nor kept, so a null one is harmless and the caller may
    // free it after the call.
    void OnServerAnalyzeResult(uint32_t, const AnalyzeResult*) override {}
    void OnServerMSDeviceInfo(uint32_t) override {}
    void OnServerMSServerType(uint32_t) override {}
    void OnServerMSDeviceAlarm(uint32_t, const DeviceAlarmRecord*) override {}
};

// Works like the server sink for group events. A derived test should mark its own function
// override too, since a mistyped signature would otherwise leave the empty one in place and the
// count at zero.
struct QuietGroupSink : IGroupManageSink {
    void OnGroupAppend(uint32_t) override {}
    void OnGroupPreRemove(uint32_t) override {}
    void OnGroupRemove(uint32_t) override {}
    void OnGroupRename(uint32_t) override {}
    void OnGroupMove(uint32_t) override {}
    void OnGroupType(uint32_t) override {}
};

// RecordingSink in the tree tests derives from this and replaces the state change alone, so other
// camera events leave its log untouched.
struct QuietCameraSink : ICameraManageSink {
    void OnCameraAppend(uint32_t) override {}
    void OnCameraPreRemove(uint32_t) override {}
    void OnCameraRemove(uint32_t) override {}
    void OnCameraRename(uint32_t) override {}
    void OnCameraRedebugInfo(uint32_t) override {}
    void OnCameraMove(uint32_t) override {}
    void OnCameraStateChange(uint32_t) override {}
    void OnCameraMediaStateChange(uint32_t) override {}
    void OnCameraQualityChange(uint32_t) override {}
    void OnCameraRecordQualityChange(uint32_t) override {}
    void OnCameraDSExInfoChange(uint32_t) override {}
    void OnCameraMSExinfoChange(uint32_t) override {}
    void OnCameraPriExInfoChange(uint32_t) override {}
    void OnCameraGetType(uint32_t) override {}
    void OnCameraGetVideoMode(uint32_t) override {}
    void OnCameraGetCapInfo(uint32_t) override {}
    void OnCameraGetImageVersion(uint32_t) override {}
    // Neither the image pointer nor the length is looked at, so the two need not agree.
    void OnCameraUpdateImage(uint32_t, const void*, uint32_t) override {}
    void OnCameraCommandConn(uint32_t) override {}
    void OnCameraMediaConn(uint32_t) override {}
    void OnCameraConnServerParam(uint32_t) override {}
    void OnCameraReMSType(uint32_t) override {}
    void OnCameraMSDeviceAlarm(uint32_t, const DeviceAlarmRecord*) override {}
};

}  // namespace ServerMan
