/*
 * Sets the callback contract between the managers and the code above them; apart from zero
 * defaults in the records, nothing here has behaviour of its own. An event names the affected item
 * by a key in its first argument and may add plain values or a const pointer. Every event is pure
 * virtual, so a class has to define the full set of an interface it implements, even for events it
 * ignores. The destructors are protected and not virtual, so an interface pointer can be called
 * through but not deleted, and the implementer's lifetime stays with its owner.
 */
#pragma once
// The event interfaces that the layers above implement and register with the managers, and the
// records that the events point to. A record behind an event pointer lives only for the call.
#include <cstdint>

#include "base/MediaFrame.h"

namespace ServerMan {

// One media frame of a camera as the media sinks receive it.
struct MediaFrameRecord {
    uint32_t cameraId = 0;
    // The record only borrows these bytes. Copying the record copies the pointer, so a sink that
    // needs the data after the call has to copy the bytes too.
    const uint8_t* payload = nullptr;
    uint32_t payloadLength = 0;
    uint32_t firstWord = 0;
    uint16_t word16 = 0;
    uint8_t partByte = 0;
    // Has no initialiser here, unlike the other fields, so its starting value is whatever the
    // default construction of TimeValue gives.
    TimeValue time;  // `extra` holds the microseconds
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t codec = 0;
    uint8_t videoVariant = 0;
    uint8_t extraHeader = 0;
    // A second borrowed block with a length of its own. It is null with length 0 by default, so
    // test it before reading.
    const uint8_t* frameBlock = nullptr;
    uint32_t frameBlockLength = 0;
};

struct AnalyzeResult {
    uint32_t first = 0;
    uint32_t second = 0;
};

// Holds its words by value, so a plain copy is complete and can outlive the event.
// MediaFrameRecord and PresetValue differ, because they contain pointers.
struct DeviceAlarmRecord {
    uint32_t words[5] = {};
};

struct PresetValue {
    uint32_t number = 0;
    uint32_t value = 0;
    // The name the camera keeps for the preset; valid during the call that hands the entry over.
    const wchar_t* name = nullptr;
};

struct PTZPosition {
    // The bits combine: 0x5 names pan and zoom but not tilt. A default record has mask 0 and names
    // no axis, so zeros in the fields below do not by themselves mean position 0.
    uint32_t mask = 0;  // 0x1 pan, 0x2 tilt, 0x4 zoom
    uint32_t pan = 0;
    uint32_t tilt = 0;
    uint32_t zoom = 0;
};

struct SDRecordStatus {
    uint32_t first = 0;
    uint32_t second = 0;
};

struct ControlDO {
    uint8_t enable = 0;
    uint32_t interval = 0;
};

struct OnlineCommandRecord {
    uint32_t cls = 0;
    uint32_t flags = 0;
    uint32_t words[4] = {};
};

struct AlarmMemoRecord {
    uint32_t words[7] = {};
};

struct AlarmLogItem {
    uint32_t words[15] = {};
};

// Apart from the analyze result and the device alarm, these events carry only the key. They tell
// that something changed, not the new value, which a sink has to obtain elsewhere by that key.
class IServerManageSink {
public:
    virtual void OnServerSubLogin(uint32_t key) = 0;
    virtual void OnServerSubPreLogout(uint32_t key) = 0;
    virtual void OnServerSubLogout(uint32_t key) = 0;
    virtual void OnServerSubMove(uint32_t key) = 0;
    virtual void OnServerStateChange(uint32_t key) = 0;
    virtual void OnServerTypeChange(uint32_t key) = 0;
    virtual void OnServerRename(uint32_t key) = 0;
    virtual void OnServerCameraList(uint32_t key) = 0;
    virtual void OnServerNeedSMSCheck(uint32_t key) = 0;
    virtual void OnServerReparam(uint32_t key) = 0;
    virtual void OnServerReUserType(uint32_t key) = 0;
    virtual void OnServerRePrivilige(uint32_t key) = 0;
    virtual void OnServerAnalyzeResult(uint32_t key, const AnalyzeResult* result) = 0;
    virtual void OnServerMSDeviceInfo(uint32_t key) = 0;
    virtual void OnServerMSServerType(uint32_t key) = 0;
    virtual void OnServerMSDeviceAlarm(uint32_t key, const DeviceAlarmRecord* alarm) = 0;

protected:
    ~IServerManageSink() = default;
};

class IGroupManageSink {
public:
    virtual void OnGroupAppend(uint32_t key) = 0;
    virtual void OnGroupPreRemove(uint32_t key) = 0;
    virtual void OnGroupRemove(uint32_t key) = 0;
    virtual void OnGroupRename(uint32_t key) = 0;
    virtual void OnGroupMove(uint32_t key) = 0;
    virtual void OnGroupType(uint32_t key) = 0;

protected:
    ~IGroupManageSink() = default;
};

class ICameraManageSink {
public:
    virtual void OnCameraAppend(uint32_t key) = 0;
    virtual void OnCameraPreRemove(uint32_t key) = 0;
    virtual void OnCameraRemove(uint32_t key) = 0;
    virtual void OnCameraRename(uint32_t key) = 0;
    virtual void OnCameraRedebugInfo(uint32_t key) = 0;
    virtual void OnCameraMove(uint32_t key) = 0;
    virtual void OnCameraStateChange(uint32_t key) = 0;
    virtual void OnCameraMediaStateChange(uint32_t key) = 0;
    virtual void OnCameraQualityChange(uint32_t key) = 0;
    virtual void OnCameraRecordQualityChange(uint32_t key) = 0;
    virtual void OnCameraDSExInfoChange(uint32_t key) = 0;
    virtual void OnCameraMSExinfoChange(uint32_t key) = 0;
    virtual void OnCameraPriExInfoChange(uint32_t key) = 0;
    virtual void OnCameraGetType(uint32_t key) = 0;
    virtual void OnCameraGetVideoMode(uint32_t key) = 0;
    virtual void OnCameraGetCapInfo(uint32_t key) = 0;
    virtual void OnCameraGetImageVersion(uint32_t key) = 0;
    // The reply is untyped and comes without a length, so the sink must already know its layout.
    virtual void OnCameraUpdateImage(uint32_t key, const void* reply, uint32_t status) = 0;
    virtual void OnCameraCommandConn(uint32_t key) = 0;
    virtual void OnCameraMediaConn(uint32_t key) = 0;
    virtual void OnCameraConnServerParam(uint32_t key) = 0;
    virtual void OnCameraReMSType(uint32_t key) = 0;
    virtual void OnCameraMSDeviceAlarm(uint32_t key, const DeviceAlarmRecord* alarm) = 0;

protected:
    ~ICameraManageSink() = default;
};

class IMediaManageSink {
public:
    virtual void OnMediaResetBuffer(uint32_t key) = 0;
    virtual void OnMediaData(uint32_t key, const MediaFrameRecord* frame) = 0;

protected:
    ~IMediaManageSink() = default;
};

class IMediaPlaybackSink {
public:
    virtual void OnPlaybackGetRecTime(uint32_t key, const TimeValue* begin, const TimeValue* end) = 0;
    virtual void OnPlaybackGetRecDate(uint32_t key, const uint32_t* days, uint32_t count) = 0;
    // Unlike the day list above, no count comes with the array, so both sides must agree on its
    // size beforehand.
    virtual void OnPlaybackGetRecHour(uint32_t key, uint32_t day, const uint8_t* hours) = 0;
    virtual void OnPlaybackGetRecMinu(uint32_t key, uint32_t day, uint32_t hour, const uint8_t* minutes) = 0;
    virtual void OnPlaybackFinish(uint32_t key) = 0;

protected:
    ~IMediaPlaybackSink() = default;
};

class IOnlineCmdManageSink {
public:
    // The entries are a bare array bounded by count. A sink that keeps them has to copy each name
    // as well as the structs.
    virtual void OnOnlineGetPreset(uint32_t key, uint32_t maximum, uint32_t count,
                                   const PresetValue* presets) = 0;
    virtual void OnOnlineGetPTZOPos(uint32_t key, const PTZPosition* position) = 0;
    virtual void OnOnlineGetSDRecordStatus(uint32_t key, const SDRecordStatus* status) = 0;
    virtual void OnOnlineGetControlDO(uint32_t key, const ControlDO* control) = 0;
    virtual void OnOnlineQueryAutoScan(uint32_t key, uint8_t on) = 0;
    virtual void OnOnlineGetPresetSchedule(uint32_t key, const void* schedule) = 0;
    virtual void OnOnlineSetPresetSchedule(uint32_t key) = 0;
    virtual void OnOnlineCommand(uint32_t key, const OnlineCommandRecord* record) = 0;

protected:
    ~IOnlineCmdManageSink() = default;
};

// All four events pass an untyped record without a size. The method called is the only hint to the
// layout, so the cast in each handler must match what the sender of that event passes.
class IIntraCmdManageSink {
public:
    virtual void OnIntraGetMailInfo(uint32_t key, const void* record) = 0;
    virtual void OnIntraGetNTPInfo(uint32_t key, const void* record) = 0;
    virtual void OnIntraCtlTMALInfo(uint32_t key, const void* record) = 0;
    virtual void OnIntraGetLinuxTestCmd(uint32_t key, const void* record) = 0;

protected:
    ~IIntraCmdManageSink() = default;
};

class IAlarmManageSink {
public:
    virtual void OnAlarmReserved(uint32_t key, const AlarmMemoRecord* memo) = 0;
    virtual void OnAlarmLogItem(uint32_t key, const AlarmLogItem* item) = 0;

protected:
    ~IAlarmManageSink() = default;
};

}  // namespace ServerMan
