/*
 * Imitates the managers of the server tree with public maps that tests fill and read directly.
 * Each tree manager keeps its listeners in a SinkList, and the server, group and camera fakes also
 * keep a vector of keys whose order stands for the tree order, from which siblings and first
 * children are worked out. Keys link the records, and 0 means none. The server and group fakes
 * reach the others through pointers the test has to set; left null, those child lookups find
 * nothing. Many remaining overrides are stubs that do nothing or return an empty value.
 */
#pragma once
// A server tree in memory for the kernels' tests: servers and cameras with the words the tests set,
// sinks the tests raise events through, and a window-timer manager the tests tick by hand.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/model/live/IWindowTimerMan.h"
#include "base/TextConv.h"
#include "serverman/alarm/AlarmManage.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/group/GroupManage.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"
#include "serverman/server/DServerItem.h"
#include "serverman/server/ServerManage.h"

namespace servers_test {

// The fakes spell the tree's records as its own headers do.
using namespace ServerMan;

// What the camera fake answers for one key. The key is the index in FakeCameraManage::cameras and
// is separate from id, which may repeat across servers.
struct FakeCamera {
    uint32_t id = 0;
    uint32_t server = 0;
    // Key of the group holding the camera; 0 places it directly below its server.
    uint32_t group = 0;
    std::wstring name;
    std::wstring serial;
    // Each word is returned untouched by one getter: ms by GetCameraMSExInfo, ds by
    // GetCameraExInfo, pri by GetCameraPriExInfo, cap by GetCameraCapability, media by
    // GetMediaState.
    uint32_t ms = 0, ds = 0, pri = 0, cap = 0, state = 0, userType = 0, connectMode = 0, subType = 0,
             media = 0;
    bool commandConn = false;
    uint32_t versions[3] = {};  // bootloader, firmware, update time
};

// Fills only what places and names a camera. Other fields stay zero or empty, and a test sets them
// on the returned value before adding it.
inline FakeCamera Camera(uint32_t id, uint32_t server, const std::wstring& name = L"", uint32_t group = 0) {
    FakeCamera camera;
    camera.id = id;
    camera.server = server;
    camera.name = name;
    camera.group = group;
    return camera;
}

// LoginByTypeEx fills this by position as {parent, type, state, msType}, so reordering the fields
// would silently change what a login creates.
struct FakeServer {
    uint32_t parent = 0;
    int32_t type = 0;
    int32_t state = 0;
    int32_t msType = 0;
};

// The next (+1) or previous (-1) key of the tree order that shares the key's parent; 0 at the end.
template <class SameParent>
uint32_t SiblingIn(const std::vector<uint32_t>& order, uint32_t key, int step, SameParent same) {
    // The key has to be in the order, since stepping on from end() is undefined; the Sibling
    // helpers check for a known key first. With order {1, 5, 2} and 5 a child of 1, the step +1
    // from 1 passes over 5 and returns 2.
    auto it = std::find(order.begin(), order.end(), key);
    for (;;) {
        // Checked before moving, because stepping back from the first element is undefined.
        if (step < 0 && it == order.begin())
            return 0;
        it += step;
        if (it == order.end())
            return 0;
        if (same(*it))
            return *it;
    }
}

// Listeners in order of registration, each held once.
template <class Sink>
struct SinkList {
    std::vector<Sink*> sinks;
    void Add(Sink* s) {
        // Registering twice has no further effect, so an event reaches a sink once and a single
        // Remove is enough.
        if (std::find(sinks.begin(), sinks.end(), s) == sinks.end())
            sinks.push_back(s);
    }
    bool Remove(Sink* s) {
        auto it = std::find(sinks.begin(), sinks.end(), s);
        // False tells the caller that the sink was not registered.
        if (it == sinks.end())
            return false;
        sinks.erase(it);
        return true;
    }
    template <class F>
    void Each(F f) {
        // Walks a copy, so a sink may register or unregister during an event. A sink removed
        // midway is still called in this round and so must still exist; one added midway first
        // hears the next event.
        for (Sink* s : std::vector<Sink*>(sinks))
            f(s);
    }
};

// Cameras of all servers in one map. Most single-camera getters check the key and answer 0, false
// or an empty text for an unknown one.
class FakeCameraManage : public ServerMan::ICameraManageEx {
public:
    std::map<uint32_t, FakeCamera> cameras;
    // Has to hold the same keys as cameras; Add and Remove keep the two in step. A key listed only
    // here would be created as an empty camera by the lookups that index the map.
    std::vector<uint32_t> order;  // tree order of all cameras
    SinkList<ServerMan::ICameraManageSink> sinks;
    // One list shared by all cameras; while it is empty, GetRESList returns null.
    std::vector<uint32_t> resCodes;
    // Firmware updates as the tree received them.
    struct UpdateCall {
        // UpdateImage fills this by position, so the fields must keep this order.
        uint32_t camera, option;
        std::wstring user, server;
        uint16_t port;
        std::wstring ftpUser, ftpPassword, imagePath;
    };
    // Includes refused calls and calls for unknown cameras, because recording comes before the
    // answer.
    std::vector<UpdateCall> updates;
    bool refuseUpdate = false;

