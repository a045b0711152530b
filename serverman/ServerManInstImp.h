/*
 * Joins the managers, the tree and the key generator in one object and routes the items' events.
 * An item reports to the sink side, and the handler forwards the call directly, before it returns,
 * with the arguments unchanged. Most events go to a method of the owning manager; the online
 * command and alarm events go to whatever that manager's Events() returns. No handler checks its
 * manager pointer, so an event may arrive only after that manager is created and before the
 * destructor resets it.
 */
#pragma once
// The facade object as the items see it: managers, tree, keys and the item sink.
#include <memory>

#include "serverman/ServerManInst.h"
#include "serverman/ServerManTree.h"
#include "serverman/alarm/AlarmManage.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/group/GroupManage.h"
#include "serverman/media/MediaManage.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"
#include "serverman/server/ServerManage.h"

namespace ServerMan {

// Callers hold it as IServerManInst, items as IServerManInstImpSink. The two bases sit at
// different addresses inside the object, so a pointer to one must not be turned into the other by
// way of void*.
class CServerManInst : public IServerManInstEx, public IServerManInstImpSink {
public:
    // Takes over the generator, which must not be null: the key methods below use it unchecked.
    explicit CServerManInst(std::unique_ptr<IServerManInstKey> keys);
    ~CServerManInst() override;
    // Not copyable: the managers were given this object's address, and a copy could not share
    // their ownership.
    CServerManInst(const CServerManInst&) = delete;
    CServerManInst& operator=(const CServerManInst&) = delete;

    // Lends the manager out; ownership stays with the facade. The getters that follow, the tree's
    // included, work the same way.
    IServerManageEx* GetServerManage() override { return m_server.get(); }
    IGroupManageEx* GetGroupManage() override { return m_group.get(); }
    ICameraManageEx* GetCameraManage() override { return m_camera.get(); }
    IMediaManageEx* GetMediaManage() override { return m_media.get(); }
    IOnlineCmdManageEx* GetOnlineCmdManage() override { return m_online.get(); }
    IIntraCmdManageEx* GetIntraCmdManage() override { return m_intra.get(); }
    IAlarmManageEx* GetAlarmManage() override { return m_alarm.get(); }
    // Handed out as the interface, while the resort methods work on the concrete CServerManTree.
    IServerManTree* GetServerManTree() override { return m_tree.get(); }
    // Items are looked up in the manager of their kind; the facade keeps no item table of its own.
    IServerItem* GetServerItem(uint32_t key) override;
    const IServerItem* GetServerItem(uint32_t key) const override;
    IGroupItem* GetGroupItem(uint32_t key) override;
    const IGroupItem* GetGroupItem(uint32_t key) const override;
    ICameraItem* GetCameraItem(uint32_t key) override;
    const ICameraItem* GetCameraItem(uint32_t key) const override;
    // Whether id has any influence is up to the generator chosen at creation.
    uint32_t NewServerKey(uint32_t id) override { return m_keys->NewServerKey(id); }
    uint32_t NewGroupKey(uint32_t id) override { return m_keys->NewGroupKey(id); }
    uint32_t NewCameraKey(uint32_t id) override { return m_keys->NewCameraKey(id); }
    // The rename, type and move handlers below just forward and do not call the resort methods
    // themselves.
    bool ResortCamera(uint32_t key) override;
    bool ResortGroup(uint32_t key) override;
    bool ResortServer(uint32_t key) override;

    // Gives the event side of this object without a cast at the caller.
    IServerManInstImpSink* Sink() { return this; }

