/*
 * Defines the interface through which callers work with servers, the fan-out of server events to
 * registered sinks, and the concrete manager that joins the two. Calls name a server by a numeric
 * key, and 0 stands for no server. Item events enter CServerManage through its IServerManageSink
 * side and pass to m_observable, which drops those with key 0 and raises the rest to the
 * registered sinks. m_top owns the top-level items while m_all holds plain pointers, so both
 * tables must be kept in step. Address lookups run through m_parser, whose answer comes back later
 * through OnServerParsed.
 */
#pragma once
// The application's door to servers: logs them in and out, keeps the key -> item tables, answers
// every per-server question and raises the sixteen server events.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "serverman/Observable.h"
#include "serverman/ServerManSinks.h"
#include "serverman/server/ServerItem.h"

namespace ServerMan {

class CServerManInst;
// Forward declarations are enough for the members below, since a unique_ptr needs the complete
// type only where it is created, reset or destroyed.
class CServerParserManage;
class CTopServerItem;

// Wide form of a connection end's address.
struct ServerConnAddress {
    // Points to text held elsewhere. Copying this struct copies the pointer and not the
    // characters, so keep a string of your own if the address must outlive its source.
    const wchar_t* address = nullptr;
    uint32_t port = 0;
    uint32_t linkKind = 0;
};

// The calling side of the manager. It returns pointers to records and strings instead of copies,
// so callers that keep a value beyond the next call or event should copy it.
class IServerManage {
public:
    virtual void Register(IServerManageSink* sink) = 0;
    virtual bool Unregister(IServerManageSink* sink) = 0;
    // CServerParserManage stores a null prefix as an empty one, and QueryDDNS refuses an empty
    // prefix, so null turns the DDNS step off and leaves the ordinary host lookup.
    virtual bool SetDDNSURL(const wchar_t* prefix) = 0;
    virtual const wchar_t* GetDDNSURL() = 0;
    // The new server key, or 0; progress arrives as server state events.
    virtual uint32_t LoginByTypeEx(const ServerLoginParam* param, int32_t type, uint32_t flags,
                                   uint32_t count, const uint32_t* cameraIds) = 0;
    virtual uint32_t LoginByType(const ServerLoginParam* param, int32_t type, uint32_t flags) = 0;
    virtual uint32_t Login(const ServerLoginParam* param, uint32_t flags) = 0;
    // 0 logs out every server.
    virtual bool Logout(uint32_t key) = 0;
    virtual bool GetServerFlagBit1(uint32_t key) = 0;
    virtual bool GetServerFlagBit0(uint32_t key) = 0;
    // For a top-level server still waiting to retry, CTopServerItem::Refresh only shortens the
    // wait. With a lookup or probe already under way it starts nothing new and still returns true.
    virtual bool RefreshServer(uint32_t key) = 0;
    virtual bool RefreshCameraExInfo(uint32_t key, uint32_t cameraKey) = 0;
    virtual bool RefreshAllCameraExInfo(uint32_t key) = 0;
    // CTopServerItem keeps the new password for its next attempt and also hands it to its delegate
    // if the server type is already settled.
    virtual bool SetServerPassword(uint32_t key, const wchar_t* password) = 0;
    virtual uint32_t GetServerCount() = 0;
    virtual bool HasServer(uint32_t key) = 0;
    virtual uint32_t GetServerParentKey(uint32_t key) = 0;
    virtual const wchar_t* GetServerSecondName(uint32_t key) = 0;
    virtual uint32_t GetParentServerFromServer(uint32_t key) = 0;
    virtual uint32_t GetTopServer(uint32_t key) = 0;
    virtual uint32_t GetFirstChildServerFromServer(uint32_t key) = 0;
    virtual uint32_t GetNextSibServer(uint32_t key) = 0;
    virtual uint32_t GetPrevSibServer(uint32_t key) = 0;
    virtual uint32_t GetFirstChildGroupFromServer(uint32_t key) = 0;
    virtual uint32_t GetFirstChildCameraFromServer(uint32_t key) = 0;
    virtual int32_t GetServerType(uint32_t key) = 0;
    // A top-level server moves through resolving and connecting before its type is known. A failed
    // lookup or probe sets a failure state, but the item tries again by itself, so such a state is
    // not final.
    virtual int32_t GetServerState(uint32_t key) = 0;
    // CTopServerItem refills one member record on each such request and points it at its own
    // strings, so the result is valid only while that item lives and its strings stay unchanged.
    virtual const ServerLoginParam* GetServerParam(uint32_t key) = 0;
    virtual bool IsServerCameraListReceived(uint32_t key) = 0;
    virtual bool SetServerName(uint32_t key, const wchar_t* name) = 0;
    virtual const wchar_t* GetServerName(uint32_t key) = 0;
    virtual const ServerVersionInfo* GetServerVersionInfo(uint32_t key) = 0;
    virtual const ServerConnAddress* GetServerPeerAddress(uint32_t key) = 0;
    virtual const ServerConnAddress* GetServerLocalAddress(uint32_t key) = 0;
    virtual int32_t GetServerConnectKind(uint32_t key) = 0;
    // CTopServerItem reports the host and port given at login here, not the address that the
    // resolver found for them.
    virtual const ServerAddressInfo* GetServerAddress(uint32_t key) = 0;
    virtual const ConnServerParam* GetServerConnServerParam(uint32_t key) = 0;
    virtual const SMSCheckInfo* GetServerSMSCheckInfo(uint32_t key) = 0;
    virtual bool AnswerServerSMSCheck(uint32_t key, bool accept) = 0;
    virtual const LoginFlagInfo* GetServerLoginFlagInfo(uint32_t key) = 0;
    virtual const ServerFlagInfo* GetServerFlagInfo(uint32_t key) = 0;
    virtual bool RequestServerDeviceInfo(uint32_t key) = 0;
    virtual const ServerDeviceInfo* GetServerDeviceInfo(uint32_t key) = 0;
    virtual int32_t GetServerMSServerType(uint32_t key) = 0;
    virtual ~IServerManage() = default;
};

// The manager as the rest of the library sees it: the public calls plus the sink side, so that
// item events can be delivered to the same object, and access to the items themselves.
class IServerManageEx : public IServerManage, public IServerManageSink {
public:
    // Takes a bare pointer, and the table of all items stores bare pointers too, so adding an item
    // there does not transfer its ownership to that table.
    virtual void AddSubServer(IServerItem* item) = 0;
    // The result is a borrowed pointer. Do not delete it or keep it past the server's logout.
    virtual IServerItem* GetServerItem(uint32_t key) = 0;
};

// Turns one call into a call on the registered sinks. Each operator type fixes the sink method at
// compile time and carries the arguments, and Raise applies it. A new event needs both an operator
// alias and an override here, plus the forwarding method in CServerManage.
class CServerManageObservable : public IServerManObservable<IServerManageSink> {
public:
    using CSubLoginOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerSubLogin, uint32_t>;
    using CSubPreLogoutOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerSubPreLogout, uint32_t>;
    using CSubLogoutOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerSubLogout, uint32_t>;
    using CSubMoveOperator = CEventOperator<IServerManageSink, &IServerManageSink::OnServerSubMove, uint32_t>;
    using CStateChangeOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerStateChange, uint32_t>;
    using CTypeChangeOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerTypeChange, uint32_t>;
    using CRenameOperator = CEventOperator<IServerManageSink, &IServerManageSink::OnServerRename, uint32_t>;
    using CCameraListOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerCameraList, uint32_t>;
    using CNeedSMSCheckOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerNeedSMSCheck, uint32_t>;
    using CReparamOperator = CEventOperator<IServerManageSink, &IServerManageSink::OnServerReparam, uint32_t>;
    using CReUserTypeOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerReUserType, uint32_t>;
    using CRePriviligeOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerRePrivilige, uint32_t>;
    using CAnalyzeResultOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerAnalyzeResult, uint32_t,
                       const AnalyzeResult*>;
    using CMSDeviceInfoOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerMSDeviceInfo, uint32_t>;
    using CMSServerTypeOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerMSServerType, uint32_t>;
    using CMSDeviceAlarmOperator =
        CEventOperator<IServerManageSink, &IServerManageSink::OnServerMSDeviceAlarm, uint32_t,
                       const DeviceAlarmRecord*>;