    void Register(ServerMan::ICameraManageSink* s) override { sinks.Add(s); }
    bool Unregister(ServerMan::ICameraManageSink* s) override { return sinks.Remove(s); }
    uint32_t GetCameraCount() override { return static_cast<uint32_t>(cameras.size()); }
    // The guard of the getters below: without it, cameras[k] would insert an empty camera for an
    // unknown key and so change the count.
    bool HasCamera(uint32_t k) override { return k != 0 && cameras.count(k) != 0; }
    uint32_t GetCameraID(uint32_t k) override { return HasCamera(k) ? cameras[k].id : 0; }
    // A server of 0 searches all servers, and the first match in tree order wins. With key 1 as id
    // 7 on server 10 and key 2 as id 7 on server 20, asking for (7, 20) gives 2 and (7, 0) gives
    // 1.
    uint32_t GetCameraKeyFromIDEx(uint32_t id, uint32_t server) override {
        for (uint32_t k : order)
            if (cameras[k].id == id && (server == 0 || cameras[k].server == server))
                return k;
        return 0;
    }
    uint32_t GetParentServerFromCamera(uint32_t k) override { return HasCamera(k) ? cameras[k].server : 0; }
    uint32_t GetNextSibCamera(uint32_t k) override { return Sibling(k, +1); }
    uint32_t GetPrevSibCamera(uint32_t k) override { return Sibling(k, -1); }
    // Answers with ds, not ms; the ms word has its own getter on the next line.
    uint32_t GetCameraExInfo(uint32_t k) override { return HasCamera(k) ? cameras[k].ds : 0; }
    uint32_t GetCameraMSExInfo(uint32_t k) override { return HasCamera(k) ? cameras[k].ms : 0; }
    uint32_t GetCameraPriExInfo(uint32_t k) override { return HasCamera(k) ? cameras[k].pri : 0; }
    uint32_t GetMSUserType(uint32_t k) override { return HasCamera(k) ? cameras[k].userType : 0; }
    uint32_t GetMSConnectMode(uint32_t k) override { return HasCamera(k) ? cameras[k].connectMode : 0; }
    uint32_t GetCameraCapability(uint32_t k) override { return HasCamera(k) ? cameras[k].cap : 0; }
    // An unknown camera gives an empty text, never null, unlike GetGroupName and GetServerName in
    // the fakes below. The pointer is good until the name changes or the camera is removed.
    const wchar_t* GetCameraName(uint32_t k) override { return HasCamera(k) ? cameras[k].name.c_str() : L""; }
    const wchar_t* GetCameraSerial(uint32_t k) override {
        return HasCamera(k) ? cameras[k].serial.c_str() : L"";
    }
    uint32_t GetCameraState(uint32_t k) override { return HasCamera(k) ? cameras[k].state : 0; }
    bool HasCommandConn(uint32_t k) override { return HasCamera(k) && cameras[k].commandConn; }
    const ServerMan::CameraQuality* GetQuality(uint32_t) override { return nullptr; }
    const ServerMan::CountedList* GetRESList(uint32_t) override {
        if (resCodes.empty())
            return nullptr;
        // The record is refilled on each call and points into resCodes, so changing that vector
        // can leave an earlier answer stale.
        m_list.count = static_cast<uint32_t>(resCodes.size());
        m_list.values = resCodes.data();
        return &m_list;
    }

