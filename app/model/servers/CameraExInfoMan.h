/*
 * Keeps one CameraExInfoItem per camera key in m_cameras, with yes/no facts and alarm values side
 * by side. Input arrives through the sink callbacks of the camera kernel and the window timer, and
 * through the Set methods. Output leaves in two ways: getters that take a camera key, and OnCamera
 * notifications that carry nothing but the key. A listener is therefore told which camera to look
 * at and pulls the value itself. The yes/no getters all go through Fact, while the alarm values
 * have plain and Unacked getters, each with a matching list of cameras.
 */
#pragma once
// The facts and alarm flags of every camera the camera kernel announced, kept by key.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"

// Naming the class is enough here, since only a pointer to it is used. The sink interfaces are
// base classes and need their full definitions, hence the includes above.
class IServerKernelMan;

// The derived facts, in the order of their getters.
enum CameraFact {
    // The enumerators count up from 0 without gaps because they serve as indexes into
    // CameraExInfoItem::facts. An explicit value in the middle would leave unused slots or make
    // two facts share one.
    kOnlineExInfo,
    kPTZExInfo,
    kRTDownExInfo,
    kPBDownExInfo,
    kUpdateImageExInfo,
    kRTNServerExInfo1,
    kRTNServerExInfo2,
    kPBNServerExInfo1,
    kPBNServerExInfo2,
    kPBNServerBKExInfo1,
    kPBNServerBKExInfo2,
    kPBSDCardExInfo1,
    kPBSDCardExInfo2,
    kPBNASExInfo1,
    kPBNASExInfo2,
    kPBNASExInfo3,
    kPCapaInfo,
    kTCapaInfo,
    kZCapaInfo,
    kIrisCapaInfo,
    kFocusCapaInfo,
    kPresetCapaInfo,
    kDIntCapaInfo,
    kTmalCapaInfo,
    kWirelessCapaInfo,
    kICRCapaInfo,
    k3GCapaInfo,
    kQualitySettable,
    kRTOnline,
    kRTOnlineEx,
    kPBAutoValid,
    kPBNServer,
    kPBNServerValid,
    kPBNServerBK,
    kPBNServerBKValid,
    kPBSDCard,
    kPBSDCardValid,
    kPBNAS,
    kPBNASValid,
    kPriExpired,
    kPriForbidden,
    // Has to stay last: its value is the number of facts and sizes the array. With kOnlineExInfo
    // at 0 and kPriForbidden at 40 it is 41, and a fact added after it would index past the end.
    kCameraFactCount
};

// The default initializers matter: a newly made item has all facts false, the alarm values 0 and
// no platform text, so a camera can be entered before anything is known about it.
struct CameraExInfoItem {
    std::array<bool, kCameraFactCount> facts{};
    uint8_t Motion = 0;
    // Five times belong to the single Motion byte, so valid indexes are 0 to 4. The array's
    // operator[] does not check them.
    std::array<uint32_t, 5> MotionTick{};
    uint8_t Plat = 0;
    std::wstring PlatInfo;
    uint32_t PlatTick = 0;
    uint8_t Linestate = 0;
    uint8_t LinestateLast = 0;
    uint32_t LinestateTick = 0;
    uint32_t NVRanalyze = 0;
    uint32_t NVRanalyzeTick = 0;
    // The three acknowledgement values live in the item, so they vanish with the camera's entry,
    // and a camera entered again starts from 0.
    uint32_t AlarmAck = 0;
    uint32_t AlarmAckTick = 0;
    uint32_t AlarmAckRemainder = 0;
};

