#pragma once
// The server item of a directory server: one main connection that logs in and reads the
// directory's camera, group and member lists on a refresh cycle, turning them into camera and
// group items under this server. The connection closes after five idle minutes and reopens when
// an operation needs it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serverconn/DServer.h"
#include "serverconn/ServerTimer.h"
#include "serverman/ServerManSinks.h"
#include "serverman/server/ServerItem.h"

namespace ServerMan {

class CCameraItemDServer2;
class CDServerItemHelper;
class CGroupItem;
class CMediaServerItem;

// The SMS verification the directory asked for at login.
struct SMSCheckInfo {
    uint32_t value = 0;
    uint32_t code = 0;
    const wchar_t* text = L"";
};

// Two yes/no values of the login: presence bits (1 first, 2 second), then each value as 2 (yes),
// 1 (no) or 0 (absent).
struct LoginFlagInfo {
    int32_t presence = 0;
    int32_t first = 0;
    int32_t second = 0;
};

// One entry of a directory's group list.
struct DirectoryGroupEntry {
    uint32_t id = 0;
    uint32_t parent = 0;  // 0: top level
    std::wstring name;
    uint32_t value = 0;
};

// Orders a group list parents first (arrival order otherwise); a repeated id keeps its first
// entry, and entries whose parent is never placed (orphans, cycles) are left out.
std::vector<DirectoryGroupEntry> OrderGroupsParentsFirst(const std::vector<DirectoryGroupEntry>& entries);

class CDServerItem2 : public CServerItem,
                      public ServerConn::IDServerSink,
                      public ServerConn::IServerTimerSink {
public:
    CDServerItem2(CServerManInst* inst, uint32_t key, uint32_t parentKey, const wchar_t* name,
                  const wchar_t* secondName, int32_t state, const ServerLoginParam* login, uint32_t flags);
    ~CDServerItem2() override;
    CDServerItem2(const CDServerItem2&) = delete;
    CDServerItem2& operator=(const CDServerItem2&) = delete;

    // IServerItem
    bool Refresh() override;
    bool RemoveAllChildren() override;
    bool RefreshCameraExInfo(uint32_t cameraKey) override;
    bool RefreshAllCameraExInfo() override;
    bool SetPassword(const wchar_t* password) override;
    uint32_t GetCameraKeyFromID(uint32_t cameraId) override;
    const ServerLoginParam* GetServerParam() override { return &m_login; }
    bool IsCameraListReceived() override { return m_listReported; }
    bool SetAlarmEnable(uint8_t value) override;
    bool SetAlarmList(uint32_t count, const AlarmEntry* entries) override;
    const ServerVersionInfo* GetVersionInfo() override { return m_version.get(); }
    const ServerConn::ConnAddressInfo* GetPeerAddress() override;
    const ServerConn::ConnAddressInfo* GetLocalAddress() override;
    int32_t GetConnectKind() override { return 1; }
    const ServerAddressInfo* GetServerAddress() override;
    const ConnServerParam* GetConnServerParam() override { return nullptr; }
    const SMSCheckInfo* GetSMSCheckInfo() override { return m_sms.get(); }
    bool AnswerSMSCheck(bool accept) override;
    const LoginFlagInfo* GetLoginFlagInfo() override { return (m_loginBits & 1) ? &m_loginFlags : nullptr; }
    const ServerFlagInfo* GetServerFlagInfo() override {
        return (m_loginBits & 2) ? &m_loginValues : nullptr;
    }
    bool RequestDeviceInfo() override { return false; }
    const ServerDeviceInfo* GetDeviceInfo() override { return nullptr; }
    int32_t GetMSServerType() override { return 0; }

    // IDServerSink of the main connection
    void OnConnect(uint32_t handle, int32_t result) override;
    void OnLogin(uint32_t handle, int32_t result, const ServerConn::DServerLoginInfo* info) override;
    void OnDisconnect(uint32_t handle, int32_t reason) override;
    void OnVerifyRequest(uint32_t handle, uint32_t value, uint16_t code, const wchar_t* text) override;
    void OnResponse113(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                       const ServerConn::DServerCameraEntry* entries) override;
    void OnResponse67(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                      const ServerConn::DServerCameraItem* items) override;
    void OnResponse35(uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                      const ServerConn::MSConnRequest*) override {}
    void OnResponse122(uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                       const ServerConn::DServerCameraPath*) override {}
    void OnResponse118(uint32_t, int32_t, int32_t, uint32_t, const ServerConn::DServerCameraState*) override {
    }
    void OnResponse110(uint32_t, int32_t, uint32_t, uint32_t, uint32_t,
                       const ServerConn::MSConnRequest*) override {}
    void OnResponse88(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                      const ServerConn::DServerCameraCaps* caps) override;
    void OnResponse100(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                       const ServerConn::DServerTextItem* items, const uint32_t* extra) override;
    void OnResponse102(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                       const ServerConn::DServerValuePair* pairs) override;

    // IServerTimerSink
    void OnTimer(ServerConn::IServerTimer* timer, int32_t arg) override;

    // True when busy (the request then waits for the next cycle), else whether it was sent.
    bool RequestCameraDSExInfo(const std::string& serial);
    void RequestAllCameraDSExInfo();
    CDServerItemHelper* Resolver() { return m_resolver.get(); }
    CServerManInst* Facade() { return m_inst; }
    // True once the main connection's SMS verification was answered and its login went on.
    bool VerificationPassed() const { return m_verificationPassed; }
    // Events of the media servers behind the directory, raised as this server's.
    void RelayAlarmMemo(const AlarmMemoRecord* memo);
    void RelayLogItem(const AlarmLogItem* item);
    void RelayAnalyzeResult(const AnalyzeResult* result);

private:
    // The resolver connection's sink: hands each directory event to the resolver.
    class CDServerItemSink final : public ServerConn::IDServerSink {
    public:
        void OnConnect(uint32_t handle, int32_t result) override;
        void OnLogin(uint32_t handle, int32_t result, const ServerConn::DServerLoginInfo*) override;
        void OnDisconnect(uint32_t handle, int32_t) override;
        void OnVerifyRequest(uint32_t handle, uint32_t, uint16_t, const wchar_t*) override;
        void OnResponse113(uint32_t, int32_t, uint32_t, uint32_t, uint32_t,
                           const ServerConn::DServerCameraEntry*) override {}
        void OnResponse67(uint32_t, int32_t, uint32_t, uint32_t, uint32_t,
                          const ServerConn::DServerCameraItem*) override {}
        void OnResponse35(uint32_t handle, int32_t status, int32_t kind, uint32_t, uint32_t, uint32_t count,
                          const ServerConn::MSConnRequest* servers) override;
        void OnResponse122(uint32_t handle, int32_t status, int32_t kind, uint32_t, uint32_t, uint32_t count,
                           const ServerConn::DServerCameraPath* cameras) override;
        void OnResponse118(uint32_t handle, int32_t status, int32_t kind, uint32_t count,
                           const ServerConn::DServerCameraState* states) override;
        void OnResponse110(uint32_t handle, int32_t status, uint32_t, uint32_t, uint32_t count,
                           const ServerConn::MSConnRequest* records) override;
        void OnResponse88(uint32_t handle, int32_t status, uint32_t, uint32_t, uint32_t count,
                          const ServerConn::DServerCameraCaps* caps) override;
        void OnResponse100(uint32_t, int32_t, uint32_t, uint32_t, uint32_t,
                           const ServerConn::DServerTextItem*, const uint32_t*) override {}
        void OnResponse102(uint32_t, int32_t, uint32_t, uint32_t, uint32_t,
                           const ServerConn::DServerValuePair*) override {}

        CDServerItemHelper* resolver = nullptr;
    };

    struct CameraEntry {
        uint32_t id = 0;
        std::wstring name;
        std::string serial;
    };
    using GroupEntry = DirectoryGroupEntry;
    struct SubServerEntry {
        uint32_t id = 0;
        uint32_t second = 0;
        std::string text;
        std::wstring name;
        uint8_t enabled = 0;
    };
    struct MemberEntry {
        uint32_t camera = 0;
        uint32_t group = 0;
    };
    // One list as its parts arrive; complete when every announced entry arrived.
    template <class Entry>
    struct PendingList {
        // Declared, so that std::optional sees the type as default-constructible while this class
        // is still being defined (clang does not until then, because of the member initialisers).
        PendingList() {}
        uint32_t total = 0;
        std::vector<Entry> entries;
        bool complete = false;
        bool processed = false;
    };
    struct CameraNode {
        std::unique_ptr<CCameraItemDServer2> item;
        bool seen = false;
    };
    struct GroupNode {
        std::unique_ptr<CGroupItem> item;
        bool seen = false;
    };
    struct SubServerNode {
        std::unique_ptr<CMediaServerItem> item;
        bool seen = false;
    };

    template <class Entry>
    bool AcceptPart(std::optional<PendingList<Entry>>& list, ServerConn::IServerTimer* timer, int32_t status,
                    uint32_t total, uint32_t start);
    template <class Entry>
    static bool Done(const std::optional<PendingList<Entry>>& list) {
        return !list || list->complete;
    }

    bool IsBusy();
    void Connect();
    void ResetConnection(int32_t state);
    void DropPending();
    void OnCameraListDone();
    void OnGroupListsDone();
    void ProcessCameraList();
    void ApplyCameraList();
    void ProcessGroupLists();
    void ApplyGroupList();
    void ApplyGroupMembers();
    void ProcessSubServerList();
    void ApplySubServerList();
    void RemoveSubServer(uint32_t serverId);
    void RemoveCamera(uint32_t cameraId);
    void RemoveGroup(uint32_t groupId);
    void MoveCameraToServer(uint32_t cameraId);
    void RemoveEveryChild();
    void SendDSExInfo(const std::vector<std::string>& serials);

    uint32_t m_handle = 0;
    std::unique_ptr<ServerVersionInfo> m_version;
    std::unique_ptr<SMSCheckInfo> m_sms;
    std::wstring m_smsText;
    uint32_t m_loginBits = 0;
    LoginFlagInfo m_loginFlags;
    ServerFlagInfo m_loginValues;
    ServerLoginParam m_login;
    std::wstring m_address;
    uint16_t m_port = 0;
    std::wstring m_user;
    std::wstring m_password;
    ServerAddressInfo m_addressInfo;
    ServerConn::IDServer* m_dserver = nullptr;
    ServerConn::IServerTimer* m_connectTimer = nullptr;
    ServerConn::IServerTimer* m_listTimer = nullptr;
    ServerConn::IServerTimer* m_completionTimer = nullptr;
    ServerConn::IServerTimer* m_idleTimer = nullptr;
    std::optional<PendingList<CameraEntry>> m_pendingCameras;
    std::optional<PendingList<GroupEntry>> m_pendingGroups;
    std::optional<PendingList<MemberEntry>> m_pendingMembers;
    std::optional<PendingList<SubServerEntry>> m_pendingSubServers;
    std::map<uint32_t, SubServerNode> m_subServers;
    std::map<uint32_t, uint32_t> m_serverKeys;
    std::map<uint32_t, GroupNode> m_groups;
    std::map<uint32_t, CameraNode> m_cameras;
    std::map<uint32_t, uint32_t> m_groupKeys;
    std::map<uint32_t, uint32_t> m_cameraKeys;
    bool m_listReported = false;
    bool m_verificationAsked = false;
    bool m_verificationPassed = false;
    // Declared last: destroyed first, while the items it points to still exist.
    std::unique_ptr<CDServerItemSink> m_resolverSink;
    ServerConn::IDServer* m_resolverDServer = nullptr;
    std::unique_ptr<CDServerItemHelper> m_resolver;
};

}  // namespace ServerMan
