/*
 * Commands enter CDServer by handle, and it owns the CDServerImp stored under that handle in its
 * map. A CDServerImp is driven from two sides: by the calls passed on to it, and by the connection
 * and timer callbacks it receives as their sink. It can report back through the facade pointer in
 * its parameters. Media connections take a separate way, through the CDServerMSConnection that the
 * facade also owns. Connections borrow pointers from the facade, so they must not outlive it.
 */
#pragma once
// The directory-server client: CDServer is the facade the server tree drives, and CDServerImp
// one directory connection (best of four paths, login with the challenge answer, registration of
// the client's media ports, requests, and replies handed on as records).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "network/NetworkInterface.h"
#include "serverconn/DServer.h"
#include "serverconn/DServerResponses.h"
#include "serverconn/MediaServer.h"
#include "serverconn/MsgHeaders.h"
#include "serverconn/ServerAddress.h"
#include "serverconn/ServerConnHelper.h"

namespace ServerConn {

// Incomplete here but owned by CDServer through a unique_ptr, so the destructor of CDServer has to
// be defined where the full type is known; otherwise deleting the listener does not compile.
class CDServerMSConnection;

// The listener interface of the facade: every call goes to the facade's listener.
class IDServerMSConnCDServerTemp : public IDServerMSConnection {};

// Handed over by value, so the three strings are copies the connection can keep. The four pointers
// are borrowed, and their targets have to live as long as the connection does.
struct DServerImpParams {
    uint32_t handle = 0;
    std::string host;
    uint16_t port = 0;
    std::string user;
    std::string password;
    uint8_t tryPort80 = 0;
    uint32_t policy = 0;
    uint16_t listenerTcpPort = 0;
    uint16_t listenerUdpPort = 0;
    INetAcceptor* udpAcceptor = nullptr;
    const std::vector<uint32_t>* localAddresses = nullptr;  // the facade's list
    IServerConnectSink* facade = nullptr;
    IDServerSink* sink = nullptr;
};

class CDServerImp : public INetConnectionSink, public INetTimerSink {
public:
    // Ranks of the four paths, best first.
    static constexpr int kRankUdpShared = 1;
    static constexpr int kRankUdpOwn = 2;
    static constexpr int kRankTcp = 3;
    static constexpr int kRankTcp80 = 4;
    static constexpr uint32_t kLongestWait = 90000;

    // Throws ipzero_exception for a host that is no dotted address, connnull_exception when no
    // path could be started.
    explicit CDServerImp(DServerImpParams params);
    // The object keeps plain pointers to its active connection and its timer. A copy would hold
    // the same two pointers, and both objects would treat them as their own.
    CDServerImp(const CDServerImp&) = delete;
    CDServerImp& operator=(const CDServerImp&) = delete;
    ~CDServerImp() override;

    void OnConnect(int result, INetConnection* connection) override;
    void OnDisconnect(int reason, INetConnection* connection) override;
    // Data arriving outside the reliable channel is dropped; server messages come in through
    // OnReceiveReliable.
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) override;
    void OnTimer(int arg, INetTimer* timer) override;

    bool SendRegistration(uint8_t proceed);
    bool SendRequest(uint8_t command);
    bool Request66();
    // The kind travels as one byte, since BuildDServerRequest32 takes a uint8_t. A value outside 0
    // to 255 therefore has no form of its own on the wire: 256 narrowed to a byte is 0.
    bool Request32(int32_t kind, uint32_t count, const char* const* texts);
    bool Request109(uint32_t count, const uint32_t* values);
    bool Request87(uint32_t count, const char* const* texts);
    const ConnAddressInfo* PeerAddress();
    const ConnAddressInfo* LocalAddress();

    // Gives 255, the starting value of the field, until something else has been stored there.
    uint8_t ReplyNibble2() const { return m_nibble2; }
    uint8_t ReplyNibble3() const { return m_nibble3; }
    // Can be null, because m_active starts that way; test it before use.
    INetConnection* Active() const { return m_active; }
    uint8_t Tunnel() const { return m_tunnel; }
    // Gives 0 when there is no attempt helper, so a 0 from here must not be taken for a deadline
    // that has passed.
    uint32_t TimerPoint() const { return m_attempts ? m_attempts->GetDeadline() : 0; }
    DServerSideState SideState() const;

private:
    void Close();
    void Choose(INetConnection* connection);
    bool SendLogin();
    void PrepareRegistration();
    void Dispatch(const DServerHeader& header, const uint8_t* body, int32_t length);
    void OnLoginReply(const DServerHeader& header, const uint8_t* body, int32_t length);
    void OnChallenge(const uint8_t* body, int32_t length);
    void AfterAttemptChange(int result, INetConnection* connection);
    void Fail(int32_t result);

