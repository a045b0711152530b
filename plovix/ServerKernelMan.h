#pragma once
// The control's side of the server tree: its own tree instance, the DDNS query prefix it hands to
// the tree, the list of servers the page logged in, and the server events raised at the page.
#include <cstdint>
#include <map>
#include <string>

#include "serverman/ServerManSinks.h"

namespace ServerMan {
class IServerManInst;
class IServerManageEx;
class IGroupManageEx;
class ICameraManageEx;
class IMediaManageEx;
class IOnlineCmdManageEx;
}  // namespace ServerMan

namespace plovix {

class CPlovix;

class IServerKernelMan {
public:
    virtual ServerMan::IServerManageEx* GetServerManage() = 0;
    virtual ServerMan::IGroupManageEx* GetGroupManage() = 0;
    virtual ServerMan::ICameraManageEx* GetCameraManage() = 0;
    virtual ServerMan::IMediaManageEx* GetMediaManage() = 0;
    virtual ServerMan::IOnlineCmdManageEx* GetOnlineCmdManage() = 0;

protected:
    ~IServerKernelMan() = default;
};

// Owns the control's server-tree instance for its whole life.
class CServerKernelMan final : public IServerKernelMan {
public:
    CServerKernelMan();
    ~CServerKernelMan();
    CServerKernelMan(const CServerKernelMan&) = delete;
    CServerKernelMan& operator=(const CServerKernelMan&) = delete;

    ServerMan::IServerManageEx* GetServerManage() override;
    ServerMan::IGroupManageEx* GetGroupManage() override;
    ServerMan::ICameraManageEx* GetCameraManage() override;
    ServerMan::IMediaManageEx* GetMediaManage() override;
    ServerMan::IOnlineCmdManageEx* GetOnlineCmdManage() override;

private:
    ServerMan::IServerManInst* inst_;
};

IServerKernelMan* CreateServerKernelMan();
int ReleaseServerKernelMan(IServerKernelMan* man);

class IServerParserMan {
public:
    virtual void GetDDNSURL(std::wstring& url) = 0;
    virtual void SetDDNSURL(const std::wstring& url) = 0;

protected:
    ~IServerParserMan() = default;
};

// The DDNS query prefix; the tree appends the name to resolve.
class CServerParserMan final : public IServerParserMan {
public:
    void GetDDNSURL(std::wstring& url) override { url = url_; }
    void SetDDNSURL(const std::wstring& url) override { url_ = url; }

private:
    // The program's default host: no query leaves the machine until the page names a server.
    std::wstring url_ = L"http://127.0.0.1/dozeriz/query.php?name=";
};

IServerParserMan* CreateServerParserMan();
int ReleaseServerParserMan(IServerParserMan* man);

struct ServerListEntry {
    std::wstring server;
    uint16_t port = 0;
    std::wstring user;
    std::wstring password;
    bool cameraListReady = false;
    std::wstring stateText;
};

class IServerListMan {
public:
    // Recomputes every state text (the language changed).
    virtual void RefreshAllTexts() = 0;
    virtual bool HasServer(uint32_t key) = 0;
    // An entry already listed for the key stays as it was.
    virtual void AddServer(uint32_t key, const std::wstring& server, uint16_t port, const std::wstring& user,
                           const std::wstring& password) = 0;
    virtual void RemoveServer(uint32_t key) = 0;
    // The state text of a listed server; empty for another key.
    virtual std::wstring GetStateText(uint32_t key) = 0;
    virtual void OnStateChange(uint32_t key) = 0;
    virtual void SetCameraListReady(uint32_t key) = 0;

protected:
    ~IServerListMan() = default;
};

// The text shown for a server's login state (its camera list received or not) in the current
// language; empty for states without one.
std::wstring ServerStateText(int32_t state, bool cameraListReady);

// The servers the page logged in through the control, by key, with the text of their state; the
// server page shows the texts and is repainted whenever one changes.
class CServerListMan final : public IServerListMan {
public:
    CServerListMan(CPlovix& control, IServerKernelMan& kernel) : control_(control), kernel_(kernel) {}
    ~CServerListMan();
    CServerListMan(const CServerListMan&) = delete;
    CServerListMan& operator=(const CServerListMan&) = delete;

    void RefreshAllTexts() override;
    bool HasServer(uint32_t key) override { return servers_.count(key) != 0; }
    void AddServer(uint32_t key, const std::wstring& server, uint16_t port, const std::wstring& user,
                   const std::wstring& password) override;
    void RemoveServer(uint32_t key) override;
    std::wstring GetStateText(uint32_t key) override;
    void OnStateChange(uint32_t key) override;
    void SetCameraListReady(uint32_t key) override;

private:
    void UpdateStateText(uint32_t key, ServerListEntry& entry);

    CPlovix& control_;
    IServerKernelMan& kernel_;
    std::map<uint32_t, ServerListEntry> servers_;
};

IServerListMan* CreateServerListMan(CPlovix& control, IServerKernelMan& kernel);
int ReleaseServerListMan(IServerListMan* man);

// The server events work through the sink; the interface only names the manager to the root.
class IServerSinkMan {
public:
    virtual void Idle() = 0;

protected:
    ~IServerSinkMan() = default;
};

// Raises the server events at the page; registered with the tree's server manager while it lives.
class CServerSinkMan final : public IServerSinkMan, public ServerMan::IServerManageSink {
public:
    CServerSinkMan(CPlovix& control, IServerKernelMan& kernel, IServerListMan& list);
    ~CServerSinkMan();
    CServerSinkMan(const CServerSinkMan&) = delete;
    CServerSinkMan& operator=(const CServerSinkMan&) = delete;

    void Idle() override {}

    void OnServerSubLogin(uint32_t key) override;
    void OnServerSubPreLogout(uint32_t) override {}
    void OnServerSubLogout(uint32_t key) override;
    void OnServerSubMove(uint32_t key) override;
    void OnServerStateChange(uint32_t key) override;
    void OnServerTypeChange(uint32_t key) override;
    void OnServerRename(uint32_t key) override;
    void OnServerCameraList(uint32_t key) override;
    void OnServerNeedSMSCheck(uint32_t key) override;
    void OnServerReparam(uint32_t) override {}
    void OnServerReUserType(uint32_t) override {}
    void OnServerRePrivilige(uint32_t) override {}
    void OnServerAnalyzeResult(uint32_t, const ServerMan::AnalyzeResult*) override {}
    void OnServerMSDeviceInfo(uint32_t) override {}
    void OnServerMSServerType(uint32_t) override {}
    void OnServerMSDeviceAlarm(uint32_t, const ServerMan::DeviceAlarmRecord*) override {}

private:
    CPlovix& control_;
    IServerKernelMan& kernel_;
    IServerListMan& list_;
};

IServerSinkMan* CreateServerSinkMan(CPlovix& control, IServerKernelMan& kernel, IServerListMan& list);
int ReleaseServerSinkMan(IServerSinkMan* man);

}  // namespace plovix
