/*
 * Stands in for the managers that the core code asks for, so that a test can set facts in plain
 * fields and maps and then run that code. The test fills the maps of a FakeLocator's members, the
 * code fetches the managers through the locator, and the overridden getters read the same maps.
 * Calls without a fact behind them mostly do nothing or answer zero, false or empty. Several
 * getters look up with operator[], which adds a blank entry for an unknown key, so a mere question
 * can change what later counts and existence checks answer.
 */
#pragma once
// A locator over fakes of the camera and server kernels, the directory-server list, the local
// server, the local cameras and the play mode; every other manager is missing. The kernels answer the facts
// the tests set.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/core/tests/NullInitializeMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/ICameraLocalMan.h"
#include "app/model/servers/tests/NullCameraLocal.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/model/servers/ILocalServerMan.h"
#include "app/model/servers/IServerConfigMan.h"
#include "app/model/servers/IServerKernelListMan.h"
#include "app/model/servers/IServerKernelMan.h"

namespace coretest {

// Answers from the cameras map, keyed by camera key. Asking for the name of an unknown camera 7
// returns an empty text but also adds a blank entry, after which HasCamera(7) is true; a test of a
// missing camera should therefore check existence before other getters touch the key.
struct FakeCameraKernel : ICameraKernelMan {
    void StartPlatEvent() override {}
    void StopPlatEvent() override {}
    int GetPlatEventState() override { return 0; }
    int GetPlatServerCount() override { return 0; }
    // The facts of one camera, blank until set. As an aggregate it can be filled from a brace list
    // in declaration order, so a field inserted in the middle would shift the values of such a
    // list.
    struct Camera {
        std::wstring name, serial;
        // The direct parent server; it is set apart from the top server below, and neither is
        // worked out from the other or checked against the server kernel.
        uint32_t server = 0;
        uint32_t top = 0;
        // Handed out unchanged by GetCameraType; no capability or other fact is derived from it.
        uint32_t type = 0;
        // The model's channel number beside the type code.
        uint32_t modelChannel = 0;
        std::wstring debugInfo{};
        // Reported channel information: current channel and count; none while the count is 0.
        uint32_t channel = 0, channels = 0;
        // The id is a separate number from the map key: a camera stored under key 7 with id 3
        // answers GetCameraID(7) with 3.
        uint32_t id = 0;
        // The user class of the camera's command connection and its orientation report.
        uint32_t msUserType = 0, orientation = 0;
        // The type report's parameter word: a PTZ camera's largest zoom factor.
        uint32_t typeEx = 0;
        // Whether a request for its connection-server parameters goes out.
        bool connParamGoesOut = false;
    };
    // Filled by the test directly, since no method of this fake is meant to bring in a camera with
    // its facts.
    std::map<uint32_t, Camera> cameras;
    // The cameras whose connection-server parameters were asked for, in order.
    std::vector<uint32_t> connParamRequests;
    // Each request is logged, repeats and refused ones included; the answer comes from the
    // camera's own flag, so an unknown camera is logged and answered false.
    bool RequestConnServerParam(uint32_t camera) override {
        connParamRequests.push_back(camera);
        return cameras[camera].connParamGoesOut;
    }
    // The text is written into the caller's string and that same string is returned, so the old
    // content is lost even when the camera has no name.
    std::wstring& GetCameraName(std::wstring& out, uint32_t camera) override {
        return out = cameras[camera].name;
    }
    std::wstring& GetCameraSerial(std::wstring& out, uint32_t camera) override {
        return out = cameras[camera].serial;
    }
    // Gives 0 for a camera whose server was not set, the same value as for an unknown camera.
    uint32_t GetParentServerFromCamera(uint32_t camera) override { return cameras[camera].server; }
    // Counts without adding an entry, but it also finds blank entries that other getters have left
    // behind.
    bool HasCamera(uint32_t camera) override { return cameras.count(camera) != 0; }
    // The notifications are swallowed: none of them is recorded or alters a camera, so a test that
    // needs a new state writes it into the map before running the code.
    void OnCameraAppendEx(uint32_t) override {}
    void OnCameraAppend(uint32_t) override {}
    void OnCameraPreRemove(uint32_t) override {}
    void OnCameraRemove(uint32_t) override {}
    void OnCameraRemoveEx(uint32_t) override {}
    void OnCameraRedebugInfo(uint32_t) override {}
    void OnCameraMove(uint32_t) override {}
    void OnCameraRename(uint32_t) override {}
    void OnCameraRenameEx(uint32_t) override {}
    void OnCameraStateChange(uint32_t) override {}
    void OnCameraMediaStateChange(uint32_t) override {}
    void OnCameraQualityChange(uint32_t) override {}
    void OnCameraRecordQualityChange(uint32_t) override {}
    void OnCameraDSExInfoChange(uint32_t) override {}
    void OnCameraMSExInfoChange(uint32_t) override {}
    void OnCameraPriExInfoChange(uint32_t) override {}
    void OnCameraGetType(uint32_t) override {}
    void OnCameraGetCapability(uint32_t) override {}
    void OnCameraGetImageVersion(uint32_t) override {}
    void OnCameraUpdateImage(uint32_t, const void*, uint32_t) override {}
    void OnCameraCommandConn(uint32_t) override {}
    void OnCameraMediaConn(uint32_t) override {}
    void OnCameraConnServerParam(uint32_t) override {}
    void OnCameraReMSType(uint32_t) override {}
    void OnCameraLogEvent(uint32_t, uint32_t, uint32_t) override {}
    void OnCameraGetMailInfo(uint32_t, const void*) override {}
    void OnCameraGetNTPInfo(uint32_t, const void*) override {}
    void OnCameraCtlTMALInfo(uint32_t, const void*) override {}
    void OnCameraGetLinuxTestCmd(uint32_t, const void*) override {}
    void OnCameraPlatEvent(uint32_t, uint32_t, const wchar_t*) override {}
    void OnCameraPlatStatus() override {}
    void OnCameraPlatLogin(uint32_t, uint16_t, const wchar_t*) override {}
    void OnCameraPlatLogout(uint32_t, uint16_t, const wchar_t*) override {}
    void OnCameraMSDeviceAlarm(uint32_t, const ServerMan::DeviceAlarmRecord*) override {}
    // Stays 0 however many cameras the map holds, so code that counts cameras through the kernel
    // sees none.
    uint32_t GetCameraCount() override { return {}; }
    uint32_t GetCameraID(uint32_t camera) override { return cameras[camera].id; }
    // The reverse lookups, from id or serial to key, find nothing even when a camera in the map
    // has that id or serial.
    uint32_t GetCameraKeyFromIDEx(uint32_t, uint32_t) override { return {}; }
    uint32_t GetCameraKeyFromSerialEx(const std::wstring&, uint32_t) override { return {}; }
    bool RequestCameraMSExInfo(uint32_t) override { return {}; }
    // Reads the top field alone; no chain of parents is climbed.
    uint32_t GetTopServerFromCamera(uint32_t camera) override { return cameras[camera].top; }
    uint32_t GetParentGroupFromCamera(uint32_t) override { return {}; }
    // Zero in each sibling direction, so a walk from camera to camera ends at once; the map order
    // is not offered as a sibling order.
    uint32_t GetNextSibCamera(uint32_t) override { return {}; }
    uint32_t GetPrevSibCamera(uint32_t) override { return {}; }
    uint32_t GetFirstSibCamera(uint32_t) override { return {}; }
    uint32_t GetLastSibCamera(uint32_t) override { return {}; }
    uint32_t GetCameraExInfo(uint32_t) override { return {}; }
    uint32_t GetCameraMSExInfo(uint32_t) override { return {}; }
    uint32_t GetCameraPriExInfo(uint32_t) override { return {}; }
    // The user class can be set although HasCommandConn and GetCommandConnInfo report no
    // connection.
    uint32_t GetMSUserType(uint32_t camera) override { return cameras[camera].msUserType; }
    uint32_t GetMSConnectMode(uint32_t) override { return {}; }
    uint32_t GetCameraType(uint32_t camera) override { return cameras[camera].type; }
    uint32_t GetCameraCapability(uint32_t) override { return {}; }
    uint32_t GetCameraSubType(uint32_t) override { return {}; }
    // This is the modelChannel field; the field named channel is reported by GetChannelTypeInfo
    // instead.
    uint32_t GetCameraChannel(uint32_t camera) override { return cameras[camera].modelChannel; }
    uint32_t GetCameraTypeEx(uint32_t camera) override { return cameras[camera].typeEx; }
    uint32_t GetCameraFlags(uint32_t) override { return {}; }
    // Only this extended flag word carries the orientation; GetCameraFlags stays 0.
    uint32_t GetCameraFlagsEx(uint32_t camera) override { return cameras[camera].orientation; }
    uint32_t GetVideoModeEx(uint32_t) override { return {}; }
    uint32_t GetBootloaderVersion(uint32_t) override { return {}; }
    uint32_t GetFirmwareVersion(uint32_t) override { return {}; }
    uint32_t GetUpdateTime(uint32_t) override { return {}; }
    // Leaves the caller's string as it came, unlike GetCameraName: a string holding old text still
    // holds it afterwards.
    std::wstring& GetCameraNameEx(std::wstring& out, uint32_t) override { return out; }
    uint32_t GetCameraState(uint32_t) override { return {}; }
    uint32_t GetMediaState(uint32_t) override { return {}; }
    // The setting is refused and not kept, and GetQuality goes on returning a value-initialised
    // record.
    bool SetQuality(uint32_t, const CameraQualityInfo&) override { return {}; }
    CameraQualityInfo GetQuality(uint32_t) override { return {}; }
    CameraQualityInfo GetRecordQuality(uint32_t) override { return {}; }
    bool RequestQuality(uint32_t) override { return {}; }
    bool RequestRecordQuality(uint32_t) override { return {}; }
    bool UpdateImage(uint32_t, uint32_t, const ImageUpdateParam&) override { return {}; }
    // The request is answered false and not logged, yet GetCameraDebugInfo gives the stored text
    // whether or not it was asked for.
    bool RequestCameraDebugInfo(uint32_t) override { return {}; }
    std::wstring& GetCameraDebugInfo(std::wstring& out, uint32_t camera) override {
        return out = cameras[camera].debugInfo;
    }
    // With channel = 2 and channels = 4 the call sets current to 2 and count to 4 and returns
    // true. With channels at 0 it returns false and leaves both of the caller's variables
    // untouched, so they need values of their own beforehand.
    bool GetChannelTypeInfo(uint32_t camera, uint32_t& current, uint32_t& count) override {
        const Camera& c = cameras[camera];
        if (c.channels == 0)
            return false;
        current = c.channel;
        count = c.channels;
        return true;
    }
    // The resolution and frame-rate lists come back value-initialised and the code lookups give 0,
    // whatever type the camera has.
    CameraResList GetRESList(uint32_t) override { return {}; }
    uint32_t GetRESCode(uint32_t, uint32_t) override { return {}; }
    uint32_t GetRESName(uint32_t, uint32_t) override { return {}; }
    CameraResList GetFrameRateList(uint32_t) override { return {}; }
    uint32_t GetFrameRateCode(uint32_t, uint32_t) override { return {}; }
    uint32_t GetBitRateHigh(uint32_t, uint32_t, uint32_t) override { return {}; }
    uint32_t GetBitRateLow(uint32_t, uint32_t, uint32_t) override { return {}; }
    bool HasCommandConn(uint32_t) override { return {}; }
    bool HasMediaConn(uint32_t) override { return {}; }
    CameraConnInfo GetCommandConnInfo(uint32_t) override { return {}; }
    CameraConnInfo GetCommandConnLocalInfo(uint32_t) override { return {}; }
    CameraConnInfo GetMediaConnInfo(uint32_t) override { return {}; }
    CameraConnInfo GetMediaConnLocalInfo(uint32_t) override { return {}; }
    DeviceTextInfo GetConnServerAddr(uint32_t) override { return {}; }
    uint32_t GetConnServerType(uint32_t) override { return {}; }
    DeviceDetailInfo GetCameraDetail(uint32_t) override { return {}; }
    // The mail, time and similar queries end here: no answer is produced and no later notification
    // is raised.
    void QueryMailInfo(uint32_t) override {}
    void QueryNTPInfo(uint32_t) override {}
    void QueryTmalInfo(uint32_t) override {}
    void SetTmalInfo(uint32_t, const ServerConn::IntraTMALInfo*) override {}
    void SendLinuxTestCmd(uint32_t, const ServerConn::IntraTestCommand*) override {}
};

// Answers from the servers map in the same way as the camera kernel, with the same side effect:
// GetServerName(9) on an empty map adds a blank server, after which GetServerCount gives 1 and
// FakeServerList lists 9.
struct FakeServerKernel : IServerKernelMan {
    // The facts of one server. The links to other servers are plain keys that nothing checks, so a
    // test has to keep them consistent itself.
    struct Server {
        std::wstring name, serial;
        ServerLoginInfo login;
        // The key returned as the previous sibling, with 0 for none; it is independent of the key
        // order in which FakeServerList walks.
        uint32_t previous = 0;
        ServerPrivilegeInfo privilege;
        // The key of the server above this one; 0 ends a walk upwards.
        uint32_t parent = 0;
        int type = 0;
    };
    // An ordered map on purpose of use: FakeServerList takes its first and next server from the
    // key order.
    std::map<uint32_t, Server> servers;
    std::wstring GetServerName(uint32_t server) override { return servers[server].name; }
    ServerLoginInfo GetServerParam(uint32_t server) override { return servers[server].login; }
    std::wstring GetServerSerial(uint32_t server) override { return servers[server].serial; }
    uint32_t GetPrevSibServer(uint32_t server) override { return servers[server].previous; }
    // The size of the map, including blank servers added by a lookup.
    int GetServerCount() override { return int(servers.size()); }
    void OnServerLoginEx(uint32_t) override {}
    void OnServerLogin(uint32_t) override {}
    void OnServerPreLogout(uint32_t) override {}
    void OnServerLogout(uint32_t) override {}
    void OnServerSubLogin(uint32_t) override {}
    void OnServerSubPreLogout(uint32_t) override {}
    void OnServerSubLogout(uint32_t) override {}
    void OnServerSubMove(uint32_t) override {}
    void OnServerRename(uint32_t) override {}
    void OnServerReparam(uint32_t) override {}
    void OnServerStateChange(uint32_t) override {}
    void OnServerTypeChange(uint32_t) override {}
    void OnServerCameraList(uint32_t) override {}
    void OnServerNeedSMSCheck(uint32_t) override {}
    void OnServerUserType(uint32_t) override {}
    void OnServerPrivilige(uint32_t) override {}
    void OnServerMSDeviceInfo(uint32_t) override {}
    void OnServerMSDeviceAlarm(uint32_t, const ServerMan::DeviceAlarmRecord*) override {}
    void OnServerMSServerType(uint32_t) override {}
    void OnServerLinestate(uint32_t) override {}
    void OnServerNVRHardware(uint32_t) override {}
    bool SetDDNSURL(const std::wstring&) override { return {}; }
    // No login puts a server into the map, and the returned key is 0; a test inserts its servers
    // by hand.
    uint32_t Login(const ServerLoginInfo&, int, bool) override { return {}; }
    uint32_t LoginEx(const ServerLoginInfo&, int, bool, int) override { return {}; }
    bool Logout(uint32_t) override { return {}; }
    bool RefreshServer(uint32_t) override { return {}; }
    bool RequestCameraMSExInfo(uint32_t, uint32_t) override { return {}; }
    // The requests for cameras' connection-server parameters, as (server, camera).
    std::vector<std::pair<uint32_t, uint32_t>> connParamRequests;
    // Logs the pair and answers true whatever the keys are, whereas the camera kernel's request
    // takes its answer from the camera.
    bool RequestCameraConnParam(uint32_t server, uint32_t camera) override {
        connParamRequests.emplace_back(server, camera);
        return true;
    }
    bool RequestServerMSExInfo(uint32_t) override { return {}; }
    bool SetServerPassword(uint32_t, const std::wstring&) override { return {}; }
    // False even for a server in the map; FakeServerList::HasServer is the one that looks there.
    bool HasServer(uint32_t) override { return {}; }
    bool IsServerLanLogin(uint32_t) override { return {}; }
    // Looks up with find, so climbing adds no blank servers. With server 3 under 2 and 2 under 1,
    // the answers run 2, 1, 0; an unknown server gives 0 as well and ends the climb.
    uint32_t GetParentServerFromServer(uint32_t server) override {
        const auto it = servers.find(server);
        return it == servers.end() ? 0 : it->second.parent;
    }
    // Not worked out from the parent links, so it is 0 even where GetParentServerFromServer would
    // lead to a top.
    uint32_t GetTopServer(uint32_t) override { return {}; }
    // Only the previous sibling can be set; next, first and last give 0, so a forward walk over
    // siblings stops at its start.
    uint32_t GetNextSibServer(uint32_t) override { return {}; }
    uint32_t GetFirstSibServer(uint32_t) override { return {}; }
    uint32_t GetLastSibServer(uint32_t) override { return {}; }
    uint32_t GetFirstChildServerFromServer(uint32_t) override { return {}; }
    uint32_t GetFirstChildGroupFromServer(uint32_t) override { return {}; }
    uint32_t GetFirstChildCameraFromServer(uint32_t) override { return {}; }
    uint32_t GetLastChildServerFromServer(uint32_t) override { return {}; }
    uint32_t GetLastChildGroupFromServer(uint32_t) override { return {}; }
    uint32_t GetLastChildCameraFromServer(uint32_t) override { return {}; }
    bool HasCameras(uint32_t) override { return {}; }
    // The rename is refused and the name in the map stays.
    bool SetServerName(uint32_t, const std::wstring&) override { return {}; }
    int GetServerType(uint32_t server) override { return servers[server].type; }
    int GetServerState(uint32_t) override { return {}; }
    bool HasServerCameraList(uint32_t) override { return {}; }
    ServerConnectInfo GetServerConnectInfo(uint32_t) override { return {}; }
    ServerConnectInfo GetServerLocalConnectInfo(uint32_t) override { return {}; }
    int GetServerConnectKind(uint32_t) override { return {}; }
    DeviceTextInfo GetServerAddress(uint32_t) override { return {}; }
    DeviceDetailInfo GetServerDetail(uint32_t) override { return {}; }
    ServerItemText GetServerSMSCheckInfo(uint32_t) override { return {}; }
    bool SetServerSMSCheckResult(uint32_t, int) override { return {}; }
    ServerPrivilegeInfo GetServerDSStatus(uint32_t) override { return {}; }
    // The stored record is returned by value; GetServerDSStatus has the same return type but does
    // not read this field.
    ServerPrivilegeInfo GetServerPrivilege(uint32_t server) override { return servers[server].privilege; }
    int GetServerItemID(uint32_t) override { return {}; }
    // One fixed answer for each server, known or not; no field can change it.
    int GetServerProtocolVersion(uint32_t) override { return 255; }
    // There is no device information for any server, so callers get a null pointer and must allow
    // for it.
    const ServerMan::ServerDeviceInfo* GetMSDeviceInfo(uint32_t) override { return nullptr; }
    bool RequestMSDeviceInfo(uint32_t) override { return {}; }
    int GetMSServerType(uint32_t) override { return {}; }
    uint8_t IsServerLinestateAlarm(uint32_t) override { return {}; }
    std::vector<uint32_t> GetLinestateAlarmServers() override { return {}; }
    uint32_t GetNVRHardwareState(uint32_t) override { return {}; }
    std::vector<uint32_t> GetNVRHardwareServers() override { return {}; }
    void SetServerLinestate(uint32_t, uint8_t) override {}
    void SetNVRHardwareState(uint32_t, uint32_t) override {}
};

// The server list in key order over the fake server kernel.
class FakeServerList : public IServerKernelListMan {
public:
    // Keeps a reference and copies nothing, so the kernel has to outlive the list, and servers
    // added later show up in it.
    explicit FakeServerList(coretest::FakeServerKernel& kernel) : kernel_(kernel) {}
    // The smallest key, or 0 for an empty map; a server stored under key 0 could therefore not be
    // told from the end.
    uint32_t GetFirstServer() override {
        return kernel_.servers.empty() ? 0 : kernel_.servers.begin()->first;
    }
    // Takes the first key above the given one, which need not exist itself. With servers 2, 5 and
    // 9, both 2 and 3 lead to 5, and 9 leads to 0, the end of the walk.
    uint32_t GetNextServer(uint32_t server) override {
        const auto it = kernel_.servers.upper_bound(server);
        return it == kernel_.servers.end() ? 0 : it->first;
    }
    bool HasServer(uint32_t server) override { return kernel_.servers.count(server) != 0; }
    // Backward walks are not modelled: last and previous give 0 even when the forward walk finds
    // servers.
    uint32_t GetLastServer() override { return 0; }
    uint32_t GetPrevServer(uint32_t) override { return 0; }

private:
    coretest::FakeServerKernel& kernel_;
};

struct FakeServerConfig : IServerConfigMan {
    // Maps a host to its configured name; the other getters of this fake do not read it.
    std::map<std::wstring, std::wstring> entries;
    // The host must match letter for letter. An unknown one gives an empty name and, because of
    // find, leaves the map unchanged.
    std::wstring GetServerConfigNameByUrl(const std::wstring& host) override {
        const auto it = entries.find(host);
        return it == entries.end() ? std::wstring() : it->second;
    }
    std::wstring GetServerConfigName(int) override { return {}; }
    std::wstring GetServerConfigUrl(int) override { return {}; }
    // The way back from name to address is empty even for a name that stands in entries.
    std::wstring GetServerConfigUrlByName(const std::wstring&) override { return {}; }
    int GetServerConfigPort(const std::wstring&) override { return {}; }
    int GetServerConfigCount() override { return {}; }
};

struct FakeLocalServer : ILocalServerMan {
    // The one key that counts as the local server; 0 means there is none.
    uint32_t local = 0;
    // The test against 0 matters while no local server is set: without it key 0 would equal the
    // empty local field and pass as local.
    bool IsLocalServerHandle(uint32_t server) override { return server != 0 && server == local; }
    // Returns 0 and leaves the local field alone, so a test sets that field itself.
    uint32_t LoginLocalServer(const LocalServerInfo&) override { return {}; }
    bool UpdateLocalServer(const LocalServerInfo&) override { return {}; }
    bool HasLocalServer(int) override { return {}; }
    LocalServerInfo GetLocalServerInfo(int) override { return {}; }
    LocalServerInfo GetLocalServerInfoByHandle(uint32_t) override { return {}; }
    uint32_t GetLocalServerHandle(int) override { return {}; }
    int GetLocalServerID(uint32_t) override { return {}; }
    uint32_t GetFirstLocalServer() override { return {}; }
    uint32_t GetNextLocalServer(uint32_t) override { return {}; }
    uint32_t GetLastLocalServer() override { return {}; }
    uint32_t GetPreviousLocalServer(uint32_t) override { return {}; }
};

// Overrides the name alone; the rest of the interface is answered by NullCameraLocal.
struct FakeCameraLocal : NullCameraLocal {
    std::map<uint32_t, std::wstring> names;
    // An unknown camera gives an empty name and gains an entry in names.
    std::wstring GetLocalCameraName(uint32_t camera) override { return names[camera]; }
};

struct FakePlayMode : IPlayModeMan {
    // Starts in mode 1, live view, so a test of playback has to change it first.
    int mode = 1;
    // Takes any number unchecked and does not call OnPrePlayMode or OnPlayMode, so a mode change
    // here tells nobody.
    void SetPlayMode(int m) override { mode = m; }
    int GetPlayMode() override { return mode; }
    void OnPlayMode() override {}
    void OnPrePlayMode() override {}
};

// Owns the fakes as members and hands out pointers to them, so those pointers last as long as the
// locator and must not be deleted. Managers without an override here are left to
// CNullInitializeMan.
struct FakeLocator : CNullInitializeMan {
    FakeCameraLocal cameraLocal;
    FakePlayMode playMode;
    FakeCameraKernel cameras;
    FakeServerKernel servers;
    FakeServerConfig serverConfig;
    FakeLocalServer localServer;
    // Bound to this locator's own servers, so both show the same map. A copied locator would have
    // a list still reading the first one's servers, so a test should keep to one object.
    FakeServerList serverList{servers};
    IServerKernelListMan* GetServerKernelListMan() override { return &serverList; }
    IServerConfigMan* GetServerConfigMan() override { return &serverConfig; }
    IPlayModeMan* GetPlayModeMan() override { return &playMode; }
    ICameraKernelMan* GetCameraKernelMan() override { return &cameras; }
    IServerKernelMan* GetServerKernelMan() override { return &servers; }
    ILocalServerMan* GetLocalServerMan() override { return &localServer; }
    ICameraLocalMan* GetCameraLocalMan() override { return &cameraLocal; }
};

}  // namespace coretest
