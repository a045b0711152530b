#pragma once
// The exported functions of the platform-event library. A host loads libHubcast.so at run time and
// looks these up by name, or links it. Everything runs on the thread that made the first
// Hubcast_Initialize, which must run a message loop.
#include <cstdint>

#include "platevent/HubcastExport.h"

class IPlatEvent;

extern "C" {

// The type under which every callback is registered: the generic function pointer, never called
// as such. Each kind is reported through its own list of arguments (the typedefs below, all
// returning int): register a callback of the right type cast to this one, and the library casts it
// back before calling it.
typedef void (*PlatEventCallback)(void);

// Every callback receives its own registered address, the registered context and the kind first.
// Texts are zero-terminated, never null, valid only during the call. Results are ignored.
typedef int (*HubcastServerStateCallback)(PlatEventCallback self, void* context, int kind, int state);
typedef int (*HubcastServerLoginCallback)(PlatEventCallback self, void* context, int kind, int clientId,
                                          uint32_t ip, int port, const char* name);
typedef int (*HubcastServerLogoutCallback)(PlatEventCallback self, void* context, int kind, int clientId);
typedef int (*HubcastServerEventCallback)(PlatEventCallback self, void* context, int kind, int clientId,
                                          int eventCode, const char* serial, const char* text);
typedef int (*HubcastClientStateCallback)(PlatEventCallback self, void* context, int kind, int handle,
                                          int state);
typedef int (*HubcastClientAddSerialCallback)(PlatEventCallback self, void* context, int kind, int handle,
                                              const char* serial, const char* text);
typedef int (*HubcastClientDelSerialCallback)(PlatEventCallback self, void* context, int kind, int handle,
                                              const char* serial);

// Server kinds.
#define HUBCAST_SERVER_STATE 1
#define HUBCAST_SERVER_LOGIN 2
#define HUBCAST_SERVER_LOGOUT 4
#define HUBCAST_SERVER_EVENT 8
// Client kinds.
#define HUBCAST_CLIENT_STATE 1
#define HUBCAST_CLIENT_ADDSERIAL 2
#define HUBCAST_CLIENT_DELSERIAL 4

HUBCAST_API int Hubcast_Initialize();
HUBCAST_API int Hubcast_Unitialize();
HUBCAST_API IPlatEvent* Hubcast_GetInterface();

HUBCAST_API int Hubcast_Server_Register(PlatEventCallback callback, void* context, int kind);
HUBCAST_API int Hubcast_Server_Listen(uint16_t port);
HUBCAST_API int Hubcast_Server_Addserial(const char* serial, const char* text);
HUBCAST_API int Hubcast_Server_Delserial(const char* serial);

HUBCAST_API int Hubcast_Client_Register(PlatEventCallback callback, void* context, int kind);
HUBCAST_API int Hubcast_Client_Connect(uint32_t ip, uint16_t port, const char* name);
HUBCAST_API int Hubcast_Client_Disconnect(int handle);
HUBCAST_API int Hubcast_Client_Reconnect(int handle);
HUBCAST_API int Hubcast_Client_Event(int handle, int eventCode, const char* serial, const char* text);
}
