#pragma once
// The directory-server side of the simulated server: the triple-DES login, the registration, and
// the lists a client asks for (cameras, groups and members, sub-servers, camera capabilities, and
// which media server carries which camera: always this process's own media server, reachable
// directly on loopback).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/simserver/SimEngine.h"

namespace SimServer {

// The password of a sub-server as reply 110 carries it: DES under the shared key, then Base64.
std::string EncryptSubServerPassword(const std::string& password, const std::string& key);

class CSimDirectorySession : public CSimPeer {
public:
    CSimDirectorySession(CSimEngine& engine, INetConnection* connection);

    void OnConnect(int, INetConnection*) override {}
    void OnDisconnect(int reason, INetConnection* con) override;
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int len, INetConnection* con) override;
    void Tick(uint32_t) override {}

private:
    void OnLoginName(const uint8_t* body, int32_t length);
    void OnAnswer(const uint8_t* body, int32_t length);
    void OnRequest(uint8_t command, const uint8_t* body, int32_t length);
    void SendCameraList();
    void SendGroups();
    void SendGroupMembers();
    void SendSubServers();
    void SendSubServerParams(const std::vector<uint32_t>& ids);
    void SendCapabilities(const std::vector<std::string>& serials);
    void SendMediaServers(uint8_t kind, const std::vector<std::string>& serials);
    void CallBack(const std::vector<const SimCamera*>& cameras);
    void SendLoginResult(uint32_t result);
    void Send(uint8_t command, const std::vector<uint8_t>& body);

    CSimEngine& m_engine;
    INetConnection* m_connection;
    bool m_challenged = false;
    bool m_loggedIn = false;
    bool m_wrongPassword = false;
    uint32_t m_clientId = 0;
    uint32_t m_clientAddress = 0;
    uint16_t m_listenerPort = 0;
    uint8_t m_challenge[16] = {};
};

}  // namespace SimServer
