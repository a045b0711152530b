#pragma once
// The event server: listens with a TCP and a UDP media acceptor, authenticates every accepted
// connection by challenge and response, turns authenticated ones into sessions, keeps the serial
// list every client is told about, and reports state, logins, logouts and events to the host.
#include <map>
#include <memory>
#include <string>

#include "network/NetworkInterface.h"
#include "platevent/HubcastInst.h"
#include "platevent/HubcastMessages.h"
#include "platevent/HubcastRegistry.h"
#include "platevent/HubcastServerItem.h"

namespace hubcast {

class HubcastServerImp : public HubcastServerInst,
                         public INetAcceptorSink,
                         public INetConnectionSink,
                         public INetTimerSink,
                         public HubcastServerItemSink {
public:
    static constexpr uint32_t kListenRetryMs = 10000;
    // A connection must log in within this time and this many failed answers, or it is dropped.
    static constexpr uint32_t kAuthTimeoutMs = 30000;
    static constexpr uint32_t kAuthCheckMs = 1000;
    static constexpr int kMaxAuthFailures = 3;

    HubcastServerImp();
    ~HubcastServerImp() override;

    int Start() override { return 1; }
    int Stop() override;
    int Register(PlatEventCallback callback, void* context, int kind) override;
    int Listen(uint16_t port) override;
    int Addserial(const char* serial, const char* text) override;
    int Delserial(const char* serial) override;

    int OnAccept(INetConnection* con, INetAcceptor* acceptor) override;

    void OnConnect(int, INetConnection*) override {}
    void OnDisconnect(int reason, INetConnection* con) override;
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int length, INetConnection* con) override;

    void OnTimer(int arg, INetTimer* timer) override;

    int OnItemEvent(uint32_t clientId, int eventCode, const std::string& serial,
                    const std::string& text) override;
    void OnItemClosed(uint32_t clientId) override;

private:
    enum TimerArg { kListenRetry = 0, kAuthCheck = 1 };

    struct PendingRecord {
        uint32_t clientId = 0;
        uint16_t expected = PE_Command_Authenticate_Request::kCommand;
        Bytes16 challenge{};
        Bytes16 digest{};
        std::string name;
        int failures = 0;
        uint32_t acceptedTick = 0;
    };

    struct Session {
        uint32_t clientId = 0;
        INetConnection* con = nullptr;
        uint32_t ip = 0;
        uint16_t port = 0;
        std::string name;
        std::unique_ptr<HubcastServerItem> item;
    };

    void SetState(int state);
    void OpenListen();
    void CloseAll();
    bool Rechallenge(PendingRecord& record);
    int OnAuthenticateRequest(INetConnection* con, PendingRecord& record, const PE_Command_Header& header);
    int OnChallengeResult(INetConnection* con, PendingRecord& record, const PE_Command_Header& header);
    void Login(INetConnection* con, PendingRecord& record);
    // Counts a refused answer; past the limit the connection is dropped. True when it was.
    bool CountFailure(INetConnection* con, PendingRecord& record);
    void DropPending(INetConnection* con);
    void UpdateAuthTimer();
    void ExpirePending();

    CallbackRegistry m_Registry;
    std::map<std::string, std::string> m_Serials;
    std::map<INetConnection*, PendingRecord> m_Pending;
    std::map<uint32_t, Session> m_Sessions;
    uint32_t m_NextClientId = 1;
    int m_State = 0;
    uint16_t m_Port = 0;
    INetAcceptor* m_pTcpAcceptor = nullptr;
    INetAcceptor* m_pUdpAcceptor = nullptr;
    INetTimer* m_pRetryTimer = nullptr;
    INetTimer* m_pAuthTimer = nullptr;
    HubcastBuffer m_Body{kBodyBufferSize};
    HubcastBuffer m_Message{kMessageBufferSize};
};

}  // namespace hubcast
