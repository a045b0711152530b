#pragma once
// A media server reached at its own address: command and media connections are raced over TCP,
// UDP and TCP to port 80, and the best-ranked one that comes up is logged in on.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "serverconn/MediaServerImp.h"
#include "serverconn/ServerConnHelper.h"

namespace ServerConn {

class CMediaServerNormalImp : public CMediaServerImp {
public:
    // Starts the command attempts. Throws ipzero_exception for an address that is not a dotted
    // IPv4 address (or is 0), connnull_exception when no attempt could start.
    CMediaServerNormalImp(const MSImpBlock& block, const MSServerRecord& server, uint8_t tunnel,
                          uint8_t serverMode, uint32_t policy);
    ~CMediaServerNormalImp() override;

    void OnConnect(int, INetConnection*) override {}
    int32_t GetConnectMode() override { return 1; }
    bool OpenMedia(uint32_t cameraId, int32_t streamKind, uint8_t streamByte) override;
    bool CloseMedia(uint32_t cameraId) override;
    uint8_t GetLoginKind() override { return 2; }
    int32_t GetExtraValue() override { return 0; }
    void OnResponse38(uint32_t, int32_t) override {}
    std::wstring GetUserName() override { return m_userName; }
    std::wstring GetPassword() override { return m_password; }
    bool SetPassword(const wchar_t* password) override;

    // The command attempts: the best path that comes up becomes the command connection.
    class CNCCommandSink : public INetConnectionSink, public INetTimerSink {
    public:
        explicit CNCCommandSink(CMediaServerNormalImp* imp);
        ~CNCCommandSink() override;

        void OnConnect(int result, INetConnection* connection) override;
        void OnDisconnect(int reason, INetConnection* connection) override;
        void OnReceive(const uint8_t*, int, INetConnection*) override {}
        void OnSend(INetConnection*) override {}
        void OnTimer(int arg, INetTimer* timer) override;

    private:
        void Decide(bool waitForBetter);

        CMediaServerNormalImp* m_imp;
        CServerConnHelper m_attempts;
        INetTimer* m_timer = nullptr;
        uint32_t m_waitPoint = 0;
    };

    // The media attempts of every camera being connected; one timer checks their deadlines.
    class CNCMediaSink : public INetConnectionSink, public INetTimerSink {
    public:
        explicit CNCMediaSink(CMediaServerNormalImp* imp);
        ~CNCMediaSink() override;

        // Stream kind 1: TCP only; 2: UDP preferred. False when no attempt could start.
        bool Start(uint32_t cameraId, int32_t streamKind, uint8_t streamByte);
        void Cancel(uint32_t cameraId);

        void OnConnect(int result, INetConnection* connection) override;
        void OnDisconnect(int reason, INetConnection* connection) override;
        void OnReceive(const uint8_t*, int, INetConnection*) override {}
        void OnSend(INetConnection*) override {}
        void OnTimer(int arg, INetTimer* timer) override;

    private:
        struct PendingConnection {
            uint32_t cameraId = 0;
            uint8_t transport = 0;
        };
        struct PendingCamera {
            std::unique_ptr<CServerConnHelper> attempts;
            uint8_t streamByte = 0;
        };

        void Decide(uint32_t cameraId, bool connected);

        CMediaServerNormalImp* m_imp;
        std::map<INetConnection*, PendingConnection> m_connections;
        std::map<uint32_t, PendingCamera> m_cameras;
        INetTimer* m_timer = nullptr;
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };

private:
    friend class CNCCommandSink;
    friend class CNCMediaSink;

    void HandOverCommand(INetConnection* connection);
    void HandOverMedia(uint32_t cameraId, INetConnection* connection, uint8_t transport, uint8_t streamByte);

    std::wstring m_userName;
    std::wstring m_password;
    uint32_t m_ip = 0;
    uint16_t m_port = 0;
    uint8_t m_tunnel = 0;
    uint8_t m_serverMode = 0;
    uint32_t m_policy = 0;
    std::unique_ptr<CNCCommandSink> m_commandAttempts;
    std::unique_ptr<CNCMediaSink> m_mediaAttempts;
};

}  // namespace ServerConn
