#pragma once
// The camera kernel: what the application asks of a camera by its 32-bit key, and the camera
// events of the server tree re-raised to the application's sinks, one interface per event.
#include <cstdint>
#include <string>

#include "app/model/servers/ServerRecords.h"
#include "base/ZelkObservable.h"

namespace ServerMan {
struct DeviceAlarmRecord;
}
namespace ServerConn {
struct IntraTMALInfo;
struct IntraTestCommand;
}  // namespace ServerConn

struct ICameraAppendExSink {
    virtual void OnCameraAppendEx(uint32_t camera) = 0;
};
struct ICameraAppendSink {
    virtual void OnCameraAppend(uint32_t camera) = 0;
};
struct ICameraPreRemoveSink {
    virtual void OnCameraPreRemove(uint32_t camera) = 0;
};
struct ICameraRemoveSink {
    virtual void OnCameraRemove(uint32_t camera) = 0;
};
struct ICameraRemoveExSink {
    virtual void OnCameraRemoveEx(uint32_t camera) = 0;
};
struct ICameraRedebugInfoSink {
    virtual void OnCameraRedebugInfo(uint32_t camera) = 0;
};
struct ICameraMoveSink {
    virtual void OnCameraMove(uint32_t camera) = 0;
};
struct ICameraRenameSink {
    virtual void OnCameraRename(uint32_t camera) = 0;
};
struct ICameraRenameExSink {
    virtual void OnCameraRenameEx(uint32_t camera) = 0;
};
struct ICameraStateChangeSink {
    virtual void OnCameraStateChange(uint32_t camera) = 0;
};
struct ICameraMediaStateChangeSink {
    virtual void OnCameraMediaStateChange(uint32_t camera) = 0;
};
struct ICameraQualityChangeSink {
    virtual void OnCameraQualityChange(uint32_t camera) = 0;
};
struct ICameraRecordQualityChangeSink {
    virtual void OnCameraRecordQualityChange(uint32_t camera) = 0;
};
struct ICameraDSExInfoChangeSink {
    virtual void OnCameraDSExInfoChange(uint32_t camera) = 0;
};
struct ICameraMSExInfoChangeSink {
    virtual void OnCameraMSExInfoChange(uint32_t camera) = 0;
};
struct ICameraPriExInfoChangeSink {
    virtual void OnCameraPriExInfoChange(uint32_t camera) = 0;
};
struct ICameraGetTypeSink {
    virtual void OnCameraGetType(uint32_t camera) = 0;
};
struct ICameraGetCapabilitySink {
    virtual void OnCameraGetCapability(uint32_t camera) = 0;
};
struct ICameraGetImageVersionSink {
    virtual void OnCameraGetImageVersion(uint32_t camera) = 0;
};
struct ICameraUpdateImageSink {
    virtual void OnCameraUpdateImage(uint32_t camera, const void* reply, uint32_t status) = 0;
};
struct ICameraCommandConnSink {
    virtual void OnCameraCommandConn(uint32_t camera) = 0;
};
struct ICameraMediaConnSink {
    virtual void OnCameraMediaConn(uint32_t camera) = 0;
};
struct ICameraConnServerParamSink {
    virtual void OnCameraConnServerParam(uint32_t camera) = 0;
};
struct ICameraReMSTypeSink {
    virtual void OnCameraReMSType(uint32_t camera) = 0;
};
// An alarm log item of class 1 for a camera of the tree.
struct ICameraLogEventSink {
    virtual void OnCameraLogEvent(uint32_t camera, uint32_t eventType, uint32_t eventBits) = 0;
};
// Intranet-command answers; the record lives only for the call.
struct ICameraGetMailInfoSink {
    virtual void OnCameraGetMailInfo(uint32_t camera, const void* record) = 0;
};
struct ICameraGetNTPInfoSink {
    virtual void OnCameraGetNTPInfo(uint32_t camera, const void* record) = 0;
};
struct ICameraCtlTMALInfoSink {
    virtual void OnCameraCtlTMALInfo(uint32_t camera, const void* record) = 0;
};
struct ICameraGetLinuxTestCmdSink {
    virtual void OnCameraGetLinuxTestCmd(uint32_t camera, const void* record) = 0;
};
// A platform event for a camera; the text lives only for the call.
struct ICameraPlatEventSink {
    virtual void OnCameraPlatEvent(uint32_t camera, uint32_t eventCode, const wchar_t* text) = 0;
};
struct ICameraPlatStatusSink {
    virtual void OnCameraPlatStatus() = 0;
};
struct ICameraPlatLoginSink {
    virtual void OnCameraPlatLogin(uint32_t address, uint16_t port, const wchar_t* name) = 0;
};
struct ICameraPlatLogoutSink {
    virtual void OnCameraPlatLogout(uint32_t address, uint16_t port, const wchar_t* name) = 0;
};
// A device alarm of the camera's media server; the record lives only for the call.
struct ICameraMSDeviceAlarmSink {
    virtual void OnCameraMSDeviceAlarm(uint32_t camera, const ServerMan::DeviceAlarmRecord* alarm) = 0;
};