// Stands on both sides of the notification scheme: it is a listener through its sink bases, and it
// is also the source that others register with for the OnCamera events below. Each sink base
// accounts for one callback in the kernel event section.
class CCameraExInfoMan : public ICameraExInfoMan,
                         public ISingletonBase,
                         public ICameraAppendExSink,
                         public ICameraRemoveExSink,
                         public ICameraMSExInfoChangeSink,
                         public ICameraDSExInfoChangeSink,
                         public ICameraPriExInfoChangeSink,
                         public ICameraStateChangeSink,
                         public ICameraGetCapabilitySink,
                         public ICameraReMSTypeSink,
                         public ICameraLogEventSink,
                         public ICameraPlatEventSink,
                         public ICameraMSDeviceAlarmSink,
                         public IWindowTimerSink {
public:
    CCameraExInfoMan(IServerKernelMan* serverKernel, ICameraKernelMan* cameraKernel, IWindowTimerMan* timers);
    ~CCameraExInfoMan() override;
    // Sinks are registered by address, so a copy would hold the data without receiving the events
    // that keep it current.
    CCameraExInfoMan(const CCameraExInfoMan&) = delete;
    CCameraExInfoMan& operator=(const CCameraExInfoMan&) = delete;

    // The events from here to OnCameraNVRanalyze belong to the outgoing side. They carry no old or
    // new value, so a listener has to call the matching getter.
    void OnCameraOnlineExInfo(uint32_t camera) override;
    void OnCameraPTZExInfo(uint32_t camera) override;
    void OnCameraRTDownExInfo(uint32_t camera) override;
    void OnCameraPBDownExInfo(uint32_t camera) override;
    void OnCameraUpdateImageExInfo(uint32_t camera) override;
    // One event stands for two facts here, GetRTNServerExInfo1 and GetRTNServerExInfo2, and does
    // not tell which of them changed, so a listener reads both. PBNServer, PBNServerBK and
    // PBSDCard work the same way, and PBNAS has three facts behind one event.
    void OnCameraRTNServerExInfo(uint32_t camera) override;
    void OnCameraPBNServerExInfo(uint32_t camera) override;
    void OnCameraPBNServerBKExInfo(uint32_t camera) override;
    void OnCameraPBSDCardExInfo(uint32_t camera) override;
    void OnCameraPBNASExInfo(uint32_t camera) override;
    void OnCameraPCapaInfo(uint32_t camera) override;
    void OnCameraTCapaInfo(uint32_t camera) override;
    void OnCameraZCapaInfo(uint32_t camera) override;
    void OnCameraIrisCapaInfo(uint32_t camera) override;
    void OnCameraFocusCapaInfo(uint32_t camera) override;
    void OnCameraPresetCapaInfo(uint32_t camera) override;
    void OnCameraDIntCapaInfo(uint32_t camera) override;
    void OnCameraTmalCapaInfo(uint32_t camera) override;
    void OnCameraWirelessCapaInfo(uint32_t camera) override;
    void OnCameraICRCapaInfo(uint32_t camera) override;
    void OnCamera3GCapaInfo(uint32_t camera) override;
    void OnCameraQualitySettable(uint32_t camera) override;
    void OnCameraRTOnline(uint32_t camera) override;
    void OnCameraRTOnlineEx(uint32_t camera) override;
    void OnCameraPBAutoValid(uint32_t camera) override;
    void OnCameraPBNServer(uint32_t camera) override;
    void OnCameraPBNServerValid(uint32_t camera) override;
    void OnCameraPBNServerBK(uint32_t camera) override;
    void OnCameraPBNServerBKValid(uint32_t camera) override;
    void OnCameraPBSDCard(uint32_t camera) override;
    void OnCameraPBSDCardValid(uint32_t camera) override;
    void OnCameraPBNAS(uint32_t camera) override;
    void OnCameraPBNASValid(uint32_t camera) override;
    void OnCameraPriExpired(uint32_t camera) override;
    void OnCameraPriForbidden(uint32_t camera) override;
    void OnCameraMotion(uint32_t camera) override;
    void OnCameraPlat(uint32_t camera) override;
    void OnCameraLinestate(uint32_t camera) override;
    void OnCameraNVRanalyze(uint32_t camera) override;

    // Each yes/no getter only picks its enumerator, so what happens for an unknown camera is
    // decided in one place, Fact. A new fact needs its enumerator, a getter here and an event to
    // announce it.
    bool GetOnlineExInfo(uint32_t camera) override { return Fact(camera, kOnlineExInfo); }
    bool GetPTZExInfo(uint32_t camera) override { return Fact(camera, kPTZExInfo); }
    bool GetRTDownExInfo(uint32_t camera) override { return Fact(camera, kRTDownExInfo); }
    bool GetPBDownExInfo(uint32_t camera) override { return Fact(camera, kPBDownExInfo); }
    bool GetUpdateImageExInfo(uint32_t camera) override { return Fact(camera, kUpdateImageExInfo); }
    bool GetRTNServerExInfo1(uint32_t camera) override { return Fact(camera, kRTNServerExInfo1); }
    bool GetRTNServerExInfo2(uint32_t camera) override { return Fact(camera, kRTNServerExInfo2); }
    bool GetPBNServerExInfo1(uint32_t camera) override { return Fact(camera, kPBNServerExInfo1); }
    bool GetPBNServerExInfo2(uint32_t camera) override { return Fact(camera, kPBNServerExInfo2); }
    bool GetPBNServerBKExInfo1(uint32_t camera) override { return Fact(camera, kPBNServerBKExInfo1); }
    bool GetPBNServerBKExInfo2(uint32_t camera) override { return Fact(camera, kPBNServerBKExInfo2); }
    bool GetPBSDCardExInfo1(uint32_t camera) override { return Fact(camera, kPBSDCardExInfo1); }
    bool GetPBSDCardExInfo2(uint32_t camera) override { return Fact(camera, kPBSDCardExInfo2); }
    bool GetPBNASExInfo1(uint32_t camera) override { return Fact(camera, kPBNASExInfo1); }
    bool GetPBNASExInfo2(uint32_t camera) override { return Fact(camera, kPBNASExInfo2); }
    bool GetPBNASExInfo3(uint32_t camera) override { return Fact(camera, kPBNASExInfo3); }
    bool GetPCapaInfo(uint32_t camera) override { return Fact(camera, kPCapaInfo); }
    bool GetTCapaInfo(uint32_t camera) override { return Fact(camera, kTCapaInfo); }
    bool GetZCapaInfo(uint32_t camera) override { return Fact(camera, kZCapaInfo); }
    bool GetIrisCapaInfo(uint32_t camera) override { return Fact(camera, kIrisCapaInfo); }
    bool GetFocusCapaInfo(uint32_t camera) override { return Fact(camera, kFocusCapaInfo); }
    bool GetPresetCapaInfo(uint32_t camera) override { return Fact(camera, kPresetCapaInfo); }
    bool GetDIntCapaInfo(uint32_t camera) override { return Fact(camera, kDIntCapaInfo); }
    bool GetTmalCapaInfo(uint32_t camera) override { return Fact(camera, kTmalCapaInfo); }
    bool GetWirelessCapaInfo(uint32_t camera) override { return Fact(camera, kWirelessCapaInfo); }
    bool GetICRCapaInfo(uint32_t camera) override { return Fact(camera, kICRCapaInfo); }
    bool Get3GCapaInfo(uint32_t camera) override { return Fact(camera, k3GCapaInfo); }
    bool GetQualitySettable(uint32_t camera) override { return Fact(camera, kQualitySettable); }
    bool GetRTOnline(uint32_t camera) override { return Fact(camera, kRTOnline); }
    bool GetRTOnlineEx(uint32_t camera) override { return Fact(camera, kRTOnlineEx); }
    bool GetPBAutoValid(uint32_t camera) override { return Fact(camera, kPBAutoValid); }
    bool GetPBNServer(uint32_t camera) override { return Fact(camera, kPBNServer); }
    bool GetPBNServerValid(uint32_t camera) override { return Fact(camera, kPBNServerValid); }
    bool GetPBNServerBK(uint32_t camera) override { return Fact(camera, kPBNServerBK); }
    bool GetPBNServerBKValid(uint32_t camera) override { return Fact(camera, kPBNServerBKValid); }
    bool GetPBSDCard(uint32_t camera) override { return Fact(camera, kPBSDCard); }
    bool GetPBSDCardValid(uint32_t camera) override { return Fact(camera, kPBSDCardValid); }
    bool GetPBNAS(uint32_t camera) override { return Fact(camera, kPBNAS); }
    bool GetPBNASValid(uint32_t camera) override { return Fact(camera, kPBNASValid); }
    bool GetPriExpired(uint32_t camera) override { return Fact(camera, kPriExpired); }
    bool GetPriForbidden(uint32_t camera) override { return Fact(camera, kPriForbidden); }

    uint8_t GetMotion(uint32_t camera) override;
    uint8_t GetMotionUnacked(uint32_t camera) override;
    // The camera lists are returned by value, so a caller can go on walking its list while cameras
    // come, go or change their alarms.
    std::vector<uint32_t> GetMotionCameras() override;
    std::vector<uint32_t> GetMotionCamerasUnacked() override;
    uint8_t GetPlat(uint32_t camera) override;
    uint8_t GetPlatUnacked(uint32_t camera) override;
    // Returns a string of its own, which a later platform event cannot change under the caller.
    std::wstring GetPlatInfo(uint32_t camera) override;
    std::vector<uint32_t> GetPlatCameras() override;
    std::vector<uint32_t> GetPlatCamerasUnacked() override;
    uint8_t GetLinestate(uint32_t camera) override;
    uint8_t GetLinestateUnacked(uint32_t camera) override;
    std::vector<uint32_t> GetLinestateCameras() override;
    std::vector<uint32_t> GetLinestateCamerasUnacked() override;
    uint32_t GetNVRanalyze(uint32_t camera) override;
    uint32_t GetNVRanalyzeUnacked(uint32_t camera) override;
    std::vector<uint32_t> GetNVRanalyzeCameras() override;
    std::vector<uint32_t> GetNVRanalyzeCamerasUnacked() override;
    void SetAlarmAck(uint32_t camera, uint32_t seconds) override;
    void SetAlarmAckAll(uint32_t seconds) override;
    uint32_t GetAlarmAck(uint32_t camera) override;
    // The setters take the same widths as the item's fields, 8 bits for Motion, Plat and Linestate
    // and 32 bits for NVRanalyze, so no bits are lost on the way in.
    void SetMotion(uint32_t camera, uint8_t flags) override;
    void SetPlat(uint32_t camera, uint8_t value) override;
    void SetLinestate(uint32_t camera, uint8_t value) override;
    void SetNVRanalyze(uint32_t camera, uint32_t bits) override;

    // The camera kernel's events.
    void OnCameraAppendEx(uint32_t camera) override;
    void OnCameraRemoveEx(uint32_t camera) override;
    void OnCameraMSExInfoChange(uint32_t camera) override;
    void OnCameraDSExInfoChange(uint32_t camera) override;
    void OnCameraPriExInfoChange(uint32_t camera) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraGetCapability(uint32_t camera) override;
    void OnCameraReMSType(uint32_t camera) override;
    void OnCameraLogEvent(uint32_t camera, uint32_t eventType, uint32_t eventBits) override;
    // The text comes as a bare pointer, while PlatInfo is a std::wstring: what is stored there is
    // a copy that does not depend on the caller's buffer.
    void OnCameraPlatEvent(uint32_t camera, uint32_t eventCode, const wchar_t* text) override;
    void OnCameraMSDeviceAlarm(uint32_t camera, const ServerMan::DeviceAlarmRecord* alarm) override;
    void OnWindowTimer(uint32_t timerId) override;

private:
    // Method is a template argument, so the sink's member function is fixed at compile time and
    // must accept a single camera key. Naming IZelkObservable<Sink> before Notify selects the list
    // of observers for exactly that sink interface.
    template <class Sink, auto Method>
    void Raise(uint32_t camera) {
        zelk::IZelkObservable<Sink>::Notify(zelk::COperator<Sink, Method, uint32_t>(camera));
    }
    CameraExInfoItem* Find(uint32_t camera);
    bool Fact(uint32_t camera, CameraFact fact);
    bool Compute(uint32_t camera, CameraFact fact);
    uint8_t LineValue(uint32_t camera);
    int ServerType(uint32_t camera);
    void Refresh(uint32_t camera, const std::vector<int>& steps);
    // A camera's flag, or 0 for an unknown camera (and, when asked, while its alarms are restrained).
    template <class Value>
    Value Read(uint32_t camera, Value CameraExInfoItem::*field, bool unackedOnly);
    // The field is chosen by member pointer and Value follows from it: &CameraExInfoItem::Motion
    // gives uint8_t, &CameraExInfoItem::NVRanalyze gives uint32_t. That lets one body serve the
    // alarm values of both widths. Read and Cameras have no body here, so their definitions must
    // be visible wherever they are instantiated.
    template <class Value>
    std::vector<uint32_t> Cameras(Value CameraExInfoItem::*field, bool unackedOnly);
    // The time is passed in, so one pass over several cameras can use a single reading. Because it
    // is unsigned, an age taken as now minus an earlier reading stays right when the counter
    // wraps: 0x10 - 0xFFFFFFF0 is 0x20.
    void Tick(uint32_t camera, uint32_t now);

    IServerKernelMan* m_serverKernel;
    ICameraKernelMan* m_cameraKernel;
    IWindowTimerMan* m_timers;
    uint32_t m_timerId = 0;
    // A std::map leaves its nodes in place, so a pointer to an item survives adding or erasing
    // other cameras and dies only with its own entry. Walking the map yields the keys in ascending
    // order.
    std::map<uint32_t, CameraExInfoItem> m_cameras;
};
