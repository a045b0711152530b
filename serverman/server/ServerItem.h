#pragma once
// A server node of the tree: the common base of the top item, the media-server item and the
// directory-server item. It keeps identity, names, alarm settings and the flag word, and reports
// renames and state changes through the facade's item sink.
#include <cstdint>
#include <string>
#include <vector>

#include "serverconn/MSBodies.h"

namespace ServerConn {
struct ConnAddressInfo;
}

namespace ServerMan {

class CServerManInst;

// Server states (GetServerState).
enum ServerState : int32_t {
    kServerNone = 0,
    kServerConnecting = 1,
    kServerWrongUser = 2,
    kServerWrongPassword = 3,
    kServerLoginFailed = 4,
    kServerConnected = 5,
    kServerDisconnected = 6,
    kServerConnectFailed = 7,
    kServerSMSCheckFailed = 8,
    kServerOffline = 9,
    kServerLocked = 10,
    kServerExpired = 11,
    kServerCameraListFailed = 12,  // logged in, but the camera list could not be read
    kServerResolving = 0xFF01,
    kServerResolveFailed = 0xFF02,
};

// Login types.
constexpr int32_t kServerTypeProbe = 1;
constexpr int32_t kServerTypeMedia = 2;
constexpr int32_t kServerTypeDirectory = 4;

// What a login names: host, port (16 bits), user and password; null texts count as empty.
struct ServerLoginParam {
    const wchar_t* host = nullptr;
    uint32_t port = 0;
    const wchar_t* user = nullptr;
    const wchar_t* password = nullptr;
};

struct ServerAddressInfo {
    const wchar_t* host = nullptr;
    uint16_t port = 0;
};

struct ServerVersionInfo {
    uint32_t version = 0;
    uint32_t reserved = 0;
};

// Word 0 bit 0: the server sent flags; word 1 bits 0x40 (no talk) and 0x80 (no audio), and
// bit 1 (no playback).
struct ServerFlagInfo {
    uint32_t words[3] = {};
};

struct ServerDeviceInfo {
    uint32_t version = 0;
    uint16_t main = 0;
    uint16_t sub = 0;
    std::vector<ServerConn::MSWordPair> entries;  // only for the header 1, 2, 1
};

struct AlarmEntry {
    uint32_t first = 0;
    uint32_t second = 0;
};

// Records that only a directory-server item fills.
struct ConnServerParam;
struct SMSCheckInfo;
struct LoginFlagInfo;

class IServerItem {
public:
    virtual ~IServerItem() = default;
    virtual bool Refresh() = 0;
    virtual bool RemoveAllChildren() = 0;
    virtual bool RefreshCameraExInfo(uint32_t cameraKey) = 0;
    virtual bool RefreshAllCameraExInfo() = 0;
    virtual bool SetPassword(const wchar_t* password) = 0;
    virtual uint32_t GetCameraKeyFromID(uint32_t cameraId) = 0;
    virtual uint32_t GetServerKey() = 0;
    virtual uint32_t GetParentKey() = 0;
    virtual const wchar_t* GetSecondName() = 0;
    virtual int32_t GetServerType() = 0;
    virtual int32_t GetServerState() = 0;
    virtual const ServerLoginParam* GetServerParam() = 0;
    virtual bool IsCameraListReceived() = 0;
    virtual bool SetServerName(const wchar_t* name, bool explicitName) = 0;
    virtual const wchar_t* GetServerName() = 0;
    virtual bool GetFlagBit1() = 0;
    virtual bool GetFlagBit0() = 0;
    virtual bool GetFlagBit3() = 0;
    virtual bool SetAlarmEnable(uint8_t value) = 0;
    virtual uint8_t GetAlarmEnable() = 0;
    virtual bool SetAlarmList(uint32_t count, const AlarmEntry* entries) = 0;
    virtual uint32_t GetAlarmListCount() = 0;
    virtual const AlarmEntry* GetAlarmList() = 0;
    virtual const ServerVersionInfo* GetVersionInfo() = 0;
    virtual const ServerConn::ConnAddressInfo* GetPeerAddress() = 0;
    virtual const ServerConn::ConnAddressInfo* GetLocalAddress() = 0;
    virtual int32_t GetConnectKind() = 0;
    virtual const ServerAddressInfo* GetServerAddress() = 0;
    virtual const ConnServerParam* GetConnServerParam() = 0;
    virtual const SMSCheckInfo* GetSMSCheckInfo() = 0;
    virtual bool AnswerSMSCheck(bool accept) = 0;
    virtual const LoginFlagInfo* GetLoginFlagInfo() = 0;
    virtual const ServerFlagInfo* GetServerFlagInfo() = 0;
    virtual bool RequestDeviceInfo() = 0;
    virtual const ServerDeviceInfo* GetDeviceInfo() = 0;
    virtual int32_t GetMSServerType() = 0;
    virtual void SetSecondName(const wchar_t* name) = 0;
    virtual uint32_t GetFlags() = 0;
    virtual bool GetFlagBit2() = 0;
};

class CServerItem : public IServerItem {
public:
    CServerItem(CServerManInst* inst, uint32_t key, uint32_t parentKey, int32_t type, const wchar_t* name,
                const wchar_t* secondName, int32_t state, uint32_t flags);

    uint32_t GetServerKey() override { return m_key; }
    uint32_t GetParentKey() override { return m_parentKey; }
    const wchar_t* GetSecondName() override { return m_secondName.c_str(); }
    int32_t GetServerType() override { return m_type; }
    int32_t GetServerState() override { return m_state; }
    bool SetServerName(const wchar_t* name, bool explicitName) override;
    const wchar_t* GetServerName() override { return m_name.c_str(); }
    bool GetFlagBit0() override { return (m_flags & 0x1) != 0; }
    bool GetFlagBit1() override { return (m_flags & 0x2) != 0; }
    bool GetFlagBit2() override { return (m_flags & 0x4) != 0; }
    bool GetFlagBit3() override { return (m_flags & 0x8) != 0; }
    bool SetAlarmEnable(uint8_t value) override;
    uint8_t GetAlarmEnable() override { return m_alarmEnable; }
    bool SetAlarmList(uint32_t count, const AlarmEntry* entries) override;
    uint32_t GetAlarmListCount() override { return static_cast<uint32_t>(m_alarmList.size()); }
    const AlarmEntry* GetAlarmList() override { return m_alarmList.empty() ? nullptr : m_alarmList.data(); }
    void SetSecondName(const wchar_t* name) override { m_secondName = name == nullptr ? L"" : name; }
    uint32_t GetFlags() override { return m_flags; }

    // Stores a changed state and announces it; an equal state raises nothing.
    void SetState(int32_t state);

protected:
    CServerManInst* m_inst;
    uint32_t m_key;
    uint32_t m_parentKey;
    int32_t m_type;
    int32_t m_state;
    std::wstring m_name;
    std::wstring m_secondName;
    bool m_nameExplicit = false;
    uint8_t m_alarmEnable = 0;
    std::vector<AlarmEntry> m_alarmList;
    uint32_t m_flags;
};

}  // namespace ServerMan
