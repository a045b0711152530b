// The library's process-wide objects and its exported functions.
#include "network/NetworkInterface.h"
#include "platevent/Hubcast.h"
#include "platevent/HubcastClient.h"
#include "platevent/HubcastServer.h"
#include "platevent/PlatEventImp.h"
#include "platform/dynlib.h"
#include "platform/thread.h"

namespace hubcast {

namespace {

class HubcastInitImp : public HubcastInitInst {
public:
    HubcastInitImp(HubcastServerInst& server, HubcastClientInst& client)
        : m_Server(server), m_Client(client) {}

    int Initialize() override {
        if (++m_Count == 1) {
            m_Owner = GetCurrentThreadId();
            NetworkInit();
            m_Server.Start();
            m_Client.Start();
        }
        return m_Count;
    }

    int Unitialize() override {
        if (m_Count <= 0) {
            return -1;
        }
        if (--m_Count == 0) {
            m_Server.Stop();
            m_Client.Stop();
            NetworkFini();
        }
        return m_Count;
    }

    void UnitializeAll() override {
        for (int guard = 0; guard < 1000000 && Unitialize() > 0; ++guard) {
        }
    }

    // Whether the calling thread may take the library down: nothing is started, or it is the thread
    // that started the network.
    bool MayEndHere() const { return m_Count <= 0 || m_Owner == GetCurrentThreadId(); }

private:
    HubcastServerInst& m_Server;
    HubcastClientInst& m_Client;
    int m_Count = 0;
    DWORD m_Owner = 0;
};

// The host never owns them.
struct Library {
    HubcastServerImp server;
    HubcastClientImp client;
    HubcastInitImp init{server, client};
    std::unique_ptr<IPlatEventImp> platEvent;
};

// Destroyed only by the unload below.
Library*& TheLibraryPointer() {
    static Library* library = new Library;
    return library;
}

Library& TheLibrary() {
    return *TheLibraryPointer();
}

// FreeLibrary takes the library's objects down on the thread that started the network. Under exit()
// the other threads run on and the exiting thread's own state is already going, so then everything
// is left to the process's end.
struct Unload {
    Unload() { TheLibrary(); }  // the objects are made at load time, not at first use
    ~Unload() {
        Library* library = TheLibraryPointer();
        if (!zplat::LibraryUnloading() || !library->init.MayEndHere()) {
            return;
        }
        library->init.UnitializeAll();
        TheLibraryPointer() = nullptr;
        delete library;
    }
};
Unload g_Unload;

}  // namespace

}  // namespace hubcast

using hubcast::TheLibrary;

extern "C" {

int Hubcast_Initialize() {
    return TheLibrary().init.Initialize();
}

int Hubcast_Unitialize() {
    return TheLibrary().init.Unitialize();
}

IPlatEvent* Hubcast_GetInterface() {
    auto& platEvent = TheLibrary().platEvent;
    if (!platEvent) {
        platEvent = std::make_unique<hubcast::IPlatEventImp>();
    }
    return platEvent.get();
}

int Hubcast_Server_Register(PlatEventCallback callback, void* context, int kind) {
    return TheLibrary().server.Register(callback, context, kind);
}

int Hubcast_Server_Listen(uint16_t port) {
    return TheLibrary().server.Listen(port);
}

int Hubcast_Server_Addserial(const char* serial, const char* text) {
    return TheLibrary().server.Addserial(serial, text);
}

int Hubcast_Server_Delserial(const char* serial) {
    return TheLibrary().server.Delserial(serial);
}

int Hubcast_Client_Register(PlatEventCallback callback, void* context, int kind) {
    return TheLibrary().client.Register(callback, context, kind);
}

int Hubcast_Client_Connect(uint32_t ip, uint16_t port, const char* name) {
    return TheLibrary().client.Connect(ip, port, name);
}

int Hubcast_Client_Disconnect(int handle) {
    return TheLibrary().client.Disconnect(handle);
}

int Hubcast_Client_Reconnect(int handle) {
    return TheLibrary().client.Reconnect(handle);
}

int Hubcast_Client_Event(int handle, int eventCode, const char* serial, const char* text) {
    return TheLibrary().client.Event(handle, eventCode, serial, text);
}
}
