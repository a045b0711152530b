/*
 * Declares the kernel that stands between the server tree and the application's listeners. Tree
 * events enter through the nested CTreeSink, which holds a pointer back to the kernel; the
 * kernel's own events leave through Raise, which hands a call object to the observable of one sink
 * type. Requests and queries go by server key, and one ServerStatus per key holds the line and
 * hardware alarm state between calls. Alarm enabling and timer ticks arrive through two further
 * sink bases. The collaborators are plain pointers given once, in the constructor.
 */
#pragma once
// The application's one entry to the servers of the server tree (see IServerKernelMan.h).
#include <cstdint>
#include <map>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/servers/ConnParamAnswer.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "serverman/ServerManSinks.h"
#include "serverman/server/ServerItem.h"

// The header holds only pointers to these two and to the two tree interfaces below, so declaring
// them is enough and their headers stay out of each includer.
class ICameraKernelMan;
class IGroupKernelMan;
namespace ServerMan {
class IServerManageEx;
class IAlarmManageEx;
}  // namespace ServerMan

// The alarm state the kernel keeps per logged-in server.
struct ServerStatus {
    uint8_t linestateAlarm = 0;  // 0 none; else the line state that raised it
    uint8_t linestate = 0;       // 0 none yet, 1 online, 2 offline
    uint32_t linestateTick = 0;
    uint32_t hardwareBits = 0;
    uint32_t hardwareTick = 0;
};

