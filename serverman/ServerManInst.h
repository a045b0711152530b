/*
 * Declares the two faces of the facade: IServerManInst for callers, with managers, items, keys and
 * sorting, and IServerManInstImpSink for items, with one method per event. The create function
 * chosen fixes the key generator for the facade's whole life, and with it whether camera keys are
 * counted or are the ids passed in. An item that joins is reported by pointer; the other events
 * name their item by key.
 */
#pragma once
// The server tree's one entry object: it owns the key generator, the tree and the seven managers,
// and every item reports its events through its item sink, which hands each to the one manager
// that owns it. Created, used and released on one thread.
#include <cstdint>

#include "serverman/ServerManSinks.h"

namespace ServerMan {

// Forward declarations are enough for the pointers below; code that calls a manager needs that
// manager's own header.
class IServerManTree;
class IServerItem;
class IGroupItem;
class ICameraItem;
class IServerManageEx;
class IGroupManageEx;
class ICameraManageEx;
class IMediaManageEx;
class IOnlineCmdManageEx;
class IIntraCmdManageEx;
class IAlarmManageEx;

// Number a server, group or camera carries on its own server; -1 (all ones) where there is none.
constexpr uint32_t kNoItemId = 0xFFFFFFFFu;

class IServerManInst {
public:
    // The managers and the tree belong to the facade and end with it, so callers must neither
    // delete these pointers nor keep them past its release.
    virtual IServerManageEx* GetServerManage() = 0;
    virtual IGroupManageEx* GetGroupManage() = 0;
    virtual ICameraManageEx* GetCameraManage() = 0;
    virtual IMediaManageEx* GetMediaManage() = 0;
    virtual IOnlineCmdManageEx* GetOnlineCmdManage() = 0;
    virtual IIntraCmdManageEx* GetIntraCmdManage() = 0;
    virtual IAlarmManageEx* GetAlarmManage() = 0;
    virtual IServerManTree* GetServerManTree() = 0;
    virtual IServerItem* GetServerItem(uint32_t key) = 0;
    virtual const IServerItem* GetServerItem(uint32_t key) const = 0;
    virtual IGroupItem* GetGroupItem(uint32_t key) = 0;
    virtual const IGroupItem* GetGroupItem(uint32_t key) const = 0;
    virtual ICameraItem* GetCameraItem(uint32_t key) = 0;
    virtual const ICameraItem* GetCameraItem(uint32_t key) const = 0;
    // The counting generators ignore the id, and with them a call uses up a key even if no item
    // follows.
    virtual uint32_t NewServerKey(uint32_t id) = 0;
    virtual uint32_t NewGroupKey(uint32_t id) = 0;
    virtual uint32_t NewCameraKey(uint32_t id) = 0;
    // Move an item to its sorted place among its siblings; true when it moved.
    virtual bool ResortCamera(uint32_t key) = 0;
    // Type 3 goes first, then type 2; within a type, flags, name and key decide.
    virtual bool ResortGroup(uint32_t key) = 0;
    // Servers under a parent server go by name, those without a parent by key.
    virtual bool ResortServer(uint32_t key) = 0;
    virtual ~IServerManInst() = default;
};

// Adds nothing to its base; the facade class derives from it.
class IServerManInstEx : public IServerManInst {};

class IServerManInstKey {
public:
    // Needed because the facade owns its generator through this base.
    virtual ~IServerManInstKey() = default;
    virtual uint32_t NewServerKey(uint32_t id) = 0;
    virtual uint32_t NewGroupKey(uint32_t id) = 0;
    virtual uint32_t NewCameraKey(uint32_t id) = 0;
};

// Three independent counters; the first key of each kind is 1 and keys are never reused.
class CServerManInstKey : public IServerManInstKey {
public:
    // Counting up before returning keeps 0 free, which the sibling walks read as the end of the
    // list.
    uint32_t NewServerKey(uint32_t) override { return ++m_server; }
    uint32_t NewGroupKey(uint32_t) override { return ++m_group; }
    uint32_t NewCameraKey(uint32_t) override { return ++m_camera; }

private:
    // Separate counts, so a key identifies an item only together with its kind: the first server
    // and the first group both get 1.
    uint32_t m_server = 0;
    uint32_t m_group = 0;
    uint32_t m_camera = 0;
};

// Takes the counters as they are, for cameras too.
class CServerManInstKeyForKey : public CServerManInstKey {};

// Camera keys are the cameras' own ids.
class CServerManInstKeyForID : public CServerManInstKey {
public:
    // Id 1200 gives key 1200, and the same id twice gives the same key twice, so ids must be
    // distinct across the whole tree. Id 0 must not come in, as key 0 means no camera.
    uint32_t NewCameraKey(uint32_t id) override { return id; }
};

// The one channel through which items report; each call goes to the manager that owns the event.
class IServerManInstImpSink {
public:
    // Carries the item itself, because the server manager has yet to add it.
    virtual void OnServerSubLogin(IServerItem* item) = 0;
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
    virtual void OnServerMSServerType(uint32_t key) = 0;
    // The facade hands this same pointer on, so the record must stay valid until the call returns.
    // That goes for the other record pointers below as well.
    virtual void OnServerAnalyzeResult(uint32_t key, const AnalyzeResult* result) = 0;
    virtual void OnServerMSDeviceInfo(uint32_t key) = 0;
    virtual void OnServerMSDeviceAlarm(uint32_t key, const DeviceAlarmRecord* alarm) = 0;
    virtual void OnGroupAppend(IGroupItem* item) = 0;
    virtual void OnGroupPreRemove(uint32_t key) = 0;
    virtual void OnGroupRemove(uint32_t key) = 0;
    virtual void OnGroupRename(uint32_t key) = 0;
    virtual void OnGroupMove(uint32_t key) = 0;
    virtual void OnGroupType(uint32_t key) = 0;
    virtual void OnCameraAppend(ICameraItem* item) = 0;
    virtual void OnCameraPreRemove(uint32_t key) = 0;
    // Reaches the media manager as well as the camera manager.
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
    // The type of reply is not stated here; the facade passes it on unread together with status.
    virtual void OnCameraUpdateImage(uint32_t key, const void* reply, uint32_t status) = 0;
    virtual void OnCameraCommandConn(uint32_t key) = 0;
    virtual void OnCameraMediaConn(uint32_t key) = 0;
    virtual void OnCameraConnServerParam(uint32_t key) = 0;
    virtual void OnCameraReMSType(uint32_t key) = 0;
    virtual void OnCameraMSDeviceAlarm(uint32_t key, const DeviceAlarmRecord* alarm) = 0;
    virtual void OnMediaResetBuffer(uint32_t key) = 0;
    virtual void OnMediaData(uint32_t key, const MediaFrameRecord* frame) = 0;
    virtual void OnPlaybackGetRecTime(uint32_t key, const TimeValue* begin, const TimeValue* end) = 0;
    // count gives the number of entries in days. The hour and minute calls below carry no length,
    // so sender and receiver must agree on the array sizes.
    virtual void OnPlaybackGetRecDate(uint32_t key, const uint32_t* days, uint32_t count) = 0;
    virtual void OnPlaybackGetRecHour(uint32_t key, uint32_t day, const uint8_t* hours) = 0;
    virtual void OnPlaybackGetRecMinu(uint32_t key, uint32_t day, uint32_t hour, const uint8_t* minutes) = 0;
    virtual void OnPlaybackFinish(uint32_t key) = 0;
    virtual void OnOnlineGetPreset(uint32_t key, uint32_t maximum, uint32_t count,
                                   const PresetValue* presets) = 0;
    virtual void OnOnlineGetPTZOPos(uint32_t key, const PTZPosition* position) = 0;
    virtual void OnOnlineGetSDRecordStatus(uint32_t key, const SDRecordStatus* status) = 0;
    virtual void OnOnlineGetControlDO(uint32_t key, const ControlDO* control) = 0;
    virtual void OnOnlineQueryAutoScan(uint32_t key, uint8_t on) = 0;
    // Untyped, like the intra records below: sender and receiver must agree on the layout.
    virtual void OnOnlineGetPresetSchedule(uint32_t key, const void* schedule) = 0;
    virtual void OnOnlineSetPresetSchedule(uint32_t key) = 0;
    virtual void OnOnlineCommand(uint32_t key, const OnlineCommandRecord* record) = 0;
    virtual void OnIntraGetMailInfo(uint32_t key, const void* record) = 0;
    virtual void OnIntraGetNTPInfo(uint32_t key, const void* record) = 0;
    virtual void OnIntraCtlTMALInfo(uint32_t key, const void* record) = 0;
    virtual void OnIntraGetLinuxTestCmd(uint32_t key, const void* record) = 0;
    virtual void OnAlarmReserved(uint32_t key, const AlarmMemoRecord* memo) = 0;
    virtual void OnAlarmLogItem(uint32_t key, const AlarmLogItem* item) = 0;

protected:
    // Protected and not virtual, so an item can report through this pointer but cannot delete the
    // facade with it.
    ~IServerManInstImpSink() = default;
};

// Gives counted keys for servers, groups and cameras. The caller owns the result, which is null if
// there is no memory for the object, and ends it with ReleaseServerManInst.
IServerManInst* CreateServerManInst();
// Same result as CreateServerManInst.
IServerManInst* CreateServerManInstForKey();
// Servers and groups still get counted keys; cameras get the ids passed in.
IServerManInst* CreateServerManInstForID();
// False (and nothing done) for anything that is not a facade, null included.
bool ReleaseServerManInst(IServerManInst* inst);

// Trace and connection-policy switches: kept for the dialogs that set them; none has an effect.
bool SetPrintOutput(uint32_t mask);
// Answers 0 whatever mask was set, as do the other getters in this group except GetConnectPolicy.
uint32_t GetPrintOutput();
bool SetPrintType(uint32_t mask);
uint32_t GetPrintType();
bool SetPrintContent(uint32_t mask);
uint32_t GetPrintContent();
bool SetConnectPolicy(uint32_t flags);
// The one getter that asks ServerConn for its value.
uint32_t GetConnectPolicy();
bool SetNetworkHint(uint32_t hints);
uint32_t GetNetworkHint();

}  // namespace ServerMan