    // Key 0 means no server, so the event stops here and sinks never have to test for it. The
    // other handlers in this class apply the same test.
    void OnServerSubLogin(uint32_t key) override {
        if (key != 0)
            Raise(CSubLoginOperator(key));
    }
    void OnServerSubPreLogout(uint32_t key) override {
        if (key != 0)
            Raise(CSubPreLogoutOperator(key));
    }
    void OnServerSubLogout(uint32_t key) override {
        if (key != 0)
            Raise(CSubLogoutOperator(key));
    }
    void OnServerSubMove(uint32_t key) override {
        if (key != 0)
            Raise(CSubMoveOperator(key));
    }
    void OnServerStateChange(uint32_t key) override {
        if (key != 0)
            Raise(CStateChangeOperator(key));
    }
    void OnServerTypeChange(uint32_t key) override {
        if (key != 0)
            Raise(CTypeChangeOperator(key));
    }
    void OnServerRename(uint32_t key) override {
        if (key != 0)
            Raise(CRenameOperator(key));
    }
    void OnServerCameraList(uint32_t key) override {
        if (key != 0)
            Raise(CCameraListOperator(key));
    }
    void OnServerNeedSMSCheck(uint32_t key) override {
        if (key != 0)
            Raise(CNeedSMSCheckOperator(key));
    }
    void OnServerReparam(uint32_t key) override {
        if (key != 0)
            Raise(CReparamOperator(key));
    }
    void OnServerReUserType(uint32_t key) override {
        if (key != 0)
            Raise(CReUserTypeOperator(key));
    }
    void OnServerRePrivilige(uint32_t key) override {
        if (key != 0)
            Raise(CRePriviligeOperator(key));
    }
    // Needs a result as well as a key, so sinks may read the pointer without a null test. The
    // operator carries the pointer itself, so the record must stay valid until Raise is done with
    // it.
    void OnServerAnalyzeResult(uint32_t key, const AnalyzeResult* result) override {
        if (key != 0 && result != nullptr)
            Raise(CAnalyzeResultOperator(key, result));
    }
    void OnServerMSDeviceInfo(uint32_t key) override {
        if (key != 0)
            Raise(CMSDeviceInfoOperator(key));
    }
    void OnServerMSServerType(uint32_t key) override {
        if (key != 0)
            Raise(CMSServerTypeOperator(key));
    }
    // Follows the same rule as OnServerAnalyzeResult: a null alarm raises nothing, and the record
    // belongs to the caller.
    void OnServerMSDeviceAlarm(uint32_t key, const DeviceAlarmRecord* alarm) override {
        if (key != 0 && alarm != nullptr)
            Raise(CMSDeviceAlarmOperator(key, alarm));
    }
};

// The concrete manager. The parser keeps a bare pointer back to it, and top-level items keep one
// to the parser, so the manager must stay at one address and outlive lookups in progress.
class CServerManage : public IServerManageEx {
public:
    explicit CServerManage(CServerManInst* inst);
    // Defined out of line because destroying m_top and m_parser needs the complete types, which
    // are only forward-declared in this header.
    ~CServerManage() override;
    // A copy could not share the items, which have a single owner, and the parser would go on
    // answering the original object.
    CServerManage(const CServerManage&) = delete;
    CServerManage& operator=(const CServerManage&) = delete;