    // Tree changes with the events the tree raises for them.
    void Add(uint32_t key, const FakeCamera& camera) {
        // Stored before the event is raised, so a sink can already look the camera up from
        // OnCameraAppend. Use a new key: adding one again would list it twice in order.
        cameras[key] = camera;
        order.push_back(key);
        sinks.Each([key](auto* s) { s->OnCameraAppend(key); });
    }
    void Remove(uint32_t key) {
        // Sinks can still read the camera during this event; by OnCameraRemove below it is gone
        // from both containers. The key must be present, since erasing at end() is undefined.
        sinks.Each([key](auto* s) { s->OnCameraPreRemove(key); });
        cameras.erase(key);
        order.erase(std::find(order.begin(), order.end(), key));
        sinks.Each([key](auto* s) { s->OnCameraRemove(key); });
    }
    // Calls f with each sink and touches no camera data, so a test sets the fields first and then
    // raises the matching event.
    template <class F>
    void RaiseAll(F f) {
        sinks.Each(f);
    }

    uint32_t GetCameraKeyFromID(uint32_t) override { return {}; }
    // The server's cameras and those of its sub-servers one level down.
    uint32_t GetCameraKeyFromSerialEx(const char* serial, uint32_t server) override {
        // Serials are stored wide and compared in their narrow form. A camera on server 5 is found
        // under server 1 when parentOf(5) is 1, but not from two levels up.
        for (uint32_t k : order)
            if (WideToAcp(cameras[k].serial) == serial &&
                (cameras[k].server == server || (parentOf && parentOf(cameras[k].server) == server)))
                return k;
        return 0;
    }
    // Stands in for the server tree, which this fake has no link to. Left unset, only cameras
    // directly on the given server match.
    std::function<uint32_t(uint32_t)> parentOf;
    // Like the other stubs, answers with a value-initialised result: 0, false or null according to
    // the return type.
    uint32_t GetCameraKeyFromSerial(const char*) override { return {}; }
    uint32_t GetTopServerFromCamera(uint32_t) override { return {}; }
    uint32_t GetParentGroupFromCamera(uint32_t k) override { return HasCamera(k) ? cameras[k].group : 0; }
    uint32_t GetCameraType(uint32_t) override { return {}; }
    uint32_t GetCameraSubType(uint32_t k) override { return HasCamera(k) ? cameras[k].subType : 0; }
    uint32_t GetCameraExCapability(uint32_t) override { return {}; }
    uint32_t GetCameraTypeParam(uint32_t) override { return {}; }
    uint32_t GetVideoMode(uint32_t) override { return {}; }
    uint32_t GetVideoParam1(uint32_t) override { return {}; }
    uint32_t GetVideoParam2(uint32_t) override { return {}; }
    uint32_t GetVideoParam3(uint32_t) override { return {}; }
    uint32_t GetVideoStandard(uint32_t) override { return {}; }
    uint32_t GetOnlineParam(uint32_t) override { return {}; }
    uint32_t GetImageVersion1(uint32_t k) override { return HasCamera(k) ? cameras[k].versions[0] : 0; }
    uint32_t GetImageVersion2(uint32_t k) override { return HasCamera(k) ? cameras[k].versions[1] : 0; }
    uint32_t GetImageVersion3(uint32_t k) override { return HasCamera(k) ? cameras[k].versions[2] : 0; }
    uint32_t GetMediaState(uint32_t k) override { return HasCamera(k) ? cameras[k].media : 0; }
    bool SetQuality(uint32_t, CameraQuality) override { return {}; }
    const CameraQuality* GetRecordQuality(uint32_t) override { return {}; }
    bool RefreshQuality(uint32_t) override { return {}; }
    bool RefreshRecordQuality(uint32_t) override { return {}; }
    uint32_t GetValidRES(uint32_t, uint32_t) override { return {}; }
    uint32_t GetRESName(uint32_t, uint32_t) override { return {}; }
    uint32_t ConvertRES(uint32_t, uint32_t) override { return {}; }
    const CountedList* GetFrameRateList(uint32_t) override { return {}; }
    uint32_t GetValidFrameRate(uint32_t, uint32_t) override { return {}; }
    uint32_t GetBitrateUpper(uint32_t, uint32_t, uint32_t) override { return {}; }
    uint32_t GetBitrateLower(uint32_t, uint32_t, uint32_t) override { return {}; }
    bool UpdateImage(uint32_t k, uint32_t option, const ServerMan::ImageUpdateParam* p) override {
        // The tree's record calls its texts by number: text1 becomes the user, text2 and text3 the
        // FTP user and password, text4 the image path.
        updates.push_back({k, option, p->text1, p->address, p->port, p->text2, p->text3, p->text4});
        // Refusal can come from the test's switch or from an unknown camera; the call is logged
        // either way.
        return HasCamera(k) && !refuseUpdate;
    }
    bool RefreshMSExInfo(uint32_t) override { return {}; }
    bool IsMediaConnected(uint32_t) override { return {}; }
    const ServerConnAddress* GetCommandPeerAddress(uint32_t) override { return {}; }
    const ServerConnAddress* GetCommandLocalAddress(uint32_t) override { return {}; }
    const ServerConnAddress* GetMediaPeerAddress(uint32_t) override { return {}; }
    const ServerConnAddress* GetMediaLocalAddress(uint32_t) override { return {}; }
    int32_t GetServerConnectKind(uint32_t) override { return {}; }
    const ServerAddressInfo* GetServerAddress(uint32_t) override { return {}; }
    const ConnServerParam* GetConnServerParam(uint32_t) override { return {}; }
    bool GetValueLimit(uint32_t, uint32_t*, uint32_t*) override { return {}; }
    bool RefreshDebugInfo(uint32_t) override { return {}; }
    const char* GetCameraDebugInfo(uint32_t) override { return {}; }
    void AddCameraItem(ICameraItem*) override {}
    ICameraItem* GetCameraItem(uint32_t) override { return {}; }
    const ServerConnAddress* ToCameraAddressInfo(const ServerConn::ConnAddressInfo*) override { return {}; }
    bool SetCameraName(uint32_t, const wchar_t*) override { return {}; }
    // Events into the tree are not used here.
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
    void OnCameraUpdateImage(uint32_t, const void*, uint32_t) override {}
    void OnCameraCommandConn(uint32_t) override {}
    void OnCameraMediaConn(uint32_t) override {}
    void OnCameraConnServerParam(uint32_t) override {}
    void OnCameraReMSType(uint32_t) override {}
    void OnCameraMSDeviceAlarm(uint32_t, const DeviceAlarmRecord*) override {}

private:
    uint32_t Sibling(uint32_t k, int step) {
        // The key check meets SiblingIn's need for a key that is in the order. Siblings must share
        // both server and group, so a grouped camera is no sibling of an ungrouped one on the same
        // server.
        return HasCamera(k) ? SiblingIn(order, k, step,
                                        [&](uint32_t o) {
                                            return cameras[o].server == cameras[k].server &&
                                                   cameras[o].group == cameras[k].group;
                                        })
                            : 0;
    }
    // A member because GetRESList returns its address, which has to outlast the call.
    ServerMan::CountedList m_list;
};

struct FakeGroup {
    uint32_t server = 0;
    uint32_t parent = 0;  // 0: directly below the server
    std::wstring name;
};

// Groups of all servers in one map, with the nesting held in each group's server and parent.
class FakeGroupManage : public ServerMan::IGroupManageEx {
public:
    std::map<uint32_t, FakeGroup> groups;
    std::vector<uint32_t> order;
    SinkList<ServerMan::IGroupManageSink> sinks;
    // Set by the test. While it is null, GetFirstChildCameraFromGroup finds no camera.
    FakeCameraManage* cameraManage = nullptr;

