/*
 * One class serves two kinds of server. A login record makes one that dials for itself, a
 * directory entry makes one that is connected through OpenFromDirectory, and m_link tells them
 * apart in the getters. Protocol replies come in through the IMSCommandSink methods under a
 * connection handle, while flags, version and device info are read back through getters that
 * answer null as long as no record is stored. Cameras and groups live in maps of owning nodes,
 * with a second map of plain numbers beside each.
 */
#pragma once
// The server item of a media server reached directly: it owns the protocol object and three
// timers, logs in and keeps the login alive, turns camera lists into camera and group items and
// routes every camera-level reply to its camera item.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "serverconn/IntraCmd.h"
#include "serverconn/MediaServer.h"
#include "serverconn/OnlineCmd.h"
#include "serverconn/ServerTimer.h"
#include "serverman/server/ConnServerParam.h"
#include "serverman/server/MediaReplyRouter.h"
#include "serverman/server/ServerItem.h"

namespace ServerMan {

class CCameraItemNormal;
class CDServerItemHelper;
class CGroupItem;

// One entry of a directory's sub-server list.
struct DirectoryServerEntry {
    // The texts of an entry are bare pointers, so it is good only while the storage behind them
    // lives; whatever is kept longer has to be copied.
    uint32_t id = 0;
    uint32_t second = 0;
    const char* text = nullptr;
    const wchar_t* name = nullptr;
    uint8_t enabled = 0;
};

// CServerItem supplies identity, state and stored settings, CMediaReplyRouter calls back into
// ReplyCamera and ReplySink to find a reply's receiver, and the timer sink brings in OnTimer.
class CMediaServerItem : public CServerItem, public CMediaReplyRouter, public ServerConn::IServerTimerSink {
public:
    CMediaServerItem(CServerManInst* inst, uint32_t key, uint32_t parentKey, const wchar_t* name,
                     const wchar_t* secondName, int32_t state, const ServerLoginParam* login, uint32_t flags,
                     uint32_t filterCount, const uint32_t* filter);
    // A media server that a directory lists: it never dials by itself but waits for the connection
    // parameters that the directory's resolver negotiates. The directory id is kept as parent key.
    CMediaServerItem(CServerManInst* inst, uint32_t key, uint32_t second, uint32_t directoryId,
                     const wchar_t* name, const wchar_t* secondName, int32_t state, CDServerItemHelper* link);
    // Must be defined where CCameraItemNormal and CGroupItem are complete: the node maps delete
    // them through unique_ptr, and this header only declares them.
    ~CMediaServerItem() override;
    // A copy would hold the same protocol object and timers as its source, and both destructors
    // would then face the same pointers.
    CMediaServerItem(const CMediaServerItem&) = delete;
    CMediaServerItem& operator=(const CMediaServerItem&) = delete;

    void UpdateFromDirectory(const DirectoryServerEntry& entry);
    // Opens the connection with the parameters that the directory sent for this server.
    void OpenFromDirectory(const ServerConn::MSConnRequest* params, ServerConn::IDServer* dserver);
    uint32_t GetSecondNumber() const { return m_second; }
    bool IsEnabled() const { return m_enabled; }

    // IServerItem
    bool Refresh() override;
    bool RemoveAllChildren() override;
    bool RefreshCameraExInfo(uint32_t cameraKey) override;
    bool RefreshAllCameraExInfo() override;
    bool SetPassword(const wchar_t* password) override;
    uint32_t GetCameraKeyFromID(uint32_t cameraId) override;
    // Callers have to expect null: a directory-listed server has no login record to show, and only
    // a direct one goes on to LoginParam.
    const ServerLoginParam* GetServerParam() override { return m_link != nullptr ? nullptr : LoginParam(); }
    bool IsCameraListReceived() override { return m_listAnnounced; }
    // The base versions of these two setters only store the values; passing them on to a connected
    // server takes an override.
    bool SetAlarmEnable(uint8_t value) override;
    bool SetAlarmList(uint32_t count, const AlarmEntry* entries) override;
    const ServerVersionInfo* GetVersionInfo() override { return m_version.get(); }
    const ServerConn::ConnAddressInfo* GetPeerAddress() override;
    const ServerConn::ConnAddressInfo* GetLocalAddress() override;
    // 2 stands for a server reached through a directory link, 1 for one that is dialled directly.
    int32_t GetConnectKind() override { return m_link != nullptr ? 2 : 1; }
    const ServerAddressInfo* GetServerAddress() override;
    const ConnServerParam* GetConnServerParam() override {
        return m_connParam ? m_connParam->GetParam() : nullptr;
    }
    // Constant answers: this kind of item has no SMS check and no login flag record, so a caller
    // gets null or false in any state.
    const SMSCheckInfo* GetSMSCheckInfo() override { return nullptr; }
    bool AnswerSMSCheck(bool) override { return false; }
    const LoginFlagInfo* GetLoginFlagInfo() override { return nullptr; }
    const ServerFlagInfo* GetServerFlagInfo() override { return m_flagInfo.get(); }
    bool RequestDeviceInfo() override;
    const ServerDeviceInfo* GetDeviceInfo() override { return m_deviceInfo.get(); }
    int32_t GetMSServerType() override { return m_serverKind; }