    // Registration belongs to the observable alone. A sink must unregister before it is destroyed,
    // or later events would reach a dead object.
    void Register(IServerManageSink* sink) override { m_observable.Register(sink); }
    bool Unregister(IServerManageSink* sink) override { return m_observable.Unregister(sink); }
    bool SetDDNSURL(const wchar_t* prefix) override;
    const wchar_t* GetDDNSURL() override;
    // A CTopServerItem copies the login strings and the camera list into its own members. It does
    // no network work while being built, so a key that comes back says nothing yet about whether
    // the server can be reached.
    uint32_t LoginByTypeEx(const ServerLoginParam* param, int32_t type, uint32_t flags, uint32_t count,
                           const uint32_t* cameraIds) override;
    // Passes count 0 and a null list, which CTopServerItem takes as no camera filter at all, not
    // as a filter that admits no camera.
    uint32_t LoginByType(const ServerLoginParam* param, int32_t type, uint32_t flags) override {
        return LoginByTypeEx(param, type, flags, 0, nullptr);
    }
    // Leaves the type open. CTopServerItem skips the probe only for the media and directory types;
    // with another type it asks the server what it is and then builds the matching delegate.
    uint32_t Login(const ServerLoginParam* param, uint32_t flags) override {
        return LoginByType(param, kServerTypeProbe, flags);
    }
    // A lookup still running for the server need not be stopped first, because its answer is
    // dropped once the key is gone.
    bool Logout(uint32_t key) override;
    bool GetServerFlagBit1(uint32_t key) override;
    bool GetServerFlagBit0(uint32_t key) override;
    bool RefreshServer(uint32_t key) override;
    bool RefreshCameraExInfo(uint32_t key, uint32_t cameraKey) override;
    bool RefreshAllCameraExInfo(uint32_t key) override;
    bool SetServerPassword(uint32_t key, const wchar_t* password) override;
    uint32_t GetServerCount() override;
    // Uses count and not operator[], which would insert a null item for an unknown key and make
    // later lookups believe that the server exists.
    bool HasServer(uint32_t key) override { return key != 0 && m_all.count(key) != 0; }
    uint32_t GetServerParentKey(uint32_t key) override;
    const wchar_t* GetServerSecondName(uint32_t key) override;
    uint32_t GetParentServerFromServer(uint32_t key) override;
    uint32_t GetTopServer(uint32_t key) override;
    uint32_t GetFirstChildServerFromServer(uint32_t key) override;
    uint32_t GetNextSibServer(uint32_t key) override;
    uint32_t GetPrevSibServer(uint32_t key) override;
    uint32_t GetFirstChildGroupFromServer(uint32_t key) override;
    uint32_t GetFirstChildCameraFromServer(uint32_t key) override;
    int32_t GetServerType(uint32_t key) override;
    int32_t GetServerState(uint32_t key) override;
    const ServerLoginParam* GetServerParam(uint32_t key) override;
    bool IsServerCameraListReceived(uint32_t key) override;
    bool SetServerName(uint32_t key, const wchar_t* name) override;
    const wchar_t* GetServerName(uint32_t key) override;
    const ServerVersionInfo* GetServerVersionInfo(uint32_t key) override;
    const ServerConnAddress* GetServerPeerAddress(uint32_t key) override;
    const ServerConnAddress* GetServerLocalAddress(uint32_t key) override;
    int32_t GetServerConnectKind(uint32_t key) override;
    const ServerAddressInfo* GetServerAddress(uint32_t key) override;
    const ConnServerParam* GetServerConnServerParam(uint32_t key) override;
    const SMSCheckInfo* GetServerSMSCheckInfo(uint32_t key) override;
    bool AnswerServerSMSCheck(uint32_t key, bool accept) override;
    const LoginFlagInfo* GetServerLoginFlagInfo(uint32_t key) override;
    const ServerFlagInfo* GetServerFlagInfo(uint32_t key) override;
    bool RequestServerDeviceInfo(uint32_t key) override;
    const ServerDeviceInfo* GetServerDeviceInfo(uint32_t key) override;
    int32_t GetServerMSServerType(uint32_t key) override;

