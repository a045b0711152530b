/*
 * Declares the camera manager in layers: a public interface keyed by camera, an extended one that
 * also takes in items and receives camera events, and the class that implements both. The manager
 * is an event sink itself: each event it receives goes on to an inner observable, which drops key
 * 0 and raises the event for the registered sinks. Questions travel the other way, from a key
 * through the map to the item's own virtual method. Results returned by pointer belong to the
 * manager or to the item, so callers must not free them.
 */
#pragma once
// Cameras by key: lookups by id and serial across the tree, per-camera questions and commands
// forwarded to the item, per-model lists and bounds, and the camera events.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "serverman/Observable.h"
#include "serverman/ServerManSinks.h"
#include "serverman/camera/CameraItem.h"
#include "serverman/server/ServerManage.h"

namespace ServerMan {

class CServerManInst;

// A counted list: the element count, then the values.
struct CountedList {
    // Number of elements behind values; 0 in a fresh list, where the pointer is null.
    uint32_t count = 0;
    // Not owned. In the manager's lists it points into a vector member that the next request of
    // the same kind refills.
    const uint32_t* values = nullptr;
};

// Everything here takes a camera key, and no call reports an unknown key as an error. Numbers come
// back as 0, commands as false and pointers as null, except for the name and serial, which come
// back as empty text.
class ICameraManage {
public:
    virtual void Register(ICameraManageSink* sink) = 0;
    virtual bool Unregister(ICameraManageSink* sink) = 0;
    // Comes from the server tree, whereas HasCamera looks in the manager's own map, so the two
    // answers rest on different data.
    virtual uint32_t GetCameraCount() = 0;
    virtual bool HasCamera(uint32_t key) = 0;
    virtual uint32_t GetCameraID(uint32_t key) = 0;
    // A nonzero serverKey limits the search to that server and the servers below it. The result is
    // a camera key, or 0 if nothing matches or cameraId is 0.
    virtual uint32_t GetCameraKeyFromIDEx(uint32_t cameraId, uint32_t serverKey) = 0;
    virtual uint32_t GetCameraKeyFromID(uint32_t cameraId) = 0;
    // A null serial gives 0. Otherwise the serial is converted to a camera id and the search goes
    // on as in GetCameraKeyFromIDEx.
    virtual uint32_t GetCameraKeyFromSerialEx(const char* serial, uint32_t serverKey) = 0;
    virtual uint32_t GetCameraKeyFromSerial(const char* serial) = 0;
    virtual uint32_t GetParentServerFromCamera(uint32_t key) = 0;
    // For a camera directly under a server that has no top server of its own this equals
    // GetParentServerFromCamera; it is 0 only if the camera has no parent server.
    virtual uint32_t GetTopServerFromCamera(uint32_t key) = 0;
    virtual uint32_t GetParentGroupFromCamera(uint32_t key) = 0;
    virtual uint32_t GetNextSibCamera(uint32_t key) = 0;
    virtual uint32_t GetPrevSibCamera(uint32_t key) = 0;
    // This value and the next two are separate masks. A directory camera fills its directory and
    // private masks from the flags in the directory record, and each has its own change event.
    virtual uint32_t GetCameraExInfo(uint32_t key) = 0;
    virtual uint32_t GetCameraMSExInfo(uint32_t key) = 0;
    virtual uint32_t GetCameraPriExInfo(uint32_t key) = 0;
    virtual uint32_t GetMSUserType(uint32_t key) = 0;
    virtual uint32_t GetMSConnectMode(uint32_t key) = 0;
    virtual uint32_t GetCameraType(uint32_t key) = 0;
    virtual uint32_t GetCameraSubType(uint32_t key) = 0;
    virtual uint32_t GetCameraCapability(uint32_t key) = 0;
    virtual uint32_t GetCameraExCapability(uint32_t key) = 0;
    virtual uint32_t GetCameraTypeParam(uint32_t key) = 0;
    virtual uint32_t GetVideoMode(uint32_t key) = 0;
    virtual uint32_t GetVideoParam1(uint32_t key) = 0;
    virtual uint32_t GetVideoParam2(uint32_t key) = 0;
    virtual uint32_t GetVideoParam3(uint32_t key) = 0;
    virtual uint32_t GetVideoStandard(uint32_t key) = 0;
    virtual uint32_t GetOnlineParam(uint32_t key) = 0;
    virtual uint32_t GetImageVersion1(uint32_t key) = 0;
    virtual uint32_t GetImageVersion2(uint32_t key) = 0;
    virtual uint32_t GetImageVersion3(uint32_t key) = 0;
    // Not null even for an unknown key, unlike the other pointer results of this interface.
    virtual const wchar_t* GetCameraName(uint32_t key) = 0;
    virtual const wchar_t* GetCameraSerial(uint32_t key) = 0;
    virtual uint32_t GetCameraState(uint32_t key) = 0;
    virtual uint32_t GetMediaState(uint32_t key) = 0;
    // The settings are passed by value, so the caller's structure need not outlive the call. False
    // also covers an unknown key.
    virtual bool SetQuality(uint32_t key, CameraQuality quality) = 0;
    // The current settings and the record settings are held apart; each has its own refresh call
    // and its own change event.
    virtual const CameraQuality* GetQuality(uint32_t key) = 0;
    virtual const CameraQuality* GetRecordQuality(uint32_t key) = 0;
    // The result tells whether the item accepted the refresh, and false for an unknown key;
    // changes are announced through OnCameraQualityChange.
    virtual bool RefreshQuality(uint32_t key) = 0;
    virtual bool RefreshRecordQuality(uint32_t key) = 0;
    // The list depends on the camera's model (type, sub type, video mode and serial), not on its
    // live state. Copy the values before asking for another camera's list, because both answers
    // share one buffer.
    virtual const CountedList* GetRESList(uint32_t key) = 0;
    // Normalises the code against the camera's model instead of refusing it, so the result may
    // differ from the code passed in.
    virtual uint32_t GetValidRES(uint32_t key, uint32_t resolution) = 0;
    virtual uint32_t GetRESName(uint32_t key, uint32_t resolution) = 0;
    // The resolution code between the camera's numbering and the one of its list (either way).
    virtual uint32_t ConvertRES(uint32_t key, uint32_t resolution) = 0;
    // Kept in a buffer separate from the resolution list, so holding one list of each kind at the
    // same time works.
    virtual const CountedList* GetFrameRateList(uint32_t key) = 0;
    virtual uint32_t GetValidFrameRate(uint32_t key, uint32_t frameRate) = 0;
    // Upper and lower bounds are computed from the same model, resolution and frame rate, so pass
    // the same arguments to both to get a matching range.
    virtual uint32_t GetBitrateUpper(uint32_t key, uint32_t resolution, uint32_t frameRate) = 0;
    virtual uint32_t GetBitrateLower(uint32_t key, uint32_t resolution, uint32_t frameRate) = 0;
    virtual bool UpdateImage(uint32_t key, uint32_t option, const ImageUpdateParam* param) = 0;
    // For a directory camera the result reflects the request made to the directory server, not the
    // one made to the media server.
    virtual bool RefreshMSExInfo(uint32_t key) = 0;
    virtual bool HasCommandConn(uint32_t key) = 0;
    virtual bool IsMediaConnected(uint32_t key) = 0;
    // The four address calls share one result structure and one text buffer. A peer address read
    // first shows the local address after the second call, so copy it in between.
    virtual const ServerConnAddress* GetCommandPeerAddress(uint32_t key) = 0;
    virtual const ServerConnAddress* GetCommandLocalAddress(uint32_t key) = 0;
    virtual const ServerConnAddress* GetMediaPeerAddress(uint32_t key) = 0;
    virtual const ServerConnAddress* GetMediaLocalAddress(uint32_t key) = 0;
    // Directory cameras answer 2. Cameras of a media server pass on the kind of their server item,
    // and 0 means there is no item to ask.
    virtual int32_t GetServerConnectKind(uint32_t key) = 0;
    // Null for directory cameras as well, since they have no server address of their own to give.
    virtual const ServerAddressInfo* GetServerAddress(uint32_t key) = 0;
    // A directory camera answers null until it is attached to a media-server connection.
    virtual const ConnServerParam* GetConnServerParam(uint32_t key) = 0;
    // For an unknown key the result is false and neither output is written, so test it before
    // reading them.
    virtual bool GetValueLimit(uint32_t key, uint32_t* value, uint32_t* maximum) = 0;
    virtual bool RefreshDebugInfo(uint32_t key) = 0;
    // Null, not empty text, for an unknown key.
    virtual const char* GetCameraDebugInfo(uint32_t key) = 0;
    virtual ~ICameraManage() = default;
};

// The side used inside the program: it adds items to the manager and, through the sink base, lets
// camera events be delivered to it.
class ICameraManageEx : public ICameraManage, public ICameraManageSink {
public:
    // The manager keeps the bare pointer and does not delete it. The item has to live until
    // OnCameraRemove has been called for its key; a null item is ignored.
    virtual void AddCameraItem(ICameraItem* item) = 0;
    virtual ICameraItem* GetCameraItem(uint32_t key) = 0;
    // Converts to the manager's shared result structure, so the returned pointer is overwritten by
    // the next conversion.
    virtual const ServerConnAddress* ToCameraAddressInfo(const ServerConn::ConnAddressInfo* info) = 0;
    // Available only on this extended interface; the public one can read the name but not change
    // it.
    virtual bool SetCameraName(uint32_t key, const wchar_t* name) = 0;
};

// Turns each sink method into an operator object that carries the method and its arguments, and
// hands that object to Raise. A new camera event needs three matching pieces: an operator alias,
// an override here and a forwarder in CCameraManage.
class CCameraManageObservable : public IServerManObservable<ICameraManageSink> {
public:
    using CAppendOperator = CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraAppend, uint32_t>;
    using CPreRemoveOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraPreRemove, uint32_t>;
    using CRemoveOperator = CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraRemove, uint32_t>;
    using CRenameOperator = CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraRename, uint32_t>;
    using CRedebugInfoOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraRedebugInfo, uint32_t>;
    using CMoveOperator = CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraMove, uint32_t>;
    using CStateChangeOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraStateChange, uint32_t>;
    using CMediaStateChangeOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraMediaStateChange, uint32_t>;
    using CQualityChangeOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraQualityChange, uint32_t>;
    using CRecordQualityChangeOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraRecordQualityChange, uint32_t>;
    using CDSExInfoChangeOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraDSExInfoChange, uint32_t>;
    using CMSExinfoChangeOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraMSExinfoChange, uint32_t>;
    using CPriExInfoChangeOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraPriExInfoChange, uint32_t>;
    using CGetTypeOperator = CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraGetType, uint32_t>;
    using CGetVideoModeOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraGetVideoMode, uint32_t>;
    using CGetCapInfoOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraGetCapInfo, uint32_t>;
    using CGetImageVersionOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraGetImageVersion, uint32_t>;
    using CUpdateImageOperator = CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraUpdateImage,
                                                uint32_t, const void*, uint32_t>;
    using CCommandConnOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraCommandConn, uint32_t>;
    using CMediaConnOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraMediaConn, uint32_t>;
    using CConnServerParamOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraConnServerParam, uint32_t>;
    using CReMSTypeOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraReMSType, uint32_t>;
    using CMSDeviceAlarmOperator =
        CEventOperator<ICameraManageSink, &ICameraManageSink::OnCameraMSDeviceAlarm, uint32_t,
                       const DeviceAlarmRecord*>;