class ICameraKernelMan
    : public zelk::IZelkObservables<
          ICameraAppendExSink, ICameraAppendSink, ICameraPreRemoveSink, ICameraRemoveSink,
          ICameraRemoveExSink, ICameraRedebugInfoSink, ICameraMoveSink, ICameraRenameSink,
          ICameraRenameExSink, ICameraStateChangeSink, ICameraMediaStateChangeSink, ICameraQualityChangeSink,
          ICameraRecordQualityChangeSink, ICameraDSExInfoChangeSink, ICameraMSExInfoChangeSink,
          ICameraPriExInfoChangeSink, ICameraGetTypeSink, ICameraGetCapabilitySink,
          ICameraGetImageVersionSink, ICameraUpdateImageSink, ICameraCommandConnSink, ICameraMediaConnSink,
          ICameraConnServerParamSink, ICameraReMSTypeSink, ICameraLogEventSink, ICameraGetMailInfoSink,
          ICameraGetNTPInfoSink, ICameraCtlTMALInfoSink, ICameraGetLinuxTestCmdSink, ICameraPlatEventSink,
          ICameraPlatStatusSink, ICameraPlatLoginSink, ICameraPlatLogoutSink, ICameraMSDeviceAlarmSink> {
public:
    // The platform-event service: started by the main window, it follows the platform-alarm setting
    // and reports to the platform sinks until stopped.
    virtual void StartPlatEvent() = 0;
    virtual void StopPlatEvent() = 0;
    // 0 not listening, 1 no listener could be opened (the server retries), 3 listening.
    virtual int GetPlatEventState() = 0;
    // The platforms logged in now.
    virtual int GetPlatServerCount() = 0;
    virtual uint32_t GetCameraCount() = 0;
    virtual bool HasCamera(uint32_t camera) = 0;
    virtual uint32_t GetCameraID(uint32_t camera) = 0;
    virtual std::wstring& GetCameraSerial(std::wstring& out, uint32_t camera) = 0;
    virtual uint32_t GetCameraKeyFromIDEx(uint32_t id, uint32_t server) = 0;
    virtual uint32_t GetCameraKeyFromSerialEx(const std::wstring& serial, uint32_t server) = 0;
    virtual bool RequestCameraMSExInfo(uint32_t camera) = 0;
    // Asks for the camera's connection-server parameters; they arrive later as
    // ICameraConnServerParamSink. False when the request did not go out: the camera has no command
    // connection, or, under a directory server, that server does not know it by its serial number.
    virtual bool RequestConnServerParam(uint32_t camera) = 0;
    virtual uint32_t GetParentServerFromCamera(uint32_t camera) = 0;
    virtual uint32_t GetTopServerFromCamera(uint32_t camera) = 0;
    virtual uint32_t GetParentGroupFromCamera(uint32_t camera) = 0;
    virtual uint32_t GetNextSibCamera(uint32_t camera) = 0;
    virtual uint32_t GetPrevSibCamera(uint32_t camera) = 0;
    virtual uint32_t GetFirstSibCamera(uint32_t camera) = 0;
    virtual uint32_t GetLastSibCamera(uint32_t camera) = 0;
    virtual uint32_t GetCameraExInfo(uint32_t camera) = 0;
    virtual uint32_t GetCameraMSExInfo(uint32_t camera) = 0;
    virtual uint32_t GetCameraPriExInfo(uint32_t camera) = 0;
    virtual uint32_t GetMSUserType(uint32_t camera) = 0;
    virtual uint32_t GetMSConnectMode(uint32_t camera) = 0;
    virtual uint32_t GetCameraType(uint32_t camera) = 0;
    // The type report's parameter word (the zoom limit of a PTZ camera).
    virtual uint32_t GetCameraTypeEx(uint32_t camera) = 0;
    virtual uint32_t GetCameraCapability(uint32_t camera) = 0;
    // The extra capability bits, and the online parameter (1 or 2 once the camera answered).
    virtual uint32_t GetCameraFlags(uint32_t camera) = 0;
    virtual uint32_t GetCameraFlagsEx(uint32_t camera) = 0;
    virtual uint32_t GetCameraSubType(uint32_t camera) = 0;
    // The model's channel number, which the model text writes after a dash (0 = none): the word
    // beside the type code in the camera's type report.
    virtual uint32_t GetCameraChannel(uint32_t camera) = 0;
    virtual uint32_t GetVideoModeEx(uint32_t camera) = 0;
    // The current channel and the channel count, once the camera has reported them; false before.
    virtual bool GetChannelTypeInfo(uint32_t camera, uint32_t& current, uint32_t& count) = 0;
    virtual uint32_t GetBootloaderVersion(uint32_t camera) = 0;
    virtual uint32_t GetFirmwareVersion(uint32_t camera) = 0;
    // Seconds since 1970; 0 while unknown.
    virtual uint32_t GetUpdateTime(uint32_t camera) = 0;
    virtual std::wstring& GetCameraName(std::wstring& out, uint32_t camera) = 0;
    // The name in upper case, cached until the camera is renamed or removed.
    virtual std::wstring& GetCameraNameEx(std::wstring& out, uint32_t camera) = 0;
    virtual uint32_t GetCameraState(uint32_t camera) = 0;
    virtual uint32_t GetMediaState(uint32_t camera) = 0;
    virtual bool SetQuality(uint32_t camera, const CameraQualityInfo& quality) = 0;
    virtual CameraQualityInfo GetQuality(uint32_t camera) = 0;
    virtual CameraQualityInfo GetRecordQuality(uint32_t camera) = 0;
    virtual bool RequestQuality(uint32_t camera) = 0;
    virtual bool RequestRecordQuality(uint32_t camera) = 0;
    // Starts a firmware update; progress comes as OnCameraUpdateImage.
    virtual bool UpdateImage(uint32_t camera, uint32_t option, const ImageUpdateParam& param) = 0;
    virtual bool RequestCameraDebugInfo(uint32_t camera) = 0;
    virtual std::wstring& GetCameraDebugInfo(std::wstring& out, uint32_t camera) = 0;
    virtual CameraResList GetRESList(uint32_t camera) = 0;
    virtual uint32_t GetRESCode(uint32_t camera, uint32_t resolution) = 0;
    // The resolution kind of the camera's resolution with that index; its low byte is a code 1 to 14.
    virtual uint32_t GetRESName(uint32_t camera, uint32_t resolution) = 0;
    virtual CameraResList GetFrameRateList(uint32_t camera) = 0;
    virtual uint32_t GetFrameRateCode(uint32_t camera, uint32_t frameRate) = 0;
    virtual uint32_t GetBitRateHigh(uint32_t camera, uint32_t resolution, uint32_t frameRate) = 0;
    virtual uint32_t GetBitRateLow(uint32_t camera, uint32_t resolution, uint32_t frameRate) = 0;
    virtual bool HasCommandConn(uint32_t camera) = 0;
    virtual bool HasMediaConn(uint32_t camera) = 0;
    virtual CameraConnInfo GetCommandConnInfo(uint32_t camera) = 0;
    virtual CameraConnInfo GetCommandConnLocalInfo(uint32_t camera) = 0;
    virtual CameraConnInfo GetMediaConnInfo(uint32_t camera) = 0;
    virtual CameraConnInfo GetMediaConnLocalInfo(uint32_t camera) = 0;
    // 1 reached directly, 2 through a directory server.
    virtual uint32_t GetConnServerType(uint32_t camera) = 0;
    virtual DeviceTextInfo GetConnServerAddr(uint32_t camera) = 0;
    virtual DeviceDetailInfo GetCameraDetail(uint32_t camera) = 0;
    // Intranet queries of the camera's media server; the answers come as events.
    virtual void QueryMailInfo(uint32_t camera) = 0;
    virtual void QueryNTPInfo(uint32_t camera) = 0;
    virtual void QueryTmalInfo(uint32_t camera) = 0;
    virtual void SetTmalInfo(uint32_t camera, const ServerConn::IntraTMALInfo* record) = 0;
    virtual void SendLinuxTestCmd(uint32_t camera, const ServerConn::IntraTestCommand* record) = 0;
};