    void AddSubServer(IServerItem* item) override;
    IServerItem* GetServerItem(uint32_t key) override;

    // Events from the facade's item sink.
    void OnServerSubLogin(uint32_t key) override { m_observable.OnServerSubLogin(key); }
    // Like most handlers here it adds nothing of its own: the observable tests the key and raises
    // the event before this call returns to the item's sink.
    void OnServerSubPreLogout(uint32_t key) override { m_observable.OnServerSubPreLogout(key); }
    // The one event whose handler is not a plain forward in this header. Keep its body in mind
    // when changing how items leave the tables.
    void OnServerSubLogout(uint32_t key) override;
    void OnServerSubMove(uint32_t key) override { m_observable.OnServerSubMove(key); }
    void OnServerStateChange(uint32_t key) override { m_observable.OnServerStateChange(key); }
    void OnServerTypeChange(uint32_t key) override { m_observable.OnServerTypeChange(key); }
    void OnServerRename(uint32_t key) override { m_observable.OnServerRename(key); }
    void OnServerCameraList(uint32_t key) override { m_observable.OnServerCameraList(key); }
    void OnServerNeedSMSCheck(uint32_t key) override { m_observable.OnServerNeedSMSCheck(key); }
    void OnServerReparam(uint32_t key) override { m_observable.OnServerReparam(key); }
    void OnServerReUserType(uint32_t key) override { m_observable.OnServerReUserType(key); }
    void OnServerRePrivilige(uint32_t key) override { m_observable.OnServerRePrivilige(key); }
    // The null test for the result is left to the observable, so this layer can pass on whatever
    // it gets.
    void OnServerAnalyzeResult(uint32_t key, const AnalyzeResult* r) override {
        m_observable.OnServerAnalyzeResult(key, r);
    }
    void OnServerMSDeviceInfo(uint32_t key) override { m_observable.OnServerMSDeviceInfo(key); }
    void OnServerMSServerType(uint32_t key) override { m_observable.OnServerMSServerType(key); }
    void OnServerMSDeviceAlarm(uint32_t key, const DeviceAlarmRecord* a) override {
        m_observable.OnServerMSDeviceAlarm(key, a);
    }

