#pragma once
// Base of every reactor client: socket owners and timer clients. A callback returns -1 to ask the
// reactor to drop and close the handler.
#include "network/TimeValue.h"

using CM_HANDLE = int;
constexpr CM_HANDLE CM_INVALID_HANDLE = -1;

class CEventHandlerBase {
public:
    enum {
        ACCEPT_MASK = 0x01,
        CONNECT_MASK = 0x02,
        READ_MASK = 0x04,
        WRITE_MASK = 0x08,
        ALL_EVENTS_MASK = 0x3f,
        CALL_ON_CLOSE = 0x40,
    };

    virtual CM_HANDLE GetHandle() const { return CM_INVALID_HANDLE; }
    virtual int OnInput(CM_HANDLE) { return -1; }
    virtual int OnOutput(CM_HANDLE) { return -1; }
    virtual int OnException(CM_HANDLE) { return -1; }
    virtual int OnTimeout(const CTimeValue& /*now*/, void* /*arg*/) { return -1; }
    virtual int OnClose(CM_HANDLE, int /*mask*/) { return -1; }
    virtual ~CEventHandlerBase() = default;
};
