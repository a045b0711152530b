#pragma once
// The server-type probe: what answers at an address (a media server or a directory server), over
// which path, and whether it takes the login. Up to three paths are raced (TCP, UDP, TCP to port
// 80), both families' logins are sent on the best one, and the family that answers is logged in.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "network/NetworkInterface.h"
#include "serverconn/ServerConnHelper.h"

namespace ServerConn {

// Probe results.
enum ServerTypeResult : int32_t {
    kProbeNoConnection = 1,
    kProbeWrongUser = 2,
    kProbeWrongPassword = 3,
    kProbeLoginFailed = 4,
    kProbeLocked = 5,
    kProbeExpired = 6,
    kProbeMediaServer = 17,
    kProbeDirectoryServer = 19,
};

class IServerTypeSink {
public:
    // The texts are valid only during the call. linkKind: 1 TCP, 2 UDP, 0 with result 1.
    virtual void OnServerType(const wchar_t* address, uint16_t port, const wchar_t* userName,
                              const wchar_t* password, int32_t result, int32_t linkKind) = 0;

protected:
    ~IServerTypeSink() = default;
};

class IServerType {
public:
    // Starts a probe; the result comes through the sink, at once when the probe cannot start.
    virtual void GetServerType(const wchar_t* address, uint16_t port, const wchar_t* userName,
                               const wchar_t* password, bool tryPort80, uint32_t flags) = 0;
    virtual ~IServerType() = default;
};

class CServerTypeImp;

class IServerTypeImpSink {
public:
    virtual void OnProbeResult(CServerTypeImp* probe, int32_t result, int32_t linkKind) = 0;

protected:
    ~IServerTypeImpSink() = default;
};

class CServerTypeImp : public INetConnectionSink, public INetTimerSink {
public:
    // Throws ipzero_exception for an address that is not dotted IPv4, connnull_exception when no
    // path may or can be tried.
    CServerTypeImp(IServerTypeImpSink* sink, const std::wstring& address, uint16_t port,
                   const std::wstring& userName, const std::wstring& password, bool tryPort80,
                   uint32_t flags);
    // Releases everything without a report.
    ~CServerTypeImp() override;
    CServerTypeImp(const CServerTypeImp&) = delete;
    CServerTypeImp& operator=(const CServerTypeImp&) = delete;

    void OnConnect(int result, INetConnection* connection) override;
    void OnDisconnect(int reason, INetConnection* connection) override;
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) override;
    void OnTimer(int arg, INetTimer* timer) override;

    const std::wstring& Address() const { return m_address; }
    uint16_t Port() const { return m_port; }
    const std::wstring& UserName() const { return m_userName; }
    const std::wstring& Password() const { return m_password; }

private:
    void Choose();
    void Win(INetConnection* connection);
    void SendLogins();
    void OnMediaReply(const uint8_t* data, int length);
    void OnDirectoryReply(const uint8_t* data, int length);
    void ArmReplyTimer();
    int32_t LinkKind() const;
    void Release();
    void Finish(int32_t result, int32_t linkKind);
    void Finish(int32_t result) { Finish(result, LinkKind()); }

    IServerTypeImpSink* m_sink;
    std::wstring m_address;
    uint32_t m_ip = 0;
    uint16_t m_port = 0;
    std::wstring m_userName;
    std::wstring m_password;
    INetConnection* m_chosen = nullptr;
    INetTimer* m_timer = nullptr;
    std::unique_ptr<CServerConnHelper> m_attempts;
    uint32_t m_waitPoint = 0;
    bool m_mediaNameCut = false;
    bool m_directoryNameCut = false;
};

class CServerType : public IServerType, public IServerTypeImpSink {
public:
    explicit CServerType(IServerTypeSink* sink);
    ~CServerType() override;
    CServerType(const CServerType&) = delete;
    CServerType& operator=(const CServerType&) = delete;

    void GetServerType(const wchar_t* address, uint16_t port, const wchar_t* userName,
                       const wchar_t* password, bool tryPort80, uint32_t flags) override;
    void OnProbeResult(CServerTypeImp* probe, int32_t result, int32_t linkKind) override;

private:
    IServerTypeSink* m_sink;
    std::map<CServerTypeImp*, std::unique_ptr<CServerTypeImp>> m_probes;
};

IServerType* CreateServerType(IServerTypeSink* sink);
// True when `type` came from CreateServerType; it is gone afterwards.
bool DestroyServerType(IServerType* type);

}  // namespace ServerConn