    // The resolver's answer, on the interface thread; dropped when the server went meanwhile.
    void OnServerParsed(uint32_t key, bool success, const std::wstring& address, uint16_t port);

private:
    // Takes a key from outside, which may be 0 or belong to a server that has already logged out,
    // so callers have to deal with a missing item.
    IServerItem* Item(uint32_t key);
    // Yields the concrete top-level type, needed for calls such as CTopServerItem::OnParsed that
    // have meaning only for a server with its own address to resolve.
    CTopServerItem* Top(uint32_t key);
    // Works with the manager's single m_address and m_addressText, not with one record per server.
    // A caller that needs a peer and a local address side by side should copy the first before
    // asking for the second.
    const ServerConnAddress* ConvertAddress(const ServerConn::ConnAddressInfo* info);

    CServerManInst* m_inst;
    // Holds the registered sinks. The manager is itself a sink but only feeds this object;
    // registering the manager with it would send every event round in a circle.
    CServerManageObservable m_observable;
    // Does not own its items. An entry must go when its item is destroyed, or HasServer would
    // still say yes and a lookup would return a dangling pointer.
    std::map<uint32_t, IServerItem*> m_all;
    // Owns the top-level items: erasing an entry destroys the item and, with it, the delegate that
    // carries the live connection.
    std::map<uint32_t, std::unique_ptr<CTopServerItem>> m_top;
    std::wstring m_emptyName;
    ServerConnAddress m_address;
    // Backs the address pointer in m_address, so changing this string can invalidate a pointer
    // handed out earlier.
    std::wstring m_addressText;
    // Declared last and so destroyed first among the members. Its destructor discards pending
    // requests, so no answer can reach OnServerParsed while the tables are being torn down. The
    // items' bare pointers to it must not be used after that.
    std::unique_ptr<CServerParserManage> m_parser;
};

}  // namespace ServerMan