    DServerImpParams m_params;
    uint32_t m_serverAddress = 0;
    INetConnection* m_active = nullptr;
    uint32_t m_clientId = 0;
    uint32_t m_observedAddress = 0;
    uint16_t m_observedPort = 0;
    uint16_t m_clientTcpPort = 0;
    uint16_t m_clientUdpPort = 0;
    uint16_t m_registrationTcpPort = 0;
    uint16_t m_clientFlags = 0;
    std::unique_ptr<CServerConnHelper> m_attempts;
    INetTimer* m_timer = nullptr;
    uint8_t m_tunnel = 0;
    uint8_t m_nibble2 = 255;
    uint8_t m_nibble3 = 255;
    uint8_t m_verifyPending = 0;
    std::string m_verifyText;
    std::string m_serverText;
    std::unique_ptr<ConnAddressInfo> m_addressCache;
    DServerLoginInfo m_loginInfo;
};

class CDServer : public IDServerCDServerTemp, public IServerConnectSink, public IDServerMSConnCDServerTemp {
public:
    explicit CDServer(IDServerSink* sink);
    CDServer(const CDServer&) = delete;
    CDServer& operator=(const CDServer&) = delete;
    ~CDServer() override;

    // IDServer
    uint8_t GetReplyNibble2(uint32_t handle) override;
    uint8_t GetReplyNibble3(uint32_t handle) override;
    const ConnAddressInfo* GetPeerAddress(uint32_t handle) override;
    const ConnAddressInfo* GetLocalAddress(uint32_t handle) override;
    uint32_t Connect(const char* host, uint16_t port, const char* user, const char* password,
                     uint8_t tryPort80, uint32_t policy) override;
    bool Disconnect(uint32_t handle) override;
    bool ContinueLogin(uint32_t handle, uint8_t proceed) override;
    bool Request112(uint32_t handle) override;
    bool Request66(uint32_t handle) override;
    bool Request32(uint32_t handle, int32_t kind, uint32_t count, const char* const* texts) override;
    bool Request109(uint32_t handle, uint32_t count, const uint32_t* values) override;
    bool Request87(uint32_t handle, uint32_t count, const char* const* texts) override;
    bool Request99(uint32_t handle) override;
    bool Request101(uint32_t handle) override;
    bool RemoveConnection(uint32_t handle) override;

    // IServerConnectSink
    void OnDisconnect(int32_t handle, int32_t reason) override;
    // These callbacks carry the handle as int32_t, while the map is keyed by uint32_t. A handle
    // from 0x80000000 upwards arrives negative and converts back to the same key.
    void OnConnect(int32_t handle, int32_t result) override;
    void OnLoginInfo(int32_t handle, int32_t result, const DServerLoginInfo* info) override;
    // Nothing is passed on from here; login data has its own callback, OnLoginInfo.
    void OnLogin(int32_t, int32_t) override {}
    void OnNotice(int32_t handle, uint32_t value, uint32_t code, const wchar_t* text) override;

    // IDServerMSConnection
    uint32_t OpenDeviceConnection(const MSConnRequest* request, IDServerMSConnSink* sink,
                                  MSConnPolicy policy) override;
    uint32_t OpenCameraConnection(const MSConnRequest* request, IDServerMSConnSink* sink,
                                  MSConnPolicy policy) override;
    bool CloseConnection(uint32_t handle) override;
    bool SetDeadline(uint32_t handle, uint32_t ms) override;
    uint16_t GetTcpPort() override;
    uint16_t GetUdpPort() override;
    INetAcceptor* GetUdpAcceptor() override;
    INetAcceptor* GetTcpAcceptor() override;

    // The result points to an object owned by m_connections and becomes invalid once that entry is
    // erased, so do not keep it across calls that may remove the connection.
    CDServerImp* Find(uint32_t handle);
    CDServerMSConnection* Listener() { return m_listener.get(); }

private:
    IDServerSink* m_sink;
    uint32_t m_lastHandle = 0;
    // Erasing an entry deletes the connection. A connection can point to m_localAddresses through
    // its parameters, so the map has to be emptied before that vector is destroyed.
    std::map<uint32_t, std::unique_ptr<CDServerImp>> m_connections;
    std::unique_ptr<CDServerMSConnection> m_listener;
    std::vector<uint32_t> m_localAddresses;
    DServerLoginInfo m_loginCopy;
    std::string m_verifyTextCopy;
    std::string m_serverTextCopy;
};

}  // namespace ServerConn
