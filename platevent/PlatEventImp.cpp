/*
 * Joins the callback registry to the host's sink objects. The registry calls a trampoline with a
 * wrapper as context; the trampoline checks the call and enters the wrapper, which looks up the
 * sink for that kind in its table and calls it. Requests from the host go the other way, straight
 * to the exported functions. Register fills the table that the lookup reads, so a kind without a
 * sink answers -1.
 */
#include "platevent/PlatEventImp.h"

namespace hubcast {

namespace {

// Each trampoline serves one kind. It answers -1 unless it is called as itself, for its kind and
// with a wrapper as context; otherwise it hands the event to the wrapper's sink method.
bool Mine(PlatEventCallback self, PlatEventCallback own, void* context, int kind, int ownKind) {
    // A null context is refused here because the trampolines cast it to a wrapper and call through
    // it without another check.
    return self == own && kind == ownKind && context;
}

int ServerState(PlatEventCallback self, void* context, int kind, int state);
int ServerLogin(PlatEventCallback self, void* context, int kind, int clientId, uint32_t ip, int port,
                const char* name);
int ServerLogout(PlatEventCallback self, void* context, int kind, int clientId);
int ServerEvent(PlatEventCallback self, void* context, int kind, int clientId, int eventCode,
                const char* serial, const char* text);
int ClientState(PlatEventCallback self, void* context, int kind, int handle, int state);
int ClientAddSerial(PlatEventCallback self, void* context, int kind, int handle, const char* serial,
                    const char* text);
int ClientDelSerial(PlatEventCallback self, void* context, int kind, int handle, const char* serial);

// The trampolines share their first three parameters but differ after them, so a cast is needed to
// hold them as one pointer type. Whoever calls one must use the argument list of its kind.
template <typename Fn>
PlatEventCallback AsCallback(Fn fn) {
    return reinterpret_cast<PlatEventCallback>(fn);
}

// The cast is valid only if the context was stored as exactly this class. The wrapper has two base
// classes, and a pointer to the second one could hold a different address, which a void pointer
// cannot correct.
IPlatEventServerImp* ServerOf(void* context) {
    return static_cast<IPlatEventServerImp*>(context);
}

IPlatEventClientImp* ClientOf(void* context) {
    return static_cast<IPlatEventClientImp*>(context);
}

int ServerState(PlatEventCallback self, void* context, int kind, int state) {
    if (!Mine(self, AsCallback(&ServerState), context, kind, HUBCAST_SERVER_STATE)) {
        return -1;
    }
    // The wrapper also fills the server argument, but its method ignores that and hands the host
    // its own pointer.
    return ServerOf(context)->OnServerState(ServerOf(context), state);
}

int ServerLogin(PlatEventCallback self, void* context, int kind, int clientId, uint32_t ip, int port,
                const char* name) {
    if (!Mine(self, AsCallback(&ServerLogin), context, kind, HUBCAST_SERVER_LOGIN)) {
        return -1;
    }
    return ServerOf(context)->OnClientLogin(ServerOf(context), clientId, ip, port, name);
}

int ServerLogout(PlatEventCallback self, void* context, int kind, int clientId) {
    if (!Mine(self, AsCallback(&ServerLogout), context, kind, HUBCAST_SERVER_LOGOUT)) {
        return -1;
    }
    return ServerOf(context)->OnClientLogout(ServerOf(context), clientId);
}

int ServerEvent(PlatEventCallback self, void* context, int kind, int clientId, int eventCode,
                const char* serial, const char* text) {
    if (!Mine(self, AsCallback(&ServerEvent), context, kind, HUBCAST_SERVER_EVENT)) {
        return -1;
    }
    return ServerOf(context)->OnClientEvent(ServerOf(context), clientId, eventCode, serial, text);
}

int ClientState(PlatEventCallback self, void* context, int kind, int handle, int state) {
    if (!Mine(self, AsCallback(&ClientState), context, kind, HUBCAST_CLIENT_STATE)) {
        return -1;
    }
    return ClientOf(context)->OnClientState(ClientOf(context), handle, state);
}

int ClientAddSerial(PlatEventCallback self, void* context, int kind, int handle, const char* serial,
                    const char* text) {
    if (!Mine(self, AsCallback(&ClientAddSerial), context, kind, HUBCAST_CLIENT_ADDSERIAL)) {
        return -1;
    }
    return ClientOf(context)->OnAddSerial(ClientOf(context), handle, serial, text);
}

int ClientDelSerial(PlatEventCallback self, void* context, int kind, int handle, const char* serial) {
    if (!Mine(self, AsCallback(&ClientDelSerial), context, kind, HUBCAST_CLIENT_DELSERIAL)) {
        return -1;
    }
    return ClientOf(context)->OnDelSerial(ClientOf(context), handle, serial);
}

// Registration through a wrapper: a sink arriving or leaving registers or clears the kind's
// trampoline; one sink replacing another needs no registry call.
template <typename Table, typename Sink>
int RegisterSinks(Table& table, Sink* sink, int mask, void* wrapper,
                  int (*registerFn)(PlatEventCallback, void*, int)) {
    // Counts the kinds the mask selects, changed or not; mask bits that match no entry are
    // ignored. For one kind, registering sink A calls the registry, replacing A with B only
    // changes the entry, and passing null then clears the callback. Each of the three calls
    // returns 1.
    int count = 0;
    for (auto& entry : table) {
        if (!(entry.kind & mask)) {
            continue;
        }
        ++count;
        // Covers a sink registered twice and also null given for a kind that has no sink; neither
        // needs a registry call.
        if (entry.sink == sink) {
            continue;
        }
        if (!entry.sink) {
            registerFn(entry.trampoline, wrapper, entry.kind);
        } else if (!sink) {
            registerFn(nullptr, wrapper, entry.kind);
        }
        // Stored after the registry call, so an event raised during that call still meets the
        // previous entry.
        entry.sink = sink;
    }
    return count;
}

// Compares kinds for equality, unlike the mask test in RegisterSinks. The return type is the
// table's own sink pointer type, which lets both wrappers share this. Null means either an unknown
// kind or one without a sink.
template <typename Table>
auto FindSink(const Table& table, int kind) -> decltype(table[0].sink) {
    for (const auto& entry : table) {
        if (entry.kind == kind) {
            return entry.sink;
        }
    }
    return nullptr;
}

}  // namespace

// Each kind must be paired with the trampoline that checks for that same kind; a mismatched pair
// would answer -1 to its events. Nothing reaches the registry until Register is called.
IPlatEventServerImp::IPlatEventServerImp()
    : m_Table{{HUBCAST_SERVER_STATE, nullptr, AsCallback(&ServerState)},
              {HUBCAST_SERVER_LOGIN, nullptr, AsCallback(&ServerLogin)},
              {HUBCAST_SERVER_LOGOUT, nullptr, AsCallback(&ServerLogout)},
              {HUBCAST_SERVER_EVENT, nullptr, AsCallback(&ServerEvent)}} {}

// The registry gets the wrapper as context, not the host's sink, which is why sinks can be swapped
// without telling it.
int IPlatEventServerImp::Register(IPlatEventServerSink* sink, int mask) {
    return RegisterSinks(m_Table, sink, mask, static_cast<IPlatEventServerImp*>(this),
                         &Hubcast_Server_Register);
}

// This and the two serial calls return the exported function's result as it is; the wrapper's only
// state is its sink table.
int IPlatEventServerImp::Listen(uint16_t port) {
    return Hubcast_Server_Listen(port);
}

int IPlatEventServerImp::AddSerial(const char* serial, const char* text) {
    return Hubcast_Server_Addserial(serial, text);
}

int IPlatEventServerImp::DelSerial(const char* serial) {
    return Hubcast_Server_Delserial(serial);
}

IPlatEventServerSink* IPlatEventServerImp::SinkOf(int kind) const {
    return FindSink(m_Table, kind);
}

// The sink is looked up for each event, so a change made by Register applies from the next one.
// The table holds a plain pointer: the host must keep the sink alive until it is replaced or taken
// away.
int IPlatEventServerImp::OnServerState(IPlatEventServer*, int state) {
    IPlatEventServerSink* sink = SinkOf(HUBCAST_SERVER_STATE);
    return sink ? sink->OnServerState(this, state) : -1;
}

int IPlatEventServerImp::OnClientLogin(IPlatEventServer*, int clientId, uint32_t ip, int port,
                                       const char* name) {
    IPlatEventServerSink* sink = SinkOf(HUBCAST_SERVER_LOGIN);
    return sink ? sink->OnClientLogin(this, clientId, ip, port, name) : -1;
}

int IPlatEventServerImp::OnClientLogout(IPlatEventServer*, int clientId) {
    IPlatEventServerSink* sink = SinkOf(HUBCAST_SERVER_LOGOUT);
    return sink ? sink->OnClientLogout(this, clientId) : -1;
}

int IPlatEventServerImp::OnClientEvent(IPlatEventServer*, int clientId, int eventCode, const char* serial,
                                       const char* text) {
    IPlatEventServerSink* sink = SinkOf(HUBCAST_SERVER_EVENT);
    return sink ? sink->OnClientEvent(this, clientId, eventCode, serial, text) : -1;
}

IPlatEventClientImp::IPlatEventClientImp()
    : m_Table{{HUBCAST_CLIENT_STATE, nullptr, AsCallback(&ClientState)},
              {HUBCAST_CLIENT_ADDSERIAL, nullptr, AsCallback(&ClientAddSerial)},
              {HUBCAST_CLIENT_DELSERIAL, nullptr, AsCallback(&ClientDelSerial)}} {}

// Follows the same rules as the server side, but with the client's table and registry function.
int IPlatEventClientImp::Register(IPlatEventClientSink* sink, int mask) {
    return RegisterSinks(m_Table, sink, mask, static_cast<IPlatEventClientImp*>(this),
                         &Hubcast_Client_Register);
}

// One wrapper serves all connections and keeps no record of handles, so a sink tells connections
// apart by the handle passed with each event.
int IPlatEventClientImp::Connect(uint32_t ip, uint16_t port, const char* name) {
    return Hubcast_Client_Connect(ip, port, name);
}

int IPlatEventClientImp::Disconnect(int handle) {
    return Hubcast_Client_Disconnect(handle);
}

int IPlatEventClientImp::Reconnect(int handle) {
    return Hubcast_Client_Reconnect(handle);
}

int IPlatEventClientImp::SendEvent(int handle, int eventCode, const char* serial, const char* text) {
    return Hubcast_Client_Event(handle, eventCode, serial, text);
}

IPlatEventClientSink* IPlatEventClientImp::SinkOf(int kind) const {
    return FindSink(m_Table, kind);
}

int IPlatEventClientImp::OnClientState(IPlatEventClient*, int handle, int state) {
    IPlatEventClientSink* sink = SinkOf(HUBCAST_CLIENT_STATE);
    return sink ? sink->OnClientState(this, handle, state) : -1;
}

int IPlatEventClientImp::OnAddSerial(IPlatEventClient*, int handle, const char* serial, const char* text) {
    IPlatEventClientSink* sink = SinkOf(HUBCAST_CLIENT_ADDSERIAL);
    return sink ? sink->OnAddSerial(this, handle, serial, text) : -1;
}

int IPlatEventClientImp::OnDelSerial(IPlatEventClient*, int handle, const char* serial) {
    IPlatEventClientSink* sink = SinkOf(HUBCAST_CLIENT_DELSERIAL);
    return sink ? sink->OnDelSerial(this, handle, serial) : -1;
}

int IPlatEventImp::Initialize() {
    return Hubcast_Initialize();
}

// Nothing here touches the wrappers or their sink tables.
int IPlatEventImp::Unitialize() {
    return Hubcast_Unitialize();
}

// Created on first request; later calls return the same object, so sinks registered through it
// stay in effect.
IPlatEventServer* IPlatEventImp::GetServer() {
    if (!m_pServer) {
        m_pServer = std::make_unique<IPlatEventServerImp>();
    }
    return m_pServer.get();
}

IPlatEventClient* IPlatEventImp::GetClient() {
    if (!m_pClient) {
        m_pClient = std::make_unique<IPlatEventClientImp>();
    }
    return m_pClient.get();
}

}  // namespace hubcast