    // IMSCommandSink
    void OnConnect(int32_t handle, int32_t result) override;
    void OnLogin(int32_t handle, int32_t result) override;
    void OnServerFlags(int32_t handle, int32_t status, const uint32_t* flags) override;
    void OnDisconnect(int32_t handle, int32_t reason) override;
    void OnCameraList(int32_t handle, int32_t status, uint32_t groupCount,
                      const ServerConn::MSGroupRecord* groups, uint32_t cameraCount,
                      const ServerConn::MSCameraRecord* cameras,
                      const ServerConn::MSCameraDetail* details) override;
    void OnAlarmMemo(int32_t handle, const ServerConn::MSAlarmMemo* record) override;
    void OnLogItem(int32_t handle, uint32_t count, const ServerConn::MSLogItem* records) override;
    void OnAnalyzeResult(int32_t handle, const ServerConn::MSWordPair* record) override;
    void OnDeviceInfo(int32_t handle, int32_t status, const ServerConn::MSDeviceInfo* record) override;
    void OnDeviceAlarm(int32_t handle, int32_t status, const ServerConn::MSDeviceAlarm* record) override;

    // IServerTimerSink
    void OnTimer(ServerConn::IServerTimer* timer, int32_t arg) override;

private:
    // The node owns its camera item, so erasing the node from m_cameras destroys the item too, and
    // pointers obtained from Camera dangle from then on.
    struct CameraNode {
        std::unique_ptr<CCameraItemNormal> item;
        bool present = false;
    };
    struct GroupNode {
        std::unique_ptr<CGroupItem> item;
        bool present = false;
    };

    const ServerLoginParam* LoginParam();
    void ApplyRequestedState(int32_t state);
    void AnnounceConnParam();
    void OpenConnection();
    void LoginFailure(int32_t state);
    bool IsOurs(int32_t handle);
    void SendAlarmSettings();
    CCameraItemNormal* Camera(uint32_t cameraId);
    // Private here, yet called by the router through its virtual methods. It returns the general
    // camera type, while Camera gives the concrete one.
    CCameraItem* ReplyCamera(uint32_t cameraId) override;
    IServerManInstImpSink* ReplySink() override;
    void ApplyCameras(uint32_t count, const ServerConn::MSCameraRecord* cameras,
                      const ServerConn::MSCameraDetail* details);
    void ApplyGroups(uint32_t count, const ServerConn::MSGroupRecord* groups);
    void PlaceCameras(uint32_t count, const ServerConn::MSCameraRecord* cameras);
    void SendCameraToRoot(uint32_t cameraKey);
    void RemoveCamera(uint32_t cameraId);
    void RemoveGroup(uint32_t groupId);
    void RemoveCameras();
    void RemoveGroups();

    std::wstring m_address;
    std::wstring m_user;
    std::wstring m_password;
    // Has no default, and neither has m_requestedState, so every constructor has to set both
    // before they are read.
    uint16_t m_port;
    // Holds bare text pointers and owns nothing. A pointer into one of the strings above goes
    // stale as soon as that string is assigned again.
    ServerLoginParam m_login;
    ServerAddressInfo m_addressInfo;
    // These three records start out null and their getters pass that null on. A pointer handed out
    // earlier dies when its record is replaced.
    std::unique_ptr<ServerFlagInfo> m_flagInfo;
    std::unique_ptr<ServerDeviceInfo> m_deviceInfo;
    std::unique_ptr<ServerVersionInfo> m_version;
    int32_t m_requestedState;
    // As a set it drops duplicate ids and forgets the order in which they were given.
    std::set<uint32_t> m_filter;
    int32_t m_handle = 0;
    // True while Open runs: a report that arrives from inside it names the handle not yet stored.
    bool m_opening = false;
    bool m_failedWhileOpening = false;
    bool m_loggedIn = false;
    bool m_passwordChanged = false;
    int32_t m_serverKind = 0;
    // No member destructor releases this pointer or the timers below, so the item has to give them
    // back explicitly.
    ServerConn::IMediaServer* m_server = nullptr;
    // OnTimer receives the pointer of the timer that fired, which can be matched against these
    // fields.
    ServerConn::IServerTimer* m_connectTimer = nullptr;
    ServerConn::IServerTimer* m_listTimer = nullptr;
    ServerConn::IServerTimer* m_mediaTimer = nullptr;
    std::map<uint32_t, CameraNode> m_cameras;
    // Erasing from m_cameras leaves this map as it is, so code that drops a camera has to care for
    // both; the same goes for the two group maps.
    std::map<uint32_t, uint32_t> m_cameraKeys;
    std::map<uint32_t, GroupNode> m_groups;
    std::map<uint32_t, uint32_t> m_groupKeys;
    bool m_listAnnounced = false;
    // Directory-listed items only.
    CDServerItemHelper* m_link = nullptr;
    // Stays null until parameters are stored, which is why GetConnServerParam tests it before
    // asking for the record.
    std::unique_ptr<CConnDServerParamHelper> m_connParam;
    uint32_t m_second = 0;
    bool m_enabled = true;
};

}  // namespace ServerMan