    void Register(ServerMan::IGroupManageSink* s) override { sinks.Add(s); }
    bool Unregister(ServerMan::IGroupManageSink* s) override { return sinks.Remove(s); }
    uint32_t GetGroupCount() override { return static_cast<uint32_t>(groups.size()); }
    bool HasGroup(uint32_t k) override { return k != 0 && groups.count(k) != 0; }
    uint32_t GetParentServerFromGroup(uint32_t k) override { return HasGroup(k) ? groups[k].server : 0; }
    uint32_t GetParentGroupFromGroup(uint32_t k) override { return HasGroup(k) ? groups[k].parent : 0; }
    uint32_t GetFirstChildGroupFromGroup(uint32_t k) override { return FirstChild(groups[k].server, k); }
    uint32_t GetNextSibGroup(uint32_t k) override { return Sibling(k, +1); }
    uint32_t GetPrevSibGroup(uint32_t k) override { return Sibling(k, -1); }
    // Gives the first camera in tree order that sits in this very group; cameras of nested groups
    // do not count.
    uint32_t GetFirstChildCameraFromGroup(uint32_t k) override {
        if (cameraManage != nullptr && HasGroup(k))
            for (uint32_t c : cameraManage->order)
                if (cameraManage->cameras[c].group == k)
                    return c;
        return 0;
    }
    // Null for an unknown group, an empty text for a known one without a name, so callers can be
    // tested on both.
    const wchar_t* GetGroupName(uint32_t k) override {
        return HasGroup(k) ? groups[k].name.c_str() : nullptr;
    }