    // Key 0 means no camera, so the event is dropped here and callers need no check of their own.
    // The other events below follow the same rule.
    void OnCameraAppend(uint32_t key) override {
        if (key != 0)
            Raise(CAppendOperator(key));
    }
    // Raised separately from OnCameraRemove, for work that still needs the item to be reachable by
    // its key.
    void OnCameraPreRemove(uint32_t key) override {
        if (key != 0)
            Raise(CPreRemoveOperator(key));
    }
    void OnCameraRemove(uint32_t key) override {
        if (key != 0)
            Raise(CRemoveOperator(key));
    }
    void OnCameraRename(uint32_t key) override {
        if (key != 0)
            Raise(CRenameOperator(key));
    }
    void OnCameraRedebugInfo(uint32_t key) override {
        if (key != 0)
            Raise(CRedebugInfoOperator(key));
    }
    void OnCameraMove(uint32_t key) override {
        if (key != 0)
            Raise(CMoveOperator(key));
    }
    void OnCameraStateChange(uint32_t key) override {
        if (key != 0)
            Raise(CStateChangeOperator(key));
    }
    void OnCameraMediaStateChange(uint32_t key) override {
        if (key != 0)
            Raise(CMediaStateChangeOperator(key));
    }
    void OnCameraQualityChange(uint32_t key) override {
        if (key != 0)
            Raise(CQualityChangeOperator(key));
    }
    void OnCameraRecordQualityChange(uint32_t key) override {
        if (key != 0)
            Raise(CRecordQualityChangeOperator(key));
    }
    // Carries only the key, as do the two mask events that follow, so a listener reads the new
    // mask through the matching getter.
    void OnCameraDSExInfoChange(uint32_t key) override {
        if (key != 0)
            Raise(CDSExInfoChangeOperator(key));
    }
    void OnCameraMSExinfoChange(uint32_t key) override {
        if (key != 0)
            Raise(CMSExinfoChangeOperator(key));
    }
    void OnCameraPriExInfoChange(uint32_t key) override {
        if (key != 0)
            Raise(CPriExInfoChangeOperator(key));
    }
    void OnCameraGetType(uint32_t key) override {
        if (key != 0)
            Raise(CGetTypeOperator(key));
    }
    void OnCameraGetVideoMode(uint32_t key) override {
        if (key != 0)
            Raise(CGetVideoModeOperator(key));
    }
    void OnCameraGetCapInfo(uint32_t key) override {
        if (key != 0)
            Raise(CGetCapInfoOperator(key));
    }
    void OnCameraGetImageVersion(uint32_t key) override {
        if (key != 0)
            Raise(CGetImageVersionOperator(key));
    }
    // Only the key is tested; a null reply is still passed on with its status, so listeners have
    // to allow for it.
    void OnCameraUpdateImage(uint32_t key, const void* reply, uint32_t status) override {
        if (key != 0)
            Raise(CUpdateImageOperator(key, reply, status));
    }
    void OnCameraCommandConn(uint32_t key) override {
        if (key != 0)
            Raise(CCommandConnOperator(key));
    }
    void OnCameraMediaConn(uint32_t key) override {
        if (key != 0)
            Raise(CMediaConnOperator(key));
    }
    void OnCameraConnServerParam(uint32_t key) override {
        if (key != 0)
            Raise(CConnServerParamOperator(key));
    }
    void OnCameraReMSType(uint32_t key) override {
        if (key != 0)
            Raise(CReMSTypeOperator(key));
    }
    // The one event that also tests its payload: a null alarm is dropped just like key 0. The
    // record is passed by pointer, so a listener that needs it later should copy it.
    void OnCameraMSDeviceAlarm(uint32_t key, const DeviceAlarmRecord* alarm) override {
        if (key != 0 && alarm != nullptr)
            Raise(CMSDeviceAlarmOperator(key, alarm));
    }
};

// Holds the map from key to item together with the buffers behind its pointer results. Calls are
// answered from the map, from the server tree or from the model functions, depending on whether
// they concern one item, its place in the tree or what its model can do.
class CCameraManage : public ICameraManageEx {
public:
    // The instance is kept as a plain pointer and used later to reach the tree and the servers, so
    // it must outlive the manager.
    explicit CCameraManage(CServerManInst* inst) : m_inst(inst) {}

