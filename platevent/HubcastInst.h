/*
 * Three abstract interfaces separate lifetime control from the server and client work:
 * HubcastInitImp refers to the other two only through them, starting both on the first Initialize
 * and stopping both on the last Unitialize.
 */
#pragma once
// The library's process-wide instances as the exported functions see them.
#include <cstdint>

#include "platevent/Hubcast.h"

namespace hubcast {

class HubcastInitInst {
public:
    virtual int Initialize() = 0;
    // HubcastInitImp answers the number of Initialize calls still open; only at 0 do server and
    // client stop, and a surplus call gets -1.
    virtual int Unitialize() = 0;
    virtual void UnitializeAll() = 0;
    virtual ~HubcastInitInst() = default;
};

class HubcastServerInst {
public:
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int Register(PlatEventCallback callback, void* context, int kind) = 0;
    virtual int Listen(uint16_t port) = 0;
    virtual int Addserial(const char* serial, const char* text) = 0;
    virtual int Delserial(const char* serial) = 0;
    virtual ~HubcastServerInst() = default;
};

class HubcastClientInst {
public:
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int Register(PlatEventCallback callback, void* context, int kind) = 0;
    virtual int Connect(uint32_t ip, uint16_t port, const char* name) = 0;
    virtual int Disconnect(int handle) = 0;
    virtual int Reconnect(int handle) = 0;
    virtual int Event(int handle, int eventCode, const char* serial, const char* text) = 0;
    virtual ~HubcastClientInst() = default;
};

}  // namespace hubcast