    // The first group directly below a server (parent 0) or below a group.
    uint32_t FirstChild(uint32_t server, uint32_t parent) {
        // Both fields have to match: parent 0 alone would mix the top groups of different servers.
        for (uint32_t g : order)
            if (groups[g].server == server && groups[g].parent == parent)
                return g;
        return 0;
    }
    // Raises no event, unlike the camera fake's Add; a test that needs one follows with RaiseAll.
    void Add(uint32_t key, const FakeGroup& group) {
        groups[key] = group;
        order.push_back(key);
    }
    template <class F>
    void RaiseAll(F f) {
        sinks.Each(f);
    }

    uint32_t GetGroupID(uint32_t) override { return {}; }
    uint32_t GetTopServerFromGroup(uint32_t) override { return {}; }
    int32_t GetGroupType(uint32_t) override { return {}; }
    int32_t GetGroupFlags(uint32_t) override { return {}; }
    void AddGroupItem(IGroupItem*) override {}
    IGroupItem* GetGroupItem(uint32_t) override { return {}; }
    void OnGroupAppend(uint32_t) override {}
    void OnGroupPreRemove(uint32_t) override {}
    void OnGroupRemove(uint32_t) override {}
    void OnGroupRename(uint32_t) override {}
    void OnGroupMove(uint32_t) override {}
    void OnGroupType(uint32_t) override {}

private:
    uint32_t Sibling(uint32_t k, int step) {
        // Siblings share the server as well as the parent group, for the same reason as in
        // FirstChild.
        return HasGroup(k) ? SiblingIn(order, k, step,
                                       [&](uint32_t o) {
                                           return groups[o].server == groups[k].server &&
                                                  groups[o].parent == groups[k].parent;
                                       })
                           : 0;
    }
};

// Servers and sub-servers in one map, linked by parent. What callers send (logins, passwords,
// names, SMS answers) is recorded for the test to read.
class FakeServerManage : public ServerMan::IServerManageEx {
public:
    std::map<uint32_t, FakeServer> servers;
    // Only servers entered here have a device record; for the rest GetServerDeviceInfo returns
    // null.
    std::map<uint32_t, ServerDeviceInfo> deviceInfo;
    std::map<uint32_t, ServerMan::ServerVersionInfo> versions;  // only servers that reported one
    std::map<uint32_t, std::wstring> names;
    std::map<uint32_t, std::wstring> passwords;
    std::vector<uint32_t> order;  // tree order
    SinkList<ServerMan::IServerManageSink> sinks;
    FakeCameraManage* cameraManage = nullptr;
    FakeGroupManage* groupManage = nullptr;
    // Starts at 1 because 0 means a failed login. Servers added by hand do not move it: after
    // Add(1, ...) the next login would take key 1 again unless the test raises this first.
    uint32_t nextKey = 1;
    // Makes a login return 0 and create no server, though the attempt still appears in logins.
    bool refuseLogin = false;
    bool refuseLogout = false;
    struct LoginCall {
        std::wstring host;
        int32_t type;
        uint32_t flags;
        std::vector<uint32_t> values;
    };
    // Holds attempts in call order, refused ones included.
    std::vector<LoginCall> logins;
    std::map<uint32_t, SMSCheckInfo> smsChecks;
    std::vector<std::pair<uint32_t, bool>> smsAnswers;  // in answer order

