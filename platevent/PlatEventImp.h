/*
 * Each wrapper implements both the interface the host calls and the sink interface the events
 * arrive through, and keeps one sink per event kind in a fixed table. IPlatEventImp creates the
 * two wrappers on demand and owns them.
 */
#pragma once
// The object interface over the exported functions: IPlatEvent and its server and client
// wrappers, which register trampolines in the callback registry and pass each event to the
// host's sink.
#include <memory>

#include "platevent/Hubcast.h"
#include "platevent/IPlatEvent.h"

namespace hubcast {

class IPlatEventServerImp : public IPlatEventServer, public IPlatEventServerSink {
public:
    IPlatEventServerImp();
    int Register(IPlatEventServerSink* sink, int mask) override;
    int Listen(uint16_t port) override;
    int AddSerial(const char* serial, const char* text) override;
    int DelSerial(const char* serial) override;

    // These overrides are entered from the trampolines; the server argument is ignored and the
    // host's sink receives this wrapper instead.
    int OnServerState(IPlatEventServer* server, int state) override;
    int OnClientLogin(IPlatEventServer* server, int clientId, uint32_t ip, int port,
                      const char* name) override;
    int OnClientLogout(IPlatEventServer* server, int clientId) override;
    int OnClientEvent(IPlatEventServer* server, int clientId, int eventCode, const char* serial,
                      const char* text) override;

private:
    // A null sink means the kind has no callback registered through this wrapper. The sink is not
    // owned; kind and trampoline are set once by the constructor.
    struct Entry {
        int kind;
        IPlatEventServerSink* sink;
        PlatEventCallback trampoline;
    };
    IPlatEventServerSink* SinkOf(int kind) const;
    // The size must match the constructor's list, so a new kind needs a larger array, an entry and
    // a trampoline.
    Entry m_Table[4];
};

class IPlatEventClientImp : public IPlatEventClient, public IPlatEventClientSink {
public:
    IPlatEventClientImp();
    int Register(IPlatEventClientSink* sink, int mask) override;
    int Connect(uint32_t ip, uint16_t port, const char* name) override;
    int Disconnect(int handle) override;
    int Reconnect(int handle) override;
    int SendEvent(int handle, int eventCode, const char* serial, const char* text) override;

    int OnClientState(IPlatEventClient* client, int handle, int state) override;
    int OnAddSerial(IPlatEventClient* client, int handle, const char* serial, const char* text) override;
    int OnDelSerial(IPlatEventClient* client, int handle, const char* serial) override;

private:
    struct Entry {
        int kind;
        IPlatEventClientSink* sink;
        PlatEventCallback trampoline;
    };
    IPlatEventClientSink* SinkOf(int kind) const;
    Entry m_Table[3];
};

class IPlatEventImp : public IPlatEvent {
public:
    int Initialize() override;
    int Unitialize() override;
    IPlatEventServer* GetServer() override;
    IPlatEventClient* GetClient() override;

private:
    // Null until first asked for. Pointers returned by GetServer and GetClient are valid only
    // while this object lives.
    std::unique_ptr<IPlatEventServerImp> m_pServer;
    std::unique_ptr<IPlatEventClientImp> m_pClient;
};

}  // namespace hubcast