    void Register(ICameraManageSink* sink) override { m_observable.Register(sink); }
    bool Unregister(ICameraManageSink* sink) override { return m_observable.Unregister(sink); }
    uint32_t GetCameraCount() override;
    // Tests for key 0 first, which keeps the answer in line with Item().
    bool HasCamera(uint32_t key) override { return key != 0 && m_cameras.count(key) != 0; }
    // This and the getters like it name an item method and leave the lookup to Get(), so a new
    // numeric question needs one line here plus its declaration in the interface.
    uint32_t GetCameraID(uint32_t key) override { return Get(key, &ICameraItem::GetCameraID); }
    uint32_t GetCameraKeyFromIDEx(uint32_t cameraId, uint32_t serverKey) override;
    // Server key 0 makes the search start at the top of the tree.
    uint32_t GetCameraKeyFromID(uint32_t cameraId) override { return GetCameraKeyFromIDEx(cameraId, 0); }
    uint32_t GetCameraKeyFromSerialEx(const char* serial, uint32_t serverKey) override;
    uint32_t GetCameraKeyFromSerial(const char* serial) override {
        return GetCameraKeyFromSerialEx(serial, 0);
    }
    uint32_t GetParentServerFromCamera(uint32_t key) override;
    uint32_t GetTopServerFromCamera(uint32_t key) override;
    uint32_t GetParentGroupFromCamera(uint32_t key) override;
    uint32_t GetNextSibCamera(uint32_t key) override;
    uint32_t GetPrevSibCamera(uint32_t key) override;
    // Cameras of a media server always answer 0 here, so 0 does not show that the key is unknown;
    // use HasCamera for that.
    uint32_t GetCameraExInfo(uint32_t key) override { return Get(key, &ICameraItem::GetCameraExInfo); }
    uint32_t GetCameraMSExInfo(uint32_t key) override { return Get(key, &ICameraItem::GetCameraMSExInfo); }
    uint32_t GetCameraPriExInfo(uint32_t key) override { return Get(key, &ICameraItem::GetCameraPriExInfo); }
    uint32_t GetMSUserType(uint32_t key) override { return Get(key, &ICameraItem::GetMSUserType); }
    uint32_t GetMSConnectMode(uint32_t key) override { return Get(key, &ICameraItem::GetMSConnectMode); }
    uint32_t GetCameraType(uint32_t key) override { return Get(key, &ICameraItem::GetCameraType); }
    uint32_t GetCameraSubType(uint32_t key) override { return Get(key, &ICameraItem::GetCameraSubType); }
    uint32_t GetCameraCapability(uint32_t key) override {
        return Get(key, &ICameraItem::GetCameraCapability);
    }
    uint32_t GetCameraExCapability(uint32_t key) override {
        return Get(key, &ICameraItem::GetCameraExCapability);
    }
    uint32_t GetCameraTypeParam(uint32_t key) override { return Get(key, &ICameraItem::GetCameraTypeParam); }
    uint32_t GetVideoMode(uint32_t key) override { return Get(key, &ICameraItem::GetVideoMode); }
    uint32_t GetVideoParam1(uint32_t key) override { return Get(key, &ICameraItem::GetVideoParam1); }
    uint32_t GetVideoParam2(uint32_t key) override { return Get(key, &ICameraItem::GetVideoParam2); }
    uint32_t GetVideoParam3(uint32_t key) override { return Get(key, &ICameraItem::GetVideoParam3); }
    uint32_t GetVideoStandard(uint32_t key) override { return Get(key, &ICameraItem::GetVideoStandard); }
    uint32_t GetOnlineParam(uint32_t key) override { return Get(key, &ICameraItem::GetOnlineParam); }
    uint32_t GetImageVersion1(uint32_t key) override { return Get(key, &ICameraItem::GetImageVersion1); }
    uint32_t GetImageVersion2(uint32_t key) override { return Get(key, &ICameraItem::GetImageVersion2); }
    uint32_t GetImageVersion3(uint32_t key) override { return Get(key, &ICameraItem::GetImageVersion3); }
    const wchar_t* GetCameraName(uint32_t key) override;
    const wchar_t* GetCameraSerial(uint32_t key) override;
    uint32_t GetCameraState(uint32_t key) override { return Get(key, &ICameraItem::GetCameraState); }
    uint32_t GetMediaState(uint32_t key) override { return Get(key, &ICameraItem::GetMediaState); }
    bool SetQuality(uint32_t key, CameraQuality quality) override;
    const CameraQuality* GetQuality(uint32_t key) override;
    const CameraQuality* GetRecordQuality(uint32_t key) override;
    bool RefreshQuality(uint32_t key) override;
    bool RefreshRecordQuality(uint32_t key) override;
    const CountedList* GetRESList(uint32_t key) override;
    uint32_t GetValidRES(uint32_t key, uint32_t resolution) override;
    uint32_t GetRESName(uint32_t key, uint32_t resolution) override;
    uint32_t ConvertRES(uint32_t key, uint32_t resolution) override;
    const CountedList* GetFrameRateList(uint32_t key) override;
    uint32_t GetValidFrameRate(uint32_t key, uint32_t frameRate) override;
    uint32_t GetBitrateUpper(uint32_t key, uint32_t resolution, uint32_t frameRate) override;
    uint32_t GetBitrateLower(uint32_t key, uint32_t resolution, uint32_t frameRate) override;
    bool UpdateImage(uint32_t key, uint32_t option, const ImageUpdateParam* param) override;
    bool RefreshMSExInfo(uint32_t key) override;
    bool HasCommandConn(uint32_t key) override;
    bool IsMediaConnected(uint32_t key) override;
    const ServerConnAddress* GetCommandPeerAddress(uint32_t key) override;
    const ServerConnAddress* GetCommandLocalAddress(uint32_t key) override;
    const ServerConnAddress* GetMediaPeerAddress(uint32_t key) override;
    const ServerConnAddress* GetMediaLocalAddress(uint32_t key) override;
    int32_t GetServerConnectKind(uint32_t key) override;
    const ServerAddressInfo* GetServerAddress(uint32_t key) override;
    const ConnServerParam* GetConnServerParam(uint32_t key) override;
    bool GetValueLimit(uint32_t key, uint32_t* value, uint32_t* maximum) override;
    bool RefreshDebugInfo(uint32_t key) override;
    const char* GetCameraDebugInfo(uint32_t key) override;
    void AddCameraItem(ICameraItem* item) override;
    ICameraItem* GetCameraItem(uint32_t key) override;
    const ServerConnAddress* ToCameraAddressInfo(const ServerConn::ConnAddressInfo* info) override;
    bool SetCameraName(uint32_t key, const wchar_t* name) override;

