/*
 * Defines the contract between whatever keeps these camera facts and the code that shows or acts
 * on them. A listener implements the sink interfaces it cares about, gets only a camera key in the
 * callback, and reads the new value back through the matching getter. Alarm values can also be set
 * through this interface, and they have a second set of getters that honours a restrain. The
 * stored alarm and the restrain are separate, so silencing a camera does not hide its state from
 * the plain getters.
 */
#pragma once
// Facts derived per camera from what the tree reports (live paths, playback sources, steering,
// rights) and the camera's alarm flags, each cleared a minute after its last report. One event
// per fact, raised when the stored value changes.
#include <cstdint>
#include <string>
#include <vector>

#include "base/ZelkObservable.h"

// As in the other sinks here, the callback carries the camera but not the value. None of them
// declares a virtual destructor, so an implementing object must not be deleted through a sink
// pointer.
struct ICameraOnlineExInfoSink {
    virtual void OnCameraOnlineExInfo(uint32_t camera) = 0;
};
struct ICameraPTZExInfoSink {
    virtual void OnCameraPTZExInfo(uint32_t camera) = 0;
};
struct ICameraRTDownExInfoSink {
    virtual void OnCameraRTDownExInfo(uint32_t camera) = 0;
};
struct ICameraPBDownExInfoSink {
    virtual void OnCameraPBDownExInfo(uint32_t camera) = 0;
};
struct ICameraUpdateImageExInfoSink {
    virtual void OnCameraUpdateImageExInfo(uint32_t camera) = 0;
};
// One event stands for both GetRTNServerExInfo1 and GetRTNServerExInfo2 and does not say which
// changed, so a listener should read both again.
struct ICameraRTNServerExInfoSink {
    virtual void OnCameraRTNServerExInfo(uint32_t camera) = 0;
};
struct ICameraPBNServerExInfoSink {
    virtual void OnCameraPBNServerExInfo(uint32_t camera) = 0;
};
struct ICameraPBNServerBKExInfoSink {
    virtual void OnCameraPBNServerBKExInfo(uint32_t camera) = 0;
};
struct ICameraPBSDCardExInfoSink {
    virtual void OnCameraPBSDCardExInfo(uint32_t camera) = 0;
};
// Covers three getters, GetPBNASExInfo1 to GetPBNASExInfo3; read all three after the event.
struct ICameraPBNASExInfoSink {
    virtual void OnCameraPBNASExInfo(uint32_t camera) = 0;
};
struct ICameraPCapaInfoSink {
    virtual void OnCameraPCapaInfo(uint32_t camera) = 0;
};
struct ICameraTCapaInfoSink {
    virtual void OnCameraTCapaInfo(uint32_t camera) = 0;
};
struct ICameraZCapaInfoSink {
    virtual void OnCameraZCapaInfo(uint32_t camera) = 0;
};
struct ICameraIrisCapaInfoSink {
    virtual void OnCameraIrisCapaInfo(uint32_t camera) = 0;
};
struct ICameraFocusCapaInfoSink {
    virtual void OnCameraFocusCapaInfo(uint32_t camera) = 0;
};
struct ICameraPresetCapaInfoSink {
    virtual void OnCameraPresetCapaInfo(uint32_t camera) = 0;
};
struct ICameraDIntCapaInfoSink {
    virtual void OnCameraDIntCapaInfo(uint32_t camera) = 0;
};
struct ICameraTmalCapaInfoSink {
    virtual void OnCameraTmalCapaInfo(uint32_t camera) = 0;
};
struct ICameraWirelessCapaInfoSink {
    virtual void OnCameraWirelessCapaInfo(uint32_t camera) = 0;
};
struct ICameraICRCapaInfoSink {
    virtual void OnCameraICRCapaInfo(uint32_t camera) = 0;
};
struct ICamera3GCapaInfoSink {
    virtual void OnCamera3GCapaInfo(uint32_t camera) = 0;
};
struct ICameraQualitySettableSink {
    virtual void OnCameraQualitySettable(uint32_t camera) = 0;
};
struct ICameraRTOnlineSink {
    virtual void OnCameraRTOnline(uint32_t camera) = 0;
};
struct ICameraRTOnlineExSink {
    virtual void OnCameraRTOnlineEx(uint32_t camera) = 0;
};
struct ICameraPBAutoValidSink {
    virtual void OnCameraPBAutoValid(uint32_t camera) = 0;
};
// Separate from both ICameraPBNServerExInfoSink and ICameraPBNServerValidSink despite the close
// names: each is its own type with its own event, so a listener that needs all three facts has to
// implement all three.
struct ICameraPBNServerSink {
    virtual void OnCameraPBNServer(uint32_t camera) = 0;
};
struct ICameraPBNServerValidSink {
    virtual void OnCameraPBNServerValid(uint32_t camera) = 0;
};
struct ICameraPBNServerBKSink {
    virtual void OnCameraPBNServerBK(uint32_t camera) = 0;
};
struct ICameraPBNServerBKValidSink {
    virtual void OnCameraPBNServerBKValid(uint32_t camera) = 0;
};
struct ICameraPBSDCardSink {
    virtual void OnCameraPBSDCard(uint32_t camera) = 0;
};
struct ICameraPBSDCardValidSink {
    virtual void OnCameraPBSDCardValid(uint32_t camera) = 0;
};
struct ICameraPBNASSink {
    virtual void OnCameraPBNAS(uint32_t camera) = 0;
};
struct ICameraPBNASValidSink {
    virtual void OnCameraPBNASValid(uint32_t camera) = 0;
};
struct ICameraPriExpiredSink {
    virtual void OnCameraPriExpired(uint32_t camera) = 0;
};
struct ICameraPriForbiddenSink {
    virtual void OnCameraPriForbidden(uint32_t camera) = 0;
};
// From here on the sinks report alarm values. The event also comes when a value is cleared after
// its minute, so a handler must read the value and not take the call itself as a new alarm.
struct ICameraMotionSink {
    virtual void OnCameraMotion(uint32_t camera) = 0;
};
struct ICameraPlatSink {
    virtual void OnCameraPlat(uint32_t camera) = 0;
};
struct ICameraLinestateSink {
    virtual void OnCameraLinestate(uint32_t camera) = 0;
};
struct ICameraNVRanalyzeSink {
    virtual void OnCameraNVRanalyze(uint32_t camera) = 0;
};