    void Register(ServerMan::IServerManageSink* s) override { sinks.Add(s); }
    bool Unregister(ServerMan::IServerManageSink* s) override { return sinks.Remove(s); }
    uint32_t LoginByTypeEx(const ServerMan::ServerLoginParam* p, int32_t type, uint32_t flags, uint32_t count,
                           const uint32_t* values) override {
        // LoginByType passes null values with a count of 0, which forms an empty range and so an
        // empty vector.
        logins.push_back({p->host, type, flags, std::vector<uint32_t>(values, values + count)});
        if (refuseLogin)
            return 0;
        const uint32_t key = nextKey++;
        // The new server is a top server (parent 0) with the asked type and state 0. No event is
        // raised, so the test moves it on with SetState.
        Add(key, {0, type, 0, 0});
        return key;
    }
    uint32_t LoginByType(const ServerMan::ServerLoginParam* p, int32_t type, uint32_t flags) override {
        return LoginByTypeEx(p, type, flags, 0, nullptr);
    }
    // The shorter forms pass down to LoginByTypeEx, so each kind of login lands in the same log;
    // this one counts as type 1 with no values.
    uint32_t Login(const ServerMan::ServerLoginParam* p, uint32_t flags) override {
        return LoginByType(p, 1, flags);
    }
    bool Logout(uint32_t key) override {
        if (refuseLogout || !HasServer(key))
            return false;
        // Drops the server from the map and the order only. Its name, password and other records
        // stay readable, sub-servers keep their parent key, and no event is raised.
        servers.erase(key);
        order.erase(std::find(order.begin(), order.end(), key));
        return true;
    }
    uint32_t GetServerCount() override { return static_cast<uint32_t>(servers.size()); }
    bool HasServer(uint32_t k) override { return k != 0 && servers.count(k) != 0; }
    uint32_t GetParentServerFromServer(uint32_t k) override { return HasServer(k) ? servers[k].parent : 0; }
    // A key of 0 gives the first top server, because top servers have parent 0.
    uint32_t GetFirstChildServerFromServer(uint32_t k) override {
        for (uint32_t s : order)
            if (servers[s].parent == k)
                return s;
        return 0;
    }
    uint32_t GetNextSibServer(uint32_t k) override { return Sibling(k, +1); }
    uint32_t GetPrevSibServer(uint32_t k) override { return Sibling(k, -1); }
    int32_t GetServerType(uint32_t k) override { return HasServer(k) ? servers[k].type : 0; }
    int32_t GetServerState(uint32_t k) override { return HasServer(k) ? servers[k].state : 0; }
    int32_t GetServerMSServerType(uint32_t k) override { return HasServer(k) ? servers[k].msType : 0; }
    // Only cameras outside any group count as direct children; grouped ones are reached through
    // the group fake.
    uint32_t GetFirstChildCameraFromServer(uint32_t k) override {
        if (cameraManage != nullptr)
            for (uint32_t c : cameraManage->order)
                if (cameraManage->cameras[c].server == k && cameraManage->cameras[c].group == 0)
                    return c;
        return 0;
    }

