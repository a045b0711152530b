/*
 * Nearly every query tests m_delegate first. While it is null the item answers from its own
 * members, from the CServerItem base, or with false, 0 or null; once it is set, the delegate's
 * answer replaces all of these. Control arrives through three callbacks, OnParsed, OnServerType
 * and OnTimer, and HandOver is the private step that takes a server type. GetConnectKind and
 * GetConnServerParam are the exceptions, since both give fixed answers whether or not a delegate
 * exists.
 */
#pragma once
// The permanent node of one login: it resolves the address when it is a name, probes what kind of
// server answers, then hands over to a media-server item (its delegate) and forwards to it, while
// names, the login record and the flag word stay here. Failures are states retried every 60 s.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serverconn/ServerTimer.h"
#include "serverconn/ServerType.h"
#include "serverman/server/ServerItem.h"

namespace ServerMan {

class CServerParserManage;

class CTopServerItem : public CServerItem,
                       public ServerConn::IServerTypeSink,
                       public ServerConn::IServerTimerSink {
public:
    CTopServerItem(CServerParserManage* parser, CServerManInst* inst, uint32_t key, uint32_t parentKey,
                   int32_t type, const wchar_t* name, const wchar_t* secondName, int32_t state,
                   const ServerLoginParam* login, uint32_t flags, uint32_t filterCount,
                   const uint32_t* filter);
    ~CTopServerItem() override;
    // Deleting the copies also suppresses the implicit moves, so an item keeps one address for
    // life. That matters for an object handed out as a callback sink.
    CTopServerItem(const CTopServerItem&) = delete;
    CTopServerItem& operator=(const CTopServerItem&) = delete;

    bool Refresh() override;
    // False has two meanings here and in the similar forwards below: there is no delegate yet, or
    // the delegate itself refused.
    bool RemoveAllChildren() override { return m_delegate ? m_delegate->RemoveAllChildren() : false; }
    bool RefreshCameraExInfo(uint32_t key) override {
        return m_delegate ? m_delegate->RefreshCameraExInfo(key) : false;
    }
    bool RefreshAllCameraExInfo() override {
        return m_delegate ? m_delegate->RefreshAllCameraExInfo() : false;
    }
    bool SetPassword(const wchar_t* password) override;
    // 0 is the answer while no delegate exists, so a caller must not take it for a usable camera
    // key.
    uint32_t GetCameraKeyFromID(uint32_t id) override {
        return m_delegate ? m_delegate->GetCameraKeyFromID(id) : 0;
    }
    int32_t GetServerType() override { return m_delegate ? m_delegate->GetServerType() : m_type; }
    // With a delegate present m_state is not consulted, so writing it then changes nothing that
    // callers see.
    int32_t GetServerState() override { return m_delegate ? m_delegate->GetServerState() : m_state; }
    const ServerLoginParam* GetServerParam() override;
    bool IsCameraListReceived() override { return m_delegate ? m_delegate->IsCameraListReceived() : false; }
    // The qualified base call is needed: an unqualified SetAlarmEnable would dispatch back to this
    // override and recurse without end.
    bool SetAlarmEnable(uint8_t value) override {
        return m_delegate ? m_delegate->SetAlarmEnable(value) : CServerItem::SetAlarmEnable(value);
    }
    uint8_t GetAlarmEnable() override { return m_delegate ? m_delegate->GetAlarmEnable() : m_alarmEnable; }
    // A list stored in the base before hand-over is no longer read once a delegate exists, so it
    // stays visible only if the delegate receives it too.
    bool SetAlarmList(uint32_t count, const AlarmEntry* entries) override {
        return m_delegate ? m_delegate->SetAlarmList(count, entries)
                          : CServerItem::SetAlarmList(count, entries);
    }
    uint32_t GetAlarmListCount() override {
        return m_delegate ? m_delegate->GetAlarmListCount() : CServerItem::GetAlarmListCount();
    }
    const AlarmEntry* GetAlarmList() override {
        return m_delegate ? m_delegate->GetAlarmList() : CServerItem::GetAlarmList();
    }
    // Null until a delegate exists, as with the other record getters that forward, so callers have
    // to test the pointer.
    const ServerVersionInfo* GetVersionInfo() override {
        return m_delegate ? m_delegate->GetVersionInfo() : nullptr;
    }
    const ServerConn::ConnAddressInfo* GetPeerAddress() override {
        return m_delegate ? m_delegate->GetPeerAddress() : nullptr;
    }
    const ServerConn::ConnAddressInfo* GetLocalAddress() override {
        return m_delegate ? m_delegate->GetLocalAddress() : nullptr;
    }
    // Answered here even with a delegate, so a caller holding this node does not see the
    // delegate's own connect kind.
    int32_t GetConnectKind() override { return 1; }
    const ServerAddressInfo* GetServerAddress() override;
    const ConnServerParam* GetConnServerParam() override { return nullptr; }
    const SMSCheckInfo* GetSMSCheckInfo() override {
        return m_delegate ? m_delegate->GetSMSCheckInfo() : nullptr;
    }
    bool AnswerSMSCheck(bool accept) override {
        return m_delegate ? m_delegate->AnswerSMSCheck(accept) : false;
    }
    const LoginFlagInfo* GetLoginFlagInfo() override {
        return m_delegate ? m_delegate->GetLoginFlagInfo() : nullptr;
    }
    const ServerFlagInfo* GetServerFlagInfo() override {
        return m_delegate ? m_delegate->GetServerFlagInfo() : nullptr;
    }
    bool RequestDeviceInfo() override { return m_delegate ? m_delegate->RequestDeviceInfo() : false; }
    const ServerDeviceInfo* GetDeviceInfo() override {
        return m_delegate ? m_delegate->GetDeviceInfo() : nullptr;
    }
    int32_t GetMSServerType() override { return m_delegate ? m_delegate->GetMSServerType() : 0; }

    void OnServerType(const wchar_t* address, uint16_t port, const wchar_t* userName, const wchar_t* password,
                      int32_t result, int32_t linkKind) override;
    void OnTimer(ServerConn::IServerTimer* timer, int32_t arg) override;
    // The resolver's answer for this item.
    void OnParsed(bool success, const std::wstring& address, uint16_t port);

    // A borrowed pointer, null before hand-over. Ownership stays with m_delegate, so it must not
    // be kept beyond the delegate's life.
    IServerItem* Delegate() { return m_delegate.get(); }

private:
    void HandOver(int32_t type);

    // Raw pointers are not released by member destruction, so the probe and the timer need an
    // explicit release.
    ServerConn::IServerType* m_probe = nullptr;
    ServerConn::IServerTimer* m_timer = nullptr;
    // Members are destroyed in reverse order, so m_login to m_filter go before the delegate unless
    // the destructor resets it first.
    std::unique_ptr<IServerItem> m_delegate;
    CServerParserManage* m_parser;
    ServerLoginParam m_login;
    std::wstring m_host;
    // Has no default, as m_probePort below has none, so it must be assigned before it is read.
    uint16_t m_port;
    std::wstring m_user;
    std::wstring m_password;
    ServerAddressInfo m_address;
    bool m_resolved = false;
    std::wstring m_probeAddress;
    uint16_t m_probePort;
    std::vector<uint32_t> m_filter;
};

}  // namespace ServerMan