    // Only passes the event on. It does not put anything in the map; AddCameraItem does that and
    // raises this event itself.
    void OnCameraAppend(uint32_t key) override { m_observable.OnCameraAppend(key); }
    // The map is left alone here, so the item can still be found by its key while the listeners
    // run.
    void OnCameraPreRemove(uint32_t key) override { m_observable.OnCameraPreRemove(key); }
    // Defined out of line because, unlike the forwarders around it, it also changes the map.
    void OnCameraRemove(uint32_t key) override;
    void OnCameraRename(uint32_t key) override { m_observable.OnCameraRename(key); }
    void OnCameraRedebugInfo(uint32_t key) override { m_observable.OnCameraRedebugInfo(key); }
    void OnCameraMove(uint32_t key) override { m_observable.OnCameraMove(key); }
    void OnCameraStateChange(uint32_t key) override { m_observable.OnCameraStateChange(key); }
    void OnCameraMediaStateChange(uint32_t key) override { m_observable.OnCameraMediaStateChange(key); }
    void OnCameraQualityChange(uint32_t key) override { m_observable.OnCameraQualityChange(key); }
    void OnCameraRecordQualityChange(uint32_t key) override { m_observable.OnCameraRecordQualityChange(key); }
    void OnCameraDSExInfoChange(uint32_t key) override { m_observable.OnCameraDSExInfoChange(key); }
    void OnCameraMSExinfoChange(uint32_t key) override { m_observable.OnCameraMSExinfoChange(key); }
    void OnCameraPriExInfoChange(uint32_t key) override { m_observable.OnCameraPriExInfoChange(key); }
    void OnCameraGetType(uint32_t key) override { m_observable.OnCameraGetType(key); }
    void OnCameraGetVideoMode(uint32_t key) override { m_observable.OnCameraGetVideoMode(key); }
    void OnCameraGetCapInfo(uint32_t key) override { m_observable.OnCameraGetCapInfo(key); }
    void OnCameraGetImageVersion(uint32_t key) override { m_observable.OnCameraGetImageVersion(key); }
    // The reply pointer is handed through as it came; nothing is copied or kept.
    void OnCameraUpdateImage(uint32_t key, const void* reply, uint32_t status) override {
        m_observable.OnCameraUpdateImage(key, reply, status);
    }
    void OnCameraCommandConn(uint32_t key) override { m_observable.OnCameraCommandConn(key); }
    void OnCameraMediaConn(uint32_t key) override { m_observable.OnCameraMediaConn(key); }
    void OnCameraConnServerParam(uint32_t key) override { m_observable.OnCameraConnServerParam(key); }
    void OnCameraReMSType(uint32_t key) override { m_observable.OnCameraReMSType(key); }
    // The null test for the alarm is left to the observable.
    void OnCameraMSDeviceAlarm(uint32_t key, const DeviceAlarmRecord* alarm) override {
        m_observable.OnCameraMSDeviceAlarm(key, alarm);
    }

private:
    // The single lookup that the per-camera calls rely on; the pointer may be null and has to be
    // tested before use.
    ICameraItem* Item(uint32_t key);
    uint32_t Get(uint32_t key, uint32_t (ICameraItem::*getter)());
    // Collects the model afresh on each call, so lists and bounds follow a type or video mode that
    // the item has learned since the last one.
    CameraModel ModelOf(uint32_t key);
    // Buffer and list must be passed as a fixed pair, since the list ends up pointing into that
    // buffer.
    const CountedList* StoreList(std::vector<uint32_t>& buffer, CountedList& list,
                                 std::vector<uint32_t> values);

    // Not owned.
    CServerManInst* m_inst;
    // Holds the registered sinks; Register and Unregister go straight to it.
    CCameraManageObservable m_observable;
    // Bare pointers to items owned elsewhere. AddCameraItem and OnCameraRemove are the two places
    // that change the map.
    std::map<uint32_t, ICameraItem*> m_cameras;
    // Stays empty; it backs the name and serial results when there is nothing to return.
    std::wstring m_emptyText;
    std::string m_emptyNarrow;
    // Result of the last address conversion. Its text pointer refers to m_addressText, so the two
    // must change together.
    ServerConnAddress m_address;
    std::wstring m_addressText;
    // Storage behind m_resList. Altering it without rebuilding the list would leave a stale count
    // and pointer.
    std::vector<uint32_t> m_resValues;
    CountedList m_resList;
    // The same arrangement for frame rates, kept apart so that fetching one kind does not disturb
    // the other.
    std::vector<uint32_t> m_rateValues;
    CountedList m_rateList;
};

}  // namespace ServerMan