    // Silent, so a test can lay out a tree without events. The key should be new, as it is
    // appended to order each time.
    void Add(uint32_t key, const FakeServer& server) {
        servers[key] = server;
        order.push_back(key);
    }
    void SetState(uint32_t key, int32_t state) {
        // Set before the event, so a sink that asks GetServerState from its handler sees the new
        // state. Use a key already added, because the index would otherwise create a server
        // missing from order.
        servers[key].state = state;
        sinks.Each([key](auto* s) { s->OnServerStateChange(key); });
    }
    template <class F>
    void RaiseAll(F f) {
        sinks.Each(f);
    }

    bool SetDDNSURL(const wchar_t*) override { return {}; }
    const wchar_t* GetDDNSURL() override { return {}; }
    bool GetServerFlagBit1(uint32_t) override { return {}; }
    bool GetServerFlagBit0(uint32_t) override { return {}; }
    bool RefreshServer(uint32_t) override { return {}; }
    bool RefreshCameraExInfo(uint32_t, uint32_t) override { return {}; }
    bool RefreshAllCameraExInfo(uint32_t) override { return {}; }
    bool SetServerPassword(uint32_t k, const wchar_t* password) override {
        // Recorded even for an unknown server, whose call then returns false; a test can check
        // what was sent in either case.
        passwords[k] = password;
        return HasServer(k);
    }
    uint32_t GetServerParentKey(uint32_t) override { return {}; }
    const wchar_t* GetServerSecondName(uint32_t) override { return {}; }
    uint32_t GetTopServer(uint32_t) override { return {}; }
    uint32_t GetFirstChildGroupFromServer(uint32_t k) override {
        // Parent 0 asks for groups directly below the server; without a linked group fake the
        // answer is 0.
        return groupManage != nullptr && HasServer(k) ? groupManage->FirstChild(k, 0) : 0;
    }
    const ServerLoginParam* GetServerParam(uint32_t) override { return {}; }
    bool IsServerCameraListReceived(uint32_t) override { return {}; }
    bool SetServerName(uint32_t k, const wchar_t* name) override {
        names[k] = name;
        return HasServer(k);
    }
    const wchar_t* GetServerName(uint32_t k) override {
        // Null until a name is set, by the test or through SetServerName; being known as a server
        // does not matter here.
        return names.count(k) != 0 ? names[k].c_str() : nullptr;
    }
    const ServerVersionInfo* GetServerVersionInfo(uint32_t k) override {
        auto it = versions.find(k);
        // Needs both a live server and a reported version, so after a logout the answer is null
        // although the entry remains.
        return HasServer(k) && it != versions.end() ? &it->second : nullptr;
    }
    const ServerConnAddress* GetServerPeerAddress(uint32_t) override { return {}; }
    const ServerConnAddress* GetServerLocalAddress(uint32_t) override { return {}; }
    int32_t GetServerConnectKind(uint32_t) override { return {}; }
    const ServerAddressInfo* GetServerAddress(uint32_t) override { return {}; }
    const ConnServerParam* GetServerConnServerParam(uint32_t) override { return {}; }
    const SMSCheckInfo* GetServerSMSCheckInfo(uint32_t k) override {
        // Looked up with find, so asking about a server without a check leaves smsChecks
        // unchanged.
        const auto it = smsChecks.find(k);
        return it == smsChecks.end() ? nullptr : &it->second;
    }
    bool AnswerServerSMSCheck(uint32_t k, bool accept) override {
        smsAnswers.emplace_back(k, accept);
        return HasServer(k);
    }
    const LoginFlagInfo* GetServerLoginFlagInfo(uint32_t) override { return {}; }
    const ServerFlagInfo* GetServerFlagInfo(uint32_t) override { return {}; }
    bool RequestServerDeviceInfo(uint32_t) override { return {}; }
    const ServerDeviceInfo* GetServerDeviceInfo(uint32_t k) override {
        const auto it = deviceInfo.find(k);
        return it == deviceInfo.end() ? nullptr : &it->second;
    }
    void AddSubServer(IServerItem*) override {}
    IServerItem* GetServerItem(uint32_t) override { return {}; }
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
    void OnServerAnalyzeResult(uint32_t, const AnalyzeResult*) override {}
    void OnServerMSDeviceInfo(uint32_t) override {}
    void OnServerMSServerType(uint32_t) override {}
    void OnServerMSDeviceAlarm(uint32_t, const DeviceAlarmRecord*) override {}

private:
    uint32_t Sibling(uint32_t k, int step) {
        // Top servers all have parent 0, so they count as siblings of each other.
        return HasServer(k) ? SiblingIn(order, k, step,
                                        [&](uint32_t o) { return servers[o].parent == servers[k].parent; })
                            : 0;
    }
};

// Keeps the last alarm list sent for each key, so a test can see what was pushed to which server.
class FakeAlarmManage : public ServerMan::IAlarmManageEx {
public:
    SinkList<ServerMan::IAlarmManageSink> sinks;
    std::map<uint32_t, std::vector<ServerMan::AlarmEntry>> lists;
    // Needed because a null list and an empty one both leave lists[key] empty.
    std::map<uint32_t, bool> nullList;  // per server: the last list came without entries

