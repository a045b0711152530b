#pragma once
// The server kernel: logs servers in and out, answers what the application asks about a server,
// keeps a line-state and a recorder-hardware alarm per server, and re-raises the server tree's
// server events, one interface per event.
#include <cstdint>
#include <string>
#include <vector>

#include "app/config/SettingRecords.h"
#include "app/model/servers/ServerRecords.h"
#include "base/ZelkObservable.h"

namespace ServerMan {
struct DeviceAlarmRecord;
struct ServerDeviceInfo;
}  // namespace ServerMan

struct IServerLoginExSink {
    virtual void OnServerLoginEx(uint32_t server) = 0;
};
struct IServerLoginSink {
    virtual void OnServerLogin(uint32_t server) = 0;
};
struct IServerPreLogoutSink {
    virtual void OnServerPreLogout(uint32_t server) = 0;
};
struct IServerLogoutSink {
    virtual void OnServerLogout(uint32_t server) = 0;
};
struct IServerSubLoginSink {
    virtual void OnServerSubLogin(uint32_t server) = 0;
};
struct IServerSubPreLogoutSink {
    virtual void OnServerSubPreLogout(uint32_t server) = 0;
};
struct IServerSubLogoutSink {
    virtual void OnServerSubLogout(uint32_t server) = 0;
};
struct IServerSubMoveSink {
    virtual void OnServerSubMove(uint32_t server) = 0;
};
struct IServerRenameSink {
    virtual void OnServerRename(uint32_t server) = 0;
};
struct IServerReparamSink {
    virtual void OnServerReparam(uint32_t server) = 0;
};
struct IServerStateChangeSink {
    virtual void OnServerStateChange(uint32_t server) = 0;
};
struct IServerTypeChangeSink {
    virtual void OnServerTypeChange(uint32_t server) = 0;
};
struct IServerCameraListSink {
    virtual void OnServerCameraList(uint32_t server) = 0;
};
struct IServerNeedSMSCheckSink {
    virtual void OnServerNeedSMSCheck(uint32_t server) = 0;
};
struct IServerUserTypeSink {
    virtual void OnServerUserType(uint32_t server) = 0;
};
struct IServerPriviligeSink {
    virtual void OnServerPrivilige(uint32_t server) = 0;
};
struct IServerMSDeviceInfoSink {
    virtual void OnServerMSDeviceInfo(uint32_t server) = 0;
};
struct IServerMSDeviceAlarmSink {
    virtual void OnServerMSDeviceAlarm(uint32_t server, const ServerMan::DeviceAlarmRecord* alarm) = 0;
};
struct IServerMSServerTypeSink {
    virtual void OnServerMSServerType(uint32_t server) = 0;
};
struct IServerLinestateSink {
    virtual void OnServerLinestate(uint32_t server) = 0;
};
struct IServerNVRHardwareSink {
    virtual void OnServerNVRHardware(uint32_t server) = 0;
};