// Each sink has to be in this list to be observable through the interface. A new fact therefore
// needs its sink struct, an entry here and a getter below, and every concrete implementation must
// then override that getter.
class ICameraExInfoMan
    : public zelk::IZelkObservables<
          ICameraOnlineExInfoSink, ICameraPTZExInfoSink, ICameraRTDownExInfoSink, ICameraPBDownExInfoSink,
          ICameraUpdateImageExInfoSink, ICameraRTNServerExInfoSink, ICameraPBNServerExInfoSink,
          ICameraPBNServerBKExInfoSink, ICameraPBSDCardExInfoSink, ICameraPBNASExInfoSink,
          ICameraPCapaInfoSink, ICameraTCapaInfoSink, ICameraZCapaInfoSink, ICameraIrisCapaInfoSink,
          ICameraFocusCapaInfoSink, ICameraPresetCapaInfoSink, ICameraDIntCapaInfoSink,
          ICameraTmalCapaInfoSink, ICameraWirelessCapaInfoSink, ICameraICRCapaInfoSink, ICamera3GCapaInfoSink,
          ICameraQualitySettableSink, ICameraRTOnlineSink, ICameraRTOnlineExSink, ICameraPBAutoValidSink,
          ICameraPBNServerSink, ICameraPBNServerValidSink, ICameraPBNServerBKSink,
          ICameraPBNServerBKValidSink, ICameraPBSDCardSink, ICameraPBSDCardValidSink, ICameraPBNASSink,
          ICameraPBNASValidSink, ICameraPriExpiredSink, ICameraPriForbiddenSink, ICameraMotionSink,
          ICameraPlatSink, ICameraLinestateSink, ICameraNVRanalyzeSink> {
public:
    // The plain bool results have no separate value for a camera that is not known; a caller that
    // must tell the two apart has to check the camera elsewhere.
    virtual bool GetOnlineExInfo(uint32_t camera) = 0;
    virtual bool GetPTZExInfo(uint32_t camera) = 0;
    virtual bool GetRTDownExInfo(uint32_t camera) = 0;
    virtual bool GetPBDownExInfo(uint32_t camera) = 0;
    virtual bool GetUpdateImageExInfo(uint32_t camera) = 0;
    virtual bool GetRTNServerExInfo1(uint32_t camera) = 0;
    virtual bool GetRTNServerExInfo2(uint32_t camera) = 0;
    virtual bool GetPBNServerExInfo1(uint32_t camera) = 0;
    virtual bool GetPBNServerExInfo2(uint32_t camera) = 0;
    virtual bool GetPBNServerBKExInfo1(uint32_t camera) = 0;
    virtual bool GetPBNServerBKExInfo2(uint32_t camera) = 0;
    virtual bool GetPBSDCardExInfo1(uint32_t camera) = 0;
    virtual bool GetPBSDCardExInfo2(uint32_t camera) = 0;
    virtual bool GetPBNASExInfo1(uint32_t camera) = 0;
    virtual bool GetPBNASExInfo2(uint32_t camera) = 0;
    virtual bool GetPBNASExInfo3(uint32_t camera) = 0;
    virtual bool GetPCapaInfo(uint32_t camera) = 0;
    virtual bool GetTCapaInfo(uint32_t camera) = 0;
    virtual bool GetZCapaInfo(uint32_t camera) = 0;
    virtual bool GetIrisCapaInfo(uint32_t camera) = 0;
    virtual bool GetFocusCapaInfo(uint32_t camera) = 0;
    virtual bool GetPresetCapaInfo(uint32_t camera) = 0;
    virtual bool GetDIntCapaInfo(uint32_t camera) = 0;
    virtual bool GetTmalCapaInfo(uint32_t camera) = 0;
    virtual bool GetWirelessCapaInfo(uint32_t camera) = 0;
    virtual bool GetICRCapaInfo(uint32_t camera) = 0;
    virtual bool Get3GCapaInfo(uint32_t camera) = 0;
    virtual bool GetQualitySettable(uint32_t camera) = 0;
    virtual bool GetRTOnline(uint32_t camera) = 0;
    virtual bool GetRTOnlineEx(uint32_t camera) = 0;
    virtual bool GetPBAutoValid(uint32_t camera) = 0;
    virtual bool GetPBNServer(uint32_t camera) = 0;
    virtual bool GetPBNServerValid(uint32_t camera) = 0;
    virtual bool GetPBNServerBK(uint32_t camera) = 0;
    virtual bool GetPBNServerBKValid(uint32_t camera) = 0;
    virtual bool GetPBSDCard(uint32_t camera) = 0;
    virtual bool GetPBSDCardValid(uint32_t camera) = 0;
    virtual bool GetPBNAS(uint32_t camera) = 0;
    virtual bool GetPBNASValid(uint32_t camera) = 0;
    virtual bool GetPriExpired(uint32_t camera) = 0;
    virtual bool GetPriForbidden(uint32_t camera) = 0;

    // Ignores any restrain. With flags 4 stored and SetAlarmAck(camera, 30) just called, this
    // still gives 4 while GetMotionUnacked gives 0.
    virtual uint8_t GetMotion(uint32_t camera) = 0;
    // The same, but 0 while the camera's alarms are restrained.
    virtual uint8_t GetMotionUnacked(uint32_t camera) = 0;
    // The lists are returned by value, so a caller can go through one while alarms change, but the
    // list is then a snapshot and may be out of date.
    virtual std::vector<uint32_t> GetMotionCameras() = 0;
    virtual std::vector<uint32_t> GetMotionCamerasUnacked() = 0;
    virtual uint8_t GetPlat(uint32_t camera) = 0;
    virtual uint8_t GetPlatUnacked(uint32_t camera) = 0;
    // The text is not part of SetPlat, which takes only the value.
    virtual std::wstring GetPlatInfo(uint32_t camera) = 0;
    virtual std::vector<uint32_t> GetPlatCameras() = 0;
    virtual std::vector<uint32_t> GetPlatCamerasUnacked() = 0;
    virtual uint8_t GetLinestate(uint32_t camera) = 0;
    // A result of 0 here is neither of the two states SetLinestate documents, so it must not be
    // read as online or as disconnected.
    virtual uint8_t GetLinestateUnacked(uint32_t camera) = 0;
    virtual std::vector<uint32_t> GetLinestateCameras() = 0;
    virtual std::vector<uint32_t> GetLinestateCamerasUnacked() = 0;
    // Full 32-bit value, unlike the other alarms. Storing it in a uint8_t would lose the upper 24
    // bits: 0x100 would become 0.
    virtual uint32_t GetNVRanalyze(uint32_t camera) = 0;
    virtual uint32_t GetNVRanalyzeUnacked(uint32_t camera) = 0;
    virtual std::vector<uint32_t> GetNVRanalyzeCameras() = 0;
    virtual std::vector<uint32_t> GetNVRanalyzeCamerasUnacked() = 0;
    // Restrains the camera's alarms for that many seconds; 0 ends a restrain.
    virtual void SetAlarmAck(uint32_t camera, uint32_t seconds) = 0;
    // Takes no camera and, like SetAlarmAck, no alarm kind: motion, platform, line state and
    // analysis alarms are restrained together, not one by one.
    virtual void SetAlarmAckAll(uint32_t seconds) = 0;
    virtual uint32_t GetAlarmAck(uint32_t camera) = 0;
    virtual void SetMotion(uint32_t camera, uint8_t flags) = 0;
    virtual void SetPlat(uint32_t camera, uint8_t value) = 0;
    // 1 online; 2 disconnected, offline or failed to connect.
    virtual void SetLinestate(uint32_t camera, uint8_t value) = 0;
    // Takes the whole word, not a single bit to add.
    virtual void SetNVRanalyze(uint32_t camera, uint32_t bits) = 0;
};