    void Register(ServerMan::IAlarmManageSink* s) override { sinks.Add(s); }
    bool Unregister(ServerMan::IAlarmManageSink* s) override { return sinks.Remove(s); }
    bool SetAlarmList(uint32_t key, uint32_t count, const ServerMan::AlarmEntry* entries) override {
        // Replaces the earlier list instead of adding to it. With null entries the count is
        // ignored: a count of 3 and a null pointer give an empty range, not a read through null.
        lists[key].assign(entries, entries + (entries != nullptr ? count : 0));
        nullList[key] = entries == nullptr;
        return true;
    }
    bool SetAlarmEnable(uint32_t, uint8_t) override { return {}; }
    uint8_t GetAlarmEnable(uint32_t) override { return {}; }
    uint32_t GetAlarmListCount(uint32_t) override { return {}; }
    const AlarmEntry* GetAlarmList(uint32_t) override { return {}; }
};

// Only the registering works here: queries and commands answer false or null, and a test delivers
// results through sinks.Each.
class FakeIntraManage : public ServerMan::IIntraCmdManageEx {
public:
    SinkList<ServerMan::IIntraCmdManageSink> sinks;
    void Register(ServerMan::IIntraCmdManageSink* s) override { sinks.Add(s); }
    bool Unregister(ServerMan::IIntraCmdManageSink* s) override { return sinks.Remove(s); }
    const char* GetIntraText(uint32_t, uint32_t) override { return {}; }
    bool QueryMailInfo(uint32_t) override { return {}; }
    bool QueryNTPInfo(uint32_t) override { return {}; }
    bool QueryTmalInfo(uint32_t) override { return {}; }
    bool SetTmalInfo(uint32_t, const ServerConn::IntraTMALInfo*) override { return {}; }
    bool SendLinuxTestCmd(uint32_t, const ServerConn::IntraTestCommand*) override { return {}; }
};

// Timers that tick when the test says so.
class FakeWindowTimers : public IWindowTimerMan {
public:
    // Timers still running, by id. One sink may hold several and is then ticked once for each.
    std::map<uint32_t, IWindowTimerSink*> timers;
    // The interval is ignored, as no time passes here. Ids run 100, 101 and so on, and a killed
    // timer's id is not given out again.
    uint32_t SetTimer(IWindowTimerSink* sink, uint32_t) override {
        timers[m_next] = sink;
        return m_next++;
    }
    // Nothing to do: without a clock there is no waiting time to restart, and the timer stays in
    // the map.
    void ResetTimer(uint32_t, uint32_t) override {}
    void KillTimer(uint32_t id) override { timers.erase(id); }
    void OnSystemTimeChange() override {}
    void TickAll() {
        // Walks a copy, so a sink may set or kill timers in its handler. A timer killed by an
        // earlier sink in the round still ticks once more, and one set during the round waits for
        // the next call.
        for (auto [id, sink] : std::map<uint32_t, IWindowTimerSink*>(timers))
            sink->OnWindowTimer(id);
    }

private:
    uint32_t m_next = 100;
};

}  // namespace servers_test