    // A login is an add, not just a notice: the manager receives the item itself, so this has to
    // come before events that name the server by key.
    void OnServerSubLogin(IServerItem* item) override { m_server->AddSubServer(item); }
    void OnServerSubPreLogout(uint32_t key) override { m_server->OnServerSubPreLogout(key); }
    void OnServerSubLogout(uint32_t key) override { m_server->OnServerSubLogout(key); }
    void OnServerSubMove(uint32_t key) override { m_server->OnServerSubMove(key); }
    void OnServerStateChange(uint32_t key) override { m_server->OnServerStateChange(key); }
    void OnServerTypeChange(uint32_t key) override { m_server->OnServerTypeChange(key); }
    void OnServerRename(uint32_t key) override { m_server->OnServerRename(key); }
    void OnServerCameraList(uint32_t key) override { m_server->OnServerCameraList(key); }
    void OnServerNeedSMSCheck(uint32_t key) override { m_server->OnServerNeedSMSCheck(key); }
    void OnServerReparam(uint32_t key) override { m_server->OnServerReparam(key); }
    void OnServerReUserType(uint32_t key) override { m_server->OnServerReUserType(key); }
    void OnServerRePrivilige(uint32_t key) override { m_server->OnServerRePrivilige(key); }
    void OnServerMSServerType(uint32_t key) override { m_server->OnServerMSServerType(key); }
    // The record is not copied on this path; the manager gets the sender's own pointer.
    void OnServerAnalyzeResult(uint32_t key, const AnalyzeResult* r) override {
        m_server->OnServerAnalyzeResult(key, r);
    }
    void OnServerMSDeviceInfo(uint32_t key) override { m_server->OnServerMSDeviceInfo(key); }
    void OnServerMSDeviceAlarm(uint32_t key, const DeviceAlarmRecord* a) override {
        m_server->OnServerMSDeviceAlarm(key, a);
    }
    // Like a server's login, an append hands over the item, here to the group manager and below to
    // the camera manager.
    void OnGroupAppend(IGroupItem* item) override { m_group->AddGroupItem(item); }
    void OnGroupPreRemove(uint32_t key) override { m_group->OnGroupPreRemove(key); }
    void OnGroupRemove(uint32_t key) override { m_group->OnGroupRemove(key); }
    void OnGroupRename(uint32_t key) override { m_group->OnGroupRename(key); }
    void OnGroupMove(uint32_t key) override { m_group->OnGroupMove(key); }
    void OnGroupType(uint32_t key) override { m_group->OnGroupType(key); }
    void OnCameraAppend(ICameraItem* item) override { m_camera->AddCameraItem(item); }
    void OnCameraPreRemove(uint32_t key) override { m_camera->OnCameraPreRemove(key); }
    // The one event that goes to two managers. The media manager is told first, while the camera
    // manager has not yet handled the removal; keep this order, so that the media side is done
    // with the key before the camera side gives it up.
    void OnCameraRemove(uint32_t key) override {
        m_media->RemoveCamera(key);
        m_camera->OnCameraRemove(key);
    }
    void OnCameraRename(uint32_t key) override { m_camera->OnCameraRename(key); }
    void OnCameraRedebugInfo(uint32_t key) override { m_camera->OnCameraRedebugInfo(key); }
    void OnCameraMove(uint32_t key) override { m_camera->OnCameraMove(key); }
    void OnCameraStateChange(uint32_t key) override { m_camera->OnCameraStateChange(key); }
    void OnCameraMediaStateChange(uint32_t key) override { m_camera->OnCameraMediaStateChange(key); }
    void OnCameraQualityChange(uint32_t key) override { m_camera->OnCameraQualityChange(key); }
    void OnCameraRecordQualityChange(uint32_t key) override { m_camera->OnCameraRecordQualityChange(key); }
    void OnCameraDSExInfoChange(uint32_t key) override { m_camera->OnCameraDSExInfoChange(key); }
    void OnCameraMSExinfoChange(uint32_t key) override { m_camera->OnCameraMSExinfoChange(key); }
    void OnCameraPriExInfoChange(uint32_t key) override { m_camera->OnCameraPriExInfoChange(key); }
    void OnCameraGetType(uint32_t key) override { m_camera->OnCameraGetType(key); }
    void OnCameraGetVideoMode(uint32_t key) override { m_camera->OnCameraGetVideoMode(key); }
    void OnCameraGetCapInfo(uint32_t key) override { m_camera->OnCameraGetCapInfo(key); }
    void OnCameraGetImageVersion(uint32_t key) override { m_camera->OnCameraGetImageVersion(key); }
    // Neither reply nor status is looked at here, so a failed update is passed on just like a good
    // one.
    void OnCameraUpdateImage(uint32_t key, const void* reply, uint32_t status) override {
        m_camera->OnCameraUpdateImage(key, reply, status);
    }
    void OnCameraCommandConn(uint32_t key) override { m_camera->OnCameraCommandConn(key); }
    void OnCameraMediaConn(uint32_t key) override { m_camera->OnCameraMediaConn(key); }
    void OnCameraConnServerParam(uint32_t key) override { m_camera->OnCameraConnServerParam(key); }
    void OnCameraReMSType(uint32_t key) override { m_camera->OnCameraReMSType(key); }
    void OnCameraMSDeviceAlarm(uint32_t key, const DeviceAlarmRecord* a) override {
        m_camera->OnCameraMSDeviceAlarm(key, a);
    }
    // Live media and the playback answers below share the media manager.
    void OnMediaResetBuffer(uint32_t key) override { m_media->OnMediaResetBuffer(key); }
    void OnMediaData(uint32_t key, const MediaFrameRecord* frame) override {
        m_media->OnMediaData(key, frame);
    }
    void OnPlaybackGetRecTime(uint32_t key, const TimeValue* b, const TimeValue* e) override {
        m_media->OnPlaybackGetRecTime(key, b, e);
    }
    void OnPlaybackGetRecDate(uint32_t key, const uint32_t* days, uint32_t count) override {
        m_media->OnPlaybackGetRecDate(key, days, count);
    }
    // No length comes with hours, nor with minutes below, and none is checked here.
    void OnPlaybackGetRecHour(uint32_t key, uint32_t day, const uint8_t* hours) override {
        m_media->OnPlaybackGetRecHour(key, day, hours);
    }
    void OnPlaybackGetRecMinu(uint32_t key, uint32_t day, uint32_t hour, const uint8_t* minutes) override {
        m_media->OnPlaybackGetRecMinu(key, day, hour, minutes);
    }
    void OnPlaybackFinish(uint32_t key) override { m_media->OnPlaybackFinish(key); }
    // Goes past the manager to its Events() object, as do the other online events. max and count
    // are passed on as they come; nothing here compares them.
    void OnOnlineGetPreset(uint32_t key, uint32_t max, uint32_t count, const PresetValue* p) override {
        m_online->Events()->OnOnlineGetPreset(key, max, count, p);
    }
    void OnOnlineGetPTZOPos(uint32_t key, const PTZPosition* p) override {
        m_online->Events()->OnOnlineGetPTZOPos(key, p);
    }
    void OnOnlineGetSDRecordStatus(uint32_t key, const SDRecordStatus* s) override {
        m_online->Events()->OnOnlineGetSDRecordStatus(key, s);
    }
    void OnOnlineGetControlDO(uint32_t key, const ControlDO* c) override {
        m_online->Events()->OnOnlineGetControlDO(key, c);
    }
    void OnOnlineQueryAutoScan(uint32_t key, uint8_t on) override {
        m_online->Events()->OnOnlineQueryAutoScan(key, on);
    }
    void OnOnlineGetPresetSchedule(uint32_t key, const void* s) override {
        m_online->Events()->OnOnlineGetPresetSchedule(key, s);
    }
    void OnOnlineSetPresetSchedule(uint32_t key) override {
        m_online->Events()->OnOnlineSetPresetSchedule(key);
    }
    void OnOnlineCommand(uint32_t key, const OnlineCommandRecord* r) override {
        m_online->Events()->OnOnlineCommand(key, r);
    }
    // Unlike the online events, the intra ones go to the manager itself, with the record still
    // untyped.
    void OnIntraGetMailInfo(uint32_t key, const void* r) override { m_intra->OnIntraGetMailInfo(key, r); }
    void OnIntraGetNTPInfo(uint32_t key, const void* r) override { m_intra->OnIntraGetNTPInfo(key, r); }
    void OnIntraCtlTMALInfo(uint32_t key, const void* r) override { m_intra->OnIntraCtlTMALInfo(key, r); }
    void OnIntraGetLinuxTestCmd(uint32_t key, const void* r) override {
        m_intra->OnIntraGetLinuxTestCmd(key, r);
    }
    // The alarm events go through Events() again, like the online ones.
    void OnAlarmReserved(uint32_t key, const AlarmMemoRecord* m) override {
        m_alarm->Events()->OnAlarmReserved(key, m);
    }
    void OnAlarmLogItem(uint32_t key, const AlarmLogItem* i) override {
        m_alarm->Events()->OnAlarmLogItem(key, i);
    }

private:
    // These three take keys and tell whether a sorts before b. Equal keys give false, so an item
    // does not rank before itself.
    bool CameraBefore(uint32_t a, uint32_t b);
    bool GroupBefore(uint32_t a, uint32_t b);
    bool ServerBefore(uint32_t a, uint32_t b);
    // The order of CameraBefore as bytes for the tree's index; a change to one has to be made in
    // the other.
    std::string CameraOrder(uint32_t key);
    // Empty for types other than 3 and 2; for those, GroupBefore decides the place.
    std::string GroupOrder(uint32_t key);

    // The members are created in this order and reset in reverse by the destructor. If the
    // constructor throws, those already built are destroyed in reverse too, so the managers still
    // go before the tree and the keys.
    std::unique_ptr<IServerManInstKey> m_keys;
    // Answers for parents and siblings; the names, types and flags used for sorting come from the
    // managers.
    std::unique_ptr<CServerManTree> m_tree;
    // This manager and those below were built with a pointer to the facade, so none of them may
    // outlive it.
    std::unique_ptr<CServerManage> m_server;
    std::unique_ptr<CGroupManage> m_group;
    std::unique_ptr<CCameraManage> m_camera;
    std::unique_ptr<CMediaManage> m_media;
    std::unique_ptr<COnlineCmdManage> m_online;
    std::unique_ptr<CIntraCmdManage> m_intra;
    std::unique_ptr<CAlarmManage> m_alarm;
};

}  // namespace ServerMan