class IServerKernelMan
    : public zelk::IZelkObservables<
          IServerLoginExSink, IServerLoginSink, IServerPreLogoutSink, IServerLogoutSink, IServerSubLoginSink,
          IServerSubPreLogoutSink, IServerSubLogoutSink, IServerSubMoveSink, IServerRenameSink,
          IServerReparamSink, IServerStateChangeSink, IServerTypeChangeSink, IServerCameraListSink,
          IServerNeedSMSCheckSink, IServerUserTypeSink, IServerPriviligeSink, IServerMSDeviceInfoSink,
          IServerMSDeviceAlarmSink, IServerMSServerTypeSink, IServerLinestateSink, IServerNVRHardwareSink> {
public:
    virtual bool SetDDNSURL(const std::wstring& url) = 0;
    // The new server's key at once (0 refused); the login goes on in the tree.
    virtual uint32_t Login(const ServerLoginInfo& info, int type, bool lanLogin) = 0;
    // As Login, keeping one local id with a server of type 2 or 4.
    virtual uint32_t LoginEx(const ServerLoginInfo& info, int type, bool lanLogin, int localId) = 0;
    // 0 logs out every server.
    virtual bool Logout(uint32_t server) = 0;
    virtual bool RefreshServer(uint32_t server) = 0;
    virtual bool RequestCameraMSExInfo(uint32_t server, uint32_t camera) = 0;
    // Asks the server to fetch the camera's connection-server parameters from its media or directory
    // server; they arrive later as ICameraConnServerParamSink. False when the server is not known or
    // the camera is not below it.
    virtual bool RequestCameraConnParam(uint32_t server, uint32_t camera) = 0;
    virtual bool RequestServerMSExInfo(uint32_t server) = 0;
    virtual bool SetServerPassword(uint32_t server, const std::wstring& password) = 0;
    virtual int GetServerCount() = 0;
    virtual bool HasServer(uint32_t server) = 0;
    virtual bool IsServerLanLogin(uint32_t server) = 0;
    virtual std::wstring GetServerSerial(uint32_t server) = 0;
    // -1 for a server logged in here; 0 for an unknown one.
    virtual int GetServerItemID(uint32_t server) = 0;
    virtual uint32_t GetParentServerFromServer(uint32_t server) = 0;
    virtual uint32_t GetTopServer(uint32_t server) = 0;
    virtual uint32_t GetNextSibServer(uint32_t server) = 0;
    virtual uint32_t GetPrevSibServer(uint32_t server) = 0;
    virtual uint32_t GetFirstSibServer(uint32_t server) = 0;
    virtual uint32_t GetLastSibServer(uint32_t server) = 0;
    virtual uint32_t GetFirstChildServerFromServer(uint32_t server) = 0;
    virtual uint32_t GetFirstChildGroupFromServer(uint32_t server) = 0;
    virtual uint32_t GetFirstChildCameraFromServer(uint32_t server) = 0;
    virtual uint32_t GetLastChildServerFromServer(uint32_t server) = 0;
    virtual uint32_t GetLastChildGroupFromServer(uint32_t server) = 0;
    virtual uint32_t GetLastChildCameraFromServer(uint32_t server) = 0;
    // True when a camera sits anywhere below the server, in its groups or its sub-servers.
    virtual bool HasCameras(uint32_t server) = 0;
    virtual bool SetServerName(uint32_t server, const std::wstring& name) = 0;
    virtual std::wstring GetServerName(uint32_t server) = 0;
    virtual int GetServerType(uint32_t server) = 0;
    virtual int GetServerState(uint32_t server) = 0;
    virtual bool HasServerCameraList(uint32_t server) = 0;
    virtual ServerLoginInfo GetServerParam(uint32_t server) = 0;
    // 255 while the server has not reported one, or for a server of neither known type.
    virtual int GetServerProtocolVersion(uint32_t server) = 0;
    virtual ServerConnectInfo GetServerConnectInfo(uint32_t server) = 0;
    virtual ServerConnectInfo GetServerLocalConnectInfo(uint32_t server) = 0;
    virtual int GetServerConnectKind(uint32_t server) = 0;
    virtual DeviceTextInfo GetServerAddress(uint32_t server) = 0;
    // How a directory describes the ways to a media server reached through it.
    virtual DeviceDetailInfo GetServerDetail(uint32_t server) = 0;
    virtual ServerItemText GetServerSMSCheckInfo(uint32_t server) = 0;
    // Non-zero accepts the second-factor check.
    virtual bool SetServerSMSCheckResult(uint32_t server, int result) = 0;
    virtual ServerPrivilegeInfo GetServerDSStatus(uint32_t server) = 0;
    // The login's privilege record; all zero (every right granted) when the server has none.
    virtual ServerPrivilegeInfo GetServerPrivilege(uint32_t server) = 0;
    virtual bool RequestMSDeviceInfo(uint32_t server) = 0;
    virtual int GetMSServerType(uint32_t server) = 0;
    // The tree's own record, valid until the tree changes; null when the server has none.
    virtual const ServerMan::ServerDeviceInfo* GetMSDeviceInfo(uint32_t server) = 0;
    // 0 none; otherwise the line state that raised the alarm (1 online, 2 offline).
    virtual uint8_t IsServerLinestateAlarm(uint32_t server) = 0;
    virtual std::vector<uint32_t> GetLinestateAlarmServers() = 0;
    virtual uint32_t GetNVRHardwareState(uint32_t server) = 0;
    virtual std::vector<uint32_t> GetNVRHardwareServers() = 0;
    virtual void SetServerLinestate(uint32_t server, uint8_t value) = 0;
    virtual void SetNVRHardwareState(uint32_t server, uint32_t bits) = 0;
};