class CServerKernelMan : public IServerKernelMan,
                         public ISingletonBase,
                         public IAlarmMotionEnableSink,
                         public IWindowTimerSink {
public:
    // All six collaborators are kept as plain pointers with no sign of ownership, so they have to
    // stay valid for as long as the kernel uses them.
    CServerKernelMan(IConfigSettingMan* settings, IWindowTimerMan* timers, IGroupKernelMan* groupKernel,
                     ICameraKernelMan* cameraKernel, ServerMan::IServerManageEx* serverManage,
                     ServerMan::IAlarmManageEx* alarmManage);
    ~CServerKernelMan() override;
    // Copying is barred because m_treeSink stores the address of its own kernel: a copied sink
    // would go on forwarding tree events to the original.
    CServerKernelMan(const CServerKernelMan&) = delete;
    CServerKernelMan& operator=(const CServerKernelMan&) = delete;

    // Raising the events.
    void OnServerLoginEx(uint32_t server) override;
    void OnServerLogin(uint32_t server) override;
    void OnServerPreLogout(uint32_t server) override;
    void OnServerLogout(uint32_t server) override;
    void OnServerSubLogin(uint32_t server) override;
    void OnServerSubPreLogout(uint32_t server) override;
    void OnServerSubLogout(uint32_t server) override;
    void OnServerSubMove(uint32_t server) override;
    void OnServerRename(uint32_t server) override;
    void OnServerReparam(uint32_t server) override;
    void OnServerStateChange(uint32_t server) override;
    void OnServerTypeChange(uint32_t server) override;
    void OnServerCameraList(uint32_t server) override;
    void OnServerNeedSMSCheck(uint32_t server) override;
    void OnServerUserType(uint32_t server) override;
    void OnServerPrivilige(uint32_t server) override;
    void OnServerMSDeviceInfo(uint32_t server) override;
    void OnServerMSDeviceAlarm(uint32_t server, const ServerMan::DeviceAlarmRecord* alarm) override;
    void OnServerMSServerType(uint32_t server) override;
    void OnServerLinestate(uint32_t server) override;
    void OnServerNVRHardware(uint32_t server) override;

    bool SetDDNSURL(const std::wstring& url) override;
    uint32_t Login(const ServerLoginInfo& info, int type, bool lanLogin) override;
    uint32_t LoginEx(const ServerLoginInfo& info, int type, bool lanLogin, int localId) override;
    bool Logout(uint32_t server) override;
    bool RefreshServer(uint32_t server) override;
    bool RequestCameraMSExInfo(uint32_t server, uint32_t camera) override;
    bool RequestCameraConnParam(uint32_t server, uint32_t camera) override;
    bool RequestServerMSExInfo(uint32_t server) override;
    bool SetServerPassword(uint32_t server, const std::wstring& password) override;
    int GetServerCount() override;
    bool HasServer(uint32_t server) override;
    bool IsServerLanLogin(uint32_t server) override;
    std::wstring GetServerSerial(uint32_t server) override;
    int GetServerItemID(uint32_t server) override;
    uint32_t GetParentServerFromServer(uint32_t server) override;
    uint32_t GetTopServer(uint32_t server) override;
    uint32_t GetNextSibServer(uint32_t server) override;
    uint32_t GetPrevSibServer(uint32_t server) override;
    uint32_t GetFirstSibServer(uint32_t server) override;
    uint32_t GetLastSibServer(uint32_t server) override;
    uint32_t GetFirstChildServerFromServer(uint32_t server) override;
    uint32_t GetFirstChildGroupFromServer(uint32_t server) override;
    uint32_t GetFirstChildCameraFromServer(uint32_t server) override;
    uint32_t GetLastChildServerFromServer(uint32_t server) override;
    uint32_t GetLastChildGroupFromServer(uint32_t server) override;
    uint32_t GetLastChildCameraFromServer(uint32_t server) override;
    bool HasCameras(uint32_t server) override;
    bool SetServerName(uint32_t server, const std::wstring& name) override;
    std::wstring GetServerName(uint32_t server) override;
    int GetServerType(uint32_t server) override;
    int GetServerState(uint32_t server) override;
    bool HasServerCameraList(uint32_t server) override;
    ServerLoginInfo GetServerParam(uint32_t server) override;
    int GetServerProtocolVersion(uint32_t server) override;
    ServerConnectInfo GetServerConnectInfo(uint32_t server) override;
    ServerConnectInfo GetServerLocalConnectInfo(uint32_t server) override;
    int GetServerConnectKind(uint32_t server) override;
    DeviceTextInfo GetServerAddress(uint32_t server) override;
    DeviceDetailInfo GetServerDetail(uint32_t server) override;
    ServerItemText GetServerSMSCheckInfo(uint32_t server) override;
    bool SetServerSMSCheckResult(uint32_t server, int result) override;
    ServerPrivilegeInfo GetServerDSStatus(uint32_t server) override;
    ServerPrivilegeInfo GetServerPrivilege(uint32_t server) override;
    bool RequestMSDeviceInfo(uint32_t server) override;
    int GetMSServerType(uint32_t server) override;
    // The one getter here that hands out a pointer instead of a value. The caller does not own the
    // record, so copy whatever has to be kept.
    const ServerMan::ServerDeviceInfo* GetMSDeviceInfo(uint32_t server) override;
    // Answers with a byte, not a bool, wide enough for a ServerStatus::linestateAlarm value. Test
    // it against zero: 2 (offline) compared with true is false, because true converts to 1.
    uint8_t IsServerLinestateAlarm(uint32_t server) override;
    std::vector<uint32_t> GetLinestateAlarmServers() override;
    uint32_t GetNVRHardwareState(uint32_t server) override;
    std::vector<uint32_t> GetNVRHardwareServers() override;
    void SetServerLinestate(uint32_t server, uint8_t value) override;
    void SetNVRHardwareState(uint32_t server, uint32_t bits) override;

    void OnAlarmMotionEnable() override;
    void OnWindowTimer(uint32_t timerId) override;

private:
    // The tree's server events share names with the kernel's own, so they are taken apart.
    class CTreeSink : public ServerMan::IServerManageSink {
    public:
        // Only the address is stored and nothing is called through it, which is why a kernel still
        // under construction may pass its this pointer.
        explicit CTreeSink(CServerKernelMan* kernel) : m_kernel(kernel) {}
        void OnServerSubLogin(uint32_t key) override;
        void OnServerSubPreLogout(uint32_t key) override;
        void OnServerSubLogout(uint32_t key) override;
        void OnServerSubMove(uint32_t key) override;
        void OnServerStateChange(uint32_t key) override;
        void OnServerTypeChange(uint32_t key) override;
        void OnServerRename(uint32_t key) override;
        void OnServerCameraList(uint32_t key) override;
        void OnServerNeedSMSCheck(uint32_t key) override;
        void OnServerReparam(uint32_t key) override;
        // This event and the next carry an extra "Re" compared with the kernel's OnServerUserType
        // and OnServerPrivilige, so a search for one spelling does not find the other.
        void OnServerReUserType(uint32_t key) override;
        void OnServerRePrivilige(uint32_t key) override;
        // The kernel declares no event of this name, so the empty body ends the tree's analysis
        // results here.
        void OnServerAnalyzeResult(uint32_t, const ServerMan::AnalyzeResult*) override {}
        void OnServerMSDeviceInfo(uint32_t key) override;
        void OnServerMSServerType(uint32_t key) override;
        void OnServerMSDeviceAlarm(uint32_t key, const ServerMan::DeviceAlarmRecord* alarm) override;

    private:
        bool Known(uint32_t key) const;
        CServerKernelMan* m_kernel;
    };

    // The caller names the sink type and its method; Args is deduced from the values passed, by
    // value. A uint32_t key gives COperator<Sink, Method, uint32_t>, while a bare literal 5 would
    // give int, so pass arguments in the type the method declares. The qualified Notify picks the
    // observable belonging to that sink type.
    template <class Sink, auto Method, class... Args>
    void Raise(Args... args) {
        zelk::IZelkObservable<Sink>::Notify(zelk::COperator<Sink, Method, Args...>(args...));
    }
    // localId is a pointer so that "no local id" (null) stays distinct from an id of 0. Login has
    // no such argument to give, LoginEx has.
    uint32_t LoginWith(const ServerLoginInfo& info, int type, bool lanLogin, const int* localId);
    // step is a member function that takes a key and returns a key, the shape of the tree walkers
    // above such as GetNextSibServer. Calling a virtual one through the pointer still reaches the
    // override.
    uint32_t LastOfWalk(uint32_t server, uint32_t (CServerKernelMan::*step)(uint32_t));
    ServerStatus* Status(uint32_t server);
    void UpdateLinestate(uint32_t server);
    void BuildMotionList();
    void PushMotionList(uint32_t server);
    void PushMotionListAll(uint32_t parent);
    bool HasCamerasBelow(uint32_t server, int depth);

    // Keyed by server. A std::map leaves its nodes in place, so a ServerStatus pointer survives
    // the adding and removing of other servers and dies only with its own entry.
    std::map<uint32_t, ServerStatus> m_status;
    IConfigSettingMan* m_settings;
    IGroupKernelMan* m_groupKernel;
    ICameraKernelMan* m_cameraKernel;
    ServerMan::IServerManageEx* m_serverManage;
    ServerMan::IAlarmManageEx* m_alarmManage;
    // Initialised after the pointers above it, although the constructor takes it second: members
    // follow the order of declaration, not of parameters.
    IWindowTimerMan* m_timers;
    uint32_t m_timerId = 0;
    std::vector<ServerMan::AlarmEntry> m_motionList;
    CTreeSink m_treeSink{this};
    // Reads m_cameraKernel while the members are being built, so that pointer must stay declared
    // above this line and be set in the constructor's initialiser list; assigning it in the body
    // would be too late.
    CConnParamAnswer m_connParamAnswer{m_cameraKernel};
};
