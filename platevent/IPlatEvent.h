#pragma once
// The object interface of the platform-event library, reached through Hubcast_GetInterface. The
// library owns these objects and destroys them when it is unloaded; the host never deletes them.
// Slot order is binding: host and library are built apart.
#include <cstdint>

class IPlatEventServer;
class IPlatEventClient;

class IPlatEventServerSink {
public:
    virtual int OnServerState(IPlatEventServer* server, int state) = 0;
    virtual int OnClientLogin(IPlatEventServer* server, int clientId, uint32_t ip, int port,
                              const char* name) = 0;
    virtual int OnClientLogout(IPlatEventServer* server, int clientId) = 0;
    virtual int OnClientEvent(IPlatEventServer* server, int clientId, int eventCode, const char* serial,
                              const char* text) = 0;

protected:
    ~IPlatEventServerSink() = default;
};

class IPlatEventServer {
public:
    virtual ~IPlatEventServer() = default;
    // Gives the sink every kind in the mask (null takes them away); the number of server kinds in it.
    virtual int Register(IPlatEventServerSink* sink, int mask) = 0;
    virtual int Listen(uint16_t port) = 0;
    virtual int AddSerial(const char* serial, const char* text) = 0;
    virtual int DelSerial(const char* serial) = 0;
};

class IPlatEventClientSink {
public:
    virtual int OnClientState(IPlatEventClient* client, int handle, int state) = 0;
    virtual int OnAddSerial(IPlatEventClient* client, int handle, const char* serial, const char* text) = 0;
    virtual int OnDelSerial(IPlatEventClient* client, int handle, const char* serial) = 0;

protected:
    ~IPlatEventClientSink() = default;
};

class IPlatEventClient {
public:
    virtual ~IPlatEventClient() = default;
    virtual int Register(IPlatEventClientSink* sink, int mask) = 0;
    virtual int Connect(uint32_t ip, uint16_t port, const char* name) = 0;
    virtual int Disconnect(int handle) = 0;
    virtual int Reconnect(int handle) = 0;
    virtual int SendEvent(int handle, int eventCode, const char* serial, const char* text) = 0;
};

class IPlatEvent {
public:
    virtual ~IPlatEvent() = default;
    virtual int Initialize() = 0;
    virtual int Unitialize() = 0;
    virtual IPlatEventServer* GetServer() = 0;
    virtual IPlatEventClient* GetClient() = 0;
};
